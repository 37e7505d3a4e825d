#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Find All over real collections, against the fortune program over the same text: the fortune
# files of /usr/share/games/fortunes are compiled one by one into cookie files (their "%" lines
# become "%%"), once without and once with speedup files; then `quiplark-cli search WORD` and
# `fortune -m WORD` over the plain fortune files are timed for a few words, and the ratios of
# the medians are printed. It prints figures; it is not a test and decides nothing.
#
# Part 1, as before: the files without speedup files searched with the blocks decoded on one
# thread and on the worker threads, and the files with speedup files.
# Part 2, word indexes: Find All with warm indexes on 1, 2 and all cores (pinned with taskset,
# the fortune program pinned the same way), against fortune -m and against the block scan
# (--no-index) on the same cores; the same over 16 copies of every collection; the time and
# peak memory of making the indexes against decompressing the same files; the indexes' size
# against the cookie files.
#
# Usage: tests/bench/search_bench.sh [BUILD_DIR]   (default: build; RUNS=n for more runs,
#        WORDS="a b" for other words, COPIES=n instead of 16, PART=1 or PART=2 for one part,
#        COLLECTIONS="path ..." for other fortune files, BEFORE=old-cli for part 0 alone)

set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
cli=$build/cli/quiplark-cli
runs=${RUNS:-11}
copies=${COPIES:-16}
part=${PART:-all}
read -r -a words <<<"${WORDS:-love the computer einstein}"
source_dir=/usr/share/games/fortunes
fortune=$(command -v fortune || echo /usr/games/fortune)
[[ -x $cli ]] || { echo "no $cli: build first" >&2; exit 1; }
[[ -x $fortune ]] || { echo "no fortune program: run scripts/bootstrap" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work XDG_CACHE_HOME=$work/cache
mkdir -p "$work/plain" "$work/speedup" "$work/fortunes"

source "$here/collections.sh"
find_collections
compile_collections "$work/speedup"
plain=("$work"/plain/*.dat)
speedup=("$work"/speedup/*.dat)

# Median wall time of $runs runs, in microseconds, after one warm-up run.
median_us() {
  "$@" >/dev/null 2>&1 || true
  for ((i = 0; i < runs; i++)); do
    local start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    local end=$EPOCHREALTIME
    echo $(((${end/./} - ${start/./})))
  done | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }
load() { echo "load: $(uptime | sed 's/.*load average/load average/')"; }

# Part 0, with BEFORE=path/to/an/older/quiplark-cli: the same Find All by both programs, runs
# interleaved, on one core and on all of them, through the block scan and through warm word
# indexes (each program with a cache folder of its own); the hits must agree.
if [[ -n ${BEFORE:-} ]]; then
  load
  echo "medians of $runs interleaved runs; ratio = this quiplark-cli / $BEFORE"
  printf '%-9s %6s %5s %9s %9s %7s %9s %9s %7s\n' word hits cores 'scan old' 'scan new' ratio \
    'index old' 'index new' ratio
  old_cache=$work/cache-before
  "$cli" --quiet index "${plain[@]}" >/dev/null
  XDG_CACHE_HOME=$old_cache "$BEFORE" --quiet index "${plain[@]}" >/dev/null
  median() { sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
  interleaved() {  # medians of old and new, each run of one right after one of the other
    local i a b
    : >"$work/old.t"
    : >"$work/new.t"
    for ((i = 0; i < runs; i++)); do
      a=$EPOCHREALTIME
      XDG_CACHE_HOME=$old_cache "$BEFORE" "$@" >/dev/null 2>&1 || true
      b=$EPOCHREALTIME
      echo $(((${b/./} - ${a/./}))) >>"$work/old.t"
      a=$EPOCHREALTIME
      "$cli" "$@" >/dev/null 2>&1 || true
      b=$EPOCHREALTIME
      echo $(((${b/./} - ${a/./}))) >>"$work/new.t"
    done
    echo "$(median <"$work/old.t") $(median <"$work/new.t")"
  }
  for w in "${words[@]}"; do
    hits=$("$cli" search "$w" -- "${plain[@]}" | wc -l)
    cmp -s <("$cli" search --full "$w" -- "${plain[@]}") \
      <(XDG_CACHE_HOME=$old_cache "$BEFORE" search --full "$w" -- "${plain[@]}") ||
      echo "warning: '$w' gives other output than $BEFORE" >&2
    for n in 1 "$(nproc)"; do
      read -r so sn < <(interleaved search --no-index --threads "$n" "$w" -- "${plain[@]}")
      read -r io in < <(interleaved search --threads "$n" "$w" -- "${plain[@]}")
      printf '%-9s %6d %5d %9s %9s %7s %9s %9s %7s\n' "$w" "$hits" "$n" "$(ms "$so")" \
        "$(ms "$sn")" "$(ratio "$sn" "$so")" "$(ms "$io")" "$(ms "$in")" "$(ratio "$in" "$io")"
    done
  done
  echo
  [[ $part == all ]] && exit 0
fi

if [[ $part == all || $part == 1 ]]; then
  load
  echo "medians of $runs runs; ratio = quiplark-cli search / fortune -m (no word indexes)"
  printf '%-9s %6s %7s %8s %8s %8s %8s %8s %8s %8s %8s\n' word hits matches fortune \
    1thread blocks speedup 1thread blocks speedup 1thr/blk
  printf '%-9s %6s %7s %8s %8s %8s %8s %8s %8s %8s %8s\n' '' '' '' ms ms ms ms ratio ratio \
    ratio speedup
  for w in "${words[@]}"; do
    hits=$("$cli" search --no-index "$w" -- "${plain[@]}" | wc -l)
    [[ $hits -eq $("$cli" search --no-index "$w" -- "${speedup[@]}" | wc -l) ]] ||
      echo "warning: '$w' gives other hits with speedup files" >&2
    cmp -s <("$cli" search --no-index --full "$w" -- "${plain[@]}") \
      <("$cli" search --no-index --full --threads 1 "$w" -- "${plain[@]}") ||
      echo "warning: '$w' gives other output on one thread" >&2
    matches=$("$fortune" -m "$w" "${collections[@]}" 2>/dev/null | grep -c '^%$' || true)
    tf=$(median_us "$fortune" -m "$w" "${collections[@]}")
    t1=$(median_us "$cli" search --no-index --threads 1 "$w" -- "${plain[@]}")
    tp=$(median_us "$cli" search --no-index "$w" -- "${plain[@]}")
    ts=$(median_us "$cli" search --no-index "$w" -- "${speedup[@]}")
    printf '%-9s %6d %7d %8s %8s %8s %8s %8s %8s %8s %8s\n' "$w" "$hits" "$matches" \
      "$(ms "$tf")" "$(ms "$t1")" "$(ms "$tp")" "$(ms "$ts")" "$(ratio "$t1" "$tf")" \
      "$(ratio "$tp" "$tf")" "$(ratio "$ts" "$tf")" "$(ratio "$t1" "$tp")"
  done
  echo "(hits: cookies holding the word; matches: fortunes fortune -m prints for the pattern;"
  echo " 1thread: blocks decoded on one thread; blocks: on the worker threads)"
  echo
fi

[[ $part == all || $part == 2 ]] || exit 0

# The cores to pin runs to: 1, 2 and all of them.
all=$(nproc)
core_sets=(0 0-1 "0-$((all - 1))")
core_counts=(1 2 "$all")

# Find All with warm indexes over the cookie files $@ (after --), against fortune -m over the
# fortune files in $fortunes and against the block scan, on each set of cores.
compare() {
  local label=$1
  shift
  load
  echo "$label: medians of $runs runs; Find All with warm word indexes (index), the block scan"
  echo "(scan, --no-index) and fortune -m, each pinned to the same cores"
  printf '%-9s %6s %5s %8s %8s %8s %10s %10s\n' word hits cores fortune scan index \
    index/fort index/scan
  for w in "${words[@]}"; do
    local hits
    hits=$("$cli" search "$w" -- "$@" | wc -l)
    cmp -s <("$cli" search --full "$w" -- "$@") <("$cli" search --no-index --full "$w" -- "$@") ||
      echo "warning: '$w' gives other output with the word indexes" >&2
    for i in "${!core_sets[@]}"; do
      local set=${core_sets[$i]} n=${core_counts[$i]} tf ts ti
      tf=$(median_us taskset -c "$set" "$fortune" -m "$w" "${fortunes[@]}")
      ts=$(median_us taskset -c "$set" "$cli" search --no-index --threads "$n" "$w" -- "$@")
      ti=$(median_us taskset -c "$set" "$cli" search --threads "$n" "$w" -- "$@")
      printf '%-9s %6d %5d %8s %8s %8s %10s %10s\n' "$w" "$hits" "$n" "$(ms "$tf")" \
        "$(ms "$ts")" "$(ms "$ti")" "$(ratio "$ti" "$tf")" "$(ratio "$ti" "$ts")"
    done
  done
  echo
}

# Making the indexes against decompressing: each file by its own process, wall time summed,
# and the largest peak memory of one process.
make_vs_decompress() {
  local label=$1
  shift
  local ti td peak_i peak_d
  time_making "$cli" "$@"
  local cookie_bytes index_bytes
  cookie_bytes=$(cat "$@" | wc -c)
  index_bytes=$(cat "$XDG_CACHE_HOME"/quiplark/words-*.qwi | wc -c)
  echo "$label: making the indexes of $# files took $(ms "$ti") ms, peak $peak_i KB;" \
    "decompressing them $(ms "$td") ms, peak $peak_d KB: $(ratio "$ti" "$td") the time"
  echo "$label: indexes $index_bytes bytes, cookie files $cookie_bytes bytes:" \
    "$(ratio "$index_bytes" "$cookie_bytes") the size"
  local largest
  largest=$(for f in "$XDG_CACHE_HOME"/quiplark/words-*.qwi; do
    stat -c %s "$f"
  done | sort -n | tail -1)
  echo "$label: the largest index is $largest bytes"
  echo
}

fortunes=("${collections[@]}")
load
make_vs_decompress "43 collections" "${plain[@]}"
"$cli" --quiet index "${plain[@]}" >/dev/null
compare "43 collections" "${plain[@]}"

# Sixteen times the text: copies of every cookie file and of every fortune file (with its
# strfile index).
mkdir -p "$work/many"
many=()
fortunes=()
for ((k = 0; k < copies; k++)); do
  for f in "${plain[@]}"; do
    name=${f##*/}
    cp "$f" "$work/many/$k-$name"
    many+=("$work/many/$k-$name")
  done
  for f in "${collections[@]}"; do
    name=${f##*/}
    cp "$f" "$work/fortunes/$k-$name"
    cp "$f.dat" "$work/fortunes/$k-$name.dat"
    fortunes+=("$work/fortunes/$k-$name")
  done
done
runs=$(((runs + 1) / 2))
"$cli" --quiet index "${many[@]}" >/dev/null
compare "$copies times the text" "${many[@]}"
echo "targets: Find All 'love' with warm indexes on 2 cores at most 0.20x fortune -m on 2 cores;"
echo "making the indexes at most 2.00x decompressing the files"
