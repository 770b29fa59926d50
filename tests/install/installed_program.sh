# Checks shared by the install and package tests: the files that land under a
# prefix, and the program and manual page there working as a user meets them.
# Sourced; expects $work (a scratch folder) and $version.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The files below the prefix $1, exactly.
check_installed_files() {
  local expected actual
  expected='bin/tagesblick
share/doc/tagesblick/CHANGELOG.md
share/doc/tagesblick/README.md
share/doc/tagesblick/docs/tagesblick.svg
share/doc/tagesblick/geb.kal
share/man/man1/tagesblick.1'
  actual=$(cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
  [ "$actual" = "$expected" ] || fail "installed files under $1:
$actual
expected:
$expected"
}

# The program below the prefix $1: its version, and a listing over the sample
# list file that came with it.
check_installed_program() {
  local program=$1/bin/tagesblick folder=$work/home
  [ -x "$program" ] || fail "$program is not an executable"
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

# The manual page below the prefix $1 renders without a single warning.
check_installed_manual() {
  local page=$1/share/man/man1/tagesblick.1
  groff -k -man -ww -z "$page" 2>"$work/groff.err" || fail "groff ended with status $?"
  [ ! -s "$work/groff.err" ] || fail "groff warned: $(cat "$work/groff.err")"
}
