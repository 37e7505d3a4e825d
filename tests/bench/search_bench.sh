#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Find All over real collections, against the fortune program over the same text: the fortune
# files of /usr/share/games/fortunes are compiled one by one into cookie files (their "%" lines
# become "%%"), once without and once with speedup files; then `quiplark-cli search WORD` over
# each set and `fortune -m WORD` over the plain fortune files are timed for a few words, and the
# ratios of the medians are printed. It prints figures; it is not a test and decides nothing.
#
# Usage: tests/bench/search_bench.sh [BUILD_DIR]   (default: build; RUNS=n for more runs,
#        WORDS="a b" for other words)

set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
cli=$build/cli/quiplark-cli
runs=${RUNS:-11}
read -r -a words <<<"${WORDS:-love the computer}"
source_dir=/usr/share/games/fortunes
fortune=$(command -v fortune || echo /usr/games/fortune)
[[ -x $cli ]] || { echo "no $cli: build first" >&2; exit 1; }
[[ -x $fortune ]] || { echo "no fortune program: run scripts/bootstrap" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work
mkdir -p "$work/plain" "$work/speedup"

collections=()
for f in "$source_dir"/*; do
  name=${f##*/}
  [[ -f $f && $name != *.* ]] && collections+=("$f")
done
[[ ${#collections[@]} -gt 0 ]] || { echo "no fortune files in $source_dir" >&2; exit 1; }

printf 'compiling %d collections' "${#collections[@]}"
bytes=0
for f in "${collections[@]}"; do
  name=${f##*/}
  sed 's/^%$/%%/' "$f" >"$work/$name.dev"
  "$cli" --quiet compile "$work/$name.dev" "$work/plain/$name.dat"
  cp "$work/plain/$name.dat" "$work/speedup/$name.dat"
  "$cli" --yes --quiet speedup "$work/speedup/$name.dat" >/dev/null 2>&1
  bytes=$((bytes + $(stat -c %s "$f")))
  printf '.'
done
printf ' %d bytes of text\n' "$bytes"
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

echo "medians of $runs runs; ratio = quiplark-cli search / fortune -m"
printf '%-10s %8s %8s %11s %11s %9s %9s %13s\n' word hits matches fortune_ms blocks_ms speedup_ms \
  blocks speedup
for w in "${words[@]}"; do
  hits=$("$cli" search "$w" -- "${plain[@]}" | wc -l)
  [[ $hits -eq $("$cli" search "$w" -- "${speedup[@]}" | wc -l) ]] ||
    echo "warning: '$w' gives other hits with speedup files" >&2
  matches=$("$fortune" -m "$w" "${collections[@]}" 2>/dev/null | grep -c '^%$' || true)
  tf=$(median_us "$fortune" -m "$w" "${collections[@]}")
  tp=$(median_us "$cli" search "$w" -- "${plain[@]}")
  ts=$(median_us "$cli" search "$w" -- "${speedup[@]}")
  printf '%-10s %8d %8d %11s %11s %11s %9s %9s\n' "$w" "$hits" "$matches" "$(ms "$tf")" "$(ms "$tp")" \
    "$(ms "$ts")" "$(ratio "$tp" "$tf")" "$(ratio "$ts" "$tf")"
done
echo "(hits: cookies holding the word; matches: fortunes fortune -m prints for the pattern)"
echo "targets: with speedup files at most 0.50x, without at most 1.00x"
