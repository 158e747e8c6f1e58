#!/usr/bin/env bash
# Installs what is missing, builds Lumor into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build build --target lumor
exec ./build/lumor "$@"
