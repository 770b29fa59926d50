#!/usr/bin/env bash
# `cmake --install --strip` into a fresh prefix; then the installed program,
# sample list file, manual page and changelog are used from there.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 source=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/installed_program.sh"

# As `make install` does it.
cmake --install "$build" --prefix "$work/prefix" --strip >"$work/install.log" ||
  fail "install: $(cat "$work/install.log")"
check_installed_files "$work/prefix"
cmp "$work/prefix/share/doc/tagesblick/geb.kal" "$source/examples/geb.kal" || fail "geb.kal is not the sample"
check_installed_program "$work/prefix"
check_installed_manual "$work/prefix"
check_installed_changelog "$work/prefix"
cmp "$work/prefix/share/bash-completion/completions/tagesblick" "$source/completion/tagesblick" ||
  fail "the completion is not completion/tagesblick"
# debian/copyright, installed as it is, carries LICENSE: its holder, and its
# text as the copyright format indents it (a blank line becomes " ."), so
# that the two copies of the licence cannot drift apart.
copyright=$work/prefix/share/doc/tagesblick/copyright
grep -q -x 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
  fail "copyright has no Format line: $(head -3 "$copyright")"
holder=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
grep -q -x "Copyright: $holder" "$copyright" || fail "copyright does not name $holder"
# The text follows the last "License: Expat", in the paragraph of its own.
awk '/^License: Expat$/ { text = ""; next } { text = text $0 "\n" } END { printf "%s", text }' "$copyright" |
  sed -e 's/^ \.$//' -e 's/^ //' >"$work/licence"
sed '1,/^Copyright (c) /d' "$source/LICENSE" | sed '/./,$!d' >"$work/licence.expected"
cmp "$work/licence" "$work/licence.expected" || fail "copyright's licence text differs: $(diff "$work/licence.expected" "$work/licence")"
