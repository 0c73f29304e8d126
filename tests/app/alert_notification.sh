#!/usr/bin/env bash
# An alert reaches the desktop's notification service: pellory runs on a private session bus
# (dbus-run-session) next to a fake service that records the Notify call. Without the service
# the bus answers the call with an error (seen by dbus-monitor), and the window goes on (the
# fallback) and still closes and saves on SIGTERM.
# Usage: alert_notification.sh <path to pellory> <path to fake_notifications>
set -euo pipefail
pellory=$(realpath "$1")
fake=$(realpath "$2")
export QT_QPA_PLATFORM=offscreen LC_ALL=C TZ=UTC
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One medium-impact event whose alert (5 minutes before) is due a few seconds from now; the feed
# address refuses, so no fetch changes the cache.
write_ini() {
    local event=$1
    printf '[Config]\r\nGMTOffset=0\r\nCurrencies=EUR\r\nAlertImpacts=2\r\nAlertMinutes=5\r\nFeedURL=http://127.0.0.1:1/week.xml\r\n\r\n[News]\r\nNews=2\r\nn1=CPI m/m|EUR|%s|2\r\nn2=Low one|EUR|%s|1\r\n\r\n' \
        "$event" "$event" >"$2/Pellory.ini"
}

run_case() { # name, with service (1/0)
    local name=$1 with_service=$2 dir="$work/$1"
    mkdir -p "$dir"
    local event=$(( $(date +%s) + 5 * 60 + 4 ))
    write_ini "$event" "$dir"
    local expected_title
    expected_title="$(date -u -d "@$event" +%H:%M) EUR CPI m/m"
    dbus-run-session -- bash -s "$pellory" "$fake" "$dir" "$with_service" "$event" <<'INNER'
set -euo pipefail
pellory=$1 fake=$2 dir=$3 with_service=$4 event=$5
fake_pid=""
monitor_pid=""
if [ "$with_service" = 0 ]; then
    dbus-monitor --session "type='method_call',member='Notify'" "type='error'" \
        >"$dir/monitor.txt" 2>&1 &
    monitor_pid=$!
    for _ in $(seq 100); do [ -s "$dir/monitor.txt" ] && break; sleep 0.05; done
fi
if [ "$with_service" = 1 ]; then
    "$fake" "$dir/calls.txt" "$dir/ready" &
    fake_pid=$!
    for _ in $(seq 100); do [ -e "$dir/ready" ] && break; sleep 0.05; done
    [ -e "$dir/ready" ] || { echo "the fake service did not start"; exit 1; }
fi
(cd "$dir" && exec "$pellory") >"$dir/out.txt" 2>&1 &
pid=$!
# Up to 20 s past the alert's moment (a few seconds from now).
deadline=$(( event - 300 + 20 ))
while [ "$(date +%s)" -lt "$deadline" ]; do
    if [ "$with_service" = 1 ] && [ -s "$dir/calls.txt" ]; then break; fi
    if [ "$with_service" = 0 ] && grep -q 'ServiceUnknown' "$dir/monitor.txt"; then
        sleep 1 # the fallback runs; the window must go on
        break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if ! kill -0 "$pid" 2>/dev/null; then echo "pellory ended early"; cat "$dir/out.txt"; exit 1; fi
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ -n "$fake_pid" ] && kill "$fake_pid" 2>/dev/null || true
[ -n "$monitor_pid" ] && kill "$monitor_pid" 2>/dev/null || true
echo "$status" >"$dir/status"
INNER
    local status
    status=$(cat "$dir/status")
    if [ "$status" -ne 0 ]; then echo "$name: exit status $status"; cat "$dir/out.txt"; return 1; fi
    if ! grep -q '^AlertImpacts=2' "$dir/Pellory.ini"; then
        echo "$name: settings not saved"; cat "$dir/Pellory.ini"; return 1
    fi
    if [ "$with_service" = 1 ]; then
        local expected
        expected=$(printf 'Pellory\t%s\tin 5 minutes \xc2\xb7 Medium impact' "$expected_title")
        local got
        got=$(cat "$dir/calls.txt" 2>/dev/null || true)
        if [ "$got" != "$expected" ]; then
            echo "$name: expected one call"; echo "  $expected"; echo "got:"; echo "$got"; return 1
        fi
        echo "$name: the service received \"$got\""
    else
        if ! grep -q 'EUR CPI m/m' "$dir/monitor.txt" || ! grep -q 'ServiceUnknown' "$dir/monitor.txt"; then
            echo "$name: no Notify call answered by an error on the bus:"; cat "$dir/monitor.txt"
            return 1
        fi
        echo "$name: Notify answered ServiceUnknown; the window went on and saved on SIGTERM"
    fi
}

fail=0
run_case with-service 1 || fail=1
run_case without-service 0 || fail=1
exit $fail
