#!/usr/bin/env bash
# Runs run.sh against stand-ins for the dependency check, cmake and the
# program, and checks the arguments the program is started with.
# Usage: RunScriptTest.sh PATH/TO/run.sh
set -euo pipefail

script=$(realpath "$1")
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

mkdir -p "$tree/scripts" "$tree/demo" "$tree/build/release/src" "$tree/bin"
cp "$script" "$tree/run.sh"
printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/install-deps.sh"
printf '#!/bin/sh\nexit 0\n' >"$tree/bin/cmake"
printf '[Connection]\r\nPort=SIM1\r\n' >"$tree/demo/VELT_ORN.ini"
# The program writes its arguments one a line.
cat >"$tree/build/release/src/velt-orn" <<'PROGRAM'
#!/bin/sh
for a in "$@"; do printf '%s\n' "$a"; done >"$ARGS_OUT"
PROGRAM
export ARGS_OUT="$tree/args"
chmod +x "$tree/run.sh" "$tree/scripts/install-deps.sh" "$tree/bin/cmake" "$tree/build/release/src/velt-orn"

failures=0
settings="$tree/build/release/VELT_ORN.ini"

# expect "ARGS OF run.sh" "EXPECTED ARGS OF THE PROGRAM, one per line"
expect() {
  local given=$1 wanted=$2
  rm -f "$tree/args"
  # shellcheck disable=SC2086 # the given arguments are split on purpose
  PATH="$tree/bin:$PATH" DISPLAY=:99 "$tree/run.sh" $given >/dev/null 2>&1
  local got
  got=$(cat "$tree/args" 2>/dev/null || echo "(program not started)")
  if [ "$got" != "$wanted" ]; then
    echo "run.sh $given: started with" >&2
    echo "$got" >&2
    echo "instead of" >&2
    echo "$wanted" >&2
    failures=$((failures + 1))
  fi
}

expect "" "--demo
--settings
$settings"
expect "/mxa" "/mxa
--demo
--settings
$settings"
expect "/mxa --extra" "/mxa
--demo
--settings
$settings
--extra"
# Not first for the user, not first for the program either.
expect "--extra /mxa" "--demo
--settings
$settings
--extra
/mxa"

# Without a display the hint names the same command.
hint=$(PATH="$tree/bin:$PATH" DISPLAY='' WAYLAND_DISPLAY='' "$tree/run.sh" /mxa 2>&1 >/dev/null || true)
case "$hint" in
*"xvfb-run -a $tree/build/release/src/velt-orn /mxa --demo --settings $settings"*) ;;
*)
  echo "hint without a display: $hint" >&2
  failures=$((failures + 1))
  ;;
esac

[ "$failures" -eq 0 ] && echo "run.sh: all cases pass"
exit "$failures"
