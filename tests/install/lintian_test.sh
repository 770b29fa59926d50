#!/usr/bin/env bash
# Debian's package checker on the .changes of the build that package_build.sh
# made, and so on every package it names (the program's and its -dbgsym):
# no error and no warning. As root, lintian warns about that on standard
# error; that one line is all that standard error may hold.
# Usage: lintian_test.sh PACKAGE_BUILD_DIR VERSION
set -euo pipefail
folder=$1 version=$2
arch=$(dpkg --print-architecture)
changes=$folder/tagesblick_${version}_$arch.changes
[ -f "$changes" ] || { echo "FAIL: no $changes; the package build made: $(ls "$folder")" >&2; exit 1; }
# The debug symbols are kept beside the package and named in the .changes.
for deb in "tagesblick_${version}_$arch.deb" "tagesblick-dbgsym_${version}_$arch.deb"; do
  [ -f "$folder/$deb" ] || { echo "FAIL: no $folder/$deb" >&2; exit 1; }
  grep -q " $deb\$" "$changes" || { echo "FAIL: $changes does not name $deb" >&2; exit 1; }
done
command -v lintian >/dev/null || { echo "FAIL: lintian is not installed (apt-get install lintian)" >&2; exit 1; }

err=$(mktemp)
trap 'rm -f "$err"' EXIT
status=0
report=$(lintian --fail-on error,warning --display-info "$changes" 2>"$err") || status=$?
others=$(grep -v -x 'running with root privileges is not recommended!' "$err" || true)
if ((status != 0)) || [ -n "$others" ]; then
  echo "FAIL: lintian ended with status $status:" >&2
  printf '%s\n' "$report" "$others" >&2
  exit 1
fi
# Its notes, for whoever reads the test's output.
[ -z "$report" ] || printf '%s\n' "$report"
