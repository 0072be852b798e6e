#!/usr/bin/env bash
# The README's first command as a new user types it: scripts/run, from the
# top of the source tree, on the private X session. The main window must
# appear; it is then closed as the user closes it (the window manager's
# close), and scripts/run must end cleanly.
#   readme-run.sh SESSION_DIR
set -euo pipefail
session=$1
top=$(cd "$(dirname "$0")/../.." && pwd)
display=$(cat "$session/display")
work=$(mktemp -d)
pid=""
finish() {
  status=$?
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -- "-$pid" 2>/dev/null || true
  fi
  if [ $status -ne 0 ]; then
    echo "--- scripts/run said:" >&2
    cat "$work/run.log" >&2 || true
  fi
  rm -rf "$work"
}
trap finish EXIT

# Its own session, so that everything it starts can be stopped at once.
# The program is to see an X11 session, also when the tests run in a
# Wayland one.
cd "$top"
unset WAYLAND_DISPLAY XDG_SESSION_TYPE
DISPLAY=$display XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$session/runtime setsid scripts/run >"$work/run.log" 2>&1 &
pid=$!

# scripts/run may configure and build first: allow it time.
window=""
for _ in $(seq 1 2400); do
  window=$(DISPLAY=$display xdotool search --onlyvisible --pid "$pid" --name '^Glintor32 v1\.0 BETA$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "scripts/run ended before the main window appeared" >&2
    exit 1
  fi
  sleep 0.2
done
[ -n "$window" ] || { echo "no main window after eight minutes" >&2; exit 1; }
echo "main window $window is up"

DISPLAY=$display wmctrl -i -c "$window"
for _ in $(seq 1 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "the program did not end when its main window was closed" >&2
  exit 1
fi
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || { echo "scripts/run ended with status $status" >&2; exit 1; }
echo "closed; scripts/run ended cleanly"
