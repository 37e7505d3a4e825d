#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The fortune collections the search benchmarks run over, sourced by them. They set $cli,
# $work and $source_dir first.

# Fills `collections` with the English collections: the files of the fortunes and fortunes-min
# packages where dpkg can tell (fortunes-zh puts collections beside them that do not all fit a
# cookie file), or COLLECTIONS="file ..." instead.
find_collections() {
  local english f name
  english=$(dpkg -L fortunes fortunes-min 2>/dev/null || true)
  collections=()
  if [[ -n ${COLLECTIONS:-} ]]; then
    read -r -a collections <<<"$COLLECTIONS"
  else
    for f in "$source_dir"/*; do
      name=${f##*/}
      [[ -f $f && $name != *.* ]] || continue
      [[ -z $english ]] || grep -qxF "$f" <<<"$english" || continue
      collections+=("$f")
    done
  fi
  [[ ${#collections[@]} -gt 0 ]] || { echo "no fortune files in $source_dir" >&2; exit 1; }
}

# Compiles each collection ("%" lines made "%%") into $work/plain/NAME.dat and, with an
# argument DIR, a copy with a speedup file into DIR/NAME.dat; sets `bytes` to the text's size.
compile_collections() {
  local speedup_dir=${1:-} f name
  printf 'compiling %d collections' "${#collections[@]}"
  bytes=0
  for f in "${collections[@]}"; do
    name=${f##*/}
    sed 's/^%$/%%/' "$f" >"$work/$name.dev"
    "$cli" --quiet compile "$work/$name.dev" "$work/plain/$name.dat"
    if [[ -n $speedup_dir ]]; then
      cp "$work/plain/$name.dat" "$speedup_dir/$name.dat"
      "$cli" --yes --quiet speedup "$speedup_dir/$name.dat" >/dev/null 2>&1
    fi
    bytes=$((bytes + $(stat -c %s "$f")))
    printf '.'
  done
  printf ' %d bytes of text\n' "$bytes"
}

# time_making PROGRAM DAT...: with an empty cache folder, PROGRAM makes the caches of each
# cookie file, then decompresses each, one process a file. Sets `ti` and `td` (the summed wall
# time in microseconds of each pass) and `peak_i` and `peak_d` (the largest peak memory of one
# process, kB) in the caller's variables.
time_making() {
  local program=$1 start end kb f
  shift
  rm -rf "$XDG_CACHE_HOME"
  peak_i=0 peak_d=0
  start=$EPOCHREALTIME
  for f in "$@"; do
    kb=$( { /usr/bin/time -f %M "$program" --quiet index "$f" >/dev/null; } 2>&1 | tail -1)
    ((kb > peak_i)) && peak_i=$kb
  done
  end=$EPOCHREALTIME
  ti=$(((${end/./} - ${start/./})))
  start=$EPOCHREALTIME
  for f in "$@"; do
    kb=$( { /usr/bin/time -f %M "$program" --quiet decompress "$f" "$work/out.dev" >/dev/null; } 2>&1 |
      tail -1)
    ((kb > peak_d)) && peak_d=$kb
  done
  end=$EPOCHREALTIME
  td=$(((${end/./} - ${start/./})))
  rm -f "$work/out.dev"
}
