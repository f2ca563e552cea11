#!/usr/bin/env bash
# Runs the built test binaries (bash tools/run-tests.sh [BUILD_DIR]); tools/test.sh calls it
# after the build, with the PostgreSQL server in PG*.
#
# First pass: every binary whole, in a shuffled order with a fixed seed (GESTAOBAR_TEST_SEED,
# printed), so that state one test leaves behind shows up in the next. Large binaries are split
# into shards of about GESTAOBAR_TEST_SHARD tests (each shard one process, still shuffled) that
# run side by side, GESTAOBAR_TEST_JOBS at a time (twice the cores by default: the tests wait on
# the server and on their own processes).
# Second pass, only when needed: a shard that crashed or hung runs again one process per test,
# to name the test; a test that failed runs again alone, to tell an order dependence from a
# fault of its own. Either way the run fails.
#
# Ends with the plain line "Testes: N passed, N failed, N skipped" and, when GESTAOBAR_TEMPOS
# names a file, writes the two passes' times there.
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
seed=${GESTAOBAR_TEST_SEED:-123}
jobs=${GESTAOBAR_TEST_JOBS:-$(($(nproc) * 2))}
shard_tests=${GESTAOBAR_TEST_SHARD:-40}    # about this many tests in a shard
shard_timeout=${GESTAOBAR_TEST_SHARD_TIMEOUT:-1500}
test_timeout=${GESTAOBAR_TEST_TIMEOUT:-600}
# GESTAOBAR_TEST_LOGS: a folder that keeps every log (each test's time is in it).
if [ -n "${GESTAOBAR_TEST_LOGS:-}" ]; then
  logs=$GESTAOBAR_TEST_LOGS
  mkdir -p "$logs"
else
  logs=$(mktemp -d)
  trap 'rm -rf "$logs"' EXIT
fi

# Runs "$@" with at most $jobs at once: start_job NAME COMMAND..., then wait_jobs.
running=0
start_job() {
  if [ "$running" -ge "$jobs" ]; then wait -n 2>/dev/null || true; running=$((running - 1)); fi
  "$@" &
  running=$((running + 1))
}
wait_jobs() { wait; running=0; }

# The tests of a binary, one full name a line.
list_tests() {
  "$1" --gtest_list_tests | awk '
    /^[^ ]/ { suite = $1; next }
    /^  / { print suite $1 }'
}
# One log's counts: passed failed skipped, and whether the run reached its end.
counts() {
  local log=$1
  local p f s done=0
  p=$(grep -c '^\[       OK \] ' "$log")
  f=$(grep -cE '^\[  FAILED  \] .* \([0-9]+ ms\)$' "$log")
  s=$(grep -cE '^\[  SKIPPED \] .* \([0-9]+ ms\)$' "$log")
  grep -qE '^\[==========\] [0-9]+ tests? from .* ran\.' "$log" && done=1
  echo "$p $f $s $done"
}

run_shard() {   # binary filter log
  timeout -k 10 "$shard_timeout" "$1" --gtest_filter="$2" --gtest_shuffle --gtest_random_seed="$seed" >"$3" 2>&1
  echo $? >"$3.rc"
}
run_one() {     # binary test log
  timeout -k 10 "$test_timeout" "$1" --gtest_filter="$2" >"$3" 2>&1
  echo $? >"$3.rc"
}

first_start=$(date +%s)
echo "Binários de teste inteiros, em ordem embaralhada (semente $seed), $jobs de cada vez:"
binaries=()
for binary in "$build"/tests/*/test_*; do
  [ -f "$binary" ] && [ -x "$binary" ] && binaries+=("$binary")
done
if [ ${#binaries[@]} -eq 0 ]; then
  echo "Nenhum binário de teste em $build/tests: compile primeiro (bash tools/build.sh)." >&2
  exit 1
fi
# A shard is a list of a binary's tests, dealt round-robin so that one suite's slow tests
# spread over its shards; the binaries with the most tests start first.
shards=()   # "binary part parts log", the tests in log.tests
for binary in $(for b in "${binaries[@]}"; do echo "$(list_tests "$b" | wc -l) $b"; done | sort -rn | cut -d' ' -f2); do
  list_tests "$binary" >"$logs/tests"
  n=$(wc -l <"$logs/tests")
  total=$(((n + shard_tests - 1) / shard_tests))
  [ "$total" -ge 1 ] || total=1
  for ((i = 0; i < total; i++)); do
    log="$logs/$(basename "$binary").$i.log"
    awk -v i="$i" -v n="$total" '(NR - 1) % n == i' "$logs/tests" >"$log.tests"
    shards+=("$binary $i $total $log")
  done
done
for entry in "${shards[@]}"; do
  read -r binary index total log <<<"$entry"
  start_job run_shard "$binary" "$(paste -sd: "$log.tests")" "$log"
done
wait_jobs
first_end=$(date +%s)

passed=0 failed=0 skipped=0
crashed=()       # shards to run again test by test
failures=()      # "binary test"
summary=""
for entry in "${shards[@]}"; do
  read -r binary index total log <<<"$entry"
  read -r p f s done <<<"$(counts "$log")"
  rc=$(cat "$log.rc")
  name="$(basename "$binary") (parte $((index + 1)) de $total)"
  if [ "$done" -ne 1 ] || { [ "$rc" -ne 0 ] && [ "$f" -eq 0 ]; }; then
    echo "  $name: TERMINOU SEM CONCLUIR (código $rc): cada teste será executado sozinho"
    tail -n 30 "$log" | sed 's/^/    /'
    crashed+=("$entry")
    continue
  fi
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
  echo "  $name: $p passaram, $f falharam, $s pulados"
  if [ "$f" -gt 0 ]; then
    while read -r t; do failures+=("$binary $t"); done < <(grep -E '^\[  FAILED  \] .* \([0-9]+ ms\)$' "$log" |
      sed -E 's/^\[  FAILED  \] ([^ ,]+).*/\1/')
    summary+="$name:"$'\n'"$(grep -h -B2 -A12 -E '(: Failure|^\[  FAILED  \])' "$log" | head -n 80)"$'\n'
  fi
done

second_start=$(date +%s)
if [ ${#crashed[@]} -gt 0 ] || [ ${#failures[@]} -gt 0 ]; then
  echo "Segunda passagem: testes executados um por processo."
fi
singles=()   # "binary test log"
declare -A named   # crashed shards whose culprit a single run named
k=0
shard_of=()  # the crashed shard of each of the first singles
for c in "${!crashed[@]}"; do
  read -r binary index total log <<<"${crashed[$c]}"
  while read -r t; do
    k=$((k + 1))
    singles+=("$binary $t $logs/sozinho.$k.log")
    shard_of+=("$c")
  done <"$log.tests"
done
crash_singles=${#singles[@]}
for entry in "${failures[@]}"; do
  read -r binary t <<<"$entry"
  k=$((k + 1))
  singles+=("$binary $t $logs/sozinho.$k.log")
done
for entry in "${singles[@]}"; do
  read -r binary t log <<<"$entry"
  start_job run_one "$binary" "$t" "$log"
done
wait_jobs
for i in "${!singles[@]}"; do
  read -r binary t log <<<"${singles[$i]}"
  read -r p f s done <<<"$(counts "$log")"
  rc=$(cat "$log.rc")
  if [ "$i" -lt "$crash_singles" ]; then
    # The crashed shard's tests are counted from here.
    passed=$((passed + p)) skipped=$((skipped + s))
    if [ "$done" -ne 1 ] || [ "$rc" -ne 0 ]; then
      failed=$((failed + 1))
      named[${shard_of[$i]}]=1
      [ "$done" -eq 1 ] && why="falhou" || why="terminou sem concluir (código $rc)"
      echo "  $(basename "$binary") $t: $why"
      summary+="$(basename "$binary") $t ($why):"$'\n'"$(tail -n 40 "$log")"$'\n'
    fi
  elif [ "$rc" -eq 0 ]; then
    echo "  $(basename "$binary") $t: passa sozinho; falhou depois de outros testes (semente $seed)"
  else
    echo "  $(basename "$binary") $t: falha também sozinho"
  fi
done
# A shard that crashed while each of its tests passes alone still fails the run: the crash
# depends on what ran before it (or comes after the tests, at the process's end).
for c in "${!crashed[@]}"; do
  [ -z "${named[$c]:-}" ] || continue
  read -r binary index total log <<<"${crashed[$c]}"
  failed=$((failed + 1))
  echo "  $(basename "$binary") (parte $((index + 1)) de $total): terminou sem concluir, mas cada teste passa sozinho (semente $seed)"
  summary+="$(basename "$binary") (parte $((index + 1)) de $total), fim do registro:"$'\n'"$(tail -n 40 "$log")"$'\n'
done
second_end=$(date +%s)

if [ -n "$summary" ]; then
  echo >&2
  echo "Falhas:" >&2
  printf '%s' "$summary" >&2
fi
if [ -n "${GESTAOBAR_TEMPOS:-}" ]; then
  echo "primeira passagem $((first_end - first_start)) s, segunda passagem $((second_end - second_start)) s" \
    >"$GESTAOBAR_TEMPOS"
fi
echo "Testes: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
