#!/usr/bin/env bash
# The real program as a new user meets it: under Xvfb, with trayer as the notification area,
# driven by xdotool, the clipboard read with xclip, screenshots in the shots folder.
#   tests/e2e/e2e.sh STAGE SHOTS CLI
set -u
source "$(dirname "$0")/lib.sh"

echo "== first run"
start
font=$(wait_window "Font - Quiplark") && ok || fail "no font chooser on first run"
shot 01-font-chooser
keys "$font" Return
question=$(wait_window "^Quiplark$") && ok || fail "no update question"
shot 02-update-question
keys "$question" n
question=$(wait_window "^Quiplark$") && ok || fail "no autorun question"
keys "$question" y
# The program file is there, so the autostart entry is written.
sleep 0.5
check "autostart entry" "grep -q 'Exec=\"$work/install/Quiplark\"' '$XDG_CONFIG_HOME/autostart/Quiplark.desktop'"
composer=$(wait_window "Composer - Quiplark") && ok || fail "no Composer on first start"
sleep 1
shot 03-composer-welcome
keys "$composer" Return
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window"
sleep 0.5
shot 04-first-cookie
check "title names the cookie" "xdotool getwindowname $main | grep -qE '^Quiplark v2.60 \(#[0-9]+\)$'"
check "Next and prev disabled at first" "[[ \$(trace_field next) == 0 && \$(trace_field prev) == 0 ]]"

echo "== cookies with n, p and x"
cookie_key "$main" n || fail "n showed no cookie"
cookie_key "$main" n || fail "n showed no cookie"
shot 05-third-cookie
third=$(trace_field first)
check "prev enabled after new cookies" "[[ \$(trace_field prev) == 1 && \$(trace_field next) == 0 ]]"
cookie_key "$main" p || fail "p showed no cookie"
check "p goes back, Next enabled" "[[ \$(trace_field next) == 1 && \$(trace_field back) == 2 ]]"
shot 06-previous
cookie_key "$main" x || fail "x showed no cookie"
check "x comes forward again" "[[ \$(trace_field next) == 0 && \$(trace_field first) == \"\$third\" ]]"
check "title follows" "xdotool getwindowname $main | grep -qE '^Quiplark v2.60 \(#[0-9]+\)$'"

echo "== copy with Alt+O"
keys "$main" alt+o
for _ in $(seq 1 50); do
  xclip -o -selection clipboard >"$work/clip.txt" 2>/dev/null && [[ -s "$work/clip.txt" ]] && break
  sleep 0.1
done
check "clipboard ends with a %% line, LF line ends" "[[ \$(tail -c 4 '$work/clip.txt' | od -An -c | tr -d ' \n') == '\n%%\n' ]] && ! grep -q $'\r' '$work/clip.txt'"
first_line=$(head -1 "$work/clip.txt" | tr -d '\r')
check "clipboard holds the cookie" "[[ -n \"\$first_line\" && \"\$first_line\" == \"\$third\"* ]]"

echo "== end with Escape"
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended && ok || fail "Escape did not end the program"
check "settings stored" "[[ -n \"\$(reg_value FontStructure)\" ]]"
check "update answer No stored" "[[ \$(reg_value CheckForUpdates) == hex:00 ]]"
check "coordinates stored" "[[ \$(reg_value CoordMainX) == dword:* ]]"
check "cookie list written" "grep -q 'DedUzed.dat =1' '$work/install/Cookies.ini'"

echo "== tray only"
sed -i 's/"TrayPosition"=hex:01/"TrayPosition"=hex:02/' "$XDG_CONFIG_HOME/Nookware/Quiplark.reg"
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window in tray mode"
sleep 1
shot 07-tray-icon
icon=$(tray_icon)
check "tray icon in the notification area" "[[ -n '$icon' ]]"
keys "$main" z
wait_gone "^Quiplark v2\.60" && ok || fail "Minimize in tray mode did not hide the window"
shot 08-minimized-to-tray
check "tray icon stays while hidden" "[[ -n \"\$(tray_icon)\" ]]"
if [[ -n "$icon" ]]; then
  read -r ix iy <<<"$icon"
  xdotool mousemove $((ix + 11)) $((iy + 11)) click --repeat 2 --delay 80 1
  main=$(wait_window "^Quiplark v2\.60") && ok || fail "double-click on the tray icon did not restore"
  shot 09-restored
fi
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end in tray mode"
sed -i 's/"TrayPosition"=hex:02/"TrayPosition"=hex:01/' "$XDG_CONFIG_HOME/Nookware/Quiplark.reg"
sleep 0.5

echo "== compile a Dev file in the Composer"
printf 'The e2e cookie one.\n%%%%\nThe e2e cookie two.\n%%%%\nThe e2e cookie three.\n%%%%\n' >"$HOME/mine.dev"
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window for the Composer"
keys "$main" m
composer=$(wait_window "Composer - Quiplark") && ok || fail "m did not open the Composer"
keys "$composer" alt+n
open=$(wait_window "Open|open") && ok || fail "no open dialog"
sleep 0.3
xdotool type --delay 20 "$HOME/mine.dev"; keys "$open" Return
save=$(wait_window "Save|save") && ok || fail "no save dialog"
sleep 0.3
xdotool type --delay 20 "$HOME/mine.dat"; keys "$save" Return
done_box=$(wait_window "^Quiplark$") && ok || fail "no result message"
shot 10-compiled
keys "$done_box" Return
sleep 0.5
shot 11-composer-with-file
keys "$composer" Escape
wait_gone "Composer - Quiplark" || fail "Composer did not close"
check "new cookie file compiled" "'$cli' info '$HOME/mine.dat' | grep -q 'Cookies: *3'"
check "new cookie file listed" "grep -q '$HOME/mine.dat =1' '$work/install/Cookies.ini'"
main=$(wait_window "^Quiplark v2\.60")
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end after the Composer"

echo "== a settings file damaged by hand"
reg="$XDG_CONFIG_HOME/Nookware/Quiplark.reg"
printf '"WinPosition"=hex:zz,\\\n[HKEY_CURRENT_USER\\Software\\Broken\n"AutoClose"=dword:\n\x01\x02 garbage\n' >>"$reg"
sed -i 's/^"TrayPosition"=.*/"TrayPosition"=hex:0/' "$reg"
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "the program did not start with a damaged settings file"
shot 12-damaged-settings
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end after the damaged settings run"

echo "== a path Cookies.ini cannot hold"
printf 'The equals cookie.\n%%%%\n' >"$HOME/eq.dev"
"$cli" --quiet compile "$HOME/eq.dev" "$HOME/a=b.dat"
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window for the refused path"
keys "$main" m
composer=$(wait_window "Composer - Quiplark") && ok || fail "m did not open the Composer"
keys "$composer" alt+a
open=$(wait_window "Open|open") && ok || fail "Add showed no open dialog"
sleep 0.3
xdotool type --delay 20 "$HOME/a=b.dat"; keys "$open" Return
refused=$(wait_window "^Quiplark$") && ok || fail "a path with '=' was taken without a word"
shot 13-path-refused
keys "$refused" Return
keys "$composer" Escape
wait_gone "Composer - Quiplark" || fail "Composer did not close"
check "the refused path is not listed" "! grep -q 'a=b.dat' '$work/install/Cookies.ini'"
check "the list is kept" "grep -q 'DedUzed.dat =1' '$work/install/Cookies.ini'"

echo "== appending to text in other scripts"
main=$(wait_window "^Quiplark v2\.60")
keys "$main" alt+o  # the first copy of a run replaces without asking
theirs='Καλημέρα · Привет · 你好'
printf '%s\r\n' "$theirs" | xclip -selection clipboard -i
sleep 0.3
keys "$main" alt+o
method=$(wait_window "Clipboard Copy Method") && ok || fail "the second copy did not ask"
shot 14-append-question
keys "$method" Return
sleep 0.5
xclip -o -selection clipboard >"$work/clip2.txt" 2>/dev/null
cookie_first=$(last_trace | sed -n 's/.* first=//p')
check "the clipboard's own text is kept" "[[ \"\$(head -1 '$work/clip2.txt' | tr -d '\r')\" == \"\$theirs\" ]]"
check "the cookie follows it" "[[ -n \"\$cookie_first\" && \"\$(sed -n 2p '$work/clip2.txt' | tr -d '\r')\" == \"\$cookie_first\" ]]"
check "and ends with a %% line" "[[ \$(tail -c 4 '$work/clip2.txt' | od -An -c | tr -d ' \n') == '\n%%\n' ]]"
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end after the clipboard run"

echo "== help where no web browser takes the pages"
# A desktop that names no program for HTML pages.
mkdir -p "$work/bin"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/xdg-mime"
chmod +x "$work/bin/xdg-mime"
(export PATH="$work/bin:$PATH"; start)
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window for help"
keys "$main" F1
help=$(wait_window "^Quiplark Help") && ok || fail "F1 showed no help window"
sleep 0.5
shot 15-help-window
check "help opens at its first page" "xdotool getwindowname $help | grep -q 'Getting started'"
check "no message about the help file" "! xdotool search --onlyvisible --name '^Quiplark$' >/dev/null 2>&1"
keys "$help" Tab Tab Tab Return  # the third link of the page: the Composer page
check "a link leads to the next page" "xdotool getwindowname $help | grep -q 'Composer'"
shot 16-help-link-followed
keys "$help" alt+Left
check "Back returns to the first page" "xdotool getwindowname $help | grep -q 'Getting started'"
keys "$help" Escape
wait_gone "^Quiplark Help" && ok || fail "Escape did not close the help window"
main=$(wait_window "^Quiplark v2\.60")
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end after the help run"

echo "== a cookie that cannot be read"
for i in $(seq 0 149); do printf 'Damaged cookie number %d.\n%%%%\n' "$i"; done >"$HOME/cut.dev"
"$cli" --quiet compile "$HOME/cut.dev" "$HOME/cut.dat"
be32() { od -An -tu1 -j"$2" -N4 "$1" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}'; }
# Cut in the middle of the first block: no cookie of the file can be read. A fresh checksum
# marker lets the file past the checksum test, to the reader.
truncate -s $((304 + $(be32 "$HOME/cut.dat" 300) + $(be32 "$HOME/cut.dat" 308) / 2)) "$HOME/cut.dat"
printf '[6,2500]\r\n' >"$HOME/cut.chk"
cp "$work/install/Cookies.ini" "$work/cookies.keep"
printf '%s =1\r\n' "$HOME/cut.dat" >"$work/install/Cookies.ini"
start
damaged=$(wait_window "^Quiplark$") && ok || fail "no message about the damaged cookie file"
shot 17-damaged-message
keys "$damaged" Return
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window after the damaged cookie"
sleep 0.5
shot 18-cookie-not-read
number=$(last_trace | sed -n 's/.* first=Cookie #\([0-9]*\) could not be read: its cookie file is damaged\.$/\1/p')
check "the window says which cookie could not be read" "[[ -n '$number' ]]"
check "the title names that cookie" "xdotool getwindowname $main | grep -qF '(#$number)'"
check "there is nothing to copy" "[[ \$(trace_field copy) == 0 ]]"
keys "$main" alt+i
info=$(wait_window "Information about current cookie") && ok || fail "no information window"
shot 19-info-on-the-unreadable-cookie
keys "$info" Return
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end after the damaged cookie"
cp "$work/cookies.keep" "$work/install/Cookies.ini"
cookies_only() {  # a cookie file of one cookie of $1 lines, the only one listed
  local n=$1
  for i in $(seq 1 "$n"); do echo "Line $i of $n: jumpy quips, gypsy (bdfghk)"; done >"$HOME/lines$n.dev"
  echo '%%' >>"$HOME/lines$n.dev"
  "$cli" compile "$HOME/lines$n.dev" "$HOME/lines$n.dat" >/dev/null 2>&1
  cp "$work/install/Cookies.ini" "$work/Cookies.ini.saved"
  printf '%s =1\r\n' "$HOME/lines$n.dat" >"$work/install/Cookies.ini"
}

echo "== a 30-line cookie shows whole"
cookies_only 30
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window for the 30-line cookie"
sleep 0.5
shot 13-thirty-lines
winx=$(bin32 WinSizeX) winy=$(bin32 WinSizeY)
read -r x y w h <<<"$(geometry "$main")"
# The first run's font (Courier New, cell height 12: Liberation Mono at 11 pixels) puts its
# lines 13 pixels apart in the text control; that is the line height stored and laid out.
check "WinSizeY is the text control's line pitch ($winy)" "[[ $winy == 13 ]]"
check "window height 30 lines + 74 ($h)" "[[ '$h' == $((30 * winy + 74)) ]]"
# The text area's bottom row is clear: no descender of the last line is cut there.
colours=$(convert "$shots/13-thirty-lines.png" -crop "$((w - 26))x1+$((x + 12))+$((y + 63 + 30 * winy - 1))" +repage \
  -format %k info: 2>/dev/null)
check "last line whole ($colours colours in the text area's bottom row)" "[[ '$colours' == 1 ]]"
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end after the 30-line cookie"
cp "$work/Cookies.ini.saved" "$work/install/Cookies.ini"

echo "== sizes no screen can show"
set_bin WinSizeX "$(le32 100000)"
set_bin WinSizeY "$(le32 0x7fffffff)"
set_bin TrayPosition 01
set_dword CoordMainX 100000
set_dword CoordMainY 100000
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window with huge stored sizes"
sleep 0.5
shot 14-huge-sizes
check "window whole on the screen ($(geometry "$main"))" "on_screen $main"
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end after the huge sizes"

echo "== first run: 18 points on a 1280 by 800 screen"
cfg18=$work/cfg18
mkdir -p "$cfg18"
XDG_CONFIG_HOME=$cfg18 start
font=$(wait_window "Font - Quiplark") && ok || fail "no font chooser"
xdotool windowfocus --sync "$font"
xdotool key alt+s ctrl+a
xdotool type 18
sleep 0.3
shot 15-font-18-points
keys "$font" Return
question=$(wait_window "^Quiplark$") && ok || fail "no question after the font"
check "18 points fit: no second font chooser" "! xdotool search --onlyvisible --name 'Font - Quiplark' >/dev/null 2>&1"
keys "$question" n
question=$(wait_window "^Quiplark$") && keys "$question" n
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window after 18 points"
sleep 0.5
shot 16-first-cookie-18-points
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end after 18 points"
# 18 points at 96 dpi are 24 pixels of character height.
check "18 points stored as height -24" "grep -q '^\"FontStructure\"=hex:e8,ff,ff,ff,' '$cfg18/Nookware/Quiplark.reg'"

echo "== a window manager: Minimize keeps the real place"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
set_bin TrayPosition 04
set_bin WinSizeX "$(le32 "$winx")"
set_bin WinSizeY "$(le32 "$winy")"
set_bin WinPosition 08
set_dword CoordMainX 300
set_dword CoordMainY 200
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window under the window manager"
sleep 0.5
read -r x0 y0 w0 h0 <<<"$(geometry "$main")"
check "placed at the stored place ($x0 $y0)" "[[ '$x0 $y0' == '300 200' ]]"
keys "$main" z
sleep 0.5
shot 17-minimized-under-wm
check "Minimize minimizes" "iconic $main"
check "Minimize moves nothing ($(geometry "$main"))" "[[ '$(geometry "$main")' == '$x0 $y0 $w0 $h0 ' ]]"
icon=$(tray_icon)
if [[ -n "$icon" ]]; then
  read -r ix iy <<<"$icon"
  xdotool mousemove $((ix + 11)) $((iy + 11)) click 3
  sleep 0.8
  xdotool key x  # E&xit
fi
wait_ended && ok || fail "tray Exit did not end the minimized program"
check "the real place stored" "[[ \$(reg_value CoordMainX) == dword:0000012c && \$(reg_value CoordMainY) == dword:000000c8 ]]"
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window after a minimized Exit"
sleep 0.5
shot 18-back-at-its-place
check "back whole at its place ($(geometry "$main"))" "[[ '$(geometry "$main")' == '300 200 $w0 '* ]]"
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end under the window manager"

echo "== tray only without a notification area"
kill "${pids[1]}"  # trayer
sleep 0.5
set_bin TrayPosition 02
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window without a notification area"
sleep 0.5
keys "$main" z
told=$(wait_window "^Quiplark$") && ok || fail "no word about the missing notification area"
shot 19-no-notification-area
keys "$told" Return
sleep 0.5
check "minimized to the task bar, not hidden" "iconic $main"
xdotool windowactivate --sync "$main" 2>/dev/null
sleep 0.5
check "brought back from the task bar" "! iconic $main && xdotool search --onlyvisible --name '^Quiplark v2\.60' >/dev/null"
shot 20-back-from-the-task-bar
keys "$main" z
sleep 1
check "told only once" "! xdotool search --onlyvisible --name '^Quiplark$' >/dev/null 2>&1"
xdotool windowactivate --sync "$main" 2>/dev/null
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end without a notification area"

echo "== search: Find Next twice, Find All, stepping through the hits, copying them all"
set_bin TrayPosition 01
set_bin WinPosition 08
set_dword CoordMainX 300
set_dword CoordMainY 40
# Cookies 3, 7 and 9 of a file of our own hold the word; the default file does not.
cat >"$HOME/search.dev" <<'EOF'
Cookie one of the search run.
%%
Cookie two: bread.
%%
Cookie three: toast and marmalade.
%%
Cookie four: butter.
%%
Cookie five: cheese.
%%
Cookie six: honey.
%%
Cookie seven, on two lines:
marmalade at midnight.
%%
Cookie eight: jam.
%%
Cookie nine. Marmalade!
%%
Cookie ten: tea.
%%
EOF
"$cli" --quiet compile "$HOME/search.dev" "$HOME/search.dat"
printf '%s =1\r\n%s =1\r\n' "$work/install/DedUzed.dat" "$HOME/search.dat" >"$work/install/Cookies.ini"
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window for the search"
keys "$main" f
search=$(wait_window "^Search for cookies - Quiplark$") && ok || fail "f did not open the search"
sleep 0.3
shot 21-search-dialog
xdotool type --delay 40 marmalade
sleep 0.3
shot 22-query-typed
place=$(geometry "$search")
hit_key "$search" Return || fail "Find Next showed no cookie"
search=$(wait_window "^Search for cookies - Quiplark$") && ok || fail "the search did not come back after a hit"
sleep 0.3
shot 23-first-hit
check "the main window shows cookie 3 ($(title_of "$main"))" "[[ '$(title_of "$main")' == 'Quiplark v2.60 (#3)' ]]"
check "first hit shown" "[[ \$(trace_field first) == 'Cookie' && \"\$(last_trace)\" == *'first=Cookie three: toast and marmalade.' ]]"
check "the dialog came back where it was ($(geometry "$search"))" "[[ '$(geometry "$search")' == '$place' ]]"
hit_key "$search" Return || fail "the second Find Next showed no cookie"
search=$(wait_window "^Search for cookies - Quiplark$")
sleep 0.3
shot 24-second-hit
check "Find Next again: cookie 7 ($(title_of "$main"))" "[[ '$(title_of "$main")' == 'Quiplark v2.60 (#7)' ]]"
hit_key "$search" alt+a || fail "Find All showed no hit"
results=$(wait_window "^Search Results - ") && ok || fail "no search results"
sleep 0.5
shot 25-search-results
check "results name the first hit ($(title_of "$results"))" "[[ '$(title_of "$results")' == 'Search Results - File #2, Cookie #3 - Quiplark' ]]"
check "the main window shows it" "[[ '$(title_of "$main")' == 'Quiplark v2.60 (#3)' ]]"
# The previous and next buttons stand at the dialog's lower left.
hit_click "$results" 70 23 || fail "next showed no cookie"
check "next: cookie 7 in both titles" "[[ '$(title_of "$results")' == *'File #2, Cookie #7'* && '$(title_of "$main")' == 'Quiplark v2.60 (#7)' ]]"
shot 26-next-hit
hit_click "$results" 70 23 || fail "next showed no cookie"
check "next: cookie 9" "[[ '$(title_of "$main")' == 'Quiplark v2.60 (#9)' ]]"
hit_click "$results" 29 23 || fail "previous showed no cookie"
check "previous: cookie 7 again" "[[ '$(title_of "$results")' == *'File #2, Cookie #7'* && '$(title_of "$main")' == 'Quiplark v2.60 (#7)' ]]"
shot 27-previous-hit
printf 'Before the search.\r\n' | xclip -selection clipboard -i
sleep 0.3
keys "$results" alt+o
method=$(wait_window "^Clipboard Copy Method - Quiplark$") && ok || fail "Copy did not ask how"
shot 28-copy-method
keys "$method" alt+p  # A&ppend all
sleep 1
xclip -o -selection clipboard >"$work/clip-search.txt" 2>/dev/null
# The text that was there stays as it was; the cookies come with LF line ends.
printf 'Before the search.\r\nCookie three: toast and marmalade.\n%%%%\nCookie seven, on two lines:\nmarmalade at midnight.\n%%%%\nCookie nine. Marmalade!\n%%%%\n' >"$work/clip-expected.txt"
check "Append all: the clipboard's text, then every hit with its delimiter" "cmp -s '$work/clip-search.txt' '$work/clip-expected.txt'"
check "the main window still shows the selected hit" "[[ '$(title_of "$main")' == 'Quiplark v2.60 (#7)' ]]"
shot 29-appended-all
keys "$results" Escape
wait_gone "^Search Results - " && ok || fail "the results did not close"
sleep 0.8
check "after the results the search does not come back" "! xdotool search --onlyvisible --name '^Search for cookies' >/dev/null 2>&1"
shot 30-search-ended
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end after the search"
cp "$work/cookies.keep" "$work/install/Cookies.ini"

echo "e2e: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
