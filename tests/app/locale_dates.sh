#!/usr/bin/env bash
# Notes written by a window under ja_JP keep their days when windows under nb_NO, de_DE and then
# en_US read and save the file: each save writes the days in its own locale's form.
# Usage: locale_dates.sh <path to pellory>
set -euo pipefail
pellory=$(realpath "$1")
cli="$(dirname "$pellory")/pellory-cli"
export QT_QPA_PLATFORM=offscreen TZ=UTC
unset LANGUAGE LC_TIME LC_NUMERIC
work=$(mktemp -d)
. "$(dirname "$0")/process_support.sh"
clean_up_on_exit
fail() { echo "FAIL: $*"; [ -f "$work/Pellory.ini" ] && cat "$work/Pellory.ini"; exit 1; }

for loc in ja_JP nb_NO de_DE en_US; do
    [ "$(LC_ALL=$loc.UTF-8 locale charmap 2>/dev/null)" = UTF-8 ] ||
        fail "the locale $loc.UTF-8 is not installed (scripts/install-deps installs locales-all)"
done

# 9 March (a day that reads as 3 September the other way round), New Year's Eve, 1 February.
texts=(6D61726368 6E65772079656172277320657665 6665627275617279)
declare -A days=(
    [ja_JP]="2016年03月09日 2024年12月31日 2026年02月01日"
    [nb_NO]="9.3.2016 31.12.2024 1.2.2026"
    [de_DE]="09.03.2016 31.12.2024 01.02.2026"
    [en_US]="03/09/2016 12/31/2024 02/01/2026"
)
declare -A patterns=([ja_JP]="yyyy年MM月dd日" [nb_NO]="d.M.yyyy" [de_DE]="dd.MM.yyyy" [en_US]="MM/dd/yyyy")

# The notes as ja_JP writes them, in a file without a record of its formats: the first window
# reads them with its own formats.
read -r -a ja <<<"${days[ja_JP]}"
{
    printf '[Config]\r\nFeedURL=file://%s/no-feed.xml\r\n\r\n[Notes]\r\nNotes=3\r\n' "$work"
    for i in 0 1 2; do printf 'n%dd=%s\r\nn%d=%s\r\n' $((i + 1)) "${ja[$i]}" $((i + 1)) "${texts[$i]}"; done
} >"$work/Pellory.ini"

for loc in ja_JP nb_NO de_DE en_US; do
    start_window "$work" "$work/out-$loc.txt" LC_ALL=$loc.UTF-8 LANG=$loc.UTF-8
    stop_window
    [ "$status" -eq 0 ] || { cat "$work/out-$loc.txt"; fail "$loc: exit status $status"; }

    ini=$(tr -d '\r' <"$work/Pellory.ini")
    read -r -a expected <<<"${days[$loc]}"
    for i in 0 1 2; do
        grep -qxF "n$((i + 1))d=${expected[$i]}" <<<"$ini" ||
            fail "$loc: note $((i + 1)) is not on ${expected[$i]}"
        grep -qxF "n$((i + 1))=${texts[$i]}" <<<"$ini" || fail "$loc: note $((i + 1)) changed"
    done
    grep -q "^Notes=3$" <<<"$ini" || fail "$loc: not three notes"
    grep -q "^DateFormats=${patterns[$loc]}|" <<<"$ini" || fail "$loc: no record of its formats"
    # The companion under the next locale reads the same file: every note, no line left out.
    status_text=$(cd "$work" && LC_ALL=de_DE.UTF-8 "$cli" status)
    grep -q "^Notes kept: 3$" <<<"$status_text" || fail "$loc: the companion reads $status_text"
    echo "$loc: ${days[$loc]}"
done
echo "PASS"
