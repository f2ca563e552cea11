#!/usr/bin/env bash
# Installs what is missing (through sudo when needed), builds, and starts the program as the
# user who called the script. Without a System.ini beside the executable it uses
# ~/.config/GestaoBar/System.ini, created on the first run for an SQLite database in
# ~/.local/share/GestaoBar/.
#
# The program never runs as root: its database, settings and password hashes would belong to
# root. Called through sudo, the script installs as root and goes on as the calling user.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ]; then
  if [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    bash tools/deps.sh
    home=$(getent passwd "$SUDO_USER" | cut -d: -f6)
    runtime=/run/user/$(id -u "$SUDO_USER")
    [ -d "$runtime" ] || runtime=${XDG_RUNTIME_DIR:-}
    exec runuser -u "$SUDO_USER" -- env HOME="$home" USER="$SUDO_USER" LOGNAME="$SUDO_USER" \
      XDG_RUNTIME_DIR="$runtime" bash "$(pwd)/tools/run.sh" "$@"
  fi
  echo "O GestãoBar não deve ser executado como root: o banco de dados, as configurações e as" >&2
  echo "senhas ficariam com o root. Entre com o seu usuário e execute de novo: bash tools/run.sh" >&2
  echo "(os pacotes que faltarem são instalados com sudo)." >&2
  exit 1
fi
if [ -e build ] && [ ! -w build ]; then
  echo "A pasta build/ foi criada por outro usuário (talvez o root). Apague-a e execute de novo:" >&2
  echo "  sudo rm -rf build && bash tools/run.sh" >&2
  exit 1
fi
bash tools/deps.sh
bash tools/build.sh
exec build/src/app/gestaobar "$@"
