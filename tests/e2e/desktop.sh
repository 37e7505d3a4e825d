#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A desktop of a test's own and the helpers that drive windows on it: a display (Xvfb) with a
# notification area (trayer), screenshots, waiting for windows, typing, and the tally of
# checks. Sourced by tests/e2e/lib.sh and the package test; each sets $shots first.
passed=0 failed=0
pids=()  # what the test started besides the program, ended by pid when it ends

ok() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
check() { if eval "$2"; then ok; else fail "$1"; fi; }

# A display of our own and a notification area on it. QUIPLARK_E2E_DISPLAY picks the display
# number; otherwise the first free one from 91. Extra arguments go to Xvfb.
start_display() {
  display=${QUIPLARK_E2E_DISPLAY:-}
  [[ -n "$display" ]] || for n in $(seq 91 120); do [[ -e /tmp/.X$n-lock ]] || { display=$n; break; }; done
  Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp "$@" >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=":$display"
  for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  trayer --edge top --align right --widthtype pixel --width 160 --height 24 --transparent false >/dev/null 2>&1 &
  pids+=($!)
  sleep 0.5
}

shot() { import -display "$DISPLAY" -window root "$shots/$1.png" 2>/dev/null; }

# The visible windows whose name matches the extended regular expression `1`, case-blind as
# xdotool's own search, by id. The names are compared here, in UTF-8: xdotool's --name
# matches none beyond ASCII (a Cyrillic or accented title).
windows_named() {
  local id
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    LC_ALL=C.UTF-8 xdotool getwindowname "$id" 2>/dev/null | LC_ALL=C.UTF-8 grep -qiE -- "$1" && echo "$id"
  done
}
# Waits up to 15 s for a visible window whose name matches; prints its id.
wait_window() {
  local pattern=$1 id
  for _ in $(seq 1 150); do
    id=$(windows_named "$pattern" | head -1)
    if [[ -n "$id" ]]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}
# Waits up to `2` seconds for a visible window named like `1` other than window `3`.
wait_other() {
  local pattern=$1 limit=$2 old=$3 id
  for _ in $(seq 1 $((limit * 10))); do
    for id in $(windows_named "$pattern"); do
      [[ "$id" != "$old" ]] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
wait_gone() {
  for _ in $(seq 1 100); do
    [[ -z $(windows_named "$1") ]] && return 0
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
