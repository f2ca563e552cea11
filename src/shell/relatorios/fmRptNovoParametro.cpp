/*
 * Runs a wizard that creates, edits or deletes one report parameter in tb_Rel_Parametros, with the
 * mode deciding which welcome page it starts on. The constructor builds the pages and fills the
 * lists, validateCurrentPage checks a page before it is left, and nextId picks the following page
 * from habilitada_. Choices made in the combo boxes are mirrored in parametro_, tipo_ and
 * campoRetorno_, which the later steps read instead of the widgets. Apart from the SELECTs that
 * fill pages and try the typed query, the database is touched only from accept, which saves or
 * deletes according to the current page.
 */
#include "shell/relatorios/fmRptNovoParametro.h"

#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "shell/fm.h"
#include "shell/relatorios/fmRptManager.h"
#include "shell/relatorios/funcoes2.h"

#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace {


// Empty text is saved as VarNull() and texto turns a null back into empty text, so a field left
// blank survives loading and saving. Only a zero-length string counts: text made of spaces is kept
// as typed.
QVariant textoOuNulo(const QString &texto) { return texto.isEmpty() ? Funcoes::VarNull() : QVariant(texto); }

QString texto(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

} // namespace

T_fmRptNovoParametro::T_fmRptNovoParametro(int Relatorio, funcoes2::TConexaoLeitura *Leitura, std::function<void()>,
                                           QWidget *parent)
    : QWizard(parent), relatorio_(Relatorio), modo_(fmRptManager::ModoEdicao), leitura_(Leitura)
{
    setObjectName(QStringLiteral("fmRptNovoParametro"));
    setWindowTitle(QStringLiteral("Parâmetros"));
    setWizardStyle(QWizard::ModernStyle);
    setButtonText(QWizard::CustomButton1, QStringLiteral("Para a &Primeira Página"));
    setButtonText(QWizard::CustomButton2, QStringLiteral("Para &Última Página"));
    setButtonText(QWizard::BackButton, QStringLiteral("< &Anterior"));
    setButtonText(QWizard::NextButton, QStringLiteral("&Próximo >"));
    setButtonText(QWizard::FinishButton, QStringLiteral("&Concluir"));
    setButtonText(QWizard::CancelButton, QStringLiteral("&Cancelar"));
    setOption(QWizard::HaveCustomButton1, true);
    setOption(QWizard::HaveCustomButton2, true);
    button(QWizard::CustomButton1)->setObjectName(QStringLiteral("btnPrimeira"));
    button(QWizard::CustomButton2)->setObjectName(QStringLiteral("btnUltima"));
    button(QWizard::BackButton)->setObjectName(QStringLiteral("btnAnterior"));
    button(QWizard::NextButton)->setObjectName(QStringLiteral("btnProximo"));
    button(QWizard::FinishButton)->setObjectName(QStringLiteral("btnConcluir"));
    button(QWizard::CancelButton)->setObjectName(QStringLiteral("btnCancelar"));

    // Builds a page holding one label and one control. The controls are created without a parent:
    // the layout hands them to the page and setPage hands the page to the wizard, so a control not
    // passed through here would have no owner.
    auto pagina = [this](int id, const char *nome, const QString &titulo, const QString &subtitulo,
                         const QString &rotulo, QWidget *controle) {
        auto *p = new QWizardPage;
        p->setObjectName(QString::fromLatin1(nome));
        p->setTitle(titulo);
        p->setSubTitle(subtitulo);
        auto *label = new QLabel(rotulo);
        // The buddy makes the & letter in the label move the focus to the control, since a label
        // takes no input itself.
        label->setBuddy(controle);
        auto *layout = new QVBoxLayout(p);
        layout->addWidget(label);
        layout->addWidget(controle);
        // The stretch keeps a one-line control at the top of the page; the memo goes without it so
        // that it can grow into the spare height.
        if (!qobject_cast<QPlainTextEdit *>(controle)) layout->addStretch();
        setPage(id, p);
    };
    auto combo = [](const char *nome) {
        auto *c = new QComboBox;
        c->setObjectName(QString::fromLatin1(nome));
        return c;
    };
    auto edit = [](const char *nome) {
        auto *e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(nome));
        // The limit also applies to setText, so a longer value read from the table is cut to 255
        // characters when it is loaded.
        e->setMaxLength(255);
        return e;
    };
    DBLookupComboBox3 = combo("DBLookupComboBox3");
    DBLookupComboBox2 = combo("DBLookupComboBox2");
    DBEdit1 = edit("DBEdit1");
    DBEdit2 = edit("DBEdit2");
    DBLookupComboBox1 = combo("DBLookupComboBox1");
    DBMemo1 = new QPlainTextEdit;
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setTabChangesFocus(true);
    fm::KeepTypedText(DBMemo1);   // the query runs as typed
    DBComboBox1 = combo("DBComboBox1");
    DBEdit3 = edit("DBEdit3");

    pagina(JvWizardWelcomePage3, "JvWizardWelcomePage3", QStringLiteral("Exclusão de Parâmetro"),
           QStringLiteral("Selecione o parâmetro a ser excluído..."), QStringLiteral("&Nome do Parâmetro:"), DBLookupComboBox3);
    pagina(JvWizardWelcomePage2, "JvWizardWelcomePage2", QStringLiteral("Edição de Parâmetro"),
           QStringLiteral("Selecione o parâmetro a ser editado..."), QStringLiteral("&Nome do Parâmetro:"), DBLookupComboBox2);
    pagina(JvWizardWelcomePage1, "JvWizardWelcomePage1", QStringLiteral("Assistente de Criação de Parâmetro"),
           QStringLiteral("Bem vindo ao assitente de criação de parâmetro.  Insira o nome do novo parâmetro..."),
           QStringLiteral("&Nome do Parâmetro:"), DBEdit1);
    pagina(JvWizardInteriorPage1, "JvWizardInteriorPage1", QStringLiteral("Rótulo do Parâmetro"),
           QStringLiteral("Insira o texto do rótulo que será exibido..."), QStringLiteral("&Rótulo do Parâmetro:"), DBEdit2);
    pagina(JvWizardInteriorPage2, "JvWizardInteriorPage2", QStringLiteral("Tipo de Dado"),
           QStringLiteral("Escolha do tipo de dado do qual o parâmetro irá tratar..."), QStringLiteral("&Tipo de Dado:"),
           DBLookupComboBox1);
    pagina(JvWizardInteriorPage3, "JvWizardInteriorPage3", QStringLiteral("Query SQL"),
           QStringLiteral("Edite a query SQL que será utilizada em um form de busca que será disparado através de um "
                          "botão para o parâmetro..."),
           QStringLiteral("&Query SQL:"), DBMemo1);
    pagina(JvWizardInteriorPage4, "JvWizardInteriorPage4", QStringLiteral("Campo de Retorno da Query:"),
           QStringLiteral("Selecione o campo da query que será retornado..."), QStringLiteral("Campo de &Retorno da Query:"),
           DBComboBox1);
    pagina(JvWizardInteriorPage5, "JvWizardInteriorPage5", QStringLiteral("Valor Padrão"),
           QStringLiteral("Insira um valor padrão aceito pelo tipo de dado do parâmetro ou deixe esta opção em branco."),
           QStringLiteral("&Valor Padrão:"), DBEdit3);
    resize(560, 420);

    // qrListaParametros: the report's parameters, for the edit and delete pages.
    const TSqlRows lista = fmRptManager::Padrao().Select(
        QStringLiteral("SELECT codigo, nome FROM tb_Rel_Parametros WHERE relatorio = :codigo ORDER BY nome, codigo"), {relatorio_});
    for (QComboBox *c : {DBLookupComboBox3, DBLookupComboBox2}) {
        for (const auto &r : lista.rows) c->addItem(texto(r[1]), r[0].toInt());
        // Adding the first item to an empty combo box selects it, so the selection is cleared to
        // make the user choose. This comes before the connect, so filling the list never reaches
        // parametro_.
        c->setCurrentIndex(-1);
        // Both lists write the same parametro_, which works because a mode opens only one of their
        // pages. No selection is index -1 and is stored as 0, the value the edit and delete steps
        // test for.
        connect(c, &QComboBox::currentIndexChanged, this,
                [this, c](int i) { parametro_ = i < 0 ? 0 : c->itemData(i).toInt(); });
    }
    // qrTipos, by name.
    const TSqlRows tipos = fmRptManager::Padrao().Select(QStringLiteral("SELECT codigo, nome FROM tb_Rel_Parametros_Tipos ORDER BY nome"));
    // The items go in before the handler is connected; otherwise the automatic selection of the
    // first one would overwrite the starting tipo_ before it is looked up below.
    for (const auto &r : tipos.rows) DBLookupComboBox1->addItem(texto(r[1]), r[0].toInt());
    connect(DBLookupComboBox1, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Index -1 is ignored, so a tipo_ that is not in the list keeps its number when findData
        // fails to find it.
        if (i >= 0) tipo_ = DBLookupComboBox1->itemData(i).toInt();
    });
    connect(DBComboBox1, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) campoRetorno_ = DBComboBox1->itemText(i);
    });

    // Only the mode's own page opens the way; a new parameter starts as the type "SQL".
    for (int i = JvWizardInteriorPage1; i < NumeroDePaginas; ++i) habilitada_[i] = true;
    // Modes 1, 2 and 3 create, edit and delete. The interior pages are enabled in every mode,
    // delete included; there it is nextId that stops the wizard after its first page.
    switch (modo_) {
    case 1: habilitada_[JvWizardWelcomePage1] = true; break;
    case 2: habilitada_[JvWizardWelcomePage2] = true; break;
    case 3: habilitada_[JvWizardWelcomePage3] = true; break;
    default: break;
    }
    // The lowest enabled id becomes the start page, so the welcome ids must stay below the
    // interior ones. With an unknown mode this lands on an interior page, and showEvent then
    // closes the wizard.
    for (int i = 0; i < NumeroDePaginas; ++i)
        if (habilitada_[i]) {
            setStartId(i);
            break;
        }
    DBLookupComboBox1->setCurrentIndex(DBLookupComboBox1->findData(tipo_));

    // currentIdChanged has not fired yet at this point, so the start page gets its buttons by a
    // direct call.
    botoesDaPagina(startId());
    connect(this, &QWizard::currentIdChanged, this, [this](int id) { botoesDaPagina(id); });
    fm::Handle(this, &QWizard::customButtonClicked, this, [this](int qual) {
        if (qual == QWizard::CustomButton1) paraPrimeira();
        else if (qual == QWizard::CustomButton2) paraUltima();
    });
}

T_fmRptNovoParametro::~T_fmRptNovoParametro() = default;

void T_fmRptNovoParametro::showEvent(QShowEvent *event)
{
    // The rejection below is queued with a zero timer because the dialog is still being shown
    // here; it runs once control is back in the event loop.
    QWizard::showEvent(event);
    // a mode this wizard does not know: nothing to do
    if (modo_ < 1 || modo_ > 3) QTimer::singleShot(0, this, &QDialog::reject);
}

// Gives the connection on which typed queries are tried. One passed to the constructor is
// preferred; otherwise one is made from fmRptManager::Padrao() on first use and kept for later
// tries.
funcoes2::TConexaoLeitura &T_fmRptNovoParametro::leitura()
{
    if (leitura_) return *leitura_;
    if (!leituraPropria_) leituraPropria_ = std::make_unique<funcoes2::TConexaoLeitura>(fmRptManager::Padrao());
    return *leituraPropria_;
}

// Finish is offered on exactly the two pages for which nextId returns -1 outright, so a change to
// one method needs the same change in the other. The delete page has no Back button because it is
// always the first page.
void T_fmRptNovoParametro::botoesDaPagina(int Pagina)
{
    if (Pagina == JvWizardWelcomePage3)
        setButtonLayout({QWizard::Stretch, QWizard::FinishButton, QWizard::CancelButton});
    else if (Pagina == JvWizardInteriorPage5)
        setButtonLayout({QWizard::Stretch, QWizard::BackButton, QWizard::FinishButton, QWizard::CancelButton});
    else
        setButtonLayout({QWizard::CustomButton1, QWizard::BackButton, QWizard::NextButton, QWizard::CustomButton2,
                         QWizard::Stretch, QWizard::CancelButton});
}

// Page ids double as the page order: the next page is the first enabled id above the current one.
// With tipo_ 2, for example, pages JvWizardInteriorPage3 and JvWizardInteriorPage4 are off and the
// scan passes over them. QWizard asks again after validating, so a page switched off by the
// current click is already skipped.
int T_fmRptNovoParametro::nextId() const
{
    const int atual = currentId();
    if (atual < 0 || atual == JvWizardWelcomePage3 || atual == JvWizardInteriorPage5) return -1;
    for (int i = atual + 1; i < NumeroDePaginas; ++i)
        if (habilitada_[i]) return i;
    return -1;
}

// Each back() removes one page from the visited list, and the start page is what remains. Going
// back does not validate, and typed text stays because no wizard fields are registered for QWizard
// to reset.
void T_fmRptNovoParametro::paraPrimeira()
{
    while (visitedIds().size() > 1) back();
}

void T_fmRptNovoParametro::paraUltima()
{
    // each page still checks what it holds on the way
    while (nextId() >= 0) {
        // next() does not report a refusal, so an unchanged id is the sign that validation failed.
        // Without this test the loop would call next() on the same page and repeat its message
        // without end.
        const int antes = currentId();
        next();
        if (currentId() == antes) return;
    }
}

// An exception from a page check, such as abreParametro finding its row gone, is handled here and
// becomes a refusal, so the page stays open and nothing escapes into Qt's event handling.
bool T_fmRptNovoParametro::validateCurrentPage()
{
    try {
        switch (currentId()) {
        case JvWizardWelcomePage1: return JvWizardWelcomePage1NextButtonClick();
        case JvWizardWelcomePage2: return JvWizardWelcomePage2NextButtonClick();
        case JvWizardInteriorPage2: return JvWizardInteriorPage2NextButtonClick();
        case JvWizardInteriorPage3: return JvWizardInteriorPage3NextButtonClick();
        default: return true;
        }
    } catch (...) {
        fm::HandleException();
        return false;
    }
}

bool T_fmRptNovoParametro::JvWizardWelcomePage1NextButtonClick()
{
    if (DBEdit1->text().trimmed().isEmpty()) {
        Funcoes::Mensagem(QStringLiteral("Insira um nome para o parâmetro."));
        return false;
    }
    return true;
}

// Loads the chosen parameter before moving on. The order matters: abreParametro sets
// campoRetorno_, and preencheCampos then looks for that name among the columns of the last query
// that ran, if there was one.
bool T_fmRptNovoParametro::JvWizardWelcomePage2NextButtonClick()
{
    if (parametro_ == 0) {
        Funcoes::Erro(QStringLiteral("Selecione o parâmetro a ser editado."));
        return false;
    }
    abreParametro(parametro_);
    if (sqlAvaliado_) preencheCampos();
    return true;
}

bool T_fmRptNovoParametro::JvWizardInteriorPage2NextButtonClick()
{
    // Type 1 is the SQL type and the only one that needs a query and a return field. Both flags
    // are set each time, so going back and changing the type opens or closes the two pages again.
    const bool sql = tipo_ == 1;
    habilitada_[JvWizardInteriorPage3] = sql;
    habilitada_[JvWizardInteriorPage4] = sql;
    return true;
}

// Accepts the page only if the query really runs, because its result columns become the choices on
// the return field page.
bool T_fmRptNovoParametro::JvWizardInteriorPage3NextButtonClick()
{
    const QString sql = DBMemo1->toPlainText();
    if (sql.trimmed().isEmpty()) {
        Funcoes::Erro(QStringLiteral("Nenhuma query digitada."));
        return false;
    }
    // The marks of the report's parameters are tried with their stored defaults, bound as
    // values: the statement keeps its own case and a value never becomes SQL.
    const TSqlRows parametros = fmRptManager::Padrao().Select(
        QStringLiteral("SELECT nome, valorpadrao FROM tb_Rel_Parametros WHERE relatorio = :relatorio ORDER BY codigo"),
        {relatorio_});
    // Defaults are passed as the variants read from the table, not through texto, so a null
    // default is bound as null and not as empty text.
    QList<QPair<QString, QVariant>> valores;
    for (const auto &p : parametros.rows) valores << qMakePair(texto(p[0]), p[1]);
    const fmRptManager::TConsultaLigada ligada = fmRptManager::LigaMarcas(sql, valores);
    try {
        // The check looks at the bound text, the same text that is executed below. It throws
        // inside the try so that a refused statement gets the same message as a database error and
        // never reaches the connection.
        if (!funcoes2::SomenteConsulta(ligada.Sql))
            throw EDatabaseError(QStringLiteral("Aqui só se aceita uma consulta (SELECT ou WITH), um comando de cada vez."));
        funcoes2::TConexaoLeitura &l = leitura();
        TSqlRows rows;
        l.Le([&] { rows = l.Connection()->Select(ligada.Sql, ligada.Valores); });
        // The result is stored only after the read succeeds, so a failed attempt leaves the
        // previous columns and sqlAvaliado_ as they were.
        qrSQL_ = rows;
        sqlAvaliado_ = true;
    } catch (const Exception &e) {
        Funcoes::Erro(QStringLiteral("A query não é válida!\n\n%1\nCorrija a query e tente de novo.").arg(e.message()));
        return false;
    }
    preencheCampos();
    return true;
}

// Lists the query's columns and selects the return field. For columns codigo and nome, an empty
// campoRetorno_ selects index 1, nome, and a stored "NOME " also finds nome because case and outer
// spaces are ignored. With a single column and nothing stored, no item is selected.
void T_fmRptNovoParametro::preencheCampos()
{
    const QString guardado = campoRetorno_;
    // Adding the first column selects it, and the connected handler would then replace
    // campoRetorno_ with that name. Signals stay blocked until the method ends.
    const QSignalBlocker bloqueio(DBComboBox1);
    DBComboBox1->clear();
    for (const TColumnInfo &c : qrSQL_.columns) DBComboBox1->addItem(c.name);
    int escolhido = -1;
    if (guardado.isEmpty()) {
        // the second field: a look-up statement usually lists the key, then the name
        escolhido = DBComboBox1->count() > 1 ? 1 : -1;
    } else {
        for (int i = 0; i < DBComboBox1->count(); ++i)
            if (DBComboBox1->itemText(i).trimmed().compare(guardado.trimmed(), Qt::CaseInsensitive) == 0) {
                escolhido = i;
                break;
            }
    }
    DBComboBox1->setCurrentIndex(escolhido);
    // The handler does not see the selection made above, so the name is copied by hand, now in the
    // column's own spelling.
    if (escolhido >= 0) campoRetorno_ = DBComboBox1->itemText(escolhido);
}

void T_fmRptNovoParametro::abreParametro(int Codigo)
{
    const TSqlRows rows = fmRptManager::Padrao().Select(
        QStringLiteral("SELECT codigo, nome, rotulo, tipo, valorpadrao, sqltexto, sqlcampochave FROM tb_Rel_Parametros "
                       "WHERE codigo = :parametro AND relatorio = :relatorio"),
        {Codigo, relatorio_});
    // Another user may have deleted the row since the list was filled. Throwing here, before any
    // control is touched, leaves the wizard's contents unchanged.
    if (rows.rows.isEmpty())
        throw Exception(QStringLiteral("Desculpe, o parâmetro escolhido não existe mais. Feche o assistente e tente de novo."));
    const auto &r = rows.rows[0];
    // From here on the wizard holds an existing row, and a nonzero codigo_ makes the final save an
    // UPDATE instead of an INSERT.
    codigo_ = r[0].toInt();
    DBEdit1->setText(texto(r[1]));
    DBEdit2->setText(texto(r[2]));
    // A row without a type is treated as type 1, so it goes through the query pages.
    tipo_ = r[3].isNull() ? 1 : r[3].toInt();
    DBLookupComboBox1->setCurrentIndex(DBLookupComboBox1->findData(tipo_));
    DBEdit3->setText(texto(r[4]));
    DBMemo1->setPlainText(texto(r[5]));
    campoRetorno_ = texto(r[6]);
    const QSignalBlocker bloqueio(DBComboBox1);
    DBComboBox1->clear();
    // The query has not been tried at this point, so the stored field is the only name that can be
    // listed.
    if (!campoRetorno_.isEmpty()) {
        DBComboBox1->addItem(campoRetorno_);
        DBComboBox1->setCurrentIndex(0);
    }
}

// Writes first and closes afterwards: QWizard::accept is reached only when the page's own step did
// not throw.
void T_fmRptNovoParametro::accept()
{
    try {
        if (currentId() == JvWizardWelcomePage3) JvWizardWelcomePage3FinishButtonClick();
        else JvWizardInteriorPage5FinishButtonClick();
    } catch (...) {
        // nothing was written: the wizard stays with what was typed
        fm::HandleException();
        return;
    }
    QWizard::accept();
}

void T_fmRptNovoParametro::JvWizardInteriorPage5FinishButtonClick()
{
    if (!Funcoes::Confirma(QStringLiteral("Deseja realmente salvar o parâmetro?"))) return;
    // The order of this list must follow the marks in both statements. INSERT puts relatorio in
    // front and UPDATE puts codigo at the end, giving seven values either way, so a new column has
    // to be added at the same place in all three.
    const QVariantList valores{textoOuNulo(DBEdit1->text()), textoOuNulo(DBEdit2->text()),     tipo_,
                               textoOuNulo(DBEdit3->text()), textoOuNulo(DBMemo1->toPlainText()),
                               textoOuNulo(campoRetorno_)};
    if (codigo_ == 0) {
        // a new parameter has no position until the order dialog numbers them
        fmRptManager::Padrao().Execute(QStringLiteral("INSERT INTO tb_Rel_Parametros (relatorio, nome, rotulo, tipo, valorpadrao, sqltexto, "
                                        "sqlcampochave) VALUES (:relatorio, :nome, :rotulo, :tipo, :valorpadrao, :sqltexto, "
                                        ":sqlcampochave)"),
                         QVariantList{relatorio_} + valores);
    } else {
        fmRptManager::Padrao().Execute(QStringLiteral("UPDATE tb_Rel_Parametros SET nome = :nome, rotulo = :rotulo, tipo = :tipo, "
                                        "valorpadrao = :valorpadrao, sqltexto = :sqltexto, sqlcampochave = :sqlcampochave "
                                        "WHERE codigo = :codigo"),
                         valores + QVariantList{codigo_});
    }
}

void T_fmRptNovoParametro::JvWizardWelcomePage3FinishButtonClick()
{
    // Without a selected parameter there is nothing to delete, so it returns before asking for
    // confirmation.
    if (DBLookupComboBox3->count() == 0 || parametro_ == 0 || DBLookupComboBox3->currentText().trimmed().isEmpty()) return;
    if (!Funcoes::Confirma(QStringLiteral("Tem certeza que deseja excluir o parâmetro?"))) return;
    // The report is part of the condition, so a code belonging to another report deletes nothing.
    fmRptManager::Padrao().Execute(QStringLiteral("DELETE FROM tb_Rel_Parametros WHERE codigo = :codigo AND relatorio = :relatorio"),
                     {parametro_, relatorio_});
}
