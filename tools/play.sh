#!/usr/bin/env bash
# Installs what is needed, builds, and runs the game. Extra arguments go to the game binary
# (see `build/release/hexkeep --help`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset release
cmake --build --preset release -j"$(nproc)"
# No window yet: the game runs headless and prints its summary line.
exec build/release/hexkeep --headless "$@"
