/*
 * Carries replication packages between two real databases, a head office (unit 1) and a branch
 * (unit 3), and checks what arrives, what is refused and what is undone. The fixture builds both
 * sides with one shared secret. Its usa switches the process-wide default connection, local
 * computer and configuration, and Exporta and Importa then act for the side chosen last. Since
 * exporta leaves the exporting side chosen, a test must switch before it imports. The refusal
 * cases damage copies of one good package and sign most of them again with assina, so that the
 * checks behind the signature are reached too.
 */
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "TestHelpers.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/ChaveDaInstalacao.h"
#include "core/db/ChavesDasReplicacoes.h"
#include "core/db/DataBase.h"
#include "core/db/GuardasDaReplicacao.h"
#include "core/values/Currency.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"
#include "security/FuncoesReplicacao.h"
#include "security/PacoteDaReplicacao.h"
#include "security/dlReplica_Exportar.h"
#include "security/dlReplica_Importar.h"
#include "shell/DBControls.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QMessageAuthenticationCode>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Key ranges by integer type, written as low..high. The low end belongs to the range: the branch's
// first launch gets exactly 300000001.
const QString kFaixaMatriz = QStringLiteral("SmallInt=1..199;Int=100001..119999999");
const QString kFaixa3 = QStringLiteral("SmallInt=3001..3999;Int=300000001..399999999");

// A file that cannot be opened gives the same empty array as an empty file, so a caller that
// depends on the contents has to assert on something found in them, as troca does.
QByteArray leTudo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The assertion returns from this helper only. The caller runs on with a failure recorded, and the
// macro needs the function to return void.
void grava(const QString &caminho, const QByteArray &dados)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(dados);
}

// Writes a manifest over the files of a folder as a sender holding Chave would: what a branch
// that keeps its own secret could send.
void assina(const QString &pasta, int unidade, int publicacao, const QByteArray &chave)
{
    // The date is copied from the information file as it stands on disk, so a case that edits that
    // file or a table must do so before signing.
    const QByteArray info = leTudo(pasta + PacoteDaReplicacao::ArquivoDeInformacoes);
    QString data;
    for (const QString &l : QString::fromUtf8(info).split(u'\n'))
        if (l.startsWith(QStringLiteral("Data="))) data = l.mid(5);
    // The unit and publication come from the arguments, not from the information file; a case that
    // claims another unit has to change both, as the one with unit 7 does.
    QString corpo = QStringLiteral("[PACOTE]\nUnidade=%1\n").arg(unidade) + u8("Publicação=%1\n").arg(publicacao)
                    + QStringLiteral("Data=") + data + u'\n';
    QDirIterator it(pasta, {QStringLiteral("*.zqi")}, QDir::Files);
    while (it.hasNext()) {
        const QString arquivo = it.next();
        const QString nome = QFileInfo(arquivo).fileName();
        // The folder is a copy of a good package and may still hold its manifest, which is about
        // to be rewritten and cannot contain its own hash.
        if (nome == PacoteDaReplicacao::ArquivoDoManifesto) continue;
        corpo += QStringLiteral("Arquivo=") + nome + u';'
                 + QString::fromLatin1(QCryptographicHash::hash(leTudo(arquivo), QCryptographicHash::Sha256).toHex()) + u'\n';
    }
    // The signature covers the exact UTF-8 bytes of the body, up to and including the last line
    // break, but not the signature line itself. For unit 3, publication 0, that line reads
    // "Assinatura=3.0;" followed by 64 hexadecimal digits.
    const QByteArray b = corpo.toUtf8();
    const QByteArray mac = QMessageAuthenticationCode::hash(b, chave, QCryptographicHash::Sha256).toHex();
    grava(pasta + PacoteDaReplicacao::ArquivoDoManifesto,
          b + "Assinatura=" + QByteArray::number(unidade) + "." + QByteArray::number(publicacao) + ";" + mac + "\n");
}

// Copies one level of files, without subfolders. Para must end in a slash because names are
// appended directly, and it should be new, since QFile::copy does not overwrite.
void copiaPasta(const QString &de, const QString &para)
{
    QDir().mkpath(para);
    for (const QFileInfo &f : QDir(de).entryInfoList(QDir::Files)) QFile::copy(f.filePath(), para + f.fileName());
}

// The head office (the test's default database) and its replica of unit 3 (a second database
// as the creation leaves it: the registers, computer 0, its own Replicações row and the
// replica's secret, which the head office keeps too).
class PacoteDaReplicacaoDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // When the base class skips, matriz_ stays null, and TearDown relies on that to leave the
        // connections alone.
        if (IsSkipped()) return;
        ScriptedMessageBoxes::install();
        matriz_ = &conn();
        ASSERT_TRUE(pasta_.isValid());
        segredo_ = ChavesDasReplicacoes::Nova();

        conn().Execute(u8("INSERT INTO Unidades (Código, Nome) VALUES (3, 'LOJA 3: CENTRO/SUL')"));
        // Unit 5 exists so that a launch moved to it in the refusal cases names a real unit and
        // must be refused for its owner, not for a missing row.
        conn().Execute(u8("INSERT INTO Unidades (Código, Nome) VALUES (5, 'LOJA 5')"));
        conn().Execute(u8("INSERT INTO Computadores (Código, Descrição, Computador, Unidade) VALUES (0, '(GERAL)', '(GERAL)', 1)"));
        // In both databases Status 4 goes with the row of the database's own unit; the head
        // office's row for the replica has 0.
        conn().Execute(u8("INSERT INTO Replicações (Unidade, Publicação, Status, Parâmetros) VALUES (1, 0, 4, :P)"), {kFaixaMatriz});
        conn().Execute(u8("INSERT INTO Replicações (Unidade, Publicação, Status, Parâmetros) VALUES (3, 0, 0, :P)"), {kFaixa3});
        // The same secret is stored on both sides: the branch signs with it and the head office
        // checks the signature with it.
        ChavesDasReplicacoes::Guarda(3, 0, segredo_, &conn());
        conn().Execute(u8("INSERT INTO Categorias (Código, Descrição) VALUES (7, 'BEBIDAS')"));
        conn().Execute(u8("INSERT INTO Clientes (Código, Nome) VALUES (100001, 'JOÃO')"));
        conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Usuário) VALUES (100001, 'ANA', 1)"));
        // The setting mixes a password with a harmless server name; the secrets test expects the
        // first to stay out of the package and the second to travel.
        conn().Execute(u8("INSERT INTO Computadores_Configs (Computador, Chave, ValorString) VALUES (0, :C, :V)"),
                       {u8("\\CONFIGURAÇÕES\\EMAIL"),
                        QStringLiteral("Remetente_Email=a@b.c;Servidor_Senha=SEGREDOANTIGO;Servidor_SMTP=smtp.b.c")});
        chaveDaInstalacao_ = QString::fromLatin1(ChaveDaInstalacao::Chave().toHex());

        filialDb_ = std::make_unique<TestDatabase>(GetParam());
        filial_ = filialDb_->connect();
        CreateSchema(*filial_, GetParam());
        filial_->Execute(u8("INSERT INTO Unidades (Código, Nome) VALUES (1, 'MATRIZ')"));
        filial_->Execute(u8("INSERT INTO Unidades (Código, Nome) VALUES (3, 'LOJA 3: CENTRO/SUL')"));
        filial_->Execute(u8("INSERT INTO Computadores (Código, Descrição, Computador, Unidade) VALUES (0, '(GERAL)', '(GERAL)', 1)"));
        // Computer 31 is the one usa makes local for the branch. The head office does not know it,
        // so its row there can only come from an import.
        filial_->Execute(u8("INSERT INTO Computadores (Código, Descrição, Computador, Unidade) VALUES (31, 'CAIXA', 'CAIXA', 3)"));
        filial_->Execute(u8("INSERT INTO Replicações (Unidade, Publicação, Status, Parâmetros) VALUES (3, 0, 4, :P)"), {kFaixa3});
        ChavesDasReplicacoes::Guarda(3, 0, segredo_, filial_.get());
    }
    void TearDown() override
    {
        // The default connection must point at the head office again before the branch's is
        // destroyed, or it would be left dangling. The connection then goes before the database it
        // is open on.
        if (matriz_) usa(*matriz_);
        filial_.reset();
        filialDb_.reset();
        SchemaDatabaseTest::TearDown();
    }
    // Makes one of the two databases the current side for all code that uses the default
    // connection. The connection changes first, so that configuration and unit read afterwards
    // belong to the new side and nothing cached from the other remains.
    void usa(TConnection &c)
    {
        TConnection::SetDefault(&c);
        Funcoes::SetComputadorLocal(&c == matriz_ ? 1 : 31);
        Funcoes::ResetConfig();
        Funcoes::Unidade_Replicacao(true);
    }
    void comoMatriz() { usa(*matriz_); }
    void comoFilial() { usa(*filial_); }

    // A day of sales at the branch: launches numbered by the branch's own range.
    QList<qint64> vendeNaFilial(int quantas)
    {
        // The branch stays the current side after the sales, so a test that goes on at the head
        // office has to call comoMatriz.
        comoFilial();
        // Sets the numbering for unit 3, publication 0, before the inserts. It continues rather
        // than restarts: after five sales, 300000001 to 300000005, the next call's first launch is
        // 300000006.
        DataBase::RestoreIdentity(true, 3, 0);
        QList<qint64> codigos;
        for (int i = 0; i < quantas; ++i)
            codigos << DataBase::InsertReturningID(u8("INSERT INTO Lançamentos (Tipo, Unidade, Memorando) VALUES (16, 3, :M)"),
                                                   QStringLiteral("VENDA %1").arg(i), u8("Código"));
        return codigos;
    }
    // Exports as the side that owns the connection and leaves that side current. The folder
    // returned lies below the given path, is named after unit, publication and unit name, and ends
    // in a slash, so file names can be appended to it.
    QString exporta(TConnection &c, const QString &subpasta)
    {
        usa(c);
        PacoteDaReplicacao::TExportacao e;
        e.Caminho = pasta_.filePath(subpasta);
        return PacoteDaReplicacao::Exporta(e).Pasta;
    }
    // Counts on the connection passed in, whichever side is current. The table name goes into the
    // statement as it is, so it must be a plain literal.
    qint64 conta(TConnection &c, const QString &tabela)
    {
        return c.Select(QStringLiteral("SELECT COUNT(*) FROM ") + tabela).rows.first().first().toLongLong();
    }

    // Borrowed from the base fixture, not owned; null when the test was skipped.
    TConnection *matriz_ = nullptr;
    // Declared before filial_ so that, with members destroyed in reverse order, the connection is
    // closed before its database goes.
    std::unique_ptr<TestDatabase> filialDb_;
    std::unique_ptr<TConnection> filial_;
    // Holds the packages of one test and is deleted with the fixture.
    QTemporaryDir pasta_;
    QByteArray segredo_;
    QString chaveDaInstalacao_;
};

TEST_P(PacoteDaReplicacaoDb, RegistersGoToTheBranchAndADayOfSalesComesBack)
{
    // The head office keeps its numbering in its own range, as its replication's creation left it.
    for (const GuardasDaReplicacao::TIdentidade &t : GuardasDaReplicacao::Identidades(*matriz_)) {
        // Each identity gets the owner's range for its own integer type. The check further down
        // that the head office's next launch lies between 100001 and 119999999 depends on these
        // guards.
        const GuardasDaReplicacao::TIntervalos dono = GuardasDaReplicacao::IntervalosDoProprietario();
        GuardasDaReplicacao::CriaGuardaDeIntervalo(*matriz_, t, t.SmallInt ? dono.SmallInt : dono.Int, true);
    }
    // Registers that point at each other in a ring: whatever order they come in, one of them
    // arrives before the row it points at.
    conn().Execute(u8("INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Fornecedor) VALUES (5, 'CONVÊNIO', 'CV', 100001)"));
    conn().Execute(u8("INSERT INTO PlanosDePagamento (Código, Descrição, FormaDePagamento) VALUES (5, 'CONVÊNIO 30', 5)"));
    // Closes the ring: form 5 points at supplier 100001, plan 5 at form 5, and now the supplier at
    // plan 5. It has to be an update, because the supplier was inserted before the plan existed.
    conn().Execute(u8("UPDATE Fornecedores SET PlanoDePagamento = 5 WHERE Código = 100001"));

    // The head office's registers reach the branch.
    const QString registros = exporta(*matriz_, QStringLiteral("saida"));
    EXPECT_TRUE(registros.endsWith(u8("/1.0 (MATRIZ)/"))) << qPrintable(registros);
    comoFilial();
    const auto paraFilial = PacoteDaReplicacao::Importa(registros);
    EXPECT_EQ(conta(*filial_, QStringLiteral("Categorias")), 1);
    EXPECT_EQ(filial_->Select(u8("SELECT Nome FROM Fornecedores WHERE Código = 100001")).rows.value(0).value(0).toString(),
              QStringLiteral("ANA"));
    EXPECT_GT(paraFilial.Contagem.Incluidos, 0);
    // The link that closes the ring has arrived as well, so a reference to a row that comes later
    // in the package is not lost.
    EXPECT_EQ(filial_->Select(u8("SELECT PlanoDePagamento FROM Fornecedores WHERE Código = 100001")).rows.value(0).value(0).toInt(), 5);
    // A replica keeps the date of the head office's last package in its own row.
    EXPECT_FALSE(filial_->Select(u8("SELECT Importação_Data FROM Replicações WHERE Unidade = 3")).rows[0][0].isNull());

    // A day of sales goes back.
    const QList<qint64> vendas = vendeNaFilial(5);
    EXPECT_EQ(vendas.first(), 300000001);
    const QString movimento = exporta(*filial_, QStringLiteral("volta"));
    // The unit is called "LOJA 3: CENTRO/SUL"; the colon and the slash are dropped, since a slash
    // would split the folder name in two.
    EXPECT_TRUE(movimento.endsWith(u8("/3.0 (LOJA 3 CENTROSUL)/"))) << qPrintable(movimento);
    comoMatriz();
    const qint64 antes = conta(*matriz_, u8("Lançamentos"));
    const auto r = PacoteDaReplicacao::Importa(movimento);
    EXPECT_EQ(conta(*matriz_, u8("Lançamentos")), antes + 5);
    EXPECT_GE(r.Contagem.Incluidos, 5);
    // Verified rows include the inserted ones, so this count can never be the smaller.
    EXPECT_GE(r.Contagem.Verificados, r.Contagem.Incluidos);
    EXPECT_EQ(r.Unidade, 3);
    const QVariant carimbo = matriz_->Select(u8("SELECT Importação_Data FROM Replicações WHERE Unidade = 3")).rows[0][0];
    // The dates are in days, so 1e-7 allows about 9 milliseconds for what the column rounds off.
    EXPECT_NEAR(Funcoes::VarAsDateTime(carimbo).value(), r.Data.value(), 1e-7);
    // The branch's launches keep their keys.
    EXPECT_EQ(matriz_->Select(u8("SELECT MIN(Código) FROM Lançamentos WHERE Unidade = 3")).rows[0][0].toLongLong(), 300000001);
    // The head office goes on numbering inside its own range, below the branch's launches.
    EXPECT_TRUE(r.AvisoDeNumeracao.isEmpty()) << qPrintable(r.AvisoDeNumeracao);
    // The import wrote explicit keys up to 300000005. If they had pulled the identity along, this
    // insert would get 300000006 instead of a number in the head office's range.
    const qint64 proximo = DataBase::InsertReturningID(u8("INSERT INTO Lançamentos (Tipo, Unidade) VALUES (16, 1)"), {},
                                                       u8("Código"));
    EXPECT_GE(proximo, 100001);
    EXPECT_LE(proximo, 119999999);
    EXPECT_EQ(matriz_->Select(u8("SELECT Tipo FROM Lançamentos WHERE Código = :C"), {proximo}).rows.size(), 1);
    // The branch continues in its own range.
    EXPECT_EQ(vendeNaFilial(1).first(), 300000006);

    // A second import of the same package only verifies.
    comoMatriz();
    // The package carries the very date already stamped on the replica's row; only an earlier date
    // is refused, so an equal one passes.
    const auto outra = PacoteDaReplicacao::Importa(movimento);
    EXPECT_EQ(outra.Contagem.Incluidos, 0);
    EXPECT_EQ(outra.Contagem.Atualizados, 0);
    EXPECT_EQ(outra.Contagem.Verificados, r.Contagem.Verificados);
}

TEST_P(PacoteDaReplicacaoDb, AnOlderPackageIsRefusedAndANewerHeadOfficeRowIsKept)
{
    vendeNaFilial(2);
    // Puts the branch's version of this launch one day back, which leaves room for a head-office
    // edit on either side of it.
    filial_->Execute(u8("UPDATE Lançamentos SET DataDeEdição = :D WHERE Código = 300000001"),
                     {QVariant::fromValue(TDateTime::now() - 1.0)});
    const QString velho = exporta(*filial_, QStringLiteral("velho"));
    // Keeps the dates of the two packages apart, so that one is clearly the older.
    QThread::msleep(30);
    const QString novo = exporta(*filial_, QStringLiteral("novo"));
    comoMatriz();
    PacoteDaReplicacao::Importa(novo);
    try {
        PacoteDaReplicacao::Importa(velho);
        // FAIL records the failure and returns; by default it throws nothing, so the catch below
        // does not swallow it.
        FAIL() << "an older package was imported";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(u8("é anterior ao último importado"))) << e.what();
    }
    // The head office edits a launch of the branch later than the package's version: an import
    // of that package keeps the head office's row; an older edit at the head office gives way.
    struct Caso {
        const char *what;
        double dias;   // the head office's edit date, relative to now
        const char *memorando;
    };
    // The package's version was edited at now minus 1 day. An edit at plus 1 is later and MATRIZ
    // stays; one at minus 2 is earlier and the package's VENDA 0 comes back.
    for (const Caso &c : {Caso{"newer at the head office", +1.0, "MATRIZ"}, Caso{"older at the head office", -2.0, "VENDA 0"}}) {
        SCOPED_TRACE(c.what);
        matriz_->Execute(u8("UPDATE Lançamentos SET Memorando = 'MATRIZ', DataDeEdição = :D WHERE Código = 300000001"),
                         {QVariant::fromValue(TDateTime::now() + c.dias)});
        PacoteDaReplicacao::Importa(novo);
        EXPECT_EQ(matriz_->Select(u8("SELECT Memorando FROM Lançamentos WHERE Código = 300000001")).rows[0][0].toString(),
                  u8(c.memorando));
    }
}

TEST_P(PacoteDaReplicacaoDb, AnInclusionDateAMinuteApartUndoesTheWholePackage)
{
    vendeNaFilial(2);
    const QString pacote = exporta(*filial_, QStringLiteral("p"));
    comoMatriz();
    // The branch's own inclusion date is the reference; the head office's copy of the same key is
    // then placed a known number of seconds after it.
    const QVariant inclusao = filial_->Select(u8("SELECT DataDaInclusão FROM Lançamentos WHERE Código = 300000002")).rows[0][0];
    // The limit is one minute: at 30 seconds the two rows count as the same launch, at 61 they are
    // a conflict.
    for (const auto &[segundos, conflito] : {std::pair{30, false}, std::pair{61, true}}) {
        SCOPED_TRACE(segundos);
        // Clears what the previous round's import left, so that both rounds start alike. Inserting
        // the replica's row afresh also empties its import date; otherwise the check for no stamp
        // at the end would see the first round's.
        matriz_->Execute(u8("DELETE FROM Lançamentos"));
        matriz_->Execute(u8("DELETE FROM Computadores WHERE Código = 31"));
        matriz_->Execute(u8("DELETE FROM Replicações WHERE Unidade = 3"));
        matriz_->Execute(u8("INSERT INTO Replicações (Unidade, Publicação, Status, Parâmetros) VALUES (3, 0, 0, :P)"), {kFaixa3});
        matriz_->Execute(u8("INSERT INTO Lançamentos (Código, Tipo, Unidade, DataDaInclusão) VALUES (300000002, 16, 3, :D)"),
                         {QVariant::fromValue(Funcoes::VarAsDateTime(inclusao) + segundos / 86400.0)});
        if (!conflito) {
            PacoteDaReplicacao::Importa(pacote);
            // One launch is new, and 300000002 was matched with the row already there instead of
            // being added.
            EXPECT_EQ(conta(*matriz_, u8("Lançamentos")), 2);
            continue;
        }
        try {
            PacoteDaReplicacao::Importa(pacote);
            FAIL() << "the conflict passed";
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(
                u8("as datas de inclusão do registro \"Lançamentos:300000002\" possuem uma diferença superior a um minuto.")))
                << e.what();
        }
        // Nothing of the package stayed: not the other launch, not the tables before it, not the stamp.
        EXPECT_EQ(conta(*matriz_, u8("Lançamentos")), 1);
        // Computer 31 was deleted above, so a count of two means that the package's row for it was
        // undone too.
        EXPECT_EQ(conta(*matriz_, QStringLiteral("Computadores")), 2);
        EXPECT_TRUE(matriz_->Select(u8("SELECT Importação_Data FROM Replicações WHERE Unidade = 3")).rows[0][0].isNull());
    }
}

TEST_P(PacoteDaReplicacaoDb, RefusedPackagesChangeNothing)
{
    vendeNaFilial(3);
    comoFilial();
    filial_->Execute(u8("INSERT INTO Computadores_Configs (Computador, Chave, ValorString) VALUES (31, 'X', '1')"));
    // The plan exists on both sides, so the payment line below has a valid reference before and
    // after the import.
    for (TConnection *c : {matriz_, filial_.get()})
        c->Execute(u8("INSERT INTO PlanosDePagamento (Código, Descrição) VALUES (1, 'DINHEIRO')"));
    // The amount uses all four decimals of Currency, so any rounding on the way would show at the
    // end.
    filial_->Execute(u8("INSERT INTO Lançamentos_PlanosDePagamento (Lançamento, SP, PlanoDePagamento, ValorPago) "
                      "VALUES (300000001, 1, 1, 12.3456)"));
    const QString base = exporta(*filial_, QStringLiteral("base"));
    comoMatriz();
    const QString lanc = u8("Lançamentos.zqi");
    const QString linhas = u8("Lançamentos_PlanosDePagamento.zqi");
    // Replaces the first occurrence only. The assertion stops a case from passing on an undamaged
    // package when the export's wording changes.
    auto troca = [](const QString &pasta, const QString &arquivo, const QByteArray &de, const QByteArray &para) {
        QByteArray d = leTudo(pasta + arquivo);
        ASSERT_TRUE(d.contains(de)) << qPrintable(arquivo) << " " << de.constData();
        d.replace(d.indexOf(de), de.size(), para);
        grava(pasta + arquivo, d);
    };
    // Arquivo is the file the refusal must name, motivo a part of the reason it must give. Estraga
    // receives a folder path that ends in a slash.
    struct Caso {
        const char *what;
        std::function<void(const QString &pasta)> estraga;
        QString arquivo;
        const char *motivo;
    };
    const QByteArray seg = segredo_;
    // The first two cases are not signed again, so the manifest itself gives them away, and the
    // third is signed with a foreign key. From the unknown unit on, the replica's real secret is
    // used, so that a correct signature alone is seen not to be enough.
    const std::vector<Caso> casos = {
        {"a byte changed", [&](const QString &p) { troca(p, lanc, "VENDA 1", "VENDA 9"); }, lanc,
         "o conteúdo não confere com o manifesto"},
        {"no manifest", [](const QString &p) { QFile::remove(p + PacoteDaReplicacao::ArquivoDoManifesto); },
         PacoteDaReplicacao::ArquivoDoManifesto, "arquivo não encontrado"},
        {"another replica's key", [](const QString &p) { assina(p, 3, 0, ChavesDasReplicacoes::Nova()); },
         PacoteDaReplicacao::ArquivoDoManifesto, "a assinatura não confere com a chave desta réplica"},
        {"an unknown unit", [&](const QString &p) {
             troca(p, PacoteDaReplicacao::ArquivoDeInformacoes, "Unidade=3", "Unidade=7");
             assina(p, 7, 0, seg);
         },
         PacoteDaReplicacao::ArquivoDoManifesto, "a unidade 7, publicação 0, não é uma réplica conhecida"},
        {"a key outside the range", [&](const QString &p) {
             // 100000002 lies within the head office's own range, 100001..119999999, where a
             // branch's key could collide with one of the head office's launches.
             troca(p, lanc, "300000002", "100000002");
             assina(p, 3, 0, seg);
         },
         lanc, "o identificador 100000002 está fora do intervalo da unidade 3 (300000001..399999999)"},
        {"a payment line of a head-office launch", [&](const QString &p) {
             troca(p, linhas, u8("Lançamento='300000001'").toUtf8(), u8("Lançamento='100005'").toUtf8());
             assina(p, 3, 0, seg);
         },
         linhas, "o identificador 100005 está fora do intervalo da unidade 3"},
        {"another unit's launch", [&](const QString &p) {
             // The launch's key stays within unit 3's range, so only the unit column can cause the
             // refusal.
             troca(p, lanc, "Unidade='3'", "Unidade='5'");
             assina(p, 3, 0, seg);
         },
         lanc, "é da unidade 5, e o pacote é da unidade 3"},
        {"a computer-0 setting", [&](const QString &p) {
             troca(p, QStringLiteral("Computadores_Configs.zqi"), "Computador='31'", "Computador='0'");
             assina(p, 3, 0, seg);
         },
         QStringLiteral("Computadores_Configs.zqi"), "as configurações do computador 0"},
        {"malformed XML", [&](const QString &p) {
             // Takes away the closing tag and leaves an unfinished row in its place. The hash and
             // signature match these bytes, so the parser has to refuse them.
             troca(p, lanc, "</rs:data>", "<z:row");
             assina(p, 3, 0, seg);
         },
         lanc, "o conteúdo não é um arquivo de tabela válido"},
        {"a column named to break out of the statement", [&](const QString &p) {
             // The name is changed where the file declares its columns; it is refused by
             // comparison with the columns the live table has.
             troca(p, lanc, "name='PercentualDeDesconto'", "name='Nome) VALUES (1); --'");
             assina(p, 3, 0, seg);
         },
         lanc, "a coluna \"Nome) VALUES (1); --\" não existe na tabela Lançamentos"},
        {"a value of the wrong type", [&](const QString &p) {
             // declared as text, so that only the live column's type can refuse it
             QByteArray d = leTudo(p + lanc);
             // Finds the type declared for the column Tipo; 9 is the length of "dt:type='", so j
             // stands on the first character of the type and the replacement ends before the
             // closing quote.
             const qsizetype j = d.indexOf("dt:type='", d.indexOf("name='Tipo'")) + 9;
             d.replace(j, d.indexOf('\'', j) - j, "string");
             grava(p + lanc, d);
             troca(p, lanc, "Tipo='16'", "Tipo='dezesseis'");
             assina(p, 3, 0, seg);
         },
         lanc, "o valor \"dezesseis\" da coluna Tipo (registro 1) não é válido"},
    };
    // Condenses the head office's state into one line: row counts and the replica's import date.
    // It compares counts, not contents.
    const auto retrato = [&] {
        QStringList r;
        for (const char *t : {"Lançamentos", "Lançamentos_PlanosDePagamento", "Computadores", "Computadores_Configs", "Conexões"})
            r << QString::number(conta(*matriz_, u8(t)));
        r << matriz_->Select(u8("SELECT Importação_Data FROM Replicações WHERE Unidade = 3")).rows[0][0].toString();
        return r.join(u' ');
    };
    const QString antes = retrato();
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.what);
        const QString pasta = pasta_.filePath(QStringLiteral("caso%1/").arg(++n));
        // Each case damages its own fresh copy, so no damage carries over and the base stays good
        // for the import at the end.
        copiaPasta(base, pasta);
        c.estraga(pasta);
        try {
            PacoteDaReplicacao::Importa(pasta);
            // ADD_FAILURE does not return, so the remaining cases still run.
            ADD_FAILURE() << "the package was imported";
        } catch (const std::exception &e) {
            const QString m = QString::fromUtf8(e.what());
            EXPECT_TRUE(m.startsWith(u8("Desculpe, o pacote não pode ser importado. Arquivo \"") + c.arquivo + u8("\": ")))
                << e.what();
            EXPECT_TRUE(m.contains(u8(c.motivo))) << e.what();
        }
        EXPECT_EQ(retrato(), antes);
    }
    // The package itself was good.
    PacoteDaReplicacao::Importa(base);
    EXPECT_EQ(conta(*matriz_, u8("Lançamentos")), 3);
    EXPECT_EQ(conta(*matriz_, u8("Lançamentos_PlanosDePagamento")), 1);
    // amounts travel exactly
    EXPECT_EQ(matriz_->Select(u8("SELECT ValorPago FROM Lançamentos_PlanosDePagamento")).rows[0][0].value<Currency>().toString(),
              QStringLiteral("12.3456"));
}

TEST_P(PacoteDaReplicacaoDb, APackageCarriesNoSecretAndOnlyItsOwnerReadsIt)
{
    const QString p = exporta(*matriz_, QStringLiteral("segredos"));
    // The word struct is required here, because the function stat hides the type of the same name.
    struct stat s {};
    ASSERT_EQ(::stat(QFile::encodeName(p).constData(), &s), 0);
    // The mask leaves the permission bits alone: the owner may do everything in the folder, group
    // and others nothing.
    EXPECT_EQ(s.st_mode & 0777, 0700u);
    const QByteArray segredo = segredo_.toHex();
    for (const QFileInfo &f : QDir(p).entryInfoList(QDir::Files)) {
        SCOPED_TRACE(qPrintable(f.fileName()));
        ASSERT_EQ(::stat(QFile::encodeName(f.filePath()).constData(), &s), 0);
        EXPECT_EQ(s.st_mode & 0777, 0600u);
        const QByteArray d = leTudo(f.filePath());
        EXPECT_FALSE(d.contains(segredo));
        // Both sides are lowered because hexadecimal text could have been written in capitals.
        EXPECT_FALSE(d.toLower().contains(chaveDaInstalacao_.toLatin1().toLower()));
        EXPECT_FALSE(d.contains("SEGREDOANTIGO"));
    }
    // The mail settings themselves still travel.
    EXPECT_TRUE(leTudo(p + QStringLiteral("Computadores_Configs.zqi")).contains("Servidor_SMTP=smtp.b.c"));
    // Every exported row is marked.
    EXPECT_EQ(matriz_->Select(QStringLiteral("SELECT Status FROM Categorias")).rows[0][0].toInt() & 2, 2);
}

TEST_P(PacoteDaReplicacaoDb, AFailedExportLeavesNoInformationOrManifestBehind)
{
    // A good export first, into the folder the failing one will reuse, so that there are an
    // information file and a manifest to be removed.
    const QString p = exporta(*filial_, QStringLiteral("falha"));
    ASSERT_TRUE(QFileInfo::exists(p + PacoteDaReplicacao::ArquivoDeInformacoes));
    // the last table of the package cannot be read
    filial_->Execute(u8("ALTER TABLE TEFs RENAME TO TEFs_Antiga"));
    EXPECT_ANY_THROW(exporta(*filial_, QStringLiteral("falha")));
    // Were the old pair left in place, it would describe tables that the failed export may already
    // have rewritten.
    EXPECT_FALSE(QFileInfo::exists(p + PacoteDaReplicacao::ArquivoDeInformacoes));
    EXPECT_FALSE(QFileInfo::exists(p + PacoteDaReplicacao::ArquivoDoManifesto));
}

TEST_P(PacoteDaReplicacaoDb, TheDialogsExportAndImportAsTheOperatorTypesThePath)
{
    vendeNaFilial(2);
    comoFilial();
    auto &boxes = ScriptedMessageBoxes::current();
    // Must be queued before the dialog runs, since the question comes while the export call is
    // still blocking.
    boxes.answer(Funcoes::IDNO);   // do not open the folder
    const QString caminho = pasta_.filePath(QStringLiteral("dialogo"));
    // The call below blocks in the modal dialog's event loop, so the typing is scheduled
    // beforehand and runs once that loop turns.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<T_dlReplica_Exportar *>(QApplication::activeModalWidget());
        if (!d) return;
        d->activateWindow();
        if (!QTest::qWaitForWindowActive(d)) ADD_FAILURE() << "the window never became active";
        d->edCaminho->setFocus();
        d->edCaminho->selectAll();
        Teclado::Digita(caminho);
        Teclado::Pressiona(Qt::Key_F12);
        // Closes a dialog that F12 left open; without this the modal call would not return and the
        // test would hang.
        if (d->isVisible()) d->reject();
    });
    EXPECT_TRUE(dlReplica_Exportar::Replicacao_Exportar(true));
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_TRUE(boxes.shown().first().text.startsWith(u8("Processamento de exportação concluído com êxito."))) << qPrintable(boxes.texts().join(u'|'));
    // the path as typed, whatever the typing rules do to names and descriptions
    EXPECT_TRUE(QFileInfo(caminho).isDir()) << qPrintable(caminho);

    comoMatriz();
    // Drops the export's messages, so that the first one shown from here on belongs to the import.
    boxes.clear();
    QString status;
    // Built by hand from the unit, publication and shortened name, as an operator would type it,
    // not taken from the export's result.
    const QString pacote = caminho + u8("/3.0 (LOJA 3 CENTROSUL)/");
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<T_dlReplica_Importar *>(QApplication::activeModalWidget());
        if (!d) return;
        d->activateWindow();
        if (!QTest::qWaitForWindowActive(d)) ADD_FAILURE() << "the window never became active";
        d->edCaminho->setFocus();
        d->edCaminho->selectAll();
        Teclado::Digita(pacote);
        Teclado::Pressiona(Qt::Key_F12);
        // Read after F12 has been handled and before the dialog is closed, while the label still
        // shows the import's count.
        status = d->lbStatus->text();
        if (d->isVisible()) d->reject();
    });
    // Owned here and not by the exec call, so that Resultado can still be read after the dialog
    // has closed and compared with the status text.
    auto importar = std::make_unique<T_dlReplica_Importar>();
    importar->exec();
    EXPECT_EQ(conta(*matriz_, u8("Lançamentos")), 2);
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(boxes.shown().first().text, u8("Processamento de importação concluído com êxito!")) << qPrintable(boxes.texts().join(u'|'));
    EXPECT_TRUE(status.startsWith(QStringLiteral("%1 registros verificados").arg(importar->Resultado.Contagem.Verificados)))
        << qPrintable(status);
}

INSTANTIATE_ENGINES(PacoteDaReplicacaoDb);

} // namespace
