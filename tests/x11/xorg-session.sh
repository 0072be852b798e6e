#!/usr/bin/env bash
# Starts or stops a private X server with two monitors, and the openbox
# window manager, for the x11 tests of several monitors. Xvfb cannot do
# this (it ignores xrandr --setmonitor); Xorg with the dummy video driver
# can: each of its RandR outputs DUMMY0..DUMMY15 has a CRTC of its own.
# State lives in DIR, as with xsession.sh.
#   xorg-session.sh start DIR     xorg-session.sh stop DIR
#
# The monitors: DUMMY1, 1280x1024 at the origin, and DUMMY0, 1024x768 at
# (1280,128), the primary one. Exits 77 (skipped) where Xorg or its dummy
# driver is missing or may not be started by this user.
set -euo pipefail
cmd=$1
dir=$2
mkdir -p "$dir"

mode() { # output width height: a mode of that size on the output
  local out=$1 w=$2 h=$3 name="glintor${2}x${3}"
  local clock
  clock=$(awk -v a=$((w + 160)) -v b=$((h + 30)) 'BEGIN { printf "%.2f", a * b * 60 / 1e6 }')
  xrandr --newmode "$name" "$clock" "$w" $((w + 48)) $((w + 80)) $((w + 160)) \
    "$h" $((h + 3)) $((h + 6)) $((h + 30)) +hsync +vsync 2>/dev/null || true
  xrandr --addmode "$out" "$name"
}

case "$cmd" in
start)
  "$0" stop "$dir" || true
  command -v Xorg >/dev/null && command -v xrandr >/dev/null || { echo "skipped: Xorg or xrandr is not installed"; exit 77; }
  [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] || { echo "skipped: the dummy video driver is not installed"; exit 77; }
  mkdir -p "$dir/runtime"
  chmod 700 "$dir/runtime"
  # No input devices: xdotool works through XTEST all the same.
  cat >"$dir/xorg.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 64000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 2560 1280
  EndSubSection
EndSection
CONF
  exec 3>"$dir/displayfd"
  Xorg -displayfd 3 -config "$dir/xorg.conf" -noreset -nolisten tcp +extension RANDR \
    -logfile "$dir/xorg.log" >"$dir/xorg.out" 2>&1 &
  echo $! >"$dir/xorg.pid"
  exec 3>&-
  for _ in $(seq 1 200); do
    [ -s "$dir/displayfd" ] && break
    kill -0 "$(cat "$dir/xorg.pid")" 2>/dev/null || break
    sleep 0.05
  done
  display=":$(head -n1 "$dir/displayfd" 2>/dev/null | tr -d '[:space:]')"
  if [ "$display" = ":" ]; then
    echo "skipped: Xorg did not start"; tail -5 "$dir/xorg.out" "$dir/xorg.log" 2>/dev/null || true
    "$0" stop "$dir"; exit 77
  fi
  echo "$display" >"$dir/display"
  export DISPLAY=$display
  mode DUMMY0 1024 768
  mode DUMMY1 1280 1024
  xrandr --fb 2304x1024 --output DUMMY1 --mode glintor1280x1024 --pos 0x0 \
    --output DUMMY0 --mode glintor1024x768 --pos 1280x128 --primary
  for _ in $(seq 1 100); do
    xrandr --listmonitors | grep -q '^Monitors: 2' && break
    sleep 0.05
  done
  XDG_RUNTIME_DIR="$dir/runtime" openbox --sm-disable >"$dir/openbox.log" 2>&1 &
  echo $! >"$dir/openbox.pid"
  for _ in $(seq 1 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      echo "X session with two monitors on $display"
      xrandr --listmonitors
      exit 0
    fi
    sleep 0.05
  done
  echo "openbox did not start" >&2
  cat "$dir/openbox.log" >&2
  exit 1
  ;;
stop)
  for p in openbox xorg; do
    if [ -s "$dir/$p.pid" ]; then
      pid=$(cat "$dir/$p.pid")
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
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
