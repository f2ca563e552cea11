// The main window: creating it and showing it the first time, the restaurant edition's (the one
// the program opens, with every menu, tool bar and action of the sales edition) beside the bare
// main window base, on the offscreen platform and before any login (no database involved).
#include "shell/fmPR.h"
#include "shell/fmPRRestaurante.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>

namespace {

template <typename Janela> void criaEMostra(benchmark::State &state)
{
    for (auto _ : state) {
        auto *janela = new Janela;
        janela->resize(1024, 700);
        janela->show();
        QApplication::processEvents();
        janela->tmPrincipal->stop();
        state.PauseTiming();
        delete janela;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_JanelaPrincipalRestaurante(benchmark::State &state) { criaEMostra<T_fmPRRestaurante>(state); }
void BM_JanelaPrincipalBase(benchmark::State &state) { criaEMostra<T_fmPR>(state); }

} // namespace

BENCHMARK(BM_JanelaPrincipalRestaurante)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JanelaPrincipalBase)->Unit(benchmark::kMillisecond);
