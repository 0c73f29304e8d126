#!/usr/bin/env bash
# The pointer resting on the grid and the note under a window manager (openbox). While another
# program's window is active, hovering neither activates nor raises Pellory and takes no keys:
# the other window keeps the focus and the settings file holds nothing typed. Once Pellory is the
# active window, hovering moves the focus inside it: the note under the pointer takes what is
# typed, the grid under the pointer takes it away from the note.
# Usage: hover_focus.sh <path to pellory>   (exit 77: a tool is missing)
set -euo pipefail
pellory=$(realpath "$1")
. "$(dirname "$0")/process_support.sh"
need_tools Xvfb openbox xdotool xprop xmessage
work=$(mktemp -d /tmp/pellory-hover.XXXXXX)
clean_up_on_exit
title=$(window_title "$pellory")
fail() { echo "FAIL: $*" >&2; [ -f "$work/pellory.log" ] && cat "$work/pellory.log" >&2; exit 1; }
# Moves the pointer to $1,$2 in steps, as a hand would, so that every control on the way sees
# the pointer enter.
glide() {
    local fx fy i X Y SCREEN WINDOW
    eval "$(xdotool getmouselocation --shell)"
    fx=$X fy=$Y
    for i in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((fx + ($1 - fx) * i / 8)) $((fy + ($2 - fy) * i / 8))
        sleep 0.05
    done
}
ready() { [ "$(readlink "/proc/$app/exe")" = "$pellory" ] && catches_term "$app"; }
visible() { xdotool search --onlyvisible --name "^$title\$"; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
# The window at the top of the window manager's stacking order, as a decimal id.
top_window() { printf '%d' "$(xprop -root _NET_CLIENT_LIST_STACKING | awk '{print $NF}')"; }
# The bytes form of a text, as the settings file stores notes.
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n' | tr a-f A-F; }

export TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8
unset QT_QPA_PLATFORM
printf '[Config]\r\nFeedURL=file://%s/none.xml\r\n' "$work" >"$work/Pellory.ini"

start_xvfb
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for 10 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" ||
    fail "openbox did not start"

(cd "$work" && exec "$pellory") >"$work/pellory.log" 2>&1 &
app=$!
pids+=($app)
wait_for 20 ready || fail "pellory did not start"
wait_for 20 visible || fail "no window"
wid=$(visible | head -n1)
eval "$(xdotool getwindowgeometry --shell "$wid")"
px=$X py=$Y
grid_x=$((px + 207 + 200)) grid_y=$((py + 30 + 60))
note_x=$((px + 300)) note_y=$((py + 300))

# Another program, away from Pellory's window, becomes the active window.
xmessage -title "Another program" -geometry +10+10 "typing here" >/dev/null 2>&1 &
pids+=($!)
wait_for 10 xdotool search --onlyvisible --name '^Another program$' || fail "no other window"
other=$(xdotool search --onlyvisible --name '^Another program$' | head -n1)
wait_for 10 active_is "$other" || fail "the other window did not become active"
[ "$(top_window)" = "$other" ] || fail "the other window is not on top: $(top_window)"

# Over the grid and the note, typing: nothing of it may reach Pellory.
xdotool mousemove 60 60
glide "$grid_x" "$grid_y"
glide "$note_x" "$note_y"
xdotool type --delay 30 "BUY1LOTEURUSD"
glide "$grid_x" "$grid_y"
xdotool type --delay 30 "SELL2"
active_is "$other" || fail "hovering Pellory took the focus from the other window"
[ "$(top_window)" = "$other" ] || fail "hovering raised Pellory over the other window"
echo "hovering over the grid and the note left the other window active"

# Pellory made active by a click on its background; then the pointer picks the control.
xdotool mousemove $((px + 250)) $((py + 203)) click 1
wait_for 10 active_is "$wid" || fail "a click did not activate Pellory"
glide "$note_x" "$note_y"
xdotool type --delay 30 "hover"
glide "$grid_x" "$grid_y"
xdotool type --delay 30 "lost"
active_is "$wid" || fail "Pellory lost the focus"

# The note holds what was typed into Pellory, and nothing typed into the other program.
kill -TERM "$app"
wait_for 10 bash -c "! kill -0 $app" || fail "SIGTERM did not end the program"
status=0
wait "$app" || status=$?
[ "$status" = 0 ] || fail "exit status $status"
ini=$(cat "$work/Pellory.ini")
for typed in BUY1LOTEURUSD SELL2; do
    ! grep -q "$(hex "$typed")" <<<"$ini" || fail "keys typed into another window reached a note: $ini"
done
grep -q "=$(hex hover)"$'\r'"\$" <<<"$ini" ||
    fail "the note under the pointer did not take the keys, or the grid did not take them away: $ini"
echo "inside the active window the note and the grid took the focus under the pointer"
