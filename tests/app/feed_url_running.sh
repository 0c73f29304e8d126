#!/usr/bin/env bash
# pellory-cli feed-url while a window runs on the file: the address goes to that window, which
# fetches from it at once and writes it as FeedURL at its next save (where the old line stood).
# Usage: feed_url_running.sh <path to pellory> <path to pellory-cli> <path to scripts/sample-feed>
set -euo pipefail
pellory=$(realpath "$1")
cli=$(realpath "$2")
. "$(dirname "$0")/process_support.sh"
need_tools python3
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=UTC
work=$(mktemp -d)
clean_up_on_exit
fail() {
    echo "FAIL: $*"
    for f in "$work"/out.txt "$work"/cli.* "$work/dir/Pellory.ini"; do
        [ -f "$f" ] && { echo "--- $f"; cat -A "$f" | head -40; }
    done
    exit 1
}

mkdir "$work/dir"
python3 "$3" --today --write "$work/feed.xml"
# The window's first address is a file that does not exist: no event comes from it.
printf '[Config]\r\nFeedURL=file://%s/missing.xml\r\nUnknown=kept\r\n' "$work" \
    >"$work/dir/Pellory.ini"

start_window "$work/dir" "$work/out.txt"

url="file://$work/feed.xml"
status=0
(cd "$work/dir" && exec "$cli" feed-url "$url") >"$work/cli.out" 2>"$work/cli.err" || status=$?
[ "$status" -eq 0 ] || fail "feed-url exited $status while the window ran"
[ "$(cat "$work/cli.out")" = "$url" ] || fail "feed-url did not print the address it set"
grep -q "handed to the window running on" "$work/cli.err" || fail "feed-url did not say where the address went"

# The window fetched the new feed and saved it with the address.
news() { grep -a '^News=' "$work/dir/Pellory.ini" | tr -dc 0-9; }
saved() {
    grep -aq "^FeedURL=$url"$'\r'"\$" "$work/dir/Pellory.ini" && [ "$(news)" -ge 6 ]
}
wait_for 30 saved || fail "the window did not fetch from the new address and save it"
# The line stays where it stood; the line the program does not know survives.
head -c 200 "$work/dir/Pellory.ini" | tr -d '\r' | head -3 >"$work/top.txt"
printf '[Config]\nFeedURL=%s\nUnknown=kept\n' "$url" | cmp -s - "$work/top.txt" ||
    fail "FeedURL is not where the old line stood: $(cat "$work/top.txt")"

stop_window
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
[ "$(grep -ac '^FeedURL=' "$work/dir/Pellory.ini")" = 1 ] || fail "FeedURL lines doubled"
# Read back by the companion as the window wrote it.
[ "$(cd "$work/dir" && "$cli" feed-url)" = "$url" ] || fail "the companion reads another address"
echo "feed-url handed to the running window: $(news) events fetched and saved with FeedURL"
