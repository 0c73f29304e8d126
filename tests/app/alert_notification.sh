#!/usr/bin/env bash
# Alerts reach the desktop's notification service: pellory runs on a private session bus
# (dbus-run-session with the tests' bus configuration, which activates nothing installed on the
# machine) next to a fake service that records each Notify call with its time.
# Cases: an event whose 5-minute window opens a few seconds after the start; one 30 s ahead
# with a 5-minute lead (inside its window at the start: one alert within 8 s of the window being
# ready); one 25 s ahead with a lead of 0 (one alert at its moment). Without the service the bus
# answers the call with an error (seen by dbus-monitor, which also shows the call's desktop-entry
# hint), and the window goes on (the fallback) and still closes and saves on SIGTERM.
# Usage: alert_notification.sh <path to pellory> <path to fake_notifications>
set -euo pipefail
pellory=$(realpath "$1")
fake=$(realpath "$2")
support=$(realpath "$(dirname "$0")/process_support.sh")
bus_config=$(realpath "$(dirname "$0")/../support/session-bus.conf")
export QT_QPA_PLATFORM=offscreen LC_ALL=C TZ=UTC
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One medium-impact event and a low one at the same time; the feed address refuses, so no fetch
# changes the cache.
write_ini() { # event, minutes, dir
    printf '[Config]\r\nGMTOffset=0\r\nCurrencies=EUR\r\nAlertImpacts=2\r\nAlertMinutes=%s\r\nFeedURL=http://127.0.0.1:1/week.xml\r\n\r\n[News]\r\nNews=2\r\nn1=CPI m/m|EUR|%s|2\r\nn2=Low one|EUR|%s|1\r\n\r\n' \
        "$2" "$1" "$1" >"$3/Pellory.ini"
}

now_ms() { date +%s%3N; }

# name, with service (1/0), lead minutes, seconds ahead, expected body, then the window in which
# the one call must come, in ms: from, to, relative to "start" or "event".
run_case() {
    local name=$1 with_service=$2 minutes=$3 ahead=$4 body=$5 anchor=$6 from=$7 to=$8
    local dir="$work/$name"
    mkdir -p "$dir"
    local event=$(( $(date +%s) + ahead ))
    write_ini "$event" "$minutes" "$dir"
    local expected_title
    expected_title="$(date -u -d "@$event" +%H:%M) EUR CPI m/m"
    # Watched until the call's window has closed, so that a second call would be seen.
    local start_ms=$(( $(now_ms) ))
    local anchor_ms=$start_ms
    [ "$anchor" = event ] && anchor_ms=$(( event * 1000 ))
    local watch_until=$(( anchor_ms + to + 1500 ))
    dbus-run-session --config-file="$bus_config" -- \
        bash -s "$pellory" "$fake" "$dir" "$with_service" "$watch_until" "$support" <<'INNER'
set -euo pipefail
pellory=$1 fake=$2 dir=$3 with_service=$4 watch_until=$5
PELLORY_PRIVATE_BUS=1 . "$6"
pids=()
fail() { echo "$*"; exit 1; }
fake_pid=""
monitor_pid=""
if [ "$with_service" = 0 ]; then
    dbus-monitor --session "type='method_call',member='Notify'" "type='error'" \
        >"$dir/monitor.txt" 2>&1 &
    monitor_pid=$!
    wait_for 30 test -s "$dir/monitor.txt" || fail "dbus-monitor did not start"
fi
if [ "$with_service" = 1 ]; then
    "$fake" "$dir/calls.txt" "$dir/ready" &
    fake_pid=$!
    wait_for 30 test -e "$dir/ready" || fail "the fake service did not start"
fi
date +%s%3N >"$dir/started"
start_window "$dir" "$dir/out.txt"
pid=$app
# A busy machine may take seconds to start the window; "at once" counts from here.
date +%s%3N >"$dir/ready_at"
while [ "$(date +%s%3N)" -lt "$watch_until" ]; do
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
        [ "$anchor" = start ] && anchor_ms=$(cat "$dir/started")
        local expected got calls when
        expected=$(printf 'Pellory\t%s\t%s' "$expected_title" "$body")
        calls=$(cat "$dir/calls.txt" 2>/dev/null || true)
        if [ "$(printf '%s' "$calls" | grep -c .)" -ne 1 ]; then
            echo "$name: expected exactly one call, got:"; echo "$calls"; return 1
        fi
        when=${calls%%$'\t'*}
        got=${calls#*$'\t'}
        if [ "$got" != "$expected" ]; then
            echo "$name: expected"; echo "  $expected"; echo "got:"; echo "  $got"; return 1
        fi
        local at=$(( when - anchor_ms )) late_by=0
        # Measured from the start, bounded from the moment the window was ready.
        [ "$anchor" = start ] && late_by=$(( $(cat "$dir/ready_at") - anchor_ms ))
        if [ "$at" -lt "$from" ] || [ "$at" -gt $(( to + late_by )) ]; then
            echo "$name: the call came $at ms after the $anchor, not within [$from, $to]"
            return 1
        fi
        echo "$name: \"$got\", $at ms after the $anchor"
    else
        if ! grep -q 'EUR CPI m/m' "$dir/monitor.txt" || ! grep -q 'ServiceUnknown' "$dir/monitor.txt"; then
            echo "$name: no Notify call answered by an error on the bus:"; cat "$dir/monitor.txt"
            return 1
        fi
        # The desktop entry's id names the application, so desktops can group its notifications.
        if ! grep -A1 'string "desktop-entry"' "$dir/monitor.txt" |
            grep -q 'variant *string "io.github.pellory.Pellory"'; then
            echo "$name: the Notify call does not carry desktop-entry io.github.pellory.Pellory:"
            grep -A1 'desktop-entry' "$dir/monitor.txt" || true
            return 1
        fi
        echo "$name: Notify answered ServiceUnknown; the window went on and saved on SIGTERM"
    fi
}

dot=$(printf '\xc2\xb7')
fail=0
# The window opens 4 s after the start (lead 5): the call comes then, reading the whole lead.
run_case window-opens 1 5 $(( 5 * 60 + 4 )) "in 5 minutes $dot Medium impact" event \
    $(( -300 * 1000 )) $(( -295 * 1000 )) || fail=1
run_case inside-at-start 1 5 30 "in 1 minute $dot Medium impact" start 0 8000 || fail=1
run_case lead-zero 1 0 25 "now $dot Medium impact" event 0 1500 || fail=1
run_case without-service 0 5 $(( 5 * 60 + 4 )) "" event -300000 -280000 || fail=1
exit $fail
