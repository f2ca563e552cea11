#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Without a System.ini beside the
# executable it uses ~/.config/GestaoBar/System.ini, created on the first run for an SQLite
# database in ~/.local/share/GestaoBar/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/build.sh
exec build/src/app/gestaobar "$@"
