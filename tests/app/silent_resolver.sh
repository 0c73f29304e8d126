#!/usr/bin/env bash
# A name server that never answers must not hold up the end: the companion's parse-feed gives up
# at its connect time-out and exits at once, and the window exits at once after SIGTERM has
# saved, while the name lookup of its fetch still hangs. The test process alone sees a
# /etc/resolv.conf that names a local UDP listener which reads queries and answers none.
# Usage: silent_resolver.sh <path to pellory> <path to pellory-cli>
# Needs root for its own mount namespace (exit 77 otherwise, except in CI).
set -euo pipefail
pellory=$(realpath "$1")
cli=$(realpath "$2")

if [ -z "${PELLORY_IN_NAMESPACE:-}" ]; then
    if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
        echo "needs root and unshare for a private /etc/resolv.conf"
        [ "${CI:-}" = true ] && exit 1
        exit 77
    fi
    PELLORY_IN_NAMESPACE=1 exec unshare -m --propagation private "$0" "$@"
fi

export QT_QPA_PLATFORM=offscreen LC_ALL=C
work=$(mktemp -d)
. "$(dirname "$0")/process_support.sh"
clean_up_on_exit
fail() { echo "FAIL: $*" >&2; exit 1; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# A loopback address of its own, so that parallel runs do not meet on port 53.
ns="127.$((RANDOM % 200 + 20)).$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1))"
python3 - "$ns" "$work/ready" "$work/queries" <<'PY' &
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind((sys.argv[1], 53))
open(sys.argv[2], "w").write("ready\n")
while True:
    s.recvfrom(4096)
    with open(sys.argv[3], "a") as f:
        f.write("query\n")
PY
pids+=($!)
wait_for 30 test -s "$work/ready" || fail "the silent name server did not start"

# Long waits per try, so a lookup hangs for minutes unless it is left behind.
printf 'nameserver %s\noptions timeout:30 attempts:5\n' "$ns" >"$work/resolv.conf"
mount --bind "$work/resolv.conf" /etc/resolv.conf
url="http://feed.pellory-test.example:8080/ffcal_week_this.xml"

# The companion: its 15 s connect time-out ends the lookup, then it exits.
start=$(now_ms)
status=0
"$cli" parse-feed "$url" >"$work/cli.out" 2>"$work/cli.err" || status=$?
elapsed=$(($(now_ms) - start))
[ -s "$work/queries" ] || fail "parse-feed sent no query to the silent name server"
grep -q "Resolving timed out" "$work/cli.err" || fail "parse-feed said: $(cat "$work/cli.err")"
[ "$status" = 1 ] || fail "parse-feed exit status $status"
echo "parse-feed: exit $status after $elapsed ms: $(cat "$work/cli.err")"
[ "$elapsed" -lt 17000 ] || fail "parse-feed ended $((elapsed - 15000)) ms after its 15 s time-out"
echo "parse-feed: ended $((elapsed - 15000)) ms after its 15 s time-out"


# The window: SIGTERM while the first fetch waits for its name.
mkdir "$work/app"
printf '[Config]\r\nFeedURL=%s\r\n' "$url" >"$work/app/Pellory.ini"
: >"$work/queries"
start_window "$work/app" "$work/app.out"
wait_for 60 test -s "$work/queries" || fail "the window's fetch sent no query to the silent name server"
sleep 0.5 # the resolver thread is now deep in its first wait
start=$(now_ms)
kill -TERM "$app"
for _ in $(seq 200); do kill -0 "$app" 2>/dev/null || break; sleep 0.01; done
elapsed=$(($(now_ms) - start))
if kill -0 "$app" 2>/dev/null; then
    kill -KILL "$app"
    fail "the window was still running 2 s after SIGTERM"
fi
status=0
wait "$app" || status=$?
[ "$status" = 0 ] || fail "the window's exit status $status: $(cat "$work/app.out")"
grep -q '^HighNews=1' "$work/app/Pellory.ini" || fail "Pellory.ini was not saved"
echo "window: saved and exited $elapsed ms after SIGTERM, its name lookup still unanswered"
