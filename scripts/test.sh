#!/usr/bin/env bash
# Installs what is missing, builds Lumor and its tests into build/ and runs the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build build
export QT_QPA_PLATFORM=offscreen
ctest --preset default
