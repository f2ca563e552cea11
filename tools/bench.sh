#!/usr/bin/env bash
# Installs what is missing, builds (optimised, as tools/build.sh builds) and runs the benchmarks
# on SQLite and on a private PostgreSQL cluster with the server's durable defaults (fsync and
# synchronous_commit on), started beside any other cluster and stopped at the end; bench_all
# prints the goals' ratio table after its results. Then the round of ten lines runs a fixed
# number of times against a cluster that logs every statement, and the statements each round
# sends are counted from that log.
#   bash tools/bench.sh [-- bench_all arguments, e.g. --benchmark_filter=Tab]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
args=()
if [ $# -gt 0 ]; then
  if [ "$1" != "--" ]; then
    echo "uso: bash tools/bench.sh [-- argumentos do bench_all]" >&2
    exit 2
  fi
  shift
  args=("$@")
fi
rounds=${GESTAOBAR_BENCH_ROUNDS:-20}

bash tools/deps.sh
bash tools/build.sh

clusters=()
stop_clusters() { for dir in "${clusters[@]}"; do bash "$root/tools/pg.sh" stop "$dir"; done; }
trap stop_clusters EXIT

eval "$(PG_DURABLE=1 bash tools/pg.sh start)"
clusters+=("$GESTAOBAR_PGDIR")
echo "Benchmarks em SQLite e no PostgreSQL durável de 127.0.0.1:$PGPORT:"
# The script's defaults come first: one given after -- wins. Repetitions in a shuffled order
# spread a moment of load on the machine over every benchmark instead of one; the table takes
# each benchmark's median.
build/bench/bench_all --benchmark_min_time=0.2 --benchmark_repetitions=3 \
  --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
  --benchmark_color=false "${args[@]}"
bash tools/pg.sh stop "$GESTAOBAR_PGDIR"
clusters=()

eval "$(PG_LOG_STATEMENTS=1 bash tools/pg.sh start)"
clusters+=("$GESTAOBAR_PGDIR")
echo
echo "Comandos por rodada de 10 linhas no PostgreSQL ($rounds rodadas, contados no log do servidor):"
errors=$(mktemp)
GESTAOBAR_BENCH_ROUNDS=$rounds build/bench/bench_all --benchmark_color=false \
  --benchmark_filter='^BM_TabRoundOfTenLines/engine:4/' >/dev/null 2>"$errors" || { cat "$errors" >&2; exit 1; }
rm -f "$errors"
# Between the marks the benchmark's connection sends, every statement is one log line "LOG:
# statement: ..." (simple protocol) or "LOG:  execute <name>: ..." (each bind and execute of
# the extended protocol); the first word of the statement is its kind.
awk -v rounds="$rounds" '
  /gb-mark-start/ { on = 1; total = 0; delete kinds; next }
  /gb-mark-end/ { on = 0; done = 1; next }
  on && match($0, / LOG:  (statement|execute [^:]*): /) {
    text = substr($0, RSTART + RLENGTH)
    split(text, words, /[ (;]/)
    kind = toupper(words[1])
    if ($0 ~ / LOG:  execute /) kind = kind " (execute)"
    kinds[kind]++
    total++
  }
  END {
    if (!done) { print "  marcas não encontradas no log: a contagem não foi feita" > "/dev/stderr"; exit 1 }
    for (k in kinds) printf "  %-24s %6.1f\n", k, kinds[k] / rounds | "sort"
    close("sort")
    printf "  %-24s %6.1f\n", "total", total / rounds
  }' "$GESTAOBAR_PGLOG"
