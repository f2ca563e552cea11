/*
 * Shows and edits the rows of Computadores_Configs, the settings kept per workstation. A read-only
 * query of workstations feeds the description column and the drop-down list, while tbConfigs holds
 * the rows being edited. The grid and the edits are bound to tbConfigs through dsConfigs, and the
 * buttons act on tbConfigs directly. Its state and data signals come back through dsConfigs to
 * enable the buttons that fit the moment. The administrator's right is asked when the form is made
 * and again before a row is written or deleted.
 */
#include "security/fmDLConfigs.h"

#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/Utf8.h"
#include "security/fmDLSQL.h"
#include "shell/DBControls.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

T_fmDLConfigs::T_fmDLConfigs(QWidget *parent) : T_fm(parent)
{
    // Asked before any query or control is created, so a refusal by exception leaves no form
    // behind.
    fmDLSQL::ExigeAdministrador();
    setObjectName(QStringLiteral("fmDLConfigs"));
    setWindowTitle(u8("Configurações dos computadores"));
    SetBorderStyle(bsDialog);

    qyComputadores = new TQuery(this);
    qyComputadores->setObjectName(QStringLiteral("qyComputadores"));
    qyComputadores->LockType = ltReadOnly;
    qyComputadores->SetSQL(u8("SELECT Código, Descrição\nFROM Computadores\nORDER BY Descrição"));
    dsComputadores = new TDataSource(this);
    dsComputadores->setObjectName(QStringLiteral("dsComputadores"));
    dsComputadores->SetDataSet(qyComputadores);

    tbConfigs = new TQuery(this);
    tbConfigs->setObjectName(QStringLiteral("tbConfigs"));
    tbConfigs->SetSQL(QStringLiteral("SELECT *\nFROM Computadores_Configs"));
    // A lookup field, not a column of the table: the row's Computador is searched among the codes
    // of qyComputadores and the description found there is shown. It lets the grid show a name
    // where the table stores a number.
    TField *descricao = tbConfigs->AddField(QStringLiteral("Computador_Descricao"), TFieldType::String, fkLookup, 60);
    descricao->DisplayLabel = QStringLiteral("Computador");
    descricao->KeyFields = QStringLiteral("Computador");
    descricao->LookupDataSet = qyComputadores;
    descricao->LookupKeyFields = u8("Código");
    descricao->LookupResultField = u8("Descrição");
    // Every row written or deleted asks the right again.
    tbConfigs->BeforePost = [](TDataSet *) { fmDLSQL::ExigeAdministrador(); };
    tbConfigs->BeforeDelete = [](TDataSet *) { fmDLSQL::ExigeAdministrador(); };
    dsConfigs = new TDataSource(this);
    dsConfigs->setObjectName(QStringLiteral("dsConfigs"));
    dsConfigs->SetDataSet(tbConfigs);

    auto *coluna = new QVBoxLayout(this);
    auto *barra = new QHBoxLayout;
    // Creates a button and puts it at the end of the bar, so the order of the calls below is the
    // order on screen. The first argument is the object name, the second the tooltip and the third
    // the symbol.
    const auto botao = [&](const char *nome, const char *dica, const char *texto) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(u8(texto));
        b->setToolTip(u8(dica));
        barra->addWidget(b);
        return b;
    };
    nvPrimeiro = botao("nvPrimeiro", "Primeiro", "|<");
    nvAnterior = botao("nvAnterior", "Anterior", "<");
    nvProximo = botao("nvProximo", "Próximo", ">");
    nvUltimo = botao("nvUltimo", "Último", ">|");
    nvIncluir = botao("nvIncluir", "Incluir", "+");
    nvExcluir = botao("nvExcluir", "Excluir", "-");
    nvEditar = botao("nvEditar", "Editar", "^");
    nvGravar = botao("nvGravar", "Gravar", "✓");
    nvCancelar = botao("nvCancelar", "Cancelar", "x");
    nvAtualizar = botao("nvAtualizar", "Atualizar", "↻");
    barra->addStretch(1);
    buFiltrar = new QPushButton(QStringLiteral("Filtrar"), this);
    buFiltrar->setObjectName(QStringLiteral("buFiltrar"));
    buFiltrar->setEnabled(false);
    barra->addWidget(buFiltrar);
    coluna->addLayout(barra);

    dgConfigs = new TDBGrid(this);
    dgConfigs->setObjectName(QStringLiteral("dgConfigs"));
    dgConfigs->SetDataSource(dsConfigs);
    coluna->addWidget(dgConfigs, 1);

    auto *campos = new QFormLayout;
    // Makes an edit bound to one field of the current row; the caller places it in the layout.
    const auto edicao = [&](const char *nome, const char *campo) {
        auto *edit = new TDBEdit(this);
        edit->setObjectName(QString::fromLatin1(nome));
        edit->SetDataSource(dsConfigs);
        edit->SetDataField(u8(campo));
        return edit;
    };
    // This edit and the drop-down list are bound to the same field, so the workstation can be
    // given by code or picked by description, and both write the code.
    edComputador = edicao("edComputador", "Computador");
    lcComputador = new TDBLookupComboBox(this);
    lcComputador->setObjectName(QStringLiteral("lcComputador"));
    lcComputador->SetDataSource(dsConfigs);
    lcComputador->SetDataField(QStringLiteral("Computador"));
    lcComputador->SetListSource(dsComputadores);
    lcComputador->SetKeyField(u8("Código"));
    lcComputador->SetListField(u8("Descrição"));
    auto *linhaComputador = new QHBoxLayout;
    linhaComputador->addWidget(edComputador);
    linhaComputador->addWidget(lcComputador, 1);
    auto *rotuloComputador = new QLabel(u8("&Computador:"), this);
    rotuloComputador->setBuddy(edComputador);
    campos->addRow(rotuloComputador, linhaComputador);
    // The buddy is what makes the letter after & in the label move the focus to its control.
    const auto linha = [&](const char *rotulo, QWidget *controle) {
        auto *l = new QLabel(u8(rotulo), this);
        l->setBuddy(controle);
        campos->addRow(l, controle);
    };
    edChave = edicao("edChave", "Chave");
    linha("C&have:", edChave);
    edDataDeEdicao = edicao("edDataDeEdicao", "DataDeEdição");
    linha("&ED:", edDataDeEdicao);
    edValorString = edicao("edValorString", "ValorString");
    linha("&String:", edValorString);
    edValorReal = edicao("edValorReal", "ValorReal");
    linha("&Real:", edValorReal);
    meValorMemo = new TDBMemo(this);
    meValorMemo->setObjectName(QStringLiteral("meValorMemo"));
    meValorMemo->SetDataSource(dsConfigs);
    meValorMemo->SetDataField(QStringLiteral("ValorMemo"));
    linha("&Memo:", meValorMemo);
    coluna->addLayout(campos);
    resize(720, 560);
    // Keys and values are read back exactly as stored (a path, a printer's description, a
    // mixed-case key): what is typed is what is written.
    for (QWidget *w : std::initializer_list<QWidget *>{dgConfigs, edChave, edValorString, meValorMemo}) fm::KeepTypedText(w);

    // The action is moved into the handler, which therefore owns it after this helper has
    // returned.
    const auto liga = [this](QToolButton *b, std::function<void()> acao) {
        fm::Handle(b, &QToolButton::clicked, this, [acao = std::move(acao)] { acao(); });
    };
    liga(nvPrimeiro, [this] { tbConfigs->First(); });
    liga(nvAnterior, [this] { tbConfigs->Prior(); });
    liga(nvProximo, [this] { tbConfigs->Next(); });
    liga(nvUltimo, [this] { tbConfigs->Last(); });
    liga(nvIncluir, [this] { tbConfigs->Insert(); });
    liga(nvExcluir, [this] { exclui(); });
    liga(nvEditar, [this] { tbConfigs->Edit(); });
    // A click on a QToolButton does not take the focus, so the edit being typed in sees no focus
    // loss. UpdateRecord() therefore comes first, to bring the controls' text into the record
    // before Post() writes it.
    liga(nvGravar, [this] {
        tbConfigs->UpdateRecord();
        tbConfigs->Post();
    });
    liga(nvCancelar, [this] { tbConfigs->Cancel(); });
    liga(nvAtualizar, [this] { tbConfigs->Refresh(); });
    // Both signals are needed: entering or leaving edit mode changes which buttons apply, and so
    // does moving to another row or emptying the table.
    connect(dsConfigs, &TDataSource::stateChanged, this, [this] { atualizaNavegador(); });
    connect(dsConfigs, &TDataSource::dataChanged, this, [this] { atualizaNavegador(); });
}

void T_fmDLConfigs::FormShow()
{
    // The workstations are opened first because the lookup column of tbConfigs searches them as
    // soon as its rows are shown.
    if (!qyComputadores->Active()) qyComputadores->Open();
    // The field setup needs the fields that opening creates from SELECT *. It runs just when the
    // query was closed, so showing the form again keeps the open rows and the grid as they are.
    if (!tbConfigs->Active()) {
        tbConfigs->Open();
        for (TField *f : tbConfigs->Fields()) {
            const QString nome = f->FieldName();
            // Four fields stay in the grid, matched without regard to case. The rest, such as
            // ValorMemo and the edit date, are reached through the controls below it, and a column
            // later added to the table stays hidden.
            const bool mostra = nome.compare(QStringLiteral("Computador_Descricao"), Qt::CaseInsensitive) == 0
                                || nome.compare(QStringLiteral("Chave"), Qt::CaseInsensitive) == 0
                                || nome.compare(QStringLiteral("ValorString"), Qt::CaseInsensitive) == 0
                                || nome.compare(QStringLiteral("ValorReal"), Qt::CaseInsensitive) == 0;
            f->Visible = mostra;
        }
        tbConfigs->FieldByName(QStringLiteral("ValorString"))->DisplayLabel = QStringLiteral("String");
        tbConfigs->FieldByName(QStringLiteral("ValorReal"))->DisplayLabel = QStringLiteral("Real");
        TField *data = tbConfigs->FieldByName(u8("DataDeEdição"));
        // In this format nn stands for minutes, as mm is the month.
        data->DisplayFormat = QStringLiteral("dd/mm/yyyy hh:nn");
        data->EditMask = Funcoes::DateTimeEditMask();
        // The grid shows the columns chosen above, the description first.
        tbConfigs->FieldByName(QStringLiteral("Computador_Descricao"))->SetIndex(0);
        // Detaching and attaching the source again makes the grid take up the visibility, titles
        // and order just set; the widths are applied after that, once its columns are in place.
        dgConfigs->SetDataSource(nullptr);
        dgConfigs->SetDataSource(dsConfigs);
        dgConfigs->ApplyFieldWidths();
    }
    T_fm::FormShow();
    // Sets the buttons once for the state at opening, whether or not a signal arrived during the
    // setup.
    atualizaNavegador();
}

// Three situations: with the query closed every button here is off; while a row is being edited
// just Gravar and Cancelar are on; otherwise the moves, Incluir, Excluir, Editar and Atualizar
// apply as the position and the rows allow. An open table without rows offers Incluir and
// Atualizar but neither Excluir nor Editar.
void T_fmDLConfigs::atualizaNavegador()
{
    const bool ativo = tbConfigs->Active();
    const bool editando = tbConfigs->isEditing();
    // A closed query counts as empty, and the order of the test avoids asking it for its rows.
    const bool vazio = !ativo || tbConfigs->IsEmpty();
    nvPrimeiro->setEnabled(ativo && !editando && !tbConfigs->Bof());
    nvAnterior->setEnabled(ativo && !editando && !tbConfigs->Bof());
    nvProximo->setEnabled(ativo && !editando && !tbConfigs->Eof());
    nvUltimo->setEnabled(ativo && !editando && !tbConfigs->Eof());
    nvIncluir->setEnabled(ativo && !editando);
    nvExcluir->setEnabled(ativo && !editando && !vazio);
    nvEditar->setEnabled(ativo && !editando && !vazio);
    nvGravar->setEnabled(editando);
    nvCancelar->setEnabled(editando);
    nvAtualizar->setEnabled(ativo && !editando);
}

// Checks again that there is a row to delete instead of relying on the button's state. The
// question comes before the deletion, and the administrator's right is asked after the answer, in
// BeforeDelete.
void T_fmDLConfigs::exclui()
{
    if (!tbConfigs->Active() || tbConfigs->IsEmpty()) return;
    if (!Funcoes::Confirma(u8("Você tem certeza de que deseja excluir este registro?"), false)) return;
    tbConfigs->Delete();
}
