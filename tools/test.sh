#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on SQLite and on a private
# PostgreSQL cluster (started here, stopped at the end): first each test binary whole, in a
# shuffled order with a fixed seed (state one test leaves behind shows up in the next), then
# each test in a process of its own (ctest).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash tools/deps.sh
bash tools/build.sh
if [ -z "${PGHOST:-}" ]; then
  eval "$(bash "$root/tools/pg.sh" start)"
  trap 'bash "$root/tools/pg.sh" stop "$GESTAOBAR_PGDIR"' EXIT
fi
cd build

seed=${GESTAOBAR_TEST_SEED:-123}
echo "Binários de teste inteiros, em ordem embaralhada (semente $seed):"
logs=$(mktemp -d)
pids=()
binaries=()
for binary in tests/*/test_*; do
  [ -f "$binary" ] && [ -x "$binary" ] || continue
  "$binary" --gtest_shuffle --gtest_random_seed="$seed" >"$logs/$(basename "$binary").log" 2>&1 &
  pids+=($!)
  binaries+=("$binary")
done
shuffled=0
summary=""
for i in "${!pids[@]}"; do
  log="$logs/$(basename "${binaries[$i]}").log"
  if wait "${pids[$i]}"; then
    echo "  ${binaries[$i]}: $(grep -h '^\[  PASSED  \]' "$log" | tail -n 1)"
  else
    shuffled=1
    echo "  ${binaries[$i]}: FALHOU (semente $seed)"
    tail -n 60 "$log"
    # Repeated after ctest's long output, so that the end of the log names what failed.
    summary+="${binaries[$i]}:"$'\n'"$(grep -h -B2 -A12 -E '(: Failure|^\[  FAILED  \])' "$log" | head -n 80)"$'\n'"  (fim:)"$'\n'"$(tail -n 15 "$log")"$'\n'
  fi
done
rm -rf "$logs"

status=0
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 || status=$?
if [ "$shuffled" -ne 0 ]; then
  printf '%s' "$summary" >&2
  echo "A passagem em ordem embaralhada (semente $seed) falhou: veja acima." >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
