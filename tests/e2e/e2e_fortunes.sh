#!/usr/bin/env bash
# The machine's fortune collections as a new user meets them: the first Composer asks whether
# to import them, the progress window runs, the new cookie files join the list and the
# welcome says so; nothing in the fortune folder changes, and the next cookies can come from
# the imported files. A second user says No and keeps the default list.
#   tests/e2e/e2e_fortunes.sh STAGE SHOTS CLI
# QUIPLARK_E2E_FORTUNES names a folder of fortune collections to use instead of the small
# one made here (such as /usr/share/games/fortunes).
set -u
source "$(dirname "$0")/lib.sh"

fortunes=${QUIPLARK_E2E_FORTUNES:-$work/fortunes}
if [[ -z ${QUIPLARK_E2E_FORTUNES:-} ]]; then
  mkdir -p "$fortunes"
  for name in laws sayings; do
    for i in $(seq 1 400); do printf 'The %s number %d: keep it short.\n%%\n' "$name" "$i"; done >"$fortunes/$name"
  done
  printf '\0\0\0\2' >"$fortunes/laws.dat"   # strfile's index of laws
  ln -s laws "$fortunes/laws.u8"
  : >"$fortunes/empty"
fi
export QUIPLARK_FORTUNE_FOLDER=$fortunes
collections=$(find "$fortunes" -maxdepth 1 -type f ! -name '*.dat' ! -name '*.u8' -size +0 | wc -l)
before=$(cd "$fortunes" && find . -maxdepth 1 -printf '%p %s %T@ %l\n' | sort | md5sum)
data=$work/install/fortunes

# The first start up to the Composer: font, update question, autorun question.
first_start() {
  local font q
  start
  font=$(wait_window "Font - Quiplark") && ok || fail "no font chooser"
  keys "$font" Return
  q=$(wait_window "^Quiplark$") && ok || fail "no update question"
  keys "$q" n
  q2=$(wait_other "^Quiplark$" 10 "$q") && ok || fail "no autorun question"
  keys "$q2" n
  composer=$(wait_window "Composer - Quiplark") && ok || fail "no Composer on first start"
}

echo "== first start: Yes imports the $collections collections"
first_start
offer=$(wait_other "^Quiplark$" 10 "$q2") && ok || fail "no import offer"
sleep 0.5
shot 01-import-question
# The progress window is photographed while it is up (a few frames a second).
(for _ in $(seq 1 100); do
   xdotool search --onlyvisible --name "Quiplark is rockin" >/dev/null 2>&1 &&
     import -display "$DISPLAY" -window root "$shots/02-import-progress.png" 2>/dev/null
   sleep 0.05
 done) &
shooter=$!
pids+=($shooter)
keys "$offer" y
for _ in $(seq 1 300); do
  [[ $(ls "$data"/*.dat 2>/dev/null | wc -l) -eq $collections ]] &&
    ! xdotool search --onlyvisible --name "Quiplark is rockin" >/dev/null 2>&1 && break
  sleep 0.1
done
wait_gone "Quiplark is rockin" || fail "the progress window stayed"
kill "$shooter" 2>/dev/null
sleep 1.5  # the welcome rises
shot 03-composer-after-import
made=$(ls "$data"/*.dat 2>/dev/null | wc -l)
check "a cookie file for every collection ($made of $collections)" "[[ $made -eq $collections ]]"
keys "$composer" Return
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window after the import"
sleep 0.5
shot 04-first-cookie
check "Cookies.ini lists the default file and the imported ones" \
  "[[ \$(grep -c '/fortunes/.*\.dat =1' '$work/install/Cookies.ini') -eq $collections && \$(grep -c 'DedUzed.dat =1' '$work/install/Cookies.ini') -eq 1 ]]"
check "the fortune folder is as it was" "[[ \$(cd '$fortunes' && find . -maxdepth 1 -printf '%p %s %T@ %l\n' | sort | md5sum) == '$before' ]]"
# Cookies now come from the imported files too.
from_import=0
for _ in $(seq 1 40); do
  cookie_key "$main" n
  grep -q "imported\|The laws\|The sayings" <(last_trace) && from_import=1
done
[[ -n ${QUIPLARK_E2E_FORTUNES:-} ]] || check "a cookie from an imported collection" "[[ $from_import -eq 1 ]]"
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end"

echo "== the same user later: the list's context menu imports again without twins"
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window"
keys "$main" m
composer=$(wait_window "Composer - Quiplark") && ok || fail "m did not open the Composer"
xdotool windowfocus --sync "$composer" 2>/dev/null
read -r _ _ w h <<<"$(geometry "$composer")"
xdotool mousemove --window "$composer" $((w / 2)) $((h / 5)) click 3
sleep 0.7
shot 05-context-menu
xdotool key i
offer=$(wait_window "^Quiplark$") && ok || fail "no question from the context menu"
keys "$offer" y
replace=$(wait_other "^Quiplark$" 10 "$offer") && ok || fail "no question about the files made before"
shot 06-replace-question
keys "$replace" n
summary=$(wait_other "^Quiplark$" 20 "$replace") && ok || fail "no summary"
shot 07-import-summary
keys "$summary" Return
keys "$composer" Return
wait_gone "Composer - Quiplark" || fail "Composer did not close"
check "still one line per imported file" \
  "[[ \$(grep -c '/fortunes/.*\.dat =1' '$work/install/Cookies.ini') -eq $collections && \$(sort '$work/install/Cookies.ini' | uniq -d | wc -l) -eq 0 ]]"
main=$(wait_window "^Quiplark v2\.60") && keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end"

echo "== another new user says No"
rm -f "$work/install/Cookies.ini"
export XDG_CONFIG_HOME=$work/cfg2
mkdir -p "$XDG_CONFIG_HOME"
rm -rf "$data"
first_start
offer=$(wait_other "^Quiplark$" 10 "$q2") && ok || fail "no import offer"
keys "$offer" n
sleep 1.5
shot 08-composer-after-no
check "No imports nothing" "[[ ! -e '$data' ]]"
keys "$composer" Return
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window after No"
check "Cookies.ini holds the default file alone" "[[ \$(wc -l <'$work/install/Cookies.ini') -eq 1 ]]"
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end"

echo "fortunes: $passed passed, $failed failed (screenshots in $shots)"
[[ $failed -eq 0 ]]
