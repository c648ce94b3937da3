#!/usr/bin/env bash
# Writes the manual page barcd.1: the sections a manual has, written here, and each command's
# description, options and examples as the built tool's own help gives them, so the page
# never says other than the program does. Lines fit 80 columns as man shows them.
#   tools/make-man.sh BARCD OUT DATE
set -euo pipefail
barcd=${1:?path to barcd}
out=${2:?output file}
date=${3:?release date}

version=$("$barcd" --version)
# The commands, from the help's list.
commands=$("$barcd" --help | awk '/^Commands:/ {on = 1; next} on && NF == 0 {on = 0} on && /^  [a-z]/ {print $1}')

# One command's help as roff: its description, usage, options as tagged paragraphs, the
# footer's prose filled and its examples verbatim, broken anew before options to fit.
command_page() {  # NAME
  "$barcd" help "$1" | awk -v name="$1" '
    function esc(s) { gsub(/\\/, "\\e", s); gsub(/-/, "\\-", s); return s }
    function line(s) { if (s ~ /^[.\047]/) s = "\\&" s; print s }
    function trim(s) { sub(/^ +/, "", s); sub(/ +$/, "", s); return s }
    function option(names, desc,   n, parts, i, head, last, sp, value) {
      n = split(names, parts, /, /)
      last = parts[n]; value = ""
      sp = index(last, " ")
      if (sp > 0) { value = substr(last, sp + 1); parts[n] = substr(last, 1, sp - 1) }
      head = ""
      for (i = 1; i <= n; i++) head = head (i > 1 ? ", " : "") "\\fB" esc(parts[i]) "\\fR"
      if (value != "") head = head " \\fI" esc(value) "\\fR"
      print ".TP"
      line(head)
      line(esc(desc))
    }
    function flush() { if (names != "") option(names, desc); names = ""; desc = "" }
    # An example as one command, broken before an option (outside quotes) to fit: man
    # indents it 7 columns, continued lines 4 more, and each but the last ends in " \".
    function example(cmd,   i, c, q, out, seg, first, room) {
      q = ""; out = ""; seg = ""; first = 1
      for (i = 1; i <= length(cmd) + 1; i++) {
        c = i <= length(cmd) ? substr(cmd, i, 1) : ""
        if (c == "" || (q == "" && c == " " && substr(cmd, i + 1, 1) == "-")) {
          room = first ? 69 : 65
          if (length(out) > 0 && length(out seg) > room) {
            line(esc((first ? "  " : "      ") out " \\"))
            first = 0; out = trim(seg)
          } else out = out seg
          seg = ""
        }
        if (q == "" && (c == "\047" || c == "\"")) q = c
        else if (q == c) q = ""
        seg = seg c
      }
      line(esc((first ? "  " : "      ") out))
    }
    function flush_example() { if (cmd != "") example(cmd); cmd = "" }
    BEGIN { mode = "desc"; names = ""; cmd = ""; prose = 0 }
    mode == "desc" && /^Usage: / {
      print ".PP"; line("\\fB" esc(substr($0, 8)) "\\fR"); mode = "between"; next
    }
    mode == "desc" { if (NF) line(esc($0)); next }
    /^(Options|Positionals):$/ { mode = "opts"; next }
    mode == "opts" && /^  [^ ]/ {
      flush()
      if (length($0) > 28 && substr($0, 27, 2) == "  ") {
        names = trim(substr($0, 1, 28)); desc = trim(substr($0, 29))
      } else { names = trim($0); desc = "" }
      next
    }
    mode == "opts" && length($0) > 28 && substr($0, 1, 28) ~ /^ +$/ {
      desc = desc (desc == "" ? "" : " ") trim($0); next
    }
    mode == "opts" && NF == 0 { flush(); mode = "between"; next }
    mode == "between" && NF == 0 { next }
    mode == "between" { mode = "footer" }
    mode == "footer" && /^  / {
      if (!inexample) { print ".PP"; print ".nf"; inexample = 1 }
      s = trim($0)
      if (s ~ / \\$/) { cmd = cmd substr(s, 1, length(s) - 2) " "; next }
      cmd = cmd s; flush_example(); next
    }
    mode == "footer" && NF == 0 { next }
    mode == "footer" {
      if (inexample) { print ".fi"; inexample = 0 }
      if ($0 ~ /^Examples?:$/) next
      if (!prose) { print ".PP"; prose = 1 }
      line(esc($0)); next
    }
    END { flush(); flush_example(); if (inexample) print ".fi" }
  '
}

tmp="$out.tmp.$$"
trap 'rm -f "$tmp"' EXIT
{
  cat <<EOF
.TH BARCD 1 "$date" "$version" "User Commands"
.nh
.ad l
.SH NAME
barcd \\- draw linear barcodes exactly as the barcode components draw them
.SH SYNOPSIS
.B barcd
.I COMMAND
.RI [ OPTIONS ]
.br
.B barcd help
.RI [ COMMAND ]
.br
.B barcd
.BR \\-\\-help " | " \\-\\-version
.SH DESCRIPTION
.B barcd
draws Code 39, Interleaved 2 of 5, ITF\\-14, Code 128, EAN\\-128, POSTNET, EAN\\-13, EAN\\-8,
UPC\\-A and the FIM marks through the two barcode components it is built with: a form
control and a report element. A symbol is exact to the device pixel and true to size on
paper, as PNG, SVG or PDF.
.PP
The text of a symbol is given with
.BR \\-\\-text ,
or taken from data: a query or a table of an SQLite database
.RB ( \\-\\-db ),
a CSV file
.RB ( \\-\\-csv )
or a file of one text a line
.RB ( \\-\\-lines ).
.B batch
draws a file per record or prints the records on label sheets;
.B check
tells which records cannot be drawn as they say;
.B report
and
.B form
run report and form files. Data is read as UTF\\-8 or in the encoding
.B \\-\\-encoding
names; a file named
.B \\-
is standard input, and
.B \\-o \\-
writes to standard output.
.PP
Every error is one line on standard error, beginning with "barcd:". A mistyped command or
option is named with the nearest one barcd knows.
.SH COMMANDS
EOF
  for c in $commands; do
    echo ".SS \"barcd $c\""
    command_page "$c"
  done
  cat <<'EOF'
.SH EXIT STATUS
.TP
.B 0
Done: every file was written (check: no record has a problem).
.TP
.B 1
Failed: nothing could be drawn, read or written, or a record failed; the reason is
printed on one line.
.TP
.B 2
Usage: the command line cannot be carried out as given.
.TP
.B 130
Interrupted by SIGINT or SIGTERM: the records in hand were finished, nothing unfinished
is left, and the run can go on with \-\-resume.
.SH ENVIRONMENT
.TP
.B TMPDIR
Where standard input and pipes read as data are kept while a run reads them
(default /tmp).
.TP
.BR FONTCONFIG_FILE ", " FONTCONFIG_PATH ", " FONTCONFIG_SYSROOT
When set, the pinned Liberation faces are found through fontconfig's configuration
instead of where fonts\-liberation2 puts them.
.TP
.BR DISPLAY ", " WAYLAND_DISPLAY
The display
.B barcd design
opens its window on.
.TP
.B CUPS_SERVER
The print scheduler
.B barcd printers
and \-\-printer ask.
.SH FILES
.TP
.I /usr/share/fonts/truetype/liberation2/
The faces every text is drawn in.
.TP
.I .barcd\-XXXXXX
An output file while it is written, in the output's folder where the file system has no
unnamed files; renamed once whole, removed if the run stops.
.TP
.I FILE.bak
The form file as it was before
.B barcd design
wrote the moved controls back.
.TP
.I share/bash\-completion/completions/barcd
Completion of commands, options, type names, sheets and file names.
.SH EXAMPLES
Draw one EAN\-13 at 300 dpi, with a caption:
.PP
.nf
  barcd render \-\-type EAN13 \-\-text 400638133393 \-\-dpi 300 \e
      \-\-caption 'Tea, 2 \(Eu' \-o tea.png
.fi
.PP
Draw a file per product of a database, named by its fields:
.PP
.nf
  barcd batch \-\-db shop.db \-\-table products \-\-field code \e
      \-\-type\-field barcode_type \-\-out\-dir labels \-\-name '{id}\-{code}.png'
.fi
.PP
Read a spreadsheet export in Windows\-1252, split at ";", and say which records
cannot be drawn:
.PP
.nf
  barcd check \-\-csv export.csv \-\-encoding windows\-1252 \-\-field code \e
      \-\-type EAN13
.fi
.PP
A list of codes through a pipe, one symbol a line:
.PP
.nf
  cut \-d, \-f1 products.csv | barcd batch \-\-lines \- \-\-type EAN13 \e
      \-\-out\-dir labels
.fi
.PP
Print the records on label sheets:
.PP
.nf
  barcd batch \-\-csv parcels.csv \-\-field itf14 \-\-type ITF14 \e
      \-\-pdf parcels.pdf \-\-sheet a4\-3x8
.fi
.SH SEE ALSO
.BR zint (1),
.BR zbarimg (1),
.BR sqlite3 (1),
.BR iconv (1),
.BR lp (1)
EOF
} > "$tmp"
mv "$tmp" "$out"
trap - EXIT
