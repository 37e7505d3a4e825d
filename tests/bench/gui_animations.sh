#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# What the main window's timers and the animated windows cost, measured as gui_startup.sh
# measures the idle main window: the staged program under a private Xvfb, its CPU time read
# from /proc/PID/stat (user + system ticks) over a stretch of wall time, in percent of one core:
#   (a) the main window idle with the coffee break tick on (every 2 s);
#   (b) the About dialog's first second: building and painting it, the notice rising;
#   (c) the About dialog with its thank-you notice standing (1 s to 8 s);
#   (c') the About dialog open on its own (marquee and tips, 50 ms ticks);
#   (d) the main window again once the About dialog is closed;
#   (e) a coffee break's first 15 s: the balloon sliding and standing (the wall clock set
#       to just before a full hour with faketime);
#   (f) the main window once the balloon has gone.
# It prints figures; it is not a test and decides nothing.
#
# Usage: tests/bench/gui_animations.sh [BUILD_DIR]   (default: build)

set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/returning_user.sh"
source "$here/private_display.sh"
build=$(cd "${1:-$here/../../build}" && pwd)
stage=$build/stage
for f in "$stage/Quiplark" "$stage/DedUzed.dat" "$stage/Skins/-Default-/ColorA.txt"; do
    [[ -e $f ]] || { echo "missing $f (build first)" >&2; exit 1; }
done
for tool in Xvfb xdotool faketime; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quiplark-anim-XXXXXX")
xvfb= pid= wrapper=
cleanup() {
    local p
    for p in $pid $wrapper $xvfb; do kill "$p" 2>/dev/null || true; done
    for p in $pid $wrapper $xvfb; do wait "$p" 2>/dev/null || true; done
    [[ -n "${KEEP:-}" ]] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

# --- A private X server on a free display of :140 to :149 ------------------------------------
private_display $(seq 140 149)
export DISPLAY=$display

# --- A private install folder and settings store (as gui_startup.sh has them) --------------
install=$work/install
config=$work/config
mkdir -p "$install/Skins" "$config/Nookware"
cp -r "$stage/Skins/-Default-" "$install/Skins/"
cp "$stage/DedUzed.dat" "$install/"
printf '%s =1\r\n' "$install/DedUzed.dat" >"$install/Cookies.ini"
{
    returning_user_settings "$install" AutoBreaks:01
    printf '"AutoBreakMinutes"=hex:%s\r\n' "$(hex_le32 1)"
    printf '"CoordMainX"=dword:%08x\r\n"CoordMainY"=dword:%08x\r\n' 15 15
} >"$config/Nookware/Quiplark.reg"

# --- Measuring -----------------------------------------------------------------------------
now_us() { echo "${EPOCHREALTIME/./}"; }
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
hz=$(getconf CLK_TCK)

# launch [faketime start]: starts Quiplark on the private display; waits for its window.
launch() {
    local -a pre=()
    [[ $# -gt 0 ]] && pre=(env FAKETIME_DONT_FAKE_MONOTONIC=1 faketime "$1")
    env XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=xcb "${pre[@]}" "$stage/Quiplark" \
        >"$work/out.log" 2>&1 &
    pid=$!
    for _ in $(seq 200); do
        if xdotool search --onlyvisible --name '^Quiplark v2' >/dev/null 2>&1; then
            # faketime runs the program as its child and waits for it: measure the child.
            local child
            child=$(pgrep -P "$pid" | head -1 || true)
            [[ $# -gt 0 && -n $child ]] && { wrapper=$pid; pid=$child; }
            return 0
        fi
        sleep 0.05
    done
    echo "no main window" >&2
    exit 1
}
stop() {
    kill "$pid" 2>/dev/null || true
    [[ -n $wrapper ]] && wait "$wrapper" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid= wrapper=
}

# span LABEL SECONDS: the program's CPU over the next SECONDS, printed as percent of a core.
span() {
    local t0 t1 c0 c1
    c0=$(cpu_ticks "$pid")
    t0=$(now_us)
    sleep "$2"
    c1=$(cpu_ticks "$pid")
    t1=$(now_us)
    awk -v l="$1" -v c="$((c1 - c0))" -v hz="$hz" -v w="$((t1 - t0))" 'BEGIN {
        printf "  %-64s %6.2f %% of one core (%d ticks in %.1f s)\n", l, 100 * c / hz / (w / 1e6), c, w / 1e6 }'
}

echo "Quiplark timers and animations under Xvfb $display (load: $(cut -d' ' -f1-3 /proc/loadavg))"
launch
sleep 2
span "(a) main window idle, coffee break tick on" 10
# The tray menu (the right mouse button on the window) and its "&Quiplark..." entry.
main=$(xdotool search --onlyvisible --name '^Quiplark v2' | head -1)
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 200)) $((Y + 20)) click 3
sleep 0.5
xdotool key q
for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^About Quiplark' >/dev/null 2>&1 && break
    sleep 0.05
done
span "(b) About dialog opening: built, painted, notice rising (1 s)" 1
span "(c) About dialog and the standing notice (1 s to 8 s)" 7
sleep 1.5  # the notice is down by now
span "(c') About dialog alone: marquee and tips" 10
about=$(xdotool search --onlyvisible --name '^About Quiplark' | head -1)
xdotool windowfocus --sync "$about" key Return
sleep 1
span "(d) main window after the About dialog closed" 10
stop

# A wall clock 3 s before a full hour: the break comes at the first tick after it.
launch "$(date +%F) 10:59:57"
sleep 4
span "(e) coffee break: balloon rising and standing (15 s)" 15
sleep 1.5
span "(f) main window during the break, after the balloon" 10
stop
