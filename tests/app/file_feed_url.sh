#!/usr/bin/env bash
# A FeedURL of the file: kind is read by the window: after a few ticks and SIGTERM, the feed's
# events are in Pellory.ini.
# Usage: file_feed_url.sh <path to pellory> <path to scripts/sample-feed>
set -euo pipefail
pellory=$(realpath "$1")
export QT_QPA_PLATFORM=offscreen LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$2" --today --write "$work/feed.xml"
printf '[Config]\r\nFeedURL=file://%s/feed.xml\r\n' "$work" >"$work/Pellory.ini"
(cd "$work" && exec "$pellory") >"$work/out.txt" 2>&1 &
pid=$!
sleep 3
kill -TERM "$pid"
wait "$pid"
count=$(grep -a '^News=' "$work/Pellory.ini" | tr -dc 0-9)
if [ "${count:-0}" -lt 6 ]; then
    echo "expected the file feed's events in Pellory.ini, found News=${count:-none}"
    cat "$work/out.txt"
    exit 1
fi
echo "file: feed read, $count events saved"
