#!/usr/bin/env bash
# What a screen reader finds in the window: the accessibility tree walked over AT-SPI with
# pyatspi, on a session bus and an accessibility bus of the test's own (nothing of the machine's
# desktop takes part). The checks themselves are in atspi_walk.py.
# Usage: atspi_walk.sh <path to pellory>   (exit 77: a tool is missing)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher
if [ -z "${PELLORY_PRIVATE_BUS:-}" ]; then
    command -v dbus-run-session >/dev/null || { echo "skipped: dbus-run-session missing"; exit 77; }
    unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
    exec dbus-run-session --config-file "$here/../support/session-bus.conf" -- \
        env PELLORY_PRIVATE_BUS=1 "$0" "$@"
fi
pellory=$(realpath "$1")
. "$here/process_support.sh"
need_tools Xvfb xdotool python3 dbus-send
[ -x "$launcher" ] || { echo "skipped: at-spi2-core missing"; exit 77; }
# Debian's python3-pyatspi lives beside the system's Python, which another python3 may shadow.
walker=""
for py in /usr/bin/python3 python3; do
    if "$py" -c 'import pyatspi' 2>/dev/null; then walker=$py; break; fi
done
[ -n "$walker" ] || { echo "skipped: python3-pyatspi missing"; exit 77; }
work=$(mktemp -d /tmp/pellory-atspi.XXXXXX)
clean_up_on_exit
title=$(window_title "$pellory")
fail() { echo "FAIL: $*" >&2; [ -f "$work/pellory.log" ] && cat "$work/pellory.log" >&2; exit 1; }
visible() { xdotool search --onlyvisible --name "^$title\$"; }
on_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'
}

export TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8
unset QT_QPA_PLATFORM
# The launcher and the registry keep their sockets here, and read no desktop settings.
export XDG_RUNTIME_DIR="$work/run" GSETTINGS_BACKEND=memory
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Today's and tomorrow's events, with details for two of them.
python3 - "$work" <<'PY'
import datetime as dt, sys
today = dt.datetime.now(dt.timezone.utc).date()
def secs(day, h, m):
    return int(dt.datetime(day.year, day.month, day.day, h, m, tzinfo=dt.timezone.utc).timestamp())
tomorrow = today + dt.timedelta(days=1)
news = [("Bank Holiday", "JPY", secs(today, 0, 0), 4),
        ("CPI m/m", "EUR", secs(today, 23, 59), 2),
        ("Non-Farm Employment Change", "USD", secs(tomorrow, 10, 15), 3),
        ("Retail Sales m/m", "GBP", secs(tomorrow, 14, 30), 1)]
details = [(news[1], "0.2%", "0.4%"), (news[2], "185K", "172K")]
lines = ["[Config]", "GMTOffset=0", "FeedURL=file://%s/none.xml" % sys.argv[1], "",
         "[News]", "News=%d" % len(news)]
lines += ["n%d=%s|%s|%d|%d" % ((i + 1,) + n) for i, n in enumerate(news)]
lines += ["", "[Details]", "Details=%d" % len(details)]
lines += ["n%d=%s|%s|%d|%d|%s|%s" % ((i + 1,) + d[0] + d[1:]) for i, d in enumerate(details)]
open(sys.argv[1] + "/Pellory.ini", "w", newline="").write("\r\n".join(lines) + "\r\n")
PY

start_xvfb
"$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
pids+=($!)
wait_for 20 on_bus org.a11y.Bus || fail "the accessibility bus did not start: $(cat "$work/launcher.log")"

start_window "$work" "$work/pellory.log" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
wait_for 20 visible || fail "no window"
wid=$(visible | head -n1)

"$walker" "$here/atspi_walk.py" "$title" "$wid" || fail "the accessibility tree is not what a reader needs"

kill -TERM "$app"
wait_for 10 bash -c "! kill -0 $app" || fail "SIGTERM did not end the program"
