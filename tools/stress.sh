#!/usr/bin/env bash
# The longer run of the stress test of stations killed in the middle of their rounds: on SQLite,
# then on a private PostgreSQL cluster (started here, stopped at the end). Builds first.
#   bash tools/stress.sh                      # 8 stations x 60 rounds, 12 killed, per engine
#   GESTAOBAR_STRESS_ROUNDS=200 GESTAOBAR_STRESS_KILLS=40 bash tools/stress.sh
#   GESTAOBAR_STRESS_SEED=1234 bash tools/stress.sh   # the same moments and victims again
#   bash tools/stress.sh servidor             # server faults instead, on a durable private PostgreSQL
# The server-fault mode: 8 stations x 40 rounds on one tab while the server ends 40 of their
# sessions at random moments and is restarted twice (GESTAOBAR_STRESS_ROUNDS/ENDS/RESTARTS/SEED).
# Checked from outside the program, with psql: every round a station was told saved is stored,
# none is stored twice, none it was told not saved is stored; the figures are printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# Builds only the stress test's binary, configured as tools/build.sh configures (GESTAOBAR_WERROR;
# CMAKE_BUILD_PARALLEL_LEVEL bounds the compiler jobs, every core by default).
werror=OFF
[ "${GESTAOBAR_WERROR:-0}" = 1 ] && werror=ON
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR="$werror" >/dev/null
cmake --build build --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target test_records
# run from the build folder, as ctest runs it: the tests find their schema and fixtures from there
binary=tests/records/test_records

if [ "${1:-}" = servidor ]; then
  export GESTAOBAR_STRESS_SERVER_FAULTS=1
  export GESTAOBAR_STRESS_ROUNDS=${GESTAOBAR_STRESS_ROUNDS:-40}
  export GESTAOBAR_STRESS_ENDS=${GESTAOBAR_STRESS_ENDS:-40}
  export GESTAOBAR_STRESS_RESTARTS=${GESTAOBAR_STRESS_RESTARTS:-2}
  echo "Estresse do servidor: 8 estações, $GESTAOBAR_STRESS_ROUNDS rodadas cada; $GESTAOBAR_STRESS_ENDS sessões encerradas"
  echo "pelo servidor e $GESTAOBAR_STRESS_RESTARTS reinícios do servidor (PostgreSQL durável, só deste teste)."
  # A server of its own, durable (fsync, synchronous commit), that the run may restart.
  eval "$(PG_DURABLE=1 bash "$root/tools/pg.sh" start)"
  trap 'bash "$root/tools/pg.sh" stop "$GESTAOBAR_PGDIR"' EXIT
  log=$(mktemp)
  if (cd build && "$binary" --gtest_filter="Engines/RecordsStress.ServerFaults*/PostgreSQL") >"$log" 2>&1 && grep -q '^estresse do servidor' "$log"; then
    grep -h '^estresse do servidor' "$log"
    echo "  PostgreSQL: passou"
    rm -f "$log"
    exit 0
  fi
  grep -v '^\[ *\(RUN\|OK\|SKIPPED\) *\]' "$log" | tail -n 120
  echo "  PostgreSQL: FALHOU"
  rm -f "$log"
  exit 1
fi

export GESTAOBAR_STRESS_ROUNDS=${GESTAOBAR_STRESS_ROUNDS:-60}
export GESTAOBAR_STRESS_KILLS=${GESTAOBAR_STRESS_KILLS:-12}
echo "Estresse: 8 estações, $GESTAOBAR_STRESS_ROUNDS rodadas cada, $GESTAOBAR_STRESS_KILLS mortas (SIGKILL) em momentos ao acaso."
echo "Verifica: integridade do banco; todo pedido com todas as suas linhas; o valor da comanda igual à soma"
echo "das linhas; toda rodada que uma estação listou como gravada está no banco, inteira."

status=0
run() {   # engine
  local log
  log=$(mktemp)
  if (cd build && "$binary" --gtest_filter="Engines/RecordsStress.StationsKilled*/$1") >"$log" 2>&1; then
    grep -h '^estresse' "$log" || true
    echo "  $1: passou"
  else
    status=1
    grep -v '^\[ *\(RUN\|OK\|SKIPPED\) *\]' "$log" | tail -n 80
    echo "  $1: FALHOU"
  fi
  rm -f "$log"
}

run SQLite
if [ -z "${PGHOST:-}" ]; then
  eval "$(bash "$root/tools/pg.sh" start)"
  trap 'bash "$root/tools/pg.sh" stop "$GESTAOBAR_PGDIR"' EXIT
fi
run PostgreSQL
exit "$status"
