// Windows that browse a table opened over 1,000 and over 1,000,000 rows: the postal-code
// register (opened on its last record, with its counter), the register of launches, the grid
// browser and the sessions list, each until its first screen is painted. The goal: the large
// table costs at most twice the small one, in time and in the memory the opening takes.
// The four tables of one size live in one database per engine, built once per run.
#include "BenchDatabase.h"

#include "cash/fmDLSessoes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "shell/DBControls.h"
#include "shell/cadastros/fmDBCEPs.h"
#include "shell/fmDB.h"
#include "shell/gr.h"

#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>
#include <map>
#include <memory>

namespace {

// Rows 1..n of a table, made by the engine itself.
QString serie(TConnection &c)
{
    return c.Provider() == prPostgreSQL ? u8("generate_series(1, :N) AS s(n)")
                                        : u8("(WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :N) SELECT n FROM s) AS s");
}

void preenche(TConnection &c, int linhas)
{
    c.BeginTransaction();
    c.Execute(u8("INSERT INTO CEPs (Código, Tipo, Logradouro, Bairro, Cidade, UF, Status) SELECT 10000000 + n, 'RUA', "
                 "'RUA ' || n, 'BAIRRO ' || (n % 100), 'CIDADE ' || (n % 50), 'SP', 0 FROM ") + serie(c),
              {linhas});
    c.Execute(u8("INSERT INTO Lançamentos (Código, Unidade, Tipo, Status, Memorando) SELECT 10000 + n, 1, 0, 256, "
                 "'LANÇAMENTO ' || n FROM ") + serie(c),
              {linhas});
    c.Execute(u8("CREATE TABLE GradeOcorrencias (Código INTEGER PRIMARY KEY, Cliente INTEGER NOT NULL, "
                 "Descrição VARCHAR(60) NOT NULL, Valor NUMERIC(19,4))"));
    c.Execute(u8("INSERT INTO GradeOcorrencias (Código, Cliente, Descrição, Valor) SELECT n, n % 500, 'OCORRÊNCIA ' || n, "
                 "n * 1.25 FROM ") + serie(c),
              {linhas});
    c.Execute(u8("INSERT INTO ContasCorrentes (Código, Descrição, Tipo) VALUES (5, 'CAIXA 1', 'C')"));
    c.Execute(u8("UPDATE Computadores SET ContaCorrente = 5 WHERE Código = 1"));
    const QString abertura = c.Provider() == prPostgreSQL ? u8("TIMESTAMP '2000-01-01 08:00' + n * INTERVAL '1 hour'")
                                                          : u8("strftime('%Y-%m-%d %H:%M:%S.000', '2000-01-01 08:00', '+' || n || ' hours')");
    c.Execute(u8("INSERT INTO Sessões (Código, Computador, DataDaInclusão, DataDoEncerramento) SELECT n, 1, %1, %1 FROM ").arg(abertura)
                  + serie(c),
              {linhas});
    c.Commit();
    c.Execute(c.Provider() == prPostgreSQL ? u8("VACUUM ANALYZE") : u8("ANALYZE"));
    FuncoesInfo::FinalizaFuncoesInfo();
    FuncoesGerais::Esvazia();
}

// One database per engine and size, made at its first use and kept for the run.
bench::Banco &banco(TProvider motor, int linhas)
{
    static std::map<std::pair<int, int>, std::unique_ptr<bench::Banco>> bancos;
    static bool limpeza = false;
    if (!limpeza) {
        limpeza = true;
        bench::AoTerminar([] { bancos.clear(); });
    }
    std::unique_ptr<bench::Banco> &b = bancos[{motor, linhas}];
    if (!b) {
        b = std::make_unique<bench::Banco>(motor);
        preenche(b->conexao(), linhas);
    }
    b->Ativa();
    return *b;
}

// The number a counter text shows, whatever its digit grouping.
qint64 numero(const QString &texto)
{
    QString digitos;
    for (const QChar c : texto)
        if (c.isDigit()) digitos += c;
    return digitos.toLongLong();
}

// Resident memory of the process, and its peak since the last reset, in bytes.
qint64 residente(const char *campo)
{
    QFile f(u8("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &linha : f.readAll().split('\n'))
        if (linha.startsWith(campo)) return numero(QString::fromLatin1(linha)) * 1024;
    return 0;
}

void zeraPico()
{
    QFile f(u8("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

class RegistroDeLancamentos : public T_fmDB {
public:
    RegistroDeLancamentos()
    {
        setWindowTitle(u8("Lançamentos"));
        tbDados->SetTableName(u8("Lançamentos"));
        auto *layout = new QVBoxLayout(sbCampos->widget());
        for (const char *nome : {"Código", "DataDaInclusão", "Unidade", "Memorando"}) {
            auto *ed = new TDBEdit;
            ed->SetDataSource(dsDados);
            ed->SetDataField(QString::fromUtf8(nome));
            layout->addWidget(ed);
        }
        SaveWindowState = false;
    }
};

class Grade : public T_gr {
public:
    Grade()
    {
        setWindowTitle(u8("Ocorrências"));
        setAttribute(Qt::WA_DeleteOnClose, false);
        qeDados->SetSQL(u8("SELECT Código, Cliente, Descrição, Valor FROM GradeOcorrencias ORDER BY Código"));
    }
};

// Opens the window once, to its first painted screen; the number of records it tells.
using Abertura = qint64 (*)();

qint64 abreCEPs()
{
    T_fmDBCEPs form;
    form.SaveWindowState = false;
    form.show();
    QApplication::processEvents();
    const QString texto = form.lbRegistro->text();   // "Registro: n/n"
    return texto.contains(u'/') ? numero(texto.section(u'/', 1)) : -1;
}

qint64 abreLancamentos()
{
    RegistroDeLancamentos form;
    form.show();
    QApplication::processEvents();
    const QString texto = form.lbRegistro->text();
    return texto.contains(u'/') ? numero(texto.section(u'/', 1)) : -1;
}

qint64 abreGrade()
{
    Grade browser;
    browser.show();
    QApplication::processEvents();
    const qint64 linhas = browser.grGrade->currentIndex().row() == 0 ? browser.grGrade->Model()->rowCount() : -1;
    browser.close();
    return linhas;
}

qint64 abreSessoes()
{
    T_fmDLSessoes janela;
    janela.show();
    janela.chPendentes->setChecked(false);
    janela.chDataInicial->setChecked(false);
    janela.chPendentesClick();
    janela.buConsultarClick();
    QApplication::processEvents();
    return janela.qeSessoes->RecordCount();
}

void BM_WindowOpen(benchmark::State &state, Abertura abre)
{
    const int linhas = int(state.range(1));
    banco(TProvider(state.range(0)), linhas);
    abre();   // the statements kept, the catalogue read: what a second opening finds
    const qint64 antes = residente("VmRSS:");
    zeraPico();
    qint64 contados = 0;
    for (auto _ : state) contados = abre();
    state.counters["mem_mb"] = double(std::max<qint64>(0, residente("VmHWM:") - antes)) / (1 << 20);
    if (contados != linhas) state.SkipWithError(qPrintable(u8("registros: %1").arg(contados)));
}

void tamanhos(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"engine", "rows"})->Unit(benchmark::kMillisecond);
    for (const int motor : {int(prSQLite), int(prPostgreSQL)}) {
        if (motor == prPostgreSQL && qEnvironmentVariableIsEmpty("PGHOST")) continue;
        for (const int linhas : {1000, 1000000}) b->Args({motor, linhas});
    }
}

const bool registrados = [] {
    const std::pair<const char *, Abertura> janelas[] = {
        {"BM_WindowOpen/cep", abreCEPs},
        {"BM_WindowOpen/lancamentos", abreLancamentos},
        {"BM_WindowOpen/grade", abreGrade},
        {"BM_WindowOpen/sessoes", abreSessoes},
    };
    for (const auto &[nome, abre] : janelas) benchmark::RegisterBenchmark(nome, BM_WindowOpen, abre)->Apply(tamanhos);
    return true;
}();

} // namespace
