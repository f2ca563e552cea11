/*
 * Adapts the sales main window to the restaurant edition and keeps a companion program running
 * beside it. The constructor adds menu items and gives some inherited ones other window classes;
 * when the form shows, the companion's path and interval are read from the system configuration.
 * From then on the status timer drives the watch: a tick looks for the program among this user's
 * processes, asks the user when it is absent, and starts it once the path has passed the checks.
 * The path, interval, time of the last look and busy flag are the state these steps share.
 */
#include "shell/fmPRRestaurante.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesInfo.h"
#include "shell/DataBaseForm.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/WaitWindows.h"
#include "shell/dmDefault.h"
#include "shell/relatorios/Definicao.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Declining the question puts the next look off by this much (milliseconds).
constexpr qint64 AdiamentoAposNao = 2 * 60 * 1000;

} // namespace

T_fmPRRestaurante::T_fmPRRestaurante(QWidget *parent) : T_fmPRVendas(parent)
{
    setObjectName(QStringLiteral("fmPRRestaurante"));
    SetItemWindowClass(meArqParametros, QStringLiteral("T_fmPARestaurante"));
    SetItemWindowClass(meArqConGerais, QStringLiteral("T_fmDLConfiguracoesRestaurante"));

    // The second argument becomes the item's objectName, by which the user rights find it, so odd
    // spellings such as "Servios1" must stay. FormShow also looks up "meTabObservacoes" by this
    // name.
    Janela(meTabelas, "meTabObservacoes", "Ob&servações", "T_fmDBObservacoes");
    Separador(meTabelas, "meTabSep11");
    Janela(meTabelas, "meTabCheckIns", "Tipos de Check-in", "T_fmDBCheckIns");

    Janela(meCadastros, "meAtendimentos", "Atendimentos", "T_fmDBAtendimentos");
    Separador(meCadastros, "Servios1");
    SetItemWindowClass(meCadVendedores, QStringLiteral("T_fmCNFavorecidosVendedores2"));

    Separador(meMovComandosFiscais, "meMovIFSep1");
    // The printer interface is fetched when the item is chosen, not when the menu is built;
    // without one the command does nothing.
    Comando(meMovComandosFiscais, "meMovIFAtendimentosAbertos", "Atendimentos Abertos", [] {
        if (TInterfaceDoCaixa *p = ImpressoraDoCaixa::Atual()) p->RelatorioDeMesasAbertas();
    });
    Comando(meMovComandosFiscais, "meMovIFCardapio", "Cardápio", [] {
        if (TInterfaceDoCaixa *p = ImpressoraDoCaixa::Atual()) p->ImprimeCardapio();
    });

    Separador(meRelClientes, "N1");
    Janela(meRelClientes, "CurvaABCConsumodeClientes1", "Curva ABC Consumo de Clientes", "T_fmDICurvaABCConsumoCliente");
    // "Pedidos" goes with the other reports of the menu itself, above its sub-menus.
    QAction *pedidos = Janela(meRelatorios, "meRelPedidos", "Pedidos", "T_fmDIPedidos");
    // Removing an action from a menu does not delete it, so the same item can be inserted again
    // further up.
    meRelatorios->removeAction(pedidos);
    meRelatorios->insertAction(meRelClientes->menuAction(), pedidos);
    Janela(meRelVendas, "meRelVenTaxasDeEntrega", "Taxas de Entrega", "T_fmDIEntregadores");

    // The backups dialog keeps the item the base window gives it ("Arquivo", "Backups"),
    // which the sales edition turns into a line: this edition has no other way to it.
    meArqBackups->setSeparator(false);
    meArqBackups->setText(u8("Backups"));

    // Has to come after the last item is added, so that the menu is loaded with this edition's
    // items in it.
    CarregaMenu();
    // The help menu stays, unlike the report manager's: it is the way to the About box.
    GerenciadordeRelatrios1->menuAction()->setVisible(false);
}

T_fmPRRestaurante::~T_fmPRRestaurante() = default;

void T_fmPRRestaurante::FormShow()
{
    T_fmPRVendas::FormShow();
    // Stays null when the data module is not a T_dmDefault; the form is registered even then.
    TDataSource *observacoes = nullptr;
    if (auto *dm = qobject_cast<T_dmDefault *>(T_dmVendas::dmVendas())) observacoes = dm->dsObservacoes;
    DataBaseForm::AddDataForm(QStringLiteral("T_fmDBObservacoes"), findChild<QAction *>(QStringLiteral("meTabObservacoes")),
                              observacoes);
    LeConfiguracaoDoIrmao();
}

// The value is a path, optionally followed by "|" and seconds: "/opt/app|45" looks every 45
// seconds, "/opt/app|abc" every 30, and "/opt/app" alone leaves the interval at 0, which means no
// waiting between looks.
void T_fmPRRestaurante::LeConfiguracaoDoIrmao()
{
    siblingPath_.clear();
    siblingInterval_ = 0;
    const int computador = Funcoes::InfoSessao().Computador;
    if (computador == 0) return;
    const QString valor =
        Funcoes::ReadSystemConfig(computador, QStringLiteral("KVMT"), QStringLiteral("KVMTAplicativo"), QString());
    QString caminho = valor;
    if (const qsizetype barra = valor.indexOf(u'|'); barra >= 0) {
        caminho = valor.left(barra);
        siblingInterval_ = valor.mid(barra + 1).trimmed().toInt();
        if (siblingInterval_ <= 0) siblingInterval_ = 30;
    }
    caminho = caminho.trimmed();
    // A path that names no file: nothing to watch in this run.
    if (caminho.isEmpty() || !QFileInfo(caminho).isFile()) return;
    // Set only after the file was found, so a non-empty path is what turns the watch on.
    siblingPath_ = caminho;
    if (!tmPrincipal->isActive()) tmPrincipal->start();
}

void T_fmPRRestaurante::tmPrincipalTimer()
{
    T_fmPRVendas::tmPrincipalTimer();
    if (!Funcoes::ApplicationTerminating()) watchSibling();
}

void T_fmPRRestaurante::watchSibling()
{
    // Timer ticks can arrive while the question below is still open; the flag keeps them from
    // opening a second one.
    if (busy_ || siblingPath_.isEmpty()) return;
    const qint64 now = WaitWindows::Now();
    // Times are in milliseconds and the limit is strict: with 30 seconds and a last look at
    // 100000, the next look comes after 130000.
    if (siblingInterval_ > 0 && now - lastLook_ <= qint64(siblingInterval_) * 1000) return;
    struct Ocupado {
        bool &flag;
        explicit Ocupado(bool &f) : flag(f) { flag = true; }
        ~Ocupado() { flag = false; }
    } ocupado(busy_);

    const bool rodando = SiblingRunning(siblingPath_);
    lastLook_ = now;
    if (rodando) return;
    const QString pergunta = u8("O aplicativo: \n'") + siblingPath_ + u8("'\nEstá desativado.\n\nVocê deseja ativá-lo?");
    if (!Funcoes::Confirma(pergunta)) {
        // The clock is read again because the question may have stood open for long. With an
        // interval of 30 seconds, the next look comes a little over 150 seconds after the refusal.
        lastLook_ = WaitWindows::Now() + AdiamentoAposNao;
        return;
    }
    // The program may have been started by other means while the question was open; a second copy
    // is not wanted.
    if (SiblingRunning(siblingPath_)) return;
    if (const QString motivo = MotivoParaNaoIniciar(siblingPath_); !motivo.isEmpty()) {
        Funcoes::Alerta(motivo);
        return;
    }
    const QString pasta = QFileInfo(siblingPath_).absolutePath();
    const QStringList argumentos = ArgumentosDoIrmao();
    // A failed start is not reported: the next look asks again.
    if (StartSibling) StartSibling(siblingPath_, argumentos, pasta);
    else QProcess::startDetached(siblingPath_, argumentos, pasta);
}

bool T_fmPRRestaurante::SiblingRunning(const QString &path)
{
    const QString alvo = QFileInfo(path).canonicalFilePath();
    // An unreadable exe link gives an empty target, which would equal an empty path and count as
    // running.
    if (alvo.isEmpty()) return false;
    const uid_t eu = ::geteuid();
    const QStringList processos = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : processos) {
        bool numero = false;
        pid.toLongLong(&numero);
        // /proc also holds folders that are not processes, such as "sys"; only numeric names are
        // process ids.
        if (!numero) continue;
        const QString pasta = QStringLiteral("/proc/") + pid;
        struct stat st {};
        // A process that ended since the listing fails here and is skipped. Copies run by other
        // users do not count.
        if (::stat(QFile::encodeName(pasta).constData(), &st) != 0 || st.st_uid != eu) continue;
        if (QFile::symLinkTarget(pasta + QStringLiteral("/exe")) == alvo) return true;
    }
    return false;
}

// Returns the message to show, or an empty string when the program may start. Both the configured
// path and the file it resolves to are checked, with their folders, since a link can be redirected
// without touching its target.
QString T_fmPRRestaurante::MotivoParaNaoIniciar(const QString &path)
{
    const QFileInfo arquivo(path);
    if (!arquivo.isAbsolute())
        return u8("Desculpe, o aplicativo '%1' não será iniciado: o caminho configurado não é completo. "
                  "Configure o caminho completo do aplicativo (a partir de \"/\").")
            .arg(path);
    const QString real = arquivo.canonicalFilePath();
    if (real.isEmpty() || !QFileInfo(real).isFile())
        return u8("Desculpe, o aplicativo '%1' não será iniciado: o arquivo não existe. Verifique o caminho configurado.")
            .arg(path);
    // Whoever can change the file or its folder would run his program in this user's name.
    for (const QString &p : {real, QFileInfo(real).absolutePath(), path, arquivo.absolutePath()})
        if (Definicao::OutrosPodemAlterar(p))
            return u8("Desculpe, o aplicativo '%1' não será iniciado: ele ou a sua pasta pode ser alterado por outros "
                      "usuários. Deixe o arquivo e a pasta com permissão de escrita somente do seu dono (chmod go-w).")
                .arg(path);
    return {};
}

// Gives the companion the user and computer names, for example "/u:ANA", only when the current
// cash printer interface is not fiscal. Each entry is one whole argument, so spaces need no
// quoting; a name containing a double quote is left out.
QStringList T_fmPRRestaurante::ArgumentosDoIrmao()
{
    TInterfaceDoCaixa *p = ImpressoraDoCaixa::Atual();
    if (!p || p->EhFiscal()) return {};
    QStringList argumentos;
    const QString usuario = Funcoes::InfoSessao().NomeDoUsuario;
    if (!usuario.contains(u'"')) argumentos << QStringLiteral("/u:") + usuario;
    FuncoesInfo::TInfoComputador computador;
    FuncoesInfo::GetInfoComputador(Funcoes::InfoSessao().Computador, computador);
    if (!computador.Descricao.contains(u'"')) argumentos << QStringLiteral("/c:") + computador.Descricao;
    return argumentos;
}
