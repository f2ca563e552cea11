// A CNAB 400 return of 5,000 paid lines: read into its records beside the bare split of its
// lines, and settled (each line's slip found, its account and slip written, the tariffs booked)
// beside the bare SELECT and UPDATE of the same rows. One database per engine, kept for the run.
#include "BenchDatabase.h"
#include "collections/UNCobrancaRecebimento.h"
#include "core/db/DataBase.h"
#include "core/values/Utf8.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

// Generates one return file and times its reading and its settling, each beside a plainer way of
// doing the same work. The codes in the file, 2000001 upwards, are those of the accounts
// baseDoRetorno inserts, so the two must change together. The reading pair needs no database; the
// settling pair shares one per engine, and Reabre undoes every pass outside the timing so that the
// next one finds the accounts unpaid. All but the bare settling compare their last pass with
// retornoLinhas and report an error when it differs.
constexpr int retornoLinhas = 5000;
// Added to an account's code this gives its CódigoDeBaixa: 110400000000000 + 2000001 =
// 110400002000001. The LL suffixes keep the product out of 32-bit arithmetic, where it would
// overflow.
constexpr qint64 retornoBase = 100000000000000LL + 104LL * 100000000000LL;

// posicao counts from 1, as record layouts do: position 63 with ten digits fills indexes 62..71.
// The line keeps its 400 characters only while the field ends within them; a text running past the
// end would lengthen it.
QString CampoFixo(QString linha, int posicao, const QString &texto)
{
    linha.replace(posicao - 1, texto.size(), texto);
    return linha;
}

// The return file, written once per run.
const QString &ArquivoDeRetorno()
{
    // Static, so the folder and its file last until the program ends; every caller gets a
    // reference to the same path.
    static QTemporaryDir pasta;
    static QString caminho;
    if (!caminho.isEmpty()) return caminho;
    caminho = pasta.filePath(u8("R5000.ret"));
    // The destructor flushes and closes the file on return, before a caller opens the path.
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    // Latin-1 gives one byte per character, so the positions of the layout are also byte
    // positions; each line takes 402 bytes with its ending.
    const auto grava = [&f](const QString &l) { f.write(l.toLatin1() + "\r\n"); };
    QString l(400, u' ');
    l = CampoFixo(CampoFixo(CampoFixo(l, 1, u8("02RETORNO01COBRANCA")), 77, u8("104")), 395, u8("000001"));
    grava(l);
    for (int i = 0; i < retornoLinhas; ++i) {
        QString d(400, u' ');
        d = CampoFixo(d, 1, u8("1"));
        // The account's code padded to ten digits: the first line carries 0002000001.
        d = CampoFixo(d, 63, QString::number(2000001 + i).rightJustified(10, u'0'));
        d = CampoFixo(d, 109, u8("21"));
        d = CampoFixo(d, 111, u8("100326"));
        d = CampoFixo(d, 176, u8("0000000000150"));
        // Amounts have two implied decimals, so 10000 reads as 100.00, the ValorDaConta of each
        // account.
        d = CampoFixo(d, 254, u8("0000000010000"));
        d = CampoFixo(d, 294, u8("110326"));
        // The header is record 1, so line i is record i + 2: 000002 to 005001, and the trailer
        // below takes 005002.
        d = CampoFixo(d, 395, QString::number(i + 2).rightJustified(6, u'0'));
        grava(d);
    }
    grava(CampoFixo(CampoFixo(QString(400, u' '), 1, u8("9")), 395, QString::number(retornoLinhas + 2).rightJustified(6, u'0')));
    return caminho;
}

void BM_RetornoLeitura5000Linhas(benchmark::State &state)
{
    const QString &arquivo = ArquivoDeRetorno();
    TCobrancaRetorno_CNAB400 leitor;
    int n = 0;
    for (auto _ : state) {
        TRegistroDeRetorno cabecalho;
        // The reader is reused by all passes, and the Limpa that follows is inside the timing too.
        leitor.CarregaArquivo(arquivo, cabecalho, n);
        leitor.Limpa();
    }
    if (n != retornoLinhas) state.SkipWithError("registros");
}
BENCHMARK(BM_RetornoLeitura5000Linhas)->Unit(benchmark::kMillisecond);

// The yardstick: the file read and cut into its lines, and a field of each taken.
void BM_RetornoDivisaoPura(benchmark::State &state)
{
    const QString &arquivo = ArquivoDeRetorno();
    int n = 0;
    for (auto _ : state) {
        QFile f(arquivo);
        f.open(QIODevice::ReadOnly);
        const QStringList linhas = QString::fromLatin1(f.readAll()).split(u8("\r\n"));
        // Reset in each pass, so the check after the loop sees one pass and not a running total.
        // The header starts with 0, the trailer with 9 and the piece after the last line ending is
        // empty, which leaves the 5,000 detail lines.
        n = 0;
        for (const QString &l : linhas)
            if (l.startsWith(u'1')) {
                benchmark::DoNotOptimize(l.mid(62, 10).toLongLong());
                ++n;
            }
    }
    if (n != retornoLinhas) state.SkipWithError("linhas");
}
BENCHMARK(BM_RetornoDivisaoPura)->Unit(benchmark::kMillisecond);

struct TBaseDoRetorno {
    std::unique_ptr<bench::Banco> banco;
};

TBaseDoRetorno &baseDoRetorno(TProvider motor)
{
    static std::map<int, TBaseDoRetorno> bases;
    // The first use creates an entry with a null banco, which the test below takes as not yet
    // built. References into a std::map stay valid as other engines are added.
    TBaseDoRetorno &b = bases[int(motor)];
    if (b.banco) {
        // Another engine's database may have been in use since, so the stored one is activated
        // again before it is handed out.
        b.banco->Ativa();
        return b;
    }
    b.banco = std::make_unique<bench::Banco>(motor);
    TConnection &c = b.banco->conexao();
    // Launch 500 comes last because it names history 101 and client 30. It owns all the accounts
    // inserted below, and Reabre relies on that to tell them from rows a settlement adds.
    for (const char *sql : {
             "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza) VALUES ('101', 'VENDAS', '101', 1, 1), "
             "('201', 'TARIFAS', '201', 1, -1)",
             "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (30, 'JOSÉ DA SILVA', 1)",
             "INSERT INTO Fornecedores (Código, Nome, Ativo) VALUES (5, 'CAIXA', 1)",
             "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES (4, 'BOLETO', 1, 'BOL', 4)",
             "INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, DataDeEmissão) VALUES "
             "(500, 1, '101', 30, '2026-01-01 10:00:00')",
         })
        c.Execute(u8(sql));
    c.Execute(u8("BEGIN"));
    {
        // The braces end each Insercao before the next table is filled and before COMMIT, so
        // nothing of it is left to run outside the transaction.
        bench::Insercao contas(c, "INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, DataDeVencimento, "
                                  "ValorDaConta)",
                               6);
        for (int i = 0; i < retornoLinhas; ++i)
            contas.linha({2000001 + i, 500, 1, 4, QVariant::fromValue(TDateTime::encode(2026, 3, 10)), 100});
    }
    {
        bench::Insercao bl(c, "INSERT INTO Contas_BL (Conta, CódigoDeBaixa)", 2);
        for (int i = 0; i < retornoLinhas; ++i) bl.linha({2000001 + i, retornoBase + 2000001 + i});
    }
    c.Execute(u8("COMMIT"));
    // Erasing the entry destroys its Banco, so no reference returned from here may be used after
    // that. bases is static and needs no capture.
    bench::AoTerminar([motor] { bases.erase(int(motor)); });
    return b;
}

void Reabre(TConnection &c)
{
    c.Execute(u8("UPDATE Contas SET DataDePagamento = NULL, ValorPago = NULL, Acréscimos = NULL, Descontos = NULL "
                 "WHERE Lançamento = 500"));
    c.Execute(u8("UPDATE Contas_BL SET UsadoParaBaixa = :F, DataDePagamento = NULL"), {false});
    // Accounts outside launch 500 were added by the pass. They go before their launches, which
    // they refer to.
    c.Execute(u8("DELETE FROM Contas WHERE Lançamento <> 500"));
    c.Execute(u8("DELETE FROM Lançamentos WHERE Código <> 500"));
}

void BM_RetornoBaixa5000Linhas(benchmark::State &state)
{
    TBaseDoRetorno &b = baseDoRetorno(TProvider(state.range(0)));
    const QString &arquivo = ArquivoDeRetorno();
    UNCobrancaRecebimento::TParametros p;
    // History 201 and supplier 5 are rows that baseDoRetorno inserts.
    p.HistoricoDaTarifa = u8("201");
    p.FornecedorDaTarifa = u8("5");
    int baixadas = 0;
    for (auto _ : state) {
        // A new receiver and reader for each pass, so Trabalho holds only this pass's records when
        // they are counted below.
        UNCobrancaRecebimento::TRecebimento rec(p);
        TCobrancaRetorno_CNAB400 leitor;
        rec.ProcessaArquivo(leitor, arquivo);
        state.PauseTiming();
        baixadas = 0;
        for (const TRegistroDeRetorno &r : rec.Trabalho) baixadas += r.Valido ? 1 : 0;
        Reabre(b.banco->conexao());
        state.ResumeTiming();
    }
    if (baixadas != retornoLinhas) state.SkipWithError("baixas");
}
BENCHMARK(BM_RetornoBaixa5000Linhas)->Apply(bench::motores)->Unit(benchmark::kMillisecond)->Iterations(2);

// The yardstick: the same rows read by their codes and updated bare, in one transaction.
void BM_RetornoBaixaPura(benchmark::State &state)
{
    TBaseDoRetorno &b = baseDoRetorno(TProvider(state.range(0)));
    TConnection &c = b.banco->conexao();
    for (auto _ : state) {
        c.Execute(u8("BEGIN"));
        for (int i = 0; i < retornoLinhas; ++i) {
            const TSqlRows r = c.Select(u8("SELECT C.Código, C.ValorDaConta FROM Contas_BL B JOIN Contas C ON B.Conta = "
                                           "C.Código WHERE B.CódigoDeBaixa = :B"),
                                        {retornoBase + 2000001 + i});
            benchmark::DoNotOptimize(r.rows.size());
            // The account's code comes from i and not from the SELECT, whose result is only kept
            // from being optimised away. Each line costs three statements, 15,000 in a pass.
            c.Execute(u8("UPDATE Contas SET DataDePagamento = :D, ValorPago = 100 WHERE Código = :C"),
                      {QVariant::fromValue(TDateTime::encode(2026, 3, 11)), 2000001 + i});
            c.Execute(u8("UPDATE Contas_BL SET UsadoParaBaixa = :U WHERE Conta = :C"), {true, 2000001 + i});
        }
        c.Execute(u8("COMMIT"));
        state.PauseTiming();
        Reabre(c);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RetornoBaixaPura)->Apply(bench::motores)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
