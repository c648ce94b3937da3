#!/usr/bin/env bash
# Writes the manual page barcd.1 from the built tool's own help: barcd --help, then each
# command's --help, so the page says what the program does.
#   tools/make-man.sh BARCD OUT
set -euo pipefail
barcd=${1:?path to barcd}
out=${2:?output file}

# Text as roff shows it verbatim: backslashes escaped, no line taken for a request.
roff() { sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"; }

version=$("$barcd" --version)
help=$("$barcd" --help)
# The commands, from the help's list of subcommands.
commands=$(printf '%s\n' "$help" | awk '/^Subcommands:/ {on = 1; next} on && NF == 0 {on = 0} on {print $1}')
summary=$(printf '%s\n' "$help" | head -1 | sed 's/^barcd: //')

tmp="$out.tmp.$$"
trap 'rm -f "$tmp"' EXIT
{
  echo ".TH BARCD 1 \"\" \"$version\" \"User Commands\""
  echo ".SH NAME"
  echo "barcd \\- $(printf '%s' "$summary" | roff)"
  echo ".SH SYNOPSIS"
  echo ".B barcd"
  echo "\\fICOMMAND\\fR [\\fIOPTIONS\\fR]"
  echo ".br"
  echo ".B barcd"
  echo "\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR"
  echo ".SH DESCRIPTION"
  echo ".nf"
  printf '%s\n' "$help" | roff
  echo ".fi"
  echo ".SH COMMANDS"
  for c in $commands; do
    echo ".SS \"barcd $c\""
    echo ".nf"
    "$barcd" "$c" --help | roff
    echo ".fi"
  done
  echo ".SH EXIT STATUS"
  echo ".TP"
  echo ".B 0"
  echo "Done: every file was written (check: no record has a problem)."
  echo ".TP"
  echo ".B 1"
  echo "Failed: nothing could be drawn, read or written, or a record failed; the reason is"
  echo "printed on one line."
  echo ".TP"
  echo ".B 2"
  echo "Usage: the command line cannot be carried out as given."
  echo ".SH FILES"
  echo "Output files are written under a temporary name (.barcd-XXXXXX) in their folder and"
  echo "renamed once whole."
} > "$tmp"
mv "$tmp" "$out"
trap - EXIT
