#!/usr/bin/env bash
# Checks what `cmake --install` and `cpack -G DEB` make of a finished build.
#   check-install.sh install BUILD_DIR SESSION_DIR
#     installs into a temporary prefix, validates the menu entries and the
#     AppStream metadata, starts the installed glintor32 on the test display
#     from another folder and has Help > Contents open the help file of the
#     installed data folder (through a stub xdg-open).
#   check-install.sh package BUILD_DIR
#     builds the Debian package and checks its dependencies and contents.
set -euo pipefail
mode=$1
build=$(cd "$2" && pwd)
app_id=example.tarvolin.glintor32
work=$(mktemp -d)
program_pid=""
cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
# The installed program is to see the test's X11 display, also when the
# tests run in a Wayland session.
unset WAYLAND_DISPLAY XDG_SESSION_TYPE

fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits up to $1 seconds for a command to succeed.
wait_for() {
  local seconds=$1; shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.2
  done
}

check_install() {
  local session=$1 prefix=$work/prefix
  cmake --install "$build" --prefix "$prefix" >/dev/null

  for f in bin/glintor32 bin/glintor32tc share/glintor32/glinhelp.chm \
           share/applications/$app_id.desktop share/applications/${app_id}tc.desktop \
           share/metainfo/$app_id.metainfo.xml share/icons/hicolor/scalable/apps/glintor32.svg; do
    [ -e "$prefix/$f" ] || fail "not installed: $f"
  done
  # A compiled help file begins with its signature.
  [ "$(head -c 4 "$prefix/share/glintor32/glinhelp.chm")" = ITSF ] || fail "the installed glinhelp.chm is no compiled help file"
  for size in 16 32 48 64 128 256; do
    local png=$prefix/share/icons/hicolor/${size}x${size}/apps/glintor32.png
    [ -e "$png" ] || fail "no ${size}x${size} icon"
    [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "$png is not ${size}x${size}"
  done

  desktop-file-validate "$prefix"/share/applications/*.desktop
  # One main category each: a menu lists an entry once under each of them.
  local main_categories="AudioVideo Audio Video Development Education Game Graphics Network Office Science Settings System Utility"
  for entry in "$prefix"/share/applications/*.desktop; do
    local count=0
    for category in $(sed -n 's/^Categories=//p' "$entry" | tr ';' ' '); do
      if grep -qw -- "$category" <<<"$main_categories"; then count=$((count + 1)); fi
    done
    [ "$count" -eq 1 ] || fail "$(basename "$entry") names $count main categories"
  done
  appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml"

  # The installed program, started from the desktop menu's point of view:
  # another current folder, the help file in <prefix>/share/glintor32.
  local help=$prefix/share/glintor32/glinhelp.chm
  mkdir -p "$work/bin" "$work/home" "$work/config"
  cat >"$work/bin/xdg-open" <<STUB
#!/bin/sh
printf '%s\n' "\$@" >>"$work/opened"
STUB
  chmod +x "$work/bin/xdg-open"

  local display
  display=$(cat "$session/display")
  (cd "$work/home" && exec env DISPLAY="$display" PATH="$work/bin:$PATH" XDG_CONFIG_HOME="$work/config" \
     QT_QPA_PLATFORM=xcb "$prefix/bin/glintor32" >"$work/program.log" 2>&1) &
  program_pid=$!
  local window=""
  find_window() { window=$(DISPLAY=$display xdotool search --onlyvisible --pid "$program_pid" --name '^Glintor32 v1\.0 BETA$' 2>/dev/null | head -n1); [ -n "$window" ]; }
  wait_for 60 find_window || { cat "$work/program.log" >&2; fail "the installed glintor32 showed no main window"; }

  # Help > Contents from the keyboard; the menu may take a moment to open
  # on a busy machine, so try again until the opener has run.
  opened() { [ -s "$work/opened" ]; }
  for _ in $(seq 1 15); do
    DISPLAY=$display xdotool windowactivate --sync "$window" key --clearmodifiers Escape alt+h 2>/dev/null || true
    sleep 0.5
    DISPLAY=$display xdotool key --clearmodifiers c 2>/dev/null || true
    if wait_for 3 opened; then break; fi
  done
  opened || fail "Help > Contents did not open anything"
  [ "$(cat "$work/opened")" = "$help" ] || fail "Help > Contents opened '$(cat "$work/opened")', not $help"
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
  echo "installed into a temporary prefix: files, menu entries, metadata and the running program are right"
}

check_package() {
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
  local deb
  deb=$(ls "$work"/pkg/glintor32_*.deb)
  dpkg-deb --info "$deb"
  local depends recommends
  depends=$(dpkg-deb --field "$deb" Depends)
  recommends=$(dpkg-deb --field "$deb" Recommends)
  # Every library the programs load: the package of each one they link
  # to, and the SVG plugins that draw their icons.
  dpkg-deb --extract "$deb" "$work/root"
  local multiarch patterns=() needed names
  multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
  for soname in $(readelf -d "$work"/root/usr/bin/* | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u); do
    patterns+=("*/$multiarch/$soname")
  done
  needed=$( (echo libqt6svg6; dpkg -S "${patterns[@]}" | cut -d: -f1) | sort -u)
  names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
  local twice
  twice=$(sort <<<"$names" | uniq -d)
  [ -z "$twice" ] || fail "Depends names $twice more than once: $depends"
  for package in $needed; do
    grep -Fxq "$package" <<<"$names" || fail "Depends lacks $package: $depends"
  done
  grep -q '\bxchm\b' <<<"$recommends" || fail "Recommends lacks xchm: $recommends"
  for f in usr/bin/glintor32 usr/bin/glintor32tc usr/share/applications/$app_id.desktop \
           usr/share/metainfo/$app_id.metainfo.xml usr/share/icons/hicolor/48x48/apps/glintor32.png \
           usr/share/glintor32/glinhelp.chm; do
    [ -e "$work/root/$f" ] || fail "the package lacks $f"
  done
  echo "the Debian package declares its dependencies and holds the program"
}

case "$mode" in
install) check_install "$3" ;;
package) check_package ;;
*) echo "usage: $0 install BUILD_DIR SESSION_DIR | package BUILD_DIR" >&2; exit 2 ;;
esac
