#!/usr/bin/env bash
# Builds the Debian package as `make package` does, with dpkg-buildpackage
# in a copy of the tree inside a build folder of its own, so that the test
# run's build tree is never rebuilt under the tests; the source tree holds
# the same files afterwards as before (no obj-*, no debian/tagesblick).
# Usage: package_build.sh SOURCE_DIR PACKAGE_BUILD_DIR
set -euo pipefail
source=$1 folder=$2
rm -rf "$folder"
mkdir -p "$folder"
# Every file and folder but the build folders at the top and git's own.
tree() { (cd "$source" && find . -path './build*' -prune -o -path ./.git -prune -o -print | LC_ALL=C sort); }
before=$(tree)
# Not the job server of a `make test` around ctest.
if ! env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$source" --no-print-directory package \
  PACKAGE_BUILD="$folder" JOBS=2 >"$folder.log" 2>&1; then
  echo "FAIL: make package: $(tail -40 "$folder.log")" >&2
  exit 1
fi
after=$(tree)
if [ "$after" != "$before" ]; then
  echo "FAIL: the package build changed the source tree: $(diff <(echo "$before") <(echo "$after"))" >&2
  exit 1
fi
