#!/usr/bin/env bash
# debian/changelog, the one changelog, reads cleanly with Debian's own parser
# and its newest entry is the version that project() in CMakeLists.txt
# gives, so that every change stands under the version that ships it.
# Usage: changelog_version_test.sh SOURCE_DIR VERSION
set -euo pipefail
source=$1 version=$2
err=$(mktemp)
trap 'rm -f "$err"' EXIT
top=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version 2>"$err") ||
  { echo "FAIL: dpkg-parsechangelog: $(cat "$err")" >&2; exit 1; }
[ ! -s "$err" ] || { echo "FAIL: dpkg-parsechangelog warned: $(cat "$err")" >&2; exit 1; }
if [ "$top" != "$version" ]; then
  echo "FAIL: debian/changelog's newest entry is $top, but CMakeLists.txt says $version;" \
    "a new entry (dch -v $version, or by hand) and the version go together" >&2
  exit 1
fi
