#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# CPU use of the staged program while it idles under Xvfb, measured as gui_startup.sh measures
# the main window's idle figure (user + system ticks of the process over a stretch of wall
# time): the main window alone, then with the configuration dialog open on its Appearance,
# Shortcuts and Make Cookies pages (the last two show fixed texts that are kept unselected).
# It prints figures in percent of one core; it is not a test and decides nothing.
#
# Usage: tests/bench/config_idle.sh [BUILD_DIR]   (default: build; IDLE_SECONDS=n, default 10)

set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/returning_user.sh"
source "$here/private_display.sh"
build=$(cd "${1:-$here/../../build}" && pwd)
stage=$build/stage
idle_seconds=${IDLE_SECONDS:-10}

for f in "$stage/Quiplark" "$stage/DedUzed.dat" "$stage/Skins/-Default-/ColorA.txt"; do
    [[ -e $f ]] || { echo "missing $f (build first)" >&2; exit 1; }
done
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quiplark-idle-XXXXXX")
xvfb= pid=

cleanup() {
    local p
    for p in $pid $xvfb; do kill "$p" 2>/dev/null || true; done
    for p in $pid $xvfb; do wait "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# A private X server on a free display of :130 to :139 (or QUIPLARK_BENCH_DISPLAY).
private_display ${QUIPLARK_BENCH_DISPLAY:-$(seq 130 139)}
export DISPLAY=$display

# A private install folder and settings store, as gui_startup.sh makes them.
install=$work/install
config=$work/config
mkdir -p "$install/Skins" "$config/Nookware"
cp -r "$stage/Skins/-Default-" "$install/Skins/"
cp "$stage/DedUzed.dat" "$install/"
printf '%s =1\r\n' "$install/DedUzed.dat" >"$install/Cookies.ini"
returning_user_settings "$install" >"$config/Nookware/Quiplark.reg"

cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
now_us() { echo "${EPOCHREALTIME/./}"; }
hz=$(getconf CLK_TCK)

# idle LABEL: the process's CPU over $idle_seconds, in percent of one core.
idle() {
    local t0 t1 w0 w1
    sleep 1  # settled
    t0=$(cpu_ticks "$pid")
    w0=$(now_us)
    sleep "$idle_seconds"
    t1=$(cpu_ticks "$pid")
    w1=$(now_us)
    awk -v l="$1" -v a="$t0" -v b="$t1" -v hz="$hz" -v w0="$w0" -v w1="$w1" 'BEGIN {
        s = (w1 - w0) / 1e6
        printf "  %-44s %6.3f %% of one core (%d ticks at %d Hz over %.1f s; one tick is %.2f %%)\n",
               l, 100 * (b - a) / hz / s, b - a, hz, s, 100 / hz / s }'
}

wait_window() {
    local id
    for _ in $(seq 1 150); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
        [[ -n $id ]] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

(cd "$work" && exec env XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=xcb "$stage/Quiplark" >"$work/out" 2>&1) &
pid=$!
main=$(wait_window '^Quiplark v2\.60') || { echo "no main window" >&2; exit 1; }
echo "Idle CPU of Quiplark under Xvfb $display, $idle_seconds s each"
idle "main window"
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key c
config_window=$(wait_window 'Configuration - Quiplark') || { echo "no configuration dialog" >&2; exit 1; }
xdotool mousemove --window "$config_window" 40 40
idle "configuration dialog, Appearance page"
xdotool windowfocus --sync "$config_window" 2>/dev/null || true
xdotool key ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab
idle "configuration dialog, Shortcuts page"
xdotool key ctrl+Tab
idle "configuration dialog, Make Cookies page"
