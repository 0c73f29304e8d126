#!/usr/bin/env bash
# Crash safety of the save: pellory on a file with notes and a full week gets SIGTERM (which
# saves) and SIGKILL 0 to 30 ms later, again and again. After every kill the file is whole:
# byte for byte the file an unchanged state saves. A kill that leaves a temporary file of the
# save behind landed inside the save; the next save must remove it.
# Usage: kill_during_save.sh <path to pellory> [iterations [seconds]]
# With a number of seconds, no new kill starts after that time once a dozen are done, so that
# a busy machine keeps the run short.
set -euo pipefail
pellory=$(realpath "$1")
iterations=${2:-30}
budget=${3:-0}
export QT_QPA_PLATFORM=offscreen LC_ALL=C
work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

. "$(dirname "$0")/process_support.sh"

# Starts the window and waits until it is ready: a signal must reach the program, never the
# shell that starts it (which would run the cleanup above).
start() {
    pids=()
    start_window "$work" "$work/out.txt"
    pid=$app
}

# A closed port: fetches fail at once and change nothing. 100 notes and an event every quarter
# of an hour for a week.
python3 - "$work/Pellory.ini" <<'PY'
import datetime, sys
lines = ["[Config]", "FeedURL=http://127.0.0.1:1/ffcal_week_this.xml", "[Notes]", "Notes=100"]
for i in range(1, 101):
    day = datetime.date(2026, 9, 1) + datetime.timedelta(days=i)
    text = "Note %d \u00e9\u20ac line\r\nsecond" % i
    lines += ["n%dd=%s" % (i, day.strftime("%m/%d/%y")), "n%d=%s" % (i, text.encode().hex().upper())]
lines += ["[News]", "News=672"]
for i in range(672):
    lines.append("n%d=Event %d|USD|%d|%d" % (i + 1, i, 1796601600 + i * 900, i % 5))
open(sys.argv[1], "w", newline="").write("\r\n".join(lines) + "\r\n")
PY

# The file as an unchanged state saves it: every kill must leave exactly this.
start
kill -TERM "$pid"
wait "$pid"
pid=""
cp "$work/Pellory.ini" "$work/expected.ini"
notes=$(grep -ac '^n[0-9]*d=' "$work/expected.ini" || true)
events=$(grep -a '^News=' "$work/expected.ini" | tr -dc 0-9)
if [ "$notes" -ne 100 ] || [ "$events" -ne 672 ]; then
    echo "the first save lost data: $notes notes, News=$events"; exit 1
fi

inside=0
kills=0
began=$SECONDS
for i in $(seq "$iterations"); do
    if [ "$budget" -gt 0 ] && [ "$i" -gt 12 ] && [ $((SECONDS - began)) -ge "$budget" ]; then
        break
    fi
    start
    delay=$(printf '0.%03d' $((RANDOM % 31)))
    kill -TERM "$pid"
    sleep "$delay"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
    kills=$((kills + 1))
    if compgen -G "$work/Pellory.ini.tmp-*" >/dev/null; then
        inside=$((inside + 1))
    fi
    if ! cmp -s "$work/Pellory.ini" "$work/expected.ini"; then
        echo "kill $i after ${delay} s left a different file:"
        diff <(tr -d '\r' <"$work/expected.ini") <(tr -d '\r' <"$work/Pellory.ini") | head -20
        exit 1
    fi
done

# A regular run afterwards removes what the kills left.
start
kill -TERM "$pid"
wait "$pid"
pid=""
if compgen -G "$work/Pellory.ini.tmp-*" >/dev/null; then
    echo "temporary files left after a regular save:"; ls "$work"; exit 1
fi
cmp "$work/Pellory.ini" "$work/expected.ini"
echo "kills: $kills, inside the save: $inside; the file was whole after every one"
