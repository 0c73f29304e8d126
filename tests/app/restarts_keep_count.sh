#!/usr/bin/env bash
# The cache survives restarts: pellory started three times on one settings file against one
# local feed, with LastUpdate set back past the refresh interval before each start, fetches
# every time and leaves the same News= count after the second and third runs as after the first.
# Usage: restarts_keep_count.sh <path to pellory> <path to scripts/sample-feed>
set -euo pipefail
pellory=$(realpath "$1")
export QT_QPA_PLATFORM=offscreen LC_ALL=C
work=$(mktemp -d)
. "$(dirname "$0")/process_support.sh"
clean_up_on_exit
fail() { echo "FAIL: $*"; cat "$work/out.txt" 2>/dev/null || true; exit 1; }

python3 "$2" --port 0 >"$work/url" 2>"$work/server.log" &
pids+=($!)
wait_for 30 test -s "$work/url" || fail "the feed server did not start"
url=$(head -1 "$work/url")
printf '[Config]\r\nFeedURL=%s\r\n' "$url" >"$work/Pellory.ini"

served() { grep -c 'sent [0-9]* bytes' "$work/server.log" || true; }
served_more_than() { [ "$(served)" -gt "$1" ]; }
last_update() { grep -a '^LastUpdate=' "$work/Pellory.ini" | tr -d '\r' || true; }
news_count() {
    local n
    n=$(grep -a '^News=' "$work/Pellory.ini" | tr -dc 0-9) || true
    echo "${n:-0}"
}

# One run: start, wait until the feed was served to it, SIGTERM (which saves). A SIGTERM that
# overtakes the merge of the answer leaves LastUpdate where it was; that run is repeated.
run() {
    local attempt before previous set_back
    for attempt in 1 2 3; do
        # Two hours back: past any refresh interval but the longest, which is not in use.
        set_back="LastUpdate=$(date -d '-2 hours' '+%m/%d/%Y %H:%M:%S')"
        if grep -aq '^LastUpdate=' "$work/Pellory.ini"; then
            sed -i "s|^LastUpdate=.*\r\$|$set_back\r|" "$work/Pellory.ini"
        fi
        previous=$(last_update)
        before=$(served)
        start_window "$work" "$work/out.txt"
        wait_for 60 served_more_than "$before" || fail "run $1: pellory did not fetch the feed"
        stop_window
        [ "$status" = 0 ] || fail "run $1: pellory exited $status"
        if [ "$(last_update)" != "$previous" ] && [ "$(news_count)" -ge 6 ]; then
            return 0
        fi
        echo "run $1: closed before the answer was merged; again"
    done
    fail "run $1: LastUpdate never moved"
}

counts=()
for i in 1 2 3; do
    run "$i"
    counts+=("$(news_count)")
    echo "run $i: fetched, $(last_update), News=${counts[-1]}"
done
[ "${counts[0]:-0}" -ge 6 ] || fail "the first run saved no events"
[ "${counts[1]}" = "${counts[0]}" ] && [ "${counts[2]}" = "${counts[0]}" ] ||
    fail "News= changed across restarts: ${counts[*]}"
echo "News= stayed at ${counts[0]} over three runs"
