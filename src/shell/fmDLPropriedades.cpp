/*
 * Shows a dataset's visible fields and row filter in a dialog and writes the operator's changes
 * back to it. The dataset has to be set first, because FormCreate builds the scratch table, the
 * lists and the boxes from it; FormShow then opens one row for input and loads the current filter
 * and options. Edits stay in the widgets and the scratch row until buAplicarClick, directly or
 * through buOKClick, copies them to the dataset. The filter text comes from whichever inner page
 * is in front. Memo and sample combo mirror each other, and the destructor drops the scratch
 * table.
 */
#include "shell/fmDLPropriedades.h"

#include "core/db/DataBaseSchema.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "shell/DBControls.h"
#include "shell/fm.h"

#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <QtGui/QTextCursor>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabWidget>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

const QString kSemCampoVisivel = QStringLiteral("A lista de campos visíveis deve conter pelo menos um campo");

// Which field an item of the lists stands for.
constexpr int kNomeDoCampo = Qt::UserRole;

// The item shows the display name but carries the field name, because filter expressions and the
// lookups in buAplicarClick work with field names. The item belongs to no list until the caller
// adds it.
QListWidgetItem *itemDoCampo(const TField *field)
{
    auto *item = new QListWidgetItem(field->DisplayName());
    item->setData(kNomeDoCampo, field->FieldName());
    return item;
}

// A null item gives an empty name, so a caller can pass currentItem() unchecked and test the text.
QString campoDoItem(const QListWidgetItem *item) { return item ? item->data(kNomeDoCampo).toString() : QString(); }

// Ends the hourglass however the work ends.
struct Ampulheta {
    Ampulheta() { Funcoes::StartWait(); }
    ~Ampulheta() { Funcoes::StopWait(); }
};

} // namespace

namespace fmDLPropriedades {

void Propriedades(QWidget *owner, TDataSet *dataSet)
{
    // The dialog has a parent but is owned here, so it is destroyed, and its scratch table
    // dropped, as soon as exec returns or throws.
    auto dialog = std::make_unique<T_fmDLPropriedades>(owner);
    dialog->SetDataSet(dataSet);
    dialog->exec();
}

int FPos(const QString &Sub, const QString &S)
{
    // A doubled quote toggles this twice and so leaves it unchanged: in 'O''Neil' the scan counts
    // as quoted up to the last quote.
    bool quoted = false;
    for (int i = 0; i < S.size(); ++i) {
        if (S[i] == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !Sub.isEmpty() && QStringView(S).mid(i).startsWith(Sub)) return i + 1;
    }
    // LerFiltroDeFormulario relies on this fallback: a text ending inside an open quote gives its
    // length, not 0, so 'xAND (no closing quote) gives 5 and is refused as a value.
    if (S.isEmpty() || S.endsWith(u'\'')) return 0;
    return int(S.size());
}

QString FiltroDeFormulario(const QList<QPair<QString, QString>> &Valores)
{
    QString filtro;
    for (const auto &[nome, valor] : Valores) {
        if (!filtro.isEmpty()) filtro += QStringLiteral("AND ");
        QString literal = valor;
        // Doubling the quotes keeps a value from ending its literal early: the pairs (A, O'B) and
        // (C, 2) become [A]='O''B'AND [C]='2'. Changes to this layout must also be made in
        // LerFiltroDeFormulario, which accepts no other.
        literal.replace(u'\'', QStringLiteral("''"));
        filtro += u'[' + nome + QStringLiteral("]='") + literal + u'\'';
    }
    return filtro;
}

bool LerFiltroDeFormulario(const QString &Filtro, QList<QPair<QString, QString>> &Valores)
{
    Valores.clear();
    auto falha = [&] {
        Valores.clear();
        return false;
    };
    // The added "AND " ends the last condition like the others, so one loop handles them all. An
    // empty filter becomes just "AND ", whose empty condition fails below, so the answer is false.
    QString text = Filtro + QStringLiteral("AND ");
    while (!text.isEmpty()) {
        const int p = FPos(QStringLiteral("AND "), text);
        if (p == 0) return falha();
        // For [A]='x'AND [B]='y'AND the search gives 8: the first 7 characters are the condition,
        // and the text goes on at index 11 with [B]. An AND inside a quoted value is passed over.
        const QString condicao = text.left(p - 1);
        text = text.mid(p - 1 + 4);
        // "[name]='value'": the name in brackets right before the one "="
        const qsizetype fecha = condicao.indexOf(u']');
        // A closing bracket before index 2 means that it is missing or that the name is empty. The
        // equals sign must touch the bracket, so [A] = 'x' is left to the expression page.
        if (!condicao.startsWith(u'[') || fecha < 2 || condicao.mid(fecha + 1, 1) != QStringLiteral("=")) return falha();
        const QString nome = condicao.mid(1, fecha - 1);
        const QString valor = condicao.mid(fecha + 2);
        // A blank outside quotes, or a value that does not end in a quote, is no box's.
        if (FPos(QStringLiteral(" "), valor) != 0 || valor.size() < 2 || !valor.startsWith(u'\'')) return falha();
        QString dentro = valor.mid(1, valor.size() - 2);
        // One quoted text: quotes inside it come in pairs.
        if (QString(dentro).remove(QStringLiteral("''")).contains(u'\'')) return falha();
        dentro.replace(QStringLiteral("''"), QStringLiteral("'"));
        Valores << qMakePair(nome, dentro);
    }
    return true;
}

bool Filtravel(const TField *Field)
{
    switch (Field->DataType()) {
    case TFieldType::String:
    case TFieldType::Memo:
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::Boolean:
    case TFieldType::Float:
    case TFieldType::Currency:
    case TFieldType::DateTime:
        break;
    default:
        return false;
    }
    // An identity column reads as an integer whose definition says the engine numbers it:
    // an auto-increment key.
    if (const TDataSet *d = Field->DataSet())
        for (const TFieldDef &def : d->FieldDefs)
            if (def.autoIncrement && def.name.compare(Field->FieldName(), Qt::CaseInsensitive) == 0) return false;
    return true;
}

} // namespace fmDLPropriedades

using namespace fmDLPropriedades;

// =============================================================================================

T_fmDLPropriedades::T_fmDLPropriedades(QWidget *parent) : T_fmDL(parent)
{
    setWindowTitle(QStringLiteral("Propriedades"));

    buAplicar = new QPushButton(QStringLiteral("&Aplicar"), pnBotoes);
    buAplicar->setObjectName(QStringLiteral("buAplicar"));
    buAplicar->setMinimumSize(75, 25);
    // GeneralChange, moveItems and buApagarClick enable it; a successful buAplicarClick disables
    // it again. buOKClick reads this state to decide whether there is anything to apply.
    buAplicar->setEnabled(false);
    // In a dialog, Enter presses a focused button that is auto-default; this and the other buttons
    // made here opt out of that.
    buAplicar->setAutoDefault(false);
    if (auto *column = qobject_cast<QBoxLayout *>(pnBotoes->layout())) column->insertWidget(2, buAplicar);
    pnBotoes->setFixedHeight(105);

    pcPropriedades = new QTabWidget(pnCampos);
    pcPropriedades->setObjectName(QStringLiteral("pcPropriedades"));
    auto *root = new QVBoxLayout(pnCampos);
    root->setContentsMargins(6, 6, 6, 6);
    root->addWidget(pcPropriedades);

    // ---- page Filtro
    tbshPropriedades = new QWidget;
    tbshPropriedades->setObjectName(QStringLiteral("tbshPropriedades"));
    pcPropriedades->addTab(tbshPropriedades, QStringLiteral("Filtro"));
    auto *filtro = new QVBoxLayout(tbshPropriedades);

    auto *topo = new QHBoxLayout;
    gbOpcoes = new QGroupBox(QStringLiteral("Opções de filtragem"));
    gbOpcoes->setObjectName(QStringLiteral("gbOpcoes"));
    cxMaiusculasMinusculas = new QCheckBox(QStringLiteral("&Maiúsculas/minúsculas"));
    cxMaiusculasMinusculas->setObjectName(QStringLiteral("cxMaiusculasMinusculas"));
    cxPalavraInteira = new QCheckBox(QStringLiteral("&Palavra inteira"));
    cxPalavraInteira->setObjectName(QStringLiteral("cxPalavraInteira"));
    auto *opcoes = new QHBoxLayout(gbOpcoes);
    opcoes->addWidget(cxMaiusculasMinusculas);
    opcoes->addWidget(cxPalavraInteira);
    buApagar = new QPushButton(QStringLiteral("Apa&gar"));
    buApagar->setObjectName(QStringLiteral("buApagar"));
    buApagar->setAutoDefault(false);
    topo->addWidget(gbOpcoes, 1);
    topo->addWidget(buApagar, 0, Qt::AlignBottom);
    filtro->addLayout(topo);

    pcFiltrarPor = new QTabWidget;
    pcFiltrarPor->setObjectName(QStringLiteral("pcFiltrarPor"));
    filtro->addWidget(pcFiltrarPor, 1);

    tsFiltrarPorCampos = new QWidget;
    tsFiltrarPorCampos->setObjectName(QStringLiteral("tsFiltrarPorCampos"));
    pcFiltrarPor->addTab(tsFiltrarPorCampos, QStringLiteral("Campos"));
    sbFiltrarPorFormulario = new QScrollArea;
    sbFiltrarPorFormulario->setObjectName(QStringLiteral("sbFiltrarPorFormulario"));
    sbFiltrarPorFormulario->setWidgetResizable(true);
    sbFiltrarPorFormulario->verticalScrollBar()->setSingleStep(24);
    auto *caixas = new QWidget;
    auto *coluna = new QVBoxLayout(caixas);
    grade_ = new QGridLayout;
    // Labels and boxes take columns 0 and 1; the empty column 2 takes up the spare width, so the
    // boxes don't stretch with the dialog.
    grade_->setColumnStretch(2, 1);
    coluna->addLayout(grade_);
    coluna->addStretch(1);
    sbFiltrarPorFormulario->setWidget(caixas);
    (new QVBoxLayout(tsFiltrarPorCampos))->addWidget(sbFiltrarPorFormulario);

    tsFiltrarPorExpressao = new QWidget;
    tsFiltrarPorExpressao->setObjectName(QStringLiteral("tsFiltrarPorExpressao"));
    pcFiltrarPor->addTab(tsFiltrarPorExpressao, QStringLiteral("Expressão"));
    auto *expressao = new QGridLayout(tsFiltrarPorExpressao);
    auto rotulo = [](const QString &text, QWidget *buddy) {
        auto *label = new QLabel(text);
        label->setBuddy(buddy);
        return label;
    };
    lsbxCampos = new QListWidget;
    lsbxCampos->setObjectName(QStringLiteral("lsbxCampos"));
    lsbxCampos->setSortingEnabled(true);
    lsbxOperadores = new QListWidget;
    lsbxOperadores->setObjectName(QStringLiteral("lsbxOperadores"));
    lsbxOperadores->addItems({QStringLiteral(">"), QStringLiteral("<"), QStringLiteral("= "), QStringLiteral(">="),
                              QStringLiteral("<="), QStringLiteral("<>"), QStringLiteral("AND"), QStringLiteral("OR"),
                              QStringLiteral("("), QStringLiteral(")")});
    cbLista = new QComboBox;
    cbLista->setObjectName(QStringLiteral("cbLista"));
    cbLista->setEditable(true);
    // Without this, Enter in the combo would add the typed text to the samples. ApagarExpressao
    // adds an entry itself when one is wanted.
    cbLista->setInsertPolicy(QComboBox::NoInsert);
    cbLista->addItems({QStringLiteral("(1 <= [Código] AND [Código] <= 12) OR [Descrição] = 'DINHEIRO'"),
                       QStringLiteral("[DataDeCadastro] <> NULL"), QStringLiteral("[Cidade] = 'SÃO PAULO'"),
                       QStringLiteral("[UF] = 'SP' OR [UF] = 'RJ'"), QStringLiteral("[CEP] LIKE '01*'")});
    // The first item added to an empty combo becomes current and fills the edit; clearing it keeps
    // a sample from being taken for the filter.
    cbLista->setEditText(QString());
    meExpressao = new QPlainTextEdit;
    meExpressao->setObjectName(QStringLiteral("meExpressao"));
    // a filter expression names fields and compares texts as written
    fm::KeepTypedText(meExpressao);
    meExpressao->setTabChangesFocus(true);
    expressao->addWidget(rotulo(QStringLiteral("C&ampos:"), lsbxCampos), 0, 0);
    expressao->addWidget(rotulo(QStringLiteral("&Operadores:"), lsbxOperadores), 0, 1);
    expressao->addWidget(lsbxCampos, 1, 0);
    expressao->addWidget(lsbxOperadores, 1, 1);
    expressao->addWidget(rotulo(QStringLiteral("&Lista:"), cbLista), 2, 0, 1, 2);
    expressao->addWidget(cbLista, 3, 0, 1, 2);
    expressao->addWidget(rotulo(QStringLiteral("Expressão de &filtro:"), meExpressao), 4, 0, 1, 2);
    expressao->addWidget(meExpressao, 5, 0, 1, 2);
    expressao->setColumnStretch(0, 2);
    expressao->setColumnStretch(1, 1);

    // ---- page Campos
    tbshVisibilidade = new QWidget;
    tbshVisibilidade->setObjectName(QStringLiteral("tbshVisibilidade"));
    pcPropriedades->addTab(tbshVisibilidade, QStringLiteral("Campos"));
    auto *visibilidade = new QGridLayout(tbshVisibilidade);
    lsbxCamposVisiveis = new QListWidget;
    lsbxCamposVisiveis->setObjectName(QStringLiteral("lsbxCamposVisiveis"));
    lsbxCamposDisponiveis = new QListWidget;
    lsbxCamposDisponiveis->setObjectName(QStringLiteral("lsbxCamposDisponiveis"));
    for (QListWidget *list : {lsbxCamposVisiveis, lsbxCamposDisponiveis})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto botao = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        // These stay disabled until habilitaMovimentos sees which lists hold fields.
        b->setEnabled(false);
        b->setFixedWidth(40);
        return b;
    };
    // The arrows show the direction: the visible list stands on the left, so buIncluir and
    // buIncluirTodos hide fields, and buExcluir and buExcluirTodos show them again.
    buIncluir = botao("buIncluir", QStringLiteral("&>"));
    buIncluirTodos = botao("buIncluirTodos", QStringLiteral(">>"));
    buExcluir = botao("buExcluir", QStringLiteral("&<"));
    buExcluirTodos = botao("buExcluirTodos", QStringLiteral("<<"));
    auto *botoes = new QVBoxLayout;
    botoes->addStretch(1);
    for (QPushButton *b : {buIncluir, buIncluirTodos, buExcluir, buExcluirTodos}) botoes->addWidget(b);
    botoes->addStretch(1);
    visibilidade->addWidget(rotulo(QStringLiteral("Campos &visíveis:"), lsbxCamposVisiveis), 0, 0);
    visibilidade->addWidget(rotulo(QStringLiteral("Campos &disponíveis:"), lsbxCamposDisponiveis), 0, 2);
    visibilidade->addWidget(lsbxCamposVisiveis, 1, 0);
    visibilidade->addLayout(botoes, 1, 1);
    visibilidade->addWidget(lsbxCamposDisponiveis, 1, 2);

    // ---- data
    dsDados = new TDataSource(this);
    dsDados->setObjectName(QStringLiteral("dsDados"));
    dsDados->Tag = 1;   // the register form's dataset: opened and closed by its form
    tbFiltro = new TTable(this);
    tbFiltro->setObjectName(QStringLiteral("tbFiltro"));
    dsFiltro = new TDataSource(this);
    dsFiltro->setObjectName(QStringLiteral("dsFiltro"));
    dsFiltro->Tag = 1;  // made, opened and dropped by the dialog
    dsFiltro->SetDataSet(tbFiltro);

    resize(560, 420);

    // ---- handlers
    fm::Handle(buAplicar, &QPushButton::clicked, this, [this] { buAplicarClick(); });
    // activated and textEdited report only what the operator does, so filling the combo from code
    // does not reach cbListaChange. toggled and textChanged also fire on changes made by code,
    // which is why ativo_ and sincronizando_ exist.
    fm::Handle(buApagar, &QPushButton::clicked, this, [this] { buApagarClick(); });
    fm::Handle(cxMaiusculasMinusculas, &QCheckBox::toggled, this, [this] { GeneralChange(); });
    fm::Handle(cxPalavraInteira, &QCheckBox::toggled, this, [this] { GeneralChange(); });
    fm::Handle(lsbxCampos, &QListWidget::itemDoubleClicked, this, [this] { lsbxCamposDblClick(); });
    fm::Handle(lsbxOperadores, &QListWidget::itemDoubleClicked, this, [this] { lsbxOperadoresDblClick(); });
    fm::Handle(cbLista, &QComboBox::activated, this, [this] { cbListaChange(); });
    fm::Handle(cbLista->lineEdit(), &QLineEdit::textEdited, this, [this] { cbListaChange(); });
    fm::Handle(meExpressao, &QPlainTextEdit::textChanged, this, [this] { meExpressaoChange(); });
    fm::Handle(buIncluir, &QPushButton::clicked, this, [this] { buIncluirClick(); });
    fm::Handle(lsbxCamposVisiveis, &QListWidget::itemDoubleClicked, this, [this] { buIncluirClick(); });
    fm::Handle(buIncluirTodos, &QPushButton::clicked, this, [this] { buIncluirTodosClick(); });
    fm::Handle(buExcluir, &QPushButton::clicked, this, [this] { buExcluirClick(); });
    fm::Handle(lsbxCamposDisponiveis, &QListWidget::itemDoubleClicked, this, [this] { buExcluirClick(); });
    fm::Handle(buExcluirTodos, &QPushButton::clicked, this, [this] { buExcluirTodosClick(); });
    fm::Handle(pcFiltrarPor, &QTabWidget::currentChanged, this, [this] { pcFiltrarPorChange(); });
}

T_fmDLPropriedades::~T_fmDLPropriedades()
{
    // The boxes go first: one left with pending input must not write into a closed table.
    qDeleteAll(caixas_);
    qDeleteAll(rotulos_);
    // Emptied at once, so that nothing running during the rest of the destruction finds deleted
    // boxes through Caixas().
    caixas_.clear();
    rotulos_.clear();
    // Without a dataset montaCaixas made no table, so there is none to drop.
    if (!tabelaCriada_) return;
    // An exception leaving a destructor would end the program, so a failed drop is reported here
    // instead. tbFiltro is a child of the dialog and still exists at this point.
    try {
        DataBase::TemporaryTable(tbFiltro, false);
    } catch (...) {
        fm::HandleException();
    }
}

void T_fmDLPropriedades::SetDataSet(TDataSet *dataSet)
{
    // Kept as a plain pointer and never deleted here: the dataset must outlive the dialog.
    dataSet_ = dataSet;
    dsDados->SetDataSet(dataSet);
}

// ---------------------------------------------------------------------------------------------
// Showing

void T_fmDLPropriedades::FormCreate()
{
    // The boxes exist before the base sets the tab order (fields first, then the buttons).
    montaCaixas();
    T_fmDL::FormCreate();
}

void T_fmDLPropriedades::montaCaixas()
{
    if (!dataSet_) return;
    // The scratch table: a column of the same name, type and size per data field.
    tbFiltro->FieldDefs.clear();
    // Only data fields get a column; calculated and lookup fields can be shown or hidden but have
    // no box and are not offered for expressions.
    for (const TField *f : dataSet_->Fields())
        if (f->FieldKind() == fkData) {
            TFieldDef def;
            def.name = f->FieldName();
            def.type = f->DataType();
            def.size = f->Size();
            tbFiltro->FieldDefs << def;
        }
    tbFiltro->SetTableName(QString());
    DataBase::TemporaryTable(tbFiltro, true);
    // Set before Open, so that the destructor drops the table even when opening it fails.
    tabelaCriada_ = true;
    tbFiltro->Open();

    // The first index's fields get no box when the table has more than one index.
    QStringList semCaixa;
    if (auto *table = qobject_cast<TTable *>(dataSet_); table && !table->TableName().isEmpty()) {
        const QList<DataBase::TIndexDef> indices = DataBase::GetIndexDefs(*table->ActiveConnection(), table->TableName());
        // With two or more indexes and a first one on A;B, neither A nor B gets a box. Both still
        // appear in the visibility lists and among the fields for expressions.
        if (indices.size() > 1) semCaixa = indices.first().Fields.split(u';', Qt::SkipEmptyParts);
    }

    for (TField *f : dataSet_->Fields()) {
        // Fields refused here never enter either visibility list, which is how buAplicarClick
        // knows to leave their visibility alone.
        if (!Filtravel(f)) continue;
        (f->Visible ? lsbxCamposVisiveis : lsbxCamposDisponiveis)->addItem(itemDoCampo(f));
        if (f->FieldKind() != fkData) continue;
        TField *alvo = tbFiltro->FindField(f->FieldName());
        if (!alvo) continue;
        FieldSets(f, alvo);
        // Must follow FieldSets, which has just copied the source's alignment.
        alvo->Alignment = Qt::AlignLeft;
        lsbxCampos->addItem(itemDoCampo(f));
        // The test stands after the field joined lsbxCampos, so a field without a box can still be
        // filtered by expression. With 144 boxes made, the next field gets none.
        if (semCaixa.contains(f->FieldName(), Qt::CaseInsensitive) || caixas_.size() >= MaxCaixas) continue;

        auto *label = new QLabel(f->DisplayName() + u':');
        label->setObjectName(QStringLiteral("lb") + f->FieldName());
        auto *edit = new TDBEdit;
        edit->setObjectName(QStringLiteral("dbed") + f->FieldName());
        edit->setMinimumWidth(241);
        edit->SetDataSource(dsFiltro);
        edit->SetDataField(alvo->FieldName());
        label->setBuddy(edit);
        // The row is the number of boxes made so far, so skipped fields leave no gap in the grid.
        const int row = int(caixas_.size());
        grade_->addWidget(label, row, 0);
        grade_->addWidget(edit, row, 1);
        rotulos_ << label;
        caixas_ << edit;
        // textEdited fires for typing only, so values set by EscolheTipoDeFiltragem neither enable
        // Aplicar nor move the focus.
        fm::Handle(edit, &QLineEdit::textEdited, this, [this, edit] { dbedChange(edit); });
    }
}

void T_fmDLPropriedades::FormShow()
{
    T_fmDL::FormShow();
    // The row stays in insert state once shown, so a second show neither reloads the filter over
    // the operator's input nor adds the date sample again.
    if (!dataSet_ || tbFiltro->State() == dsInsert) return;
    // The box means the opposite of the flag: ticked is case-sensitive, so foCaseInsensitive must
    // be off. buAplicarClick inverts it the same way.
    cxMaiusculasMinusculas->setChecked(!(dataSet_->FilterOptions() & foCaseInsensitive));
    cxPalavraInteira->setChecked(dataSet_->FilterOptions() & foNoPartialCompare);

    if (!caixas_.isEmpty()) caixas_.first()->setFocus();
    // Has to come before EscolheTipoDeFiltragem, which writes into this row; ApagarCampos also
    // does nothing unless the table is editing.
    tbFiltro->Insert();
    // The date is written in the operator's own short format, so the sample shows how to type one.
    cbLista->addItem(QStringLiteral("DataDeNascimento >= '%1'")
                         .arg(QLocale().toString(QDate(1980, 1, 1), QLocale::ShortFormat)));
    habilitaMovimentos();
    EscolheTipoDeFiltragem();
    // The memo gets the filter even when the boxes took it. Its change handler copies the text to
    // cbLista, the one buAplicarClick reads.
    if (meExpressao->toPlainText() != dataSet_->Filter()) meExpressao->setPlainText(dataSet_->Filter());
    // Last, because the ticks and texts set above run the change handlers and would otherwise
    // enable Aplicar before the operator has changed anything.
    ativo_ = true;
}

void T_fmDLPropriedades::EscolheTipoDeFiltragem()
{
    // No filter to read: the boxes stay empty and the first inner page, the one with the boxes,
    // stays in front.
    if (!dataSet_ || dataSet_->Filter().trimmed().isEmpty()) return;
    QList<QPair<QString, QString>> valores;
    bool nasCaixas = LerFiltroDeFormulario(dataSet_->Filter(), valores);
    for (const auto &[nome, valor] : std::as_const(valores)) {
        if (!nasCaixas) break;
        const auto caixa = std::find_if(caixas_.begin(), caixas_.end(), [&](TDBEdit *e) {
            return e->DataField().compare(nome, Qt::CaseInsensitive) == 0;
        });
        // One condition without a box sends the whole filter to the expression page, for a filter
        // shown only in part would lose that condition on the next Aplicar.
        if (caixa == caixas_.end()) {
            nasCaixas = false;
            break;
        }
        try {
            (*caixa)->Field()->SetText(valor);
        } catch (const Exception &) {
            nasCaixas = false;   // a value its field cannot hold is written by hand
        }
    }
    if (!nasCaixas) {
        // Takes back the values already set before the failure: with [A]='1'AND [Z]='2' and no box
        // for Z, A was filled first and must not stay behind.
        ApagarCampos();
        pcFiltrarPor->setCurrentWidget(tsFiltrarPorExpressao);
    }
}

void T_fmDLPropriedades::FieldSets(TField *Source, TField *Target)
{
    Target->SetIndex(Source->Index());
    Target->Visible = Source->Visible;
    Target->Alignment = Source->Alignment;
    Target->DisplayWidth = Source->DisplayWidth;
    Target->DisplayLabel = Source->DisplayLabel;
    Target->EditMask = Source->EditMask;
    const TFieldType type = Source->DataType();
    if (Source->IsDateTime()) Target->DisplayFormat = Source->DisplayFormat;
    if (type == TFieldType::Boolean) Target->DisplayValues = Source->DisplayValues;
    if (Source->IsNumeric()) {
        Target->EditFormat = Source->EditFormat;
        Target->DisplayFormat = Source->DisplayFormat;
    }
    // BCD is handled for callers of this public method; montaCaixas never passes one, since
    // Filtravel refuses the type.
    const bool real = type == TFieldType::Float || type == TFieldType::Currency || type == TFieldType::BCD;
    if (real) Target->Currency = Source->Currency;
    if (Source->IsNumeric()) {
        Target->MaxValue = Source->MaxValue;
        Target->MinValue = Source->MinValue;
    }
}

// ---------------------------------------------------------------------------------------------
// Changes

void T_fmDLPropriedades::GeneralChange()
{
    // Ignored until FormShow has finished loading the controls.
    if (ativo_) buAplicar->setEnabled(true);
}

void T_fmDLPropriedades::dbedChange(TDBEdit *edit)
{
    GeneralChange();
    TField *field = edit->Field();
    if (!edit->hasFocus() || !dsFiltro->DataSet() || !dsFiltro->DataSet()->isEditing() || !field) return;
    // A full box moves on to the next control.
    bool cheia;
    if (edit->EditMask().isEmpty()) {
        // The caret is tested, not the text length: with a width of 10 the focus moves on when the
        // caret stands after the tenth character, while a correction near the start stays in the
        // box. A width of 0 never counts as full.
        cheia = field->DisplayWidth > 0 && edit->cursorPosition() >= field->DisplayWidth;
    } else {
        const QString mask = edit->EditMask();
        const int maximo = int(edit->displayText().size());
        // The last character of the mask is taken as the mark for unfilled places. With
        // 99/99/9999;1;_ the text 12/03/____ still holds the mark, so the box is not full even
        // with the caret at 10.
        cheia = edit->cursorPosition() >= maximo && !edit->displayText().contains(mask.back());
    }
    if (cheia) SelectNext(true);
}

void T_fmDLPropriedades::cbListaChange()
{
    if (sincronizando_) return;
    // Setting the memo runs meExpressaoChange at once. Without the flag that would write the text
    // back into the combo, and the caret would jump to the end while the operator types in the
    // middle.
    sincronizando_ = true;
    meExpressao->setPlainText(cbLista->currentText());
    sincronizando_ = false;
    GeneralChange();
}

void T_fmDLPropriedades::meExpressaoChange()
{
    GeneralChange();
    if (sincronizando_) return;
    sincronizando_ = true;
    // The combo holds a single line, so line breaks become blanks: a filter written on two lines
    // is applied as one.
    cbLista->setEditText(meExpressao->toPlainText().split(u'\n').join(u' '));
    sincronizando_ = false;
}

void T_fmDLPropriedades::appendToMemo(const QString &text)
{
    meExpressao->setPlainText(meExpressao->toPlainText() + text);
    // setPlainText puts the caret back at the start; moving it to the end lets the operator go on
    // typing after the added text.
    meExpressao->moveCursor(QTextCursor::End);
    meExpressao->setFocus();
}

void T_fmDLPropriedades::lsbxCamposDblClick()
{
    const QString campo = campoDoItem(lsbxCampos->currentItem());
    if (campo.isEmpty()) return;
    // Double-clicking Cidade in an empty memo gives [Cidade]; the "= " operator then makes it
    // "[Cidade] = ", ready for the value.
    appendToMemo((meExpressao->toPlainText().isEmpty() ? QString() : QStringLiteral(" ")) + u'[' + campo + u']');
}

void T_fmDLPropriedades::lsbxOperadoresDblClick()
{
    QListWidgetItem *item = lsbxOperadores->currentItem();
    // An operator is added only after some text, so an opening parenthesis at the very start has
    // to be typed.
    if (!item || meExpressao->toPlainText().isEmpty()) return;
    appendToMemo(u' ' + item->text());
}

void T_fmDLPropriedades::pcFiltrarPorChange()
{
    if (pcFiltrarPor->currentWidget() != tsFiltrarPorExpressao || !dataSet_) return;
    // Coming to this page loads the dataset's current filter, so expression text not yet applied
    // is replaced. The comparison avoids a needless change event.
    if (meExpressao->toPlainText() != dataSet_->Filter()) meExpressao->setPlainText(dataSet_->Filter());
}

// ---------------------------------------------------------------------------------------------
// Visibility lists

void T_fmDLPropriedades::moveItems(QListWidget *from, QListWidget *to, bool all)
{
    int first = -1;
    // The index advances only past items that stay, because taking one shifts the rest up. With
    // rows 1 and 3 of five selected, row 1 is taken, old row 2 is passed, and old row 3 is then
    // found at index 2.
    for (int i = 0; i < from->count();) {
        if (!all && !from->item(i)->isSelected()) {
            ++i;
            continue;
        }
        if (first < 0) first = i;
        // takeItem hands the item over to this code, and addItem gives it to the other list, so it
        // has an owner again at once.
        QListWidgetItem *item = from->takeItem(i);
        item->setSelected(false);
        to->addItem(item);
    }
    if (first >= 0) {
        from->clearSelection();
        if (from->count() > 0) {
            // Selects the item that moved into the first freed row, or the last one if that row is
            // gone, so repeated clicks move one field after another.
            from->setCurrentRow(std::min(first, from->count() - 1));
            from->currentItem()->setSelected(true);
        }
        from->setFocus();
        buAplicar->setEnabled(true);
    }
    habilitaMovimentos();
}

void T_fmDLPropriedades::habilitaMovimentos()
{
    // Only the presence of fields counts, not the selection: a click with nothing selected moves
    // nothing and leaves Aplicar as it was.
    const bool visiveis = lsbxCamposVisiveis->count() > 0, disponiveis = lsbxCamposDisponiveis->count() > 0;
    buIncluir->setEnabled(visiveis);
    buIncluirTodos->setEnabled(visiveis);
    buExcluir->setEnabled(disponiveis);
    buExcluirTodos->setEnabled(disponiveis);
}

void T_fmDLPropriedades::buIncluirClick() { moveItems(lsbxCamposVisiveis, lsbxCamposDisponiveis, false); }
void T_fmDLPropriedades::buIncluirTodosClick() { moveItems(lsbxCamposVisiveis, lsbxCamposDisponiveis, true); }
void T_fmDLPropriedades::buExcluirClick() { moveItems(lsbxCamposDisponiveis, lsbxCamposVisiveis, false); }
void T_fmDLPropriedades::buExcluirTodosClick() { moveItems(lsbxCamposDisponiveis, lsbxCamposVisiveis, true); }

// ---------------------------------------------------------------------------------------------
// Erasing, applying, closing

void T_fmDLPropriedades::ApagarCampos()
{
    if (!tbFiltro->isEditing()) return;
    for (TField *f : tbFiltro->Fields())
        if (!f->IsNull()) f->Clear();
}

void T_fmDLPropriedades::ApagarExpressao()
{
    // Read before the memo is cleared, because clearing it runs meExpressaoChange, which empties
    // the combo as well.
    const QString expressao = cbLista->currentText();
    meExpressao->clear();
    // The erased expression stays among the samples while the dialog is open.
    if (!expressao.isEmpty() && cbLista->findText(expressao, Qt::MatchExactly) < 0) cbLista->addItem(expressao);
    cbLista->setEditText(QString());
}

void T_fmDLPropriedades::buApagarClick()
{
    // Only the page in front is erased, and the dataset keeps its filter until Aplicar or OK.
    if (pcFiltrarPor->currentWidget() == tsFiltrarPorCampos) ApagarCampos();
    else ApagarExpressao();
    buAplicar->setEnabled(true);
}

void T_fmDLPropriedades::buAplicarClick()
{
    if (!dataSet_) return;
    Ampulheta ampulheta;
    // Checked before anything is written to the dataset. The page with the lists is brought to the
    // front first, so the operator sees what the message is about.
    if (lsbxCamposVisiveis->count() == 0) {
        pcPropriedades->setCurrentWidget(tbshVisibilidade);
        lsbxCamposDisponiveis->setFocus();
        Funcoes::MyException(kSemCampoVisivel);
    }

    // The fields the lists hold are visible exactly when in the visible list; the kinds the
    // dialog leaves out keep their visibility.
    QStringList visiveis, disponiveis;
    for (int i = 0; i < lsbxCamposVisiveis->count(); ++i) visiveis << campoDoItem(lsbxCamposVisiveis->item(i));
    for (int i = 0; i < lsbxCamposDisponiveis->count(); ++i) disponiveis << campoDoItem(lsbxCamposDisponiveis->item(i));
    for (TField *f : dataSet_->Fields()) {
        if (visiveis.contains(f->FieldName())) f->Visible = true;
        else if (disponiveis.contains(f->FieldName())) f->Visible = false;
    }

    // What the boxes still hold as typed reaches their fields first.
    if (tbFiltro->isEditing()) DBControls::UpdateRecord(tbFiltro);

    // The old filter is switched off and emptied before the options change, so it is not evaluated
    // under the new ones.
    dataSet_->SetFiltered(false);
    dataSet_->SetFilter(QString());
    // Starting from the current options keeps any flags other than the two handled here.
    TFilterOptions options = dataSet_->FilterOptions();
    if (cxPalavraInteira->isChecked()) options |= foNoPartialCompare;
    else options &= ~foNoPartialCompare;
    if (cxMaiusculasMinusculas->isChecked()) options &= ~foCaseInsensitive;
    else options |= foCaseInsensitive;
    dataSet_->SetFilterOptions(options);

    QString filtro;
    if (pcFiltrarPor->currentWidget() == tsFiltrarPorExpressao) {
        // The combo holds the one-line copy of the memo, kept in step by meExpressaoChange.
        filtro = cbLista->currentText();
    } else {
        QList<QPair<QString, QString>> valores;
        for (TDBEdit *caixa : std::as_const(caixas_))
            if (TField *f = caixa->Field(); f && !f->IsNull()) valores << qMakePair(f->FieldName(), f->Text());
        filtro = FiltroDeFormulario(valores);
    }
    // Blank text, or no filled box, leaves the dataset unfiltered, which is how an erased filter
    // takes effect.
    if (!filtro.trimmed().isEmpty()) {
        dataSet_->SetFilter(filtro);
        dataSet_->SetFiltered(true);
    }
    // Reached only when all went through; after an exception the button stays enabled, and OK will
    // try to apply again.
    buAplicar->setEnabled(false);
}

void T_fmDLPropriedades::buOKClick()
{
    // Applying comes first: if it throws, the base handler is not called.
    if (buAplicar->isEnabled()) buAplicarClick();
    T_fmDL::buOKClick();
}
