#!/usr/bin/env bash
# A hostile feed costs the window no lasting memory: a 16 MiB feed of 137,302 events (the cache
# keeps 10,000) leaves the window's resident memory within 12 MB of a window that fetched a
# six-event feed. Prints both figures.
# Usage: feed_memory.sh <path to pellory>
set -euo pipefail
pellory=$(realpath "$1")
export QT_QPA_PLATFORM=offscreen LC_ALL=C TZ=UTC
. "$(dirname "$0")/process_support.sh"
work=$(mktemp -d)
clean_up_on_exit
fail() { echo "FAIL: $*" >&2; tail -n 5 "$work"/*.err >&2 2>/dev/null || true; exit 1; }

# feed FILE COUNT: a week of COUNT events, just under the 16 MiB a body may have for 137,302.
feed() {
    python3 - "$1" "$2" <<'PY'
import os, sys
count = int(sys.argv[2])
with open(sys.argv[1], "w") as out:
    out.write('<?xml version="1.0" encoding="utf-8"?>\n<weeklyevents>\n')
    for k in range(count):
        out.write("<event><title>E%d</title><country>USD</country><date>12-%02d-2026</date>"
                  "<time>%d:%02dam</time><impact>High</impact></event>"
                  % (k, 14 + k % 5, 1 + k % 12, k % 60))
    out.write("</weeklyevents>\n")
PY
}

# resident DIR FEED: the window's resident memory (kB, into `rss`) once the fetch of FEED is
# merged and saved in DIR. Run in this shell, so that the window is among the processes ended
# at exit.
resident() {
    local dir=$1
    mkdir "$dir"
    printf '[Config]\r\nFeedURL=file://%s\r\n' "$2" >"$dir/Pellory.ini"
    start_window "$dir" "$dir.err"
    wait_for 60 grep -q '^News=' "$dir/Pellory.ini" || fail "the fetch of $2 was not saved"
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$app/status")
    stop_window
}

feed "$work/small.xml" 6
feed "$work/large.xml" 137302
size=$(stat -c %s "$work/large.xml")
resident "$work/small" "$work/small.xml"
small=$rss
resident "$work/large" "$work/large.xml"
large=$rss
grep -q '^News=10000' "$work/large/Pellory.ini" || fail "the cache does not hold 10,000 events"
echo "resident after a 6-event feed: $((small / 1024)) MB; after $((size / 1048576)) MiB of 137,302 events: $((large / 1024)) MB"
# 20 MB is the bound promised; 12 MB is what a window that read every event of the feed (not
# only those the cache keeps) would exceed, so the check sees that fault too.
[ $((large - small)) -le $((12 * 1024)) ] || fail "the large feed left $(( (large - small) / 1024 )) MB more"
