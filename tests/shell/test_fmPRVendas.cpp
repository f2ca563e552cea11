// The sales main window on the whole schema, both engines: its menu items (names, captions,
// short-cuts, tags; hidden while their window is not registered), the cash actions and the
// register line with and without a cash printer, the windows reopened at the next start, the
// station messages 201, 1001 and 2024, and "Redução Z".

#include "ScriptedMessageBoxes.h"
#include "SchemaDatabase.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesMensagens.h"
#include "core/db/DataBase.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "shell/DataBaseForm.h"
#include "shell/Financas.h"
#include "shell/FuncoesForm.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/Janelas.h"
#include "shell/dmVendas.h"
#include "shell/fm.h"
#include "shell/fmPRVendas.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolButton>

namespace {

// Bits 0 and 1, value 3. The rights test logs in with 1u | (1u << 3), value 9, which keeps bit 0
// but drops bit 1.
constexpr quint32 Administradores = 1u | (1u << 1);

// Module windows of later subsystems, as their subsystems register them.
class T_fmAgenda : public T_fm {
    Q_OBJECT
public:
    explicit T_fmAgenda(QWidget *parent = nullptr) : T_fm(parent) { SaveWindowState = false; }
};
// Q_OBJECT matters in these empty classes: filhas() compares metaObject()->className(), and
// without the macro that would give the name of the base class instead.
class T_grContratos : public T_fm {
    Q_OBJECT
public:
    explicit T_grContratos(QWidget *parent = nullptr) : T_fm(parent) { SaveWindowState = false; }
};
// The window that F6 is expected to open.
class T_fmDSPreVendas : public T_fm {
    Q_OBJECT
public:
    explicit T_fmDSPreVendas(QWidget *parent = nullptr) : T_fm(parent) { SaveWindowState = false; }
};
// The window that F5 is expected to open; it also stands behind meMovEstoque in the table of menu
// items.
class T_fmDSMovimento_E : public T_fm {
    Q_OBJECT
public:
    explicit T_fmDSMovimento_E(QWidget *parent = nullptr) : T_fm(parent) { SaveWindowState = false; }
};
class T_grOcorrencias : public T_fm {
    Q_OBJECT
public:
    explicit T_grOcorrencias(QWidget *parent = nullptr) : T_fm(parent) { SaveWindowState = false; }
};

// A cash printer as the printers subsystem would make it; what it was asked to do is counted.
struct ImpressoraFalsa : TInterfaceDoCaixa {
    bool fiscal = false;
    // The counters live in the printer object, so they start again at zero whenever the finder set
    // by impressora() makes a new one.
    int gavetas = 0, reducoes = 0, leiturasX = 0, pagamentos = 0;
    bool EhFiscal() const override { return fiscal; }
    // The bool is ignored; a call counts as one opening whatever its argument.
    void AbreGaveta(bool) override { ++gavetas; }
    void ReducaoZ() override { ++reducoes; }
    void LeituraX() override { ++leiturasX; }
    void Pagamento() override { ++pagamentos; }
};

// The finance subsystem's account dialog: records what it was asked and answers as told; it
// may let another station authorise the account while it is open.
struct FinancasFalsa : Financas::TServicos {
    // Grows over a whole test and is not cleared between messages, so an unchanged size proves
    // that no further dialog was asked for.
    QList<qint32> contas;
    QStringList titulos;
    // The dialog's answer: true stands for OK, false for cancel. It is read after enquantoAberto
    // has run, so that function may still change it.
    bool confirma = true;
    std::function<void()> enquantoAberto;
    // The order is the point: the request is recorded first, then enquantoAberto acts as the
    // outside world while the dialog is open, and only then does the caller get its answer.
    bool VisualizaConta(qint32 Conta, const QString &Titulo, const QColor &) override
    {
        contas << Conta;
        titulos << Titulo;
        // Calling an empty std::function throws, and most messages are sent without one set.
        if (enquantoAberto) enquantoAberto();
        return confirma;
    }
};

// Must list the same names as registraFilhas(). TearDown removes all of them after every test,
// also after tests that never registered them, so a class added there has to be added here too.
const QStringList ClassesDeTeste = {QStringLiteral("T_fmAgenda"), QStringLiteral("T_grContratos"),
                                    QStringLiteral("T_fmDSPreVendas"), QStringLiteral("T_fmDSMovimento_E"),
                                    QStringLiteral("T_grOcorrencias")};

// Registers the classes as child windows, which the main window then lists in ChildForms(). Call
// it before recreate(), so that the new window already finds them in the registry.
void registraFilhas()
{
    Janelas::Registra(QStringLiteral("T_fmAgenda"), [](QWidget *p) { return new T_fmAgenda(p); }, Janelas::TModo::Filha);
    Janelas::Registra(QStringLiteral("T_grContratos"), [](QWidget *p) { return new T_grContratos(p); }, Janelas::TModo::Filha);
    Janelas::Registra(QStringLiteral("T_fmDSPreVendas"), [](QWidget *p) { return new T_fmDSPreVendas(p); },
                      Janelas::TModo::Filha);
    Janelas::Registra(QStringLiteral("T_fmDSMovimento_E"), [](QWidget *p) { return new T_fmDSMovimento_E(p); },
                      Janelas::TModo::Filha);
    Janelas::Registra(QStringLiteral("T_grOcorrencias"), [](QWidget *p) { return new T_grOcorrencias(p); },
                      Janelas::TModo::Filha);
}

// Whether an item is on the screen when its menus are opened: visible in every menu above it.
bool shown(QAction *item)
{
    // A null item counts as not shown, so the result of item() can be passed straight in even when
    // no action has that name.
    if (!item || !item->isVisible()) return false;
    const QList<QObject *> menus = item->associatedObjects();
    // An action that was created but never put in a menu is on no screen, even though it calls
    // itself visible.
    if (menus.isEmpty()) return false;
    // Objects that are neither a menu bar nor a menu, such as a tool button carrying the same
    // action, are passed over. The first menu found decides: its own action is checked in the same
    // way, level by level, until a menu bar ends the climb with true or a hidden level ends it
    // with false.
    for (QObject *o : menus) {
        if (qobject_cast<QMenuBar *>(o)) return true;
        if (auto *menu = qobject_cast<QMenu *>(o)) return shown(menu->menuAction());
    }
    return false;
}

} // namespace

// Fixture that replaces process-wide state (session record, hooks, finance services, printer
// finder, window registry) and puts it back afterwards. Tests choose printer, registered windows
// and rights first and then call recreate(), because the main window takes them up when it starts;
// changes made later need another recreate().
class FmPRVendas : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for
        // here. TearDown makes the same check and then undoes nothing that was not set up.
        if (IsSkipped()) return;
        // Copied before the first change below; TearDown assigns it back whole.
        session_ = Funcoes::InfoSessao();
        Funcoes::SetApplicationTitle(u8("GestãoBar"));
        // Reads the session at each call, so a later TrocaUsuario changes the answer without
        // installing the function again.
        fm::UserIsAdministrator = [] { return Funcoes::InfoSessao().Logado && Funcoes::InfoSessao().Administrador(); };
        Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("7"), u8("MARIA"), Administradores);
        Funcoes::InfoSessao().Logado = true;
        // One backslash in memory: SRV01\Gestao. Messages 201 and 1001 are matched against this
        // name, and the tests also send it in other letter case.
        Funcoes::InfoSessao().CaminhoDoBanco = QStringLiteral("SRV01\\Gestao");
        // Counts instead of ending the program, so the test process lives on. It captures this
        // fixture and therefore must not outlast it.
        T_fmPRVendas::EncerraAplicacao = [this] { ++encerramentos_; };
        auto financas = std::make_unique<FinancasFalsa>();
        // The plain pointer is taken before the move, which leaves the unique_ptr empty. The
        // installed services own the object; financas_ only looks at it and is not to be used once
        // TearDown has replaced them.
        financas_ = financas.get();
        Financas::InstalaServicos(std::move(financas));
        boxes().clear();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            // The window goes first, while the registry, printer, services and session it works
            // with are still in place. Deleting null is harmless when a test never called
            // recreate().
            delete main_;
            for (const QString &c : ClassesDeTeste) Janelas::Remove(c);
            for (const QString &c : registradas_) Janelas::Remove(c);
            // The finder is removed before the current printer is released, so nothing can make a
            // new one from it afterwards.
            ImpressoraDoCaixa::SetProcura({});
            ImpressoraDoCaixa::Libera();
            Financas::InstalaServicos(nullptr);
            DataBaseForm::ClearDataForms();
            // The installed lambda points to this fixture, which is destroyed after the test; left
            // in place it would write through a dead pointer.
            T_fmPRVendas::EncerraAplicacao = {};
            fm::UserIsAdministrator = {};
            fm::SetMainForm(nullptr);
            Funcoes::InfoSessao() = session_;
            Funcoes::SetApplicationTitle({});
            Funcoes::SetApplicationTag(0);
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    // This computer's cash printer, as the printers subsystem would find it at show.
    void impressora(bool fiscal, int sessao)
    {
        // Only stores a recipe: the printer is made when the finder is called. The parameters are
        // captured by value because this function has returned by then.
        ImpressoraDoCaixa::SetProcura([fiscal, sessao] {
            auto p = std::make_unique<ImpressoraFalsa>();
            p->fiscal = fiscal;
            // These values make up the register line: computer 3 shows as "CA: 03", session 12 as
            // "SE: 12", and the opening time as 05/03/2024.
            p->Computador = 3;
            p->Sessao = sessao;
            p->AberturaDaSessao = TDateTime::encode(2024, 3, 5, 8, 30);
            return std::unique_ptr<TInterfaceDoCaixa>(std::move(p));
        });
    }
    // The cast holds only for printers made by impressora(). With no printer there is nothing to
    // dereference, so tests ask for it only after setting one.
    static ImpressoraFalsa *atual() { return static_cast<ImpressoraFalsa *>(ImpressoraDoCaixa::Atual()); }

    // Plays a restart of the program: the old window is gone before the new one is built. Every
    // pointer obtained from the old window, such as a QAction from item(), is invalid afterwards
    // and must be looked up again.
    void recreate()
    {
        delete main_;
        main_ = new T_fmPRVendas;
        main_->resize(1000, 700);
        main_->show();
        // Stopped before any events are processed, so that its timeout cannot fire in the middle
        // of a test.
        main_->tmPrincipal->stop();
        // Lets work queued while showing the window run before the test looks at it.
        QApplication::processEvents();
    }
    // Searches the whole object tree by object name, not by caption, since captions such as
    // "Configurações" occur more than once. Gives null when there is no such action.
    QAction *item(const char *name) const { return main_->findChild<QAction *>(QString::fromLatin1(name)); }
    // Class names of the open child windows, sorted so that expected lists do not depend on the
    // order of opening.
    QStringList filhas() const
    {
        QStringList l;
        for (QWidget *w : main_->ChildForms()) l << QString::fromLatin1(w->metaObject()->className());
        l.sort();
        return l;
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        main_->activateWindow();
        // Window short-cuts are matched only in the active window. A failed ASSERT leaves just
        // this function, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test
        // as well.
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
        QTest::keyClick(main_, Qt::Key(k), mods);
        QApplication::processEvents();
    }
    // Registers a plain QDialog under the name, in the registry's default mode, and notes it for
    // removal in TearDown. The same name may come twice: T_fmDBComputadores belongs to two menu
    // items.
    void registraModal(const QString &c)
    {
        Janelas::Registra(c, [](QWidget *p) { return new QDialog(p); });
        registradas_ << c;
    }

    // Owned by the fixture: recreate() replaces it and TearDown deletes it.
    T_fmPRVendas *main_ = nullptr;
    FinancasFalsa *financas_ = nullptr;
    // How often the program would have ended; tests that send several messages set it back to zero
    // themselves.
    int encerramentos_ = 0;
    QStringList registradas_;
    Funcoes::TInfoSessao session_;
};

// Every item: name, caption, short-cut and tag; an item that opens a window of another
// subsystem shows only once that window is in the registry.
TEST_P(FmPRVendas, MenuItemsCarryTheirNamesCaptionsShortcutsAndTags)
{
    struct Item {
        const char *name, *caption, *shortcut;
        int tag;
        const char *janela;   // empty: always shown
    };
    // The name is the key used for the lookup. Two items may share a window, and then both appear
    // as soon as it is registered.
    const std::vector<Item> items = {
        {"meArqSegPermissoes", "Responsabilidades", "", 0, "T_fmDLSeguranca"},
        {"meArqSegNovaSenha", "Mudar senha", "", 1, "T_fmDLNovaSenha"},
        {"meArqSegAudConfiguracoes", "Configurações", "", 0, "T_fmDLAuditoriaConfiguracoes"},
        {"meArqParametros", "Parâmetros", "", 0, "T_fmPAVendas"},
        {"meArqConGerais", "Configurações", "", 0, "T_fmDLConfiguracoesVendas"},
        {"meArqConLocais", "Perfil deste Computador", "", 0, "T_fmDBComputadores"},
        {"meArqRepExportar", "E&xportar", "", 0, "T_dlReplica_Exportar"},
        {"meArqRepImportar", "I&mportar", "", 0, "T_dlReplica_Importar"},
        {"meArqProAmbientes", "Ambientes", "", 0, "T_dlAtivarAmbientes"},
        {"meTabUnidades", "Unidades", "", 0, "T_fmDBUnidades"},
        {"meTabSetores", "Setores", "", 0, "T_fmDBSetores"},
        {"meTabComputadores", "Computadores", "", 0, "T_fmDBComputadores"},
        {"meTabImpressoras", "Impressoras", "", 0, "T_dbImpressoras"},
        {"meTabCategorias", "Categorias", "", 0, "T_fmDBCategorias"},
        {"meTabAgentesCobradores", "Agentes cobradores", "", 0, "T_fmDBAgentesCobradores"},
        {"meTabTiposDeCliente", "Tipos de cliente", "", 0, "T_fmDBTiposDeCliente"},
        {"meTabConvenios", "Convênios", "", 0, "T_fmDBConvenios"},
        {"meTabGrupos", "Grupos de clientes", "", 0, "T_fmDBGrupos"},
        {"meTabHistoricos", "Históricos", "", 0, "T_fmDBHistoricos"},
        {"meTabCentrosDeResultado", "Centros de Resultado", "", 0, "T_fmDBCentrosDeResultado"},
        {"meTabFormasDePagamento", "Formas de Pagamento", "", 0, "T_fmDBFormasDePagamento"},
        {"meTabContasCorrentes", "Contas Correntes", "", 0, "T_fmDBContasCorrentes"},
        {"meTabBancos", "Bancos", "", 0, "T_fmDBBancos"},
        {"meTabPlanosDePagamento", "Planos de Pagamento", "", 0, "T_fmDBPlanosDePagamento"},
        {"meCadCEPs", "CEPs", "", 0, "T_fmDBCEPs"},
        {"meTiposDeOcorrencia", "Tipos de Ocorrência", "", 0, "T_fmDBTiposDeOcorrencia"},
        {"meCadClientes", "Clientes", "", 2, "T_fmCNFavorecidosClientes_DL"},
        {"meCadFornecedores", "Fornecedores e Funcionários", "", 2, "T_fmCNFavorecidosFornecedores"},
        {"meCadProdutos", "Produtos e Serviços", "", 2, "T_fmCNProdutos"},
        {"meCadPrevisoesorcamentarias", "Previsões Orçamentárias", "", 0, "T_fmDBPrevisoesOrcamentarias"},
        {"meCadContratos", "Contratos", "", 0, "T_grContratos"},
        {"meCadOcorrencias", "Ocorrências", "", 0, "T_grOcorrencias"},
        {"meCadContas", "Financeiro", "", 0, "T_fmDLEdicaoDeContas_VW"},
        {"meMovEstoque", "Estoque", "F5", 0, "T_fmDSMovimento_E"},
        {"meRelFluxoDeCaixa", "Fluxo de Caixa", "", 0, "T_fmDLFluxoDeCaixa"},
        {"meMovTransferirCheques", "Transferir cheques", "", 0, "T_fmDLTransferencia_CH"},
        {"meCadBaiCheques", "Cheques", "", 0, "T_fmDLBaixaCH"},
        {"meCadBaiCartoes", "Cartões", "", 0, "T_fmDLBaixaCC"},
        {"meArqReajusteDePrecos", "Reajuste de Preços", "", 0, "T_fmDLReajusteDePrecos"},
        {"meArqCaiConsultaProdutos", "Consulta Produtos", "Ctrl+F5", 0, "T_fmDLConsultaProdutos"},
        {"meCadBalancos", "Balanços", "", 0, "T_fmDSLIBalancos"},
        {"meEncerrarPeriodo", "Encerrar período", "", 0, "T_fmDLEncerrarPeriodo"},
        {"meArqCobGerarContas", "Gerar Contas", "", 0, "T_dlGerarContas"},
        {"meArqCobEnviar", "Enviar", "", 0, "T_fmDLCobrancaEnvio"},
        {"meArqCobRecebimento", "Recebimento", "", 0, "T_fmDLCobrancaRecebimento2"},
        {"meArqCobBaixaPorLinha", "Baixa por linha digitável", "", 0, "T_fmDLBaixaDeBoletos2"},
        {"meMovCaiSessoes", "Sessões", "", 0, "T_fmDLSessoes"},
        {"meArqCxaPosicaoDoCaixa", "Posição do Caixa", "Shift+F8", 0, ""},
        {"meArqCxaLancamentos", "Lançamentos no Caixa", "Ctrl+F7", 0, ""},
        {"meArqCxaFecharOCaixa", "Fechar o Caixa", "Ctrl+F8", 0, ""},
        {"meArqCxaBaixa", "Baixa", "F7", 0, ""},
        {"meArqCxaPermuta", "Permuta/Empréstimo", "Ctrl+U", 0, ""},
        {"meMovCaiTraSuprimento", "Créditos (suprimento)", "", 0, ""},
        {"meMovCaiTraSangria", "Débitos (sangria)", "", 0, ""},
        {"meArqCxaSepIFTrocarBobina", "Trocar bobina", "", 0, ""},
        {"meMovIFLeituraX", "Leitura X", "", 0, ""},
        {"meMovIFMemoriaFiscal", "Memória Fiscal", "", 0, ""},
        {"meMovIFReducaoZ", "Redução Z", "", 0, ""},
        {"meMovTEFCartoes", "Cartões Redecard/Visa/Amex", "", 0, ""},
        {"meMovTEFCancelamento", "Cancelamento CNC", "", 0, ""},
        {"meRelGerenciador", "Gerenciador de relatórios", "", 1, "T_fmRptManager"},
        {"meRelContas", "Contas", "", 0, "T_diContas"},
        {"meRelCliReceitas", "Receitas", "", 0, "T_fmDIReceitas"},
        {"meRelContaCorrente", "Conta Corrente", "", 0, "T_fmDIContaCorrente"},
        {"meRelCobrancas", "Cobranças", "", 0, "T_fmDICobrancas"},
        {"meRelCheCheques", "Emitidos/Recebidos", "", 0, "T_fmDICheques"},
        {"meRelCheCopiasDeCheque", "Cópias de Cheque", "", 0, "T_fmDICopiasDeCheques"},
        {"meRelLancamentos", "Lançamentos", "", 0, "T_fmDILancamentos"},
        {"meRelOcorrencias", "Ocorrências", "", 0, "T_fmDIOcorrencias"},
        {"meRelClieCadastro", "Cadastro", "", 0, "T_fmDIClientes"},
        {"meRelCliEtiquetas", "Etiquetas", "", 0, "T_fmDIClientesEtiquetas"},
        {"meRelPlanOrcamentaria", "Orçamentária", "", 0, "T_fmDLPlanilhaOrcamentaria"},
        {"meRelDemonstrativos", "Demonstrativos", "", 0, "T_fmDBDemonstrativos"},
        {"meResumoFinanceiro", "Resumo Financeiro", "", 0, "T_fmResumoFinanceiro"},
        {"meRelPosicaoDoCaixa", "Posição do Caixa", "", 0, "T_fmDIPosicaoDoCaixa"},
        {"meComCurvaABC", "Curva ABC", "", 0, "T_fmDICurvaABC_Compras"},
        {"meRelComCMV", "CMV (Custo da mercadoria vendida)", "", 0, "T_fmDICMV"},
        {"meComVariacaoDePrecos", "Variação de Preços", "", 0, "T_fmDIVariacaoDePrecos"},
        {"meRelFatGraficos", "Gráficos", "", 0, "T_fmDTFaturamento"},
        {"meRelVenAnaliseDasVendas", "Análise das vendas", "", 0, "T_fmDLAnaliseDeVendas"},
        {"meRelFatCurvaABC", "Curva ABC", "", 0, "T_fmDICurvaABC_Vendas"},
        {"meRelFatDiario", "Faturamento Diário", "", 0, "T_fmDIFaturamento"},
        {"meRelVenComissoes", "Comissões", "", 0, "T_fmDIComissoes"},
        {"meRelEstInventario", "Inventário", "", 0, "T_fmDIInventario"},
        {"meRelEstBalancete", "Balancete", "", 0, "T_fmDIBalancete"},
        {"meRelEstExtrato", "Extrato", "", 0, "T_fmDIExtrato"},
        {"meRelTransferencias", "Transferências", "", 0, "T_fmDITransferencias"},
        {"meRelMovimento", "Movimentação dos Produtos", "", 0, "T_fmDIMovimento"},
        {"meRelEstSugestao", "Sugestão de compras", "", 0, "T_fmDISugestaoDeCompras"},
        {"meRelProCadastro", "Cadastro", "", 0, "T_fmDIProdutos"},
        {"meRelProEtiquetas", "&Etiquetas", "", 0, "T_fmDIProdutosEtiquetas"},
        {"meRelProTabelaDePrecos", "Tabela de Preços", "", 0, "T_fmDITabelaDePrecos"},
    };
    // The cash menu shows with a cash printer only.
    impressora(true, 12);
    // First pass, with none of the listed windows registered: only the items with an empty last
    // column may show.
    recreate();
    for (const Item &i : items) {
        SCOPED_TRACE(i.name);
        QAction *a = item(i.name);
        // An ASSERT, because the lines below dereference the action; a missing name ends the test
        // here, with the name in the trace.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), u8(i.caption));
        EXPECT_EQ(a->shortcut().toString(), QString::fromLatin1(i.shortcut));
        EXPECT_EQ(FuncoesForm::Tag(a), i.tag);
        // *i.janela == 0 means that the string is empty. For meArqCxaBaixa it is true, so the item
        // must show; for meTabBancos it is false, so it must be hidden.
        EXPECT_EQ(shown(a), *i.janela == 0) << "only what needs no window of another subsystem shows at first";
    }
    for (const Item &i : items)
        if (*i.janela) registraModal(QString::fromLatin1(i.janela));
    // Second pass, with every listed window registered. The actions are fetched anew because the
    // first window has been deleted.
    recreate();
    for (const Item &i : items) {
        SCOPED_TRACE(i.name);
        EXPECT_TRUE(shown(item(i.name)));
    }
    // Separators of this edition keep their names; "Tabelas" holds the registers.
    for (const char *name : {"meArqSegConexoes", "meArqBackups", "meArqMensagens", "meEnviarEmail", "meTabFeriados",
                             "meAgenda", "meMovCxaAcionarGaveta", "meCadBaixaBloquete"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(item(name), nullptr);
        EXPECT_TRUE(item(name)->isSeparator());
    }
    // Disabled is not hidden: shown() asks only about visibility, so items can pass the checks
    // above while they or their menu are greyed.
    EXPECT_FALSE(item("meMovTEFTECBAN")->isEnabled());
    EXPECT_FALSE(main_->meMovTEF->menuAction()->isEnabled()) << "no TEF component";
}

// A user without rights to the registers sees no "Tabelas"; the report manager stays for all.
TEST_P(FmPRVendas, RightsHideTheMenusTheUserMayNotUse)
{
    // Registered so that a missing registration cannot be what hides these items: whatever is
    // hidden below for Unidades and Bancos is hidden by rights alone.
    registraModal(QStringLiteral("T_fmDBUnidades"));
    registraModal(QStringLiteral("T_fmDBBancos"));
    registraModal(QStringLiteral("T_fmRptManager"));
    Janelas::Registra(QStringLiteral("T_fmCNFavorecidosClientes_DL"), [](QWidget *p) { return new QDialog(p); });
    registradas_ << QStringLiteral("T_fmCNFavorecidosClientes_DL");
    // Mask 9 lacks bit 1 of the administrators' mask, so for this user the options granted by the
    // hook below decide. The hook returns menu item names.
    Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("8"), u8("JOÃO"), 1u | (1u << 3));
    TDireitos::OpcoesConcedidasHook = [] { return QStringList{QStringLiteral("meCadClientes")}; };
    recreate();
    // Neither register is granted, so the menu has nothing to offer and disappears as a whole.
    EXPECT_FALSE(main_->meTabelas->menuAction()->isVisible());
    EXPECT_TRUE(shown(item("meCadClientes")));
    EXPECT_TRUE(main_->acClientes->isEnabled()) << "the action follows its item";
    EXPECT_TRUE(shown(item("meRelGerenciador")));
    EXPECT_FALSE(main_->acFornecedores->isEnabled());

    // The grant moves from customers to banks. The menu returns for the sake of one item, while
    // Unidades stays hidden although its window is registered too.
    TDireitos::OpcoesConcedidasHook = [] { return QStringList{QStringLiteral("meTabBancos")}; };
    recreate();
    EXPECT_TRUE(main_->meTabelas->menuAction()->isVisible());
    EXPECT_TRUE(shown(item("meTabBancos")));
    EXPECT_FALSE(shown(item("meTabUnidades")));
    EXPECT_FALSE(main_->acClientes->isEnabled());
    // TearDown does not reset this hook, so the test does. Checks above this line should stay
    // EXPECT: a failing ASSERT would leave early and pass the hook on to later tests.
    TDireitos::OpcoesConcedidasHook = nullptr;
}

// Without a cash printer the cash actions, F5 and F6 do nothing and the register line is
// today's date; with one whose session is open they work and the line names unit, register
// and session.
TEST_P(FmPRVendas, TheCashPrinterEnablesTheCashActionsAndTheRegisterLine)
{
    // With the stock and sales windows registered, F5 and F6 can fail to open them only for lack
    // of a printer.
    registraFilhas();
    recreate();
    EXPECT_EQ(main_->sbPanels[1]->text(), Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy"), TDateTime::today()));
    for (QAction *a : {main_->acBaixa, main_->acLancamentos, main_->acPosicaoDoCaixa, main_->acFechar, main_->acEstoque,
                       main_->acVendas, main_->acAcionarGaveta, main_->acTransferencias})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(main_->buTransferencia->isEnabled());
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_F5));
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_F6));
    EXPECT_TRUE(filhas().isEmpty());

    // Deliberately not fiscal: an open session is enough for the cash actions.
    impressora(false, 12);
    recreate();
    // Unit 1, computer 3 and session 12, with numbers padded to two digits. The date is the day
    // the session was opened, not today.
    EXPECT_EQ(main_->sbPanels[1]->text(), u8("UN: 01 CA: 03 SE: 12 05/03/2024"));
    for (QAction *a : {main_->acBaixa, main_->acLancamentos, main_->acPosicaoDoCaixa, main_->acFechar, main_->acEstoque,
                       main_->acVendas, main_->acAcionarGaveta, main_->acTransferencias})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_F7));
    // F7 went through the payment action to the printer exactly once.
    EXPECT_EQ(atual()->pagamentos, 1);
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_F6));
    EXPECT_EQ(filhas(), QStringList{QStringLiteral("T_fmDSPreVendas")});
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_F5));
    // The sales window opened by F6 stays open beside the new one. Sorting puts T_fmDSMovimento_E
    // first although it was opened last.
    EXPECT_EQ(filhas(), (QStringList{QStringLiteral("T_fmDSMovimento_E"), QStringLiteral("T_fmDSPreVendas")}));

    // A printer without an open session: stock and sales, but no cash action.
    impressora(false, -1);
    recreate();
    // Session -1 marks that none is open. The line then carries no date, even though the printer
    // still has an opening time set.
    EXPECT_EQ(main_->sbPanels[1]->text(), u8("UN: 01 CA: 03 SE: -1"));
    EXPECT_FALSE(main_->acBaixa->isEnabled());
    EXPECT_TRUE(main_->acVendas->isEnabled());
}

TEST_P(FmPRVendas, WindowsOpenAtClosingReopenAtTheNextStart)
{
    // Needed at both starts: the windows are opened through the registry the first time and must
    // be found there again at the restart.
    registraFilhas();
    impressora(false, 12);
    recreate();
    main_->acAgenda->trigger();
    item("meCadContratos")->trigger();
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_F6));
    // An ASSERT, because the comparison after the restart proves nothing unless all three windows
    // were open before it.
    ASSERT_EQ(filhas(), (QStringList{QStringLiteral("T_fmAgenda"), QStringLiteral("T_fmDSPreVendas"),
                                     QStringLiteral("T_grContratos")}));
    // Closed explicitly: once recreate() deletes the window, the base destructor can no longer
    // reach an overridden close handler.
    main_->close();
    recreate();
    EXPECT_EQ(filhas(), (QStringList{QStringLiteral("T_fmAgenda"), QStringLiteral("T_fmDSPreVendas"),
                                     QStringLiteral("T_grContratos")}));
    // Closed with none open: none comes back.
    main_->mdiArea->closeAllSubWindows();
    // Lets the child windows finish closing before the main window is closed in its turn.
    QApplication::processEvents();
    main_->close();
    recreate();
    // The second closing replaced the earlier list of three; an empty list counts as much as a
    // full one.
    EXPECT_TRUE(filhas().isEmpty());
}

// 201 ends the program only when it names this register's open session and this database
// (letter case aside).
TEST_P(FmPRVendas, MessageTwoHundredOneClosesOnlyThisSession)
{
    impressora(false, 12);
    recreate();
    struct Case {
        const char *name;
        qint32 sessao;
        const char *banco;
        bool encerra;
    };
    // The first three cases each spoil one condition. Only the last meets both, with the database
    // name in different letter case.
    const std::vector<Case> cases = {
        {"another session", 13, "SRV01\\Gestao", false},
        {"no session", 0, "SRV01\\Gestao", false},
        {"another database", 12, "SRV02\\Gestao", false},
        {"this session, other letter case", 12, "srv01\\GESTAO", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The window is kept for all cases, so boxes and count are cleared to make each result the
        // case's own.
        boxes().clear();
        encerramentos_ = 0;
        Funcoes::SendLocalMessage(nullptr, 201, c.sessao, true, {}, 0, QString::fromLatin1(c.banco));
        EXPECT_EQ(encerramentos_, c.encerra ? 1 : 0);
        if (c.encerra) {
            // Checked before last(), which needs at least one box.
            ASSERT_EQ(boxes().shown().size(), 1);
            EXPECT_EQ(boxes().last().text,
                      u8("Esta sessão será encerrada.\n\nUma outra conexão requisitou o fechamento desta sessão."));
        } else {
            EXPECT_TRUE(boxes().shown().isEmpty());
        }
    }
    // Without a cash printer nothing is closed.
    ImpressoraDoCaixa::SetProcura({});
    // The printer is looked up when the window starts, so removing the finder takes effect only
    // with a new window.
    recreate();
    encerramentos_ = 0;
    // Session 12 and the right database, which ended the program a moment ago; the missing printer
    // is the only difference.
    Funcoes::SendLocalMessage(nullptr, 201, 12, true, {}, 0, QStringLiteral("SRV01\\Gestao"));
    EXPECT_EQ(encerramentos_, 0);
}

// 1001 shows the account read-only and OK stamps this session; when another station
// authorised it meanwhile, the operator is told and the first authorisation stays.
TEST_P(FmPRVendas, MessageOneThousandOneAuthorisesAPaymentOnce)
{
    recreate();
    // The entry that the accounts below refer to by its number, 20001.
    conn().Execute(u8("INSERT INTO Lançamentos (Código, Unidade) VALUES (20001, 1)"));
    // Inserts an account and returns the key the database gave it. Natureza -1 makes it payable, 1
    // receivable.
    auto conta = [&](int natureza) {
        return qint32(DataBase::InsertReturningID(
            u8("INSERT INTO Contas (Lançamento, Natureza, ValorDaConta) VALUES (20001, :N, 10)"), natureza, u8("Código")));
    };
    // Reads the stored column afresh at every call, so it also sees what another connection has
    // written.
    auto autorizacao = [&](qint32 c) {
        return DataBase::ResultQuery(u8("SELECT Autorização_Conexão FROM Contas WHERE Código = :C"), c);
    };
    const qint32 paga = conta(-1), receita = conta(1), outra = conta(-1);
    const qint32 sessao = Funcoes::InfoSessao().Sessao;

    Funcoes::SendLocalMessage(nullptr, 1001, paga, true, {}, 0, QStringLiteral("srv01\\gestao"));
    EXPECT_EQ(financas_->contas, QList<qint32>{paga});
    EXPECT_EQ(financas_->titulos, QStringList{u8("Autorização de pagamento")});
    EXPECT_EQ(autorizacao(paga).toInt(), sessao);
    // A successful authorisation is silent.
    EXPECT_TRUE(boxes().shown().isEmpty());

    // Not for this database, not payable, already authorised: no dialog.
    Funcoes::SendLocalMessage(nullptr, 1001, outra, true, {}, 0, QStringLiteral("SRV02\\Gestao"));
    Funcoes::SendLocalMessage(nullptr, 1001, receita, true, {}, 0, QStringLiteral("SRV01\\Gestao"));
    Funcoes::SendLocalMessage(nullptr, 1001, paga, true, {}, 0, QStringLiteral("SRV01\\Gestao"));
    // Still the one dialog from the first message: each of the three above failed a different
    // condition.
    EXPECT_EQ(financas_->contas.size(), 1);

    // Cancelled: nothing written.
    financas_->confirma = false;
    // The dialog does open here, but confirma is false, so the column must remain null and the
    // account can be used again below.
    Funcoes::SendLocalMessage(nullptr, 1001, outra, true, {}, 0, QStringLiteral("SRV01\\Gestao"));
    EXPECT_TRUE(Funcoes::VarIsNull(autorizacao(outra)));

    // Another station authorises while the dialog is open.
    financas_->confirma = true;
    // Runs inside VisualizaConta, after the account was found unauthorised and before OK is
    // returned. A separate connection writes 99, just as another station would.
    financas_->enquantoAberto = [&] {
        auto other = db().connect();
        other->Execute(u8("UPDATE Contas SET Autorização_Conexão = 99 WHERE Código = :C"), {outra});
    };
    Funcoes::SendLocalMessage(nullptr, 1001, outra, true, {}, 0, QStringLiteral("SRV01\\Gestao"));
    // The 99 survives although the operator pressed OK: the stamp must go in only where the column
    // is still empty, not over what is there.
    EXPECT_EQ(autorizacao(outra).toInt(), 99);
    // Boxes are not cleared in this test, so one box in all also shows that the refused and
    // cancelled messages raised none.
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_EQ(boxes().last().text, u8("Desculpe, o pagamento da conta %1 já foi autorizado por outra conexão.").arg(outra));
}

// 2024 opens the drawer only with the exact parameters, on a fiscal printer.
TEST_P(FmPRVendas, MessageTwentyTwentyFourOpensOnlyAFiscalDrawer)
{
    struct Case {
        const char *name;
        bool printer, fiscal;
        quint32 w;
        qint32 l;
        int opened;
    };
    // Each later case differs from the first in one respect: the word is one higher, the long one
    // lower, the printer is not fiscal, or there is none.
    const std::vector<Case> cases = {
        {"fiscal, exact", true, true, 0x80000001u, 0x7FFFFFFF, 1},
        {"fiscal, other word", true, true, 0x80000002u, 0x7FFFFFFF, 0},
        {"fiscal, other long", true, true, 0x80000001u, 0x7FFFFFFE, 0},
        {"not fiscal", true, false, 0x80000001u, 0x7FFFFFFF, 0},
        {"no printer", false, false, 0x80000001u, 0x7FFFFFFF, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without a printer the finder must be emptied, or the one from the previous case would
        // still supply a printer.
        if (c.printer) impressora(c.fiscal, 12);
        else ImpressoraDoCaixa::SetProcura({});
        recreate();
        // Called directly first: the return value itself tells whether the drawer was opened, 1 or
        // 0.
        EXPECT_EQ(main_->CMAcionarGaveta(c.w, c.l), c.opened);
        if (c.printer) {
            EXPECT_EQ(atual()->gavetas, c.opened);
        }
        // The same through the station-message layer.
        Funcoes::SendLocalMessage(nullptr, 2024, qint32(c.w), true, {}, c.l, {});
        if (c.printer) {
            // The same printer has now had the direct call and the message, so the exact case
            // stands at 2 and the others remain at 0.
            EXPECT_EQ(atual()->gavetas, 2 * c.opened);
        }
    }
}

TEST_P(FmPRVendas, ReducaoZAsksFirst)
{
    impressora(true, 12);
    recreate();
    EXPECT_TRUE(main_->meMovComandosFiscais->menuAction()->isEnabled());
    // The scripted answer has to be set before the trigger, because the question is asked and
    // answered inside it.
    boxes().answer(Funcoes::IDNO);
    main_->meMovIFReducaoZ->trigger();
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_EQ(boxes().last().text, u8("Após este comando nenhum cupom poderá ser emitido nesta hoje.\n\nContinuar?"));
    // The refused command never reached the printer.
    EXPECT_EQ(atual()->reducoes, 0);
    boxes().answer(Funcoes::IDYES);
    main_->meMovIFReducaoZ->trigger();
    // One, not two: only the confirmed attempt counts.
    EXPECT_EQ(atual()->reducoes, 1);
    main_->meMovIFLeituraX->trigger();
    EXPECT_EQ(atual()->leiturasX, 1);

    // Same session as before, so the fiscal flag alone decides whether the menu is enabled.
    impressora(false, 12);
    recreate();
    EXPECT_FALSE(main_->meMovComandosFiscais->menuAction()->isEnabled()) << "fiscal commands need a fiscal printer";
}

// TEST_P only defines the tests; this instantiation is what makes them run, once for each engine.
INSTANTIATE_ENGINES(FmPRVendas);

#include "test_fmPRVendas.moc"
