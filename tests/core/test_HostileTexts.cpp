// Texts an operator, a file or a peer may bring that have broken systems before: quotes,
// backslashes, NUL characters, emoji at a column's cut, very long texts, filters nested without
// end, settings keys that would read back as other keys. Each is stored and read back exactly,
// or refused in words, and nothing else changes: another row of the table and the local settings
// file stay as they were.

#include "SchemaDatabase.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"

#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

const QString Emoji = QString::fromUtf8("\xF0\x9F\x8D\xBA");   // one character, two UTF-16 units

} // namespace

class HostileTexts : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        conn().Execute(q("INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS')"));
        // Product 1 takes the hostile texts; product 2 is the canary that must never change.
        conn().Execute(q("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Observações) "
                         "VALUES (1, 'ALVO', 'P', 1, 'UN', 'UN', 'antes')"));
        conn().Execute(q("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Observações) "
                         "VALUES (2, :D, 'P', 1, 'UN', 'UN', :O)"),
                       {q("CANÁRIO O'Brien \\ \"x\""), q("não muda")});
        Funcoes::WriteLocalConfig(q("Geral"), q("Canário"), q("a=b [x] ; y"));
    }

    // A whole row of Produtos as one text, to see that it did not change.
    QString produto(int codigo)
    {
        QStringList values;
        for (const QVariant &v : conn().Select(q("SELECT * FROM Produtos WHERE Código = :C"), {codigo}).rows.value(0))
            values << (v.isNull() ? q("<nulo>") : v.toString());
        return values.join(u'|');
    }
    QByteArray arquivoDeConfiguracoes()
    {
        QFile f(Funcoes::ConfigIniFile()->FileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<sem arquivo>");
    }

    // The product's column through the system's UPDATE builder (bound values), read back.
    static QString ligado(const QString &coluna, const QString &texto)
    {
        DataBase::UpdateQuery(q("Produtos"), q("Código"), 1, coluna, texto);
        return Funcoes::VarAsString(DataBase::LookupQuery(q("Produtos"), q("Código"), 1, coluna));
    }
    // The same through the system's literal quoting, pasted into the statement text.
    static QString literal(const QString &coluna, const QString &texto)
    {
        DataBase::ExecSQL(q("UPDATE Produtos SET %1 = %2 WHERE Código = 1").arg(coluna, DataBase::SrvQuotedStr(texto)));
        return Funcoes::VarAsString(DataBase::LookupQuery(q("Produtos"), q("Código"), 1, coluna));
    }
    // The literal through a connection opened after the database was told to read backslashes
    // in quotes as escapes (PostgreSQL's old default; SQLite never does).
    QString literalNumBancoQueEscapa(const QString &texto)
    {
        if (!isPostgres()) return literal(q("Observações"), texto);
        const QString banco = conn().Catalog();
        conn().Execute(q("ALTER DATABASE %1 SET standard_conforming_strings = off").arg(banco));
        EXPECT_TRUE(Funcoes::VarAsString(DataBase::ResultQuery(
                        q("SELECT array_to_string(S.setconfig, ',') FROM pg_db_role_setting S "
                          "INNER JOIN pg_database D ON D.oid = S.setdatabase WHERE D.datname = current_database()")))
                        .contains(q("standard_conforming_strings=off")));
        auto outra = db().connect();
        TConnection::SetDefault(outra.get());
        QString lido;
        try {
            lido = literal(q("Observações"), texto);
        } catch (...) {
            TConnection::SetDefault(&conn());
            conn().Execute(q("ALTER DATABASE %1 RESET standard_conforming_strings").arg(banco));
            throw;
        }
        TConnection::SetDefault(&conn());
        conn().Execute(q("ALTER DATABASE %1 RESET standard_conforming_strings").arg(banco));
        return lido;
    }
    static QString filtro(const QString &texto)
    {
        TQuery consulta;
        consulta.SetSQL(q("SELECT Código, Descrição FROM Produtos"));
        consulta.Open();
        consulta.SetFilter(texto);
        consulta.SetFiltered(true);
        return QString::number(consulta.RecordCount());
    }
    static QString chaveLocal(const QString &chave)
    {
        Funcoes::WriteLocalConfig(q("Geral"), chave, q("1"));
        return Funcoes::ReadLocalConfig(q("Geral"), chave, "<não gravada>");
    }
};

// One hostile input per row: stored and read back as `lido`, or refused with a message that
// holds every fragment of `recusa`.
TEST_P(HostileTexts, AreStoredExactlyOrRefusedInWordsAndNothingElseChanges)
{
    struct Caso {
        const char *nome;
        QString entrada;
        std::function<QString(const QString &)> grava;   // stores the input, returns what reads back
        QString lido;
        QStringList recusa;
    };
    const auto peloValorLigado = [](const QString &coluna) { return [coluna](const QString &t) { return ligado(coluna, t); }; };
    const auto peloLiteral = [](const QString &coluna) { return [coluna](const QString &t) { return literal(coluna, t); }; };

    const QString aspas = q("O'Brien disse ''oi'' e \"tchau\"'; DELETE FROM Produtos; --");
    const QString barras = q("C:\\novo\\' OR 1=1; --\\");
    const QString nul = q("antes") + QChar(0) + q("depois");
    const QString corte = QString(49, u'm') + Emoji + q("resto");   // the emoji is character 50 of 50
    QString megabyte;
    for (int i = 0; megabyte.size() < 1024 * 1024; ++i) megabyte += q("linha %1: ação 'aspas' \\ barra\n").arg(i);
    const QString longo = QString(51, u'x');   // Descrição holds 50
    const QString aninhado = QString(20000, u'(') + q("Código = 1") + QString(20000, u')');

    // What an over-long text does where no writer cut it first: PostgreSQL refuses it, SQLite,
    // which does not hold texts to their declared length, keeps it whole. (The records writers cut their texts with CortaTexto; that an
    // emoji at their cut stays whole is shown with the writers, whose module these tests do
    // not link.)
    const QStringList recusaSeLongo =
        isPostgres() ? QStringList{q("um texto é mais longo do que o seu campo permite")} : QStringList{};
    const std::vector<Caso> casos = {
        {"aspas simples e duplas, valor ligado", aspas, peloValorLigado(q("Observações")), aspas, {}},
        {"aspas simples e duplas, literal do sistema", aspas, peloLiteral(q("Observações")), aspas, {}},
        {"barras invertidas, valor ligado", barras, peloValorLigado(q("Observações")), barras, {}},
        {"barras invertidas, literal, banco que lê barras como escape", barras,
         [this](const QString &t) { return literalNumBancoQueEscapa(t); }, barras, {}},
        {"caractere nulo, valor ligado", nul, peloValorLigado(q("Observações")), {}, {q("Observações"), q("tem um caractere nulo")}},
        {"emoji no corte da coluna, cortado por CortaTexto", corte,
         [&](const QString &t) { return ligado(q("Descrição"), Funcoes::CortaTexto(t, 50)); }, QString(49, u'm') + Emoji, {}},
        {"texto de 1 MB numa coluna de texto longo", megabyte, peloValorLigado(q("Observações")), megabyte, {}},
        {"texto maior que a coluna, sem corte", longo, peloValorLigado(q("Descrição")), longo, recusaSeLongo},
        {"filtro com 20.000 parênteses aninhados", aninhado, filtro, {}, {q("aninhados demais")}},
        {"filtro com 20.000 NOT aninhados", q("NOT ").repeated(20000) + q("Código = 2"), filtro, {}, {q("aninhados demais")}},
        {"chave de configuração local com '='", q("a=b"), chaveLocal, {}, {q("não pode ser gravada")}},
        {"chave de configuração local com quebra de linha", q("x\n[Outra]\ny"), chaveLocal, {}, {q("não pode ser gravada")}},
        {"chave de configuração local com '['", q("[Seção]"), chaveLocal, {}, {q("não pode ser gravada")}},
    };

    const QString canario = produto(2);
    const QByteArray configuracoes = arquivoDeConfiguracoes();
    ASSERT_FALSE(canario.isEmpty());
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString alvo = produto(1);
        QString lido, recusa = NoError;
        try {
            lido = c.grava(c.entrada);
        } catch (const Exception &e) {
            recusa = e.message();
        }
        if (c.recusa.isEmpty()) {
            EXPECT_EQ(recusa, NoError);
            EXPECT_EQ(lido.size(), c.lido.size());
            EXPECT_TRUE(lido == c.lido) << "lido: " << qPrintable(lido.left(200));
        } else {
            EXPECT_NE(recusa, NoError) << "aceito, lido: " << qPrintable(lido.left(200));
            EXPECT_FALSE(recusa.trimmed().isEmpty());
            for (const QString &fragmento : c.recusa) EXPECT_TRUE(recusa.contains(fragmento)) << qPrintable(recusa);
            EXPECT_EQ(produto(1), alvo) << "a recusa mudou o produto";
        }
        EXPECT_FALSE(conn().InTransaction());
        EXPECT_EQ(produto(2), canario) << "o canário mudou";
        EXPECT_EQ(arquivoDeConfiguracoes(), configuracoes) << "o arquivo de configurações mudou";
    }
    // The connection the rows ran on still reads and writes as before.
    EXPECT_EQ(ligado(q("Observações"), q("fim")), q("fim"));
}

INSTANTIATE_ENGINES(HostileTexts);
