#!/usr/bin/env bash
# `cmake --install` into a fresh prefix; then the installed program, sample
# list file and manual page are used from there.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 source=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/installed_program.sh"

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || fail "install: $(cat "$work/install.log")"
check_installed_files "$work/prefix"
cmp "$work/prefix/share/doc/tagesblick/geb.kal" "$source/examples/geb.kal" || fail "geb.kal is not the sample"
check_installed_program "$work/prefix"
check_installed_manual "$work/prefix"
