#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test through CTest: the desktop build's, then
# the browser version's (built with Emscripten and played in Chromium; it prints its figures).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset release
cmake --build --preset release -j"$(nproc)"
ctest --preset release -j"$(nproc)"

cmake --preset web
cmake --build --preset web -j"$(nproc)"
ctest --preset web --verbose
