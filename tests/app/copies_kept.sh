#!/usr/bin/env bash
# What a save would replace is kept, with the real window program (offscreen), each run ended by
# SIGTERM:
#   - two runs on files with different unreadable lines: both files are kept, in Pellory.ini.bak
#     and Pellory.ini.bak.2;
#   - a hand edit while the window runs (a note added, Currencies changed, a key of the user's
#     own in [Notes]): the edited file is kept in a copy, and the window's notes are in the file;
#   - random bytes as Pellory.ini (after a feed line of the test's own): kept in a copy;
#   - SIGTERM and then SIGKILL 0 to 30 ms later while the rescue copy is written (the settings
#     file has become a FIFO, which is never written): every rescue copy there is is whole.
# Usage: copies_kept.sh <pellory> [kills]   (40 kills unless given)
set -euo pipefail
pellory=$(realpath "$1")
kills=${2:-40}
. "$(dirname "$0")/process_support.sh"
work=$(mktemp -d /tmp/pellory-copies.XXXXXX)
clean_up_on_exit
fail() { echo "FAIL: $*" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen LC_ALL=C TZ=UTC
export XDG_STATE_HOME="$work/state"

# Starts pellory in folder $1 (app := its PID), its output to $1/err.
start() { start_window "$1" "$1/err"; }
# Ends it by SIGTERM; the exit status must be $2 (0 unless given).
stop() {
    stop_window
    [ "$status" = "${2:-0}" ] || { cat "$1/err"; fail "exit status $status in $1"; }
}
same() { cmp -s "$1" "$2"; }
closed_port='FeedURL=http://127.0.0.1:1/ffcal_week_this.xml'

# --- Two runs, different unreadable lines.
dir="$work/two"
mkdir -p "$dir"
printf '[Config]\r\n%s\r\n[Notes]\r\nn1d=12/7/2026\r\nn1=4F6E65\r\nn2d=not a day\r\nn2=4669727374\r\n' \
    "$closed_port" >"$dir/first"
printf '[Config]\r\n%s\r\n[Notes]\r\nn1d=12/7/2026\r\nn1=4F6E65\r\nn2d=12/8/2026\r\nn2=53656Z6F6E64\r\n' \
    "$closed_port" >"$dir/second"
cp "$dir/first" "$dir/Pellory.ini"
start "$dir"; stop "$dir"
cp "$dir/second" "$dir/Pellory.ini"
start "$dir"; stop "$dir"
same "$dir/Pellory.ini.bak" "$dir/first" || fail "Pellory.ini.bak does not hold the first file"
same "$dir/Pellory.ini.bak.2" "$dir/second" || fail "Pellory.ini.bak.2 does not hold the second file"
[ ! -e "$dir/Pellory.ini.bak.3" ] || fail "a third copy was made"
echo "two runs with different unreadable lines: both files kept (Pellory.ini.bak, .bak.2)"

# --- A hand edit while the window runs.
dir="$work/edit"
mkdir -p "$dir"
printf '[Config]\r\n%s\r\n[Notes]\r\nNotes=1\r\nn1d=12/7/2026\r\nn1=57696E646F77\r\n' \
    "$closed_port" >"$dir/Pellory.ini"
start "$dir"
stop "$dir"
rm -f "$dir"/Pellory.ini.bak*
start "$dir"
# The window has read the file; an editor now changes it.
sed -e 's/^Currencies=.*/Currencies=EUR\r/' "$dir/Pellory.ini" >"$dir/edited"
printf '[Notes]\r\nmine=1\r\nn5d=12/9/2026\r\nn5=4F757473696465\r\n' >>"$dir/edited"
cp "$dir/edited" "$dir/Pellory.ini"
stop "$dir"
same "$dir/Pellory.ini.bak" "$dir/edited" || fail "the edited file is not kept in Pellory.ini.bak"
grep -aq '^n1=57696E646F77' "$dir/Pellory.ini" || fail "the window's note is not in the file"
echo "a hand edit while the window ran: the edited file is kept in Pellory.ini.bak"

# --- Random bytes, after a feed line of the test's own (the noise would otherwise leave the
# built-in address, whatever answers there on this machine).
dir="$work/noise"
mkdir -p "$dir"
printf '[Config]\r\n%s\r\n' "$closed_port" >"$dir/Pellory.ini"
head -c 100000 /dev/urandom >>"$dir/Pellory.ini"
cp "$dir/Pellory.ini" "$dir/noise"
start "$dir"; stop "$dir"
same "$dir/Pellory.ini.bak" "$dir/noise" || fail "the random bytes are not kept"
grep -aq '^\[Config\]' "$dir/Pellory.ini" || fail "no settings file was written"
echo "random bytes as Pellory.ini: kept in Pellory.ini.bak"

# --- Kills while the rescue copy is written: a file of 100 notes and a week of events, whose
# name is a FIFO by the time the signal comes.
dir="$work/rescue"
mkdir -p "$dir"
python3 - "$dir/Pellory.ini" "$closed_port" <<'PY'
import datetime, sys
lines = ["[Config]", sys.argv[2], "[Notes]", "Notes=100"]
for i in range(1, 101):
    day = datetime.date(2026, 9, 1) + datetime.timedelta(days=i)
    lines += ["n%dd=%s" % (i, day.strftime("%m/%d/%Y")), "n%d=%s" % (i, ("Note %d" % i).encode().hex().upper())]
lines += ["[News]", "News=672"]
for i in range(672):
    lines.append("n%d=Event %d|USD|%d|%d" % (i + 1, i, 1796601600 + i * 900, i % 5))
open(sys.argv[1], "w", newline="").write("\r\n".join(lines) + "\r\n")
PY
cp "$dir/Pellory.ini" "$dir/original"
rescues="$XDG_STATE_HOME/pellory"
# The rescue copy an undisturbed end writes.
start "$dir"
mv "$dir/Pellory.ini" "$dir/aside"; mkfifo "$dir/Pellory.ini"
stop "$dir" 1
expected=$(ls "$rescues"/Pellory.ini.* | head -n1)
cp "$expected" "$work/expected"
grep -aq '^n100=' "$work/expected" && grep -aq '^News=672' "$work/expected" ||
    fail "the rescue copy does not hold everything"
rm -rf "$rescues"; rm -f "$dir/Pellory.ini"; mv "$dir/aside" "$dir/Pellory.ini"
whole=0
for i in $(seq "$kills"); do
    start "$dir"
    mv "$dir/Pellory.ini" "$dir/aside"; mkfifo "$dir/Pellory.ini"
    delay=$(printf '0.%03d' $((RANDOM % 31)))
    kill -TERM "$app"
    sleep "$delay" # the moment of the kill is what the run varies
    kill -KILL "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    rm -f "$dir/Pellory.ini"; mv "$dir/aside" "$dir/Pellory.ini"
    for f in "$rescues"/Pellory.ini.*; do
        [ -e "$f" ] || continue
        case "$f" in *.tmp-*) continue ;; esac
        same "$f" "$work/expected" ||
            fail "kill $i after $delay s left a rescue copy of $(stat -c %s "$f") bytes, not the whole"
    done
    whole=$((whole + 1))
done
echo "SIGTERM then SIGKILL 0-30 ms later during the rescue write: $whole of $kills runs left no empty or partial rescue copy"
