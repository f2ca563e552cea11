/*
 * Two dialogs that gather the options for sending collection slips and hand them to
 * UNCobranca::EnvieCobranca while the parameter row is being posted. A shared base declares the
 * common fields, builds the common controls and copies their values between the row, the saved
 * settings and Opcoes; one dialog adds a given list of accounts, the other a set of filters. Each
 * change in the row goes through dsDadosDataChange, which rereads the collecting agent when needed
 * and reopens or closes controls by its FormaDeEnvio. Derived constructors must call CriaComuns
 * and create ckInformativoFinanceiro themselves before a new row is filled.
 */
#include "collections/fmDLCobrancaEnvio.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/Utf8.h"
#include "printing/fmDLConfigImpressora.h"
#include "security/FuncoesSeguranca.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/cadastros/fmDBSimples.h"
#include "shell/fm.h"

#include <QtCore/QDate>
#include <QtPrintSupport/QPrinterInfo>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// Serves both as the first entry of the destination list and as the value CopiaMensagens compares
// with to set Opcoes.Visualizar, so the two uses must share this one text.
const QString Visualizar = QStringLiteral("Visualizar...");

// Builds a lookup over a fixed list of pairs: the first of each pair is the value stored in the
// field, the second the text shown. The rules later test the stored number, as with 1 for one slip
// per page.
TDBLookupComboBox *Fixa(QWidget *pai, QObject *dono, const char *nome, TDataSource *dados, const QString &campo,
                        const QList<std::pair<QVariant, QString>> &itens)
{
    auto *l = new TDBLookupComboBox(pai);
    l->setObjectName(QString::fromLatin1(nome));
    fmDBSimples::LigaLista(l, dados, campo, fmDBSimples::ListaFixa(dono, itens));
    return l;
}

// Creates a data-aware control and ties it to one field of the row. The field name goes through
// u8() because many names carry accents, while the object name is read as Latin-1 and is kept to
// plain letters by the callers.
template <typename W> W *Ligado(QWidget *pai, const char *nome, TDataSource *dados, const char *campo)
{
    auto *w = new W(pai);
    w->setObjectName(QString::fromLatin1(nome));
    w->SetDataSource(dados);
    w->SetDataField(u8(campo));
    return w;
}

TDBCheckBox *Caixa(QWidget *pai, const char *nome, const QString &texto, TDataSource *dados, const char *campo)
{
    auto *c = Ligado<TDBCheckBox>(pai, nome, dados, campo);
    c->setText(texto);
    return c;
}

// The buddy gives the label's & shortcut a target: Alt plus that letter moves the focus to the
// control. Fields without a & in their text get no shortcut from it.
QLabel *Rotulo(QWidget *pai, const QString &texto, QWidget *buddy)
{
    auto *l = new QLabel(texto, pai);
    l->setBuddy(buddy);
    return l;
}

} // namespace

namespace fmDLCobrancaEnvio2 {

// Does nothing without an agent or without accounts. The caller's agent and accounts are set
// before exec() because tbParametrosNewRecord copies the agent into the row and
// tbParametrosBeforePost sends the accounts; exec() blocks, so the dialog can live on the stack.
void ImprimeBoletos3(qint32 Agente, const QList<qint32> &Contas)
{
    if (Agente == 0 || Contas.isEmpty()) return;
    T_fmDLCobrancaEnvio2 dialogo;
    dialogo.AgenteDoChamador = Agente;
    dialogo.Contas = Contas;
    dialogo.exec();
}

} // namespace fmDLCobrancaEnvio2

// =============================================================================================

T_fmDLCobrancaEnvioBase::T_fmDLCobrancaEnvioBase(QWidget *parent) : T_fmDT(parent)
{
    setWindowTitle(u8("Cobrança - Envio"));
    qeAgentes_ = ControlesLigados::Lista(this, "qeAgentes", u8("SELECT Código, Descrição FROM AgentesCobradores ORDER BY Descrição"));
    // Agent, destination and form are marked required; the two flags and the five messages may
    // stay empty.
    Campo("AgenteCobrador", TFieldType::Smallint)->Required = true;
    Campo("Destino", TFieldType::String, 255)->Required = true;
    Campo("Formulário", TFieldType::Smallint)->Required = true;
    Campo("InformativoFinanceiro", TFieldType::Boolean);
    Campo("ReceberApósOVencimento", TFieldType::Boolean);
    for (int i = 1; i <= 5; ++i) Campo(u8("Mensagem") + QString::number(i), TFieldType::String, 80);
    // After the framework's own handling of a change (buttons, controls), this dialog's rules.
    dsDados->OnDataChange = [this, framework = dsDados->OnDataChange](TDataSource *s, TField *f) {
        // This is the handler that was in place before the assignment, captured by value, so it
        // still runs although OnDataChange now holds this lambda. It may be empty, hence the test.
        if (framework) framework(s, f);
        dsDadosDataChange(f);
    };
}

// The lambda captures this and reaches the virtual AplicaRegras. Clearing it here keeps a data
// change raised during the rest of the destruction from calling into an object whose derived parts
// are already gone.
T_fmDLCobrancaEnvioBase::~T_fmDLCobrancaEnvioBase() { dsDados->OnDataChange = nullptr; }

// Declares the field both as a definition and as a field object of the parameter row. It returns
// the object so that the constructors can set Required, DisplayFormat or Tag in the same
// statement; the size matters for the text fields.
TField *T_fmDLCobrancaEnvioBase::Campo(const QString &nome, TFieldType tipo, int tamanho)
{
    tbParametros->AddFieldDef(nome, tipo, tamanho);
    return tbParametros->AddField(nome, tipo, fkData, tamanho);
}

// Called from the derived constructors once the common fields exist, since the controls bind to
// them by name. It places nothing in a layout and leaves ckInformativoFinanceiro to the derived
// class, although PreencheComuns and GravaComuns use that control.
void T_fmDLCobrancaEnvioBase::CriaComuns(QWidget *pai)
{
    lcAgenteCobrador = ControlesLigados::Consulta(pai, "lcAgenteCobrador", dsDados, u8("AgenteCobrador"), qeAgentes_, u8("Descrição"), {});
    cbDestino = Ligado<TDBComboBox>(pai, "cbDestino", dsDados, "Destino");
    buDestino = new QPushButton(u8("..."), pai);
    buDestino->setObjectName(QStringLiteral("buDestino"));
    // In a Qt dialog an auto-default button takes over Enter while it has the focus; turning this
    // off leaves Enter to the dialog's own default button.
    buDestino->setAutoDefault(false);
    cbFormulario = Fixa(pai, this, "cbFormulario", dsDados, u8("Formulário"),
                        {{1, u8("1 boleto por página")}, {2, u8("2 boletos por página")}, {3, u8("3 boletos por página")}});
    ckReceberAposOVencimento = Caixa(pai, "ckReceberAposOVencimento", u8("&Receber após o vencimento"), dsDados,
                                     "ReceberApósOVencimento");
    for (int i = 1; i <= 5; ++i) {
        auto *ed = new TDBEdit(pai);
        ed->setObjectName(u8("edMensagem") + QString::number(i));
        ed->SetDataSource(dsDados);
        ed->SetDataField(u8("Mensagem") + QString::number(i));
        // Appended in order, so index 0 holds Mensagem1 and index i holds Mensagem(i+1).
        // HabilitaMensagens, PreencheComuns and GravaComuns all count on that offset.
        edMensagens << ed;
    }
    ListaDeDestinos(true);
    // "..." edits a printer description; a new one becomes the only destination.
    fm::Handle(buDestino, &QPushButton::clicked, this, [this] {
        TField *destino = tbParametros->FieldByName(u8("Destino"));
        const QString novo = fmDLConfigImpressora::ConfigImpressora(destino->AsString(), false);
        // An empty answer or an unchanged description leaves both the list and the row as they
        // were.
        if (novo.isEmpty() || novo == destino->AsString()) return;
        cbDestino->clear();
        cbDestino->addItem(novo);
        // The row has to be in an editing state before the field is written; a row already being
        // edited or inserted is left in its current state.
        if (!tbParametros->isEditing()) tbParametros->Edit();
        destino->SetAsString(novo);
    });
    DataBase::OpenDataSets({qeAgentes_});
}

// Switches the destination between two modes. With lista true it offers the preview entry followed
// by the installed printers; with false the list is emptied for a printer description.
// AplicaRegras looks at isEditable() to know which mode is current.
void T_fmDLCobrancaEnvioBase::ListaDeDestinos(bool lista)
{
    // Read before clear(), which empties the control bound to this same field. The row may not be
    // open yet when CriaComuns makes the first call, and then there is nothing to restore.
    const QString atual = tbParametros->Active() ? tbParametros->FieldByName(u8("Destino"))->AsString() : QString();
    cbDestino->clear();
    if (lista) {
        cbDestino->addItem(Visualizar);
        cbDestino->addItems(QPrinterInfo::availablePrinterNames());
    }
    cbDestino->SetDropDown(!lista);
    // findText gives -1 for a text that is not in the list, such as a printer since removed, and
    // index -1 leaves no entry selected.
    if (!atual.isEmpty()) cbDestino->setCurrentIndex(cbDestino->findText(atual));
}

// Reloads Agente from the code in the row. It is reset first so that an empty code leaves nothing
// of the previous agent behind; AplicaRegras then works from this copy and does not look the agent
// up itself.
void T_fmDLCobrancaEnvioBase::LeAgente()
{
    const qint32 codigo = tbParametros->FieldByName(u8("AgenteCobrador"))->AsInteger();
    Agente = {};
    if (codigo) FuncoesInfo::GetInfoAgenteCobrador(qint16(codigo), Agente);
}

// Opens each message line only when the one before it has text. Index i is the edit of
// Mensagem(i+1) but the test reads Mensagem(i): with Mensagem1 filled and Mensagem2 empty, the
// second edit opens and the third closes. The first is not touched here, and CopiaMensagens relies
// on the same no-gaps order.
void T_fmDLCobrancaEnvioBase::HabilitaMensagens()
{
    for (int i = 1; i < edMensagens.size(); ++i)
        FuncoesForm::FormCtrlAccess({edMensagens[i]},
                                    !tbParametros->FieldByName(u8("Mensagem") + QString::number(i))->AsString().isEmpty());
}

// A null Field is treated as a change of the whole row, so the agent is reread then as well as
// when its own field changes. The rules run for every field because they also depend on others,
// such as Formulário. LeAgente must come first, since AplicaRegras reads what it loads.
void T_fmDLCobrancaEnvioBase::dsDadosDataChange(TField *Field)
{
    if (!tbParametros->Active()) return;
    if (!Field || Field->FieldName() == u8("AgenteCobrador")) LeAgente();
    AplicaRegras();
    HabilitaMensagens();
}

// Fills a new row from the values last saved for each control, the second argument being the
// default when none was saved. The caller picks the default of the financial notice: false when
// printing given accounts, true when sending by filters.
void T_fmDLCobrancaEnvioBase::PreencheComuns(TDataSet *DataSet, bool informativoPadrao)
{
    const QString destino = ReadControlConfig(cbDestino, QString());
    // With no saved destination the first list entry is taken, which is the preview entry when
    // ListaDeDestinos(true) filled the list.
    DataSet->FieldByName(u8("Destino"))->SetAsString(destino.isEmpty() ? cbDestino->itemText(0) : destino);
    DataSet->FieldByName(u8("Formulário"))->SetAsInteger(ReadControlConfig(cbFormulario, 1));
    DataSet->FieldByName(u8("ReceberApósOVencimento"))->SetAsBoolean(ReadControlConfig(ckReceberAposOVencimento, true));
    DataSet->FieldByName(u8("InformativoFinanceiro"))
        ->SetAsBoolean(ReadControlConfig(ckInformativoFinanceiro, informativoPadrao));
    for (int i = 0; i < edMensagens.size(); ++i) {
        const QString m = ReadControlConfig(edMensagens[i], QString());
        // An empty saved message leaves the field unset.
        if (!m.isEmpty()) DataSet->FieldByName(u8("Mensagem") + QString::number(i + 1))->SetAsString(m);
    }
}

// Counterpart of PreencheComuns: every value is saved under the control it is read back from, so a
// field added to one belongs in the other too. Both callers run it before sending, so the choices
// have already been written when EnvieCobranca starts.
void T_fmDLCobrancaEnvioBase::GravaComuns(TDataSet *DataSet)
{
    WriteControlConfig(cbDestino, DataSet->FieldByName(u8("Destino"))->AsString(), true);
    WriteControlConfig(cbFormulario, DataSet->FieldByName(u8("Formulário"))->AsInteger());
    WriteControlConfig(ckReceberAposOVencimento, DataSet->FieldByName(u8("ReceberApósOVencimento"))->AsBoolean());
    WriteControlConfig(ckInformativoFinanceiro, DataSet->FieldByName(u8("InformativoFinanceiro"))->AsBoolean());
    for (int i = 0; i < edMensagens.size(); ++i)
        WriteControlConfig(edMensagens[i], DataSet->FieldByName(u8("Mensagem") + QString::number(i + 1))->AsString(), true);
}

// Both dialogs check the right under the one name T_fmDLCobrancaEnvio, so a single permission
// governs printing given accounts as well as sending by filters. It is called ahead of saving the
// settings and sending.
void T_fmDLCobrancaEnvioBase::VerificaDireito()
{
    if (FuncoesSeguranca::MyFormAccess(u8("T_fmDLCobrancaEnvio")) == 0)
        Funcoes::MyExcept_Sorry(u8("você não tem permissão para emitir boletos (Cobrança › Enviar)."));
}

// Copies the common part of the row into Opcoes, not only the messages. Messages are appended, so
// the caller must reset Opcoes first or those of an earlier run would stay in the list.
void T_fmDLCobrancaEnvioBase::CopiaMensagens(TDataSet *DataSet)
{
    for (int i = 1; i <= 5; ++i) {
        const QString m = DataSet->FieldByName(u8("Mensagem") + QString::number(i))->AsString();
        // The first gap ends the list: with texts in Mensagem1 and Mensagem3 only, just the first
        // is sent.
        if (m.isEmpty()) break;
        Opcoes.Mensagens << m;
    }
    Opcoes.Destino = DataSet->FieldByName(u8("Destino"))->AsString();
    Opcoes.Visualizar = Opcoes.Destino == Visualizar;
    Opcoes.Formulario = qint16(DataSet->FieldByName(u8("Formulário"))->AsInteger());
    // The option is the negative of the checkbox: ticked in the dialog means false here.
    Opcoes.NaoReceberAposOVencimento = !DataSet->FieldByName(u8("ReceberApósOVencimento"))->AsBoolean();
    Opcoes.InformativoFinanceiro = DataSet->FieldByName(u8("InformativoFinanceiro"))->AsBoolean();
    Opcoes.AgenteCobrador = DataSet->FieldByName(u8("AgenteCobrador"))->AsInteger();
}

// =============================================================================================

T_fmDLCobrancaEnvio2::T_fmDLCobrancaEnvio2(QWidget *parent) : T_fmDLCobrancaEnvioBase(parent)
{
    // The extra field is declared before its checkbox binds to it, and CriaComuns runs before the
    // layout below, which places the controls it creates.
    setObjectName(QStringLiteral("fmDLCobrancaEnvio2"));
    Campo("ArquivoDaEmpresa", TFieldType::Boolean);
    QWidget *p = pnCampos;
    CriaComuns(p);
    ckArquivoDaEmpresa = Caixa(p, "ckArquivoDaEmpresa", u8("Ar&quivo da empresa"), dsDados, "ArquivoDaEmpresa");
    ckInformativoFinanceiro = Caixa(p, "ckInformativoFinanceiro", u8("&Informativo financeiro"), dsDados,
                                    "InformativoFinanceiro");
    // The customer's bound agent is the one used: its lookup never opens.
    CtrlEnabledRule = [this, base = CtrlEnabledRule](QWidget *c, TField *f, bool &decidiu) {
        // The earlier rule runs first so that the agent's lookup is closed last, whatever that
        // rule decided; decidiu reports that the state has been settled here.
        if (base) base(c, f, decidiu);
        if (c == lcAgenteCobrador) {
            c->setEnabled(false);
            decidiu = true;
        }
    };

    auto *abas = new QTabWidget(p);
    abas->setObjectName(QStringLiteral("pcPaginas"));
    // The page needs no parent because addTab takes it over. The checkboxes were created on
    // pnCampos, and adding them to the page's layout moves them to the page.
    auto *opcoes = new QWidget;
    auto *lo = new QVBoxLayout(opcoes);
    lo->addWidget(ckArquivoDaEmpresa);
    lo->addWidget(ckInformativoFinanceiro);
    lo->addWidget(ckReceberAposOVencimento);
    lo->addStretch(1);
    abas->addTab(opcoes, u8("Opções"));
    auto *mensagens = new QWidget;
    auto *lm = new QFormLayout(mensagens);
    for (int i = 0; i < edMensagens.size(); ++i) lm->addRow(QString::number(i + 1) + u8("ª:"), edMensagens[i]);
    abas->addTab(mensagens, u8("Mensagens"));

    auto *grade = new QFormLayout;
    grade->addRow(Rotulo(p, u8("&Agente cobrador:"), lcAgenteCobrador), lcAgenteCobrador);
    auto *destino = new QHBoxLayout;
    destino->addWidget(cbDestino, 1);
    destino->addWidget(buDestino);
    grade->addRow(Rotulo(p, u8("&Destino:"), cbDestino), destino);
    grade->addRow(Rotulo(p, u8("&Formulário:"), cbFormulario), cbFormulario);
    auto *coluna = new QVBoxLayout;
    coluna->addLayout(grade);
    coluna->addWidget(abas, 1);
    // Qt does not replace a layout that is already set, so the existing one has to go first.
    // Deleting a layout leaves its widgets alive, and deleting a null pointer is harmless.
    delete p->layout();
    p->setLayout(coluna);
}

// Applies the rules once more after the framework's own work on showing, so that the controls
// start in the state that fits the row. The agent is loaded before AplicaRegras needs it.
void T_fmDLCobrancaEnvioBase::FormShow()
{
    T_fmDT::FormShow();
    LeAgente();
    AplicaRegras();
    HabilitaMensagens();
}

void T_fmDLCobrancaEnvio2::tbParametrosNewRecord(TDataSet *DataSet)
{
    T_fmDLCobrancaEnvioBase::tbParametrosNewRecord(DataSet);
    // The agent comes from the caller and not from a saved setting; with the lookup closed, the
    // user cannot pick another one here.
    DataSet->FieldByName(u8("AgenteCobrador"))->SetAsInteger(AgenteDoChamador);
    PreencheComuns(DataSet, false);
    DataSet->FieldByName(u8("ArquivoDaEmpresa"))->SetAsBoolean(ReadControlConfig(ckArquivoDaEmpresa, false));
}

void T_fmDLCobrancaEnvio2::AplicaRegras()
{
    // A text-file agent still prints its slips from here.
    const int forma = Agente.FormaDeEnvio == 1 ? 3 : Agente.FormaDeEnvio;
    // Without an agent the form and both checkboxes stay closed, whatever the other values are.
    const bool agente = Agente.Codigo != 0;
    using namespace FuncoesForm;
    FormCtrlAccess({cbFormulario}, agente && forma == 3, caRequired | caKeepValues);
    // The company file and the financial notice are offered only for one slip per page: with
    // FormaDeEnvio 1, forma is 3 and Formulário opens, but choosing 2 there closes both
    // checkboxes.
    const bool umPorPagina = tbParametros->FieldByName(u8("Formulário"))->AsInteger() == 1;
    FormCtrlAccess({ckArquivoDaEmpresa, ckInformativoFinanceiro}, agente && forma == 3 && umPorPagina, caKeepValues);
    buDestino->setEnabled(forma == 2);
    // Rebuilds the destination only when its mode no longer fits. For forma 2 and a combo that is
    // not editable, true equals true and the list is emptied for a description; for forma 3 and
    // the same combo, false differs from true and nothing happens. Without this test each data
    // change would clear the combo and list the printers again.
    if ((forma == 2) == !cbDestino->isEditable()) ListaDeDestinos(forma != 2);
}

// The sending itself happens here, before the row is posted. The order matters: the right is
// checked, the choices are saved, then Opcoes is built from scratch and passed on with the
// caller's accounts.
void T_fmDLCobrancaEnvio2::tbParametrosBeforePost(TDataSet *DataSet)
{
    T_fmDLCobrancaEnvioBase::tbParametrosBeforePost(DataSet);
    VerificaDireito();
    GravaComuns(DataSet);
    WriteControlConfig(ckArquivoDaEmpresa, DataSet->FieldByName(u8("ArquivoDaEmpresa"))->AsBoolean());
    Opcoes = {};
    CopiaMensagens(DataSet);
    // Mode 2 goes with an explicit list of accounts; the filter dialog uses mode 1 with an empty
    // list.
    Opcoes.Modo = 2;
    Opcoes.SomenteVinculados = Funcoes::VincularAgenteCobrador();
    Opcoes.ArquivoDaEmpresa = DataSet->FieldByName(u8("ArquivoDaEmpresa"))->AsBoolean();
    UNCobranca::EnvieCobranca(Contas, Opcoes.AgenteCobrador, Opcoes);
}

// =============================================================================================

T_fmDLCobrancaEnvio::T_fmDLCobrancaEnvio(QWidget *parent) : T_fmDLCobrancaEnvioBase(parent)
{
    setObjectName(QStringLiteral("fmDLCobrancaEnvio"));
    // With the dialog kept open, one instance can send more than once, which is why
    // tbParametrosBeforePost starts Opcoes anew each time.
    CloseAfterOK = false;
    // Only entries with Natureza 1 are offered, so the required Histórico cannot be picked from
    // the other natures.
    qeHistoricos_ = ControlesLigados::Lista(this, "qeHistoricos",
                            u8("SELECT Código, Descrição FROM Históricos WHERE Natureza = 1 ORDER BY Código"));
    qeUnidades_ = ControlesLigados::Lista(this, "qeUnidades", u8("SELECT Código, Nome FROM Unidades ORDER BY Nome"));
    qeGrupos_ = ControlesLigados::Lista(this, "qeGrupos", u8("SELECT Código, Descrição FROM Grupos ORDER BY Descrição"));
    tbParametros->FieldByName(u8("AgenteCobrador"))->DisplayFormat = QStringLiteral("000");
    Campo("Histórico", TFieldType::String, 5)->Required = true;
    Campo("Unidade", TFieldType::Smallint);
    Campo("Grupo", TFieldType::String, 10);
    for (const char *d : {"Data1", "Data2"}) Campo(d, TFieldType::Smallint)->Tag |= 1;
    for (const char *d : {"Data1De", "Data1Até", "Data2De", "Data2Até"}) Campo(d, TFieldType::DateTime);
    Campo("Situação", TFieldType::Smallint)->Tag |= 1;
    Campo("ClientesVinculados", TFieldType::Boolean);
    Campo("Valor", TFieldType::Boolean);
    for (const char *v : {"ValorDaContaInicial", "ValorDaContaFinal"})
        Campo(v, TFieldType::Currency)->DisplayFormat = QStringLiteral(",0.00");
    Campo("BoletosNãoImpressos", TFieldType::Boolean);

    QWidget *p = pnCampos;
    CriaComuns(p);
    ckInformativoFinanceiro = Caixa(p, "ckInformativoFinanceiro", u8("&Informativo Financeiro"), dsDados,
                                    "InformativoFinanceiro");
    ckReceberAposOVencimento->setText(u8("Receber após o vencimento"));
    lcHistorico = ControlesLigados::Consulta(p, "lcHistorico", dsDados, u8("Histórico"), qeHistoricos_, u8("Descrição"), {});
    lcUnidade = ControlesLigados::Consulta(p, "lcUnidade", dsDados, u8("Unidade"), qeUnidades_, u8("Nome"), u8("(Todas)"));
    lcGrupo = ControlesLigados::Consulta(p, "lcGrupo", dsDados, u8("Grupo"), qeGrupos_, u8("Descrição"), u8("(Todos)"));
    // Zero is a real choice here, so "all" is represented by an unset field and shown through the
    // placeholder. tbParametrosNewRecord leaves the field unset, and tbParametrosBeforePost tests
    // it with IsNull.
    lcSituacao = Fixa(p, this, "lcSituacao", dsDados, u8("Situação"), {{1, u8("Ativos")}, {0, u8("Inativos")}});
    lcSituacao->setPlaceholderText(u8("(Todas)"));
    // Keys 1 to 4 are also positions in the alvo and nomes tables of tbParametrosBeforePost, which
    // must keep this order; 0 means no interval.
    const QList<std::pair<QVariant, QString>> intervalos = {{0, u8("(Todas)")},
                                                            {1, u8("Inclusão")},
                                                            {2, u8("Emissão")},
                                                            {3, u8("Vencimento")},
                                                            {4, u8("Cadastro do cliente")}};
    cbData1 = Fixa(p, this, "cbData1", dsDados, u8("Data1"), intervalos);
    cbData2 = Fixa(p, this, "cbData2", dsDados, u8("Data2"), intervalos);
    edData1De = Ligado<TDBDateEdit>(p, "edData1De", dsDados, "Data1De");
    edData1Ate = Ligado<TDBDateEdit>(p, "edData1Ate", dsDados, "Data1Até");
    edData2De = Ligado<TDBDateEdit>(p, "edData2De", dsDados, "Data2De");
    edData2Ate = Ligado<TDBDateEdit>(p, "edData2Ate", dsDados, "Data2Até");
    ckClientesVinculados = Caixa(p, "ckClientesVinculados", u8("Somente vinculados"), dsDados, "ClientesVinculados");
    ckValor = Caixa(p, "ckValor", u8("Valor da conta"), dsDados, "Valor");
    edValorInicial = Ligado<TDBEdit>(p, "edValorInicial", dsDados, "ValorDaContaInicial");
    edValorFinal = Ligado<TDBEdit>(p, "edValorFinal", dsDados, "ValorDaContaFinal");
    ckBoletosNaoImpressos = Caixa(p, "ckBoletosNaoImpressos", u8("Somentes boletos não impressos"), dsDados,
                                  "BoletosNãoImpressos");
    // The bound-agent setting is always on: the filter always applies.
    CtrlEnabledRule = [this, base = CtrlEnabledRule](QWidget *c, TField *f, bool &decidiu) {
        if (base) base(c, f, decidiu);
        if (c == ckClientesVinculados) {
            c->setEnabled(false);
            decidiu = true;
        }
    };

    auto *abas = new QTabWidget(p);
    abas->setObjectName(QStringLiteral("pcPaginas"));
    auto *filtros = new QWidget;
    auto *lf = new QFormLayout(filtros);
    lf->addRow(Rotulo(filtros, u8("&Ag cobrador:"), lcAgenteCobrador), lcAgenteCobrador);
    auto *destino = new QHBoxLayout;
    destino->addWidget(cbDestino, 1);
    destino->addWidget(buDestino);
    lf->addRow(Rotulo(filtros, u8("&Destino:"), cbDestino), destino);
    lf->addRow(Rotulo(filtros, u8("&Histórico:"), lcHistorico), lcHistorico);
    lf->addRow(Rotulo(filtros, u8("&Unidade:"), lcUnidade), lcUnidade);
    lf->addRow(Rotulo(filtros, u8("&Grupo:"), lcGrupo), lcGrupo);
    // Lays out one interval row: the kind of date, then its two limits. Both intervals use it, and
    // only the first row carries a caption.
    const auto intervalo = [&](TDBLookupComboBox *c, TDBDateEdit *de, TDBDateEdit *ate) {
        auto *l = new QHBoxLayout;
        l->addWidget(c);
        l->addWidget(Rotulo(filtros, u8("de:"), de));
        l->addWidget(de);
        l->addWidget(Rotulo(filtros, u8("até:"), ate));
        l->addWidget(ate);
        return l;
    };
    lf->addRow(Rotulo(filtros, u8("&Intervalos: "), cbData1), intervalo(cbData1, edData1De, edData1Ate));
    lf->addRow(QString(), intervalo(cbData2, edData2De, edData2Ate));
    lf->addRow(Rotulo(filtros, u8("&Situação:"), lcSituacao), lcSituacao);
    lf->addRow(Rotulo(filtros, u8("&Formulário:"), cbFormulario), cbFormulario);
    abas->addTab(filtros, u8("Filtros"));
    auto *mais = new QWidget;
    auto *lmais = new QFormLayout(mais);
    lmais->addRow(ckReceberAposOVencimento);
    lmais->addRow(ckInformativoFinanceiro);
    lmais->addRow(ckClientesVinculados);
    auto *valores = new QHBoxLayout;
    valores->addWidget(ckValor);
    valores->addWidget(Rotulo(mais, u8("de:"), edValorInicial));
    valores->addWidget(edValorInicial);
    valores->addWidget(Rotulo(mais, u8("até:"), edValorFinal));
    valores->addWidget(edValorFinal);
    lmais->addRow(valores);
    lmais->addRow(ckBoletosNaoImpressos);
    auto *titulo = new QLabel(u8("&Mensagens:"), mais);
    QFont negrito = titulo->font();
    negrito.setBold(true);
    titulo->setFont(negrito);
    // The shortcut of the heading leads to the first message, which exists because CriaComuns has
    // already filled edMensagens.
    titulo->setBuddy(edMensagens[0]);
    lmais->addRow(titulo);
    for (TDBEdit *ed : edMensagens) lmais->addRow(ed);
    abas->addTab(mais, u8("Mais filtros"));
    auto *coluna = new QVBoxLayout;
    coluna->addWidget(abas, 1);
    delete p->layout();
    p->setLayout(coluna);
    // The lookup queries are opened last, once their controls are bound; the agents' query was
    // already opened by CriaComuns.
    DataBase::OpenDataSets({qeHistoricos_, qeUnidades_, qeGrupos_});
}

void T_fmDLCobrancaEnvio::tbParametrosNewRecord(TDataSet *DataSet)
{
    T_fmDLCobrancaEnvioBase::tbParametrosNewRecord(DataSet);
    // Writes a saved number, but leaves the field unset for zero, so that Unidade 0 means no unit
    // and AgenteCobrador 0 still counts as missing. Fields whose names begin with "Data" are the
    // exception, because there 0 is the entry "(Todas)" and has to be written to be shown.
    const auto inteiro = [&](const char *campo, QWidget *c, int padrao) {
        const int v = ReadControlConfig(c, padrao);
        if (v || QString::fromUtf8(campo).startsWith(u8("Data"))) DataSet->FieldByName(u8(campo))->SetAsInteger(v);
    };
    inteiro("AgenteCobrador", lcAgenteCobrador, 0);
    PreencheComuns(DataSet, true);
    inteiro("Unidade", lcUnidade, 0);
    for (const auto &[campo, c] : {std::pair{"Histórico", static_cast<QWidget *>(lcHistorico)}, {"Grupo", lcGrupo}}) {
        const QString v = ReadControlConfig(c, QString());
        if (!v.isEmpty()) DataSet->FieldByName(u8(campo))->SetAsString(v);
    }
    // The first interval starts on 3, the due date, unless another kind was saved; the second
    // starts on 0, switched off.
    inteiro("Data1", cbData1, 3);
    inteiro("Data2", cbData2, 0);
    // The limits are not saved settings: every new row gets the first and last day of the current
    // month, for instance 1 and 30 in June, for both intervals.
    const QDate hoje = QDate::currentDate();
    const TDateTime primeiro = TDateTime::fromDate(QDate(hoje.year(), hoje.month(), 1));
    const TDateTime ultimo = TDateTime::fromDate(QDate(hoje.year(), hoje.month(), hoje.daysInMonth()));
    for (const char *c : {"Data1De", "Data2De"}) DataSet->FieldByName(u8(c))->SetValue(QVariant::fromValue(primeiro));
    for (const char *c : {"Data1Até", "Data2Até"}) DataSet->FieldByName(u8(c))->SetValue(QVariant::fromValue(ultimo));
    DataSet->FieldByName(u8("Valor"))->SetAsBoolean(ReadControlConfig(ckValor, false));
    DataSet->FieldByName(u8("BoletosNãoImpressos"))->SetAsBoolean(ReadControlConfig(ckBoletosNaoImpressos, false));
    DataSet->FieldByName(u8("ClientesVinculados"))->SetAsBoolean(Funcoes::VincularAgenteCobrador());
}

void T_fmDLCobrancaEnvio::AplicaRegras()
{
    using namespace FuncoesForm;
    // Only FormaDeEnvio 3 opens the destination and the form here. The other dialog also treats 1
    // as 3; this one does not.
    const bool grafico = Agente.FormaDeEnvio == 3;
    buDestino->setEnabled(false);
    FormCtrlAccess({cbDestino, cbFormulario}, grafico, caRequired | caKeepValues);
    const bool umPorPagina = tbParametros->FieldByName(u8("Formulário"))->AsInteger() == 1;
    FormCtrlAccess({ckInformativoFinanceiro}, grafico && umPorPagina, caKeepValues);
    // Each pair of limits follows its own kind of date: with Data1 at 3 and Data2 at 0, the first
    // pair is open and the second closed.
    FormCtrlAccess({edData1De, edData1Ate}, tbParametros->FieldByName(u8("Data1"))->AsInteger() != 0, caKeepValues);
    FormCtrlAccess({edData2De, edData2Ate}, tbParametros->FieldByName(u8("Data2"))->AsInteger() != 0, caKeepValues);
    // The two amounts become required only while the Valor box is ticked.
    FormCtrlAccess({edValorInicial, edValorFinal}, tbParametros->FieldByName(u8("Valor"))->AsBoolean(),
                   caRequired | caKeepValues);
}

// Saves the choices, then turns each filter in use into a field of Opcoes and, for most of them, a
// piece of readable text in descricao. The texts come from the controls, so they show the names
// the user sees and not the codes.
void T_fmDLCobrancaEnvio::tbParametrosBeforePost(TDataSet *DataSet)
{
    T_fmDLCobrancaEnvioBase::tbParametrosBeforePost(DataSet);
    VerificaDireito();
    GravaComuns(DataSet);
    const auto campo = [DataSet](const char *nome) { return DataSet->FieldByName(u8(nome)); };
    WriteControlConfig(lcAgenteCobrador, campo("AgenteCobrador")->AsInteger());
    WriteControlConfig(lcUnidade, campo("Unidade")->AsInteger());
    WriteControlConfig(lcHistorico, campo("Histórico")->AsString(), true);
    WriteControlConfig(lcGrupo, campo("Grupo")->AsString(), true);
    WriteControlConfig(cbData1, campo("Data1")->AsInteger());
    WriteControlConfig(cbData2, campo("Data2")->AsInteger());
    WriteControlConfig(ckValor, campo("Valor")->AsBoolean());
    WriteControlConfig(ckBoletosNaoImpressos, campo("BoletosNãoImpressos")->AsBoolean());

    Opcoes = {};
    CopiaMensagens(DataSet);
    QStringList descricao;
    Opcoes.Unidade = qint16(campo("Unidade")->AsInteger());
    if (Opcoes.Unidade > 0) descricao << u8("Unidade: ") + lcUnidade->currentText();
    // Tested for null and not for zero, since 0 selects the inactive ones. FiltrarSituacao carries
    // that difference on, so that Situacao 0 is not taken for an absent filter.
    if (!campo("Situação")->IsNull()) {
        Opcoes.FiltrarSituacao = true;
        Opcoes.Situacao = qint16(campo("Situação")->AsInteger());
        descricao << lcSituacao->currentText();
    }
    Opcoes.Grupo = campo("Grupo")->AsString();
    if (!Opcoes.Grupo.isEmpty()) descricao << u8("Grupo: ") + lcGrupo->currentText();
    // Either the general setting or the checkbox is enough to limit the sending to bound
    // customers.
    Opcoes.SomenteVinculados = Funcoes::VincularAgenteCobrador() || campo("ClientesVinculados")->AsBoolean();
    Opcoes.Modo = 1;
    Opcoes.SomenteNaoImpressos = campo("BoletosNãoImpressos")->AsBoolean();
    Opcoes.Historico = campo("Histórico")->AsString();
    if (!Opcoes.Historico.isEmpty()) descricao << u8("Histórico: ") + lcHistorico->currentText();
    // Stores one interval in the option matching its kind. Data1 at 3 takes alvo[2], the due date,
    // and the text begins with "Vencimento "; 0 or a number outside 1 to 4 adds no filter, which
    // also keeps the table index in range.
    const auto intervalo = [&](const char *tipo, const char *de, const char *ate) {
        const int t = campo(tipo)->AsInteger();
        if (t < 1 || t > 4) return;
        const TDateTime a = Funcoes::VarAsDateTime(campo(de)->Value()), b = Funcoes::VarAsDateTime(campo(ate)->Value());
        UNCobranca::TIntervalo *alvo[] = {&Opcoes.Inclusao, &Opcoes.Emissao, &Opcoes.Vencimento, &Opcoes.Cadastro};
        const char *nomes[] = {"Inclusão ", "Emissão ", "Vencimento ", "Cadastro "};
        // The second interval of one kind replaces the first.
        *alvo[t - 1] = {a, b};
        descricao << u8(nomes[t - 1]) + Funcoes::AmaciaPeriodo(0, false, a, b);
    };
    intervalo("Data1", "Data1De", "Data1Até");
    intervalo("Data2", "Data2De", "Data2Até");
    // Unticked, the amounts in the row are ignored and Opcoes keeps the values from its reset.
    if (campo("Valor")->AsBoolean()) {
        Opcoes.ValorInicial = campo("ValorDaContaInicial")->AsCurrency();
        Opcoes.ValorFinal = campo("ValorDaContaFinal")->AsCurrency();
        descricao << u8("Valor de ") + Funcoes::MyFormatFloat(true, 2, Opcoes.ValorInicial) + u8(" a ")
                         + Funcoes::MyFormatFloat(true, 2, Opcoes.ValorFinal);
    }
    // The pieces are joined with semicolons and cut to 255 characters, so a long description loses
    // its end, where the intervals and amounts stand.
    Opcoes.Descricao = descricao.join(u8(";")).left(255);
    // No accounts are listed in this mode; the filters in Opcoes take the place of the list.
    UNCobranca::EnvieCobranca({}, Opcoes.AgenteCobrador, Opcoes);
}
