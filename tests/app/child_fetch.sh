#!/usr/bin/env bash
# The window fetches through pellory-cli in a child process: after a fetch that is taken, the
# window's memory maps hold neither libcurl nor libxml2; and a child that crashes, outgrows its
# memory limit, hangs or prints garbage leaves the window running, its notes intact, and SIGTERM
# still ends it at once with everything saved.
# Usage: child_fetch.sh <path to pellory> <path to scripts/sample-feed>
set -euo pipefail
pellory=$(realpath "$1")
. "$(dirname "$0")/process_support.sh"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 TZ=UTC
work=$(mktemp -d)
clean_up_on_exit
fail() { echo "FAIL: $*"; cat "$work"/*.err 2>/dev/null || true; exit 1; }
no_children() { ! pgrep -P "$1" >/dev/null; }

# --- The real companion.
python3 "$2" --today --write "$work/feed.xml"
mkdir "$work/real"
printf '[Config]\r\nFeedURL=file://%s/feed.xml\r\n' "$work" >"$work/real/Pellory.ini"
start_window "$work/real" "$work/real.err"
pid=$app
# The fetch taken is saved within seconds.
wait_for 30 grep -q '^News=' "$work/real/Pellory.ini" || fail "the fetch was not taken"
if grep -E 'libcurl|libxml2' "/proc/$pid/maps"; then
    fail "the window has libcurl or libxml2 mapped"
fi
kill -TERM "$pid"
wait "$pid" || fail "exit status $? after SIGTERM"
echo "fetched through the companion; the window never mapped libcurl or libxml2"

# --- Stand-ins beside a copy of the program: each notes that it ran, then misbehaves.
mkdir "$work/bin"
cp "$pellory" "$work/bin/pellory"
note='n1=6B656570206D65' # "keep me"
for kind in crash memory hang garbage; do
    case $kind in
    crash) body='kill -SEGV $$' ;;
    memory) body='exec python3 -c "x = bytearray(1 << 30); print(len(x))"' ;;
    hang) body='exec sleep 299.5' ;;
    garbage) body='head -c 100000 /dev/urandom' ;;
    esac
    printf '#!/bin/sh\necho $$ >"%s/child-%s"\ntouch "%s/ran-%s"\n%s\n' \
        "$work" "$kind" "$work" "$kind" "$body" >"$work/bin/pellory-cli"
    chmod +x "$work/bin/pellory-cli"
    dir="$work/$kind"
    mkdir "$dir"
    printf '[Config]\r\nFeedURL=file://%s/feed.xml\r\n[Notes]\r\nNotes=1\r\nn1d=12/14/2026\r\n%s\r\n' \
        "$work" "$note" >"$dir/Pellory.ini"
    start_window --program "$work/bin/pellory" "$dir" "$work/$kind.err"
    pid=$app
    wait_for 30 test -e "$work/ran-$kind" || fail "$kind: the stand-in was not started"
    # The window has collected the stand-in's end (no child left, not even a zombie); a hung
    # one is still there, waited on.
    if [ "$kind" != hang ]; then
        wait_for 30 no_children "$pid" || fail "$kind: the window did not collect the stand-in"
    fi
    kill -0 "$pid" 2>/dev/null || fail "$kind: the window ended"
    start=$(date +%s%N)
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    [ "$status" = 0 ] || fail "$kind: exit status $status after SIGTERM"
    [ "$ms" -lt 5000 ] || fail "$kind: SIGTERM took $ms ms"
    grep -q "^$note" "$dir/Pellory.ini" || fail "$kind: the note is gone"
    ! grep -q '^News=' "$dir/Pellory.ini" || fail "$kind: events were merged from a failed fetch"
    # This run's own child, by its PID: another run's on this machine is none of its business.
    child=$(cat "$work/child-$kind")
    ! [[ /proc/$child/exe -ef $(command -v sleep) ]] || fail "$kind: the child outlived the window"
    echo "$kind: the window ran on, and SIGTERM saved and ended it in $ms ms"
done
