#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# The search figures in one run, as ratios, over the English fortune collections compiled into
# cookie files (their "%" lines become "%%"), warm caches:
#   (1) `quiplark-cli search` with its warm caches (word indexes and whatever else the search
#       keeps in the cache folder) on 1, 2 and all cores, pinned with taskset, for single
#       words, a two-word AND, an OR and a word in no file, over 1x and 16x the text, against
#       `fortune -m`, `grep -ri` on the plain fortune files and the block scan (--no-index),
#       each pinned to the same cores; with BEFORE=older-quiplark-cli also against that
#       program's search with its own warm caches;
#   (2) the desktop Find All under Xvfb, from the Alt+A key press to the results window
#       being mapped, the first and the second search in the same program, on 2 and all cores;
#   (3) `quiplark-cli show` against `fortune` over the same files;
#   (4) the cache folder (indexes and whatever else is kept there) against the cookie files;
#   (5) the time and peak memory to make the caches against decompressing, for the 43 files
#       one by one and for one file of 16x the text.
# It prints figures; it is not a test and decides nothing. Every search's hits are compared
# with the block scan's first, and a difference is reported.
#
# Usage: tests/bench/search_table.sh [BUILD_DIR]   (default: build)
#   RUNS=n runs per figure (default 11; half as many over 16x), COPIES=n instead of 16,
#   PARTS="1 2 3 4 5" for some parts only, BEFORE=path/to/an/older/quiplark-cli,
#   COLLECTIONS="file ..." for other fortune files.
#
# Timing of the desktop: the X server's events, stamped with $EPOCHREALTIME as they reach
# this script: the KeyPress of "a" on the search dialog (xev on that window) and the
# MapNotify of the results window (xev on the root window). Both come through the same kind
# of pipe, so what the pipe adds cancels out.

set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
cli=$build/cli/quiplark-cli
stage=$build/stage
runs=${RUNS:-11}
copies=${COPIES:-16}
parts=" ${PARTS:-1 2 3 4 5} "
before=${BEFORE:-}
source_dir=/usr/share/games/fortunes
fortune=$(command -v fortune || echo /usr/games/fortune)
[[ -x $cli ]] || { echo "no $cli: build first" >&2; exit 1; }
[[ -x $fortune ]] || { echo "no fortune program: run scripts/bootstrap" >&2; exit 1; }
[[ -z $before || -x $before ]] || { echo "BEFORE=$before is no program" >&2; exit 1; }
for tool in taskset stdbuf; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (package time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quiplark-table-XXXXXX")
xvfb= xev= keyxev= pid=  # the processes this script started and that may still run
cleanup() {
  local p
  for p in $pid $keyxev $xev $xvfb; do kill "$p" 2>/dev/null || true; done
  for p in $pid $keyxev $xev $xvfb; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
  [[ ${out:-} != /dev/shm/* ]] || rm -f "$out"
}
trap cleanup EXIT
export TMPDIR=$work XDG_CACHE_HOME=$work/cache
before_cache=$work/cache-before
mkdir -p "$work/plain" "$work/fortunes" "$work/many"

# --- The collections -----------------------------------------------------------------------
source "$here/collections.sh"
find_collections
compile_collections
plain=("$work"/plain/*.dat)

# Sixteen times the text: copies of every cookie file and of every fortune file (with its
# strfile index).
many=() many_fortunes=()
for ((k = 0; k < copies; k++)); do
  for f in "${plain[@]}"; do
    cp "$f" "$work/many/$k-${f##*/}"
    many+=("$work/many/$k-${f##*/}")
  done
  mkdir -p "$work/fortunes/$k"
  for f in "${collections[@]}"; do
    cp "$f" "$work/fortunes/$k/${f##*/}"
    [[ -e $f.dat ]] && cp "$f.dat" "$work/fortunes/$k/${f##*/}.dat"
    many_fortunes+=("$work/fortunes/$k/${f##*/}")
  done
done

# --- Helpers ------------------------------------------------------------------------------
# Median wall time of $n runs of a command, in microseconds, after one warm-up run. The
# output goes to a file: GNU grep stops at the first match when it writes to /dev/null. The
# file lies in memory (/dev/shm) where there is one: a file on ext4 that the shell truncates and
# a program writes again is flushed when the program closes it, which added 0.3 to 0.6 ms to
# every command timed here (fortune's as much as the others), more than quiplark-cli show
# takes beyond its start.
out=$work/out.txt
if [[ -d /dev/shm && -w /dev/shm ]]; then out=$(mktemp /dev/shm/quiplark-table-out-XXXXXX); fi
median_of() {
  local n=$1 i start end
  shift
  "$@" >"$out" 2>/dev/null || true
  for ((i = 0; i < n; i++)); do
    start=$EPOCHREALTIME
    "$@" >"$out" 2>/dev/null || true
    end=$EPOCHREALTIME
    echo $(((${end/./} - ${start/./})))
  done | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "NaN"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { awk -v us="$1" 'BEGIN { if (us == "NaN" || us == "") print "-"; else printf "%.1f", us / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "NaN" || b == "NaN" || a == "" || b == "" || b == 0) print "-"; else printf "%.3fx", a / b }'; }
load() { echo "load: $(uptime | sed 's/.*load average/load average/')"; }
before_cli() { XDG_CACHE_HOME=$before_cache "$before" "$@"; }

all=$(nproc)
core_sets=(0 0-1 "0-$((all - 1))")
core_counts=(1 2 "$all")

# The queries: a label, the search's arguments, fortune's and grep's patterns (basic regular
# expressions), separated by ';'.
queries=(
  "love;love;love;love"
  "computer;computer;computer;computer"
  "einstein;einstein;einstein;einstein"
  "the;the;the;the"
  "love AND money;love money;love.*money;love.*money"
  "love OR money;--any love money;love\\|money;love\\|money"
  "absent word;zqxjkvw;zqxjkvw;zqxjkvw"
)

# (1) The search table over the cookie files $2... (after --) and the fortune files in
# fortunes_now, $1 runs each.
search_table() {
  local n=$1 label=$2
  shift 2
  load
  echo "$label: medians of $n runs, each program pinned to the same cores;"
  echo "search = quiplark-cli search with warm caches, scan = the same with --no-index"
  local head='%-15s %6s %5s %9s %9s %9s %9s'
  local row='%-15s %6s %5s %9s %9s %9s %9s'
  local cols=(query hits cores fortune grep-ri scan search)
  if [[ -n $before ]]; then head+=' %9s'; row+=' %9s'; cols+=(before); fi
  head+=' %10s %10s %10s'
  row+=' %10s %10s %10s'
  cols+=(srch/fort srch/grep srch/scan)
  if [[ -n $before ]]; then head+=' %10s'; row+=' %10s'; cols+=(srch/befr); fi
  # shellcheck disable=SC2059
  printf "$head\n" "${cols[@]}"
  local q lbl args fpat gpat
  for q in "${queries[@]}"; do
    IFS=';' read -r lbl args fpat gpat <<<"$q"
    local -a a
    read -r -a a <<<"$args"
    local hits
    hits=$("$cli" search "${a[@]}" -- "$@" | wc -l || true)
    cmp -s <("$cli" search --full "${a[@]}" -- "$@") \
      <("$cli" search --no-index --full "${a[@]}" -- "$@") ||
      echo "warning: '$lbl' gives other output with the caches than by the block scan" >&2
    if [[ -n $before ]]; then
      cmp -s <("$cli" search --full "${a[@]}" -- "$@") \
        <(before_cli search --full "${a[@]}" -- "$@") ||
        echo "warning: '$lbl' gives other output than $before" >&2
    fi
    local i
    for i in "${!core_sets[@]}"; do
      local set=${core_sets[$i]} c=${core_counts[$i]} tf tg ts ti tb=
      tf=$(median_of "$n" taskset -c "$set" "$fortune" -m "$fpat" "${fortunes_now[@]}")
      tg=$(median_of "$n" taskset -c "$set" grep -ri "$gpat" "${fortunes_now[@]}")
      ts=$(median_of "$n" taskset -c "$set" "$cli" search --no-index --threads "$c" "${a[@]}" -- "$@")
      ti=$(median_of "$n" taskset -c "$set" "$cli" search --threads "$c" "${a[@]}" -- "$@")
      local -a vals=("$lbl" "$hits" "$c" "$(ms "$tf")" "$(ms "$tg")" "$(ms "$ts")" "$(ms "$ti")")
      if [[ -n $before ]]; then
        tb=$(XDG_CACHE_HOME=$before_cache median_of "$n" taskset -c "$set" "$before" search \
          --threads "$c" "${a[@]}" -- "$@")
        vals+=("$(ms "$tb")")
      fi
      vals+=("$(ratio "$ti" "$tf")" "$(ratio "$ti" "$tg")" "$(ratio "$ti" "$ts")")
      [[ -n $before ]] && vals+=("$(ratio "$ti" "$tb")")
      # shellcheck disable=SC2059
      printf "$row\n" "${vals[@]}"
    done
  done
  echo
}

# The cache folder's size (everything but the companions of read-only files) in bytes.
cache_bytes() {
  find "$1/quiplark" -path "$1/quiplark/companions" -prune -o -type f -printf '%s\n' 2>/dev/null |
    awk '{ s += $1 } END { print s + 0 }'
}
# The kinds of file in the cache folder: extension, count, bytes.
cache_kinds() {
  find "$1/quiplark" -path "$1/quiplark/companions" -prune -o -type f -printf '%f %s\n' 2>/dev/null |
    awk '{ n = split($1, p, "."); e = n > 1 ? p[n] : "(none)"; c[e]++; s[e] += $2 }
         END { for (e in c) printf "  .%s: %d files, %d bytes\n", e, c[e], s[e] }' | sort
}

# (5) Making the caches of the cookie files $@ against decompressing them: each file by its
# own process, wall time summed, the largest peak memory of one process (kB).
make_vs_decompress() {
  local label=$1 program=${MAKER:-$cli}
  shift
  local ti td peak_i peak_d
  time_making "$program" "$@"
  local cookie_bytes largest
  cookie_bytes=$(cat "$@" | wc -c)
  largest=$(for f in "$@"; do stat -c %s "$f"; done | sort -n | tail -1)
  printf '%s: making the caches %s ms, peak %d kB; decompressing %s ms, peak %d kB\n' \
    "$label" "$(ms "$ti")" "$peak_i" "$(ms "$td")" "$peak_d"
  printf '%s:   time %s decompressing; peak memory %s decompressing, %s the largest cookie file (%d bytes), %.1f MB above it\n' \
    "$label" "$(ratio "$ti" "$td")" "$(ratio "$peak_i" "$peak_d")" \
    "$(ratio $((peak_i * 1024)) "$largest")" "$largest" \
    "$(awk -v p="$peak_i" -v l="$largest" 'BEGIN { print (p * 1024 - l) / 1048576 }')"
}

# --- (1) the search table ---------------------------------------------------------------
"$cli" --quiet index "${plain[@]}" >/dev/null
"$cli" --quiet index "${many[@]}" >/dev/null
if [[ -n $before ]]; then
  before_cli --quiet index "${plain[@]}" >/dev/null
  before_cli --quiet index "${many[@]}" >/dev/null
fi
# The copies and caches just made (some 60 MB) are written out before anything is timed: their
# writeback otherwise runs on the first cores for seconds and preempts what is timed there.
sync
if [[ $parts == *" 1 "* ]]; then
  fortunes_now=("${collections[@]}")
  search_table "$runs" "1x the text (${#plain[@]} cookie files)" "${plain[@]}"
  fortunes_now=("${many_fortunes[@]}")
  search_table $(((runs + 1) / 2)) "${copies}x the text (${#many[@]} cookie files)" "${many[@]}"
fi

# --- (3) show against fortune -------------------------------------------------------------
if [[ $parts == *" 3 "* ]]; then
  load
  echo "show: medians of $runs runs over the ${#plain[@]} cookie files, pinned to the same cores"
  printf '%-6s %9s %9s %9s %10s\n' cores fortune show showblk show/fort
  for i in "${!core_sets[@]}"; do
    set=${core_sets[$i]}
    tf=$(median_of "$runs" taskset -c "$set" "$fortune" "${collections[@]}")
    tw=$(median_of "$runs" taskset -c "$set" "$cli" show "${plain[@]}")
    # The same without the caches: the cookie read from its block.
    tb=$(XDG_CACHE_HOME=$work/no-cache median_of "$runs" taskset -c "$set" "$cli" show "${plain[@]}")
    printf '%-6s %9s %9s %9s %10s\n' "${core_counts[$i]}" "$(ms "$tf")" "$(ms "$tw")" "$(ms "$tb")" \
      "$(ratio "$tw" "$tf")"
  done
  echo "(show: with warm caches; showblk: with an empty cache folder)"
  # The shell's fork of this script costs more than the launch of a small program: the same
  # two programs launched by perf, which times from its own fork (mean of 10x as many runs).
  if command -v perf >/dev/null && perf stat -x, true >/dev/null 2>&1; then
    perf_elapsed() {
      perf stat -r "$((runs * 10))" "$@" 2>&1 >"$out" | awk '/seconds time elapsed/ { print $1 * 1000000 }'
    }
    for i in "${!core_sets[@]}"; do
      set=${core_sets[$i]}
      tf=$(perf_elapsed taskset -c "$set" "$fortune" "${collections[@]}")
      tw=$(perf_elapsed taskset -c "$set" "$cli" show "${plain[@]}")
      printf 'launched by perf, %-3s cores: fortune %s ms, show %s ms, show/fort %s\n' \
        "${core_counts[$i]}" "$(ms "$tf")" "$(ms "$tw")" "$(ratio "$tw" "$tf")"
    done
  fi
  echo
fi

# --- (4) sizes -------------------------------------------------------------------------------
if [[ $parts == *" 4 "* ]]; then
  cb=$(cat "${plain[@]}" | wc -c)
  rm -rf "$work/size-cache"
  XDG_CACHE_HOME=$work/size-cache "$cli" --quiet index "${plain[@]}" >/dev/null
  sb=$(cache_bytes "$work/size-cache")
  XDG_CACHE_HOME=$work/size-cache "$cli" search love -- "${plain[@]}" >/dev/null || true
  sa=$(cache_bytes "$work/size-cache")
  echo "cache folder after 'index' of the ${#plain[@]} cookie files: $sb bytes, $(ratio "$sb" "$cb") the cookie files ($cb bytes)"
  echo "  after a search as well: $sa bytes, $(ratio "$sa" "$cb")"
  cache_kinds "$work/size-cache"
  echo
fi

# --- (5) making the caches ------------------------------------------------------------------
if [[ $parts == *" 5 "* ]]; then
  load
  make_vs_decompress "${#plain[@]} cookie files" "${plain[@]}"
  # One file of 16x the text.
  devs=("$work"/*.dev)
  for ((k = 0; k < copies; k++)); do cat "${devs[@]}"; done >"$work/big.txt"
  "$cli" --quiet compile "$work/big.txt" "$work/big.dat"
  rm -f "$work/big.txt"
  make_vs_decompress "one cookie file of ${copies}x the text" "$work/big.dat"
  echo "  its caches: $(cache_bytes "$XDG_CACHE_HOME") bytes, $(ratio "$(cache_bytes "$XDG_CACHE_HOME")" "$(stat -c %s "$work/big.dat")") the cookie file"
  rm -f "$work/big.dat"
  echo
  # The search caches of part 1 again, for part 2.
  "$cli" --quiet index "${plain[@]}" >/dev/null
fi

# --- (2) the desktop Find All ---------------------------------------------------------------
if [[ $parts == *" 2 "* ]]; then
  source "$here/../support/returning_user.sh"
  source "$here/private_display.sh"
  for f in "$stage/Quiplark" "$stage/Skins/-Default-/ColorA.txt"; do
    [[ -e $f ]] || { echo "missing $f (build first)" >&2; exit 1; }
  done
  for tool in Xvfb xev xdotool; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
  done
  private_display $(seq 140 149)
  export DISPLAY=$display

  maps=$work/maps.log keys_log=$work/keys.log
  : >"$maps"
  stdbuf -oL xev -display "$display" -root -event substructure 2>/dev/null > >(
    while IFS= read -r line; do
      # The mapped window is named on the event's second line.
      if [[ $line == MapNotify* ]]; then
        stamp=${EPOCHREALTIME/./}
        IFS= read -r line || break
        echo "$stamp $line"
      fi
    done >>"$maps") &
  xev=$!
  sleep 0.3

  install=$work/install config=$work/config
  mkdir -p "$install/Skins" "$config/Nookware"
  cp -r "$stage/Skins/-Default-" "$install/Skins/"
  [[ -d $stage/help ]] && cp -r "$stage/help" "$install/"
  for f in "${plain[@]}"; do printf '%s =1\r\n' "$f"; done >"$install/Cookies.ini"
  "$cli" --quiet index "${plain[@]}" >/dev/null

  trace=$work/trace.txt
  lines() { [[ -e $trace ]] && wc -l <"$trace" || echo 0; }
  # Waits up to 10 s for a visible window named like $1; prints its id.
  window() {
    local id
    for _ in $(seq 1 1000); do
      id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
      [[ -n $id ]] && { echo "$id"; return 0; }
      sleep 0.01
    done
    return 1
  }
  gone() {
    for _ in $(seq 1 500); do
      xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
      sleep 0.01
    done
    return 1
  }
  # One Find All: opens the search dialog from the main window ($1), types the word the first
  # time ($2 = 1), presses Alt+A and prints the µs from the KeyPress to the results window's
  # MapNotify; then closes the results.
  find_all() {
    local main=$1 first=$2 word=$3 search results
    xdotool windowfocus --sync "$main" 2>/dev/null
    xdotool key f
    search=$(window "^Search for cookies - Quiplark$") || { echo NaN; return; }
    xdotool windowfocus --sync "$search" 2>/dev/null
    if ((first)); then
      xdotool type --delay 5 "$word"
      sleep 0.2
    fi
    : >"$keys_log"
    stdbuf -oL xev -display "$display" -id "$search" -event keyboard 2>/dev/null > >(
      while IFS= read -r line; do
        [[ $line == KeyPress* ]] && echo "${EPOCHREALTIME/./} $line"
      done >>"$keys_log") &
    keyxev=$!
    sleep 0.3
    xdotool key alt+a
    results=$(window "^Search Results - ") || { echo NaN; kill "$keyxev"; wait "$keyxev" 2>/dev/null; keyxev=; return; }
    sleep 0.2
    # The KeyPress of "a" (the second one: Alt comes first) and the results window's map.
    local press map hexid
    press=$(awk 'NR == 2 { print $1; exit }' "$keys_log")
    printf -v hexid '0x%x' "$results"
    map=$(awk -v id="$hexid" '$0 ~ ("window " id ",") { print $1 }' "$maps" | tail -1)
    kill "$keyxev" 2>/dev/null || true
    wait "$keyxev" 2>/dev/null || true
    keyxev=
    if [[ -n $press && -n $map ]]; then echo $((map - press)); else echo NaN; fi
    xdotool windowfocus --sync "$results" 2>/dev/null
    xdotool key Escape
    gone "^Search Results - " || true
    sleep 0.2
  }
  desktop_runs=$(((runs + 1) / 2))
  ((desktop_runs >= 3)) || desktop_runs=3
  load
  echo "desktop Find All 'love' under Xvfb $display, ${#plain[@]} cookie files with warm caches:"
  echo "ms from the Alt+A KeyPress to the results window's MapNotify, medians of $desktop_runs"
  echo "program starts; the CLI's 'search love' on the same cores beside it"
  printf '%-6s %9s %9s %9s %10s %10s\n' cores first second cli first/cli second/cli
  for i in 1 2; do
    set=${core_sets[$i]}
    : >"$work/first.t"
    : >"$work/second.t"
    for ((r = 0; r < desktop_runs; r++)); do
      {
        returning_user_settings "$install"
        printf '"CoordMainX"=dword:%08x\r\n"CoordMainY"=dword:%08x\r\n' 15 15
      } >"$config/Nookware/Quiplark.reg"
      rm -f "$trace"
      env QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$config" QUIPLARK_TRACE="$trace" \
        taskset -c "$set" "$stage/Quiplark" >"$work/quiplark.out" 2>"$work/quiplark.err" &
      pid=$!
      main=$(window "^Quiplark v") || { echo "no main window" >&2; tail -5 "$work/quiplark.err" >&2; exit 1; }
      sleep 0.5
      find_all "$main" 1 love >>"$work/first.t"
      find_all "$main" 0 love >>"$work/second.t"
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      pid=
    done
    t1=$(median <"$work/first.t")
    t2=$(median <"$work/second.t")
    tc=$(median_of "$runs" taskset -c "$set" "$cli" search --threads "${core_counts[$i]}" love -- "${plain[@]}")
    printf '%-6s %9s %9s %9s %10s %10s\n' "${core_counts[$i]}" "$(ms "$t1")" "$(ms "$t2")" \
      "$(ms "$tc")" "$(ratio "$t1" "$tc")" "$(ratio "$t2" "$tc")"
  done
  echo
fi

echo "targets: search 'love' on 2 cores at most 0.15x fortune -m (stretch 0.05x), 'the' at most"
echo "1x, a word in no file at most 0.1x; the desktop Find All 'love' on 2 cores at most 50 ms"
echo "(stretch 20 ms), the second search less; show at most 0.6x fortune; making the caches at"
echo "most 2x decompressing, in at most the cookie file's size plus 32 MB"
