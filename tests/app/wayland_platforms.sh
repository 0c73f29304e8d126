#!/usr/bin/env bash
# The window on a Wayland desktop (weston, headless) that also offers an X display (Xvfb): with
# no platform chosen it runs on X11, centred; with a stale X display it falls back to Wayland;
# chosen native Wayland starts, saves on SIGTERM, and a second start exits 0 saying that the
# window was asked to come forward but the desktop may not allow it (no activation token), or
# that it was brought forward (a token). weston 10's own window manager neither keeps windows on
# top nor minimises, so those stay with the openbox test.
# Usage: wayland_platforms.sh <path to pellory>   (exit 77: a tool is missing)
set -euo pipefail
pellory=$(realpath "$1")
. "$(dirname "$0")/process_support.sh"
need_tools Xvfb weston xdotool xprop python3
plugins=$(find /usr/lib /usr/local/lib -path '*qt6/plugins/platforms/libqwayland-generic.so' 2>/dev/null | head -n1)
[ -n "$plugins" ] || { echo "skipped: Qt's Wayland platform plugin (qt6-wayland) missing"; exit 77; }
work=$(mktemp -d /tmp/pellory-wayland.XXXXXX)
clean_up_on_exit
title=$(window_title "$pellory")
fail() { echo "FAIL: $*" >&2; cat "$work"/*.log >&2 2>/dev/null || true; exit 1; }

export TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8
unset QT_QPA_PLATFORM XDG_ACTIVATION_TOKEN DESKTOP_STARTUP_ID

start_xvfb
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=headless-backend.so --socket=wayland-test --idle-time=0 --width=1280 \
    --height=800 >"$work/weston.log" 2>&1 &
pids+=($!)
wait_for 60 test -S "$XDG_RUNTIME_DIR/wayland-test" || fail "weston did not start"
export WAYLAND_DISPLAY=wayland-test

mkdir "$work/dir"
printf '[Config]\r\nFeedURL=http://127.0.0.1:1/ffcal_week_this.xml\r\n' >"$work/dir/Pellory.ini"

# Starts pellory in the start directory with the environment given; `app` is its pid.
start() {
    start_window "$work/dir" "$work/pellory.log" "$@"
}
# Ends pellory with SIGTERM; it must exit 0.
stop() {
    kill -TERM "$app"
    local status=0
    wait "$app" || status=$?
    [ "$status" = 0 ] || fail "exit status $status after SIGTERM"
}
# A second start in the same directory: exits 0; its stderr goes to $work/second.log.
second() {
    local status=0
    (cd "$work/dir" && exec env "$@" timeout 10 "$pellory") >"$work/second.log" 2>&1 || status=$?
    [ "$status" = 0 ] || fail "the second start exited $status"
}

# No platform chosen: X11, on the X display, centred.
start
wait_for 60 xdotool search --onlyvisible --name "^$title\$" || fail "no window on the X display"
wid=$(xdotool search --onlyvisible --name "^$title\$" | head -n1)
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$X" = $(((1280 - 615) / 2)) ] && [ "$Y" = $(((800 - 410) / 2)) ] ||
    fail "not centred on the X display: $X,$Y"
# Docks tie the window to its desktop entry by class, and show the icons it carries.
src=$(cd "$(dirname "$0")/../.." && pwd)
class=$(xprop -id "$wid" WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')
grep -qx "StartupWMClass=$class" "$src"/data/*.desktop ||
    fail "the window's class $class is not the desktop entry's StartupWMClass"
# The drawings up to 64 pixels; larger ones come from the installed icons.
icons=$(xprop -id "$wid" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sed 's/Icon (\([0-9]*\) x.*/\1/' | tr '\n' ' ')
[ "$icons" = "16 20 22 24 32 48 64 " ] ||
    fail "the window carries the icons $icons"
tr '\0' '\n' <"/proc/$app/environ" | grep -q '^QT_QPA_PLATFORM=' &&
    fail "the platform choice went into the environment, where children inherit it"
second
grep -q "was brought to the front" "$work/second.log" || fail "second start: $(cat "$work/second.log")"
stop
echo "no platform chosen: the window is on the X display at $X,$Y, centred"

# A stale X display: the toolkit falls through to Wayland, and a second start says so.
start DISPLAY=:999
second DISPLAY=:999
grep -q "may not allow it" "$work/second.log" || fail "stale DISPLAY: $(cat "$work/second.log")"
stop
echo "a stale DISPLAY falls back to Wayland"

# Native Wayland chosen: it runs, a second start is honest about the raise, SIGTERM saves.
start QT_QPA_PLATFORM=wayland
xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1 && fail "a window on the X display"
second QT_QPA_PLATFORM=wayland
grep -q "asked to come to the front, but this desktop may not allow it" "$work/second.log" ||
    fail "without a token: $(cat "$work/second.log")"
second QT_QPA_PLATFORM=wayland XDG_ACTIVATION_TOKEN=launcher-token-1
grep -q "was brought to the front" "$work/second.log" ||
    fail "with a token: $(cat "$work/second.log")"
stop
grep -q '^Currencies=' "$work/dir/Pellory.ini" || fail "SIGTERM did not save: $(cat "$work/dir/Pellory.ini")"
echo "native Wayland: second starts answered honestly, SIGTERM saved"
