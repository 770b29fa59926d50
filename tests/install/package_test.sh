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
depends=$(field Depends)
[ "$depends" = "libc6 (>= 2.36)" ] || fail "Depends: $depends"

dpkg-deb -x "$deb" "$work/root"
check_installed_files "$work/root/usr"
check_installed_program "$work/root/usr"
check_installed_manual "$work/root/usr"

# Depends holds only if the program needs no other library and no newer
# symbol versions: libm and the dynamic loader come with libc6, and the C++
# runtime is linked in.
program=$work/root/usr/bin/tagesblick
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | LC_ALL=C sort | tr '\n' ' ')
for library in $needed; do
  case $library in
    libc.so.6 | libm.so.6 | ld-linux-*.so.*) ;;
    *) fail "the program needs $library, which Depends does not name" ;;
  esac
done
newest() {
  objdump -T "$program" | grep -o "$1_[0-9.]*" | sed "s/^$1_//" | sort -uV | tail -1
}
highest() { printf '%s\n%s\n' "$1" "$2" | sort -V | tail -1; }
[ "$(highest "$(newest GLIBC)" 2.36)" = 2.36 ] || fail "needs GLIBC_$(newest GLIBC), beyond libc6 2.36"
