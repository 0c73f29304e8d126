#!/usr/bin/env bash
# A new user's first run under a virtual X server, ended by SIGTERM: an empty start directory
# apart from the feed's address, a local feed that answers after a delay, the window centred on
# the screen, "Downloading news..." until the answer, today's events in their colours, a note
# typed on the keyboard, SIGTERM, and the note in Pellory.ini afterwards.
# Usage: xvfb_sigterm.sh <path to pellory> [SCREENSHOT_DIR]   (exit 77: Xvfb or xdotool missing)
set -euo pipefail
pellory=$(realpath "$1")
shots=${2:-}
src=$(cd "$(dirname "$0")/../.." && pwd)
. "$(dirname "$0")/process_support.sh"
need_tools Xvfb xdotool import convert python3
work=$(mktemp -d /tmp/pellory-xvfb.XXXXXX)
clean_up_on_exit
title=$(window_title "$pellory")
fail() { echo "FAIL: $*" >&2; [ -f "$work/pellory.log" ] && cat "$work/pellory.log" >&2; exit 1; }
shot() {
    import -window root "$work/$1.png"
    [ -z "$shots" ] || cp "$work/$1.png" "$shots/$1.png"
}

export TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8
unset QT_QPA_PLATFORM

python3 "$src/scripts/sample-feed" --port 0 --today --delay 4 >"$work/feed.url" 2>"$work/feed.log" &
pids+=($!)
wait_for 60 test -s "$work/feed.url" || fail "feed server did not start"
printf '[Config]\r\nFeedURL=%s\r\n' "$(head -n1 "$work/feed.url")" >"$work/Pellory.ini"

start_xvfb

start_window "$work" "$work/pellory.log"
wait_for 60 xdotool search --onlyvisible --name "$title" || fail "no window"
wid=$(xdotool search --onlyvisible --name "$title" | head -n1)
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 615 ] && [ "$HEIGHT" = 410 ] || fail "window is ${WIDTH}x${HEIGHT}"
[ "$X" = $(((1280 - 615) / 2)) ] && [ "$Y" = $(((800 - 410) / 2)) ] || fail "not centred: $X,$Y"
echo "window ${WIDTH}x${HEIGHT} at $X,$Y (centred on 1280x800)"

sleep 1.5 # the first tick has started the fetch; the server holds the answer
shot downloading
[ "$(impact_colours "$work/downloading.png")" = 0 ] || fail "events painted before the feed answered"
wait_for 60 colours_painted || fail "today's impact colours were not painted"
shot events
echo "impact colours painted after the feed answered"

xdotool mousemove $((X + 300)) $((Y + 300)) click 1
sleep 0.3
xdotool type --delay 40 "typed before SIGTERM"
sleep 0.3
shot typed
kill -TERM "$app"
wait_for 10 bash -c "! kill -0 $app" || fail "SIGTERM did not end the program"
status=0
wait "$app" || status=$?
[ "$status" = 0 ] || fail "exit status $status"
# "typed before SIGTERM" in the bytes form of the settings file
grep -q '=7479706564206265666F7265205349475445524D' "$work/Pellory.ini" ||
    fail "the typed note is not in Pellory.ini: $(cat "$work/Pellory.ini")"
grep -q '^News=' "$work/Pellory.ini" || fail "the fetched events were not saved"
echo "SIGTERM saved the typed note and $(grep -a '^News=' "$work/Pellory.ini" | tr -d '\r') events"
