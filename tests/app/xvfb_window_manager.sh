#!/usr/bin/env bash
# The window under a real window manager (openbox) with a notification area of the test's own,
# as a user on a light desktop sees it: a command line that is not read, right and middle presses and a
# synthetic click that leave no move behind, exact titles of the About box and the dialog, the
# on-top state through a trip to the notification area, the way back when that area goes away,
# and a main window destroyed from outside, which saves and ends the program.
# Usage: xvfb_window_manager.sh <path to pellory> <path to test_tray>   (exit 77: a tool is missing)
set -euo pipefail
pellory=$(realpath "$1")
test_tray=$(realpath "$2")
. "$(dirname "$0")/process_support.sh"
need_tools Xvfb openbox xdotool xprop xwininfo import convert python3
work=$(mktemp -d /tmp/pellory-wm.XXXXXX)
clean_up_on_exit
title=$(window_title "$pellory")
fail() { echo "FAIL: $*" >&2; [ -f "$work/pellory.log" ] && cat "$work/pellory.log" >&2; exit 1; }
visible() { xdotool search --onlyvisible --name "^$title\$"; }
hidden() { ! visible; }
geometry() { xdotool getwindowgeometry --shell "$wid" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr '\n' ' '; }
moved_from() { [ "$(geometry)" != "$1" ]; }
# The window keeps the geometry $1 for two whole seconds: what must not happen after an input.
stays_at() { ! wait_for 2 moved_from "$1"; }
on_top() { xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
named_exactly() { # a visible window whose whole title is $1
    local w
    for w in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        [ "$(xdotool getwindowname "$w")" = "$1" ] && return 0
    done
    return 1
}
docks() { grep -c '^docked ' "$work/tray.log" || true; }
tray_icon() { # the centre of the icon docked after the first $1 docks, once it is mapped there
    local id
    id=$(grep '^docked ' "$work/tray.log" | sed -n "$(($1 + 1))p" | cut -d' ' -f2)
    [ -n "$id" ] || return 1
    xwininfo -id "$id" 2>/dev/null | awk '
        /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } /Map State: IsViewable/ { v = 1 }
        END { if (!v || w < 2) exit 1; print x + int(w / 2), y + int(h / 2) }'
}
# Minimises with the button, waits for the window to go and its icon to dock; the icon's
# centre goes to ix, iy.
minimise_to_tray() {
    local before
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    before=$(docks)
    xdotool mousemove $((X + 546)) $((Y + 13)) click 1
    wait_for 30 hidden || fail "minimise did not hide"
    wait_for 30 tray_icon "$before" || fail "no icon in the notification area: $(cat "$work/tray.log")"
    read -r ix iy < <(tray_icon "$before")
}

export TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8
unset QT_QPA_PLATFORM
printf '[Config]\r\nOnTop=1\r\nMinimizeToTray=1\r\nFeedURL=file://%s/none.xml\r\n' "$work" \
    >"$work/Pellory.ini"

start_xvfb
start_openbox
"$test_tray" >"$work/tray.log" 2>&1 &
tray=$!
pids+=($tray)
wait_for 60 grep -q '^ready' "$work/tray.log" || fail "the notification area did not start"

# Toolkit options on the command line are not read: the window appears on this X display.
start_window --arg -platform --arg offscreen --arg -reverse "$work" "$work/pellory.log"
wait_for 60 visible || fail "no window (was -platform offscreen read?)"
wid=$(visible | head -n1)
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "window ${WIDTH}x${HEIGHT} at $X,$Y; the command line was not read"
wait_for 30 on_top || fail "OnTop=1 did not put the window on top"

# A right click on the background, then the pointer moves on: the window stays.
start=$(geometry)
bx=$((X + 250)) by=$((Y + 203))
xdotool mousemove "$bx" "$by" click 3
glide $((bx + 120)) $((by + 90))
stays_at "$start" ||
    fail "a right click left the window following the pointer: $(geometry)"
# A right drag moves the window and ends at the right button's release.
xdotool mousemove "$bx" "$by" mousedown 3
xdotool mousemove $((bx + 40)) $((by + 30))
wait_for 5 bash -c "xdotool getwindowgeometry --shell $wid | grep -qx 'X=$((X + 40))'" ||
    fail "a right drag did not move the window: $(geometry)"
xdotool mouseup 3
moved=$(geometry)
glide $((bx + 200)) $((by + 150))
stays_at "$moved" ||
    fail "the window went on following after the right button's release: $(geometry)"
# A middle click in the bottom-right resize zone, then a move: the size stays.
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove $((X + WIDTH - 2)) $((Y + HEIGHT - 2)) click 2
glide $((X + WIDTH + 100)) $((Y + HEIGHT + 60))
stays_at "$moved" ||
    fail "a middle click in the resize zone left the window resizing: $(geometry)"
# A synthetic left click (released before the program sees the press), then a move.
xdotool mousemove $((X + 250)) $((Y + 203)) click 1
glide $((X + 400)) $((Y + 320))
stays_at "$moved" ||
    fail "a synthetic left click left the window following the pointer: $(geometry)"
echo "right, middle and synthetic left clicks leave the window in place; a right drag ends at release"

# Window titles as given, without the application's name appended.
xdotool mousemove $((X + 300)) $((Y + 300)) click 1
xdotool key alt+a
wait_for 30 named_exactly "Information" || fail "no window titled exactly Information"
xdotool key Return
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^Information'" || fail "About box stays"
xdotool key alt+p
wait_for 30 named_exactly "Pellory Options" || fail "no window titled exactly Pellory Options"
xdotool key Escape
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^Pellory Options'" || fail "dialog stays"
echo "About box and options dialog carry their exact titles"

# On top survives the notification area.
minimise_to_tray
# The 22-pixel area shows the icon drawn for 22 pixels, not a larger one shrunk: its own few
# colours and the area's background, nothing blended.
icon=$(grep '^docked ' "$work/tray.log" | tail -n1 | cut -d' ' -f2)
colours=$(import -window "$icon" png:- | convert png:- -format %k info:)
[ "$colours" -le 7 ] || fail "the tray's icon shows $colours colours: a picture scaled to fit"
xdotool mousemove "$ix" "$iy" click 1
wait_for 30 visible || fail "a click on the icon did not bring the window back"
wid=$(visible | head -n1) # the toolkit may have made a new X window for it
wait_for 30 on_top || fail "the window came back from the notification area without on-top"
echo "on-top kept through the notification area"

# The notification area goes away while the window is hidden in it: the window comes back.
minimise_to_tray
kill "$tray"
wait_for 30 visible || fail "the window stayed hidden after the notification area went away"
wid=$(visible | head -n1)
echo "the window came back when the notification area went away"

# Destroyed from outside: the note typed is saved and the program ends.
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove $((X + 300)) $((Y + 300)) click 1
xdotool type --delay 30 "kept"
# The X server hands the program the keys before the destruction that follows them.
python3 - "$wid" <<'EOF'
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
x11.XDestroyWindow(display, int(sys.argv[1]))
x11.XSync(display, 0)
x11.XCloseDisplay(display)
EOF
wait_for 10 bash -c "! kill -0 $app" || fail "the program runs on without its window"
status=0
wait "$app" || status=$?
[ "$status" = 0 ] || fail "exit status $status"
grep -q '=6B657074' "$work/Pellory.ini" || fail "the typed note was not saved: $(cat "$work/Pellory.ini")"
echo "a window destroyed from outside saved the note and ended the program"
