#!/usr/bin/env bash
# The package's autopkgtest (debian/tests) against the package that
# package_build.sh made, unpacked into a scratch root that PATH puts first.
# autopkgtest itself would install the package into this machine through
# apt (and change apt's sources while it runs), which a test run must not
# do to a shared machine; the tests are the same scripts, run from the top
# of the source tree as autopkgtest runs them.
# Usage: autopkgtest_test.sh PACKAGE_BUILD_DIR VERSION
set -euo pipefail
folder=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/installed_program.sh"

deb=$folder/tagesblick_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb; the package build made: $(ls "$folder")"
dpkg-deb -x "$deb" "$work/root"
source=$folder/source
tests=$(sed -n 's/^Tests: *//p' "$source/debian/tests/control" | tr ',' ' ')
[ -n "$tests" ] || fail "$source/debian/tests/control names no test"
for test in $tests; do
  (cd "$source" && PATH=$work/root/usr/bin:$PATH "debian/tests/$test" >"$work/$test.out" 2>"$work/$test.err") ||
    fail "debian/tests/$test ended with status $?: $(cat "$work/$test.err")"
  # autopkgtest fails a test that writes to standard error.
  [ ! -s "$work/$test.err" ] || fail "debian/tests/$test wrote to standard error: $(cat "$work/$test.err")"
done
