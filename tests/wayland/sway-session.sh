#!/bin/bash
# sway-session.sh COMMAND [ARG...]: runs COMMAND inside a headless sway
# session of its own, with the desktop portal serving screenshots, on a
# private session bus; COMMAND's exit status is the script's. Exits 77
# (skipped) where sway or the portal is not installed.
#
# SWAY_WIDTH, SWAY_HEIGHT, SWAY_SCALE: the first output (1024x768 at 1).
# SWAY_SECOND_OUTPUT=WxH@SCALE adds a second output to its right, and both
# show a tiled picture of noise instead of one colour.
#
# The wlr portal backend writes every picture to /tmp/out.png, so sessions
# on one machine take turns (a lock file). sway refuses to run as root:
# then only sway runs as 'nobody'; the bus, the portal and COMMAND stay.
set -u
for tool in sway swaybg swaymsg grim pipewire dbus-run-session dbus-send setpriv flock; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
for f in /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-wlr \
         /usr/share/xdg-desktop-portal/portals/wlr.portal; do
  [ -e "$f" ] || { echo "skipped: $f is not installed"; exit 77; }
done
if [ -z "${GLINTOR_SWAY_SESSION:-}" ]; then
  exec flock -w 600 /tmp/glintor32-sway-session.lock \
    env GLINTOR_SWAY_SESSION=1 dbus-run-session -- "$0" "$@"
fi

W=${SWAY_WIDTH:-1024} H=${SWAY_HEIGHT:-768} SCALE=${SWAY_SCALE:-1} SECOND=${SWAY_SECOND_OUTPUT:-}
export XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
export XDG_RUNTIME_DIR=$(mktemp -d) T=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"; chmod 755 "$T"
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$XDG_RUNTIME_DIR"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent)
fi
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$XDG_RUNTIME_DIR" "$T"
}
trap cleanup EXIT
waitfor() { # condition, what; 10 s at most
  for _ in $(seq 200); do eval "$1" && return 0; sleep 0.05; done
  echo "sway session: $2 did not come up"; for f in "$T"/*.log; do echo "== $f"; tail -20 "$f"; done; exit 1
}

# Every window floats where the tests can find it; the background is one
# colour, or with two outputs a picture in which every pixel counts.
BG="#2040a0 solid_color"
if [ -n "$SECOND" ]; then
  command -v convert >/dev/null || { echo "skipped: ImageMagick's convert is not installed"; exit 77; }
  convert -size 97x61 xc: +noise Random -depth 8 "$T/noise.png" && chmod 644 "$T/noise.png"
  BG="$T/noise.png tile"
fi
cat > "$T/sway.conf" <<CONF
xwayland disable
default_border none
default_floating_border none
output HEADLESS-1 resolution ${W}x${H} position 0 0 scale ${SCALE} bg ${BG}
for_window [app_id=".*"] floating enable
for_window [title="^pattern$"] move position 100 100
CONF
# xdg-desktop-portal offers Screenshot only where some backend declares
# Access; the wlr backend declares none, and needs no Access check itself.
mkdir "$T/portals"
cp /usr/share/xdg-desktop-portal/portals/wlr.portal "$T/portals/"
printf '[portal]\nDBusName=org.freedesktop.impl.portal.desktop.stubaccess\nInterfaces=org.freedesktop.impl.portal.Access;\nUseIn=sway;\n' \
  > "$T/portals/stubaccess.portal"

"${as_user[@]}" env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$T/sway.conf" > "$T/sway.log" 2>&1 & PIDS+=($!)
waitfor '[ -S "$XDG_RUNTIME_DIR/wayland-1" ] && ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock >/dev/null 2>&1' sway
export WAYLAND_DISPLAY=wayland-1 SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock)
pipewire > "$T/pipewire.log" 2>&1 & PIDS+=($!)   # the wlr backend exits without it
waitfor '[ -S "$XDG_RUNTIME_DIR/pipewire-0" ]' pipewire
/usr/libexec/xdg-desktop-portal-wlr > "$T/xdpw.log" 2>&1 & PIDS+=($!)
# Asked without starting anything: the bus would start a second portal
# from its service file, with the wrong environment.
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}
waitfor 'owned org.freedesktop.impl.portal.desktop.wlr' xdg-desktop-portal-wlr
XDG_DESKTOP_PORTAL_DIR="$T/portals" /usr/libexec/xdg-desktop-portal > "$T/xdp.log" 2>&1 & PIDS+=($!)
waitfor 'owned org.freedesktop.portal.Desktop' xdg-desktop-portal
dbus-send --session --print-reply --dest=org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop \
  org.freedesktop.DBus.Introspectable.Introspect | grep -q portal.Screenshot ||
  { echo "sway session: the portal offers no Screenshot"; tail -20 "$T/xdp.log"; exit 1; }
# The scene is ready once the background has been painted.
px() { grim -g "$1 1x1" -t ppm - 2>/dev/null | tail -c 3 | od -An -tx1 | tr -d ' \n'; }
if [ -z "$SECOND" ]; then
  waitfor '[ "$(px 10,10)" = 2040a0 ]' "the painted background"
else
  # The second output to the right of the first, in logical units.
  X=$(awk -v w="$W" -v s="$SCALE" 'BEGIN { printf "%d", w / s }')
  swaymsg -q create_output
  waitfor 'swaymsg -t get_outputs | grep -q HEADLESS-2' "the second output"
  swaymsg -q output HEADLESS-2 resolution "${SECOND%@*}" position "$X" 0 scale "${SECOND#*@}" bg $BG
  painted() { local p; p=$(px "$1"); [ -n "$p" ] && [ "$p" != 000000 ]; }
  waitfor 'painted 10,10 && painted $((X + 10)),10' "the painted backgrounds"
fi

QT_QPA_PLATFORM=wayland "$@"
