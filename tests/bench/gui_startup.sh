#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# How the staged program starts and idles under Xvfb, against a one-label Qt program:
#   (a) time from starting Quiplark (settings present) to its first cookie, against the time
#       MinimalLabel takes to its first paint: the ratio of the medians;
#   (b) the main window's CPU use while idle for 10 seconds, in percent of one core;
#   (c) resident memory (VmRSS) after start-up, against MinimalLabel's.
# It prints figures; it is not a test and decides nothing.
#
# Usage: tests/bench/gui_startup.sh [BUILD_DIR]   (default: build; RUNS=n for more runs)
#
# Timing. Both programs append a line to the file named by QUIPLARK_TRACE: Quiplark each time
# it shows a cookie, MinimalLabel at its first paint. The script starts a program and spins on
# that file's size with bash builtins only (no fork per look), stamped with $EPOCHREALTIME, so
# the resolution is a few microseconds. This is much finer than `xdotool search --sync`, which
# looks for the window only twice a second. Quiplark writes its line when the cookie is put
# into the window, a few milliseconds before the window is mapped and painted; to show that
# gap the script also stamps the X server's MapNotify of each program's first window (xev on
# the root window, line-buffered) and prints those medians beside the others.

set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/returning_user.sh"
source "$here/private_display.sh"
build=$(cd "${1:-$here/../../build}" && pwd)
stage=$build/stage
minimal=$build/tests/bench/MinimalLabel
runs=${RUNS:-9}
idle_seconds=10

for f in "$stage/Quiplark" "$stage/DedUzed.dat" "$stage/Skins/-Default-/ColorA.txt" "$minimal"; do
    [[ -e $f ]] || { echo "missing $f (build first)" >&2; exit 1; }
done
for tool in Xvfb xev stdbuf; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
((runs >= 7)) || { echo "RUNS must be at least 7" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quiplark-bench-XXXXXX")
xvfb= xev= pid=  # the processes this script started and that may still run

cleanup() {
    local p
    for p in $pid $xev $xvfb; do kill "$p" 2>/dev/null || true; done
    for p in $pid $xev $xvfb; do wait "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# --- A private X server on a free display of :130 to :139 -----------------------------------
private_display $(seq 130 139)

# MapNotify of every top-level window, stamped in microseconds as it arrives.
maps=$work/maps.log
: >"$maps"
stdbuf -oL xev -display "$display" -root -event substructure 2>/dev/null > >(
    while IFS= read -r line; do
        [[ $line == MapNotify* ]] && echo "${EPOCHREALTIME/./} $line"
    done >>"$maps") &
xev=$!
sleep 0.3  # let xev select its events before the first program starts

# --- A private install folder and settings store ------------------------------------------
install=$work/install
config=$work/config
mkdir -p "$install/Skins" "$config/Nookware"
cp -r "$stage/Skins/-Default-" "$install/Skins/"
cp "$stage/DedUzed.dat" "$install/"
[[ -d $stage/help ]] && cp -r "$stage/help" "$install/"
printf '%s =1\r\n' "$install/DedUzed.dat" >"$install/Cookies.ini"

# The settings a returning user has (tests/support/returning_user.sh), the window at 15, 15.
{
    returning_user_settings "$install"
    printf '"CoordMainX"=dword:%08x\r\n"CoordMainY"=dword:%08x\r\n' 15 15
} >"$config/Nookware/Quiplark.reg"

# --- Measuring ---------------------------------------------------------------------------
now_us() { echo "${EPOCHREALTIME/./}"; }

# launch NAME ARGS...: starts a program on the private display; sets $pid, $t0, $trace.
launch() {
    local name=$1
    shift
    trace=$work/$name.$RANDOM.trace
    rm -f "$trace"
    t0=$(now_us)
    env DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$config" QUIPLARK_TRACE="$trace" \
        "$@" >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
}

# Spins until $trace has its first line; prints the microseconds since $t0. The loop uses
# builtins only, so each look costs a stat, not a fork.
wait_first_line() {
    local deadline=$((t0 + 20000000)) now
    until [[ -s $trace ]]; do
        now=${EPOCHREALTIME/./}
        if ((now > deadline)) || ! kill -0 "$pid" 2>/dev/null; then
            [[ -s $trace ]] && break
            echo "no cookie or paint within 20 s, or the program ended:" >&2
            tail -n 5 "$work"/*.err >&2 || true
            return 1
        fi
    done
    now=${EPOCHREALTIME/./}
    echo $((now - t0))
}

# Microseconds from $t0 to the first MapNotify after it (waits up to 5 s for it).
first_map() {
    local deadline=$(($(now_us) + 5000000)) stamp
    while (($(now_us) < deadline)); do
        stamp=$(awk -v t0="$t0" '$1 > t0 { print $1; exit }' "$maps")
        [[ -n $stamp ]] && { echo $((stamp - t0)); return; }
        sleep 0.01
    done
    echo NaN
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure NAME ARGS...: one run; appends startup µs, map µs and VmRSS kB to NAME's files.
measure() {
    local name=$1
    launch "$@"
    local startup map
    startup=$(wait_first_line)
    map=$(first_map)
    sleep 1  # settled: timers started, first paint done
    echo "$startup" >>"$work/$name.startup"
    echo "$map" >>"$work/$name.map"
    rss_kb "$pid" >>"$work/$name.rss"
    stop
}

# One run of each first, not counted: it warms the file cache and lets the program write its
# checksum marker beside the cookie file, as any earlier run of a real user has done.
launch warmup "$stage/Quiplark"
wait_first_line >/dev/null
sleep 0.5
stop
launch warmup "$minimal" --stay
wait_first_line >/dev/null
stop
: >"$maps"

for ((i = 0; i < runs; i++)); do
    measure quiplark "$stage/Quiplark"
    measure minimal "$minimal" --stay
done

# Idle CPU: one more start, left alone for $idle_seconds once it has settled.
launch idle "$stage/Quiplark"
wait_first_line >/dev/null
sleep 1
hz=$(getconf CLK_TCK)
ticks0=$(cpu_ticks "$pid")
t_idle0=$(now_us)
sleep "$idle_seconds"
ticks1=$(cpu_ticks "$pid")
t_idle1=$(now_us)
stop

q_start=$(median <"$work/quiplark.startup")
m_start=$(median <"$work/minimal.startup")
q_map=$(median <"$work/quiplark.map")
m_map=$(median <"$work/minimal.map")
q_rss=$(median <"$work/quiplark.rss")
m_rss=$(median <"$work/minimal.rss")

awk -v runs="$runs" -v qs="$q_start" -v ms="$m_start" -v qm="$q_map" -v mm="$m_map" \
    -v qr="$q_rss" -v mr="$m_rss" -v t0="$ticks0" -v t1="$ticks1" -v hz="$hz" \
    -v w0="$t_idle0" -v w1="$t_idle1" -v display="$display" 'BEGIN {
    printf "Quiplark start-up under Xvfb %s, %d runs each (medians)\n", display, runs
    printf "  raw: Quiplark to first cookie shown (trace line)   %8.1f ms\n", qs / 1000
    printf "  raw: MinimalLabel to first paint (trace line)      %8.1f ms\n", ms / 1000
    printf "  raw: Quiplark to first window mapped (MapNotify)   %8.1f ms\n", qm / 1000
    printf "  raw: MinimalLabel to first window mapped           %8.1f ms\n", mm / 1000
    printf "  raw: VmRSS after start-up: Quiplark %d kB, MinimalLabel %d kB\n", qr, mr
    printf "(a) start-up ratio, first cookie / minimal first paint: %.2f\n", qs / ms
    printf "    (same on window mapping: %.2f)\n", qm / mm
    printf "(b) idle CPU of the main window over %.1f s: %.3f %% of one core (%d ticks at %d Hz; one tick is %.2f %%)\n",
           (w1 - w0) / 1e6, 100 * (t1 - t0) / hz / ((w1 - w0) / 1e6), t1 - t0, hz, 100 / hz / ((w1 - w0) / 1e6)
    printf "(c) resident memory after start-up: %.1f MB vs %.1f MB, ratio %.2f\n",
           qr / 1024, mr / 1024, qr / mr
}'
