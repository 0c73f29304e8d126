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
