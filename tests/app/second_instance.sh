#!/usr/bin/env bash
# One window per settings file: a second pellory in the same directory exits 0 within 10 s
# without touching Pellory.ini while the first keeps running; after SIGKILL of the first a new
# start works at once. Run as root, a name held by another user must not stop this user's start.
# Usage: second_instance.sh <path to pellory>
set -euo pipefail
pellory=$(realpath "$1")
export QT_QPA_PLATFORM=offscreen LC_ALL=C
work=$(mktemp -d)
. "$(dirname "$0")/process_support.sh"
clean_up_on_exit
fail() { echo "FAIL: $*"; cat "$work"/out*.txt 2>/dev/null || true; exit 1; }

# Starts pellory in the background and waits until it is ready, listening for a second start.
start() {
    start_window "$work/dir" "$work/out$1.txt"
    last=$app
}

# Starts pellory in the foreground, expecting it to find a running window and exit 0.
second() {
    local start_ns status=0
    start_ns=$(date +%s%N)
    (cd "$work/dir" && exec timeout 10 "$pellory") >"$work/out-second.txt" 2>&1 || status=$?
    local ms=$(( ($(date +%s%N) - start_ns) / 1000000 ))
    [ "$status" -eq 0 ] || fail "$1: the second start exited $status after $ms ms"
    echo "$1: the second start exited 0 after $ms ms"
}

mkdir "$work/dir"
printf '[Config]\r\nFeedURL=http://127.0.0.1:1/ffcal_week_this.xml\r\n[Notes]\r\nNotes=1\r\nn1d=12/09/26\r\nn1=6B656570206D65\r\n' \
    >"$work/dir/Pellory.ini"

squatter=""
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    # Another user holds the first name this user's start would take.
    name=$(python3 - "$work/dir/Pellory.ini" <<'PY'
import os, sys
h = 14695981039346656037
for b in os.path.realpath(sys.argv[1]).encode():
    h = ((h ^ b) * 1099511628211) % (1 << 64)
print("pellory-%d-%016x-0" % (os.getuid(), h))
PY
)
    chmod 777 "$work"
    # The system's interpreter: a per-user one may be out of the other user's reach.
    py=/usr/bin/python3
    [ -x "$py" ] || py=$(command -v python3)
    setpriv --reuid=65534 --regid=65534 --clear-groups "$py" -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind("\0" + sys.argv[1]); s.listen(8)
open(sys.argv[2], "w").write("ready")
while True:
    c, _ = s.accept(); c.close()
' "$name" "$work/squatter" &
    squatter=$!
    pids+=("$squatter")
    wait_for 30 test -s "$work/squatter" || fail "the other user's listener did not start"
    echo "another user holds the name $name"
fi

start 1
first=$last
before=$(stat -c '%Y %s' "$work/dir/Pellory.ini"; sha256sum <"$work/dir/Pellory.ini")
second "running first window"
kill -0 "$first" 2>/dev/null || fail "the first window ended"
after=$(stat -c '%Y %s' "$work/dir/Pellory.ini"; sha256sum <"$work/dir/Pellory.ini")
[ "$before" = "$after" ] || fail "the second start touched Pellory.ini"
grep -q "already running" "$work/out-second.txt" || fail "the second start did not say why it ended"

# SIGKILL leaves nothing stale: a new start holds the file at once.
kill -KILL "$first"
wait "$first" 2>/dev/null || true
start 3
third=$last
second "after SIGKILL of the first"
kill -0 "$third" 2>/dev/null || fail "the window started after the SIGKILL ended"
kill -TERM "$third"
wait "$third" || fail "the last window did not exit 0"
grep -q '^n1=6B656570206D65' "$work/dir/Pellory.ini" || fail "the note was lost"
echo "one window per settings file held"
