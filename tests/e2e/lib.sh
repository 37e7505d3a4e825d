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
passed=0 failed=0
pids=()

cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  pkill -f "$work/install/Quiplark" 2>/dev/null
  [[ -n "${KEEP:-}" ]] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

ok() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
check() { if eval "$2"; then ok; else fail "$1"; fi; }
shot() { import -display "$DISPLAY" -window root "$shots/$1.png" 2>/dev/null; }

# Waits up to 15 s for a visible window whose name matches; prints its id.
wait_window() {
  local pattern=$1 id
  for _ in $(seq 1 150); do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1)
    if [[ -n "$id" ]]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}
wait_gone() {
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
# Focuses a window (there is no window manager) and types keys into it.
keys() {
  local id=$1; shift
  xdotool windowfocus --sync "$id" 2>/dev/null
  xdotool key --delay 60 "$@"
  sleep 0.4
}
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
# Waits until the program has ended (its settings are written by then).
wait_ended() {
  for _ in $(seq 1 100); do
    pgrep -f "$work/install/Quiplark" >/dev/null || return 0
    sleep 0.1
  done
  return 1
}
last_trace() { tail -n 1 "$work/trace.txt" 2>/dev/null; }
trace_field() { last_trace | sed -n "s/.*\b$1=\([^ ]*\).*/\1/p"; }
reg_value() { grep "^\"$1\"=" "$work/cfg/Nookware/Quiplark.reg" | head -1 | tr -d '\r' | sed 's/^[^=]*=//'; }

# A display of our own and a notification area on it.
# QUIPLARK_E2E_DISPLAY picks the display number; otherwise the first free one from 91.
display=${QUIPLARK_E2E_DISPLAY:-}
[[ -n "$display" ]] || for n in $(seq 91 120); do [[ -e /tmp/.X$n-lock ]] || { display=$n; break; }; done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
trayer --edge top --align right --widthtype pixel --width 160 --height 24 --transparent false >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

# A user of our own: settings in $work/cfg, the program installed in $work/install.
export XDG_CONFIG_HOME=$work/cfg HOME=$work/home QUIPLARK_TRACE=$work/trace.txt
# A new user's first Composer offers the machine's fortune collections; a scenario sees that
# offer only when it names a folder of them here.
export QUIPLARK_FORTUNE_FOLDER=
mkdir -p "$HOME"
cp -r "$stage" "$work/install"
rm -f "$work/install/Cookies.ini" "$work/install"/*.chk
start() { (cd "$HOME" && exec "$work/install/Quiplark" >>"$work/program.log" 2>&1) & }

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
