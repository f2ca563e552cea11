// Rounding runs for every sale line and every total: keep it cheap.
#include "core/values/Currency.h"

#include <benchmark/benchmark.h>

static void BM_CurrencyMultiply(benchmark::State &state)
{
    Currency price = Currency::fromRaw(123456);
    Currency quantity = Currency::fromRaw(25000);
    for (auto _ : state) {
        Currency total = price * quantity;
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_CurrencyMultiply);
