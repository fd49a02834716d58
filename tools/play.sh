#!/usr/bin/env bash
# Installs what is needed, builds, and runs the game. Extra arguments go to the game binary
# (see `build/release/hexkeep --help`).
#
#     bash tools/play.sh --web [--port N]
#
# builds the browser version instead and serves it on this machine's network, printing the
# address a phone or tablet on the same network opens (and the local one).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
if [ "${1:-}" = "--web" ]; then
  shift
  cmake --preset web
  cmake --build --preset web -j"$(nproc)"
  exec node tools/serve-web.mjs build/web/site "$@"
fi
cmake --preset release
cmake --build --preset release -j"$(nproc)"
# With a display the game opens a window; without one it runs headless and prints its summary.
exec build/release/hexkeep "$@"
