#!/usr/bin/env bash
# Installs every Debian package that building, testing and playing Hexkeep need, and the browser
# test's npm packages from its lockfile. Safe to run again: what is there is skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config xxd clang-format
  libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri
  libbullet-dev libopenal-dev libglm-dev libstb-dev nlohmann-json3-dev libfast-float-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # The loudness meter of the tests and the sound meter (never linked into the game).
  libebur128-dev
  fonts-dejavu-core xvfb xauth
  # The fuzz targets: clang with its libFuzzer runtime, and llvm-symbolizer for readable reports.
  clang libclang-rt-dev llvm
  # The browser version: Emscripten, apt-get source's unpacker for Bullet's source package,
  # rsvg-convert for the icons, brotli for the precompressed files, and Chromium for the
  # browser test.
  emscripten dpkg-dev librsvg2-bin brotli chromium
)
# Node.js and npm may come from elsewhere than Debian (Emscripten needs Node.js too).
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

# The browser test's own tooling, at the versions its lockfile pins (run after the packages).
npm_packages() {
  local dir=tests/web
  local stamp=$dir/node_modules/.lock-installed
  if [ ! -f "$stamp" ] || ! cmp -s "$dir/package-lock.json" "$stamp"; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$dir/package-lock.json" "$stamp"
  fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  npm_packages
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
npm_packages
