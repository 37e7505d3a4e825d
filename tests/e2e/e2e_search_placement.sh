#!/usr/bin/env bash
# The search dialogs and a main window that grows: the search dialog, left right under the
# main window, and the results dialog, put there by the user, give way when a taller hit
# makes the main window grow, so that the cookie shown is never covered.
#   tests/e2e/e2e_search_placement.sh STAGE SHOTS CLI
set -u
source "$(dirname "$0")/lib.sh"

echo "== first run"
start
font=$(wait_window "Font - Quiplark") && ok || fail "no font chooser on first run"
keys "$font" Return
question=$(wait_window "^Quiplark$") && ok || fail "no update question"
keys "$question" n
question=$(wait_window "^Quiplark$") && ok || fail "no autorun question"
keys "$question" n
composer=$(wait_window "Composer - Quiplark") && ok || fail "no Composer on first start"
sleep 0.5
keys "$composer" Return
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window"
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end after the first run"

reg="$XDG_CONFIG_HOME/Nookware/Quiplark.reg"
set_bin TrayPosition 01
set_bin WinPosition 08
set_dword CoordMainX 300
set_dword CoordMainY 40
# Cookie 3 is one line, cookie 7 fourteen: the main window grows from the one to the other.
{
  echo "Cookie one of hay."; echo "%%"
  echo "Cookie two of hay."; echo "%%"
  echo "Cookie three: a short one with marmalade."; echo "%%"
  for i in 4 5 6; do echo "Cookie $i of hay."; echo "%%"; done
  echo "Cookie seven: a tall one with marmalade,"
  for i in $(seq 2 14); do echo "line $i of the tall cookie,"; done
  echo "%%"
  for i in 8 9 10; do echo "Cookie $i of hay."; echo "%%"; done
} >"$HOME/tall.dev"
"$cli" --quiet compile "$HOME/tall.dev" "$HOME/tall.dat"
printf '%s =1\r\n' "$HOME/tall.dat" >"$work/install/Cookies.ini"

# Whether two windows lie side by side without covering each other.
apart() {
  local ax ay aw ah bx by bw bh
  read -r ax ay aw ah <<<"$(geometry "$1")"
  read -r bx by bw bh <<<"$(geometry "$2")"
  [[ -n "$ah" && -n "$bh" ]] || return 1
  ((ax + aw <= bx || bx + bw <= ax || ay + ah <= by || by + bh <= ay))
}
# Puts window $1 right under window $2, 4 pixels below its lower edge.
put_under() {
  local x y w h mx my mw mh
  read -r x y w h <<<"$(geometry "$1")"
  read -r mx my mw mh <<<"$(geometry "$2")"
  xdotool windowmove --sync "$1" "$x" $((my + mh + 4)) 2>/dev/null
  sleep 0.3
}

echo "== the search dialog under a growing main window"
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window for the search"
keys "$main" f
search=$(wait_window "^Search for cookies - Quiplark$") && ok || fail "f did not open the search"
xdotool type --delay 40 marmalade
hit_key "$search" Return || fail "Find Next showed no cookie"
search=$(wait_window "^Search for cookies - Quiplark$") || fail "the search did not come back"
check "cookie 3 shown ($(title_of "$main"))" "[[ '$(title_of "$main")' == 'Quiplark v2.60 (#3)' ]]"
put_under "$search" "$main"
shot 01-dialog-right-under-the-short-cookie
short=$(geometry "$main")
check "the dialog is clear of the main window" "apart '$search' '$main'"
hit_key "$search" Return || fail "the second Find Next showed no cookie"
search=$(wait_window "^Search for cookies - Quiplark$") || fail "the search did not come back"
sleep 0.3
shot 02-dialog-after-the-tall-cookie
check "cookie 7 shown ($(title_of "$main"))" "[[ '$(title_of "$main")' == 'Quiplark v2.60 (#7)' ]]"
read -r _ _ _ h1 <<<"$short"
read -r _ _ _ h2 <<<"$(geometry "$main")"
check "the main window grew ($h1 to $h2)" "[[ $h2 -gt $h1 ]]"
check "the reopened dialog does not cover it ($(geometry "$search") / $(geometry "$main"))" \
  "apart '$search' '$main'"

echo "== the results dialog while stepping from a short hit to a tall one"
hit_key "$search" alt+a || fail "Find All showed no hit"
results=$(wait_window "^Search Results - ") && ok || fail "no search results"
sleep 0.5
check "the first hit shown ($(title_of "$main"))" "[[ '$(title_of "$main")' == 'Quiplark v2.60 (#3)' ]]"
put_under "$results" "$main"
shot 03-results-right-under-the-short-hit
check "the results are clear of the main window" "apart '$results' '$main'"
# The next button stands at the dialog's lower left.
hit_click "$results" 70 23 || fail "next showed no cookie"
sleep 0.3
shot 04-results-after-the-tall-hit
check "next: cookie 7 ($(title_of "$main"))" "[[ '$(title_of "$main")' == 'Quiplark v2.60 (#7)' ]]"
check "the results do not cover it ($(geometry "$results") / $(geometry "$main"))" \
  "apart '$results' '$main'"
keys "$results" Escape
wait_gone "^Search Results - " && ok || fail "the results did not close"
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end after the search"

echo "e2e_search_placement: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
