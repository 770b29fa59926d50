#!/usr/bin/env bash
# Reads the control fields of the package that package_build.sh made,
# unpacks it into a fresh root with dpkg-deb and runs the program from there.
# Usage: package_test.sh PACKAGE_BUILD_DIR VERSION
set -euo pipefail
folder=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/installed_program.sh"

deb=$folder/tagesblick_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb; the package build made: $(ls "$folder")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tagesblick ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[[ "$(field Depends)" == *"libc6 (>= "* ]] || fail "Depends: $(field Depends)"

dpkg-deb -x "$deb" "$work/root"
check_installed_files "$work/root/usr" compressed
check_installed_program "$work/root/usr"
check_installed_manual "$work/root/usr" /usr
check_installed_changelog "$work/root/usr"

# Every library the program loads comes from a package that Depends names,
# as dpkg's own records on this machine tell.
program=$work/root/usr/bin/tagesblick
depends=" $(field Depends | sed 's/ ([^)]*)//g; s/,/ /g') "
# (With /lib a link to /usr/lib, dpkg knows a library by one of the names.)
owner_of() {
  local name
  for name in "$1" "$(readlink -f "$1")" "/usr$1" "${1#/usr}"; do
    dpkg -S "$name" 2>/dev/null | sed -n '1s/:.*//p' | grep . && return 0
  done
  return 0
}
while read -r library; do
  owner=$(owner_of "$library")
  [[ "$depends" == *" $owner "* ]] || fail "the program loads $library of $owner, which Depends lacks: $(field Depends)"
done < <(ldd "$program" | sed -n 's/.*=> \(\/[^ ]*\) .*/\1/p')
