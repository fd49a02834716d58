#!/usr/bin/env bash
# Installs what is needed, builds, and runs the game. Extra arguments go to the game binary
# (see `build/release/hexkeep --help`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset release
cmake --build --preset release -j"$(nproc)"
# With a display the game opens a window; without one it runs headless and prints its summary.
exec build/release/hexkeep "$@"
