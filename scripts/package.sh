#!/usr/bin/env bash
# Makes the Debian package from a clean release build and prints its path.
# Installs what the build and the packaging tools need (as root; otherwise it
# prints the apt-get command). Extra arguments go to the CMake configuration,
# for example -DVELT_PACKAGE_MAINTAINER="Name <address>".
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
./scripts/install-deps.sh --packaging

build=build/package
rm -rf "$build"

# Debian's hardening flags, all of them (bindnow too); ccache when there is one.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export CFLAGS CXXFLAGS LDFLAGS
CFLAGS=$(dpkg-buildflags --get CFLAGS)
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELT_TESTS=OFF -DVELT_BENCH=OFF \
  "${launcher[@]}" "$@" >&2
cmake --build "$build" -j"$(nproc)" >&2
(cd "$build" && cpack -G DEB >&2)

package=$(ls "$PWD/$build"/velt-orn_*.deb)
echo "$package"
