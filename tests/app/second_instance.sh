#!/usr/bin/env bash
# One window per settings file: a second pellory in the same directory exits 0 without touching
# Pellory.ini while the first keeps running, and quickly: the median of five second starts is
# printed and must stay within 1 s. Two starts at the same moment leave one window. After SIGKILL
# of the first a new start works at once. Run as root, a name held by another user must not stop
# this user's start.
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
    ms=$(( ($(date +%s%N) - start_ns) / 1000000 ))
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
times=()
for k in 1 2 3 4 5; do
    second "running first window, start $k"
    times+=("$ms")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
echo "second start: median $median ms of 5 (${times[*]} ms)"
[ "$median" -le 1000 ] || fail "the second start took $median ms (median of 5), more than 1 s"
kill -0 "$first" 2>/dev/null || fail "the first window ended"
after=$(stat -c '%Y %s' "$work/dir/Pellory.ini"; sha256sum <"$work/dir/Pellory.ini")
[ "$before" = "$after" ] || fail "the second start touched Pellory.ini"
grep -q "already running" "$work/out-second.txt" || fail "the second start did not say why it ended"

# Two starts at the same moment: the later one finds the other starting and waits for it to
# answer instead of refusing; one window stays.
kill -TERM "$first"
wait "$first" || fail "the first window did not exit 0"
(cd "$work/dir" && exec "$pellory") >"$work/outA.txt" 2>&1 &
a=$!
(cd "$work/dir" && exec "$pellory") >"$work/outB.txt" 2>&1 &
b=$!
pids+=("$a" "$b")
ended=""
for _ in $(seq 300); do
    kill -0 "$a" 2>/dev/null || { ended=$a; break; }
    kill -0 "$b" 2>/dev/null || { ended=$b; break; }
    sleep 0.05
done
[ -n "$ended" ] || fail "two starts at the same moment left two windows"
status=0
wait "$ended" || status=$?
[ "$ended" = "$a" ] && { left=$b; out=outA; } || { left=$a; out=outB; }
[ "$status" -eq 0 ] || fail "the start that gave way exited $status: $(cat "$work/$out.txt")"
grep -q "already running" "$work/$out.txt" || fail "the start that gave way did not say why"
kill -0 "$left" 2>/dev/null || fail "no window stayed"
first=$left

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

# A window that holds the lock but answers only a moment later (it is starting): a start then
# waits for its answer instead of refusing. The stand-in takes the lock as a window does and
# listens on this user's first free name after 0.6 s.
python3 - "$work/dir/Pellory.ini" "$work/starting" <<'PY' &
import fcntl, os, socket, struct, sys, time
ini, report = sys.argv[1], sys.argv[2]
h = 14695981039346656037
for b in os.path.realpath(ini).encode():
    h = ((h ^ b) * 1099511628211) % (1 << 64)
lock = os.path.realpath(ini) + ".lock"
temp = lock + ".starting"
fd = os.open(temp, os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o644)
os.write(fd, ("%d %d\n" % (os.getuid(), os.getpid())).encode())
fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack("hhqqi4x", fcntl.F_WRLCK, 0, 0, 0, 0))
os.link(temp, lock)
os.unlink(temp)
open(report + ".locked", "w").write("locked")
time.sleep(0.6)
for slot in range(4):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        s.bind("\0pellory-%d-%016x-%d" % (os.getuid(), h, slot))
        break
    except OSError:
        s.close()
s.listen(8)
c, _ = s.accept()
c.settimeout(5)
request = b""
while not request.endswith(b"\n") or (request != b"\n" and not request.endswith(b"\n\n")):
    part = c.recv(4096)
    if not part:
        break
    request += part
c.sendall(b"\x01")
c.close()
open(report, "wb").write(request)
time.sleep(30)
PY
starting=$!
pids+=("$starting")
wait_for 10 test -s "$work/starting.locked" || fail "the starting window's stand-in took no lock"
second "a window starting at the same moment"
[ -s "$work/starting" ] || fail "the start did not ask the starting window"
grep -q "already running" "$work/out-second.txt" || fail "the start did not say why it ended"
echo "one window per settings file held"
