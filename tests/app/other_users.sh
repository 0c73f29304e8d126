#!/usr/bin/env bash
# What another local user can do to a user's window, run as two uids (A and B) with setpriv:
#   - a folder of A (0755) that B may write through an ACL: whichever starts first holds the
#     file, the other is refused with exit 1; never two writers;
#   - the lock file of a window killed with SIGKILL does not stop the next start;
#   - a shared flock of B on A's folder, and an exclusive one that B's exited process left to
#     its child, do not stop A's start;
#   - B squats the names of A's socket and fills their backlog: A's start runs, and A's later
#     start ends within 3 s with the honest message; so does a start beside a stopped window;
#   - in a sticky shared folder B's link named Pellory.ini is not followed: its target is
#     untouched when A sets the feed address there; nor is B's link named Pellory.ini.bak when
#     A's window keeps a copy of a file it cannot read whole.
# Usage: other_users.sh <path to pellory>
set -euo pipefail
pellory=$(realpath "$1")
export QT_QPA_PLATFORM=offscreen LC_ALL=C TZ=UTC
. "$(dirname "$0")/process_support.sh"
[ "$(id -u)" = 0 ] || { echo "skipped: needs root to run as two users"; exit 77; }
need_tools setpriv setfacl python3
work=$(mktemp -d)
chmod 755 "$work"
clean_up_on_exit
fail() { echo "FAIL: $*"; tail -n 5 "$work"/*.err 2>/dev/null || true; exit 1; }

A=65532
B=65531
as() { # UID COMMAND...
    local uid=$1; shift
    setpriv --reuid="$uid" --regid="$uid" --clear-groups "$@"
}
# Every process started here is listed in `pids` by its own id (never a subshell's), so that
# none outlives the script holding its output.
# The system's interpreter: a per-user one may be out of the other users' reach.
py=/usr/bin/python3
[ -x "$py" ] || py=$(command -v python3)

# start [--no-socket] NAME UID DIR: a window in the background; sets `last` to its pid once it
# is ready (start_window; --no-socket for a window whose instance socket names are all taken).
start() {
    local ready=()
    [ "$1" != --no-socket ] || { ready=(--no-socket); shift; }
    start_window "${ready[@]}" "$3" "$work/$1.err" -- \
        setpriv --reuid="$2" --regid="$2" --clear-groups
    last=$app
}

# refused NAME UID DIR SECONDS TEXT: a start that must end with status 1 within SECONDS, its
# stderr holding TEXT.
refused() {
    local status=0 begin ms
    begin=$(date +%s%N)
    (cd "$3" && exec timeout 20 setpriv --reuid="$2" --regid="$2" --clear-groups "$pellory") \
        >"$work/$1.out" 2>"$work/$1.err" || status=$?
    ms=$(( ($(date +%s%N) - begin) / 1000000 ))
    [ "$status" = 1 ] || fail "$1: exited $status after $ms ms, not 1"
    [ "$ms" -lt $(( $4 * 1000 )) ] || fail "$1: took $ms ms, more than $4 s"
    grep -qF "$5" "$work/$1.err" || fail "$1: stderr does not say \"$5\""
    echo "$1: exit 1 after $ms ms: $(head -n1 "$work/$1.err")"
}

end() { # PID: SIGTERM, and the window ends
    app=$1
    stop_window
}

settings() { # DIR OWNER
    mkdir -p "$1"
    printf '[Config]\r\nFeedURL=file:///nonexistent/feed.xml\r\n' >"$1/Pellory.ini"
    chown "$2:$2" "$1" "$1/Pellory.ini"
}

# --- A folder of A that B may write through an ACL: one writer, whoever comes first.
dir="$work/acl"
settings "$dir" "$A"
chmod 755 "$dir"
setfacl -m "u:$B:rwx" "$dir"
for order in "$B $A" "$A $B"; do
    set -- $order
    start "first-$1" "$1" "$dir"
    first=$last
    refused "second-$2" "$2" "$dir" 10 "already running on $dir/Pellory.ini for another user (uid $1)"
    kill -0 "$first" || fail "the first window ended"
    end "$first"
done

# --- A window killed with SIGKILL leaves its lock file; it does not stop the next start.
start killed "$A" "$dir"
kill -KILL "$last"
wait "$last" 2>/dev/null || true
[ -e "$dir/Pellory.ini.lock" ] || fail "no lock file was left to test with"
start after-kill "$A" "$dir"
echo "a lock file left by SIGKILL did not stop the next start"
end "$last"

# --- Locks of a reader stop nothing: a shared flock on the folder, and an exclusive one whose
# process exited while its child keeps the descriptor.
dir="$work/home-a"
settings "$dir" "$A"
chmod 755 "$dir"
# One process holding the shared lock, so that ending it ends the lock (flock(1) would leave it
# to its command).
setpriv --reuid="$B" --regid="$B" --clear-groups "$py" -c '
import fcntl, os, sys, time
fcntl.flock(os.open(sys.argv[1], os.O_RDONLY), fcntl.LOCK_SH)
time.sleep(600)
' "$dir" >/dev/null 2>&1 &
sharer=$!
pids+=("$sharer")
wait_for 5 grep -q "FLOCK.*READ" /proc/locks || fail "the reader's shared flock is not there"
start shared-flock "$A" "$dir"
end "$last"
kill "$sharer"
wait "$sharer" 2>/dev/null || true
install -o "$B" -m 644 /dev/null "$work/heir"
as "$B" "$py" -c '
import fcntl, os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
os.set_inheritable(fd, True)
if os.fork() == 0:
    open(sys.argv[2], "w").write(str(os.getpid()))
    os.execvp("sleep", ["sleep", "600"])
' "$dir" "$work/heir" >/dev/null 2>&1
wait_for 5 test -s "$work/heir" || fail "the reader's heir did not start"
pids+=("$(cat "$work/heir")")
grep -q "FLOCK.*WRITE" /proc/locks || fail "the inherited exclusive flock is not there"
start inherited-flock "$A" "$dir"
echo "a reader's flocks on the folder (shared; exclusive, left to a child) did not stop A's start"
end "$last"

# --- B holds every name of A's socket and lets no request in: A's start runs all the same.
names=$("$py" - "$dir/Pellory.ini" "$A" <<'PY'
import os, sys
h = 14695981039346656037
for b in os.path.realpath(sys.argv[1]).encode():
    h = ((h ^ b) * 1099511628211) % (1 << 64)
print(" ".join("pellory-%s-%016x-%d" % (sys.argv[2], h, slot) for slot in range(4)))
PY
)
install -o "$B" -m 644 /dev/null "$work/squatter"
setpriv --reuid="$B" --regid="$B" --clear-groups "$py" -c '
import socket, sys, time
held = []
for name in sys.argv[2:]:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind("\0" + name); s.listen(0)
    for _ in range(4):  # a full backlog: a connect fails at once or would wait for ever
        c = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM); c.setblocking(False)
        try: c.connect("\0" + name)
        except OSError: pass
        held.append(c)
    held.append(s)
open(sys.argv[1], "w").write("ready")
time.sleep(600)
' "$work/squatter" $names >/dev/null 2>&1 &
pids+=($!)
wait_for 10 test -s "$work/squatter" || fail "B's squatter did not start"
begin=$(date +%s%N)
start --no-socket squatted "$A" "$dir"
echo "A's start beside B's squatted names ran after $(( ($(date +%s%N) - begin) / 1000000 )) ms"
squatted=$last
refused beside-squatted "$A" "$dir" 3 "a Pellory window holds this file but does not answer"
end "$squatted"

# --- A first window that is stopped: the next starts end within 3 s and say so honestly.
dir="$work/stopped"
settings "$dir" "$A"
start stopped "$A" "$dir"
stopped=$last
kill -STOP "$stopped"
for k in 1 2 3; do
    refused "beside-stopped-$k" "$A" "$dir" 3 "a Pellory window holds this file but does not answer"
done
kill -CONT "$stopped"
end "$stopped"

# --- A sticky folder all may write: B's link named Pellory.ini is not followed into A's file.
shared="$work/shared"
mkdir -m 1777 "$shared"
mkdir -m 755 "$work/a-home" && chown "$A:$A" "$work/a-home"
printf 'important\n' >"$work/a-home/important.txt"
chown "$A:$A" "$work/a-home/important.txt"
chmod 644 "$work/a-home/important.txt"
sum=$(stat -c '%s %Y %a' "$work/a-home/important.txt"; md5sum <"$work/a-home/important.txt")
as "$B" ln -s "$work/a-home/important.txt" "$shared/Pellory.ini"
# The companion writes the file by the window's rules (the window would say the same in a box).
status=0
(cd "$shared" && exec setpriv --reuid="$A" --regid="$A" --clear-groups \
    "$(dirname "$pellory")/pellory-cli" feed-url http://127.0.0.1:1/ffcal_week_this.xml) \
    >"$work/sticky.out" 2>"$work/sticky.err" || status=$?
[ "$status" = 1 ] || fail "the companion exited $status beside B's link, not 1"
grep -q "it is not followed" "$work/sticky.err" || fail "the refused link was not said"
[ "$(stat -c '%s %Y %a' "$work/a-home/important.txt"; md5sum <"$work/a-home/important.txt")" = "$sum" ] ||
    fail "A's file behind B's link was changed"
[ -L "$shared/Pellory.ini" ] || fail "B's link was replaced"
echo "B's link in a sticky folder was not followed; its target is untouched"

# --- B's link under the name of the copy: A's window keeps its copy elsewhere, never through it.
shared="$work/shared-copy"
mkdir -m 1777 "$shared"
printf '[Config]\r\nFeedURL=file:///nonexistent/feed.xml\r\n[Notes]\r\nNotes=1\r\nn1d=not a day\r\nn1=4869\r\n' \
    >"$shared/Pellory.ini"
chown "$A:$A" "$shared/Pellory.ini"
cp "$shared/Pellory.ini" "$work/unreadable.ini"
as "$B" ln -s "$work/a-home/important.txt" "$shared/Pellory.ini.bak"
start copy-link "$A" "$shared"
end "$last"
[ "$(stat -c '%s %Y %a' "$work/a-home/important.txt"; md5sum <"$work/a-home/important.txt")" = "$sum" ] ||
    fail "A's file behind B's link named Pellory.ini.bak was changed"
[ -L "$shared/Pellory.ini.bak" ] || fail "B's link named Pellory.ini.bak was replaced"
kept=$(for f in "$shared"/Pellory.ini.bak.*; do cmp -s "$f" "$work/unreadable.ini" && echo "$f"; done)
[ -n "$kept" ] || fail "no copy holds the file A's window could not read whole: $(ls "$shared")"
echo "B's link named Pellory.ini.bak was not written through; the copy went to $(basename "$kept")"
