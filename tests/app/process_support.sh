# Shared by the process tests of pellory; source it.

# True once the process catches SIGTERM (bit 15 of SigCgt): its handler is in place.
catches_term() {
    local mask
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && (( (16#$mask >> 14) & 1 ))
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
end_processes_and_work() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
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
    wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$work/display")"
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
