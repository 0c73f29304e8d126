# Shared by the process tests of pellory; source it.
#
# Starting the window: `start_window DIR LOG` runs the program under test in DIR and returns once
# it is ready; its PID is in `app`. Signal it only after that: until its `exec`, the PID that
# `cmd &` returns is a copy of this shell, which carries the shell's own handlers (a shell with an
# EXIT trap catches SIGTERM and runs that trap there, cleaning up under the test's feet).

# The desktop's session bus is no part of a test: a tray icon, a notification or the
# accessibility bridge would reach the services running or installed there. A test that talks
# D-Bus starts a bus of its own (../support/session-bus.conf) and says so with
# PELLORY_PRIVATE_BUS=1 before it sources this file; every other one reaches no bus at all.
if [ -z "${PELLORY_PRIVATE_BUS:-}" ]; then
    export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/pellory-test-no-session-bus
    unset AT_SPI_BUS_ADDRESS
fi

# True while PID runs the program at PATH (its /proc exe is that file), not a shell before exec.
# Usage: runs_program PID PATH
runs_program() {
    [[ /proc/$1/exe -ef $2 ]]
}

# True once the process catches SIGTERM (bit 15 of SigCgt): its handler is in place.
catches_term() {
    local mask
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && (( (16#$mask >> 14) & 1 ))
}

# True once the process holds a listening unix socket: one of the socket inodes among its open
# descriptors is listed as accepting connections in /proc/net/unix. Names are not looked at.
listens_on_unix_socket() {
    local sockets
    sockets=$(find "/proc/$1/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null) || return 1
    [ -n "$sockets" ] || return 1
    awk -v own="$sockets" '
        BEGIN { n = split(own, s, "\n"); for (i = 1; i <= n; i++) { gsub(/[^0-9]/, "", s[i]); mine[s[i]] = 1 } }
        FNR > 1 && $4 == "00010000" && ($7 in mine) { found = 1 }
        END { exit !found }' /proc/net/unix
}

# True once PID is the program at PATH with its SIGTERM handler in place: a signal now reaches
# the program, never the shell that started it.
# Usage: program_started PID PATH
program_started() {
    runs_program "$1" "$2" && catches_term "$1"
}

# True once PID is the program at PATH, its SIGTERM handler is in place and its window listens
# for a second start (it holds the settings file's instance socket).
# Usage: window_ready PID PATH
window_ready() {
    program_started "$1" "$2" && listens_on_unix_socket "$1"
}

# True once CHECK holds for PID or its process has ended (a start that fails fails at once).
# Usage: ready_or_ended CHECK PID PATH
ready_or_ended() {
    "$1" "$2" "$3" || [[ ! -e /proc/$2/exe ]]
}

# What a start check saw of PID, for a failure's message.
describe_process() {
    local exe mask
    if ! kill -0 "$1" 2>/dev/null; then
        echo "process $1 has ended"
        return
    fi
    exe=$(readlink "/proc/$1/exe" 2>/dev/null || echo '?')
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo '?')
    echo "process $1 runs $exe, SigCgt $mask, listening unix socket: $(listens_on_unix_socket "$1" && echo yes || echo no)"
}

# True when DIR's Pellory.ini names a feed address other than the built-in one: a window started
# by a test reads from a server or file of that test, never from whatever listens at the
# built-in address on this machine.
names_own_feed() {
    local url
    url=$(grep -a -m1 '^FeedURL=' "$1/Pellory.ini" 2>/dev/null | tr -d '\r') || return 1
    url=${url#FeedURL=}
    [ -n "$url" ] && [ "$url" != "http://localhost:8080/ffcal_week_this.xml" ]
}

# Says why a helper gave up, through the test's `fail` when it has one, and ends the script.
give_up() {
    if declare -F fail >/dev/null; then
        fail "$1"
    fi
    echo "FAIL: $1" >&2
    exit 1
}

# Starts the program under test ($pellory, or PATH after --program) in DIR, with stdout and
# stderr to LOG and the NAME=VALUE settings added to its environment; each --arg adds one
# argument to its command line; after `--`, a command that execs it (setpriv ..., env ...).
# Waits until window_ready (60 s at most: only a failure waits that long); with --no-socket,
# until program_started, for a window that cannot hold its instance socket (another process
# holds every name of it). Then its PID is in `app` and in `pids`. On a time-out it calls
# `fail` (or exits 1) saying what it saw.
# DIR's Pellory.ini must name the test's own feed (names_own_feed).
# Usage: start_window [--program PATH] [--arg ARG]... [--no-socket] DIR LOG [NAME=VALUE...]
#                     [-- COMMAND...]
start_window() {
    local program=${pellory:-} args=() ready=window_ready
    while [ $# -gt 0 ]; do
        case $1 in
        --program) program=$2 ;;
        --arg) args+=("$2") ;;
        --no-socket) ready=program_started; shift; continue ;;
        *) break ;;
        esac
        shift 2
    done
    local dir=$1 log=$2
    shift 2
    local settings=() command=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        settings+=("$1")
        shift
    done
    if [ $# -gt 0 ]; then
        shift
        command=("$@")
    fi
    [ -n "$program" ] || { echo "start_window: no program (set pellory)" >&2; exit 1; }
    if ! names_own_feed "$dir"; then
        echo "start_window: $dir/Pellory.ini names no FeedURL of the test's own" >&2
        exit 1
    fi
    env -C "$dir" "${settings[@]}" "${command[@]}" "$program" "${args[@]}" >"$log" 2>&1 &
    app=$!
    pids+=("$app")
    wait_for 60 ready_or_ended "$ready" "$app" "$program" || true
    if ! "$ready" "$app" "$program"; then
        give_up "the window did not become ready in $dir: $(describe_process "$app"); its output: $(cat "$log" 2>/dev/null)"
    fi
}

# Sends each SIGNAL in turn (TERM unless given) to the window `app` and waits for its end (60 s
# at most; then it calls `fail` or exits 1); its exit status goes to `status`.
# Usage: stop_window [SIGNAL...]
stop_window() {
    local signal
    for signal in "${@:-TERM}"; do
        kill -s "$signal" "$app"
    done
    wait_for 60 has_ended "$app" || give_up "process $app still runs 60 s after ${*:-TERM}"
    status=0
    wait "$app" || status=$?
}

# True once the child PID has ended: the shell reaps its children as they end, after which no
# signal reaches the number (until it is given to another process).
has_ended() {
    ! kill -0 "$1" 2>/dev/null
}

# Runs the command until it succeeds or `seconds` have passed; false on time-out.
# Usage: wait_for SECONDS COMMAND...
wait_for() {
    local deadline=$((SECONDS + $1)); shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# Ends every process listed in `pids` and removes the folder `work` when the script exits.
clean_up_on_exit() {
    pids=()
    trap end_processes_and_work EXIT
}
# Only processes still running as this shell's children are ended: the number of one that has
# ended may already belong to another process.
end_processes_and_work() {
    local p
    for p in "${pids[@]}"; do
        [ "$(ps -o ppid= -p "$p" 2>/dev/null | tr -d ' ')" = "$$" ] && kill "$p" 2>/dev/null || true
    done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    rm -rf "$work"
}

# The window's title for the pellory program at $1, with the version its companion beside it
# reports.
window_title() {
    local version
    version=$("$(dirname "$1")/pellory-cli" --version)
    echo "Pellory ${version#pellory-cli } by Velkor"
}

# Exits 77 (skipped) unless every tool named is installed.
need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
    done
}

# Starts a 1280x800 virtual screen on a free display for the rest of the script (listed in
# `pids`) and exports its DISPLAY; needs `work` and `fail`.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    wait_for 60 test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$work/display")"
}

# Starts openbox on the virtual screen for the rest of the script (listed in `pids`) and waits
# until it manages the screen; needs `work` and `fail`.
start_openbox() {
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    wait_for 60 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" ||
        fail "openbox did not start"
}

# Moves the pointer to $1,$2 in eight steps of $3 seconds (0.1 unless given), as a hand would:
# every control on the way sees the pointer enter, and a window manager that took the press
# time has time to grab the pointer.
glide() {
    local fx fy i X Y SCREEN WINDOW
    eval "$(xdotool getmouselocation --shell)"
    fx=$X fy=$Y
    for i in 0 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((fx + ($1 - fx) * i / 8)) $((fy + ($2 - fy) * i / 8))
        sleep "${3:-0.1}"
    done
}

# How many of the three impact colours (high, medium, low) the image at $1 shows.
impact_colours() {
    convert "$1" -format %c histogram:info:- 2>/dev/null |
        grep -c -e '#DD0000' -e '#E4871E' -e '#EFDA03' || true
}

# True once the screen shows all three impact colours (the shot is kept in $work/shot.png).
colours_painted() {
    import -window root "$work/shot.png" 2>/dev/null || return 1
    [ "$(impact_colours "$work/shot.png")" = 3 ]
}
