#!/usr/bin/env bash
# What every end-to-end scenario shares: a display of its own with a notification area, a
# user of its own, the staged program copied into an install folder, and the helpers that
# drive and read it. Sourced by each scenario as
#   source tests/e2e/lib.sh   with the scenario's arguments STAGE SHOTS CLI in $1 $2 $3.
stage=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../support/returning_user.sh"
shots=$2
cli=$3
mkdir -p "$shots"
rm -f "$shots"/*.png
work=$(mktemp -d)
source "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
program_pids=()  # every start of the program, newest last

cleanup() {
  # Programs first, then the display they draw on; each by the pid it was started with.
  for p in "${program_pids[@]}" "${pids[@]}"; do kill "$p" 2>/dev/null; done
  [[ -n "${KEEP:-}" ]] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

# Types a key that shows a cookie, and waits (up to 10 s) for the program to report it.
cookie_key() {
  local id=$1 key=$2 before
  before=$(wc -l <"$work/trace.txt" 2>/dev/null || echo 0)
  xdotool windowfocus --sync "$id" 2>/dev/null
  xdotool key "$key"
  for _ in $(seq 1 100); do
    [[ $(wc -l <"$work/trace.txt" 2>/dev/null || echo 0) -gt $before ]] && { sleep 0.1; return 0; }
    sleep 0.1
  done
  return 1
}
# Whether the program started last still runs.
running() { [[ ${#program_pids[@]} -gt 0 ]] && kill -0 "${program_pids[-1]}" 2>/dev/null; }
# Waits until the program has ended (its settings are written by then).
wait_ended() {
  for _ in $(seq 1 100); do
    running || return 0
    sleep 0.1
  done
  return 1
}
last_trace() { tail -n 1 "$work/trace.txt" 2>/dev/null; }
trace_field() { last_trace | sed -n "s/.*\b$1=\([^ ]*\).*/\1/p"; }
reg_value() { grep "^\"$1\"=" "$work/cfg/Nookware/Quiplark.reg" | head -1 | tr -d '\r' | sed 's/^[^=]*=//'; }

start_display

# A user of our own: settings in $work/cfg, the program installed in $work/install.
export XDG_CONFIG_HOME=$work/cfg HOME=$work/home QUIPLARK_TRACE=$work/trace.txt
# A new user's first Composer offers the machine's fortune collections; a scenario sees that
# offer only when it names a folder of them here.
export QUIPLARK_FORTUNE_FOLDER=
# The user's runtime folder, where the running copy listens for a second start.
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
cp -r "$stage" "$work/install"
rm -f "$work/install/Cookies.ini" "$work/install"/*.chk
start() {
  (cd "$HOME" && exec "$work/install/Quiplark" >>"$work/program.log" 2>&1) &
  program_pids+=($!)
}

# The icon trayer embedded: the panel's child window of icon size, as "x y" on the screen.
tray_icon() {
  xwininfo -root -tree 2>/dev/null | awk '/"panel"/{p=1; next} p && /22x22\+/{split($NF, a, "+"); print a[2], a[3]; exit}'
}
# Stored values set by hand: a 4-byte binary value, a double word.
set_bin() { sed -i "s/^\"$1\"=hex:.*/\"$1\"=hex:$2/" "$reg"; }
set_dword() { sed -i "s/^\"$1\"=dword:.*/\"$1\"=dword:$(printf %08x "$2")/" "$reg"; }
le32() { printf '%08x' "$1" | sed 's/\(..\)\(..\)\(..\)\(..\)/\4,\3,\2,\1/'; }
bin32() {  # a stored 4-byte value as a number
  local a b c d
  IFS=, read -r a b c d <<<"$(reg_value "$1" | sed 's/^hex://')"
  echo $((16#$d$c$b$a))
}
# Presses a key in a dialog whose answer is a new cookie, and waits for it.
hit_key() {
  local id=$1 key=$2 before
  before=$(wc -l <"$work/trace.txt" 2>/dev/null || echo 0)
  xdotool windowfocus --sync "$id" 2>/dev/null
  xdotool key "$key"
  for _ in $(seq 1 100); do
    [[ $(wc -l <"$work/trace.txt" 2>/dev/null || echo 0) -gt $before ]] && { sleep 0.5; return 0; }
    sleep 0.1
  done
  return 1
}
# Clicks at (x, y) of a window, counted from its left and its bottom edge, and waits for a
# new cookie.
hit_click() {
  local id=$1 x=$2 up=$3 before h
  before=$(wc -l <"$work/trace.txt" 2>/dev/null || echo 0)
  read -r _ _ _ h <<<"$(geometry "$id")"
  xdotool mousemove --window "$id" "$x" $((h - up)) click 1
  for _ in $(seq 1 100); do
    [[ $(wc -l <"$work/trace.txt" 2>/dev/null || echo 0) -gt $before ]] && { sleep 0.5; return 0; }
    sleep 0.1
  done
  return 1
}
# Focuses a window and types a text into it, character by character.
type_text() {
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool type --delay 40 "$2"
  sleep 0.3
}
# "x y w h" of a window.
geometry() {
  xdotool getwindowgeometry "$1" 2>/dev/null |
    sed -n 's/.*Position: \([-0-9]*\),\([-0-9]*\).*/\1 \2/p; s/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p' | tr '\n' ' '
}
# The whole window lies on the 1280 by 800 screen.
on_screen() {
  local x y w h
  read -r x y w h <<<"$(geometry "${1:-}")"
  [[ -n "$h" && $x -ge 0 && $y -ge 0 && $((x + w)) -le 1280 && $((y + h)) -le 800 && $w -gt 0 && $h -ge 74 ]]
}
iconic() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
title_of() { xdotool getwindowname "$1" 2>/dev/null; }
