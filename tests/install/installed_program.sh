# Checks shared by the install and package tests: the files that land under a
# prefix, and the program and manual page there working as a user meets them.
# Sourced; expects $work (a scratch folder) and $version.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The files below the prefix $1, exactly; with $2 "compressed", as the
# Debian package holds them, debhelper having compressed the documents of
# 4 kB or more (the sample list is smaller) and the manual page.
check_installed_files() {
  local gz='' expected actual
  [ "${2:-}" != compressed ] || gz=.gz
  expected="bin/tagesblick
share/bash-completion/completions/tagesblick
share/doc/tagesblick/README.md$gz
share/doc/tagesblick/changelog$gz
share/doc/tagesblick/copyright
share/doc/tagesblick/docs/tagesblick.svg
share/doc/tagesblick/geb.kal
share/man/man1/tagesblick.1$gz"
  actual=$(cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
  [ "$actual" = "$expected" ] || fail "installed files under $1:
$actual
expected:
$expected"
}

# The program below the prefix $1, stripped: its version, and a listing over
# the sample list file that came with it.
check_installed_program() {
  local program=$1/bin/tagesblick folder=$work/home
  [ -x "$program" ] || fail "$program is not an executable"
  if readelf -S "$program" | grep -q '\.symtab'; then fail "$program is not stripped"; fi
  [ "$("$program" --version)" = "tagesblick $version" ] || fail "--version: $("$program" --version)"
  mkdir -p "$folder"
  cp "$1/share/doc/tagesblick/geb.kal" "$folder/geb.kal"
  (cd "$folder" && "$program" --datum=26.12.2026 2 >"$work/listing" 2>"$work/listing.err") ||
    fail "listing ended with status $?"
  # The sample's "ß" is code page 437 byte 0xE1.
  printf 'Donnerstag 24.12.2026 Heiligabend \r\n   Freitag 25.12.2026 \r\n   Samstag 26.12.2026 \r\n'\
'   Sonntag 27.12.2026 \r\n    Montag 28.12.2026 KW53 Maximilian Gro\341 27 \r\n' >"$work/expected"
  cmp "$work/listing" "$work/expected" || fail "listing differs: $(od -c "$work/listing" | head -20)"
  [ ! -s "$work/listing.err" ] || fail "listing wrote to standard error: $(cat "$work/listing.err")"
}

# The manual page below the prefix $1 (plain, or compressed as in the
# package) renders without a single warning and names the sample list file
# where it lies once installed: below $1, or below $2 for a package unpacked
# in a scratch root.
check_installed_manual() {
  local page=$1/share/man/man1/tagesblick.1 prefix=${2:-$1}
  if [ -f "$page.gz" ]; then
    zcat "$page.gz" >"$work/page.1" || fail "$page.gz is no gzip file"
  else
    cp "$page" "$work/page.1"
  fi
  # A wide line, so that a long scratch path is not broken.
  groff -k -man -ww -rLL=300n -T utf8 -P -cbu "$work/page.1" >"$work/page.txt" 2>"$work/groff.err" ||
    fail "groff ended with status $?"
  [ ! -s "$work/groff.err" ] || fail "groff warned: $(cat "$work/groff.err")"
  grep -q -F "$prefix/share/doc/tagesblick/geb.kal" "$work/page.txt" ||
    fail "the page does not name $prefix/share/doc/tagesblick/geb.kal: $(grep -n geb.kal "$work/page.txt")"
}

# The changelog below the prefix $1 (plain, or compressed as in the
# package), as Debian's own parser reads it: an entry for this version on top.
check_installed_changelog() {
  local changelog=$1/share/doc/tagesblick/changelog
  if [ -f "$changelog.gz" ]; then
    zcat "$changelog.gz" >"$work/changelog" || fail "$changelog.gz is no gzip file"
  else
    cp "$changelog" "$work/changelog"
  fi
  local top
  top=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1) || fail "dpkg-parsechangelog: $top"
  [ "$top" = "$version" ] || fail "the changelog's newest entry is $top, not $version"
}
