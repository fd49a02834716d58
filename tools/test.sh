#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test through CTest: the desktop build's, the
# sanitizer run and the fuzzers, then the browser version's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset release
cmake --build --preset release -j"$(nproc)"
ctest --preset release -j"$(nproc)"
# The engine's and the game's library tests again under AddressSanitizer and UndefinedBehaviorSanitizer
# (the asan preset builds only what they need), then each reader of outside input fuzzed.
cmake --preset asan
cmake --build --preset asan -j"$(nproc)"
ctest --preset asan -j"$(nproc)"
bash tools/fuzz.sh 30
# The browser version, built with Emscripten and played in Chromium; it prints its figures.
cmake --preset web
cmake --build --preset web -j"$(nproc)"
ctest --preset web --verbose
