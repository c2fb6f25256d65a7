#!/usr/bin/env bash
# Installs what is missing, builds the release build and starts the program.
# With no serial hardware it runs with simulated devices (demo mode).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELT_TESTS=OFF -DVELT_BENCH=OFF
cmake --build "$build" -j"$(nproc)"

# The demo settings give the one-channel devices a type code of their own, so
# that every simulated kind can be connected to. The program writes its
# settings back at exit, so it works on a copy beside the build.
settings="$PWD/$build/VELT_ORN.ini"
[ -f "$settings" ] || cp demo/VELT_ORN.ini "$settings"

# "/mxa" (factory mode) counts only as the program's first argument, so it
# stays in front of the demo options.
first=()
if [ "${1:-}" = /mxa ]; then
  first=(/mxa)
  shift
fi
program=("$PWD/$build/src/velt-orn" "${first[@]}" --demo --settings "$settings" "$@")

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: DISPLAY and WAYLAND_DISPLAY are unset." >&2
  echo "Start it on a desktop session, or under a virtual display:" >&2
  echo "  xvfb-run -a ${program[*]}" >&2
  exit 1
fi
exec "${program[@]}"
