#!/usr/bin/env bash
# The bash completion, sourced into a plain bash without the bash-completion
# package's helpers: for each command line being typed, what COMPREPLY holds.
# Usage: completion_test.sh COMPLETION_FILE
set -uo pipefail
completion=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

cd "$work" || exit 1
touch geb.kal kontakte.vcf notizen.txt
mkdir 'alte Listen'

# shellcheck source=/dev/null
. "$completion" || { echo "FAIL: sourcing $completion" >&2; exit 1; }
completer=$(complete -p tagesblick 2>/dev/null | sed -n 's/^complete -F \([^ ]*\) tagesblick$/\1/p')
[ -n "$completer" ] || { echo "FAIL: no completion function for tagesblick: $(complete -p tagesblick 2>&1)" >&2; exit 1; }

# expect WORD... :: REPLY...: the words typed so far, the last one being
# completed, and the replies in any order.
expect() {
  local words=() expected=() actual
  while [ "$1" != :: ]; do words+=("$1"); shift; done
  shift
  expected=("$@")
  COMP_WORDS=(tagesblick "${words[@]}")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "$completer" tagesblick "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  actual=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)
  expected=$( ((${#expected[@]} > 0)) && printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
  if [ "$actual" != "$expected" ]; then
    echo "FAIL: tagesblick ${words[*]}<Tab> gave [${actual//$'\n'/|}], expected [${expected//$'\n'/|}]" >&2
    failures=$((failures + 1))
  fi
}

all=(-h --help --version --datum= --datei= --pruefen --sortieren --vcard= --kontakte= --ics --ics= --utf8 --)
expect '' :: "${all[@]}"
expect - :: "${all[@]}"
expect --d :: --datum= --datei=
expect --u :: --utf8
expect --s :: --sortieren
expect --v :: --version --vcard=
expect --p :: --pruefen
expect --x ::
expect -- :: --help --version --datum= --datei= --pruefen --sortieren --vcard= --kontakte= --ics --ics= --utf8 --
expect --k :: --kontakte=
expect --datum=24.12.2026 --i :: --ics --ics=
# File names after --datei, --vcard and --kontakte, in each way bash may split
# the word; --kontakte takes a folder as well.
expect --datei '' :: geb.kal kontakte.vcf notizen.txt 'alte Listen'
expect --datei g :: geb.kal
expect --datei = :: geb.kal kontakte.vcf notizen.txt 'alte Listen'
expect --datei = n :: notizen.txt
expect --vcard k :: kontakte.vcf
expect --vcard = k :: kontakte.vcf
expect --datei=a :: '--datei=alte Listen'
expect --vcard=ko :: --vcard=kontakte.vcf
expect --kontakte a :: 'alte Listen'
expect --kontakte=k :: --kontakte=kontakte.vcf
expect --datei geb.kal --vcard '' :: geb.kal kontakte.vcf notizen.txt 'alte Listen'
# Folder names after --ics=, and nothing after a bare --ics.
expect --ics = '' :: 'alte Listen'
expect --ics = a :: 'alte Listen'
expect --ics=a :: '--ics=alte Listen'
expect --ics '' :: "${all[@]}"
# No options or files where a date or N stands.
expect --datum '' ::
expect --datum = ::
expect -- '' ::
expect -- --u ::
expect 3 '' :: "${all[@]}"

exit $((failures > 0))
