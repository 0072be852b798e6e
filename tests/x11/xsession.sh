#!/usr/bin/env bash
# Starts or stops a private X server (Xvfb, 1280x1024x24) with the openbox
# window manager for the x11 tests. State lives in DIR: the display number
# and the process ids, so only our own processes are stopped.
#   xsession.sh start DIR     xsession.sh stop DIR
set -euo pipefail
cmd=$1
dir=$2
mkdir -p "$dir"

case "$cmd" in
start)
  "$0" stop "$dir" || true
  mkdir -p "$dir/runtime"
  chmod 700 "$dir/runtime"
  exec 3>"$dir/displayfd"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  exec 3>&-
  for _ in $(seq 1 100); do
    [ -s "$dir/displayfd" ] && break
    sleep 0.05
  done
  display=":$(head -n1 "$dir/displayfd" | tr -d '[:space:]')"
  [ "$display" != ":" ] || { echo "Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
  echo "$display" >"$dir/display"
  # openbox must come first and stay: Xvfb forgets its atoms when its last
  # client leaves.
  DISPLAY=$display XDG_RUNTIME_DIR="$dir/runtime" openbox --sm-disable >"$dir/openbox.log" 2>&1 &
  echo $! >"$dir/openbox.pid"
  for _ in $(seq 1 100); do
    if DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      echo "X session on $display"
      exit 0
    fi
    sleep 0.05
  done
  echo "openbox did not start" >&2
  cat "$dir/openbox.log" >&2
  exit 1
  ;;
stop)
  for p in openbox xvfb; do
    if [ -s "$dir/$p.pid" ]; then
      pid=$(cat "$dir/$p.pid")
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
      kill -9 "$pid" 2>/dev/null || true
      rm -f "$dir/$p.pid"
    fi
  done
  rm -f "$dir/display" "$dir/displayfd"
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
