#!/usr/bin/env bash
# Builds the Debian package as `make package` does, in a build folder of its
# own, so that the test run's build tree is never rebuilt under the tests.
# Usage: package_build.sh SOURCE_DIR PACKAGE_BUILD_DIR
set -euo pipefail
source=$1 folder=$2
rm -rf "$folder"
mkdir -p "$folder"
# Not the job server of a `make test` around ctest.
if ! env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$source" --no-print-directory package \
  PACKAGE_BUILD="$folder" JOBS=2 >"$folder.log" 2>&1; then
  echo "FAIL: make package: $(tail -40 "$folder.log")" >&2
  exit 1
fi
