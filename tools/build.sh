#!/usr/bin/env bash
# Configures and builds everything into build/ (Ninja, ccache when present). With
# GESTAOBAR_WERROR=1 (as CI builds) every warning is an error.
set -euo pipefail
cd "$(dirname "$0")/.."
werror=OFF
[ "${GESTAOBAR_WERROR:-0}" = 1 ] && werror=ON
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR="$werror" "$@" >/dev/null
cmake --build build --parallel "$(nproc)"
