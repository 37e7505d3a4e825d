#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The command line's fixed cost per start, against /bin/true and the classic fortune program:
# CPU time (perf's task-clock, the mean of RUNS starts pinned to one core) of
#   quiplark-cli --version
#   quiplark-cli show over the English fortune collections compiled into cookie files
#   quiplark-cli search zqxjkvw (a word in no file) over them, with warm caches
#   fortune over the plain collections
# and the size of the program file.
#
# Usage: tests/bench/cli_startup.sh BUILD_DIR   (RUNS=n, default 300; CPU=n, default 2;
#        BEFORE=path/to/an/older/quiplark-cli to time that one beside it)
set -euo pipefail
build=$(cd "${1:?usage: cli_startup.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
cli=$build/cli/quiplark-cli
runs=${RUNS:-300}
cpu=${CPU:-2}
source_dir=/usr/share/games/fortunes
fortune=$(command -v fortune || echo /usr/games/fortune)
[[ -x $cli ]] || { echo "no $cli: build first" >&2; exit 1; }
[[ -x $fortune ]] || { echo "no fortune program: run scripts/bootstrap" >&2; exit 1; }
command -v perf >/dev/null || { echo "no perf: apt-get install linux-perf" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quiplark-startup-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/plain"
export XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
# shellcheck source=collections.sh
source "$here/collections.sh"
find_collections
compile_collections
dats=("$work"/plain/*.dat)

# The mean task-clock of `runs` starts of the command, in milliseconds.
task_clock() {
  perf stat -x, -e task-clock -r "$runs" taskset -c "$cpu" "$@" 2>&1 >/dev/null |
    awk -F, '$3 == "task-clock" { printf "%.3f", $1 }'
}

# Warm the caches: the word indexes and text caches the searches and show read.
"$cli" --quiet search zqxjkvw -- "${dats[@]}" >/dev/null || true
"$cli" --quiet show "${dats[@]}" >/dev/null

row() { printf '%-44s %10s ms\n' "$1" "$2"; }
true_ms=$(task_clock /bin/true)
fortune_ms=$(task_clock "$fortune" "${collections[@]}")
row "/bin/true" "$true_ms"
row "fortune (${#collections[@]} collections)" "$fortune_ms"
for program in ${BEFORE:+"$BEFORE"} "$cli"; do
  echo "== $program ($(stat -c %s "$program") bytes)"
  row "--version" "$(task_clock "$program" --version)"
  show_ms=$(task_clock "$program" show "${dats[@]}")
  row "show (${#dats[@]} cookie files)" "$show_ms"
  row "search zqxjkvw" "$(task_clock "$program" --quiet search zqxjkvw -- "${dats[@]}")"
  awk -v s="$show_ms" -v f="$fortune_ms" 'BEGIN { printf "%-44s %10.2fx\n", "show / fortune", s / f }'
done
