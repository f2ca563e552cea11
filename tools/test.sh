#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on SQLite and on a private PostgreSQL
# cluster that asks for passwords over TCP, as the README's set-up makes (started here, stopped
# at the end). Each test binary runs whole, in a shuffled order with a fixed seed (state one test
# leaves behind shows up in the next), split into shards that run side by side; a shard that
# crashes or hangs runs again one process per test, to name the test. Prints the time of each
# phase at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

script_start=$(date +%s)
phases=()
phase_start=$script_start
phase() {
  local now; now=$(date +%s)
  phases+=("$1 $((now - phase_start))")
  phase_start=$now
}

bash tools/deps.sh
phase "pacotes"
bash tools/build.sh
phase "compilação"
if [ -z "${PGHOST:-}" ]; then
  eval "$(PG_PASSWORD=1 bash "$root/tools/pg.sh" start)"
  trap 'bash "$root/tools/pg.sh" stop "$GESTAOBAR_PGDIR"' EXIT
fi
phase "servidor"
status=0
tempos=$(mktemp)
GESTAOBAR_TEMPOS=$tempos bash tools/run-tests.sh build || status=$?
phase "testes"
echo "Tempos: $(IFS=,; echo "${phases[*]}" | sed 's/,/ s, /g') s ($(cat "$tempos")), total $(($(date +%s) - script_start)) s"
rm -f "$tempos"
exit "$status"
