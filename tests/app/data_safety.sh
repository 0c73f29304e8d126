#!/usr/bin/env bash
# What the user keeps survives the machine around the program, run with the real window program
# (offscreen), each run ended by SIGTERM:
#   - notes keep their days through en_US, en_GB, de_DE and back, and through a save by a
#     version that writes the dates in its own locale in between;
#   - a 1,000-event file with a bad line, a NUL byte in a title, a section of the user's own and
#     a "Notes" count too small loses nothing: Pellory.ini.bak keeps the bytes read, and a second
#     run changes nothing;
#   - four events at one second: three runs leave the file byte-identical;
#   - a user who cannot write the directory: SIGTERM ends the process within 2 s with status 1,
#     every note in the rescue file that stderr names, the settings file untouched;
#   - two users in one world-writable directory: the second start exits 1 and says why; a user
#     who may not create files in the folder can publish no lock and stops nobody.
# Usage: data_safety.sh <path to pellory>
set -euo pipefail
pellory=$(realpath "$1")
export QT_QPA_PLATFORM=offscreen TZ=UTC
. "$(dirname "$0")/process_support.sh"
work=$(mktemp -d)
chmod 755 "$work"
clean_up_on_exit
fail() { echo "FAIL: $*"; cat "$work"/*.err 2>/dev/null || true; exit 1; }

# The window needs this much of the path to be reachable by other users.
as_user() { # UID COMMAND...
    local uid=$1; shift
    setpriv --reuid="$uid" --regid="$uid" --clear-groups "$@"
}

# run DIR LOCALE [UID]: one run of the window, ended by SIGTERM once its handler is in place;
# fails unless it exits 0.
run() {
    local dir=$1 loc=$2 uid=${3:-} pid status=0
    if [ -n "$uid" ]; then
        (cd "$dir" && LC_ALL=$loc exec setpriv --reuid="$uid" --regid="$uid" --clear-groups "$pellory") \
            >"$work/run.out" 2>"$work/run.err" &
    else
        (cd "$dir" && LC_ALL=$loc exec "$pellory") >"$work/run.out" 2>"$work/run.err" &
    fi
    pid=$!
    pids+=("$pid")
    wait_for 20 catches_term "$pid" || fail "pellory did not start in $dir under $loc"
    kill -TERM "$pid"
    wait "$pid" || status=$?
    [ "$status" = 0 ] || fail "run in $dir under $loc exited $status"
}

# The locales must be there, or every date test below would pass for the wrong reason.
for loc in en_US.UTF-8 en_GB.UTF-8 de_DE.UTF-8; do
    [ "$(LC_ALL=$loc locale charmap 2>/dev/null)" = UTF-8 ] || fail "locale $loc is not installed"
done
us=$(LC_ALL=en_US.UTF-8 date -d 2026-12-14 +%x)
gb=$(LC_ALL=en_GB.UTF-8 date -d 2026-12-14 +%x)
de=$(LC_ALL=de_DE.UTF-8 date -d 2026-12-14 +%x)
[ "$us" != "$gb" ] && [ "$gb" != "$de" ] || fail "the locales format dates alike: $us $gb $de"

# --- Notes keep their days whatever the locale.
dir="$work/locale"
mkdir "$dir"
printf '[Config]\r\nFeedURL=file:///nonexistent/feed.xml\r\nLastUpdate=12/14/2026 9:45:00 AM\r\n\r\n[Notes]\r\nNotes=2\r\nn1d=12/14/2026\r\nn1=446563\r\nn2d=3/4/2026\r\nn2=4D6172\r\n\r\n[News]\r\nNews=1\r\nn1=CPI|USD|1797228000|3\r\n\r\n' >"$dir/Pellory.ini"
expect_days() { # LOCALE DEC MAR
    grep -q "^n1d=$2"$'\r'"\$" "$dir/Pellory.ini" && grep -q "^n2d=$3"$'\r'"\$" "$dir/Pellory.ini" ||
        fail "under $1 the notes are not on 12/14 and 3/4: $(grep -a '^n.d=\|^LastUpdate' "$dir/Pellory.ini" | tr -d '\r' | tr '\n' ' ')"
}
run "$dir" en_US.UTF-8 && expect_days en_US "12/14/2026" "03/04/2026"
run "$dir" en_GB.UTF-8 && expect_days en_GB "14/12/2026" "04/03/2026"
run "$dir" de_DE.UTF-8 && expect_days de_DE "14\.12\.2026" "04\.03\.2026"
run "$dir" en_US.UTF-8 && expect_days en_US "12/14/2026" "03/04/2026"
# A version without the record saves under en_GB: its dates change, the record line stays.
sed -i -e 's|^n1d=12/14/2026|n1d=14/12/2026|' -e 's|^n2d=03/04/2026|n2d=04/03/2026|' \
    -e 's|^LastUpdate=12/14/2026 09:45:00 AM|LastUpdate=14/12/2026 09:45:00|' "$dir/Pellory.ini"
grep -q '^LastUpdate=14/12/2026' "$dir/Pellory.ini" || fail "the old version's save was not simulated: $(grep -a LastUpdate "$dir/Pellory.ini")"
run "$dir" en_GB.UTF-8 && expect_days en_GB "14/12/2026" "04/03/2026"
run "$dir" de_DE.UTF-8 && expect_days de_DE "14\.12\.2026" "04\.03\.2026"
grep -q '^LastUpdate=14\.12\.2026 09:45:00' "$dir/Pellory.ini" || fail "LastUpdate moved: $(grep -a LastUpdate "$dir/Pellory.ini")"
echo "notes kept their days through en_US, en_GB, de_DE, en_US and an old version's save"

# --- The loader drops nothing.
dir="$work/loader"
mkdir "$dir"
python3 - "$dir/Pellory.ini" <<'PY'
import sys
lines = ["[Config]", "FeedURL=file:///nonexistent/feed.xml", "", "[Notes]", "Notes=1"]
for i, (day, text) in enumerate([("12/1/2026", "One"), ("12/2/2026", "Two"), ("12/3/2026", "Three")], 1):
    lines += [f"n{i}d={day}", f"n{i}=" + text.encode().hex().upper()]
lines += ["", "[Mine]", "kept=yes", "", "[News]", "News=1000"]
for i in range(1, 1001):
    title = f"Event {i}"
    if i == 10:
        title = "Event\0ten"
    seconds = f"{1797228000 + 60 * i}" + (" " if i == 500 else "")
    lines.append(f"n{i}={title}|USD|{seconds}|3")
lines.append("")
open(sys.argv[1], "wb").write(("\r\n".join(lines) + "\r\n").encode("latin-1"))
PY
cp "$dir/Pellory.ini" "$work/original.ini"
run "$dir" C.UTF-8
ini="$dir/Pellory.ini"
events=$(awk '/^\[News\]/{on=1; next} /^\[/{on=0} on && /^n[0-9]+=/' "$ini" | wc -l)
notes=$(grep -ac '^n[0-9]*d=' "$ini")
[ "$events" = 999 ] || fail "$events events after the run, not 999"
[ "$notes" = 3 ] || fail "$notes notes after the run, not 3"
grep -aq '^\[Mine\]' "$ini" && grep -aq '^kept=yes' "$ini" || fail "the user's section is gone"
cmp -s "$work/original.ini" "$dir/Pellory.ini.bak" || fail "Pellory.ini.bak does not hold the bytes read"
[ "$(stat -c %a "$dir/Pellory.ini.bak")" = 600 ] || fail "Pellory.ini.bak is not private"
sum=$(md5sum <"$ini")
bak=$(md5sum <"$dir/Pellory.ini.bak")
run "$dir" C.UTF-8
[ "$(md5sum <"$ini")" = "$sum" ] || fail "the second run changed the file"
[ "$(md5sum <"$dir/Pellory.ini.bak")" = "$bak" ] || fail "the second run changed the copy"
echo "999 events, 3 notes and the user's section kept; Pellory.ini.bak holds the original bytes"

# --- Equal times keep their order.
dir="$work/order"
mkdir "$dir"
printf '[Config]\r\nFeedURL=file:///nonexistent/feed.xml\r\n\r\n[News]\r\nNews=4\r\nn1=A|USD|1797228000|3\r\nn2=B|EUR|1797228000|3\r\nn3=C|GBP|1797228000|3\r\nn4=D|JPY|1797228000|3\r\n\r\n' >"$dir/Pellory.ini"
run "$dir" C.UTF-8
sum=$(md5sum <"$dir/Pellory.ini")
for k in 1 2 3; do
    run "$dir" C.UTF-8
    [ "$(md5sum <"$dir/Pellory.ini")" = "$sum" ] || fail "run $k changed the file"
done
[ "$(grep -a '^n[1-4]=' "$dir/Pellory.ini" | cut -c4 | tr -d '\n')" = ABCD ] || fail "the order changed"
echo "four events at one second: three runs left the file byte-identical"

# --- A user who cannot write the directory.
if [ "$(id -u)" != 0 ]; then
    echo "not root: the tests as other users need root"; exit 1
fi
dir="$work/readonly"
mkdir -m 755 "$dir"
printf '[Config]\r\nFeedURL=file:///nonexistent/feed.xml\r\n\r\n[Notes]\r\nNotes=2\r\nn1d=12/14/2026\r\nn1=446563\r\nn2d=3/4/2026\r\nn2=4D6172\r\n' >"$dir/Pellory.ini"
chmod 644 "$dir/Pellory.ini"
sum=$(md5sum <"$dir/Pellory.ini")
mkdir -m 700 "$work/state" && chown 65534:65534 "$work/state"
(cd "$dir" && LC_ALL=en_US.UTF-8 XDG_STATE_HOME="$work/state" exec setpriv --reuid=65534 --regid=65534 --clear-groups "$pellory") \
    >"$work/nobody.out" 2>"$work/nobody.err" &
pid=$!
pids+=("$pid")
wait_for 20 catches_term "$pid" || fail "pellory did not start as uid 65534"
start=$(date +%s%N)
kill -TERM "$pid"
wait_for 2 bash -c "! kill -0 $pid" || fail "SIGTERM did not end the process within 2 s"
status=0
wait "$pid" || status=$?
[ "$status" = 1 ] || fail "exit status $status, not 1"
rescue=$(ls "$work/state/pellory"/Pellory.ini.* 2>/dev/null | head -n1)
[ -n "$rescue" ] || fail "no rescue file in $work/state/pellory"
grep -q "$rescue" "$work/nobody.err" || fail "stderr does not name $rescue"
grep -aq '^n1=446563' "$rescue" && grep -aq '^n2=4D6172' "$rescue" || fail "the rescue file lacks a note"
[ "$(stat -c %a "$rescue")" = 600 ] || fail "the rescue file is not private"
[ "$(md5sum <"$dir/Pellory.ini")" = "$sum" ] || fail "the settings file was changed"
echo "uid 65534: status 1 after $(( ($(date +%s%N) - start) / 1000000 )) ms, every note in $rescue"

# --- Two users, one directory.
dir="$work/shared"
mkdir -m 777 "$dir"
printf '[Config]\r\nFeedURL=file:///nonexistent/feed.xml\r\n' >"$dir/Pellory.ini"
chmod 666 "$dir/Pellory.ini"
(cd "$dir" && exec setpriv --reuid=65534 --regid=65534 --clear-groups "$pellory") >"$work/first.out" 2>"$work/first.err" &
first=$!
pids+=("$first")
wait_for 20 catches_term "$first" || fail "the first user's window did not start"
status=0
(cd "$dir" && exec timeout 20 setpriv --reuid=65533 --regid=65533 --clear-groups "$pellory") >"$work/second.out" 2>"$work/second.err" || status=$?
[ "$status" = 1 ] || fail "the second user's start exited $status, not 1"
grep -q "already running on $dir/Pellory.ini for another user" "$work/second.err" ||
    fail "the second user was not told why: $(cat "$work/second.err")"
echo "a second user's start in the same directory exits 1: $(cat "$work/second.err")"

# A user who may not create files in the folder can publish no lock: uid 65534's window in a
# folder only root may write says so and runs, and it stops nobody. Root's start beside it runs.
dir="$work/private"
mkdir -m 755 "$dir"
printf '[Config]\r\nFeedURL=file:///nonexistent/feed.xml\r\n' >"$dir/Pellory.ini"
(cd "$dir" && exec setpriv --reuid=65534 --regid=65534 --clear-groups "$pellory") >"$work/squat.out" 2>"$work/squat.err" &
squat=$!
pids+=("$squat")
wait_for 20 catches_term "$squat" || fail "uid 65534's window did not start"
grep -q "no lock can be made for $dir/Pellory.ini" "$work/squat.err" ||
    fail "uid 65534 was not told that it holds no lock: $(cat "$work/squat.err")"
[ ! -e "$dir/Pellory.ini.lock" ] || fail "a lock file appeared where uid 65534 may not write"
run "$dir" C.UTF-8
echo "a user who may not write the folder holds no lock and stops nobody"
