#!/usr/bin/env bash
# `make run` where GoogleTest is missing: the build is configured as if it
# were, and `make run` still builds the program alone and lists the sample.
# Usage: make_run_test.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake -S "$source" -B "$work/build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/configure.log" 2>&1 ||
  fail "configuring without GoogleTest: $(cat "$work/configure.log")"
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$source" --no-print-directory run BUILD="$work/build" JOBS=2 \
  </dev/null >"$work/run.out" 2>"$work/run.err" || fail "make run: $(cat "$work/run.err")"
[ -x "$work/build/tagesblick" ] || fail "make run built no program"
[ ! -e "$work/build/tests/tagesblick_tests" ] || fail "make run built the tests"
# Redirected, the listing is eleven CR LF lines, among the build's messages.
lines=$(LC_ALL=C grep -c -E $'^ *[A-Z][a-z]+ [ 0-9][0-9]\\.[ 0-9][0-9]\\.[0-9]{4} .*\r$' "$work/run.out" || true)
[ "$lines" = 11 ] || fail "make run showed $lines days: $(cat "$work/run.out")"
