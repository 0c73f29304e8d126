#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP to a running pellory run the close steps: Pellory.ini is written
# (its notes kept) and the process exits 0, promptly, even while a fetch hangs on a silent server.
# Usage: signal_saves.sh <path to pellory>
set -euo pipefail
pellory=$(realpath "$1")
export QT_QPA_PLATFORM=offscreen LC_ALL=C
work=$(mktemp -d)
. "$(dirname "$0")/process_support.sh"
clean_up_on_exit

# A server that reads the feed request, notes its first line, and never answers.
touch "$work/requests"
python3 - "$work/port" "$work/requests" <<'PY' &
import socket, sys
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
held = []
while True:
    c, _ = s.accept(); held.append(c)
    c.settimeout(10)
    try:
        line = c.recv(4096).split(b"\r\n", 1)[0].decode("latin-1")
    except OSError:
        line = "(no request)"
    with open(sys.argv[2], "a") as f: f.write(line + "\n")
PY
pids+=($!)
wait_for 30 test -s "$work/port" || { echo "the silent server did not start"; exit 1; }
port=$(cat "$work/port")

fail=0
requests=0
for sig in TERM INT HUP; do
    dir="$work/$sig"
    mkdir -p "$dir"
    printf '[Config]\r\nFeedURL=http://127.0.0.1:%s/ffcal_week_this.xml\r\n[Notes]\r\nNotes=1\r\nn1d=03/09/2016\r\nn1=6B656570206D65\r\n' \
        "$port" >"$dir/Pellory.ini"
    start_window "$dir" "$dir/out.txt"
    pid=$app
    # The first tick's fetch reaches the silent server and waits there for an answer.
    seen=0
    for _ in $(seq 300); do
        seen=$(wc -l <"$work/requests")
        [ "$seen" -gt "$requests" ] && break
        sleep 0.1
    done
    if [ "$seen" -le "$requests" ]; then
        echo "SIG$sig: no feed request reached the server within 30 s"; cat "$dir/out.txt"; fail=1
        kill -KILL "$pid"; wait "$pid" 2>/dev/null || true
        continue
    fi
    line=$(sed -n "$((requests + 1))p" "$work/requests")
    requests=$seen
    if [ "$line" != "GET /ffcal_week_this.xml HTTP/1.1" ]; then
        echo "SIG$sig: unexpected request: $line"; fail=1
    fi
    start=$(date +%s%N)
    if ! kill -0 "$pid" 2>/dev/null; then echo "SIG$sig: pellory ended early"; cat "$dir/out.txt"; fail=1; continue; fi
    kill -s "$sig" "$pid"
    status=0
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$pid" 2>/dev/null; then
        echo "SIG$sig: pellory still running 5 s after the signal"
        kill -KILL "$pid"
        fail=1
        continue
    fi
    wait "$pid" || status=$?
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    ini=$(cat "$dir/Pellory.ini")
    if [ "$status" -ne 0 ]; then
        echo "SIG$sig: exit status $status"; cat "$dir/out.txt"; fail=1
    elif ! grep -q 'n1=6B656570206D65' <<<"$ini" || ! grep -q '^HighNews=1' <<<"$ini" ||
         ! grep -q "^FeedURL=http://127.0.0.1:$port/" <<<"$ini"; then
        echo "SIG$sig: settings file not written as expected:"; echo "$ini"; fail=1
    else
        echo "SIG$sig: saved and exited 0 in ${ms} ms while its fetch waited on the server"
    fi
done
exit $fail
