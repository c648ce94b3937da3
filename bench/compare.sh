#!/usr/bin/env bash
# barcd against zint, and against itself, measured in one run: each pair of commands runs in
# turn, round after round, each run into a fresh temporary folder, and the medians are
# compared. Prints every figure and its ratio next to the target it is held to.
#   bench/compare.sh [BUILD]      BUILD: the build folder (default build)
#   ROUNDS=N                      rounds of each timing (default 5; 31 for one process)
# Needs zint, zbarimg, ZXingReader, pdftoppm, rsvg-convert, xmllint and /usr/bin/time
# (tools/install-deps.sh test).
# Not a test: the figures depend on the machine; nothing here fails on a slow one.
set -euo pipefail

build=${1:-build}
barcd=$(realpath "$build/cli/barcd")
bench_report=$(realpath "$build/bench/bench_report")
pdf_peer=$(realpath "$build/bench/pdf_peer")
rounds=${ROUNDS:-5}
cores=$(nproc)
# barcd's default number of jobs: the cores, at most 8.
jobs=$((cores < 8 ? cores : 8))
for tool in zint zbarimg ZXingReader pdftoppm rsvg-convert xmllint /usr/bin/time "$barcd" \
            "$bench_report" "$pdf_peer"; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing (tools/install-deps.sh test)" >&2; exit 2; }
done

trap 'echo "compare.sh: line $LINENO failed (status $?): $BASH_COMMAND" >&2' ERR
work=$(mktemp -d "${TMPDIR:-/tmp}/barcd-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The same values for both tools: a header line for barcd's CSV, none for zint's list.
make_values() {  # kind count file
  awk -v kind="$1" -v n="$2" 'BEGIN {
    seed = 20260101; print "code" > "/dev/stderr"
    for (i = 1; i <= n; i++) {
      seed = (seed * 1103515245 + 12345) % 2147483648; a = seed
      seed = (seed * 1103515245 + 12345) % 2147483648; b = seed
      if (kind == "ean") printf "%06d%06d\n", a % 1000000, b % 1000000
      else printf "ITEM-%06d/%c%c\n", i, 65 + a % 26, 65 + b % 26
    }
  }' 2>/dev/null > "$3.txt"
  { echo code; cat "$3.txt"; } > "$3.csv"
}
make_values ean 1000 "$work/ean"
make_values c128 1000 "$work/c128"
make_values ean 10000 "$work/ean10k"
make_values ean 2400 "$work/ean2400"
make_values ean 100000 "$work/ean100k"

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# "ok" when value <= target (le) or >= target (ge).
verdict() { awk -v v="$1" -v t="$2" -v how="$3" 'BEGIN {
  ok = how == "le" ? v <= t : v >= t; print ok ? "ok" : "MISSED" }'; }
bytes_in() { find "$1" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'; }
peak_kib() { /usr/bin/time -f '%M' -o "$work/peak" "$@" >/dev/null 2>&1; cat "$work/peak"; }

# Runs A and B in turn, each in a fresh folder ($out in the command), rounds times; sets
# A_NS, B_NS (medians), A_DIR, B_DIR (the last round's folders).
alternate() {  # rounds command-a command-b
  local n=$1 a=$2 b=$3 i t
  : > "$work/a.times"; : > "$work/b.times"
  for ((i = 1; i <= n; i++)); do
    A_DIR=$(mktemp -d "$work/a-XXXXXX"); out=$A_DIR
    t=$(now); eval "$a" >/dev/null 2>&1; echo $(($(now) - t)) >> "$work/a.times"
    B_DIR=$(mktemp -d "$work/b-XXXXXX"); out=$B_DIR
    t=$(now); eval "$b" >/dev/null 2>&1; echo $(($(now) - t)) >> "$work/b.times"
    if ((i < n)); then rm -rf "$A_DIR" "$B_DIR"; fi
  done
  A_NS=$(median < "$work/a.times"); B_NS=$(median < "$work/b.times")
}

# Every file read back by both decoders; prints "N of M" for each. Each decoder process
# writes a file of its own, so the lines of processes running side by side never mix.
decode_all() {  # folder zxing-format expected-file
  local dir=$1 format=$2 expected=$3 files zbar zxing
  files=$(find "$dir" -name '*.png' | wc -l)
  [ -s "$expected" ] || { echo "nothing to compare with"; return; }
  rm -rf "$work/reads"; mkdir "$work/reads"
  find "$dir" -name '*.png' -print0 | xargs -0 -n 100 -P "$cores" sh -c \
    'zbarimg -q --raw "$@" > "$(mktemp -p "$0" zbar-XXXXXX)" 2>/dev/null; true' "$work/reads"
  find "$dir" -name '*.png' -print0 | xargs -0 -n 100 -P "$cores" sh -c \
    'ZXingReader -1 -format '"$format"' "$@" > "$(mktemp -p "$0" zxing-XXXXXX)" 2>/dev/null; true' "$work/reads"
  zbar=$(cat "$work/reads"/zbar-* | grep -cxFf "$expected" || true)
  zxing=$(cat "$work/reads"/zxing-* | sed -n 's/^[^ ]* [^ ]* "\(.*\)"$/\1/p' |
          grep -cxFf "$expected" || true)
  echo "zbarimg read $zbar of $files, ZXingReader read $zxing of $files"
}

echo "barcd: $barcd"
echo "zint: $(zint --version 2>&1 | head -1); $cores cores; $rounds rounds, medians"
# Parallel jobs can only use the cores the rest of the machine leaves free.
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo

# ---- 1,000 symbols to PNG files, one job, against zint --batch at the same image size
# EAN-13 at 300 dpi has 4-pixel modules, as zint --scale=2, and is 276 rows high, as zint
# --height=61. Code 128 at 300 dpi has 4-pixel modules and 10-module quiet zones, 128 rows:
# zint --scale=2 --height=32 --quietzones, without the text line barcd does not draw either.
batch_pair() {  # name type values zint-options zxing-format expected-file time-target bytes-target
  local name=$1 type=$2 values=$3 zopts=$4 format=$5 expected=$6 tt=$7 bt=$8
  alternate "$rounds" \
    "'$barcd' batch --csv '$values.csv' --field code --type $type --dpi 300 --jobs 1 --out-dir \"\$out\" -q" \
    "zint --batch $zopts -i '$values.txt' -o \"\$out/~~~~.png\""
  local ours theirs r size_ours size_theirs s dims_ours dims_theirs same
  ours=$(seconds "$A_NS"); theirs=$(seconds "$B_NS"); r=$(ratio "$A_NS" "$B_NS")
  size_ours=$(bytes_in "$A_DIR"); size_theirs=$(bytes_in "$B_DIR"); s=$(ratio "$size_ours" "$size_theirs")
  dims_ours=$(file -b "$A_DIR/1.png" | cut -d, -f2); dims_theirs=$(file -b "$B_DIR/0001.png" | cut -d, -f2)
  same=$([ "$dims_ours" = "$dims_theirs" ] && echo "the same size" || echo "DIFFERENT sizes")
  echo "batch, 1,000 $name PNGs, one job:"
  echo "  time   barcd ${ours} s   zint ${theirs} s   ratio $r   (target <= $tt: $(verdict "$r" "$tt" le))"
  echo "  bytes  barcd $size_ours   zint $size_theirs   ratio $s   (target <= $bt: $(verdict "$s" "$bt" le))"
  echo "  images barcd$dims_ours, zint$dims_theirs: $same"
  echo "  peak   barcd $(peak_kib "$barcd" batch --csv "$values.csv" --field code --type "$type" --dpi 300 --jobs 1 --out-dir "$work/peak-$name" -q) KiB   zint $(mkdir -p "$work/zpeak-$name"; peak_kib zint --batch $zopts -i "$values.txt" -o "$work/zpeak-$name/~~~~.png") KiB"
  echo "  decode $(decode_all "$A_DIR" "$format" "$expected")"
  rm -rf "$A_DIR" "$B_DIR" "$work/peak-$name" "$work/zpeak-$name"
}
# What the decoders should read: EAN-13 with its check digit, Code 128 as given.
awk '{ s = 0; for (i = 1; i <= 12; i++) s += substr($0, i, 1) * (i % 2 ? 1 : 3)
       print $0 (10 - s % 10) % 10 }' "$work/ean.txt" > "$work/ean.expected"
cp "$work/c128.txt" "$work/c128.expected"
batch_pair EAN-13 EAN13 "$work/ean" "-b 13 --scale=2 --height=61" EAN-13 "$work/ean.expected" 0.30 1.30
batch_pair "Code 128" Code128 "$work/c128" "-b 20 --scale=2 --height=32 --notext --quietzones" \
  Code128 "$work/c128.expected" 0.45 1.50
echo

# ---- 10,000 EAN-13 SVG files, one job, against zint --batch: time, bytes, and every file
# valid XML and read by both decoders once rasterised by librsvg
awk '{ s = 0; for (i = 1; i <= 12; i++) s += substr($0, i, 1) * (i % 2 ? 1 : 3)
       print $0 (10 - s % 10) % 10 }' "$work/ean10k.txt" > "$work/ean10k.expected"
alternate "$rounds" \
  "'$barcd' batch --csv '$work/ean10k.csv' --field code --type EAN13 --name '{#}.svg' --jobs 1 --out-dir \"\$out\" -q" \
  "zint --batch -b 13 --scale=2 --height=61 -i '$work/ean10k.txt' -o \"\$out/~~~~~.svg\""
r=$(ratio "$A_NS" "$B_NS")
size_ours=$(bytes_in "$A_DIR"); size_theirs=$(bytes_in "$B_DIR"); s=$(ratio "$size_ours" "$size_theirs")
invalid=$(find "$A_DIR" -name '*.svg' -print0 | xargs -0 -n 500 -P "$cores" xmllint --noout 2>&1 | grep -c 'error' || true)
find "$A_DIR" -name '*.svg' -print0 | xargs -0 -n 100 -P "$cores" sh -c \
  'for f; do rsvg-convert --dpi-x 300 --dpi-y 300 -b white -o "${f%.svg}.png" "$f"; done' sh
echo "batch, 10,000 EAN-13 SVG files, one job:"
echo "  time   barcd $(seconds "$A_NS") s   zint $(seconds "$B_NS") s   ratio $r   (target <= 1.50: $(verdict "$r" 1.50 le))"
echo "  bytes  barcd $size_ours   zint $size_theirs   ratio $s   (target <= 1.50: $(verdict "$s" 1.50 le))"
echo "  xmllint: $(find "$A_DIR" -name '*.svg' | wc -l) files, $invalid with errors (target 0: $(verdict "$invalid" 0 le))"
echo "  decode (rsvg-convert to PNG) $(decode_all "$A_DIR" EAN-13 "$work/ean10k.expected")"
rm -rf "$A_DIR" "$B_DIR"
echo

# ---- N jobs against N processes, 10,000 EAN-13 PNGs into one folder. The floor is the file
# system's: each file made in a folder takes that folder's lock, whoever makes it, so N
# independent --jobs 1 processes on Nths of the records are what N threads can hope for.
split -n l/$jobs -d -a 2 "$work/ean10k.txt" "$work/part-"
for part in "$work"/part-*; do { echo code; cat "$part"; } > "$part.csv"; done
parts_cmd="for p in '$work'/part-*.csv; do '$barcd' batch --csv \"\$p\" --field code --type EAN13 --dpi 300 --jobs 1 --name \"\$(basename \"\$p\" .csv)-{#}.png\" --out-dir \"\$out\" -q & done; wait"
alternate "$rounds" \
  "'$barcd' batch --csv '$work/ean10k.csv' --field code --type EAN13 --dpi 300 --jobs $jobs --out-dir \"\$out\" -q" \
  "$parts_cmd"
r=$(ratio "$A_NS" "$B_NS")
same=$( (cd "$A_DIR" && cat $(ls | sort -n) | sha1sum) | diff -q - <(cd "$B_DIR" && cat $(ls | sort -t- -k2,2 -k3n) | sha1sum) >/dev/null && echo "the same bytes" || echo "DIFFERENT bytes")
echo "batch, 10,000 EAN-13 PNGs into one folder, $jobs jobs (the default) against $jobs processes of one job:"
echo "  time   $jobs jobs $(seconds "$A_NS") s   $jobs processes $(seconds "$B_NS") s   ratio $r   (target <= 1.10: $(verdict "$r" 1.10 le)); $same"
rm -rf "$A_DIR" "$B_DIR"
alternate "$rounds" \
  "'$barcd' batch --csv '$work/ean10k.csv' --field code --type EAN13 --dpi 300 --jobs $cores --name '{n/1000}/{#}.png' --out-dir \"\$out\" -q" \
  "'$barcd' batch --csv '$work/ean10k.csv' --field code --type EAN13 --dpi 300 --jobs $jobs --out-dir \"\$out\" -q"
echo "  $cores jobs, a folder per thousand records ('{n/1000}/{#}.png') $(seconds "$A_NS") s against $jobs jobs into one folder $(seconds "$B_NS") s: ratio $(ratio "$A_NS" "$B_NS")"
rm -rf "$A_DIR" "$B_DIR"
alternate "$rounds" \
  "'$barcd' batch --csv '$work/ean10k.csv' --field code --type EAN13 --dpi 300 --jobs $jobs --out-dir \"\$out\" -q" \
  "'$barcd' batch --csv '$work/ean10k.csv' --field code --type EAN13 --dpi 300 --jobs 1 --out-dir \"\$out\" -q"
echo "  $jobs jobs $(seconds "$A_NS") s against one job $(seconds "$B_NS") s: $(ratio "$B_NS" "$A_NS") times faster"
rm -rf "$A_DIR" "$B_DIR"
cpu_of() {  # jobs: user + system seconds of one run
  mkdir -p "$work/cpu"
  /usr/bin/time -f '%U %S' -o "$work/cpu.time" "$barcd" batch --csv "$work/ean10k.csv" --field code \
    --type EAN13 --dpi 300 --jobs "$1" --out-dir "$work/cpu" -q >/dev/null 2>&1
  rm -rf "$work/cpu"
  awk '{ printf "%.2f", $1 + $2 }' "$work/cpu.time"
}
echo "  cpu    $jobs jobs $(cpu_of "$jobs") s   1 job $(cpu_of 1) s   (user + system: the work done, however it is spread)"
echo

# ---- One process, one symbol
alternate $((rounds * 6 + 1)) \
  "'$barcd' render --type EAN13 --text 400638133393 --dpi 300 -o \"\$out/ean.png\"" \
  "zint -b 13 --scale=2 --height=61 -d 400638133393 -o \"\$out/ean.png\""
r=$(ratio "$A_NS" "$B_NS")
echo "one process, one EAN-13 PNG:"
echo "  time   barcd $(seconds "$A_NS") s   zint $(seconds "$B_NS") s   ratio $r   (target <= 2.00: $(verdict "$r" 2.00 le))"
echo "  peak   barcd $(peak_kib "$barcd" render --type EAN13 --text 400638133393 --dpi 300 -o "$work/e.png") KiB   zint $(peak_kib zint -b 13 --scale=2 --height=61 -d 400638133393 -o "$work/z.png") KiB"
rm -rf "$A_DIR" "$B_DIR"
ours=$(peak_kib "$barcd" render --type Code128 --text 'ITEM-000001/AB' --dpi 1200 -o "$work/c.png")
theirs=$(peak_kib zint -b 20 --scale=8 --height=32 --notext --quietzones -d 'ITEM-000001/AB' -o "$work/zc.png")
r=$(ratio "$ours" "$theirs")
echo "one process, one Code 128 at 1200 dpi ($(file -b "$work/c.png" | cut -d, -f2); zint$(file -b "$work/zc.png" | cut -d, -f2)):"
echo "  peak   barcd $ours KiB   zint $theirs KiB   ratio $r   (target <= 1.50: $(verdict "$r" 1.50 le))"
echo

# ---- Memory of long runs: flat in the number of records
p10=$(peak_kib "$barcd" batch --csv "$work/ean10k.csv" --field code --type EAN13 --dpi 300 --out-dir "$work/m10k" -q)
p100=$(peak_kib "$barcd" batch --csv "$work/ean100k.csv" --field code --type EAN13 --dpi 300 --out-dir "$work/m100k" -q)
rm -rf "$work/m10k" "$work/m100k"
mib=$(awk -v k="$p100" 'BEGIN { printf "%.1f", k / 1024 }')
echo "batch peak memory, EAN-13 PNGs, $jobs jobs:"
echo "  10,000 records $p10 KiB   100,000 records $p100 KiB = $mib MiB   (target < 64 MiB: $(verdict "$mib" 63.99 le)); growth $(ratio "$p100" "$p10") times for ten times the records"
echo

# ---- 100 A4 pages of 2,400 EAN-13 labels (3 x 8), against a plain Cairo program drawing the
# same labels (bench/pdf_peer.cpp: one fill per bar, one text per digit group)
alternate "$rounds" \
  "'$barcd' batch --csv '$work/ean2400.csv' --field code --type EAN13 --pdf \"\$out/labels.pdf\" --sheet a4-3x8 -q" \
  "'$pdf_peer' '$work/ean2400.csv' \"\$out/labels.pdf\""
r=$(ratio "$A_NS" "$B_NS")
echo "batch --pdf --sheet a4-3x8, 2,400 EAN-13 labels on $(pdfinfo "$A_DIR/labels.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }') pages:"
echo "  time   barcd $(seconds "$A_NS") s   plain Cairo $(seconds "$B_NS") s   ratio $r   (target <= 1.00: $(verdict "$r" 1.00 le))"
echo "  bytes  barcd $(stat -c %s "$A_DIR/labels.pdf")   plain Cairo $(stat -c %s "$B_DIR/labels.pdf")"
rm -rf "$A_DIR" "$B_DIR"
echo

# ---- The 100-page PDF of 3,000 EAN-13 labels through the report component
"$bench_report" --benchmark_format=csv 2>/dev/null > "$work/report.csv"
merged=$(awk -F, '/BM_SheetPdf3000Ean13\// { print $3 }' "$work/report.csv")
separate=$(awk -F, '/ModuleByModule/ { print $3 }' "$work/report.csv")
r=$(ratio "$merged" "$separate")
pdfs="${TMPDIR:-/tmp}/barcd-bench-report"
identical=yes
for page in 1 50 100; do
  pdftoppm -r 600 -gray -f $page -l $page -singlefile "$pdfs/merged.pdf" "$work/merged-$page"
  pdftoppm -r 600 -gray -f $page -l $page -singlefile "$pdfs/separate.pdf" "$work/separate-$page"
  cmp -s "$work/merged-$page.pgm" "$work/separate-$page.pgm" || identical=no
  rm -f "$work/merged-$page.pgm" "$work/separate-$page.pgm"
done
echo "100-page PDF of 3,000 EAN-13 labels (letter-3x10) through the report component:"
echo "  time   $merged ms   with a Cairo fill for every module $separate ms   ratio $r   (target <= 0.50: $(verdict "$r" 0.50 le))"
echo "  bytes  $(stat -c %s "$pdfs/merged.pdf")   against $(stat -c %s "$pdfs/separate.pdf")   ratio $(ratio "$(stat -c %s "$pdfs/merged.pdf")" "$(stat -c %s "$pdfs/separate.pdf")")"
echo "  pages 1, 50 and 100 rasterised at 600 dpi identical: $identical"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
