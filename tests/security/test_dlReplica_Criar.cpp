// The creation of a branch's database out of the head office's, on both engines: the checks
// of the unit and sub-replica, the copy and what it keeps, both databases' records and the
// signing secret they share, the guards of the copy, and the dialog driven by keys.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "core/db/ChavesDasReplicacoes.h"
#include "core/db/DataBase.h"
#include "core/db/ReplicaDoBanco.h"
#include "core/values/Exception.h"
#include "core/values/Utf8.h"
#include "security/FuncoesReplicacao.h"
#include "security/dlReplica_Criar.h"
#include "shell/DBControls.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

namespace {

// The refusal of the checks, and the field they name; empty when they pass.
QPair<QString, QString> verifica(int unidade, bool temSub, int sub, int replicacao)
{
    // Declared outside the try so that the handler can still read it: Verifica names the offending
    // field through this pointer and then throws. When nothing is thrown the name is dropped, so a
    // pass compares equal to two empty strings.
    QString campo;
    try {
        T_dlReplica_Criar::Verifica(unidade, temSub, sub, u8("FILIAL"), replicacao, &campo);
    } catch (const Exception &e) {
        return {e.message(), campo};
    }
    return {};
}

} // namespace

// Calls the dialog's static functions directly, so neither a window nor a database is needed here.
TEST(dlReplica_Criar, Verificacoes)
{
    const QString unidades = u8("Desculpe, a replicação do banco de dados só é possível para as unidades de código entre 1 e 20.");
    const QString publicacoes = u8("Desculpe, a replicação do banco de dados só é possível para as publicações entre 2 e 9.");
    const QString informe = u8("Por favor, informe o número da sub-replicação.");
    const QString efetuada = u8("Desculpe, a replicação com estes critérios na unidade \"FILIAL\" já foi efetuada.");
    // An empty mensagem means that Verifica must accept the row, and campo is then empty as well.
    struct Caso {
        int unidade;
        bool temSub;
        int sub;
        int replicacao;   // the unit's mask so far
        QString mensagem;
        const char *campo;
    };
    // The mask holds one bit per sub-replica: 4 is 1 << 2 for sub-replica 2, and 8 is 1 << 3 for
    // sub-replica 3. So asking for 3 over a mask of 4 passes, asking for 2 over the same mask is
    // refused, and a whole replica over 4 | 8 is refused because parts of it exist already. Unit 1
    // is accepted with a sub-replica number and refused without one.
    const Caso casos[] = {
        {21, false, 0, 0, unidades, "Unidade"},
        {0, false, 0, 0, unidades, "Unidade"},
        {3, true, 1, 0, publicacoes, "SubReplicação"},
        {3, true, 10, 0, publicacoes, "SubReplicação"},
        {1, false, 0, 0, informe, "Unidade"},
        {1, true, 0, 0, informe, "Unidade"},
        {1, true, 2, 0, {}, ""},
        {3, false, 1, 0, {}, ""},   // a number kept while the replica has no sub-replicas
        {3, true, 2, 0, {}, ""},
        {3, true, 3, 4, {}, ""},    // sub-replicas 2 and 3 side by side
        {3, true, 2, 4, efetuada, "Unidade"},
        {3, false, 0, 4 | 8, efetuada, "Unidade"},
        {3, true, 0, 1023, efetuada, "Unidade"},
    };
    for (const Caso &c : casos) {
        const auto [mensagem, campo] = verifica(c.unidade, c.temSub, c.sub, c.replicacao);
        EXPECT_EQ(mensagem, c.mensagem) << c.unidade << " " << c.sub;
        EXPECT_EQ(campo, u8(c.campo)) << c.unidade << " " << c.sub;
    }
    // after a whole replica no sub-replica, 8 and 9 included, since their ranges lie inside its own
    const int inteira = T_dlReplica_Criar::Mascara(false, 0);
    for (int sub = 2; sub <= 9; ++sub) EXPECT_EQ(verifica(3, true, sub, inteira).first, efetuada) << sub;
    EXPECT_EQ(T_dlReplica_Criar::Mascara(true, 2), 4);
    EXPECT_EQ(T_dlReplica_Criar::Mascara(true, 3), 8);

    // The unit is padded to two digits and the sub-replica digit follows when temSub is set, even
    // if it is 0: unit 3 gives _03, with sub-replica 2 it gives _032, and unit 12 with 0 gives
    // _120.
    EXPECT_EQ(T_dlReplica_Criar::NomeDaReplica(u8("A"), 3, false, 0), u8("A_03"));
    EXPECT_EQ(T_dlReplica_Criar::NomeDaReplica(u8("A"), 3, true, 2), u8("A_032"));
    EXPECT_EQ(T_dlReplica_Criar::NomeDaReplica(u8("A"), 1, true, 2), u8("A_012"));
    EXPECT_EQ(T_dlReplica_Criar::NomeDaReplica(u8("A"), 12, true, 0), u8("A_120"));
}

// The statement of a failure reaches only whom the SQL viewer's policy lets see it.
TEST(dlReplica_Criar, MensagemDeFalha)
{
    const EDatabaseError erro(u8("Desculpe, o banco de dados recusou a operação."), EDatabaseError::Other,
                              u8("DELETE FROM Lançamentos"), {}, u8("o motivo do servidor"));
    // The policy is static state of DataBase, shared with the other tests of the process. The same
    // error is formatted under both answers, first without and then with the statement and the
    // server's reason, and the policy is emptied afterwards.
    DataBase::SetSqlViewerPolicy([] { return false; });
    EXPECT_EQ(T_dlReplica_Criar::MensagemDeFalha(erro), u8("Erro: Desculpe, o banco de dados recusou a operação."));
    DataBase::SetSqlViewerPolicy([] { return true; });
    EXPECT_EQ(T_dlReplica_Criar::MensagemDeFalha(erro),
              u8("Erro: Desculpe, o banco de dados recusou a operação.\r\n\r\nComando SQL:\r\nDELETE FROM Lançamentos"
                 "\r\n\r\no motivo do servidor"));
    DataBase::SetSqlViewerPolicy({});
    // A plain Exception carries no statement, so its text is the prefix and the message alone.
    EXPECT_EQ(T_dlReplica_Criar::MensagemDeFalha(Exception(u8("Não é possível."))), u8("Erro: Não é possível."));
}

// Fills a fresh database as a head office with registers, a user, two movement rows and one
// foreign replica key, so that a copy shows both what it keeps and what it drops.
class dlReplica_CriarDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone. Without this check the
        // lines below would use a connection that was never opened.
        if (IsSkipped()) return;
        ScriptedMessageBoxes::current().clear();
        Funcoes::Unidade_Replicacao(true);
        // the head office's registers, users and movement
        for (const char *sql : {
                 "INSERT INTO Unidades (Código, Nome) VALUES (3, 'FILIAL 3'), (5, 'FILIAL 5')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (1, 'COZINHA')",
                 "INSERT INTO Regras (Código, Descrição) VALUES (1, 'ADMINISTRADORES')",
                 "INSERT INTO Fornecedores (Código, Nome, Usuário) VALUES (7, 'MARIA', 1)",
                 "INSERT INTO Fornecedores_Regras (Fornecedor, Regra) VALUES (7, 1)",
                 "INSERT INTO Regras_Direitos (Regra, Aplicativo, Opção) VALUES (1, 1, 'mnReplicaCriar')",
                 "INSERT INTO Computadores (Código, Descrição, Computador) VALUES (0, '(GERAL)', '...')",
                 "INSERT INTO Computadores_Configs (Computador, Chave, ValorString) VALUES (0, '\\GERAL\\A', 'todos'),"
                 " (1, '\\GERAL\\A', 'um')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (1, 'CERVEJA', 'P', 1, 'UN', 'UN')",
                 "INSERT INTO Lançamentos (Unidade) VALUES (1)",
                 "INSERT INTO Lançamentos (Unidade) VALUES (1)",
                 "INSERT INTO ChaveDaInstalação (Código, Chave) VALUES (1, 'ab')",
             })
            conn().Execute(u8(sql));
        // A key for unit 5 exists before unit 3 is copied; the test uses it to prove that the copy
        // does not carry another replica's secret while the owner keeps it.
        ChavesDasReplicacoes::Guarda(5, 0, ChavesDasReplicacoes::Nova());
    }
    void TearDown() override
    {
        // On PostgreSQL a copy is a database of its own on the server and would outlive the test.
        // The drop goes through the postgres database, since a server does not drop the database a
        // session is connected to.
        if (!IsSkipped() && isPostgres()) {
            // the copies made beside the test's database
            TConnection admin(ReplicaDoBanco::ConnectionStringDaCopia(conn(), QStringLiteral("postgres")));
            admin.Open();
            // These suffixes must cover the names the tests create, _03 and _012 among them. IF
            // EXISTS lets a test that made no copy pass through, and FORCE ends sessions that a
            // failed test left open.
            for (const char *sufixo : {"_03", "_012", "_032"})
                admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(nome() + u8(sufixo)));
        }
        DataBase::SetSqlViewerPolicy({});
        T_dlReplica_Criar::ExportacaoCompleta = {};
        // A skipped case never connected: nothing to read the replication state from.
        if (!IsSkipped()) Funcoes::Unidade_Replicacao(true);
        SchemaDatabaseTest::TearDown();
    }
    QString nome() { return ReplicaDoBanco::NomeDoBanco(conn()); }
    // The caller owns the connection, and the copy stays open until that pointer is released.
    std::unique_ptr<TConnection> abre(const QString &replica)
    {
        auto c = std::make_unique<TConnection>(ReplicaDoBanco::ConnectionStringDaCopia(conn(), replica));
        c->Open();
        return c;
    }
    // Reads the first cell of the first row, so the query must return at least one row. A COUNT
    // does; the plain SELECTs on Unidades rely on their unit existing.
    static qint64 conta(TConnection &c, const QString &sql)
    {
        return c.Select(sql).rows.first().first().toLongLong();
    }
    // Runs a statement that should be refused and returns the message. An accepted statement gives
    // an empty text, which fails the comparison, and an exception of another type passes through
    // and fails the test.
    static QString recusa(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const EDatabaseError &e) {
            return e.message();
        }
        return {};
    }
};

TEST_P(dlReplica_CriarDb, AReplicaGuardaOsCadastrosEOsUsuarios)
{
    QStringList passos;
    // The progress callback may report the same step several times, so the first text of each step
    // is kept. Comparing by prefix works because the step numbers have a single digit.
    const QString local = T_dlReplica_Criar::Cria(3, false, 0, [&](int passo, const QString &texto, const QString &) {
        if (passos.isEmpty() || !passos.last().startsWith(QString::number(passo))) passos << QString::number(passo) + u' ' + texto;
    });
    EXPECT_EQ(passos, QStringList({u8("1 Preparando o banco de dados..."), u8("2 Criando um banco de dados temporário..."),
                                   u8("3 Apagando os dados da réplica..."), u8("4 Criando restrições de unidade..."),
                                   u8("5 Criando restrições de edição..."), u8("6 Registrando a réplica...")}));
    const QString replica = nome() + u8("_03");
    // Cria returns the database name on PostgreSQL and the path of the new file on the other
    // engine. That file holds users and the signing secret, so its group and others must not be
    // able to read it.
    if (isPostgres()) {
        EXPECT_EQ(local, replica);
    } else {
        EXPECT_EQ(QFileInfo(local).fileName(), u8("dados_03.db"));
        EXPECT_EQ(QFileInfo(local).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    }
    auto copia = abre(replica);

    struct Contagem {
        const char *tabela;
        qint64 copia;
    };
    // Unidades has 3 rows because unit 1 is there besides the two inserted in SetUp. Two settings
    // were inserted and one remains, that of computer 0. ChavesDasReplicações has one row even
    // though the owner holds keys for units 3 and 5.
    const Contagem contagens[] = {
        {"Fornecedores", 1}, {"Fornecedores_Regras", 1}, {"Regras", 1}, {"Regras_Direitos", 1}, {"Setores", 1},
        {"Unidades", 3},     {"Computadores", 1},        {"Computadores_Configs", 1},          {"Conexões", 0},
        {"Lançamentos", 0},  {"Produtos", 0},            {"Categorias", 0},                     {"ChaveDaInstalação", 0},
        {"ChavesDasReplicações", 1},
    };
    for (const Contagem &c : contagens)
        EXPECT_EQ(conta(*copia, u8("SELECT COUNT(*) FROM ") + u8(c.tabela)), c.copia) << c.tabela;
    EXPECT_EQ(conta(*copia, u8("SELECT COUNT(*) FROM Computadores_Configs WHERE Computador = 0")), 1);

    // both databases know the replica; the owner its own row too
    const QString intervalos = u8("SmallInt=3001..3999;Int=300000001..399999999");
    // Flattens each row to Unidade/Publicação/Status/Parâmetros, ordered by unit because a query
    // without ORDER BY promises no order.
    auto linhas = [](TConnection &c) {
        QStringList l;
        for (const auto &r : c.Select(u8("SELECT Unidade, Publicação, Status, Parâmetros FROM Replicações ORDER BY Unidade")).rows)
            l << QStringLiteral("%1/%2/%3/%4").arg(r[0].toInt()).arg(r[1].toInt()).arg(r[2].toInt()).arg(r[3].toString());
        return l;
    };
    // Each database marks its own row with Status 4, while the replica's row in the owner has 0.
    // The owner's Int range ends at 119999999, just below where its sub-replica 2 starts.
    EXPECT_EQ(linhas(*copia), QStringList({u8("3/0/4/") + intervalos}));
    EXPECT_EQ(linhas(conn()), QStringList({u8("1/0/4/SmallInt=1..199;Int=100001..119999999"), u8("3/0/0/") + intervalos}));
    EXPECT_EQ(conta(conn(), u8("SELECT Replicação FROM Unidades WHERE Código = 3")), 1023);
    // SetUp read this state before the copy existed, so a stale value would show here.
    EXPECT_TRUE(Funcoes::Unidade_Replicacao().Replicado);
    EXPECT_EQ(Funcoes::Unidade_Replicacao().Unidade, 1);

    // one secret on both sides; the copy keeps no other replica's
    const QByteArray segredo = ChavesDasReplicacoes::Chave(3, 0);
    EXPECT_EQ(segredo.size(), ChavesDasReplicacoes::Tamanho);
    EXPECT_EQ(ChavesDasReplicacoes::Chave(3, 0, copia.get()), segredo);
    EXPECT_TRUE(ChavesDasReplicacoes::Chave(5, 0, copia.get()).isEmpty());
    EXPECT_FALSE(ChavesDasReplicacoes::Chave(5, 0).isEmpty());

    // the copy numbers above the owner's rows, in its unit, and leaves the registers alone
    const QString lanca = u8("INSERT INTO Lançamentos (Unidade) VALUES (%1) RETURNING Código");
    EXPECT_EQ(copia->Select(lanca.arg(3)).rows.first().first().toLongLong(), 300000001);
    EXPECT_EQ(recusa([&] { copia->Execute(lanca.arg(5)); }), u8("Desculpe, só é permitido operações na unidade 3."));
    EXPECT_EQ(recusa([&] { copia->Execute(u8("UPDATE Unidades SET Nome = 'X'")); }),
              u8("Desculpe, operação exclusiva do banco de dados proprietário."));
    EXPECT_EQ(recusa([&] { copia->Execute(u8("INSERT INTO Lançamentos (Código, Unidade) VALUES (5, 3)")); }),
              u8("Desculpe, identificador 5 fora do intervalo permitido Lançamentos: 300000001..399999999."));
    // the owner numbers in its own range from now on
    EXPECT_EQ(conn().Select(lanca.arg(1)).rows.first().first().toLongLong(), 100001);
    // Closes the copy so that this test does not hold it open during the second attempt or the
    // drop in TearDown.
    copia.reset();

    // a second one of the same name stops before copying anything
    try {
        // Verifica is not called first, so the expected message is the one about the existing name
        // and not the one about criteria already used, although the unit's mask is 1023 by now.
        T_dlReplica_Criar::Cria(3, false, 0);
        ADD_FAILURE() << "criou de novo";
    } catch (const Exception &e) {
        EXPECT_EQ(T_dlReplica_Criar::MensagemDeFalha(e),
                  u8("Erro: Não é possível criar a replicação, o banco de dados [%1] já existe.").arg(replica));
    }
}

// The dialog as the operator uses it: the head office's own sub-replica 2.
TEST_P(dlReplica_CriarDb, ODialogoCriaASubReplicaDaMatriz)
{
    bool exportou = false;
    // Stands in for the export window, which would otherwise have to be driven too. Returning
    // false also shows that a declined export does not undo the creation.
    T_dlReplica_Criar::ExportacaoCompleta = [&] {
        exportou = true;
        return false;   // closed without OK
    };
    ScriptedMessageBoxes &boxes = ScriptedMessageBoxes::current();
    T_dlReplica_Criar dialogo;
    bool mostrado = false;
    QTimer starter;
    starter.setInterval(5);
    // exec blocks until the dialog closes, so the operator's steps run from this timer inside the
    // dialog's own event loop. It tries again every 5 ms until the dialog is the active modal
    // window.
    QObject::connect(&starter, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != &dialogo || !dialogo.isVisible()) return;
        // Stopped before anything else, because the waits below process events and would let the
        // timer enter these steps a second time.
        starter.stop();
        mostrado = true;
        dialogo.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialogo)) ADD_FAILURE() << "the window never became active";
        EXPECT_TRUE(dialogo.edSubReplicacao->isEnabled());
        dialogo.lcUnidade->setFocus(Qt::OtherFocusReason);
        Teclado::Digita(u8("M"));   // MATRIZ
        EXPECT_EQ(dialogo.lcUnidade->currentText(), u8("MATRIZ"));
        dialogo.edSubReplicacao->setFocus(Qt::OtherFocusReason);
        dialogo.edSubReplicacao->selectAll();
        Teclado::Digita(u8("2"));
        // Tab leaves the field so that the typed number is taken over; a programmatic click on OK
        // does not move the focus by itself.
        Teclado::Pressiona(Qt::Key_Tab);
        dialogo.buOK->click();
        // A dialog still visible after the click was refused. It has to be rejected here, or exec
        // would not return until the time limit.
        if (dialogo.isVisible()) {
            ADD_FAILURE() << "o diálogo ficou aberto: " << boxes.texts().join(u8(" | ")).toStdString();
            dialogo.reject();
        }
    });
    starter.start();
    // Last resort when the steps never run: it ends exec after 60 seconds, and the assertion on
    // mostrado then reports the reason.
    QTimer::singleShot(60000, &dialogo, [&] { dialogo.reject(); });
    dialogo.exec();
    ASSERT_TRUE(mostrado);
    const QString replica = nome() + u8("_012");
    // NomeCriado can be a path or a bare database name; taking the base name makes both comparable
    // with the expected one.
    EXPECT_EQ(QFileInfo(dialogo.NomeCriado).completeBaseName(), replica);
    EXPECT_TRUE(exportou);
    EXPECT_EQ(boxes.texts(), QStringList({u8("Réplica criada com sucesso com o nome de [%1].").arg(dialogo.NomeCriado),
                                          u8("É recomendável que após a criação de uma nova réplica os dados sejam exportados.")}));
    // Only bit 2 is set, 1 << 2 = 4, so the head office can still create its other sub-replicas.
    EXPECT_EQ(conta(conn(), u8("SELECT Replicação FROM Unidades WHERE Código = 1")), 4);
    auto copia = abre(replica);
    // Unit 1 followed by sub-replica 2 gives the prefix 12: 1201..1299 and 120000001..129999999,
    // right after the owner's own 119999999.
    EXPECT_EQ(copia->Select(u8("SELECT Parâmetros FROM Replicações")).rows.first().first().toString(),
              u8("SmallInt=1201..1299;Int=120000001..129999999"));
}

INSTANTIATE_ENGINES(dlReplica_CriarDb);
