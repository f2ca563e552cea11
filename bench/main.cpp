// The benchmarks' main: an application object on the offscreen platform (the start-up code
// needs one) and private settings and data folders, so that no run touches the user's own.
// After the results, a table of the speed goals: each one a ratio of two benchmarks of this
// very run, so that the machine's own speed cancels out (with repetitions, the medians), or a
// ratio a benchmark measured itself and gives as a counter.
#include "BenchDatabase.h"
#include "core/config/FuncoesArquivos.h"
#include "core/values/Funcoes.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A box nobody would answer: its text goes to the log, its default answer back.
class LoggedBoxes : public Funcoes::MessageBoxPresenter {
public:
    int show(const QString &, const QString &text, unsigned flags) override
    {
        // The text goes to stderr, apart from the results and the table on the reporter's own
        // stream.
        std::fprintf(stderr, "%s\n", qPrintable(text));
        // The low four bits of the flags choose the set of buttons, and whatever is above them is
        // ignored. A yes/no question is answered no and a yes/no/cancel one is cancelled, so a
        // benchmark does not go ahead with something that asks first; all other sets answer OK.
        return (flags & 0x0F) == Funcoes::MB_YESNO ? Funcoes::IDNO
               : (flags & 0x0F) == Funcoes::MB_YESNOCANCEL ? Funcoes::IDCANCEL
                                                           : Funcoes::IDOK;
    }
    void beep(unsigned) override {}
};

// The console's report, then the goals: each the ratio of a measured benchmark to its yardstick,
// on wall time or on the process's CPU time, against the ratio it must not pass.
class TabelaDeMetas : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;

    // Called by the library as the results come in, before Finalize. It files the figures of each
    // run under the benchmark's name for the table, then lets the console reporter print the runs
    // as usual.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            // The repetitions' own times, or only their median when the display shows only
            // the aggregates (--benchmark_display_aggregates_only).
            const bool mediana = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            // Mean, deviation and the other aggregates are passed over. A run that failed or made
            // no iteration leaves no figure behind, so its goal comes out as not measured instead
            // of with a false ratio.
            if ((r.run_type != Run::RT_Iteration && !mediana) || r.error_occurred || r.iterations == 0) continue;
            // "BM_X/engine:3", whatever the time suffix ("/real_time", "/process_time"...)
            std::string nome = r.run_name.function_name;
            // The arguments are part of the key: the same benchmark on engine:3 and on engine:4
            // gives two entries. The names in the goals' table have to match this form letter by
            // letter.
            if (!r.run_name.args.empty()) nome += '/' + r.run_name.args;
            // The adjusted times are per iteration in the benchmark's own unit, and the multiplier
            // is how many of that unit make a second: 12 ms divided by 1,000 is stored as 0.012.
            // Two benchmarks that report in different units can thus be divided by each other.
            const double porSegundo = benchmark::GetTimeUnitMultiplier(r.time_unit);
            Medida &m = medidas_[nome];
            (mediana ? m.medianaParede : m.parede).push_back(r.GetAdjustedRealTime() / porSegundo);
            (mediana ? m.medianaCpu : m.cpu).push_back(r.GetAdjustedCPUTime() / porSegundo);
            // Counters are kept by name beside the times, with the same split between single
            // repetitions and the library's median, so that a median is not counted as one more
            // repetition.
            for (const auto &[contador, valor] : r.counters)
                (mediana ? m.medianasDosContadores : m.contadores)[contador].push_back(valor.value);
        }
        benchmark::ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        // The base class finishes its own report first; the table comes after it, on the same
        // stream.
        benchmark::ConsoleReporter::Finalize();
        struct Meta {
            // The first two are only text for the table. The last two are keys into medidas_, and
            // an empty referencia is for a goal whose counter is already a ratio.
            const char *nome, *motor, *medido, *referencia;
            bool cpu;
            // The ratio may reach the limit: exactly 2 against a limit of 2 is still "ok".
            double limite;
            bool opcional;   // left out of the table when not measured
            // A counter of the two benchmarks instead of their times; below `piso` it counts
            // as `piso` (a memory growth of nothing is no yardstick).
            const char *contador = nullptr;
            // The last two members have defaults, so that a row that compares times can end at
            // opcional.
            double piso = 0;
        };
        // Printed in this order, mostly as pairs of SQLite (engine:3) and PostgreSQL (engine:4). A
        // benchmark renamed elsewhere must be renamed here too: its row would otherwise read "não
        // medido", or vanish without a word if it is optional.
        static const Meta metas[] = {
            {"R1 rodada de 10 linhas / commit puro de 1 linha", "SQLite", "BM_TabRoundOfTenLines/engine:3",
             "BM_BareSqliteCommit", false, 3, false},
            {"R1 rodada de 10 linhas / commit puro de 1 linha", "PostgreSQL", "BM_TabRoundOfTenLines/engine:4",
             "BM_BareLibpqCommit", false, 3, false},
            {"R1 GravaRodada 10 linhas / commit puro de 1 linha", "SQLite", "BM_Rodada10/GravaRodada/engine:3",
             "BM_Rodada10/BareCommit/engine:3", false, 3, false},
            {"R1 GravaRodada 10 linhas / commit puro de 1 linha", "PostgreSQL", "BM_Rodada10/GravaRodada/engine:4",
             "BM_Rodada10/BareCommit/engine:4", false, 3, false},
            {"R1 Gravar (janela) 10 linhas / commit puro de 1 linha", "SQLite", "BM_Rodada10/Gravar/engine:3",
             "BM_Rodada10/BareCommit/engine:3", false, 3, false},
            {"R1 Gravar (janela) 10 linhas / commit puro de 1 linha", "PostgreSQL", "BM_Rodada10/Gravar/engine:4",
             "BM_Rodada10/BareCommit/engine:4", false, 3, false},
            {"R2 CPU por comando / QSqlQuery puro", "SQLite", "BM_RecordsStatementCpu/engine:3",
             "BM_BareQSqlQueryCpu/engine:3", true, 2, false},
            {"R2 CPU por comando / QSqlQuery puro", "PostgreSQL", "BM_RecordsStatementCpu/engine:4",
             "BM_BareQSqlQueryCpu/engine:4", true, 2, false},
            {"R3 primeira partida / partida seguinte", "SQLite", "BM_ProgramStartFresh", "BM_ProgramStartExisting",
             false, 3, false},
            {"   (só o módulo de dados, sem o programa)", "SQLite", "BM_StartupFreshDatabase",
             "BM_StartupExistingDatabase", false, 3, true},
            {"R4 excluir pai: 1.000.000 / 1.000 lançamentos", "SQLite", "BM_DeleteParent/engine:3/launches:1000000",
             "BM_DeleteParent/engine:3/launches:1000", false, 2, true},
            {"R4 excluir pai: 1.000.000 / 1.000 lançamentos", "PostgreSQL", "BM_DeleteParent/engine:4/launches:1000000",
             "BM_DeleteParent/engine:4/launches:1000", false, 2, true},
            {"S1 janela: 1.000.000 / 1.000 linhas, CEPs", "SQLite", "BM_WindowOpen/cep/engine:3/rows:1000000",
             "BM_WindowOpen/cep/engine:3/rows:1000", false, 2, false},
            {"S1 janela: 1.000.000 / 1.000 linhas, CEPs", "PostgreSQL", "BM_WindowOpen/cep/engine:4/rows:1000000",
             "BM_WindowOpen/cep/engine:4/rows:1000", false, 2, false},
            {"S1 janela: 1.000.000 / 1.000 linhas, lançamentos", "SQLite", "BM_WindowOpen/lancamentos/engine:3/rows:1000000",
             "BM_WindowOpen/lancamentos/engine:3/rows:1000", false, 2, false},
            {"S1 janela: 1.000.000 / 1.000 linhas, lançamentos", "PostgreSQL", "BM_WindowOpen/lancamentos/engine:4/rows:1000000",
             "BM_WindowOpen/lancamentos/engine:4/rows:1000", false, 2, false},
            {"S1 janela: 1.000.000 / 1.000 linhas, grade", "SQLite", "BM_WindowOpen/grade/engine:3/rows:1000000",
             "BM_WindowOpen/grade/engine:3/rows:1000", false, 2, false},
            {"S1 janela: 1.000.000 / 1.000 linhas, grade", "PostgreSQL", "BM_WindowOpen/grade/engine:4/rows:1000000",
             "BM_WindowOpen/grade/engine:4/rows:1000", false, 2, false},
            {"S1 janela: 1.000.000 / 1.000 linhas, sessões", "SQLite", "BM_WindowOpen/sessoes/engine:3/rows:1000000",
             "BM_WindowOpen/sessoes/engine:3/rows:1000", false, 2, false},
            {"S1 janela: 1.000.000 / 1.000 linhas, sessões", "PostgreSQL", "BM_WindowOpen/sessoes/engine:4/rows:1000000",
             "BM_WindowOpen/sessoes/engine:4/rows:1000", false, 2, false},
            {"S1 memória (mín. 1 MB): CEPs", "SQLite", "BM_WindowOpen/cep/engine:3/rows:1000000",
             "BM_WindowOpen/cep/engine:3/rows:1000", false, 2, false, "mem_mb", 1},
            {"S1 memória (mín. 1 MB): CEPs", "PostgreSQL", "BM_WindowOpen/cep/engine:4/rows:1000000",
             "BM_WindowOpen/cep/engine:4/rows:1000", false, 2, false, "mem_mb", 1},
            {"S1 memória (mín. 1 MB): lançamentos", "SQLite", "BM_WindowOpen/lancamentos/engine:3/rows:1000000",
             "BM_WindowOpen/lancamentos/engine:3/rows:1000", false, 2, false, "mem_mb", 1},
            {"S1 memória (mín. 1 MB): lançamentos", "PostgreSQL", "BM_WindowOpen/lancamentos/engine:4/rows:1000000",
             "BM_WindowOpen/lancamentos/engine:4/rows:1000", false, 2, false, "mem_mb", 1},
            {"S1 memória (mín. 1 MB): grade", "SQLite", "BM_WindowOpen/grade/engine:3/rows:1000000",
             "BM_WindowOpen/grade/engine:3/rows:1000", false, 2, false, "mem_mb", 1},
            {"S1 memória (mín. 1 MB): grade", "PostgreSQL", "BM_WindowOpen/grade/engine:4/rows:1000000",
             "BM_WindowOpen/grade/engine:4/rows:1000", false, 2, false, "mem_mb", 1},
            {"S1 memória (mín. 1 MB): sessões", "SQLite", "BM_WindowOpen/sessoes/engine:3/rows:1000000",
             "BM_WindowOpen/sessoes/engine:3/rows:1000", false, 2, false, "mem_mb", 1},
            {"S1 memória (mín. 1 MB): sessões", "PostgreSQL", "BM_WindowOpen/sessoes/engine:4/rows:1000000",
             "BM_WindowOpen/sessoes/engine:4/rows:1000", false, 2, false, "mem_mb", 1},
            {"S2 posição do mês / união pura", "SQLite", "BM_PosicaoDoMes/engine:3", "BM_PosicaoDoMesUniaoPura/engine:3",
             false, 1.5, false},
            {"S2 posição do mês / união pura", "PostgreSQL", "BM_PosicaoDoMes/engine:4",
             "BM_PosicaoDoMesUniaoPura/engine:4", false, 1.5, false},
            {"S2 exportar clientes / SELECT puro", "SQLite", "BM_ExportCustomers/engine:3",
             "BM_BareSelectCustomers/engine:3", false, 2, false},
            {"S2 exportar clientes / SELECT puro", "PostgreSQL", "BM_ExportCustomers/engine:4",
             "BM_BareSelectCustomers/engine:4", false, 2, false},
            {"T1 tela de atendimentos / SELECT puro", "SQLite", "BM_TelaDeAtendimentosAtualiza/engine:3",
             "BM_TelaDeAtendimentosSelectPuro/engine:3", false, 2, false},
            {"T1 tela de atendimentos / SELECT puro", "PostgreSQL", "BM_TelaDeAtendimentosAtualiza/engine:4",
             "BM_TelaDeAtendimentosSelectPuro/engine:4", false, 2, false},
            {"T3 comandas de 20 linhas / bytes diretos", "SQLite", "BM_ComandasDe20Linhas/engine:3",
             "BM_ComandasBytesDiretos/engine:3", false, 3, false},
            {"T3 comandas de 20 linhas / bytes diretos", "PostgreSQL", "BM_ComandasDe20Linhas/engine:4",
             "BM_ComandasBytesDiretos/engine:4", false, 3, false},
            {"E1 cliente pelo telefone em 100.000 / SELECT puro", "SQLite", "BM_EntregaClientePeloTelefone/engine:3",
             "BM_EntregaClienteSelectPuro/engine:3", false, 2, false},
            {"E1 cliente pelo telefone em 100.000 / SELECT puro", "PostgreSQL",
             "BM_EntregaClientePeloTelefone/engine:4", "BM_EntregaClienteSelectPuro/engine:4", false, 2, false},
            {"E2 vendas anteriores (2.000 de 500.000 linhas) / SELECT puro", "SQLite",
             "BM_EntregaVendasAnteriores/engine:3", "BM_EntregaVendasAnterioresSelectPuro/engine:3", false, 2, false},
            {"E2 vendas anteriores (2.000 de 500.000 linhas) / SELECT puro", "PostgreSQL",
             "BM_EntregaVendasAnteriores/engine:4", "BM_EntregaVendasAnterioresSelectPuro/engine:4", false, 2, false},
            {"T4 taxas de entrega de 60.000 lançamentos / SELECT puro", "SQLite", "BM_RelatorioTaxasDeEntrega/engine:3",
             "BM_RelatorioTaxasDeEntregaSelectPuro/engine:3", false, 3, false},
            {"T4 taxas de entrega de 60.000 lançamentos / SELECT puro", "PostgreSQL",
             "BM_RelatorioTaxasDeEntrega/engine:4", "BM_RelatorioTaxasDeEntregaSelectPuro/engine:4", false, 3, false},
            {"T5 agenda de produção de 300 encomendas / SELECT puro", "SQLite", "BM_RelatorioAgendaDeProducao/engine:3",
             "BM_RelatorioAgendaDeProducaoSelectPuro/engine:3", false, 3, false},
            {"T5 agenda de produção de 300 encomendas / SELECT puro", "PostgreSQL",
             "BM_RelatorioAgendaDeProducao/engine:4", "BM_RelatorioAgendaDeProducaoSelectPuro/engine:4", false, 3, false},
            {"P1 ativação do cadastro de produtos e sugestão / COUNT puro", "SQLite",
             "BM_ProdutosAtivacaoESugestao/engine:3", "BM_ProdutosContagemSimples/engine:3", false, 300, true},
            {"P1 ativação do cadastro de produtos e sugestão / COUNT puro", "PostgreSQL",
             "BM_ProdutosAtivacaoESugestao/engine:4", "BM_ProdutosContagemSimples/engine:4", false, 300, true},
            {"F1 abrir a baixa de 500 contas / SELECT puro", "SQLite", "BM_BaixaAbreQuinhentasContas/engine:3",
             "BM_BaixaSelectPuro/engine:3", false, 3, false},
            {"F1 abrir a baixa de 500 contas / SELECT puro", "PostgreSQL", "BM_BaixaAbreQuinhentasContas/engine:4",
             "BM_BaixaSelectPuro/engine:4", false, 3, false},
            {"C1 curva ABC de compras, dados / agregado puro", "SQLite", "relatoriosdeprodutos::BM_CurvaABC_Dados/engine:3",
             "relatoriosdeprodutos::BM_CurvaABC_Simples/engine:3", false, 1.5, false},
            {"C1 curva ABC de compras, dados / agregado puro", "PostgreSQL", "relatoriosdeprodutos::BM_CurvaABC_Dados/engine:4",
             "relatoriosdeprodutos::BM_CurvaABC_Simples/engine:4", false, 1.5, false},
            {"C2 variação de preços, dados / SELECT puro", "SQLite", "relatoriosdeprodutos::BM_VariacaoDePrecos_Dados/engine:3",
             "relatoriosdeprodutos::BM_VariacaoDePrecos_Simples/engine:3", false, 1.5, false},
            {"C2 variação de preços, dados / SELECT puro", "PostgreSQL", "relatoriosdeprodutos::BM_VariacaoDePrecos_Dados/engine:4",
             "relatoriosdeprodutos::BM_VariacaoDePrecos_Simples/engine:4", false, 1.5, false},
            {"C3 sugestão de compras, dados / agregado puro", "SQLite", "relatoriosdeprodutos::BM_Sugestao_Dados/engine:3",
             "relatoriosdeprodutos::BM_Sugestao_Simples/engine:3", false, 1.5, false},
            {"C3 sugestão de compras, dados / agregado puro", "PostgreSQL", "relatoriosdeprodutos::BM_Sugestao_Dados/engine:4",
             "relatoriosdeprodutos::BM_Sugestao_Simples/engine:4", false, 1.5, false},
            {"K1 extrato de todos os produtos, dados / SELECT puro", "SQLite", "relatoriosdeestoque::BM_Extrato_Dados/engine:3",
             "relatoriosdeestoque::BM_Extrato_Simples/engine:3", false, 1.5, false},
            {"K1 extrato de todos os produtos, dados / SELECT puro", "PostgreSQL",
             "relatoriosdeestoque::BM_Extrato_Dados/engine:4", "relatoriosdeestoque::BM_Extrato_Simples/engine:4", false, 1.5,
             false},
            {"K2 movimentação dos produtos, dados / agregado puro", "SQLite",
             "relatoriosdeestoque::BM_Movimento_Dados/engine:3", "relatoriosdeestoque::BM_Movimento_Simples/engine:3", false, 1.5,
             false},
            {"K2 movimentação dos produtos, dados / agregado puro", "PostgreSQL",
             "relatoriosdeestoque::BM_Movimento_Dados/engine:4", "relatoriosdeestoque::BM_Movimento_Simples/engine:4", false, 1.5,
             false},
            {"K3 balancete, dados / agregado puro", "SQLite", "relatoriosdeestoque::BM_Balancete_Dados/engine:3",
             "relatoriosdeestoque::BM_Balancete_Simples/engine:3", false, 1.5, false},
            {"K3 balancete, dados / agregado puro", "PostgreSQL", "relatoriosdeestoque::BM_Balancete_Dados/engine:4",
             "relatoriosdeestoque::BM_Balancete_Simples/engine:4", false, 1.5, false},
            {"K4 inventário valorizado, dados / agregado puro", "SQLite", "relatoriosdeestoque::BM_Inventario_Dados/engine:3",
             "relatoriosdeestoque::BM_Inventario_Simples/engine:3", false, 1.5, false},
            {"K4 inventário valorizado, dados / agregado puro", "PostgreSQL", "relatoriosdeestoque::BM_Inventario_Dados/engine:4",
             "relatoriosdeestoque::BM_Inventario_Simples/engine:4", false, 1.5, false},
            {"K5 CMV, dados / agregado puro", "SQLite", "relatoriosdeestoque::BM_CMV_Dados/engine:3",
             "relatoriosdeestoque::BM_CMV_Simples/engine:3", false, 1.5, false},
            {"K5 CMV, dados / agregado puro", "PostgreSQL", "relatoriosdeestoque::BM_CMV_Dados/engine:4",
             "relatoriosdeestoque::BM_CMV_Simples/engine:4", false, 1.5, false},
            // measured against its yardstick by the benchmark itself: no reference
            {"S3 partida do programa / diálogo puro", "SQLite", "BM_ProgramStartVsBareDialog", "", false, 1.2, false,
             "ratio"},
        };
        std::ostream &out = GetOutputStream();
        // These widths are repeated in the two kinds of row below; a change to one has to be made
        // in all three places.
        out << '\n' << coluna("Meta", 62) << coluna("Motor", 11) << coluna("Medido", 8, true)
            << coluna("Limite", 8, true) << "  Situação\n";
        for (const Meta &m : metas) {
            // Both times are looked up even for a goal on a counter, whose values then replace
            // them. Either one is empty when its benchmark did not run, was filtered out or
            // failed.
            std::optional<double> a = tempo(m.medido, m.cpu), b = tempo(m.referencia, m.cpu);
            if (m.contador) {
                a = contador(m.medido, m.contador);
                // Without a reference the divisor is 1, so the counter itself is what gets
                // compared: a "ratio" of 1.15 stays 1.15 against the limit of 1.2.
                b = *m.referencia ? contador(m.referencia, m.contador) : std::optional<double>(1.0);
                // With a floor of 1, growths of 0.2 and 0 MB both count as 1 and give a ratio of
                // 1.00, while 3 MB against 0.4 gives 3.00 and passes a limit of 2. A counter that
                // is missing stays missing; the floor does not stand in for it.
                if (a) a = std::max(*a, m.piso);
                if (b) b = std::max(*b, m.piso);
            }
            const std::string limite = numero(m.limite, 1);
            // A reference of zero cannot be divided by, so it is treated like a missing one.
            if (a && b && *b > 0) {
                const double razao = *a / *b;
                // The ratio is rounded only for display and compared in full: 2.004 against a
                // limit of 2 prints as 2.00 and still says "acima".
                out << coluna(m.nome, 62) << coluna(m.motor, 11) << coluna(numero(razao, 2), 8, true)
                    << coluna(limite, 8, true) << "  " << (razao <= m.limite ? "ok" : "acima") << '\n';
            } else if (!m.opcional) {
                // A required goal keeps its row and its limit even without a figure, so that a
                // partial run shows what it left out.
                out << coluna(m.nome, 62) << coluna(m.motor, 11) << coluna("-", 8, true) << coluna(limite, 8, true)
                    << "  não medido\n";
            }
        }
        out.flush();
    }

private:
    // Padded to its width in characters, not bytes (the names carry accents).
    static std::string coluna(const std::string &texto, int largura, bool direita = false)
    {
        int caracteres = 0;
        // In UTF-8 each byte after the first of a character has the form 10xxxxxx, and those are
        // not counted: "sessões" has 8 bytes but counts as 7. This holds as long as the names are
        // compiled as UTF-8.
        for (const char c : texto) caracteres += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        // A text longer than its column gets no padding and is not cut, it only pushes the rest of
        // the row to the right. Without the max() the negative difference would turn into an
        // enormous length.
        const std::string espacos(std::max(0, largura - caracteres), ' ');
        return direita ? espacos + texto : texto + espacos;
    }
    static std::string numero(double valor, int casas)
    {
        char texto[32];
        // The precision comes from the argument in the place of the asterisk: numero(1.5, 1) gives
        // "1.5" and numero(3, 2) gives "3.00". snprintf keeps within the buffer, so a number too
        // long for it is cut.
        std::snprintf(texto, sizeof texto, "%.*f", casas, valor);
        return texto;
    }

    // One time per repetition: the table takes their median, which a moment of load on a
    // shared machine (another build's disk writes) moves less than the mean.
    struct Medida {
        // Seconds per iteration, on the wall clock and on the CPU. The first two hold one figure
        // per repetition; the other two hold the median worked out by the library and serve only
        // when the first are empty.
        std::vector<double> parede, cpu, medianaParede, medianaCpu;
        // The same two sources for the counters, by counter name; their values are stored as
        // reported, with no change of unit.
        std::map<std::string, std::vector<double>> contadores, medianasDosContadores;
    };
    // Works on a copy, so that sorting does not disturb the stored order. With an even count it
    // takes the mean of the two middle values: 1, 2, 4 and 9 give 3. No values give no median, not
    // zero.
    static std::optional<double> mediana(std::vector<double> v)
    {
        if (v.empty()) return std::nullopt;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    // A counter's median over the repetitions.
    std::optional<double> contador(const char *nome, const char *qual) const
    {
        // find() and not the index operator, which would add an empty entry for a benchmark that
        // never ran and cannot be used in a const method.
        const auto i = medidas_.find(nome);
        if (i == medidas_.end()) return std::nullopt;
        // The repetitions' own values come first and the library's median only after them. A
        // counter absent from both gives nothing, and Finalize then treats the goal as not
        // measured.
        for (const auto *mapa : {&i->second.contadores, &i->second.medianasDosContadores}) {
            const auto c = mapa->find(qual);
            if (c != mapa->end() && !c->second.empty()) return mediana(c->second);
        }
        return std::nullopt;
    }
    std::optional<double> tempo(const char *nome, bool cpu) const
    {
        const auto i = medidas_.find(nome);
        if (i == medidas_.end()) return std::nullopt;
        const Medida &m = i->second;
        // Copied because it is sorted below, while the stored times may be read again for another
        // goal: the windows of S1, for instance, appear in two groups of rows.
        std::vector<double> v = cpu ? m.cpu : m.parede;
        // When only the aggregates were reported there are no single times, and the library's
        // median, a list of one per report, takes their place.
        if (v.empty()) v = cpu ? m.medianaCpu : m.medianaParede;
        if (v.empty()) return std::nullopt;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    // Filled by ReportRuns over the whole run and read by Finalize, so both benchmarks of a goal
    // may run in any order and far apart.
    std::map<std::string, Medida> medidas_;
};

} // namespace

int main(int argc, char **argv)
{
    // Takes the library's own options out of argv. Whatever is left is reported as unknown, and
    // the program ends before a folder or the application object has been made.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Has to be set before QApplication is constructed, as that is when the platform is chosen. A
    // platform given from outside is respected, for instance to watch the windows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Deleted with its contents when main returns. It is declared before the application object
    // and so outlives it.
    QTemporaryDir home;
    // Set ahead of the application and of InitFunctions, so that a path worked out by either
    // already falls inside the temporary folder.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    // The folder itself serves here: QTemporaryDir makes it accessible to its owner only, as a
    // runtime directory is expected to be.
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QApplication app(argc, argv);
    // Qt puts this name into the application's standard paths, so it is set before anything asks
    // for them.
    QApplication::setApplicationName(QStringLiteral("GestaoBar"));
    Funcoes::InitFunctions();
    // Installed before the first benchmark, since on the offscreen platform a real box would wait
    // for an answer that cannot come.
    Funcoes::SetMessageBoxPresenter(std::make_unique<LoggedBoxes>());
    // Colours only on a terminal; output sent to a file or a pipe keeps the columns but gets no
    // escape codes.
    TabelaDeMetas relatorio(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_Defaults
                                                   : benchmark::ConsoleReporter::OO_Tabular);
    // Handing over a reporter replaces the one the library would choose for the display. Finalize
    // is called from in here, so the goals are already printed when this returns.
    benchmark::RunSpecifiedBenchmarks(&relatorio);
    // The closing functions run while the application object, the temporary folders and the
    // Funcoes library are still there; FinalizeFunctions comes only after them.
    for (const auto &f : bench::Encerramentos()) f();
    benchmark::Shutdown();
    Funcoes::FinalizeFunctions();
    // Also with goals above their limit or not measured: that is told by the table alone, not by
    // the exit code.
    return 0;
}
