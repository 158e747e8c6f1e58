#!/usr/bin/env bash
# Installs what is missing, builds Lumor and its tests into build/ and runs the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build build
export QT_QPA_PLATFORM=offscreen
# As many tests at once as the machine has processors, unless CTEST_PARALLEL_LEVEL says otherwise.
ctest --preset default -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
