#!/usr/bin/env bash
# Builds the Debian package with cpack, reads its control fields, unpacks it
# into a fresh root with dpkg-deb and runs the program from there.
# Usage: package_test.sh BUILD_DIR VERSION MAINTAINER
set -euo pipefail
build=$1 version=$2 maintainer=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/installed_program.sh"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
deb=$work/out/tagesblick_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$work/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tagesblick ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Maintainer)" = "$maintainer" ] || fail "Maintainer: $(field Maintainer)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ -z "$(field Depends)" ] || fail "Depends: $(field Depends)"

dpkg-deb -x "$deb" "$work/root"
check_installed_files "$work/root/usr"
check_installed_program "$work/root/usr"
check_installed_manual "$work/root/usr"

# No Depends holds only if the program loads nothing: no dynamic loader and
# no library.
program=$work/root/usr/bin/tagesblick
if readelf -l "$program" | grep -q INTERP; then fail "the program asks for a dynamic loader"; fi
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
[ -z "$needed" ] || fail "the program needs $needed"
