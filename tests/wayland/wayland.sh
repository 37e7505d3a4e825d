#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The staged program in a Wayland session: a headless sway (run as a user who is not root,
# as a compositor must be) with a bar whose tray is the notification area, the program on
# Qt's Wayland platform and then through XWayland, each shown, moved by dragging its title
# strip, answering a click, and with its icon in the tray; screenshots by grim.
#   tests/wayland/wayland.sh STAGE SHOTS
set -u
stage=$(cd "$1" && pwd)
shots=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$shots"
rm -f "$shots"/*.png
source "$here/../support/returning_user.sh"
for tool in sway swaybar grim swaymsg python3 dbus-daemon dbus-send; do
  command -v "$tool" >/dev/null || { echo "wayland test skipped: $tool is missing (scripts/bootstrap installs it)"; exit 77; }
done
# The tally of checks; the window helpers below are the compositor's, not X11's.
source "$here/../e2e/desktop.sh"

work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  [[ -n "${KEEP:-}" ]] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

# The session's user: this one, or nobody when run as root.
home=$work/home run=$work/run
mkdir -p "$home/.config/Nookware" "$run"
chmod 700 "$run"
user=()  # the command prefix that runs a command as the session's user
if [[ $(id -u) -eq 0 ]]; then
  chown -R 65534:65534 "$home" "$run"
  user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
as_user() { "${user[@]}" "$@"; }
# The same for a command started in the background: the subshell becomes the command, so that
# the pid recorded is the one the cleanup must end.
exec_as_user() { exec "${user[@]}" "$@"; }
# The session's message bus, where the bar's tray finds the program's icon.
bus="unix:path=$run/bus"
exec_as_user dbus-daemon --session --nofork --nopidfile --address="$bus" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do [[ -S "$run/bus" ]] && break; sleep 0.1; done
session_env=(env -i HOME="$home" XDG_RUNTIME_DIR="$run" PATH=/usr/bin:/bin LANG=C.UTF-8
  DBUS_SESSION_BUS_ADDRESS="$bus")
width=1024 height=768
printf 'output HEADLESS-1 resolution %dx%d\ndefault_border none\nbar {\n  position top\n  tray_output *\n  status_command true\n}\n' \
  $width $height >"$work/sway.cfg"
chmod 644 "$work/sway.cfg"
exec_as_user "${session_env[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$work/sway.cfg" >"$work/sway.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do ls "$run"/wayland-* >/dev/null 2>&1 && ls "$run"/sway-ipc.* >/dev/null 2>&1 && break; sleep 0.1; done
display=$(basename "$(ls "$run"/wayland-? 2>/dev/null | head -1)")
sock=$(ls "$run"/sway-ipc.* 2>/dev/null | head -1)
[[ -n "$display" && -n "$sock" ]] && ok || { cat "$work/sway.log"; fail "sway did not start"; }
client=("${session_env[@]}" WAYLAND_DISPLAY="$display" SWAYSOCK="$sock")

# A returning user with the staged program in a folder of their own.
cp -r "$stage" "$work/install"
printf '%s =1\r\n' "$work/install/DedUzed.dat" >"$work/install/Cookies.ini"
rm -f "$work/install"/*.chk
returning_user_settings "$work/install" TrayPosition:03 >"$home/.config/Nookware/Quiplark.reg"
[[ $(id -u) -eq 0 ]] && chown -R 65534:65534 "$work/install" "$home"

shot() { as_user "${client[@]}" grim "$home/shot.png" && mv "$home/shot.png" "$shots/$1.png"; }
pointer() { as_user "${client[@]}" python3 "$here/pointer.py" $width $height "$@"; }
# "shell x y w h" of the program's window, as the compositor has it.
window() {
  as_user "${client[@]}" swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
def walk(n):
    if (n.get("name") or "").startswith("Quiplark v2.60"):
        r = n["rect"]
        print(n.get("shell"), r["x"], r["y"], r["width"], r["height"], n.get("name"))
        sys.exit(0)
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))'
}
wait_window() {
  for _ in $(seq 1 150); do window | grep -q . && return 0; sleep 0.1; done
  return 1
}
# The status notifier items the bar's tray shows.
tray_items() {
  as_user "${client[@]}" dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher \
    /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
    string:org.kde.StatusNotifierWatcher string:RegisteredStatusNotifierItems 2>/dev/null | grep -c 'string "'
}
# The cookie number in the title.
cookie_number() { window | sed -n 's/.*(#\([0-9]*\)).*/\1/p'; }

# Drags the title strip by (200, 150); then clicks "new" until the cookie changes.
drive() {
  local name=$1 shell x y w h x2 y2 before after
  read -r shell x y w h _ <<<"$(window)"
  check "$name: shown by the compositor as $2 (got $shell)" "[[ '$shell' == '$2' ]]"
  shot "$name-1-shown"
  pointer move $((x + 140)) $((y + 9)) sleep 0.3 press sleep 0.3 move $((x + 160)) $((y + 29)) sleep 0.1 \
    move $((x + 250)) $((y + 100)) sleep 0.1 move $((x + 340)) $((y + 159)) sleep 0.3 release sleep 0.3
  read -r _ x2 y2 _ <<<"$(window)"
  check "$name: dragging the title strip moves the window ($x,$y -> $x2,$y2)" \
    "[[ $((x2 - x)) -eq 200 && $((y2 - y)) -eq 150 ]]"
  shot "$name-2-moved"
  before=$(cookie_number)
  for _ in 1 2 3; do
    pointer move $((x2 + 40)) $((y2 + 37)) sleep 0.2 press sleep 0.1 release sleep 0.8
    after=$(cookie_number)
    [[ -n "$after" && "$after" != "$before" ]] && break
  done
  check "$name: a click on the new-cookie button shows another cookie (#$before -> #$after)" \
    "[[ -n '$after' && '$after' != '$before' ]]"
  shot "$name-3-new-cookie"
  local items=0
  for _ in $(seq 1 30); do items=$(tray_items); [[ $items -gt 0 ]] && break; sleep 0.1; done
  check "$name: the icon is in the bar's tray" "[[ $items -gt 0 ]]"
}

# Starts the program as the session's user, with the environment given, and waits for its
# window.
start_program() {
  (cd "$home" && exec "${user[@]}" "${client[@]}" "$@" "$work/install/Quiplark" >>"$work/program.log" 2>&1) &
  program=$!
  pids+=($program)
  wait_window
}

echo "== on Qt's Wayland platform"
start_program XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=wayland && ok ||
  { cat "$work/program.log"; fail "no window on Wayland"; }
sleep 0.5
drive wayland xdg_shell
kill "$program" 2>/dev/null
for _ in $(seq 1 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done

echo "== through XWayland"
# The compositor's X server: its display is what sway gives the programs it starts.
as_user "${client[@]}" swaymsg exec "echo \$DISPLAY >$home/display" >/dev/null
for _ in $(seq 1 50); do [[ -s "$home/display" ]] && break; sleep 0.1; done
xdisplay=$(cat "$home/display" 2>/dev/null)
check "sway runs an X server for X11 programs" "[[ '$xdisplay' == :* ]]"
start_program DISPLAY="$xdisplay" QT_QPA_PLATFORM=xcb && ok ||
  { cat "$work/program.log"; fail "no window through XWayland"; }
sleep 0.5
drive xwayland xwayland

echo "wayland: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
