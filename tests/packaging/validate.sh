#!/usr/bin/env bash
# Runs one of Debian's validators on the unpacked package; exits 77 (skipped) when the tool is
# missing, except in CI, where every tool must be there (scripts/install-deps installs them).
# usage: validate.sh lintian|desktop|appstream|man OUT_DIR APP_ID
set -euo pipefail
kind=$1 out=$2 app_id=$3
root=$out/root
case $kind in
    lintian) tool=lintian ;;
    desktop) tool=desktop-file-validate ;;
    appstream) tool=appstreamcli ;;
    man) tool=man ;;
    *) echo "unknown check $kind"; exit 2 ;;
esac
if ! command -v "$tool" >/dev/null 2>&1; then
    if [ "${CI:-}" = true ]; then
        echo "$tool is missing (run scripts/install-deps)"
        exit 1
    fi
    echo "$tool is not installed; skipped"
    exit 77
fi

# Every line a validator prints is a finding: warnings fail as errors do.
report=$(mktemp)
trap 'rm -f "$report"' EXIT
status=0
case $kind in
    lintian)
        # Overrides shipped in the package apply; --fail-on covers what is left.
        lintian --fail-on error,warning --display-level '>=warning' "$out/pellory.deb" \
            >"$report" 2>&1 || status=$?
        ;;
    desktop)
        desktop-file-validate "$root/usr/share/applications/$app_id.desktop" >"$report" 2>&1 ||
            status=$?
        ;;
    appstream)
        appstreamcli validate --no-net --no-color "$root/usr/share/metainfo/$app_id.metainfo.xml" \
            >"$report" 2>&1 || status=$?
        ;;
    man)
        # What lintian runs for its manual page check: every groff warning is printed.
        for page in "$root"/usr/share/man/man1/*.1.gz; do
            LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
                man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>>"$report" >/dev/null || status=$?
        done
        ;;
esac
cat "$report"
if [ "$status" -ne 0 ]; then
    exit 1
fi
if [ "$kind" = desktop ] || [ "$kind" = man ]; then
    [ ! -s "$report" ] || exit 1
fi
exit 0
