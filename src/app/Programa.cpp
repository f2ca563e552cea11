#include "app/Programa.h"

#include "collections/BankUtils.h"
#include "collections/Cobranca.h"
#include "collections/fmDLCobrancaEnvio.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/config/FuncoesEmail.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTemp.h"
#include "core/db/dm.h"
#include "core/schema/SchemaSync.h"
#include "cash/ImpressoraDoCaixa_TLView.h"
#include "cash/fmDIPosicaoDoCaixa.h"
#include "cash/FuncoesCaixa.h"
#include "cash/FuncoesCaixaAutenticacao.h"
#include "cash/rlRecibo_New.h"
#include "cash/ImpressoraDoCaixa_TLMovimento2.h"
#include "cash/PosicaoDoCaixa.h"
#include "cash/EstatisticasDaPosicao.h"
#include "cash/fmDLSessoes.h"
#include "core/values/Funcoes.h"
#include "finance/GanchosDeCobranca.h"
#include "customers/Favorecidos.h"
#include "finance/ServicosFinanceiros.h"
#include "platform/BarramentoLocal.h"
#include "cash/SessoesDoCaixa.h"
#include "cash/TEFOperacoes.h"
#include "cash/ImpressoraDoCaixa_DLPagamento.h"
#include "cash/ImpressoraDoCaixa_TLLancamentos2.h"
#include "cash/ImpressoraDoCaixa_TLPermuta.h"
#include "shell/Caixa.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/Impressoras.h"
#include "printing/fmDLConfigImpressora.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "security/FuncoesCripto.h"
#include "stock/Estoque.h"
#include "stock/RelatoriosDeEstoque.h"
#include "stock/RelatoriosDeProdutos.h"
#include "security/Senhas.h"
#include "security/FuncoesReplicacao.h"
#include "security/dlReplica_Exportar.h"
#include "security/dlReplica_Importar.h"
#include "security/FuncoesSeguranca.h"
#include "security/fmDLSenha.h"
#include "security/dlLogin.h"
#include "security/fmDLAuditoria.h"
#include "security/fmDLAuditoriaConfiguracoes.h"
#include "security/MensageiroDaEstacao.h"
#include "security/fmDLMensagemNET.h"
#include "security/fmDLConexoes.h"
#include "security/fmDLMensagens.h"
#include "security/fmDLNovaSenha.h"
#include "security/dlReplica_Criar.h"
#include "security/fmDLSeguranca.h"
#include "security/fmDBComputadores.h"
#include "security/fmDBUnidades.h"
#include "security/fmPA.h"
#include "security/dlAtivarAmbientes.h"
#include "security/fmDLConfigs.h"
#include "security/fmDLSQL.h"
#include "printing/fmDLFichas.h"
#include "security/fmDLConfiguracoes.h"
#include "security/fmDLConfiguracoesRestaurante.h"
#include "security/Backups.h"
#include "security/fmDLBackup.h"
#include "shell/DataBaseForm.h"
#include "shell/Financas.h"
#include "shell/FuncoesForm.h"
#include "shell/Janelas.h"
#include "shell/T_dm.h"
#include "shell/cadastros/Cadastros.h"
#include "shell/cadastros/dbImpressoras.h"
#include "shell/dlSQLFalha.h"
#include "shell/dmVendas.h"
#include "shell/ds.h"
#include "shell/fm.h"
#include "shell/fmAguarde.h"
#include "shell/fmCalculadora.h"
#include "shell/relatorios/fmRptManager.h"
#include "shell/fmDLEncerrarPeriodo.h"
#include "shell/fmDLLookup.h"
#include "shell/fmPR.h"
#include "shell/fmPRRestaurante.h"
#include "shell/fmPRVendas.h"
#include "shell/fmSobre.h"
#include "shell/fmSplash.h"
#include "tabs/fmDBAtendimentos.h"
#include "tabs/fmDBCheckIns.h"
#include "tabs/fmDBObservacoes.h"
#include "tabs/fmDSPreVendas.h"
#include "tabs/fmDSPreVendasCheckIn.h"
#include "tabs/fmDSPreVendasConfiguracoes.h"
#include "tabs/fmDSPreVendasEnviarMensagem.h"
#include "tabs/fmDSPreVendasProdutos_MS.h"
#include "tabs/fmDSPreVendasProdutos_TL.h"
#include "tabs/fmDSPreVendasReabrir.h"
#include "tabs/fmDSPreVendasRL_AgendaDeProducao.h"
#include "tabs/fmDSPreVendasRL_ResumoPorAtendimento.h"
#include "tabs/fmDSPreVendasRL_TaxasDeEntrega.h"
#include "tabs/fmDSPreVendasStatus.h"
#include "tabs/fmDSPreVendasTransferencia.h"
#include "tabs/mapa/MapaDeEntregas.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QTranslator>
#include <QtGui/QTextDocument>

namespace Programa {

bool AdministradorLogado()
{
    return Funcoes::InfoSessao().Logado && Funcoes::InfoSessao().Administrador();
}

namespace {

fmDLLookup::TFormClass ClasseDoRegistro(const QString &classe)
{
    // A register nobody installed yet leaves the lookup's Novo and Editar disabled.
    if (classe.isEmpty() || !Janelas::Registrada(classe)) return {};
    return {classe, [classe](QWidget *owner) {
                QWidget *janela = Janelas::Cria(classe, owner);
                auto *registro = qobject_cast<T_ds *>(janela);
                if (!registro) {
                    delete janela;
                    Funcoes::MyExcept_Sorry(QStringLiteral("a janela %1 não edita registros.").arg(classe));
                }
                return registro;
            }};
}

} // namespace

void InstalaGanchos()
{
    using Funcoes::InfoSessao;
    T_dm::ShowStatus = [](const QString &text) { T_fmSplash::ShowSplashMessage(text); };
    T_dm::UnidadeExclusiva = [] { return Funcoes::Unidade_Exclusiva2(); };
    T_dm::Publicacao = [] { return int(Funcoes::Unidade_Replicacao().Publicacao); };
    T_dm::ReplicacaoAtiva = [] { return Funcoes::Unidade_Replicacao().Replicado; };
    T_dm::DoLogin = [] { return dlLogin::DoLogin(); };
    Funcoes::SetUnidadeExclusivaReader([] { return Funcoes::Unidade_Exclusiva2(); });
    FuncoesGrava::RequerNaReplicacao = Funcoes::RequerNaReplicacao;
    DataBaseCompare::SetSchemaSyncPolicy(AdministradorLogado);
    // The statement and the driver's text of a failure reach an administrator only, in the
    // viewer, and the trace of statements is his alone too.
    DataBase::SetSqlViewerPolicy(AdministradorLogado);
    DataBase::SetSqlViewer([](const QString &text) { T_dlSQLFalha::Mostra(text); });
    DataBase::SetSqlTracePolicy(AdministradorLogado);
    DataBase::InstallSqlTrace();
    fm::UserIsAdministrator = AdministradorLogado;
    fm::PrepareDataSets = [](T_fm *form) { dm::PrepareDataSets(form); };
    fm::OpenLookupRecordForm = DataBaseForm::OpenLookupRecordForm;
    fmDLLookup::Instala();
    // Code fields, addresses, cheques and customers' passwords of the records layer.
    FuncoesBusca::LookupDialog = [](QObject *control, const QString &table, const QString &searchField,
                                    const QString &text, const QString &resultFields, const QString &displayFields,
                                    const QString &labels, const QString &filter, const QString &formClass) {
        return fmDLLookup::LookupResult(qobject_cast<QWidget *>(control), table, searchField, text, resultFields,
                                        displayFields, labels, filter, ClasseDoRegistro(formClass));
    };
    FuncoesBusca::FieldForControl = [](QObject *control) -> TField * {
        auto *widget = qobject_cast<QWidget *>(control);
        return widget ? FuncoesForm::FieldForControl(widget) : nullptr;
    };
    FuncoesBusca::ModuloClienteSetText = &T_dmVendas::ClienteSetText;
    FuncoesBusca::ModuloClienteGetText = &T_dmVendas::ClienteGetText;
    FuncoesBusca::ModuloFornecedorSetText = &T_dmVendas::FornecedorSetText;
    FuncoesBusca::ModuloFornecedorGetText = &T_dmVendas::FornecedorGetText;
    FuncoesGerais::EncerrarPeriodo = fmDLEncerrarPeriodo::EncerrarPeriodo;
    FuncoesBusca::FocusControl = [](QObject *control) {
        if (auto *widget = qobject_cast<QWidget *>(control)) FuncoesForm::MyFocusControl(widget);
    };
    FuncoesBusca::CMC7Campos2 = BankUtils::CMC7Campos2;
    // The account dialogs of finance reach the bank-slip arithmetic through their hooks.
    GanchosDeCobranca::DVBanco = [](const QVariant &Valor, qint16 Banco, bool Estrito, const QString &Padrao) {
        QString dv = Padrao;
        BankUtils::DVBanco(Valor, Banco, Estrito, dv);
        return dv;
    };
    GanchosDeCobranca::ImprimeBoletos3 = fmDLCobrancaEnvio2::ImprimeBoletos3;
    GanchosDeCobranca::DVAgencia = BankUtils::DVAgencia;
    GanchosDeCobranca::DVConta = BankUtils::DVConta;
    GanchosDeCobranca::DVAgencia_Conta = BankUtils::DVAgencia_Conta;
    FuncoesBusca::VerificaSenha = Senhas::VerificaSenha;
    FuncoesBusca::SenhaAtualizada = Senhas::SenhaAtualizada;
    // The account operations of the records layer open the finance subsystem's windows.
    FuncoesBusca::JanelasDeContas = {
        [](const QStringList &campos, const QVariantList &valores, qint32 &conta) {
            return Financas::Servicos().InsereConta(campos, valores, conta);
        },
        [](qint32 conta) { return Financas::Servicos().EditaConta(conta); },
        [](qint32 conta) { return Financas::Servicos().VisualizaConta(conta, QStringLiteral("Contas"), QColor()); },
        [](int operacao, const QList<qint32> &contas) { return Financas::Servicos().BaixaContas(operacao, contas); },
        [](qint32 &codigo) { return Financas::Servicos().Transfere(codigo); },
    };
    T_fmSplash::BusinessName = [] { return InfoSessao().NomeFantasia; };
    dbImpressoras::Decodifica = [](const QString &descricao) {
        const Impressoras::TPrinterSettings s = Impressoras::DecodePrinter(descricao);
        return dbImpressoras::TDescricaoDaImpressora{s.Port, s.Driver, s.Columns, s.Eject};
    };
    // "..." of the printers register edits the description in the printer settings dialog.
    dbImpressoras::ConfigImpressora = fmDLConfigImpressora::ConfigImpressora;
    // E-mail: progress in the wait window (its label reads markup, so the plain text is
    // converted), the audit address for EMailDestino, and the unscrambler of the password
    // older databases kept in the shared settings.
    FuncoesEmail::SetProgresso({fmAguarde::Aguarde_Ative,
                                [](const QString &caption, const QString &message) {
                                    fmAguarde::Aguarde_Processe(QStringLiteral("email.avi"), caption,
                                                                Qt::convertFromPlainText(QString(message).remove(u'\r')));
                                },
                                fmAguarde::Aguarde_Desative});
    Funcoes::SetEMailAuditoriaReader(Funcoes::Auditoria_Email);
    Funcoes::SetEMailSenhaAntigaReader([](const QString &s) { return Funcoes::DeCriptoStr255(s); });
    // Rights: the menus, the operations and the registers ask the security subsystem, and a
    // supervisor authorises on the spot in its dialog.
    FuncoesSeguranca::Instala();
    fmDLSenha::Instala();
    // The registers of the reference tables open by their class names.
    Cadastros::Registra();
    Janelas::Registra(QStringLiteral("T_fmCalculadora"), [](QWidget *parent) { return new T_fmCalculadora(parent); });
    Janelas::Registra(QStringLiteral("T_fmRptManager"), [](QWidget *parent) { return new T_fmRptManager(parent); },
                      Janelas::TModo::Filha);
    // The audit trail's windows: its settings and the audit and connection reports.
    Janelas::Registra(QStringLiteral("T_fmDLAuditoria"), [](QWidget *parent) { return new T_fmDLAuditoria(parent); });
    Janelas::Registra(QStringLiteral("T_fmDLConexoes"), [](QWidget *parent) { return new T_fmDLConexoes(parent); });
    Janelas::Registra(QStringLiteral("T_fmDLAuditoriaConfiguracoes"),
                      [](QWidget *parent) { return new T_fmDLAuditoriaConfiguracoes(parent); });
    // The mailbox, a child window: the "Mensagens" menu item and the unread-mail question.
    Janelas::Registra(QStringLiteral("T_fmDLMensagens"), [](QWidget *parent) { return new T_fmDLMensagens(parent); },
                      Janelas::TModo::Filha);
    // The note to other computers of the network.
    Janelas::Registra(QStringLiteral("T_fmDLMensagemNET"), [](QWidget *parent) { return new T_fmDLMensagemNET(parent); });
    // The About box of the Help menu.
    Janelas::Registra(QStringLiteral("T_fmSobre"), [](QWidget *parent) { return new T_fmSobre(parent); });
    // Users, groups and their rights ("Segurança"), and every user's own password change.
    Janelas::Registra(QStringLiteral("T_fmDLSeguranca"), [](QWidget *parent) { return new T_fmDLSeguranca(parent); });
    Janelas::Registra(QStringLiteral("T_fmDLNovaSenha"), [](QWidget *parent) { return new T_fmDLNovaSenha(parent); });
    // The replication packages: export and import from the replication menu; a branch exports
    // by itself once a cash session is closed.
    Janelas::Registra(QStringLiteral("T_dlReplica_Exportar"), [](QWidget *parent) { return new T_dlReplica_Exportar(parent); });
    Janelas::Registra(QStringLiteral("T_dlReplica_Importar"), [](QWidget *parent) { return new T_dlReplica_Importar(parent); });
    SessoesDoCaixa::SetExportacao([] { dlReplica_Exportar::Replicacao_Exportar(); });
    // The creation of a branch's database from the head office's (the replication menu).
    Janelas::Registra(QStringLiteral("T_dlReplica_Criar"), [](QWidget *parent) { return new T_dlReplica_Criar(parent); });
    // A new replica gets its first package of registers at once.
    T_dlReplica_Criar::ExportacaoCompleta = [] { return dlReplica_Exportar::Replicacao_Exportar(true); };
    // The cash printer: the sales main window makes it from this computer's record when first
    // shown; the cash sessions are opened, linked and closed in the database.
    ImpressoraDoCaixa::SetSessoes(std::make_unique<TSessoesDoCaixaBD>());
    ImpressoraDoCaixa::SetProcura(ImpressoraDoCaixa::ProcuraDoCaixa);
    // A cancelled launch is described in the audit and on the cancellation slip as the till
    // describes it: items, charges, total and payments at the printer's width.
    ImpressoraDoCaixa::SetDescricaoDoLancamento([](int largura, qint32 lancamento) {
        QString descricao;
        return FuncoesCaixa::DescricaoDoLancamento2(descricao, largura, lancamento);
    });
    // The till's receipts of settled accounts print on the receipt report, one per account.
    FuncoesCaixa::SetEmiteRecibosDasContas(rlRecibo_New::EmitirRecibosDasContas);
    // Card and cheque payments of the fiscal coupons: the TEF component when TEF is in use and
    // the cash printer is fiscal.
    Caixa::InstalaTEF([]() -> Caixa::TTEF * { return TEF::TEFComp(); });
    // Opening and closing ask for the values in their dialog and print the session's position.
    SessoesDoCaixa::SetDialogo([](quint8 modo, qint32 sessao, qint32 computador, qint32 conta,
                                  SessoesDoCaixa::TMovimento &movimento) {
        return ImpressoraDoCaixa_TLMovimento2::MovimentaCaixa2(modo, sessao, computador, conta, movimento.ContaCorrente,
                                                               movimento.Pagamentos, movimento.EmitirRelatorio,
                                                               movimento.ReiniciarSistema);
    });
    SessoesDoCaixa::SetPosicao([](int colunas, quint8 driver, qint32 sessao, TDateTime data, bool abertura) {
        TOpcoesDaPosicao opcoes;
        (abertura ? opcoes.Abertura : opcoes.Fechamento) = true;
        QString texto;
        ImpressoraDoCaixa::GetPosicaoDoCaixa(colunas, driver, sessao, 0, 0, 0, QString(), data, data, opcoes, texto);
        return texto;
    });
    fmDIPosicaoDoCaixa::GeraPosicao = [](int colunas, quint8 driver, const QList<qint32> &sessoes, qint32 computador,
                                         qint32 unidade, qint32 conta, const QString &usuario, TDateTime inicio,
                                         TDateTime fim, TOpcoesDaPosicao opcoes, QString &texto) {
        ImpressoraDoCaixa::GetPosicaoDoCaixa(colunas, driver, sessoes, computador, unidade, conta, usuario, inicio, fim,
                                             opcoes, texto);
    };
    // The cash position dialog (with the register's open session) and the cash text viewer.
    Janelas::Registra(ImpressoraDoCaixa::ClassePosicaoDoCaixa, [](QWidget *parent) {
        auto *dialogo = new T_fmDIPosicaoDoCaixa(parent);
        if (const TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global(); caixa && caixa->CaixaAberto())
            dialogo->Sessao = caixa->Sessao;
        return dialogo;
    });
    Janelas::Registra(QStringLiteral("T_ImpressoraDoCaixa_TLView"),
                      [](QWidget *parent) { return new T_ImpressoraDoCaixa_TLView(parent); });
    // Customers paying open receivables at the till (the cash printer's Pagamento).
    Janelas::Registra(ImpressoraDoCaixa::ClassePagamento,
                      [](QWidget *parent) { return new T_ImpressoraDoCaixa_DLPagamento(parent); });
    // Cash entries and barter at the till (the cash printer's Lancamentos and Permuta).
    Janelas::Registra(ImpressoraDoCaixa::ClasseLancamentos,
                      [](QWidget *parent) { return new T_ImpressoraDoCaixa_TLLancamentos2(parent); });
    Janelas::Registra(ImpressoraDoCaixa::ClassePermuta,
                      [](QWidget *parent) { return new T_ImpressoraDoCaixa_TLPermuta(parent); });
    // The branches and the workstation profiles (registers, child windows), and the default
    // financial terms of each edition (modal).
    Janelas::Registra(QStringLiteral("T_fmDBUnidades"), [](QWidget *parent) { return new T_fmDBUnidades(parent); },
                      Janelas::TModo::Filha);
    Janelas::Registra(QStringLiteral("T_fmDBComputadores"),
                      [](QWidget *parent) { return new T_fmDBComputadores(parent); }, Janelas::TModo::Filha);
    Janelas::Registra(QStringLiteral("T_fmPAVendas"), [](QWidget *parent) { return new T_fmPAVendas(parent); });
    Janelas::Registra(QStringLiteral("T_fmPARestaurante"), [](QWidget *parent) { return new T_fmPARestaurante(parent); });
    // The administrators' tools (each window checks the right itself), the technician's visit
    // slip and the import of the rooms of the old setting, all modal.
    Janelas::Registra(QStringLiteral("T_fmDLConfigs"), [](QWidget *parent) { return new T_fmDLConfigs(parent); });
    Janelas::Registra(QStringLiteral("T_fmDLSQL"), [](QWidget *parent) { return new T_fmDLSQL(parent); });
    Janelas::Registra(QStringLiteral("T_fmDLFichas"), [](QWidget *parent) { return new T_fmDLFichas(parent); });
    Janelas::Registra(QStringLiteral("T_dlAtivarAmbientes"),
                      [](QWidget *parent) { return new T_dlAtivarAmbientes(parent); });
    // The installation's settings (modal): general, and the sales and restaurant editions'.
    Janelas::Registra(QStringLiteral("T_fmDLConfiguracoes"), [](QWidget *parent) { return new T_fmDLConfiguracoes(parent); });
    Janelas::Registra(QStringLiteral("T_fmDLConfiguracoesVendas"),
                      [](QWidget *parent) { return new T_fmDLConfiguracoesVendas(parent); });
    Janelas::Registra(QStringLiteral("T_fmDLConfiguracoesRestaurante"),
                      [](QWidget *parent) { return new T_fmDLConfiguracoesRestaurante(parent); });
    // Backups: the daily copy checked at start-up, the main window waiting for copies still
    // running, the copy before a synchronisation of the structures, and the schedule's dialog.
    T_dm::VerificaBackups = Backups::VerificaBackups;
    T_fmPR::RunningBackups = Backups::RunningBackups;
    DataBaseCompare::SetBackupRoutine([] { DataBase::DoBackup(QString()); });
    Janelas::Registra(QStringLiteral("T_fmDLBackup"), [](QWidget *parent) { return new T_fmDLBackup(parent); });
    // The cash position ends with its counts and listings; the cash sessions of every register
    // are listed, shown and closed in a child window.
    ImpressoraDoCaixa::SetEstatisticasDaPosicao(EstatisticasDaPosicao::Imprime);
    Janelas::Registra(Caixa::ClasseSessoes, [](QWidget *parent) { return new T_fmDLSessoes(parent); },
                      Janelas::TModo::Filha);
    // The open-tabs screen ("Vendas", F6), one child window.
    Janelas::Registra(QStringLiteral("T_fmDSPreVendas"), [](QWidget *parent) { return new T_fmDSPreVendas(parent); },
                      Janelas::TModo::Filha);
    // Its settings and service-number status dialogs.
    Janelas::Registra(QStringLiteral("T_fmDSPreVendasConfiguracoes"),
                      [](QWidget *parent) { return new T_fmDSPreVendasConfiguracoes(parent); });
    Janelas::Registra(QStringLiteral("T_fmDSPreVendasStatus"), [](QWidget *parent) { return new T_fmDSPreVendasStatus(parent); });
    // The order entry of the tabs served in the house, opened by the screen's order commands.
    Janelas::Registra(QStringLiteral("T_fmDSPreVendasProdutos_MS"),
                      [](QWidget *parent) { return new T_fmDSPreVendasProdutos_MS(parent); });
    // The order entry of deliveries and pre-orders.
    Janelas::Registra(QStringLiteral("T_fmDSPreVendasProdutos_TL"),
                      [](QWidget *parent) { return new T_fmDSPreVendasProdutos_TL(parent); });
    // The reopening of a billed tab, also offered by the order windows for their tab.
    Janelas::Registra(QStringLiteral("T_fmDSPreVendasReabrir"), [](QWidget *parent) { return new T_fmDSPreVendasReabrir(parent); });
    // The transfer between tabs, also run by a drop on the open-tabs tree.
    Janelas::Registra(QStringLiteral("T_fmDSPreVendasTransferencia"),
                      [](QWidget *parent) { return new T_fmDSPreVendasTransferencia(parent); });
    // The delivery map of the open tabs ("Mapa"), or the notice that this build has none.
    MapaDeEntregas::Registra();
    // The printed message to a production printer, from the screen's command.
    Janelas::Registra(QStringLiteral("T_fmDSPreVendasEnviarMensagem"),
                      [](QWidget *parent) { return new T_fmDSPreVendasEnviarMensagem(parent); });
    // The restaurant's registers of the main window's menus: service numbers and order notes.
    Janelas::Registra(QStringLiteral("T_fmDBAtendimentos"), [](QWidget *parent) { return new T_fmDBAtendimentos(parent); },
                      Janelas::TModo::Filha);
    Janelas::Registra(QStringLiteral("T_fmDBObservacoes"), [](QWidget *parent) { return new T_fmDBObservacoes(parent); },
                      Janelas::TModo::Filha);
    // The check-in at the door and the register of its types (restaurant tables menu).
    Janelas::Registra(QStringLiteral("T_fmDSPreVendasCheckIn"), [](QWidget *parent) { return new T_fmDSPreVendasCheckIn(parent); });
    Janelas::Registra(QStringLiteral("T_fmDBCheckIns"), [](QWidget *parent) { return new T_fmDBCheckIns(parent); },
                      Janelas::TModo::Filha);
    // The tab screen's text reports: delivery fees, open tabs summary, production schedule.
    Janelas::Registra(QStringLiteral("T_fmDSPreVendasRL_TaxasDeEntrega"),
                      [](QWidget *parent) { return new T_fmDSPreVendasRL_TaxasDeEntrega(parent); });
    Janelas::Registra(QStringLiteral("T_fmDSPreVendasRL_ResumoPorAtendimento"),
                      [](QWidget *parent) { return new T_fmDSPreVendasRL_ResumoPorAtendimento(parent); });
    Janelas::Registra(QStringLiteral("T_fmDSPreVendasRL_AgendaDeProducao"),
                      [](QWidget *parent) { return new T_fmDSPreVendasRL_AgendaDeProducao(parent); });
    // The stock windows, and the finance services with their windows.
    Estoque::Instala();
    RelatoriosDeProdutos::Instala();
    RelatoriosDeEstoque::Instala();
    Cobranca::Instala();
    ServicosFinanceiros::Instala();
    Favorecidos::Instala();
}

QTranslator *InstalaTraducao()
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

bool PreparaSessao()
{
    try {
        try {
            Constantes::InitConstantes();
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &e) {
            Funcoes::MyApplicationTerminate(QStringLiteral("Desculpe, as configurações do sistema não puderam ser "
                                                           "lidas devido ao seguinte erro: \n\n")
                                            + e.message()
                                            + QStringLiteral("\n\nPor favor, verifique a conexão com o banco de "
                                                             "dados e tente de novo."));
        }
    } catch (const EAbort &) {
        return false;
    }
    return true;
}

std::unique_ptr<Plataforma::TBarramentoLocal> AbreBarramentoLocal()
{
    auto barramento = std::make_unique<Plataforma::TBarramentoLocal>();
    barramento->Gaveta = [](quint32 wParam, qint32 lParam) {
        T_fmPRVendas *principal = T_fmPRVendas::Instance();
        return principal ? principal->CMAcionarGaveta(wParam, lParam) : 0;
    };
    barramento->AoFalhar = [] { fm::HandleException(); };
    barramento->Abre();
    barramento->Instala();
    return barramento;
}

std::unique_ptr<T_fmPR> CriaJanelaPrincipal() { return std::make_unique<T_fmPRRestaurante>(); }

void AtivaMensageiro(T_fmPR *janela) { MensageiroDaEstacao::Instala(janela); }

} // namespace Programa
