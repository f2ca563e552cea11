// The program: the data module first (connection, structure, login, session), then the main
// window, then the message loop. A start-up that was abandoned ends the process with status
// 1 after its message, or 0 when the login was cancelled. A termination signal closes the main
// window (TerminationSignals.h): the run then ends as after "Sair", with status 0.
#include "DataBase.h"
#include "FuncoesArquivos.h"
#include "FuncoesConfigCache.h"
#include "FuncoesFinanceiras.h"
#include "FuncoesGravaComum.h"
#include "FuncoesInfo.h"
#include "FuncoesMensagens.h"
#include "FuncoesReplicacao.h"
#include "SchemaSync.h"
#include "T_dm.h"
#include "TerminationSignals.h"
#include "dlLogin.h"
#include "dm.h"
#include "fm.h"
#include "fmPR.h"
#include "fmSplash.h"

#include <QtWidgets/QApplication>
#include <memory>

namespace {

bool administradorLogado()
{
    return Funcoes::InfoSessao().Logado && dlLogin::Usuario().Administrador;
}

// Hooks between the core library and the layers above it.
void instalaGanchos()
{
    using Funcoes::InfoSessao;
    T_dm::ShowStatus = [](const QString &text) { T_fmSplash::ShowSplashMessage(text); };
    T_dm::UnidadeExclusiva = [] { return Funcoes::Unidade_Exclusiva2(); };
    T_dm::Publicacao = [] { return int(Funcoes::Unidade_Replicacao().Publicacao); };
    T_dm::DoLogin = [] {
        const TResultadoLogin resultado = dlLogin::DoLogin();
        if (resultado != TResultadoLogin::Entrou) return resultado;
        const dlLogin::TUsuario &user = dlLogin::Usuario();
        InfoSessao().CodigoDoUsuario = user.Codigo.left(20);
        InfoSessao().NomeDoUsuario = user.Nome.left(60);
        InfoSessao().Direitos = user.MascaraDeRegras;
        return resultado;
    };
    Funcoes::SetUnidadeExclusivaReader([] { return Funcoes::Unidade_Exclusiva2(); });
    FuncoesGrava::RequerNaReplicacao = Funcoes::RequerNaReplicacao;
    DataBaseCompare::SetSchemaSyncPolicy(administradorLogado);
    DataBase::SetSqlViewerPolicy(administradorLogado);
    fm::UserIsAdministrator = administradorLogado;
    fm::PrepareDataSets = [](T_fm *form) { dm::PrepareDataSets(form); };
    T_fmSplash::BusinessName = [] { return InfoSessao().NomeFantasia; };
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // No organisation name: the user's folders are then plain ".../GestaoBar".
    QApplication::setApplicationName(QStringLiteral("GestaoBar"));
    QApplication::setApplicationVersion(QStringLiteral(GESTAOBAR_VERSION));
    Funcoes::SetApplicationTitle(QStringLiteral("GestãoBar"));
    Funcoes::InitFunctions();
    instalaGanchos();
    TerminationSignals::Install();

    int status = 0;
    {
        auto splash = std::make_unique<T_fmSplash>();
        splash->show();
        auto dm = std::make_unique<T_dm>();
        if (dm->DMCreate()) {
            fm::CaixaAlta = Funcoes::InfoSessao().CaixaAlta;
            fm::SemAcentuacao = Funcoes::InfoSessao().SemAcentuacao;
            T_fmPR mainWindow;
            // Station message 100 from another window or workstation empties a reference cache.
            Funcoes::SetStationMainWindow(&mainWindow);
            FuncoesInfo::InstalaReceptorReload(&mainWindow);
            splash.reset();
            mainWindow.show();
            if (!Funcoes::ApplicationTerminating() && !TerminationSignals::Received()) status = app.exec();
        } else {
            status = dm->ExitStatus();
        }
        // The main window goes first, then the kept statements while the connection is open,
        // then the data module closes the session.
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesFinanceiras::FinalizaFuncoesFinanceiras();
    }
    Funcoes::FinalizeFunctions();
    return status;
}
