#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, or
# with --packaging those that making and checking the Debian package needs.
# As root it runs apt-get itself; otherwise it prints the command to run.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-charts-dev
  libqt6opengl6-dev libgl-dev qt6-translations-l10n qt6-l10n-tools
  libqt6svg6
  libgtest-dev libgmock-dev libbenchmark-dev
  libxlsxwriter-dev
  libqt6sql6-sqlite libqt6sql6-psql postgresql poppler-utils fonts-dejavu-core
  xvfb xauth unzip
  ser2net
)
if [ "${1:-}" = --packaging ]; then
  # dpkg-shlibdeps and file find the shared-library dependencies; the rest
  # check the package and its menu entry and metadata.
  packages=(dpkg-dev file lintian desktop-file-utils appstream)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
