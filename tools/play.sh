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
# With a display the game opens a window. Without one, and with no arguments, the play bot plays
# two minutes of a siege headless and the summary is printed; the bot's store is a scratch one,
# so a best time it sets is not the player's.
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  echo "No display: the play bot plays two minutes of a siege headless." >&2
  HEXKEEP_DATA_DIR="$scratch" build/release/hexkeep --autoplay play --seconds 120
  exit
fi
exec build/release/hexkeep "$@"
