#!/usr/bin/env bash
# Builds the .deb from the build tree with cpack and unpacks it for the checks that follow.
# usage: build-deb.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; exit 1; }
debs=("$out"/pellory_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one pellory_*.deb in $out"; exit 1; }
ln -sf "$(basename "${debs[0]}")" "$out/pellory.deb"
dpkg-deb -x "${debs[0]}" "$out/root"
dpkg-deb -e "${debs[0]}" "$out/control"
