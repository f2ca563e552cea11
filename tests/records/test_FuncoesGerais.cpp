// Business helper routines: the helpers' answers on the schema database, the receipt text, the
// refusals of the cached look-ups, numeric codes that are not numbers, the single favourite,
// the completion of product rows from two workstations at once and the proposal of new codes.

#include "SchemaDatabase.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QElapsedTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace FuncoesGerais;

namespace {

// Runs the callable and turns its outcome into text, so a test can compare a refusal with
// EXPECT_EQ. Only Exception is caught. A call that succeeds gives "(no refusal)", which then shows
// up in the failed comparison instead of passing unnoticed.
template <typename F> QString refusal(F &&f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QStringLiteral("(no refusal)");
}

} // namespace

class FuncoesGeraisDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // The base SetUp only returns when it skips or fails, so this check keeps the rest from
        // running without a prepared database.
        if (IsSkipped() || HasFatalFailure()) return;
        Esvazia();
        // These four settings are global and the tests overwrite them. They are saved before any
        // test body runs and put back in TearDown, otherwise one test's mask or code range would
        // change the answers of the next.
        savedCliente_ = Constantes::FormatoDoCliente;
        savedFornecedor_ = Constantes::FormatoDoFornecedor;
        savedPrimeiro_ = Constantes::PrimeiroID;
        savedUltimo_ = Constantes::UltimoID;
    }
    void TearDown() override
    {
        Esvazia();
        FuncoesInfo::FinalizaFuncoesInfo();
        Constantes::FormatoDoCliente = savedCliente_;
        Constantes::FormatoDoFornecedor = savedFornecedor_;
        Constantes::PrimeiroID = savedPrimeiro_;
        Constantes::UltimoID = savedUltimo_;
        SchemaDatabaseTest::TearDown();
    }
    void exec(const char *sql, const QVariantList &params = {}) { conn().Execute(q(sql), params); }
    // Reads the first value of a query as an integer. It serves for COUNT(*) and also for a single
    // code, as the favourite test does.
    int count(const char *sql) { return Funcoes::VarAsInteger(DataBase::ResultQuery(q(sql))); }

    Constantes::TFormatoDoCodigo savedCliente_, savedFornecedor_;
    int savedPrimeiro_ = 0, savedUltimo_ = 0;
};

TEST_P(FuncoesGeraisDb, HelpersAnswerAsTheOperatorsReadThem)
{
    // Each pair is the answer got and the answer wanted, with integers turned into text so that
    // one table holds them all. Account levels end after 1, 3 and 5 digits here: "101" is level 1,
    // "10" stops inside a level and gives -1, and level 3 of "10101" lies past its end and gives
    // an empty text. Quantities in KG show three decimals, while UN shows no more than it needs,
    // rounded to four: 1.23456 becomes 1,2346. A quote inside a group filter is doubled.
    const std::vector<std::pair<QString, QString>> cases = {
        {QString::number(NivelDaConta(q("101"))), q("1")},
        {QString::number(NivelDaConta(q("10"))), q("-1")},
        {ExtraiNivel(q("10101"), 0), q("1")},
        {ExtraiNivel(q("10101"), 1), q("101")},
        {ExtraiNivel(q("10101"), 3), q("")},
        {DescricaoDaNatureza(-1, 2, true), q("Despesas")},
        {DescricaoDaNatureza(0, 2, true), q("s")},
        {DescricaoDaNatureza(1, 0, false), q("Crédito")},
        {DescricaoDaNaturezaPedidos(0, true), q("Cancelados/Inválidos")},
        {DescricaoDoTipo(17, false), q("mesa")},
        {DescricaoDoTipo(17, true), q("MS")},
        {QString::number(FormaDeAtendimento(10000)), q("8")},
        {QString::number(FormaDeAtendimento(0)), q("1")},
        {NumeroDoCheque2(1, 123, 45678, q("9"), {}, 1234, q("0")), q("001/0123 n° 0.045.678-9 cn 0.001.234-0")},
        {NumeroDoCheque2(237, 45, 1, q("X"), q("A"), 0, q("")), q("237/0045 n° 0.000.001-X A")},
        {FormatQde(q("KG"), true, 1.5), q("1,500 KG")},
        {FormatQde(q("UN"), false, 2.5), q("2,5")},
        {FormatQde(q("UN"), false, 1.23456), q("1,2346")},
        {CompleteAData(q("Entrega")), q("DataDaEntrega")},
        {CompleteAData(q("Vencimento")), q("DataDeVencimento")},
        {DescricaoDaAliquota(q("Sxx")), q("ISS")},
        {DescricaoDaAliquota(q("Z")), q("")},
        {Sexo_Descricao(2), q("Feminino")},
        {QString::number(PossuiEstoque(q("I"))) + QString::number(PossuiEstoque(q("S"))), q("10")},
        {CodigoDoProduto(QVariantList{7, 1234567, QString()}), q("0-000.001-234.567")},
        {CodigoDoProduto(QVariant(), q("ABC")), q("ABC")},
        {FiltraGrupo(q("Grupo"), q("O'X")), q("(Grupo = 'O''X')")},
        {DescricaoDoAtendimento(0), q("balcão")},
    };
    for (const auto &[got, want] : cases) EXPECT_EQ(got, want);
}

TEST_P(FuncoesGeraisDb, TwoItemReceiptEndsWithTheDischarge)
{
    // The account must exist, because the receipt prints its description, ALUGUEL, and not the
    // code 10101 that is passed in.
    exec("INSERT INTO Históricos (Código, Descrição, Nível, Analítico) VALUES ('10101', 'ALUGUEL', '10101', 1)");
    // One call for each item, 1 of 2 and then 2 of 2, joined by the caller. The opening words come
    // with the first item and the discharge closes the last, so the joined pieces must read as one
    // sentence with a semicolon between the receipts.
    const QString text = TextoDoRecibo2(1, 2, 1, 0, 5, q("10101"), 0, q("março"), 0, {}, {}, {})
                         + TextoDoRecibo2(2, 2, 1, 0, 6, {}, 0, {}, 0, {}, {}, {});
    EXPECT_TRUE(text.startsWith(q("Referente ao recebimento No. "))) << text.toStdString();
    EXPECT_TRUE(text.contains(q(" de ALUGUEL março; recebimento No. "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(q(".\nPelo que damos plena quitação."))) << text.toStdString();
}

TEST_P(FuncoesGeraisDb, FiltersAndMasksFollowTheReferenceRows)
{
    // Account 1 is a group (Analítico 0) with 10101 below it, while 20101 lies under another root
    // and must stay out of the group's filter.
    exec("INSERT INTO Históricos (Código, Descrição, Nível, Analítico) VALUES ('1', 'RECEITAS', '1', 0), "
         "('10101', 'VENDAS', '10101', 1), ('20101', 'ALUGUEL', '20101', 1)");
    // An analytic account is compared directly; a group becomes a sub-query on the level prefix.
    EXPECT_EQ(FiltraHistorico(q("Histórico"), q("10101")), q("(Histórico = '10101')"));
    EXPECT_EQ(FiltraHistorico(q("Histórico"), q("1")),
              q("(Histórico IN (SELECT Código FROM Históricos WHERE Nível LIKE '1%'))"));
    // Runs the group filter on the real table: '1' and '10101' match LIKE '1%' and '20101' does
    // not, so 2 rows. The group itself is among them.
    EXPECT_EQ(Funcoes::VarAsInteger(DataBase::ResultQuery(q("SELECT COUNT(*) FROM Históricos WHERE ")
                                                          + FiltraHistorico(q("Código"), q("1")))),
              2);
    exec("INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Máscara) VALUES (7, 'CARTÃO', 'CC', 3, "
         "'9999 9999')");
    // Form 7 lends its mask to the eight digits. Form 0 has no row here, so the number comes back
    // as it was given.
    EXPECT_EQ(MyCCNumero(7, q("12345678")), q("1234 5678"));
    EXPECT_EQ(MyCCNumero(0, q("12345678")), q("12345678"));

    // The format is cleared first, so that nothing left from the loaded settings mixes with what
    // the mask sets.
    Constantes::FormatoDoCliente = {};
    Constantes::MascaraToFormato(q("99.99"), Constantes::FormatoDoCliente);
    EXPECT_EQ(NumeroDoCliente(q("1234")), q("12.34"));
    // A code of "0" is not masked.
    EXPECT_EQ(NumeroDoCliente(q("0")), q("0"));
    Constantes::FormatoDoCliente.Numerico = true;
    // A numeric format uses a number mask instead of a digit mask: #,#00,000 asks for at least
    // five digits, so 1234 becomes 01.234 with the thousands point.
    Constantes::FormatoDoCliente.Mascara = q("#,#00,000");
    EXPECT_EQ(NumeroDoCliente(q("1234")), q("01.234"));
}

// A kind first asked without need caches its empty answer; a later call that needs one must
// still be refused, not handed the empty answer.
TEST_P(FuncoesGeraisDb, CachedEmptyAnswersStillRefuseACallerThatNeedsOne)
{
    EXPECT_EQ(EspecieToFormaDePagamento(2, false), 0);
    EXPECT_EQ(refusal([] { EspecieToFormaDePagamento(2, true); }),
              q("Desculpe, informe uma forma de pagamento da espécie 'Cheque' e que esteja ativa, na tabela de "
                "formas de pagamento."));
    // Starts with a non-empty text to prove that the look-up clears it when nothing is found.
    QString codigo = q("x");
    TipoToHistorico(201, false, codigo);
    EXPECT_EQ(codigo, QString());
    EXPECT_EQ(refusal([&] { TipoToHistorico(201, true, codigo); }),
              q("Por favor, informe um histórico analítico do tipo 'Compra' na tabela de históricos."));

    // Found answers come from the cache.
    exec("INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Ativo) VALUES (7, 'CARTÃO', 'CC', 3, 1)");
    EXPECT_EQ(EspecieToFormaDePagamento(3, true), 7);
    // With the row gone, a second 7 can only come from the kept answer.
    exec("DELETE FROM FormasDePagamento WHERE Código = 7");
    EXPECT_EQ(EspecieToFormaDePagamento(3, true), 7);
}

TEST_P(FuncoesGeraisDb, NumericCodesThatAreNotNumbersNeverReachTheSql)
{
    // A numeric code goes into the SQL without quotes, so the helpers must accept nothing but an
    // integer.
    Constantes::FormatoDoCliente.Numerico = true;
    Constantes::FormatoDoFornecedor.Numerico = true;
    // Surrounding blanks are trimmed before the check.
    EXPECT_EQ(SrvDelimitedCliente(q(" 42 ")), q("42"));
    EXPECT_EQ(SrvQuotedFavorecido(0, q("7")), q("7"));
    // An expression, a second statement, an empty text, a fraction and a quoted number: each is
    // refused before a statement is built, with the text given repeated in the customer message.
    for (const char *bad : {"0 OR 1 = 1", "1; DELETE FROM Clientes", "", "1.5", "'7'"}) {
        EXPECT_EQ(refusal([&] { SrvDelimitedCliente(q(bad)); }),
                  q("Desculpe, o código de cliente \"%1\" não é um número inteiro: informe só algarismos.").arg(q(bad)));
        EXPECT_TRUE(refusal([&] { SrvQuotedFavorecido(-1, q(bad)); }).contains(q("fornecedor"))) << bad;
        EXPECT_TRUE(refusal([&] { SrvQuotedFavorecido(0, q(bad)); }).startsWith(q("Desculpe, "))) << bad;
    }
    // A code that is not numeric is written as a quoted text with its inner quotes doubled, so the
    // same kind of input stays one literal.
    Constantes::FormatoDoCliente.Numerico = false;
    EXPECT_EQ(SrvDelimitedCliente(q("0' OR '1")), q("'0'' OR ''1'"));
}

TEST_P(FuncoesGeraisDb, OneFavouriteLeft)
{
    // Two favourites exist already, so the helper has to clear more than one row.
    exec("INSERT INTO TiposDeCliente (Código, Descrição, Favorito) VALUES (1, 'A', 1), (2, 'B', 1), (3, 'C', 0)");
    TQuery query;
    query.SetSQL(q("SELECT * FROM TiposDeCliente WHERE Código = 3"));
    query.Open();
    query.Edit();
    query.FieldByName(q("Favorito"))->SetValue(1);
    // Called between setting the field and Post, while the record is still being edited. After the
    // Post only code 3 may be marked.
    SetFavoritos(&query);
    query.Post();
    EXPECT_EQ(count("SELECT COUNT(*) FROM TiposDeCliente WHERE Favorito = 1"), 1);
    EXPECT_EQ(count("SELECT Código FROM TiposDeCliente WHERE Favorito = 1"), 3);
}

// Two workstations completing the product rows at the same moment: the one that comes second
// waits for the first and skips what it inserted, instead of failing on the key.
TEST_P(FuncoesGeraisDb, ProductRowsCompletedFromTwoWorkstationsAtOnce)
{
    exec("INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')");
    exec("INSERT INTO Unidades (Código, Nome) VALUES (2, 'FILIAL')");
    exec("INSERT INTO Unidades_Ambientes (Unidade, Ambiente, Descrição) VALUES (1, 1, 'SALÃO'), (1, 2, 'VARANDA')");
    for (int p = 1; p <= 3; ++p)
        exec("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (:C, 'P', 'P', 1, 'UN', 'UN')",
             {p});
    // Both stations run the same statements: the thread executes this list on its own connection,
    // and the main thread runs them through Update_Ambientes.
    const QStringList statements = Update_Ambientes_SQL();
    std::atomic<bool> held{false}, failed{false};
    std::thread station([&] {
        try {
            auto other = db().connect();
            other->BeginTransaction();
            for (const QString &sql : statements) other->Execute(sql);
            // Raised only after all the inserts, so the main thread starts while those rows exist
            // but are not yet committed.
            held = true;
            // Keeps the transaction open long enough for the main thread's call to run into it.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            other->Commit();
        } catch (...) {
            // No exception may leave a thread, as that would end the program. The failure is
            // recorded, and held is raised too, or the main thread would wait for ever.
            failed = true;
            held = true;
        }
    });
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NO_THROW(Update_Ambientes());
    // The thread uses local variables by reference, so it must end before they are read for the
    // result or go out of scope.
    station.join();
    EXPECT_FALSE(failed);
    // 3 products in 2 places give 6 rows, and 3 products in 2 branches give 6 as well. Duplicates
    // or gaps would change the counts.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Produtos_Ambientes"), 6);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Produtos_Unidades"), 6);
    // A further run finds nothing to complete and adds no rows.
    EXPECT_NO_THROW(Update_Ambientes());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Produtos_Ambientes"), 6);
}

TEST_P(FuncoesGeraisDb, NewCustomerCodeComesFromTheBranchRange)
{
    Constantes::PrimeiroID = 1;
    Constantes::UltimoID = 9999999;
    Constantes::FormatoDoCliente = {};
    Constantes::FormatoDoCliente.SoNumeros = true;
    Constantes::FormatoDoCliente.Numerico = true;
    const int first = Funcoes::VarAsInteger(NovoFavorecido2(1));
    const int second = Funcoes::VarAsInteger(NovoFavorecido2(1));
    EXPECT_GE(first, 1);
    // No customer is inserted between the two calls, yet the second code is higher: a code once
    // proposed is not proposed again.
    EXPECT_GT(second, first);
    Constantes::FormatoDoCliente.Sequencial = true;
    // With a sequential format no code is proposed and the answer is Null.
    EXPECT_TRUE(Funcoes::VarIsNull(NovoFavorecido2(1)));
}

INSTANTIATE_ENGINES(FuncoesGeraisDb);
