// Postal codes on a table of 500,000 rows, each beside the bare SELECT of the same rows:
// a code typed into an address field (CEPSetText), a street pattern answered by the lookup
// dialog (one row matching: no window shown), and the postal-code register opened.
#include "BenchDatabase.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "records/FuncoesBusca.h"
#include "shell/cadastros/fmDBCEPs.h"
#include "shell/fmDLLookup.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

namespace {

// The codes run from kPrimeiro + 1 to kPrimeiro + kLinhas, 10000001 to 10500000, so each has eight
// digits without padding.
constexpr int kLinhas = 500000;
constexpr int kPrimeiro = 10000000;
const QString Campos = QStringLiteral("CEP;Endereço;Número;Complemento;Bairro;Cidade;UF");
// The order matters: the checks below read UF by position, as value(5) of the returned row.
const QString Colunas = QString::fromUtf8("Código;Tipo;Logradouro;Bairro;Cidade;UF");

// Fills the table with one INSERT ... SELECT per engine, both giving the same rows. The values
// follow the order in which the placeholders appear in each text, :P then :N for PostgreSQL and :N
// then :P in the recursive form, so the two lists are not interchangeable. In the latter, substr
// keeps the last six characters: 42 becomes '00000042', then '000042'.
void insereLinhas(TConnection &c)
{
    // Streets "RUA 000001" to "RUA 500000": a six-digit pattern matches one row.
    const QString colunas = QString::fromUtf8("INSERT INTO CEPs (Código, Tipo, Logradouro, Bairro, Cidade, UF, Status) ");
    c.BeginTransaction();
    if (c.Provider() == prPostgreSQL)
        c.Execute(colunas + QStringLiteral("SELECT :P + n, 'RUA', 'RUA ' || lpad(n::text, 6, '0'), 'BAIRRO ' || (n % 100), "
                                           "'CIDADE ' || (n % 50), 'SP', 0 FROM generate_series(1, :N) AS s(n)"),
                  {kPrimeiro, kLinhas});
    else
        c.Execute(colunas + QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :N) "
                                           "SELECT :P + n, 'RUA', 'RUA ' || substr('000000' || n, -6, 6), "
                                           "'BAIRRO ' || (n % 100), 'CIDADE ' || (n % 50), 'SP', 0 FROM s"),
                  {kLinhas, kPrimeiro});
    c.Commit();
    // Run after the commit, so that the planner's statistics can take the loaded rows into
    // account.
    c.Execute(c.Provider() == prPostgreSQL ? QStringLiteral("ANALYZE") : QStringLiteral("PRAGMA optimize"));
}

// The database is built in the initializer list, before the constructor's body loads the rows; a
// benchmark that declares an Ambiente ahead of its loop keeps the load out of the timing.
struct Ambiente {
    explicit Ambiente(benchmark::State &state) : banco(TProvider(state.range(0))) { insereLinhas(banco.conexao()); }
    bench::Banco banco;
};

// The code of the i-th look-up, spread over the table.
int codigo(int i) { return kPrimeiro + 1 + (i * 7919) % kLinhas; }

void BM_CEPDigitado(benchmark::State &state)
{
    Ambiente ambiente(state);
    TMemTable endereco;
    // The memory table takes its fields from the same list that CEPSetText receives, so each name
    // in Campos exists in the row to be filled.
    for (const QString &nome : Campos.split(u';')) endereco.AddFieldDef(nome, TFieldType::String, 60);
    endereco.CreateDataSet();
    endereco.Append();
    TField *cep = endereco.FieldByName(QStringLiteral("CEP"));
    int i = 0;
    for (auto _ : state) FuncoesBusca::CEPSetText(cep, QString::number(codigo(i++)), nullptr, Campos);
    // Every generated row has UF 'SP', so any other value means that the last look-up did not fill
    // the address.
    if (endereco.FieldByName(QStringLiteral("UF"))->AsString() != QStringLiteral("SP")) state.SkipWithError("sem linha");
}

void BM_CEPDigitadoSimples(benchmark::State &state)
{
    Ambiente ambiente(state);
    // The list's semicolons become commas for the SELECT. The text is built once, outside the
    // timed loop.
    const QString sql = DataBase::SelectStr(Colunas.split(u';').join(u','), QStringLiteral("CEPs"),
                                            QString::fromUtf8("Código = :C"));
    int i = 0;
    QVariant linha;
    for (auto _ : state) linha = DataBase::ResultQuery(sql, codigo(i++));
    if (linha.toList().value(5).toString() != QStringLiteral("SP")) state.SkipWithError("sem linha");
}

// The i-th street pattern: one row matches.
QString padrao(int i) { return QStringLiteral("RUA %1*").arg(1 + (i * 7919) % kLinhas, 6, 10, QLatin1Char('0')); }

// Each pass asks for another street: i = 1 gives "RUA 007920*". A pattern matching several rows
// would not fit here, since the dialog would then have a choice to offer.
void BM_CEPLogradouro(benchmark::State &state)
{
    Ambiente ambiente(state);
    QWidget dono;
    int i = 0;
    QVariant linha;
    for (auto _ : state)
        linha = fmDLLookup::LookupResult(&dono, QStringLiteral("CEPs"), QStringLiteral("Logradouro"), padrao(i++),
                                         Colunas, QStringLiteral("Logradouro;Bairro;Cidade;UF"));
    if (linha.toList().value(5).toString() != QStringLiteral("SP")) state.SkipWithError("sem linha");
}

void BM_CEPLogradouroSimples(benchmark::State &state)
{
    Ambiente ambiente(state);
    int i = 0;
    QVariant linha;
    for (auto _ : state) {
        QString p = padrao(i++);
        // The lookup's '*' gives way to LIKE's '%': "RUA 007920*" is sent as "RUA 007920%".
        p.chop(1);
        linha = DataBase::ResultQuery(DataBase::SelectStr(Colunas.split(u';').join(u','), QStringLiteral("CEPs"),
                                                          QStringLiteral("Logradouro LIKE :P")),
                                      p + u'%');
    }
    if (linha.toList().value(5).toString() != QStringLiteral("SP")) state.SkipWithError("sem linha");
}

// Building, showing, hiding and destroying the form all fall inside the timed loop. The figures
// are read while the form is still open, and the check after the loop expects it to stand on the
// last of the 500,000 records.
void BM_CEPRegistro(benchmark::State &state)
{
    Ambiente ambiente(state);
    int registro = 0, registros = 0;
    bool contador = false;
    for (auto _ : state) {
        T_fmDBCEPs form;
        form.SaveWindowState = false;
        form.show();
        registro = form.tbDados->RecNo();
        registros = form.tbDados->RecordCount();
        contador = !form.lbRegistro->text().isEmpty();
        form.hide();
    }
    // The counts themselves, not their text: its digits are grouped as the program formats them.
    if (registro != kLinhas || registros != kLinhas || !contador)
        state.SkipWithError(qPrintable(QStringLiteral("registro %1/%2").arg(registro).arg(registros)));
}

void BM_CEPRegistroSimples(benchmark::State &state)
{
    Ambiente ambiente(state);
    int linhas = 0;
    for (auto _ : state) linhas = bench::LeTabelaInteira(QStringLiteral("CEPs"));
    // The row count goes into the report, so that a short read shows beside the time.
    state.counters["rows"] = linhas;
}

} // namespace

// Each benchmark reads its engine from state.range(0), so a registration has to supply that
// argument; here it is left to bench::motores.
BENCHMARK(BM_CEPDigitado)->Apply(bench::motores);
BENCHMARK(BM_CEPDigitadoSimples)->Apply(bench::motores);
BENCHMARK(BM_CEPLogradouro)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CEPLogradouroSimples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CEPRegistro)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CEPRegistroSimples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
