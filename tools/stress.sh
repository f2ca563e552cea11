#!/usr/bin/env bash
# The longer run of the stress test of stations killed in the middle of their rounds: on SQLite,
# then on a private PostgreSQL cluster (started here, stopped at the end). Builds first.
#   bash tools/stress.sh                      # 8 stations x 60 rounds, 12 killed, per engine
#   GESTAOBAR_STRESS_ROUNDS=200 GESTAOBAR_STRESS_KILLS=40 bash tools/stress.sh
#   GESTAOBAR_STRESS_SEED=1234 bash tools/stress.sh   # the same moments and victims again
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash tools/build.sh
export GESTAOBAR_STRESS_ROUNDS=${GESTAOBAR_STRESS_ROUNDS:-60}
export GESTAOBAR_STRESS_KILLS=${GESTAOBAR_STRESS_KILLS:-12}
binary=build/tests/records/test_records
echo "Estresse: 8 estações, $GESTAOBAR_STRESS_ROUNDS rodadas cada, $GESTAOBAR_STRESS_KILLS mortas (SIGKILL) em momentos ao acaso."
echo "Verifica: integridade do banco; todo pedido com todas as suas linhas; o valor da comanda igual à soma"
echo "das linhas; toda rodada que uma estação listou como gravada está no banco, inteira."

status=0
run() {   # engine
  local log
  log=$(mktemp)
  if "$binary" --gtest_filter="Engines/RecordsStress.*/$1" >"$log" 2>&1; then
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
