#!/usr/bin/env bash
# Nothing typed is lost when the end comes twice or comes from the display, under a virtual X
# server, a note typed on the keyboard each time:
#   pair   SIGTERM and SIGHUP sent together: the note is in Pellory.ini, exit status 0;
#   pty    the terminal that runs pellory in the foreground closes (a pseudo-terminal whose
#          shell and kernel each send SIGHUP): the note is in Pellory.ini;
#   xkill  the X server is killed 0.3 s after the typing: the note is in Pellory.ini or in the
#          rescue copy, and stderr says which;
#   wkill  `xdotool windowkill` (what a force quit does) cuts the window's connection: the same.
# Usage: two_at_once.sh <pellory> <x_ping> [pair pty xkill wkill]   (runs of each; 20 20 10 10)
# Exits 77 when Xvfb, xdotool or python3 is missing.
set -euo pipefail
pellory=$(realpath "$1")
xping=$(realpath "$2")
runs_pair=${3:-20}
runs_pty=${4:-20}
runs_xkill=${5:-10}
runs_wkill=${6:-10}
support=$(realpath "$(dirname "$0")/process_support.sh")
. "$support"
need_tools Xvfb xdotool python3
work=$(mktemp -d /tmp/pellory-two.XXXXXX)
clean_up_on_exit
title=$(window_title "$pellory")
fail() { echo "FAIL: $*" >&2; exit 1; }

export TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8
export XDG_STATE_HOME="$work/state"
unset QT_QPA_PLATFORM

hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n' | tr a-f A-F; }

# A fresh folder whose feed is a closed port: the fetch fails at once and changes nothing.
new_dir() {
    local dir="$work/$1"
    mkdir -p "$dir"
    printf '[Config]\r\nFeedURL=http://127.0.0.1:1/ffcal_week_this.xml\r\n' >"$dir/Pellory.ini"
    echo "$dir"
}

# Types $2 into the note of the window of process $1 and waits until the program has handled
# every key (it answers a ping sent after them).
type_note() {
    local pid=$1 text=$2 wid
    wait_for 20 xdotool search --onlyvisible --pid "$pid" --name "$title" || fail "no window"
    wid=$(xdotool search --onlyvisible --pid "$pid" --name "$title" | head -n1)
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    xdotool mousemove $((X + 300)) $((Y + 300)) click 1
    xdotool type --delay 5 "$text"
    "$xping" "$wid" 10 || fail "the window did not answer a ping after the typing"
    echo "$wid"
}

# The note $2 is in the settings file of folder $1.
note_saved() { grep -aq "=$(hex "$2")"$'\r'"\$" "$1/Pellory.ini"; }
# The note $2 is in a rescue copy.
note_rescued() { grep -aqs "=$(hex "$1")"$'\r'"\$" "$XDG_STATE_HOME"/pellory/Pellory.ini.* ; }

start_xvfb

# --- SIGTERM and SIGHUP together.
saved=0
for i in $(seq "$runs_pair"); do
    dir=$(new_dir "pair$i")
    start_window "$dir" "$dir/err"
    note="paired end $i"
    type_note "$app" "$note" >/dev/null
    stop_window TERM HUP
    if [ "$status" = 0 ] && note_saved "$dir" "$note"; then
        saved=$((saved + 1))
    else
        echo "pair $i: exit status $status, note not saved"; cat "$dir/err"
    fi
done
echo "SIGTERM and SIGHUP together: $saved of $runs_pair notes saved"
[ "$saved" = "$runs_pair" ] || fail "a paired signal lost a note"

# --- The terminal closes: a shell with job control in a pseudo-terminal runs pellory in the
# foreground; closing the terminal's master side hangs it up.
saved=0
for i in $(seq "$runs_pty"); do
    dir=$(new_dir "pty$i")
    note="terminal closed $i"
    python3 - "$dir" "$pellory" "$xping" "$title" "$note" "$support" >"$dir/pty.log" 2>&1 <<'PY' &
import os, pty, subprocess, sys, time
folder, program, xping, title, note, support = sys.argv[1:]
pid, master = pty.fork()
if pid == 0:
    os.chdir(folder)
    os.execvp("bash", ["bash", "--norc", "--noprofile", "-i"])
def output(timeout):
    end = time.time() + timeout
    data = b""
    while time.time() < end:
        try:
            import select
            r, _, _ = select.select([master], [], [], 0.1)
            if r:
                data += os.read(master, 4096)
        except OSError:
            break
    return data
os.write(master, ("exec 2>%s/err; %s; echo ended $?\n" % (folder, program)).encode())
# The program is the shell's foreground child, ready as start_window has it.
def ready(child):
    check = '. "$1" && window_ready "$2" "$3"'
    return subprocess.run(["bash", "-c", check, "bash", support, child, program]).returncode == 0
app = None
deadline = time.time() + 60
while not app and time.time() < deadline:
    output(0.05)
    try:
        children = open("/proc/%d/task/%d/children" % (pid, pid)).read().split()
    except OSError:
        children = []
    app = next((int(c) for c in children if ready(c)), None)
if not app:
    sys.exit("pellory did not start in the terminal")
print("app", app, flush=True)
for _ in range(200):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app), "--name", title],
                           capture_output=True, text=True).stdout.split()
    if found:
        break
    time.sleep(0.1)
else:
    sys.exit("no window")
wid = found[0]
geometry = dict(l.split("=") for l in subprocess.run(
    ["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True, text=True).stdout.split())
subprocess.run(["xdotool", "mousemove", str(int(geometry["X"]) + 300), str(int(geometry["Y"]) + 300),
                "click", "1"], check=True)
subprocess.run(["xdotool", "type", "--delay", "5", note], check=True)
subprocess.run([xping, wid, "10"], check=True)
os.close(master)  # the terminal closes
for _ in range(400):
    if not os.path.exists("/proc/%d" % app) or open("/proc/%d/stat" % app).read().split()[2] == "Z":
        break
    time.sleep(0.05)
else:
    sys.exit("pellory still runs 20 s after the terminal closed")
os.waitpid(pid, 0)
print("closed", flush=True)
PY
    helper=$!
    pids+=($helper)
    status=0
    wait "$helper" || status=$?
    if [ "$status" = 0 ] && note_saved "$dir" "$note"; then
        saved=$((saved + 1))
    else
        echo "pty $i: helper status $status, note not saved"; cat "$dir/pty.log" "$dir/err" 2>/dev/null || true
    fi
done
echo "terminal closed with pellory in the foreground: $saved of $runs_pty notes saved"
[ "$saved" = "$runs_pty" ] || fail "a closing terminal lost a note"

# --- The display goes away: the X server killed, or the window's connection cut.
lost_display() { # KIND RUNS
    local kind=$1 runs=$2 kept=0 i dir app note wid status xvfb
    for i in $(seq "$runs"); do
        dir=$(new_dir "$kind$i")
        Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" 2>/dev/null &
        xvfb=$!
        pids+=($xvfb)
        wait_for 10 test -s "$dir/display" || fail "$kind $i: Xvfb did not start"
        start_window "$dir" "$dir/err" DISPLAY=":$(head -n1 "$dir/display")"
        note="display lost $kind $i"
        wid=$(DISPLAY=":$(head -n1 "$dir/display")" type_note "$app" "$note")
        sleep 0.3 # the moment after the typing that the case is about
        if [ "$kind" = xkill ]; then
            kill -KILL "$xvfb"
            wait "$xvfb" 2>/dev/null || true
        else
            DISPLAY=":$(head -n1 "$dir/display")" xdotool windowkill "$wid"
        fi
        wait_for 60 has_ended "$app" || fail "$kind $i: still running 60 s after the display went"
        status=0
        wait "$app" || status=$?
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
        if note_saved "$dir" "$note" && grep -q "were saved to $dir/Pellory.ini" "$dir/err"; then
            kept=$((kept + 1))
        elif note_rescued "$note" && grep -q "written to $XDG_STATE_HOME/pellory/" "$dir/err"; then
            kept=$((kept + 1))
        else
            echo "$kind $i: exit status $status; the note is neither saved nor rescued:"
            cat "$dir/err"
        fi
    done
    echo "$kind: $kept of $runs notes saved or rescued, stderr naming where"
    [ "$kept" = "$runs" ] || fail "$kind lost a note"
}
lost_display xkill "$runs_xkill"
lost_display wkill "$runs_wkill"
