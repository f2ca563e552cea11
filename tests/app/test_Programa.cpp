// The program itself, started as an operator starts it, on a private X server (Xvfb) and in a
// home folder of its own: the first run builds the settings file and the SQLite database, and
// the operator, typing with xdotool, logs in with the initial password and chooses a new one;
// the next run logs in with it through the dialog, the one after unattended. Each shows the
// main window (screenshots kept under <build>/artifacts) and, ended by SIGTERM as a desktop
// logout ends it, still stamps the session's exit time. Without Xvfb, xwininfo or xdotool the
// tests are skipped, except under CI (CI=true), where that is a failure.

#include "ProgramaReal.h"

#include "SmtpSink.h"
#include "StationProcess.h"
#include "Texto.h"
#include "app/Programa.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "platform/BarramentoLocal.h"
#include "shell/dmVendas.h"
#include "core/db/Conexao.h"
#include "core/values/TDateTime.h"
#include "shell/T_dm.h"
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QStorageInfo>
#include <QtCore/QSysInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>

namespace programa_real {


TEST_F(Programa, FirstRunsBuildTheDatabaseThenWorkUntilSIGTERM)
{
    // A fresh home: settings file, database and tables are created, then the login asks. The
    // operator types the first administrator's name and the initial password, and is made to
    // choose a new one; the typing rules of ordinary fields (capitals, no accents) must leave
    // the passwords as typed.
    {
        QProcess program;
        ASSERT_NO_FATAL_FAILURE(start(program, {}));
        const std::optional<XWindow> login = waitForWindow(program, LoginTitle, true);
        ASSERT_TRUE(login) << output(program);
        screenshot("login-first-run.png", login->geometry);
        ASSERT_NO_FATAL_FAILURE(
            typeInto(program, LoginTitle, true, {{q("admin"), q("Tab")}, {q("QUILBORNE"), q("Return")}}));
        const std::optional<XWindow> change = waitForWindow(program, NewPasswordTitle, true);
        ASSERT_TRUE(change) << "no new-password dialog after the initial password " << output(program);
        std::optional<XWindow> main;
        for (int attempt = 1; attempt <= TypingAttempts && !main; ++attempt) {
            if (attempt > 1) {   // back to the first edit, its text selected, to type both again
                ASSERT_NO_FATAL_FAILURE(typeInto(program, NewPasswordTitle, true, {{{}, q("shift+Tab")}, {{}, q("ctrl+a")}}));
            }
            ASSERT_NO_FATAL_FAILURE(
                typeInto(program, NewPasswordTitle, true, {{ChosenPassword, q("Tab")}, {ChosenPassword, {}}}));
            if (attempt == 1) screenshot("new-password.png", change->geometry);
            ASSERT_NO_FATAL_FAILURE(xdotool({q("key"), q("Return")}));
            const std::optional<XWindow> shown = waitForMainOrBox(program);
            ASSERT_TRUE(shown) << "nothing after the new password " << output(program);
            if (!shown->dialog) main = shown;
            else pressEnter(*shown);   // "As senhas não conferem."
        }
        ASSERT_TRUE(main) << "no main window after the new password " << output(program);
        EXPECT_EQ(terminate(program), 0) << output(program);
    }
    ASSERT_TRUE(QFileInfo::exists(path(".config/GestaoBar/System.ini")));
    ASSERT_TRUE(QFileInfo::exists(database()));

    // The next start: the dialog remembers the user and asks only for the password, typed as
    // chosen.
    {
        QProcess program;
        ASSERT_NO_FATAL_FAILURE(start(program, {}));
        const std::optional<XWindow> login = waitForWindow(program, LoginTitle, true);
        ASSERT_TRUE(login) << output(program);
        std::optional<XWindow> main;
        // Three refused passwords end the program: three attempts at most.
        for (int attempt = 1; attempt <= 3 && !main; ++attempt) {
            // After a refusal the dialog waits a second before it takes a password again.
            if (attempt > 1) QThread::msleep(2500);
            ASSERT_NO_FATAL_FAILURE(typeInto(program, LoginTitle, true, {{ChosenPassword, q("Return")}}));
            const std::optional<XWindow> shown = waitForMainOrBox(program);
            ASSERT_TRUE(shown) << "nothing after the password " << output(program);
            if (!shown->dialog) main = shown;
            else pressEnter(*shown);   // "Senha inválida."
        }
        ASSERT_TRUE(main) << "the chosen password did not log in " << output(program);
        EXPECT_GE(main->geometry.width(), 1280 * 9 / 10) << "the main window opens maximised";
        screenshot("main-window.png", main->geometry);
        EXPECT_EQ(terminate(program), 0) << output(program);
    }

    // Unattended login with the password on standard input, and SIGTERM instead of "Sair": no
    // window manager here to close it, as at a desktop logout. Before that the operator opens
    // the first register of "Tabelas" from the keyboard: it opens whole, with its tool bar.
    {
        QProcess program;
        ASSERT_NO_FATAL_FAILURE(start(program, {q("/U:admin"), q("/S:-")}, ChosenPassword.toUtf8() + "\n"));
        const std::optional<XWindow> main = waitForWindow(program, MainTitle, false);
        ASSERT_TRUE(main) << output(program);
        ASSERT_NO_FATAL_FAILURE(screenshot("before-register.png", main->geometry));
        const QImage before(QDir(q(GESTAOBAR_ARTIFACTS)).filePath(q("before-register.png")));
        ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
        ASSERT_NO_FATAL_FAILURE(xdotool({q("key"), q("alt+t")}));
        ASSERT_NO_FATAL_FAILURE(xdotool({q("key"), q("Return")}));
        // The document area's upper left quarter, where a child window opens: below the menu
        // and tool bars, away from the status bar's hints.
        const QRect area(main->geometry.x(), main->geometry.y() + 120, main->geometry.width() / 2,
                         main->geometry.height() / 2);
        bool changed = false;
        for (int attempt = 0; attempt < 20 && !changed; ++attempt) {
            QThread::msleep(250);
            ASSERT_NO_FATAL_FAILURE(screenshot("register-whole.png", main->geometry));
            changed = QImage(QDir(q(GESTAOBAR_ARTIFACTS)).filePath(q("register-whole.png"))).copy(area)
                      != before.copy(area);
        }
        EXPECT_TRUE(changed) << "no register opened from Tabelas " << output(program);
        EXPECT_EQ(terminate(program), 0) << output(program);
    }

    const QString host = QSysInfo::machineHostName().isEmpty() ? q("..") : QSysInfo::machineHostName();

    // The start after a cash closing: a one-time login in a file only this user reads logs in
    // without the dialog, and only once.
    {
        // The file where the program puts it: its private folder of entries.
        const QByteArray token(64, 'a');
        ASSERT_TRUE(QDir().mkpath(path(".local/share/GestaoBar/Entradas")));
        QFile::setPermissions(path(".local/share/GestaoBar/Entradas"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString file = path(".local/share/GestaoBar/Entradas/Taaaaaaaaaaaaaaaa.txt");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(token + "\n");
        f.close();
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        {
            const auto conn = connect();
            conn->Execute(q("INSERT INTO EntradasDeUmaVez (DataDaInclusão, Usuário, Computador, Hash) "
                            "SELECT :D, Código, :M, :H FROM Fornecedores WHERE Nome = 'ADMIN'"),
                          {QVariant::fromValue(TDateTime::now()), host,
                           QString::fromLatin1(QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex())});
        }
        QProcess program;
        ASSERT_NO_FATAL_FAILURE(start(program, {q("/T:") + file}));
        ASSERT_TRUE(waitForWindow(program, MainTitle, false)) << output(program);
        EXPECT_FALSE(QFileInfo::exists(file)) << "the token is spent";
        EXPECT_EQ(terminate(program), 0) << output(program);
    }

    const auto conn = connect();
    const TSqlRows computers = conn->Select(q("SELECT Código FROM Computadores WHERE Computador = :M"), {host});
    ASSERT_EQ(computers.rows.size(), 1) << "one row for this host over every run";
    const TSqlRows sessions = conn->Select(
        q("SELECT c.Computador, f.Nome, c.DataDaSaída FROM Conexões c JOIN Fornecedores f ON f.Código = c.Usuário"));
    ASSERT_EQ(sessions.rows.size(), 4) << "one session for each run that logged in";
    for (const auto &session : sessions.rows) {
        EXPECT_EQ(session[0].toInt(), computers.rows[0][0].toInt());
        EXPECT_EQ(session[1].toString(), q("ADMIN"));
        EXPECT_FALSE(session[2].isNull()) << "the end by signal stamps the exit time";
    }
}

// A new owner's first day, from an empty database to an open cash session on the emulated
// fiscal printer, typed as the README tells it: the first login and its new password; "Perfil
// deste Computador" (Arquivo), where the sector and the cash account, missing in a new
// database, are made with F9 in their lookups without leaving the modal window; the printer's
// folder in System.ini; the next start, which makes the emulated fiscal printer and asks for the
// opening of the first cash session (cancelled here: the program goes on without one). Every
// step is kept as a screenshot (dia1-*.png).
TEST_F(Programa, ANewOwnerMakesThisComputerATillOnTheEmulatedFiscalPrinter)
{
    QProcess program;
    std::optional<XWindow> main;
    ASSERT_NO_FATAL_FAILURE(firstLogin(program, main, "dia1-01-nova-senha.png"));
    ASSERT_TRUE(main) << output(program);
    screenshot("dia1-02-janela-principal.png", main->geometry);

    // Arquivo, "Perfil deste Computador": this computer's row, modal.
    const QString perfilTitle = q("Computadores");
    std::optional<XWindow> perfil;
    for (int attempt = 1; attempt <= 3 && !perfil; ++attempt) {
        ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
        ASSERT_NO_FATAL_FAILURE(keys({q("alt+a")}));
        // Segurança, Backups, Parâmetros, Configurações, Perfil deste Computador
        ASSERT_NO_FATAL_FAILURE(keys({q("Down"), q("Down"), q("Down"), q("Down"), q("Return")}));
        perfil = waitForTitle(program, perfilTitle);
    }
    ASSERT_TRUE(perfil) << "no profile window " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), perfil->id}));
    screenshot("dia1-03-perfil.png", perfil->geometry);
    // Modificar (Ctrl+M) offers this row's code; F12 takes it and the row is edited.
    ASSERT_NO_FATAL_FAILURE(keys({q("ctrl+m"), q("F12")}));
    // "Impressora", four tabs after "Descrição" (its Alt+I is also "Computador caixa"'s): the
    // text printer of the register's slips; FILE: shows them on the screen.
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+d"), q("Tab"), q("Tab"), q("Tab"), q("Tab"), q("ctrl+a")}));
    ASSERT_NO_FATAL_FAILURE(type(q("FILE:")));
    // "Setor": the list is empty; F9 opens the sectors' register for a new one.
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+s"), q("F9")}));
    const std::optional<XWindow> setores = waitForTitle(program, q("Setores"));
    ASSERT_TRUE(setores) << "F9 opened no register of sectors " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), setores->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+s")}));
    ASSERT_NO_FATAL_FAILURE(type(q("1")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+d")}));
    ASSERT_NO_FATAL_FAILURE(type(q("SALAO")));
    screenshot("dia1-04-novo-setor.png", setores->geometry);
    // F12 saves it and starts the next one; Esc ends the entry.
    ASSERT_NO_FATAL_FAILURE(keys({q("F12"), q("Escape")}));
    ASSERT_TRUE(waitUntilGone(program, q("Setores"))) << output(program);
    // "Computador caixa", then its cash account, made the same way.
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), perfil->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab"), q("space"), q("alt+o"), q("F9")}));
    const std::optional<XWindow> contas = waitForTitle(program, q("Contas Correntes"));
    ASSERT_TRUE(contas) << "F9 opened no register of cash accounts " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), contas->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+d")}));
    ASSERT_NO_FATAL_FAILURE(type(q("CAIXA")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+t")}));
    ASSERT_NO_FATAL_FAILURE(type(q("C")));
    screenshot("dia1-05-nova-conta.png", contas->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12"), q("Escape")}));
    ASSERT_TRUE(waitUntilGone(program, q("Contas Correntes"))) << output(program);
    // The kind "Impressora Fiscal" and the model BEMATECH, served by the emulated printer.
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), perfil->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+t")}));
    ASSERT_NO_FATAL_FAILURE(type(q("I")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+f")}));
    ASSERT_NO_FATAL_FAILURE(type(q("B")));
    screenshot("dia1-06-perfil-preenchido.png", perfil->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    // Saving opens the computer's additional settings; nothing to change there.
    const std::optional<XWindow> adicionais = waitForTitle(program, q("Configuações Adicionais"));
    ASSERT_TRUE(adicionais) << "the profile was not saved " << output(program);
    screenshot("dia1-07-configuracoes-adicionais.png", adicionais->geometry);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), adicionais->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    ASSERT_TRUE(waitUntilGone(program, q("Configuações Adicionais"))) << output(program);
    for (int i = 0; i < 3 && !windows(display_, perfilTitle, true).isEmpty(); ++i) {
        if (tryXdotool({q("windowfocus"), q("--sync"), perfil->id})) tryXdotool({q("key"), q("Escape")});
        program.waitForFinished(500);
    }
    ASSERT_TRUE(waitUntilGone(program, perfilTitle)) << output(program);
    {
        const auto conn = connect();
        const TSqlRows row = conn->Select(
            q("SELECT c.Caixa, c.Tipo, c.ImpressoraFiscal, s.Descrição, k.Descrição, c.Impressora FROM Computadores c "
              "JOIN Setores s ON s.Código = c.Setor JOIN ContasCorrentes k ON k.Código = c.ContaCorrente"));
        ASSERT_EQ(row.rows.size(), 1) << "the profile holds the sector and the account made from it";
        EXPECT_EQ(row.rows[0][0].toInt(), 1);
        EXPECT_EQ(row.rows[0][1].toInt(), 3);
        EXPECT_EQ(row.rows[0][2].toInt(), 1);
        EXPECT_EQ(row.rows[0][3].toString(), q("SALAO"));
        EXPECT_EQ(row.rows[0][4].toString(), q("CAIXA"));
        EXPECT_EQ(row.rows[0][5].toString(), q("FILE:"));
    }
    EXPECT_EQ(terminate(program), 0) << output(program);
    // A till's opening also asks for a payment form of the kind "A definir", which the owner
    // registers under Tabelas, "Formas de pagamento" (README); made here directly, as that
    // register's own tests type it.
    connect()->Execute(q("INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie, Troco, Pendente) "
                         "VALUES (2, 'A DEFINIR', 1, 'AD', 9, 0, 0)"));

    // The emulated printer's folder, as the README has the administrator make it: this user's,
    // 0700, with its INI naming the folder, and named in System.ini.
    const QString ecf = path("ecf");
    ASSERT_TRUE(QDir().mkpath(ecf));
    QFile::setPermissions(ecf, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        QFile ini(ecf + q("/BEMAFI32.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Sistema]\nPath=" + ecf.toUtf8() + "\n");
    }
    {
        QFile ini(path(".config/GestaoBar/System.ini"));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("\n[BibliotecasFiscais]\nBEMAFI32.DLL=" + ecf.toUtf8() + "\n");
        // The folder where the printers of files write, as the README has it named.
        ini.write("\n[Impressao]\nPastaDeSpool=" + path("spool").toUtf8() + "\n");
        ASSERT_TRUE(QDir().mkpath(path("spool")));
    }

    // The next start finds a till without a session and asks for the opening values.
    QProcess till;
    ASSERT_NO_FATAL_FAILURE(start(till, {}));
    ASSERT_TRUE(waitForWindow(till, LoginTitle, true)) << output(till);
    ASSERT_NO_FATAL_FAILURE(typeInto(till, LoginTitle, true, {{ChosenPassword, q("Return")}}));
    const std::optional<XWindow> abertura = waitForTitle(till, q("Abertura do Caixa"));
    if (!abertura) screenshot("dia1-sem-abertura.png", QRect(0, 0, 1280, 800));
    ASSERT_TRUE(abertura) << "no opening of the cash session " << output(till);
    screenshot("dia1-08-abertura-do-caixa.png", abertura->geometry);
    // Cancelled, the program goes on without a session.
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), abertura->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
    ASSERT_TRUE(waitUntilGone(till, q("Abertura do Caixa"))) << output(till);
    const std::optional<XWindow> caixa = waitForWindow(till, MainTitle, false);
    ASSERT_TRUE(caixa) << output(till);
    screenshot("dia1-09-caixa-sem-sessao.png", caixa->geometry);
    EXPECT_EQ(terminate(till), 0) << output(till);

    // Once more, and this time the opening values: the cash in the drawer, F12 and "Sim". The
    // operator counts the drawer for a while first, with the dialog's clock running.
    QProcess aberto;
    ASSERT_NO_FATAL_FAILURE(start(aberto, {}));
    ASSERT_TRUE(waitForWindow(aberto, LoginTitle, true)) << output(aberto);
    ASSERT_NO_FATAL_FAILURE(typeInto(aberto, LoginTitle, true, {{ChosenPassword, q("Return")}}));
    const std::optional<XWindow> valores = waitForTitle(aberto, q("Abertura do Caixa"));
    ASSERT_TRUE(valores) << output(aberto);
    QThread::sleep(3);
    // the cash row's value, clicked as the operator does
    ASSERT_TRUE(tryXdotool({q("mousemove"), q("--window"), valores->id, q("310"), q("200"), q("click"), q("1")}));
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(keys({q("1"), q("0"), q("0")}));
    screenshot("dia1-10-valores-da-abertura.png", valores->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    QThread::sleep(2);
    screenshot("dia1-10b-confirmacao.png", QRect(0, 0, 1280, 800));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));   // "Sim": open the session
    ASSERT_TRUE(waitUntilGone(aberto, q("Abertura do Caixa"))) << output(aberto);
    const std::optional<XWindow> comSessao = waitForWindow(aberto, MainTitle, false);
    ASSERT_TRUE(comSessao) << output(aberto);
    screenshot("dia1-11-caixa-aberto.png", comSessao->geometry);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(q("QSQLITE"), q("dia1"));
        db.setDatabaseName(path(".local/share/GestaoBar/gestaobar.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery abertas(db);
        ASSERT_TRUE(abertas.exec(q("SELECT COUNT(*) FROM Sessões WHERE DataDoEncerramento IS NULL")));
        ASSERT_TRUE(abertas.next());
        EXPECT_EQ(abertas.value(0).toInt(), 1) << "one session open on this till";
        // Tables are in use here and table 5 has an open tab.
        QSqlQuery mesas(db);
        ASSERT_TRUE(mesas.exec(q("INSERT INTO Computadores_Configs (Computador, Chave, ValorString) "
                                 "VALUES (0, '\\ATENDIMENTOS_01\\1', 'PREÇO=0')")))
            << mesas.lastError().text().toStdString();
        ASSERT_TRUE(mesas.exec(q("INSERT INTO Atendimentos (Unidade, Atendimento, Tipo) VALUES (1, 5, 1)")));
        ASSERT_TRUE(mesas.exec(q("INSERT INTO Lançamentos (Tipo, Unidade, Atendimento, Status, Cliente) "
                                 "VALUES (17, 1, 5, 64, '0')")))
            << mesas.lastError().text().toStdString();
        // For the first order of table 7: the sales account, a waiter, the kitchen and the bar
        // with their printers on files, a pizza and a beer.
        const QString cozinha = path("spool/cozinha.prn"), bar = path("spool/bar.prn");
        for (const QString &sql :
             {q("INSERT INTO Atendimentos (Unidade, Atendimento, Tipo) VALUES (1, 7, 1)"),
              q("INSERT OR IGNORE INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) "
                "VALUES ('9.99', 'VENDAS DO SALÃO', '999', 1, 16)"),
              q("INSERT INTO Fornecedores (Código, Nome, Vendedor, Garçon, Ativo) VALUES (77, 'CARLOS', 1, 1, 1)"),
              q("INSERT OR IGNORE INTO Setores (Código, Descrição) VALUES (11, 'COZINHA')"),
              q("INSERT OR IGNORE INTO Setores (Código, Descrição) VALUES (12, 'BAR')"),
              q("INSERT INTO Impressoras (Código, Descrição, Configuração) VALUES (11, 'COZINHA', '%1;DRIVER=TEXT')")
                  .arg(cozinha),
              q("INSERT INTO Impressoras (Código, Descrição, Configuração) VALUES (12, 'BAR', '%1;DRIVER=TEXT')").arg(bar),
              q("INSERT INTO Categorias (Código, Descrição) VALUES (91, 'SALÃO')"),
              q("INSERT INTO PlanosDePagamento (Código, Descrição, Contas, FormaDePagamento, Ativo) "
                "VALUES (1, 'DINHEIRO', 1, 1, 1)"),
              q("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor, Impressora) "
                "VALUES (9001, 'PIZZA MUSSARELA', 'P', 91, 'UN', 'UN', 42, 11, 11)"),
              q("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor, Impressora) "
                "VALUES (9002, 'CHOPE', 'P', 91, 'UN', 'UN', 9, 12, 12)"),
              // Deliveries are taken here too, and José takes them out.
              q("INSERT INTO Computadores_Configs (Computador, Chave, ValorString) "
                "VALUES (0, '\\ATENDIMENTOS_01\\6', 'PREÇO=0')"),
              q("INSERT INTO Fornecedores (Código, Nome, Entregador, Ativo) VALUES (78, 'JOSE', 1, 1)"),
              q("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Ativo) "
                "VALUES (9090, 'TAXA CENTRO', 'G', 91, 'UN', 'UN', 5, 1)"),
              // Cards at the door: card 100 and the men's dance floor check-in with its 20,00 ticket.
              q("INSERT INTO Computadores_Configs (Computador, Chave, ValorString) "
                "VALUES (0, '\\ATENDIMENTOS_01\\5', 'PREÇO=0')"),
              q("INSERT INTO Atendimentos (Unidade, Atendimento, Tipo) VALUES (1, 100, 5)"),
              q("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor) "
                "VALUES (9100, 'INGRESSO PISTA', 'P', 91, 'UN', 'UN', 20, 12)"),
              q("INSERT INTO CheckIns (Código, Descrição, Ativo, Regras, Tipo, Ingresso, Ingresso_Preço, Consumação, "
                "Crédito, Sexo, Status) VALUES (1, 'PISTA', 1, 2147483647, 5, 9100, 20, 0, 0, 1, 0)")})
            ASSERT_TRUE(mesas.exec(sql)) << sql.toStdString() << mesas.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(q("dia1"));
    // "Vendas" (F6): the open-tabs screen; the waiter types the table's number into its search box.
    ASSERT_TRUE(focus(aberto, MainTitle, false)) << output(aberto);
    ASSERT_NO_FATAL_FAILURE(keys({q("F6")}));
    QThread::sleep(2);
    screenshot("vendas-01-tela.png", comSessao->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("5")}));
    const std::optional<XWindow> busca = waitForTitle(aberto, q("Busca"));
    ASSERT_TRUE(busca) << "typing a number opened no search box " << output(aberto);
    screenshot("vendas-02-busca.png", busca->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    ASSERT_TRUE(waitUntilGone(aberto, q("Busca"))) << output(aberto);
    QThread::sleep(1);
    screenshot("vendas-03-mesa-5.png", comSessao->geometry);

    // "M" adds an order to a table: number 7, waiter 77, then a pizza and two beers, and F12.
    // (Without a window manager the closed search box leaves no active window: focus it again.)
    ASSERT_TRUE(focus(aberto, MainTitle, false)) << output(aberto);
    ASSERT_NO_FATAL_FAILURE(keys({q("m")}));
    QThread::sleep(2);
    screenshot("vendas-04-tecla-m.png", QRect(0, 0, 1280, 800));
    const std::optional<XWindow> pedido = waitForTitle(aberto, q("Mesa"));
    ASSERT_TRUE(pedido) << "M opened no order entry " << output(aberto);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), pedido->id}));
    ASSERT_NO_FATAL_FAILURE(type(q("7")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    ASSERT_NO_FATAL_FAILURE(type(q("77")));
    // Enter goes on to the waiters' list, which opens; Enter keeps the waiter typed.
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    QThread::sleep(1);
    screenshot("vendas-05-garcom.png", QRect(0, 0, 1280, 800));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    // (Without a window manager the closed list leaves the window without the keyboard.)
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), pedido->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    ASSERT_NO_FATAL_FAILURE(type(q("9001")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return"), q("Return"), q("Down")}));
    ASSERT_NO_FATAL_FAILURE(type(q("2*9002")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return"), q("Down")}));
    QThread::sleep(1);
    screenshot("vendas-06-pedido-mesa-7.png", pedido->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    QThread::sleep(2);
    screenshot("vendas-07-pedido-gravado.png", QRect(0, 0, 1280, 800));
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
    ASSERT_TRUE(waitUntilGone(aberto, q("Mesa"))) << output(aberto);
    QThread::sleep(1);
    screenshot("vendas-08-mesa-7.png", comSessao->geometry);
    {
        QFile f(path("spool/cozinha.prn"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no kitchen ticket " << output(aberto);
        EXPECT_TRUE(f.readAll().contains("PIZZA MUSSARELA"));
        QFile b(path("spool/bar.prn"));
        ASSERT_TRUE(b.open(QIODevice::ReadOnly)) << "no bar ticket " << output(aberto);
        EXPECT_TRUE(b.readAll().contains("CHOPE"));
    }

    // F11: the bill dialog of the selected table; F12 prints the final bill on the till.
    ASSERT_TRUE(focus(aberto, MainTitle, false)) << output(aberto);
    ASSERT_NO_FATAL_FAILURE(keys({q("F11")}));
    const std::optional<XWindow> conta = waitForTitle(aberto, q("Imprimir Conta"));
    ASSERT_TRUE(conta) << "F11 opened no bill dialog " << output(aberto);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), conta->id}));
    QThread::sleep(1);
    screenshot("vendas-09-imprimir-conta.png", conta->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    ASSERT_TRUE(waitUntilGone(aberto, q("Imprimir Conta"))) << output(aberto);
    QThread::sleep(1);
    screenshot("vendas-10-conta-impressa.png", comSessao->geometry);
    const auto statusDaMesa7 = [this] {
        QSqlDatabase db = QSqlDatabase::addDatabase(q("QSQLITE"), q("dia1c"));
        db.setDatabaseName(path(".local/share/GestaoBar/gestaobar.db"));
        int status = -1;
        if (db.open()) {
            QSqlQuery q7(db);
            if (q7.exec(q("SELECT Status FROM Lançamentos WHERE Atendimento = 7 AND DataDeEmissão IS NULL")) && q7.next())
                status = q7.value(0).toInt();
        }
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(q("dia1c"));
        return status;
    };
    EXPECT_EQ(statusDaMesa7() & 32, 32) << "the bill of table 7 was not marked printed " << output(aberto);

    // Ctrl+R reopens it: the owner's own name is proposed, his password confirms the right.
    ASSERT_TRUE(focus(aberto, MainTitle, false)) << output(aberto);
    ASSERT_NO_FATAL_FAILURE(keys({q("ctrl+r")}));
    const std::optional<XWindow> reabrir = waitForTitle(aberto, q("Reabrir Atendimento"));
    ASSERT_TRUE(reabrir) << "Ctrl+R opened no reopening " << output(aberto);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), reabrir->id}));
    ASSERT_NO_FATAL_FAILURE(type(ChosenPassword));
    QThread::sleep(1);
    screenshot("vendas-11-reabrir.png", reabrir->geometry);
    // Without a reason the box names the field; its OK leaves the cursor there.
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    QThread::sleep(2);
    screenshot("vendas-12-sem-motivo.png", QRect(0, 0, 1280, 800));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), reabrir->id}));
    ASSERT_NO_FATAL_FAILURE(type(q("CLIENTE PEDIU MAIS")));
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    ASSERT_TRUE(waitUntilGone(aberto, q("Reabrir Atendimento"))) << output(aberto);
    EXPECT_EQ(statusDaMesa7() & 32, 0) << "table 7 was not reopened " << output(aberto);

    // "7+" in the search box closes table 7: its bill is no longer printed, "Não" goes on without
    // it; the closing takes 60,00 in cash on the first payment row and F12 ends the sale.
    ASSERT_TRUE(focus(aberto, MainTitle, false)) << output(aberto);
    ASSERT_NO_FATAL_FAILURE(keys({q("7")}));
    const std::optional<XWindow> busca7 = waitForTitle(aberto, q("Busca"));
    ASSERT_TRUE(busca7) << output(aberto);
    ASSERT_NO_FATAL_FAILURE(keys({q("plus"), q("Return")}));
    QThread::sleep(2);
    screenshot("vendas-13-sem-conta-impressa.png", QRect(0, 0, 1280, 800));
    ASSERT_TRUE(focus(aberto, MainTitle, true)) << output(aberto);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+n")}));
    const std::optional<XWindow> fechamento = waitForTitle(aberto, q("Fechamento"));
    if (!fechamento) screenshot("vendas-14-sem-fechamento.png", QRect(0, 0, 1280, 800));
    ASSERT_TRUE(fechamento) << "\"7+\" opened no closing " << output(aberto);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), fechamento->id}));
    QThread::sleep(1);
    screenshot("vendas-14-fechamento.png", fechamento->geometry);
    // The plan, Enter past the instalments, the value.
    ASSERT_NO_FATAL_FAILURE(type(q("1")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return"), q("Return")}));
    ASSERT_NO_FATAL_FAILURE(type(q("60")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab")}));
    QThread::sleep(1);
    screenshot("vendas-15-pagamento.png", fechamento->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    if (!waitUntilGone(aberto, q("Fechamento"))) {
        screenshot("vendas-15b-fechamento-aberto.png", QRect(0, 0, 1280, 800));
        FAIL() << "the closing stayed open " << output(aberto);
    }
    QThread::sleep(1);
    screenshot("vendas-16-mesa-7-fechada.png", comSessao->geometry);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(q("QSQLITE"), q("dia1d"));
        db.setDatabaseName(path(".local/share/GestaoBar/gestaobar.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery venda(db);
        ASSERT_TRUE(venda.exec(q("SELECT L.DataDeEmissão IS NOT NULL, P.PlanoDePagamento, P.ValorPago FROM Lançamentos L "
                                 "JOIN Lançamentos_PlanosDePagamento P ON P.Lançamento = L.Código WHERE L.Atendimento = 7")))
            << venda.lastError().text().toStdString();
        ASSERT_TRUE(venda.next()) << "table 7 has no payment";
        EXPECT_EQ(venda.value(0).toInt(), 1) << "table 7 is still open";
        EXPECT_EQ(venda.value(1).toInt(), 1);
        EXPECT_DOUBLE_EQ(venda.value(2).toDouble(), 60.0);
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(q("dia1d"));
    }
    // The coupon on the emulated printer's paper roll.
    {
        QString bobina;
        for (const QFileInfo &f : QDir(ecf).entryInfoList(QDir::Files)) {
            QFile arquivo(f.absoluteFilePath());
            if (arquivo.open(QIODevice::ReadOnly)) bobina += QString::fromLatin1(arquivo.readAll());
        }
        EXPECT_TRUE(bobina.contains(q("PIZZA MUSSARELA"))) << "no coupon on the roll: " << QDir(ecf).entryList().join(u' ').toStdString();
    }

    // "D" takes a delivery by the customer's telephone: a number nobody has yet, then his name
    // and address, a pizza, the cash he pays at the door; F12 saves it.
    ASSERT_TRUE(focus(aberto, MainTitle, false)) << output(aberto);
    ASSERT_NO_FATAL_FAILURE(keys({q("d")}));
    const std::optional<XWindow> entrega = waitForTitle(aberto, q("Delivery"));
    if (!entrega) screenshot("entregas-00-sem-janela.png", QRect(0, 0, 1280, 800));
    ASSERT_TRUE(entrega) << "D opened no delivery entry " << output(aberto);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), entrega->id}));
    QThread::sleep(1);
    screenshot("entregas-01-delivery.png", entrega->geometry);
    ASSERT_NO_FATAL_FAILURE(type(q("33334444")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    QThread::sleep(1);
    screenshot("entregas-02-telefone.png", QRect(0, 0, 1280, 800));
    ASSERT_NO_FATAL_FAILURE(type(q("ZECA")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    QThread::sleep(1);
    screenshot("entregas-03-nome.png", QRect(0, 0, 1280, 800));
    // F12 from the empty fee box, too early, says that the products are missing (on a desktop
    // that box hands its focus on, and F12 used to do nothing at all).
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    QThread::sleep(1);
    screenshot("entregas-04-sem-produtos.png", QRect(0, 0, 1280, 800));
    const std::optional<XWindow> semProdutos = waitForWindow(aberto, MainTitle, true);
    ASSERT_TRUE(semProdutos) << "F12 said nothing " << output(aberto);
    pressEnter(*semProdutos);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), entrega->id}));
    // The fee of the customer's district, the address and the cash by their labels' letters;
    // F12 leads to the lines.
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+x")}));
    ASSERT_NO_FATAL_FAILURE(type(q("9090")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+e")}));
    ASSERT_NO_FATAL_FAILURE(type(q("RUA DAS FLORES")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+h")}));
    ASSERT_NO_FATAL_FAILURE(type(q("50")));
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    QThread::sleep(1);
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), entrega->id}));
    ASSERT_NO_FATAL_FAILURE(type(q("9001")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return"), q("Return"), q("Down")}));
    QThread::sleep(1);
    screenshot("entregas-05-pizza.png", entrega->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    QThread::sleep(2);
    screenshot("entregas-06-conta.png", QRect(0, 0, 1280, 800));
    // A delivery leaves with its bill: the dialog opens by itself and F12 prints it.
    const std::optional<XWindow> contaDaEntrega = waitForTitle(aberto, q("Imprimir Conta"));
    ASSERT_TRUE(contaDaEntrega) << "the saved delivery opened no bill dialog " << output(aberto);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), contaDaEntrega->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    ASSERT_TRUE(waitUntilGone(aberto, q("Imprimir Conta"))) << output(aberto);
    QThread::sleep(1);
    screenshot("entregas-07-conta-impressa.png", QRect(0, 0, 1280, 800));
    if (!windows(display_, q("Delivery"), true).isEmpty()) {
        ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), entrega->id}));
        ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
    }
    ASSERT_TRUE(waitUntilGone(aberto, q("Delivery"))) << output(aberto);
    QThread::sleep(1);
    screenshot("entregas-08-tela.png", comSessao->geometry);
    // "N" dispatches the selected delivery: its number is proposed, José takes it.
    ASSERT_TRUE(focus(aberto, MainTitle, false)) << output(aberto);
    ASSERT_NO_FATAL_FAILURE(keys({q("n")}));
    const std::optional<XWindow> despacho = waitForTitle(aberto, q("Entrega"));
    if (!despacho) screenshot("entregas-09-sem-despacho.png", QRect(0, 0, 1280, 800));
    ASSERT_TRUE(despacho) << "N opened no dispatch " << output(aberto);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), despacho->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    ASSERT_NO_FATAL_FAILURE(type(q("78")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    QThread::sleep(1);
    screenshot("entregas-09-despacho.png", QRect(0, 0, 1280, 800));
    // Enter keeps him in the delivery men's list, which opened; F12 sends the delivery out.
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), despacho->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    if (!waitUntilGone(aberto, q("Entrega"))) {
        screenshot("entregas-10b-despacho-aberto.png", QRect(0, 0, 1280, 800));
        FAIL() << "the dispatch stayed open " << output(aberto);
    }
    QThread::sleep(1);
    screenshot("entregas-10-despachada.png", comSessao->geometry);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(q("QSQLITE"), q("dia1e"));
        db.setDatabaseName(path(".local/share/GestaoBar/gestaobar.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery entregue(db);
        ASSERT_TRUE(entregue.exec(q("SELECT C.Nome, C.Telefones, C.Endereço, L.Transportador, L.Dinheiro, L.Frete FROM Lançamentos L "
                                    "JOIN Clientes C ON C.Código = L.Cliente WHERE L.Tipo = 22")))
            << entregue.lastError().text().toStdString();
        ASSERT_TRUE(entregue.next()) << "no delivery with its customer";
        EXPECT_EQ(entregue.value(0).toString(), q("ZECA"));
        EXPECT_EQ(entregue.value(1).toString(), q("3333-4444"));
        EXPECT_EQ(entregue.value(2).toString(), q("RUA DAS FLORES"));
        EXPECT_EQ(entregue.value(3).toInt(), 78) << "the delivery did not leave with José";
        EXPECT_DOUBLE_EQ(entregue.value(4).toDouble(), 50.0);
        EXPECT_EQ(entregue.value(5).toInt(), 9090);
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(q("dia1e"));
    }

    // "H" checks a customer in at the door: card 100, the dance floor, a new telephone and name.
    ASSERT_TRUE(focus(aberto, MainTitle, false)) << output(aberto);
    ASSERT_NO_FATAL_FAILURE(keys({q("h")}));
    const std::optional<XWindow> checkIn = waitForTitle(aberto, q("Check In"));
    if (!checkIn) screenshot("checkin-00-sem-janela.png", QRect(0, 0, 1280, 800));
    ASSERT_TRUE(checkIn) << "H opened no check-in " << output(aberto);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), checkIn->id}));
    ASSERT_NO_FATAL_FAILURE(type(q("100")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+h")}));
    ASSERT_NO_FATAL_FAILURE(type(q("1")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+c")}));
    ASSERT_NO_FATAL_FAILURE(type(q("55556666")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+n")}));
    ASSERT_NO_FATAL_FAILURE(type(q("PEDRO")));
    QThread::sleep(1);
    screenshot("checkin-01-cartao-100.png", QRect(0, 0, 1280, 800));
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), checkIn->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    QThread::sleep(2);
    screenshot("checkin-02-gravado.png", QRect(0, 0, 1280, 800));
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
    ASSERT_TRUE(waitUntilGone(aberto, q("Check In"))) << output(aberto);
    QThread::sleep(1);
    screenshot("checkin-03-cartao-aberto.png", comSessao->geometry);

    // A round of two beers on table 5, then "T" moves the whole table 5 into table 7, whose
    // tab was closed: the transfer opens a new one for it.
    ASSERT_TRUE(focus(aberto, MainTitle, false)) << output(aberto);
    ASSERT_NO_FATAL_FAILURE(keys({q("m")}));
    const std::optional<XWindow> pedido5 = waitForTitle(aberto, q("Mesa"));
    ASSERT_TRUE(pedido5) << "M opened no order entry " << output(aberto);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), pedido5->id}));
    ASSERT_NO_FATAL_FAILURE(type(q("5")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    ASSERT_NO_FATAL_FAILURE(type(q("77")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    QThread::sleep(1);
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), pedido5->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    ASSERT_NO_FATAL_FAILURE(type(q("2*9002")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return"), q("Down"), q("F12")}));
    QThread::sleep(2);
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
    ASSERT_TRUE(waitUntilGone(aberto, q("Mesa"))) << output(aberto);
    ASSERT_TRUE(focus(aberto, MainTitle, false)) << output(aberto);
    ASSERT_NO_FATAL_FAILURE(keys({q("t")}));
    const std::optional<XWindow> transferencia = waitForTitle(aberto, q("Transferência"));
    if (!transferencia) screenshot("transferencia-00-sem-janela.png", QRect(0, 0, 1280, 800));
    ASSERT_TRUE(transferencia) << "T opened no transfer " << output(aberto);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), transferencia->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+o")}));
    ASSERT_NO_FATAL_FAILURE(type(q("5")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+t"), q("Home")}));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+d")}));
    ASSERT_NO_FATAL_FAILURE(type(q("7")));
    QThread::sleep(1);
    screenshot("transferencia-01-mesa-5-para-7.png", QRect(0, 0, 1280, 800));
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), transferencia->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    QThread::sleep(2);
    screenshot("transferencia-02-gravada.png", QRect(0, 0, 1280, 800));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(q("QSQLITE"), q("dia1f"));
        db.setDatabaseName(path(".local/share/GestaoBar/gestaobar.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery cartao(db);
        ASSERT_TRUE(cartao.exec(q("SELECT L.CheckIn, C.Nome, C.Telefones, I.Produto, I.PreçoTotal FROM Lançamentos L "
                                  "JOIN Clientes C ON C.Código = L.Cliente JOIN Pedidos P ON P.Lançamento = L.Código "
                                  "JOIN Pedidos_Produtos I ON I.Pedido = P.Código "
                                  "WHERE L.Atendimento = 100 AND L.DataDeEmissão IS NULL")))
            << cartao.lastError().text().toStdString();
        ASSERT_TRUE(cartao.next()) << "card 100 has no tab with its customer and ticket";
        EXPECT_EQ(cartao.value(0).toInt(), 1);
        EXPECT_EQ(cartao.value(1).toString(), q("PEDRO"));
        EXPECT_EQ(cartao.value(2).toString(), q("5555-6666"));
        EXPECT_EQ(cartao.value(3).toInt(), 9100);
        EXPECT_DOUBLE_EQ(cartao.value(4).toDouble(), 20.0);
        QSqlQuery mesas(db);
        ASSERT_TRUE(mesas.exec(q("SELECT L.Atendimento, L.Status & 1, L.DataDeEmissão IS NULL, "
                                 "(SELECT SUM(I.QDE) FROM Pedidos P JOIN Pedidos_Produtos I ON I.Pedido = P.Código "
                                 "WHERE P.Lançamento = L.Código AND I.Produto = 9002) FROM Lançamentos L "
                                 "WHERE L.Atendimento IN (5, 7) AND (L.DataDeEmissão IS NULL OR L.Status & 1 = 1) "
                                 "ORDER BY L.Atendimento")))
            << mesas.lastError().text().toStdString();
        ASSERT_TRUE(mesas.next());
        EXPECT_EQ(mesas.value(0).toInt(), 5);
        EXPECT_EQ(mesas.value(1).toInt(), 1) << "table 5's tab was not cancelled";
        EXPECT_EQ(mesas.value(2).toInt(), 0) << "table 5's tab is still open";
        ASSERT_TRUE(mesas.next()) << "table 7 has no open tab";
        EXPECT_EQ(mesas.value(0).toInt(), 7);
        EXPECT_EQ(mesas.value(1).toInt(), 0);
        EXPECT_EQ(mesas.value(2).toInt(), 1);
        EXPECT_DOUBLE_EQ(mesas.value(3).toDouble(), 2.0) << "the two beers did not reach table 7";
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(q("dia1f"));
    }
    EXPECT_EQ(terminate(aberto), 0) << output(aberto);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(q("QSQLITE"), q("dia1b"));
        db.setDatabaseName(path(".local/share/GestaoBar/gestaobar.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery rodada(db);
        ASSERT_TRUE(rodada.exec(q("SELECT L.Tipo, P.Vendedor, COUNT(*) FROM Lançamentos L JOIN Pedidos P ON P.Lançamento = "
                                  "L.Código JOIN Pedidos_Produtos I ON I.Pedido = P.Código WHERE L.Atendimento = 7 AND "
                                  "L.DataDeEmissão IS NOT NULL GROUP BY L.Tipo, P.Vendedor")));
        ASSERT_TRUE(rodada.next()) << "table 7 has no round";
        EXPECT_EQ(rodada.value(0).toInt(), 17);
        EXPECT_EQ(rodada.value(1).toInt(), 77);
        EXPECT_EQ(rodada.value(2).toInt(), 2);
    }
    QSqlDatabase::removeDatabase(q("dia1b"));
}

// The head office's first category, typed in "Categorias" (Tabelas); a service typed into
// "Produtos e Serviços" (Cadastros), whose F12 asks for the missing fields in one box; the
// service queried at the counter with Ctrl+F5 ("Consulta Produtos") and readjusted by 10 % in
// "Reajuste de Preços" (Ferramentas), all from the keyboard.
TEST_F(Programa, ANewOwnerRegistersAServiceQueriesItAndReadjustsItsPrice)
{
    QProcess program;
    std::optional<XWindow> main;
    ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
    ASSERT_TRUE(main) << output(program);

    // Tabelas, "Categorias" (the fifth item): the first category, typed in the register that
    // opens inside the main window; Ctrl+A starts it, F12 saves, Esc closes.
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+t"), q("Down"), q("Down"), q("Down"), q("Down"), q("Return")}));
    QThread::msleep(1500);
    ASSERT_NO_FATAL_FAILURE(keys({q("ctrl+a"), q("alt+d")}));
    ASSERT_NO_FATAL_FAILURE(type(q("BEBIDAS")));
    ASSERT_NO_FATAL_FAILURE(keys({q("shift+Tab")}));
    ASSERT_NO_FATAL_FAILURE(type(q("1")));
    screenshot("estoque-01-nova-categoria.png", main->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    QThread::msleep(800);
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape"), q("Escape")}));
    QThread::msleep(800);
    ASSERT_EQ(connect()->Select(q("SELECT Descrição FROM Categorias WHERE Código = 1")).rows.value(0).value(0).toString(),
              q("BEBIDAS"))
        << output(program);

    // Cadastros: the products' register is the third item, after the customers and the
    // suppliers; it opens inside the main window. Ctrl+N starts a product with the suggested code. Alt+T reaches
    // "Tipo" and Alt+A "Categoria", though "Tabelas" and "Arquivo" have those letters too: the
    // window's captions come first. Down drops "Tipo" down, two rows more are "Serviço" (no
    // weight asked); then the only category.
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+c"), q("Down"), q("Down"), q("Return")}));
    QThread::msleep(1500);
    ASSERT_NO_FATAL_FAILURE(keys({q("ctrl+n"), q("alt+e")}));
    ASSERT_NO_FATAL_FAILURE(type(q("COUVERT")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+t")}));
    QThread::msleep(400);
    ASSERT_NO_FATAL_FAILURE(keys({q("Down"), q("Down"), q("Down"), q("Return"), q("alt+a")}));
    QThread::msleep(400);
    // A category not made yet: F9 on the list opens the categories' register for a new one,
    // which the product takes once saved.
    ASSERT_NO_FATAL_FAILURE(keys({q("F9")}));
    const std::optional<XWindow> categorias = waitForTitle(program, q("Categorias"));
    ASSERT_TRUE(categorias) << "F9 opened no register of categories " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), categorias->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+d")}));
    ASSERT_NO_FATAL_FAILURE(type(q("PETISCOS")));
    ASSERT_NO_FATAL_FAILURE(keys({q("shift+Tab")}));
    ASSERT_NO_FATAL_FAILURE(type(q("2")));
    screenshot("estoque-02a-categoria-pelo-f9.png", categorias->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12"), q("Escape")}));
    ASSERT_TRUE(waitUntilGone(program, q("Categorias"))) << output(program);
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    screenshot("estoque-02-novo-produto.png", main->geometry);
    // F12: the price of a product for sale is asked in one box naming the field.
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    const std::optional<XWindow> preco = waitForWindow(program, MainTitle, true);
    ASSERT_TRUE(preco) << "no box asked for the price " << output(program);
    screenshot("estoque-03-preco-pedido.png", preco->geometry);
    pressEnter(*preco);
    // The box hands the focus to "Preço 1": the price typed, F12 saves the service.
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(type(q("9,99")));
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    QThread::msleep(1500);
    screenshot("estoque-03b-produto-gravado.png", main->geometry);
    const qint32 produto = 1;
    {
        const auto conn = connect();
        const TSqlRows salvo = conn->Select(q("SELECT Descrição, Tipo, Fracionado, CAST(PreçoDeVenda AS TEXT), Categoria FROM Produtos "
                                              "WHERE Código = :P"),
                                            {produto});
        ASSERT_EQ(salvo.rows.size(), 1) << "the service was not saved " << output(program);
        EXPECT_EQ(salvo.rows[0].value(0).toString(), q("COUVERT"));
        EXPECT_EQ(salvo.rows[0].value(1).toString(), q("S"));
        EXPECT_EQ(salvo.rows[0].value(2).toInt(), 0);
        EXPECT_EQ(salvo.rows[0].value(3).toString(), q("9.99"));
        EXPECT_EQ(salvo.rows[0].value(4).toInt(), 2) << "the category made with F9";
    }
    // Esc drops the next product the register started, Esc again closes the register.
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape"), q("Escape")}));
    QThread::msleep(800);

    // Ctrl+F5 at the counter: the product by its code, its price and stock.
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("ctrl+F5")}));
    const std::optional<XWindow> consulta = waitForTitle(program, q("Consulta Produtos"));
    ASSERT_TRUE(consulta) << "Ctrl+F5 opened no product query " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), consulta->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+p")}));
    ASSERT_NO_FATAL_FAILURE(type(QString::number(produto)));
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab")}));
    QThread::msleep(500);
    screenshot("estoque-04-consulta.png", consulta->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
    ASSERT_TRUE(waitUntilGone(program, q("Consulta Produtos"))) << output(program);

    // Ferramentas, "Reajuste de Preços": 10 % over the current price, "->" lists it, F12 writes.
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    // Its sixth item, after "Financeiro", "Estoque", "Fluxo de Caixa", "Transferir cheques" and
    // "Baixa Rápida".
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+f"), q("Down"), q("Down"), q("Down"), q("Down"), q("Down"), q("Return")}));
    const std::optional<XWindow> reajuste = waitForTitle(program, q("Reajuste de preços"));
    ASSERT_TRUE(reajuste) << "no price readjustment " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), reajuste->id}));
    // "Preço futuro:" (just before the percentage) on the current price, 10 %, then Tab past
    // "Arredondar" to "->".
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+r"), q("shift+Tab"), q("Home")}));
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab")}));
    ASSERT_NO_FATAL_FAILURE(type(q("10")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab"), q("Tab"), q("space")}));
    QThread::msleep(800);
    screenshot("estoque-05-reajuste.png", reajuste->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    QThread::msleep(1500);
    {
        const auto conn = connect();
        // 9,99 + 10 % is 10,989, cut to the cent as the new database's "Arredondar" says.
        EXPECT_EQ(conn->Select(q("SELECT CAST(PreçoDeVenda AS TEXT) FROM Produtos WHERE Código = :P"), {produto})
                      .rows.value(0).value(0).toString(),
                  q("10.98"))
            << output(program);
    }
    for (int i = 0; i < 3 && !windows(display_, q("Reajuste de preços"), true).isEmpty(); ++i) {
        if (tryXdotool({q("windowfocus"), q("--sync"), reajuste->id})) tryXdotool({q("key"), q("Escape")});
        program.waitForFinished(500);
    }
    EXPECT_EQ(terminate(program), 0) << output(program);
}

// Another station of this computer asks the authorisation of a payable's payment: the program
// shows the account read-only under "Autorização de pagamento"; what is typed there changes
// nothing, and OK stamps the account, which the asking station was waiting for.
TEST(ProgramaStation, PedeAutorizacao)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    // the program's database, as its messages name it
    Funcoes::InfoSessao().CaminhoDoBanco = Station::Var(q("CAMINHO"));
    // the bus of the program's user, in the program's runtime folder
    qputenv("XDG_RUNTIME_DIR", Station::Var(q("RUNTIME")).toUtf8());
    const auto barramento = Inicio::AbreBarramentoLocal();
    ASSERT_TRUE(barramento->Aberto()) << qPrintable(barramento->Erro());
    // whoever works here may settle but not authorise: the request goes to the other stations
    TDireitos::UserAccessHook = [](const QString &opcao, const QString &) { return opcao != q("opParcDAtX"); };
    // payments of expenses are authorised, on every computer
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, q("AutorizaçãoDePagamento"), 1);
    Funcoes::ResetConfig();
    ASSERT_TRUE(Funcoes::AutorizacaoDePagamento());
    ASSERT_TRUE(Station::WaitForStart());
    EXPECT_NO_THROW(FuncoesCaixa::SolicitaAutorizacaoDeBaixa(nullptr, -1, {Station::Var(q("CONTA")).toInt()}));
    TDireitos::UserAccessHook = {};
}

TEST_F(Programa, AnotherStationAsksThePaymentOfAPayableAndItIsAuthorisedReadOnly)
{
    QProcess program;
    std::optional<XWindow> main;
    ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
    ASSERT_TRUE(main) << output(program);

    // An open payable of 100,00.
    qint32 conta = 0, lancamento = 0;
    {
        const auto conn = connect();
        conn->Execute(q("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Regras) "
                        "VALUES ('2.01', 'ALUGUEL', '201', 1, -1, 2147483647)"));
        // the codes are the database's: a new database numbers its rows in ranges of its own
        conn->Execute(q("INSERT INTO Lançamentos (Unidade, Histórico, Fornecedor, Memorando, DataDeEmissão, Status) "
                        "VALUES (1, '2.01', '0', 'ALUGUEL DE MARÇO', '2026-03-01 00:00:00.000', 256)"));
        lancamento = conn->Select(q("SELECT MAX(Código) FROM Lançamentos")).rows.value(0).value(0).toInt();
        conn->Execute(q("INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie, Regras) "
                        "SELECT COALESCE(MAX(Código), 0) + 1, 'DINHEIRO DO COFRE', 1, 'COF', 1, 2147483647 "
                        "FROM FormasDePagamento"));
        const int forma = conn->Select(q("SELECT MAX(Código) FROM FormasDePagamento")).rows.value(0).value(0).toInt();
        conn->Execute(q("INSERT INTO Contas (Lançamento, Natureza, FormaDePagamento, DataDeVencimento, ValorDaConta, "
                        "ValorPago) VALUES (:L, -1, :F, '2026-03-10 00:00:00.000', 100, 0)"),
                      {lancamento, forma});
        conta = conn->Select(q("SELECT MAX(Código) FROM Contas")).rows.value(0).value(0).toInt();
    }
    StationProcess estacao(q("ProgramaStation.PedeAutorizacao"), q("Provider=SQLite;Data Source=") + database(), 1,
                           {{q("CONTA"), QString::number(conta)}, {q("CAMINHO"), database()}, {q("RUNTIME"), home_.path()}});
    estacao.Start();

    const std::optional<XWindow> autorizacao = waitForTitle(program, q("Autorização de pagamento"));
    ASSERT_TRUE(autorizacao) << "no authorisation asked " << output(program) << estacao.Abandon().toStdString();
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), autorizacao->id}));
    // "V&alor:" and "&Memorando:" typed over: the account is only shown
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+a")}));
    ASSERT_NO_FATAL_FAILURE(type(q("999")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+m")}));
    ASSERT_NO_FATAL_FAILURE(type(q("XYZ")));
    screenshot("contas-01-autorizacao-de-pagamento.png", autorizacao->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    EXPECT_TRUE(waitUntilGone(program, q("Autorização de pagamento"))) << output(program);
    EXPECT_TRUE(estacao.Finish()) << estacao.Output().toStdString();
    {
        const auto conn = connect();
        const TSqlRows r = conn->Select(q("SELECT CAST(ValorDaConta AS TEXT), Autorização_Conexão, DataDePagamento "
                                          "FROM Contas WHERE Código = :C"), {conta});
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(r.rows[0][0].toString(), q("100"));
        EXPECT_FALSE(r.rows[0][1].isNull()) << "not authorised";
        EXPECT_TRUE(r.rows[0][2].isNull());
        EXPECT_EQ(conn->Select(q("SELECT Memorando FROM Lançamentos WHERE Código = :L"), {lancamento}).rows.value(0).value(0).toString(),
                  q("ALUGUEL DE MARÇO"));
    }
    EXPECT_EQ(terminate(program), 0) << output(program);
}

TEST_F(Programa, ANewOwnerRegistersACollectingAgentAndIssuesSlips)
{
    QProcess program;
    std::optional<XWindow> main;
    ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
    ASSERT_TRUE(main) << output(program);

    // Tabelas › Clientes › "Agentes cobradores": Clientes is the sixth item this build shows
    // there, the agents its first. A receipt agent printing its slips: the kind and the form
    // of sending are lists reached by Tab from "Descrição" past "Favorito"; each drops its
    // list when entered, a letter picks the entry and Return takes it.
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+t"), q("Down"), q("Down"), q("Down"), q("Down"), q("Down"), q("Right"),
                                  q("Return")}));
    QThread::msleep(1500);
    ASSERT_NO_FATAL_FAILURE(keys({q("ctrl+a"), q("alt+d")}));
    ASSERT_NO_FATAL_FAILURE(type(q("CARNÊ DA CASA")));
    ASSERT_NO_FATAL_FAILURE(keys({q("shift+Tab")}));
    ASSERT_NO_FATAL_FAILURE(type(q("1")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab"), q("Tab"), q("Tab")}));
    ASSERT_NO_FATAL_FAILURE(type(q("R")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return"), q("Tab")}));
    ASSERT_NO_FATAL_FAILURE(type(q("G")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    screenshot("cobranca-01-agente.png", main->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    QThread::msleep(800);
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape"), q("Escape")}));
    QThread::msleep(800);
    ASSERT_EQ(connect()
                  ->Select(q("SELECT Descrição, TipoDeCobrança, FormaDeEnvio FROM AgentesCobradores WHERE Código = 1"))
                  .rows.value(0),
              (QVariantList{q("CARNÊ DA CASA"), 2, 3}))
        << output(program);

    // A customer bound to it with an open receivable of the slip species.
    {
        const auto conn = connect();
        for (const char *sql :
             {"INSERT INTO Clientes (Código, Nome, Ativo, AgenteCobrador, Endereço, Número, Bairro, Cidade, UF, CEP) "
              "VALUES (7, 'ANA', 1, 1, 'RUA A', 10, 'CENTRO', 'RECIFE', 'PE', '50000100')",
              "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
              "('8', 'RECEBIMENTOS', '8', 1, 1, 0, 2147483647)",
              "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES (40, 'BOLETO', 1, 'BOL', 4)"})
            conn->Execute(q(sql));
        conn->Execute(q("INSERT INTO Lançamentos (Unidade, Tipo, Status, Cliente, Histórico, DataDeEmissão) VALUES "
                        "(1, 0, 256, 7, '8', :E)"),
                      {QVariant::fromValue(TDateTime::today())});
        conn->Execute(q("INSERT INTO Contas (Lançamento, Natureza, DataDeVencimento, FormaDePagamento, ValorDaConta) "
                        "SELECT MAX(Código), 1, :V, 40, 150 FROM Lançamentos"),
                      {QVariant::fromValue(TDateTime::today() + 10)});
    }

    // Ferramentas › Cobrança › "Enviar" (the menu's last item, its second): the agent,
    // the history, "Visualizar..." and OK preview the slips, then their conference list. The
    // lookups are reached by their letters: entered by Tab a lookup drops its list.
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+f"), q("Up"), q("Right"), q("Down"), q("Return")}));
    const std::optional<XWindow> envio = waitForTitle(program, q("Cobrança - Envio"));
    ASSERT_TRUE(envio) << "no slip dialog " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), envio->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+a")}));
    ASSERT_NO_FATAL_FAILURE(type(q("C")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+h")}));
    ASSERT_NO_FATAL_FAILURE(type(q("R")));
    screenshot("cobranca-02-envio.png", envio->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    const std::optional<XWindow> boletos = waitForTitle(program, q("Boletos"));
    ASSERT_TRUE(boletos) << "no slips previewed " << output(program);
    QThread::msleep(800);
    screenshot("cobranca-03-boletos.png", boletos->geometry);
    // "Fechar" (Alt+F) closes the preview; the conference list follows.
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), boletos->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+f")}));
    const std::optional<XWindow> conferencia = waitForTitle(program, q("Envio de cobrança"));
    ASSERT_TRUE(conferencia) << "no conference list " << output(program);
    QThread::msleep(800);
    screenshot("cobranca-04-conferencia.png", conferencia->geometry);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), conferencia->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+f")}));
    QThread::msleep(800);
    EXPECT_EQ(connect()->Select(q("SELECT COUNT(*) FROM Cobranças")).rows.value(0).value(0).toInt(), 1) << output(program);
    // Previewed, not printed: not marked as printed.
    EXPECT_EQ(connect()->Select(q("SELECT Status FROM Contas")).rows.value(0).value(0).toInt() & 1024, 0);
    for (int i = 0; i < 3 && !windows(display_, q("Cobrança - Envio"), true).isEmpty(); ++i) {
        if (tryXdotool({q("windowfocus"), q("--sync"), envio->id})) tryXdotool({q("key"), q("Escape")});
        program.waitForFinished(500);
    }
    EXPECT_EQ(terminate(program), 0) << output(program);
}

// Relatórios: each finance report dialog opened from its item, typed into, previewed and
// closed. The reports read a receivable of a customer, a paid cheque of the rent and a
// settled account of the cash account, all of today; the debtors' list prints on the
// customer reports' layout.
TEST_F(Programa, ANewOwnerPreviewsTheFinanceReports)
{
    QProcess program;
    std::optional<XWindow> main;
    ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
    ASSERT_TRUE(main) << output(program);
    {
        const auto conn = connect();
        for (const char *sql : {
                 "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (7, 'ANA', 1)",
                 "INSERT INTO Fornecedores (Código, Nome, Ativo) VALUES (5, 'IMOBILIARIA', 1)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
                 "('8', 'VENDAS', '8', 1, 1, 0, 2147483647), ('9', 'ALUGUEL', '9', 1, -1, 0, 2147483647)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES (41, 'DINHEIRO', 1, 'DIN', 1), "
                 "(42, 'CHEQUE', 1, 'CHQ', 2)",
                 "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (9, 'CAIXA DA CASA', 1, 'C')",
                 "INSERT INTO Bancos (Código, Descrição) VALUES (998, 'BANCO DA CASA')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (91, 'BEBIDAS DA CASA')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (91, 'DEPOSITO')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (9101, 'REFRIGERANTE', 'P', 91, "
                 "'UN', 'UN')",
             })
            conn->Execute(q(sql));
        const QVariant agora = QVariant::fromValue(TDateTime::now()), hoje = QVariant::fromValue(TDateTime::today());
        conn->Execute(q("INSERT INTO Lançamentos (Código, Unidade, Tipo, Cliente, Histórico, DataDeEmissão, DataDeEdição) "
                        "VALUES (9001, 1, 17, 7, '8', :E, :D)"),
                      {agora, agora});
        conn->Execute(q("INSERT INTO Lançamentos (Código, Unidade, Tipo, Fornecedor, Histórico, DataDeEmissão, DataDeEdição) "
                        "VALUES (9002, 1, 0, 5, '9', :E, :D)"),
                      {agora, agora});
        conn->Execute(q("INSERT INTO Contas (Código, Lançamento, Natureza, DataDeVencimento, FormaDePagamento, ValorDaConta, "
                        "ValorPago, DataDePagamento, ContaCorrente) VALUES (9001, 9001, 1, :V, 41, 150, 150, :P, 9), "
                        "(9002, 9002, -1, :V, 42, 800, 800, :P, 9)"),
                      {hoje, agora});
        // a transfer of today out of the depot and into it again
        conn->Execute(q("INSERT INTO Lançamentos (Código, Unidade, Tipo, Histórico, DataDeEmissão, DataDeEdição) "
                        "VALUES (9003, 1, 210, '8', :E, :D)"),
                      {agora, agora});
        conn->Execute(q("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, Setor) VALUES (9003, 9003, -1, 1, 91), "
                        "(9004, 9003, 1, 1, 91)"));
        conn->Execute(q("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Setor, QDE, Preço, PreçoTotal, Fator) "
                        "VALUES (9003, 1, 0, 9101, 91, 24, 2.5, 60, 1), (9004, 1, 0, 9101, 91, 24, 2.5, 60, 1)"));
        conn->Execute(q("INSERT INTO Contas_CH (Conta, Banco, Agência, Conta2, DVConta2, Série, Número, DVNúmero, Data) "
                        "VALUES (9002, 998, 1234, 5678, '9', 'A', 321, '0', :D)"),
                      {hoje});
    }
    const TRelatorio relatorios[] = {
        {{q("Down"), q("Down"), q("Return")}, "Receitas", {q("alt+a"), q("U")}, "financeiro-01-receitas.png"},
        {{q("Down"), q("Down"), q("Down"), q("Return")}, "Conta corrente", {q("alt+o"), q("V")}, "financeiro-02-conta-corrente.png"},
        {{q("Down"), q("Down"), q("Down"), q("Down"), q("Return")}, "Cobranças", {q("alt+s"), q("A"), q("Tab")},
         "financeiro-03-cobrancas.png"},
        {{q("Down"), q("Down"), q("Down"), q("Down"), q("Down"), q("Right"), q("Return")}, "Cheques", {q("alt+r")},
         "financeiro-04-cheques.png"},
        {{q("Down"), q("Down"), q("Down"), q("Down"), q("Down"), q("Right"), q("Down"), q("Return")}, "Cópias de Cheque",
         {q("alt+c"), q("P")}, "financeiro-05-copias-de-cheque.png"},
        {{q("Down"), q("Down"), q("Down"), q("Down"), q("Down"), q("Down"), q("Return")}, "Lançamentos",
         {q("alt+m"), q("9"), q("0"), q("0"), q("1")}, "financeiro-06-lancamentos.png"},
        // "Estoque", the menu's last item but "Produtos", holds the transfers
        {{q("Up"), q("Up"), q("Right"), q("Down"), q("Down"), q("Down"), q("Return")}, "Transferências", {q("alt+g"), q("F")}, "financeiro-07-transferencias.png"},
    };
    // the menu itself, its finance items shown
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+r")}));
    QThread::msleep(800);
    screenshot("financeiro-00-menu.png", main->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape"), q("Escape")}));
    for (const TRelatorio &r : relatorios) ASSERT_NO_FATAL_FAILURE(visualiza(program, *main, r));
    EXPECT_EQ(terminate(program), 0) << output(program);
}

// Relatórios › Produtos and Vendas: the product listing, the price table and the sales ABC
// curve opened from their items, typed into and previewed; a screenshot of each.
TEST_F(Programa, ANewOwnerPreviewsTheProductAndSalesReports)
{
    QProcess program;
    std::optional<XWindow> main;
    ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
    ASSERT_TRUE(main) << output(program);
    {
        const auto conn = connect();
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (91, 'BEBIDAS')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda) VALUES "
                 "(9101, 'REFRIGERANTE', 'P', 91, 'UN', 'UN', 5), (9102, 'SUCO', 'P', 91, 'UN', 'UN', 7.5)",
             })
            conn->Execute(QString::fromUtf8(sql));
    }
    const TRelatorio relatorios[] = {
        // "Produtos", the menu's last item: "Cadastro", then "Tabela de Preços" after "Etiquetas"
        {{q("Up"), q("Right"), q("Return")}, "Produtos", {q("alt+c"), q("B")}, "produtos-01-cadastro.png"},
        {{q("Up"), q("Right"), q("Down"), q("Down"), q("Return")}, "Tabela de Preços", {q("alt+c"), q("B")},
         "produtos-02-tabela-de-precos.png"},
    };
    for (const TRelatorio &r : relatorios) ASSERT_NO_FATAL_FAILURE(visualiza(program, *main, r));

    // "Vendas", before "Estoque": "Gráficos", "Análise das vendas", "Curva ABC". A new database
    // has sold nothing: "Visualizar" says the criteria found nothing, and the dialog stays for
    // other criteria.
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(
        keys({q("alt+r"), q("Up"), q("Up"), q("Up"), q("Right"), q("Down"), q("Down"), q("Return")}));
    const std::optional<XWindow> curva = waitForTitle(program, q("Curva ABC"));
    ASSERT_TRUE(curva) << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), curva->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+a"), q("B"), q("alt+v")}));
    const std::optional<XWindow> vazia = waitForWindow(program, MainTitle, true);
    ASSERT_TRUE(vazia) << "no word of the empty result " << output(program);
    screenshot("vendas-01-curva-abc-vazia.png", vazia->geometry);
    pressEnter(*vazia);
    ASSERT_TRUE(waitForTitle(program, q("Curva ABC"))) << "the dialog went with the box " << output(program);
    for (int i = 0; i < 3 && !windows(display_, q("Curva ABC"), true).isEmpty(); ++i) {
        if (tryXdotool({q("windowfocus"), q("--sync"), curva->id})) tryXdotool({q("key"), q("Escape")});
        program.waitForFinished(700);
    }
    EXPECT_TRUE(waitUntilGone(program, q("Curva ABC"))) << output(program);
    EXPECT_EQ(terminate(program), 0) << output(program);
}

// Cadastros › Clientes, the menu's first item, opens the customer register in the work area:
// a customer typed with his postal code and phone and saved from the keyboard.
TEST_F(Programa, ANewOwnerRegistersACustomer)
{
    QProcess program;
    std::optional<XWindow> main;
    ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
    ASSERT_TRUE(main) << output(program);
    // The tables a customer needs, as the owner filled them in "Tabelas", and the postal code
    // of his street in the postal codes' register.
    {
        const auto conn = connect();
        for (const char *sql :
             {"INSERT INTO Grupos (Código, Descrição, Favorito) VALUES ('G1', 'GERAL', 1)",
              "INSERT INTO TiposDeCliente (Código, Descrição, Favorito) VALUES (1, 'VAREJO', 1)",
              "INSERT INTO AgentesCobradores (Código, Descrição, TipoDeCobrança, Favorito) VALUES (1, 'CARTEIRA', 0, 1)",
              "INSERT INTO CEPs (Código, Tipo, Logradouro, Bairro, Cidade, UF) "
              "VALUES (50010230, 'RUA', 'DAS FLORES', 'SANTO ANTONIO', 'RECIFE', 'PE')",
              "INSERT INTO TiposDeOcorrência (Código, Descrição, Status, Tipo) VALUES (1, 'VISITA', 192, 10)"})
            conn->Execute(QString::fromUtf8(sql));
    }
    // The house's mail goes to a server of the test's own.
    SmtpSink sink({SmtpSink::Tls::Nenhum, false, {}});
    connect()->Execute(q("INSERT INTO Computadores_Configs (Computador, Chave, DataDeEdição, ValorMemo) VALUES (0, :C, :D, :V)"),
                       {q("\\CONFIGURAÇÕES\\EMAIL"), QVariant::fromValue(TDateTime::now()),
                        q("Remetente_Nome=Bar do Carlos;Remetente_Email=bar@exemplo.com.br;Servidor_SMTP=127.0.0.1;"
                          "Servidor_SMTP_Porta=%1").arg(sink.porta())});
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+c"), q("Return")}));
    QThread::msleep(2000);
    // Ctrl+N starts a customer with the suggested code; Tab leaves the code for the name.
    ASSERT_NO_FATAL_FAILURE(keys({q("ctrl+n"), q("alt+c"), q("Tab")}));
    ASSERT_NO_FATAL_FAILURE(type(q("CARLOS SILVA")));
    // The street, once left, opens the rest of the address; the postal code fills it from the
    // register.
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+e")}));
    ASSERT_NO_FATAL_FAILURE(type(q("RUA")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab"), q("alt+p")}));
    ASSERT_NO_FATAL_FAILURE(type(q("50010230")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+n")}));
    ASSERT_NO_FATAL_FAILURE(type(q("45")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+f")}));
    ASSERT_NO_FATAL_FAILURE(type(q("8133334444")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+l")}));
    ASSERT_NO_FATAL_FAILURE(type(q("carlos@exemplo.com.br")));
    screenshot("clientes-01-cadastro.png", main->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    QThread::msleep(1500);
    screenshot("clientes-02-gravado.png", main->geometry);
    {
        const auto conn = connect();
        const TSqlRows r = conn->Select(q("SELECT Código, CEP, Telefones, Endereço, Número, Bairro, Cidade, UF, Grupo "
                                          "FROM Clientes WHERE Nome = 'CARLOS SILVA'"));
        ASSERT_EQ(r.rows.size(), 1) << "the customer was not saved " << output(program);
        EXPECT_EQ(r.rows[0].mid(1), (QVariantList{q("50010230"), q("8133334444"), q("RUA DAS FLORES"), 45,
                                                  q("SANTO ANTONIO"), q("RECIFE"), q("PE"), q("G1")}));
    }
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape"), q("Escape")}));
    QThread::msleep(800);

    // The "Agenda" button, the last one the tool bars show at this width: the logged-in
    // user's column; a double click on today's 09:00 makes an occurrence there.
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_TRUE(tryXdotool({q("mousemove"), q("--window"), main->id, QString::number(main->geometry.width() - 49), q("38"),
                            q("click"), q("1")}));
    QThread::msleep(2000);
    screenshot("clientes-03-agenda.png", main->geometry);
    ASSERT_TRUE(tryXdotool({q("mousemove"), q("--window"), main->id, q("150"), q("181"), q("click"), q("--repeat"), q("2"),
                            q("--delay"), q("80"), q("1")}));
    const std::optional<XWindow> ocorrencia = waitForTitle(program, q("Ocorrências"));
    ASSERT_TRUE(ocorrencia) << "the double click made no occurrence " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), ocorrencia->id}));
    // It opens on its first field, the kind; then the customer by his code ("/" and the
    // code), past the supplier to the memo; F12 saves.
    ASSERT_NO_FATAL_FAILURE(type(q("1")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab")}));
    ASSERT_NO_FATAL_FAILURE(type(q("/1")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab"), q("Tab")}));
    ASSERT_NO_FATAL_FAILURE(type(q("LEVAR O CARDAPIO NOVO")));
    screenshot("clientes-04-ocorrencia.png", ocorrencia->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    ASSERT_TRUE(waitUntilGone(program, q("Ocorrências"))) << output(program);
    QThread::msleep(800);
    screenshot("clientes-05-agenda-com-compromisso.png", main->geometry);
    {
        const auto conn = connect();
        const TSqlRows r = conn->Select(q("SELECT O.Cliente, O.TipoDeOcorrência, O.Memorando, COUNT(A.Ocorrência) FROM Ocorrências O "
                                          "LEFT JOIN Agendas A ON A.Ocorrência = O.Código GROUP BY O.Cliente, O.TipoDeOcorrência, "
                                          "O.Memorando"));
        ASSERT_EQ(r.rows.size(), 1) << "no occurrence " << output(program);
        EXPECT_EQ(r.rows[0], (QVariantList{1, 1, q("LEVAR O CARDAPIO NOVO"), 1}));
    }

    // Ctrl+E, "Enviar e-mail": "Para..." (three buttons before the subject) picks the
    // customers with an address; the subject typed, "Enviar >>" (past the list, before
    // "Fechar") sends.
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("ctrl+e")}));
    const std::optional<XWindow> email = waitForTitle(program, q("Enviar e-mail"));
    ASSERT_TRUE(email) << "Ctrl+E opened no e-mail " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), email->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+a"), q("shift+Tab"), q("shift+Tab"), q("shift+Tab"), q("space")}));
    const std::optional<XWindow> para = waitForTitle(program, q("Enviar para:"));
    ASSERT_TRUE(para) << "no recipients' picker " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), para->id}));
    screenshot("clientes-06-destinatarios.png", para->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    ASSERT_TRUE(waitUntilGone(program, q("Enviar para:"))) << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), email->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+a"), q("ctrl+a")}));
    ASSERT_NO_FATAL_FAILURE(type(q("Cardapio novo")));
    screenshot("clientes-07-enviar-email.png", email->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("shift+Tab"), q("shift+Tab"), q("shift+Tab"), q("shift+Tab"), q("shift+Tab"),
                                  q("shift+Tab"), q("space")}));
    const std::optional<XWindow> sucesso = waitForWindow(program, MainTitle, true);
    ASSERT_TRUE(sucesso) << "no word of the sending " << output(program);
    screenshot("clientes-08-email-enviado.png", sucesso->geometry);
    pressEnter(*sucesso);
    const auto mensagens = sink.mensagens();
    ASSERT_EQ(mensagens.size(), 1) << output(program);
    // the register keeps what is typed in capitals, the address too
    EXPECT_EQ(mensagens[0].para, QStringList{q("CARLOS@EXEMPLO.COM.BR")});
    EXPECT_TRUE(mensagens[0].dados.contains("Subject: =?UTF-8?B?" + QByteArray("Cardapio novo").toBase64() + "?="))
        << mensagens[0].dados.left(400).toStdString();
    EXPECT_EQ(terminate(program), 0) << output(program);
}

// The books from the menus: each finance window opened from its item, typed into as the
// owner does, and pictured (financas-*.png).
TEST_F(Programa, ANewOwnerKeepsTheBooks)
{
    QProcess program;
    std::optional<XWindow> main;
    ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
    ASSERT_TRUE(main) << output(program);
    const auto menu = [&](const QStringList &teclas) {
        ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
        ASSERT_NO_FATAL_FAILURE(keys(teclas));
        QThread::msleep(1500);
    };
    const auto foto = [&](const char *nome) { screenshot(nome, QRect(0, 0, 1280, 800)); };

    // Tabelas › "Históricos", the seventh item: the expenses' group and the rent under it,
    // each started by Ctrl+A and saved by F12.
    ASSERT_NO_FATAL_FAILURE(menu({q("alt+t"), q("Down"), q("Down"), q("Down"), q("Down"), q("Down"), q("Down"), q("Return")}));
    for (const auto &[codigo, nivel, descricao, analitico] :
         {std::tuple{"3", "3", "DESPESAS", false}, std::tuple{"3.01", "301", "ALUGUEL", true}}) {
        ASSERT_NO_FATAL_FAILURE(keys({q("ctrl+a"), q("alt+c")}));
        ASSERT_NO_FATAL_FAILURE(type(q(codigo)));
        ASSERT_NO_FATAL_FAILURE(keys({q("alt+n")}));
        ASSERT_NO_FATAL_FAILURE(type(q(nivel)));
        ASSERT_NO_FATAL_FAILURE(keys({q("alt+d")}));
        ASSERT_NO_FATAL_FAILURE(type(q(descricao)));
        if (analitico) {
            ASSERT_NO_FATAL_FAILURE(keys({q("alt+a"), q("space")}));
        }
        // "Natureza": Débito, the last of the list
        ASSERT_NO_FATAL_FAILURE(keys({q("alt+t"), q("shift+Tab"), q("End"), q("Return")}));
        if (analitico) foto("financas-02-historicos.png");
        ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
        QThread::msleep(800);
    }
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape"), q("Escape")}));
    EXPECT_EQ(connect()->Select(q("SELECT Código, Analítico, Natureza FROM Históricos WHERE Descrição = 'ALUGUEL'")).rows.value(0),
              (QVariantList{q("3.01"), 1, -1}));

    // Ferramentas › "Financeiro": the accounts' browser.
    ASSERT_NO_FATAL_FAILURE(menu({q("alt+f"), q("Return")}));
    foto("financas-01-financeiro.png");
    EXPECT_EQ(terminate(program), 0) << output(program);
}

// SIGTERM while a modal window of the work area is open ("Resumo Financeiro"): the window
// closes as cancelled, then the main window, and the program ends in order.
TEST_F(Programa, SIGTERMWithAModalWindowOpenEndsInOrder)
{
    QProcess program;
    std::optional<XWindow> main;
    ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
    ASSERT_TRUE(main) << output(program);
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    // Ferramentas › "Resumo Financeiro", the last item but one; a new database's stock period
    // is not closed, and Esc says not now.
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+f"), q("Up"), q("Up"), q("Return")}));
    const std::optional<XWindow> periodo = waitForWindow(program, MainTitle, true);
    ASSERT_TRUE(periodo) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
    ASSERT_TRUE(waitForTitle(program, q("Resumo Financeiro"))) << output(program);
    EXPECT_EQ(terminate(program), 0) << output(program);
}

// Ferramentas › "Transferir cheques" (three below the first item, lit when the menu opens): a
// cheque received in the cash account goes to the bank account, typed as the operator types it:
// the origin by its letter, Tab to "+" and Space to list and tick its cheques, Tab on to the
// bank's list, dropped down, its letter and Return, then F12. The deposit file lands in the
// working folder System.ini names; each step is kept as a screenshot (cheques-*.png).
TEST_F(Programa, ANewOwnerTakesTheCashRegistersChequesToTheBank)
{
    {
        QProcess program;
        std::optional<XWindow> main;
        ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
        ASSERT_TRUE(main) << output(program);
        EXPECT_EQ(terminate(program), 0) << output(program);
    }
    const QString rede = path("rede");
    ASSERT_TRUE(QDir().mkpath(rede));
    {
        QFile ini(path(".config/GestaoBar/System.ini"));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("\n[AppInfo]\nNetFileDir=" + rede.toUtf8() + "\n");
    }
    {
        const auto conn = connect();
        for (const char *sql :
             {"INSERT INTO Bancos (Código, Descrição) SELECT 1, 'BANCO DO BRASIL' WHERE NOT EXISTS (SELECT 1 FROM Bancos "
              "WHERE Código = 1)",
              "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (31, 'CAIXA DO BALCÃO', 1, 'C')",
              "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo, Banco, Agência, Conta) VALUES "
              "(32, 'BANCO DA EMPRESA', 1, 'B', 1, 1234, 56789)",
              "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES (41, 'CHEQUE', 1, 'CHQ', 2)",
              "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
              "('8', 'RECEBIMENTOS', '8', 1, 1, 0, 2147483647)"})
            conn->Execute(q(sql));
        conn->Execute(q("INSERT INTO Lançamentos (Unidade, Tipo, Status, Histórico, DataDeEmissão) VALUES (1, 0, 256, '8', :E)"),
                      {QVariant::fromValue(TDateTime::today())});
        conn->Execute(q("INSERT INTO Contas (Lançamento, Natureza, DataDeVencimento, DataDeRecebimento, FormaDePagamento, "
                        "ContaCorrente, ValorDaConta) SELECT MAX(Código), 1, :V, :R, 41, 31, 120 FROM Lançamentos"),
                      {QVariant::fromValue(TDateTime::today() + 5), QVariant::fromValue(TDateTime::today())});
        conn->Execute(q("INSERT INTO Contas_CH (Conta, Status, CMC7, Banco, Agência, Número) "
                        "SELECT MAX(Código), 0, '<00112345<0180001234>123456789012:', 1, 1234, 1234567 FROM Contas"));
    }
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(start(program, {q("/U:admin"), q("/S:-")}, ChosenPassword.toUtf8() + "\n"));
    const std::optional<XWindow> main = waitForWindow(program, MainTitle, false);
    ASSERT_TRUE(main) << output(program);
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+f"), q("Down"), q("Down"), q("Down")}));
    screenshot("cheques-01-menu.png", main->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    const std::optional<XWindow> dialogo = waitForTitle(program, q("Transferir Cheques"));
    ASSERT_TRUE(dialogo) << "no cheque deposit " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), dialogo->id}));
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+c")}));
    ASSERT_NO_FATAL_FAILURE(type(q("C")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab"), q("space")}));
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab"), q("Tab"), q("Tab"), q("Tab")}));
    ASSERT_NO_FATAL_FAILURE(type(q("B")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    screenshot("cheques-02-transferir.png", dialogo->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    const std::optional<XWindow> aviso = waitForWindow(program, MainTitle, true);
    ASSERT_TRUE(aviso) << "no message after the deposit " << output(program);
    screenshot("cheques-03-arquivo.png", aviso->geometry);
    pressEnter(*aviso);
    QThread::msleep(800);
    {
        const auto conn = connect();
        EXPECT_EQ(conn->Select(q("SELECT ContaCorrente FROM Contas")).rows.value(0).value(0).toInt(), 32) << output(program);
        EXPECT_EQ(conn->Select(q("SELECT Status FROM Contas_CH")).rows.value(0).value(0).toInt(), 32);
    }
    const QString pasta = rede + q("/CH/001/") + QDate::currentDate().toString(q("yyyy.MM.dd"));
    const QStringList arquivos = QDir(pasta).entryList(QDir::Files);
    ASSERT_EQ(arquivos.size(), 1) << pasta.toStdString();
    // no cash session: the time and the origin's plain letters
    EXPECT_TRUE(arquivos[0].startsWith(q("zq_000001"))) << arquivos[0].toStdString();
    EXPECT_TRUE(arquivos[0].endsWith(q("CAIXADOBALCAO.txt"))) << arquivos[0].toStdString();
    EXPECT_EQ(QFileInfo(pasta + u'/' + arquivos[0]).size(), 5 * 242) << "five lines of 240 and CR LF";
    EXPECT_EQ(terminate(program), 0) << output(program);
}

TEST_F(Programa, SystemIniWithoutConnectionStringEndsAfterItsMessage)
{
    ASSERT_TRUE(QDir().mkpath(path(".config/GestaoBar")));
    QFile ini(path(".config/GestaoBar/System.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[ADOConnection]\nIsolation=ru\n");
    ini.close();

    QProcess program;
    ASSERT_NO_FATAL_FAILURE(start(program, {}));
    const std::optional<XWindow> box = waitForWindow(program, MainTitle, true);
    ASSERT_TRUE(box) << output(program);
    screenshot("fatal-message.png", box->geometry);
    // Nobody is there to press OK: the signal answers the box as Escape does, and the
    // abandoned start-up ends with its failure status.
    EXPECT_EQ(terminate(program), 1) << output(program);
    EXPECT_FALSE(QFileInfo::exists(database()));
}

} // namespace programa_real
