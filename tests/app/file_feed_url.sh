#!/usr/bin/env bash
# A FeedURL of the file: kind is read by the window: once the feed's events are painted (its
# impact colours on a virtual screen), SIGTERM saves them into Pellory.ini.
# Usage: file_feed_url.sh <path to pellory> <path to scripts/sample-feed>   (exit 77: a tool missing)
set -euo pipefail
pellory=$(realpath "$1")
. "$(dirname "$0")/process_support.sh"
need_tools Xvfb import convert python3
export LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=UTC
unset QT_QPA_PLATFORM
work=$(mktemp -d)
clean_up_on_exit
fail() { echo "FAIL: $*"; cat "$work/out.txt" 2>/dev/null || true; exit 1; }

python3 "$2" --today --write "$work/feed.xml"
printf '[Config]\r\nFeedURL=file://%s/feed.xml\r\n' "$work" >"$work/Pellory.ini"

start_xvfb

start_window "$work" "$work/out.txt"
wait_for 60 colours_painted || fail "the file feed's events were not painted"
stop_window
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
count=$(grep -a '^News=' "$work/Pellory.ini" | tr -dc 0-9)
[ "${count:-0}" -ge 6 ] || fail "expected the file feed's events in Pellory.ini, found News=${count:-none}"
echo "file: feed read, $count events saved"
