#!/usr/bin/env bash
# Installs every Debian 12 package the program, its build and its tests need.
set -euo pipefail
packages=(cmake g++ pkg-config ninja-build ccache libgtest-dev libbenchmark-dev qt6-base-dev
  qt6-base-dev-tools libqt6opengl6-dev libqt6sql6-sqlite libqt6sql6-psql qt6-charts-dev
  qt6-serialport-dev qt6-webengine-dev qt6-translations-l10n libsqlite3-dev libpq-dev libcurl4-openssl-dev libssl-dev libxlsxwriter-dev
  libzint-dev libcups2-dev postgresql xvfb xauth x11-utils xdotool qt6-qpa-plugins poppler-utils
  fonts-dejavu-core locales)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  # A Debian installed with a root password has no sudo, or leaves the first user out of it:
  # the packages are then installed by root once, and everything else runs as the user.
  root_hint() {
    echo "Faltam pacotes (${missing[*]}) e este usuário não pode instalá-los com sudo." >&2
    echo "Instale-os como root e execute de novo o comando com o seu usuário:" >&2
    echo "  su -c 'bash $(cd "$(dirname "$0")" && pwd)/deps.sh'" >&2
  }
  if ! command -v sudo >/dev/null; then root_hint; exit 1; fi
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq || { [ -z "$sudo" ] || root_hint; exit 1; }
$sudo apt-get install -y -qq --no-install-recommends "${packages[@]}" || { [ -z "$sudo" ] || root_hint; exit 1; }
