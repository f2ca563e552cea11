#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on SQLite and on a private
# PostgreSQL cluster (started here, stopped at the end).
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
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
