#!/usr/bin/env bash
# Autosave under a virtual X server: a note typed on the keyboard is in Pellory.ini 3.5 s later
# although the process is then killed with SIGKILL, and a window left idle after its save
# writes nothing more for 60 s.
# Usage: autosave.sh <path to pellory>   (exit 77: Xvfb or xdotool missing)
set -euo pipefail
pellory=$(realpath "$1")
. "$(dirname "$0")/process_support.sh"
need_tools Xvfb xdotool
work=$(mktemp -d /tmp/pellory-autosave.XXXXXX)
clean_up_on_exit
title=$(window_title "$pellory")
fail() { echo "FAIL: $*" >&2; [ -f "$work/pellory.log" ] && cat "$work/pellory.log" >&2; exit 1; }

export TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8
unset QT_QPA_PLATFORM
printf '[Config]\r\nFeedURL=file:///nonexistent/feed.xml\r\n' >"$work/Pellory.ini"
start_xvfb

# Starts the window (its pid in `app`) and types `$1` into the note.
start_and_type() {
    start_window "$work" "$work/pellory.log"
    wait_for 60 xdotool search --onlyvisible --name "$title" || fail "no window"
    local wid
    wid=$(xdotool search --onlyvisible --name "$title" | head -n1)
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    xdotool mousemove $((X + 300)) $((Y + 300)) click 1
    sleep 0.3
    xdotool type --delay 20 "$1"
}

start_and_type "typed then killed"
sleep 3.5
kill -KILL "$app"
wait "$app" 2>/dev/null || true
# "typed then killed" in the bytes form of the settings file
grep -q '=7479706564207468656E206B696C6C6564' "$work/Pellory.ini" ||
    fail "the typed note is not in Pellory.ini: $(cat "$work/Pellory.ini")"
echo "a note typed 3.5 s before SIGKILL is in Pellory.ini"

# Idle after its save: the file's change time stays for 60 s.
start_and_type " and more"
wait_for 30 grep -q '=7479706564207468656E206B696C6C656420616E64206D6F7265' "$work/Pellory.ini" ||
    fail "the second note was not saved"
before=$(stat -c %Z "$work/Pellory.ini")
inode=$(stat -c %i "$work/Pellory.ini")
sleep 60
[ "$(stat -c %Z "$work/Pellory.ini")" = "$before" ] && [ "$(stat -c %i "$work/Pellory.ini")" = "$inode" ] ||
    fail "the idle window wrote the file again"
kill -TERM "$app"
status=0
wait "$app" || status=$?
[ "$status" = 0 ] || fail "exit status $status"
echo "an idle window wrote nothing for 60 s after its save"
