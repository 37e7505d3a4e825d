#!/usr/bin/env bash
# The configuration dialog as a returning user meets it: opened with c, all seven pages
# walked through, a new font and a new skin chosen (the main window repaints at once), the
# placement, the tray mode and the launch at log-on changed; after a restart every choice
# is still there, and the launch box shows the log-on entry that exists.
#   tests/e2e/e2e_config.sh STAGE SHOTS CLI
set -u
source "$(dirname "$0")/lib.sh"

# A user who has run the program before: settings stored, the cookie list in place.
reg=$XDG_CONFIG_HOME/Nookware/Quiplark.reg
mkdir -p "$(dirname "$reg")"
returning_user_settings "$work/install" >"$reg"
printf '%s =1\r\n' "$work/install/DedUzed.dat" >"$work/install/Cookies.ini"
entry=$XDG_CONFIG_HOME/autostart/Quiplark.desktop

# The colour of a window's pixel at x y, as the screen shows it.
pixel() {
  local x y w h
  read -r x y w h <<<"$(geometry "$1")"
  import -display "$DISPLAY" -window root -crop "1x1+$((x + $2))+$((y + $3))" txt:- 2>/dev/null | sed -n '2s/.*\(#[0-9A-Fa-f]\{6\}\).*/\1/p'
}
# The first two bytes of the stored skin name, as text.
stored_skin() { reg_value CurrentSkinName | sed 's/^hex://' | cut -d, -f1-8 | tr -d '\\ '; }
# Tab to the page `n` steps on; Ctrl+Tab is the sheet's own key for it.
next_page() { keys "$config" ctrl+Tab; sleep 0.3; }
# The launch box on the Miscellaneous page: its place in the tab order from the sheet's tabs.
toggle_launch() { keys "$config" Tab Tab Tab Tab Tab Tab Tab Tab space; }

echo "== open the configuration with c"
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window"
sleep 0.5
shot 01-main-default
default_pixel=$(pixel "$main" 300 10)
keys "$main" c
config=$(wait_window "^Configuration - Quiplark$") && ok || fail "c opened no configuration dialog"
# Below the main window, so that both can be seen.
xdotool windowmove "$config" 200 454
sleep 0.5
shot 02-appearance

echo "== a new font"
keys "$config" alt+h
chooser=$(wait_window "^Font - Quiplark$") && ok || fail "no font chooser from Change Font"
keys "$chooser" Tab Tab ctrl+a 1 4
shot 03-font-chooser
keys "$chooser" Return
wait_gone "^Font - Quiplark$" || fail "the font chooser stayed"

echo "== a new skin, shown at once"
keys "$config" alt+s
skins=$(wait_window "^Select Quiplark Skin$") && ok || fail "no skin dialog from Select Skin"
shot 04-skin-dialog
keys "$skins" Down Return
wait_gone "^Select Quiplark Skin$" || fail "the skin dialog stayed"
sleep 0.5
shot 05-skin-switched
midnight_pixel=$(pixel "$main" 300 10)
check "main window repainted with the new skin while the dialog is open" \
  "[[ -n '$midnight_pixel' && '$midnight_pixel' != '$default_pixel' ]]"

echo "== every page"
next_page
shot 06-window
keys "$config" alt+p alt+m  # Last position; System tray only
sleep 0.5
check "the tray icon comes at once" "[[ -n \"\$(tray_icon)\" ]]"
next_page
shot 07-signatures
next_page
shot 08-miscellaneous-before
toggle_launch
shot 09-miscellaneous
check "launch box writes the log-on entry" "grep -q 'Exec=\"$work/install/Quiplark\"' '$entry'"
next_page
shot 10-shortcuts
next_page
shot 11-make-cookies
next_page
shot 12-exclusions
keys "$config" Escape
wait_gone "^Configuration - Quiplark$" && ok || fail "Escape did not close the dialog"
sleep 0.5
shot 13-main-after
check "skin stored" "[[ \$(stored_skin) == 4d,69,64,6e,69,67,68,74 ]]"  # "Midnight"
check "placement stored" "[[ \$(reg_value WinPosition) == hex:08 ]]"
check "tray mode stored" "[[ \$(reg_value TrayPosition) == hex:02 ]]"
check "font stored" "[[ \$(reg_value FontStructure) != hex:f3,ff,ff,ff,* ]]"
font_after=$(reg_value FontStructure)
read -r _ _ width_after _ <<<"$(geometry "$main")"
check "main window widened for the larger font" "[[ $width_after -gt 700 ]]"

echo "== restart: every choice kept"
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended && ok || fail "Escape did not end the program"
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window after the restart"
sleep 1
shot 14-restarted
check "skin kept" "[[ \$(pixel $main 300 10) == '$midnight_pixel' ]]"
read -r _ _ width_again _ <<<"$(geometry "$main")"
check "font kept" "[[ \$(reg_value FontStructure) == '$font_after' && $width_again == $width_after ]]"
check "tray icon at start" "[[ -n \"\$(tray_icon)\" ]]"
keys "$main" c
config=$(wait_window "^Configuration - Quiplark$") && ok || fail "no configuration dialog after the restart"
xdotool windowmove "$config" 200 454
next_page
next_page
next_page
shot 15-miscellaneous-after-restart
# The box shows the entry that exists: one click clears it and removes the entry.
toggle_launch
check "launch box showed the entry: one click removes it" "[[ ! -e '$entry' ]]"
keys "$config" space
check "and the next writes it again" "[[ -e '$entry' ]]"
keys "$config" Return
wait_gone "^Configuration - Quiplark$" && ok || fail "Return did not close the dialog"
keys "$main" Escape
wait_ended || fail "the program did not end"

echo "e2e_config: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
