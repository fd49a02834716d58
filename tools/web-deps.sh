#!/usr/bin/env bash
# Builds the libraries the browser build links that Emscripten does not bring: Bullet (its
# LinearMath, BulletCollision and BulletDynamics), from Debian's source package, into a folder of
# the build tree:
#
#     bash tools/web-deps.sh build/web/deps
#
# The sources come through `apt-get source`, with a private deb-src list and apt state inside that
# folder, so the machine's own apt configuration is neither read for sources nor changed (its
# proxy and other settings still apply). The archive is the one the machine installs
# libbullet-dev from, so the browser gets the same Bullet as the desktop. A finished build is
# kept and reused; delete the folder to start again. Header-only libraries (GLM, nlohmann-json,
# stb, fast_float) are used straight from their Debian packages through links in
# <folder>/include.
set -euo pipefail

deps=${1:?usage: web-deps.sh FOLDER}
mkdir -p "$deps"
deps=$(cd "$deps" && pwd)
jobs=${HEXKEEP_WEB_JOBS:-$(nproc)}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # Debian's emscripten finds acorn there

say() { echo "web-deps: $*"; }
die() { echo "web-deps: $*" >&2; exit 1; }

command -v emcmake >/dev/null || die "emcmake not found; install Debian's emscripten (bash tools/install-deps.sh)"
command -v dpkg-source >/dev/null || die "dpkg-source not found; install dpkg-dev (bash tools/install-deps.sh)"

# ---- Header-only libraries ----
mkdir -p "$deps/include"
for lib in glm nlohmann stb fast_float; do
  [ -d "/usr/include/$lib" ] || die "/usr/include/$lib is missing; run bash tools/install-deps.sh"
  ln -sfn "/usr/include/$lib" "$deps/include/$lib"
done

# ---- Sources, through a private apt ----
# Where the machine gets a package from: its archive URI and suite, from apt's own policy.
archive_of() {
  apt-cache policy "$1" 2>/dev/null |
    awk '$1 ~ /^[0-9]+$/ && $2 ~ /^https?:/ && $NF == "Packages" { split($3, s, "/"); print $2, s[1]; exit }'
}

fetch_source() {  # package name -> unpacked source folder under $deps/src
  local package=$1 found
  found=$(find "$deps/src" -maxdepth 1 -type d -name "$package-[0-9]*" 2>/dev/null | head -1)
  if [ -n "$found" ] && [ -f "$found/.unpacked" ]; then echo "$found"; return; fi

  local apt="$deps/apt"
  mkdir -p "$apt/sources.d" "$apt/lists/partial" "$apt/archives/partial" "$deps/src"
  if [ ! -f "$apt/sources.d/debian.sources" ]; then
    local uri suite
    read -r uri suite < <(archive_of libbullet-dev) || true
    if [ -z "${uri:-}" ]; then
      uri=http://deb.debian.org/debian
      suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    fi
    {
      echo "Types: deb-src"
      echo "URIs: $uri"
      echo "Suites: $suite"
      echo "Components: main"
      [ -f /usr/share/keyrings/debian-archive-keyring.gpg ] &&
        echo "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
    } > "$apt/sources.d/debian.sources"
  fi
  local options=(
    -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt/sources.d"
    -o "Dir::State=$apt" -o "Dir::State::Lists=$apt/lists" -o "Dir::State::status=/dev/null"
    -o "Dir::Cache=$apt" -o "Dir::Cache::Archives=$apt/archives"
    -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)"
  )
  if [ ! -f "$apt/lists/.updated" ]; then
    say "reading the source index of $(grep -h '^URIs' "$apt/sources.d/debian.sources" | cut -d' ' -f2)" >&2
    apt-get "${options[@]}" -qq update >"$deps/update.log" 2>&1 ||
      die "apt-get update of the private source list failed (log $deps/update.log)"
    touch "$apt/lists/.updated"
  fi
  say "fetching the source of $package" >&2
  (cd "$deps/src" && apt-get "${options[@]}" -qq source "$package") >"$deps/fetch-$package.log" 2>&1 ||
    die "apt-get source $package failed (log $deps/fetch-$package.log)"
  found=$(find "$deps/src" -maxdepth 1 -type d -name "$package-[0-9]*" | head -1)
  [ -n "$found" ] || die "apt-get source $package unpacked nothing"
  touch "$found/.unpacked"
  echo "$found"
}

# ---- Bullet ----
bullet_src=$(fetch_source bullet)
bullet_build="$deps/bullet-build"
bullet_libs=(LinearMath BulletCollision BulletDynamics)
if [ ! -f "$bullet_build/.built" ] || [ "$(cat "$bullet_build/.built")" != "$bullet_src" ]; then
  say "building $(basename "$bullet_src") for the browser"
  emcmake cmake -S "$bullet_src" -B "$bullet_build" -G Ninja -Wno-dev \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF \
    -DBUILD_BULLET3=OFF -DBUILD_EXTRAS=OFF -DBUILD_PYBULLET=OFF -DBUILD_UNIT_TESTS=OFF \
    -DBUILD_CPU_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DINSTALL_LIBS=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF >"$deps/bullet-configure.log" 2>&1 ||
    die "configuring Bullet failed (log $deps/bullet-configure.log)"
  cmake --build "$bullet_build" -j"$jobs" --target "${bullet_libs[@]}" >"$deps/bullet-build.log" 2>&1 ||
    die "building Bullet failed (log $deps/bullet-build.log)"
  echo "$bullet_src" > "$bullet_build/.built"
fi

# What CMake reads: the include folders and the archives, in link order.
{
  echo "set(HEXKEEP_WEB_BULLET_INCLUDE \"$bullet_src/src\")"
  echo "set(HEXKEEP_WEB_BULLET_LIBRARIES"
  for lib in BulletDynamics BulletCollision LinearMath; do
    path=$(find "$bullet_build" -name "lib$lib.a" | head -1)
    [ -n "$path" ] || die "lib$lib.a was not built"
    echo "  \"$path\""
  done
  echo ")"
  echo "set(HEXKEEP_WEB_INCLUDE \"$deps/include\")"
} > "$deps/deps.cmake"
say "ready: $(basename "$bullet_src") in $deps"
