#!/usr/bin/env bash
# Debian's package checker on the package that package_build.sh made: no
# error and no warning. As root, lintian warns about that on standard error;
# that one line is all that standard error may hold.
# Usage: lintian_test.sh PACKAGE_BUILD_DIR VERSION
set -euo pipefail
folder=$1 version=$2
deb=$folder/tagesblick_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL: no $deb" >&2; exit 1; }
command -v lintian >/dev/null || { echo "FAIL: lintian is not installed (apt-get install lintian)" >&2; exit 1; }

err=$(mktemp)
trap 'rm -f "$err"' EXIT
status=0
report=$(lintian --fail-on error,warning --display-info "$deb" 2>"$err") || status=$?
others=$(grep -v -x 'running with root privileges is not recommended!' "$err" || true)
if ((status != 0)) || [ -n "$others" ]; then
  echo "FAIL: lintian ended with status $status:" >&2
  printf '%s\n' "$report" "$others" >&2
  exit 1
fi
# Its notes, for whoever reads the test's output.
[ -z "$report" ] || printf '%s\n' "$report"
