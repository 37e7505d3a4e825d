#!/usr/bin/env bash
# The update check as a user meets it: a start with the check due asks before it goes on
# line; a local server with a newer release brings the Upgrade Found dialog, whose link
# opens in the browser; with the server stopped the failure question comes at once, and a
# silent server is given up after the deadline.
#   tests/e2e/e2e_update.sh STAGE SHOTS CLI
set -u
source "$(dirname "$0")/lib.sh"
server_script=$(cd "$(dirname "$0")/.." && pwd)/update_server.py
reg="$XDG_CONFIG_HOME/Nookware/Quiplark.reg"

# The browser: records what it is asked to open.
cat >"$work/browser" <<SCRIPT
#!/bin/sh
echo "\$@" >>"$work/opened.txt"
SCRIPT
chmod +x "$work/browser"
export BROWSER="$work/browser" DEFAULT_BROWSER="$work/browser"

start_server() {
  python3 "$server_script" --log "$work/requests.log" >"$work/server.port" 2>>"$work/server.log" &
  server_pid=$!
  pids+=($server_pid)
  for _ in $(seq 1 50); do [[ -s "$work/server.port" ]] && break; sleep 0.1; done
  port=$(head -1 "$work/server.port")
}
set_string() { sed -i "s|^\"$1\"=.*|\"$1\"=\"$2\"\r|" "$reg"; }
now_ms() { date +%s%3N; }

echo "== first run, the check left off"
start
font=$(wait_window "Font - Quiplark") && ok || fail "no font chooser on first run"
keys "$font" Return
question=$(wait_window "^Quiplark$") && ok || fail "no update question on first run"
keys "$question" n
question=$(wait_other "^Quiplark$" 10 "$question") && ok || fail "no autorun question"
keys "$question" n
composer=$(wait_window "Composer - Quiplark") && ok || fail "no Composer on first start"
sleep 0.5
keys "$composer" Return
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window"
sleep 1
check "no update question when the check is off" "! xdotool search --onlyvisible --name '^Quiplark$' >/dev/null 2>&1"
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended && ok || fail "the first run did not end"
check "the check is stored off" "[[ \$(reg_value CheckForUpdates) == hex:00 ]]"
check "the update address is stored" "[[ \$(reg_value UpdateAddress) == '\"http://www.nookware.example/quiplark/AutoUpdate/AutoUpdateID.txt\"' ]]"

echo "== the check due, a newer release on the server"
start_server
check "the test server runs" "[[ -n '$port' ]]"
set_bin CheckForUpdates 01
set_string UpdateAddress "http://127.0.0.1:$port/newer/quiplark/AutoUpdate/AutoUpdateID.txt"
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window with the check due"
question=$(wait_window "^Quiplark$") && ok || fail "no question before going on line"
sleep 0.5
shot 01-going-online-question
check "nothing is sent before the user says yes" "[[ ! -s '$work/requests.log' ]]"
keys "$question" y
upgrade=$(wait_window "^Quiplark Upgrade Found\.\.\.$") && ok || fail "no Upgrade Found dialog"
sleep 0.8
shot 02-upgrade-found
check "the request reached the server" "grep -q '^GET http://127.0.0.1:$port/newer/quiplark/AutoUpdate/AutoUpdateID.txt HTTP/1.0' '$work/requests.log'"
check "with the contact address" "grep -q '^From: updates@nookware.example' '$work/requests.log'"
# The first link lies on the dialog's centre line, 82 % of the way down.
read -r ux uy uw uh <<<"$(geometry "$upgrade")"
if [[ -n "${uh:-}" ]]; then
  xdotool mousemove $((ux + uw / 2)) $((uy + uh * 82 / 100)) click 1
  for _ in $(seq 1 30); do [[ -s "$work/opened.txt" ]] && break; sleep 0.1; done
  sleep 0.3
  xdotool mousemove $((ux + uw + 40)) $((uy + 10))
  sleep 0.3
  shot 03-link-visited
fi
check "the link opened its web address in the browser" "grep -qx 'http://www.nookware.example/quiplark/download.html' '$work/opened.txt'"
keys "$upgrade" Escape
wait_gone "^Quiplark Upgrade Found" && ok || fail "Escape did not close the Upgrade Found dialog"
check "the main window stays" "xdotool search --onlyvisible --name '^Quiplark v2\.60' >/dev/null"
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end after the upgrade"
stamp=$(reg_value TimestampUpdatesCheck)
check "the time of the check is stored" "[[ '$stamp' == dword:* && '$stamp' != dword:00000000 ]]"
check "the check stays on" "[[ \$(reg_value CheckForUpdates) == hex:01 ]]"

echo "== not due: no question for 14 days"
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window when the check is not due"
sleep 1.5
check "no question when the check is not due" "! xdotool search --onlyvisible --name '^Quiplark$' >/dev/null 2>&1"
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end when not due"

echo "== a silent server, and the window meanwhile"
set_dword TimestampUpdatesCheck 0
set_string UpdateAddress "http://127.0.0.1:$port/silent/quiplark/AutoUpdate/AutoUpdateID.txt"
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window for the silent server"
question=$(wait_window "^Quiplark$") && ok || fail "no question for the silent server"
keys "$question" y
asked=$(now_ms)
sleep 2
# While the check waits the window is live: it moves and repaints.
read -r mx my _ _ <<<"$(geometry "$main")"
xdotool windowmove "$main" $((mx + 40)) $((my + 30)) 2>/dev/null
sleep 0.5
read -r nx ny _ _ <<<"$(geometry "$main")"
shot 04-waiting-window-live
check "the window moves while the check waits" "[[ '$nx $ny' != '$mx $my' ]]"
# Its guarded commands keep still meanwhile: f would open the search.
keys "$main" f
sleep 0.5
check "find keeps still while the check waits" "! xdotool search --onlyvisible --name '^Search for cookies' >/dev/null 2>&1"
failed_q=$(wait_other "^Quiplark$" 15 "$question") && ok || fail "no failure question after the deadline"
waited=$(($(now_ms) - asked))
echo "   failure question after ${waited} ms"
check "given up at the deadline (10 s), not before" "(( waited >= 9000 && waited <= 13000 ))"
shot 05-silent-server-failed
keys "$failed_q" n
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end after the silent server"
check "a failed check stores no time" "[[ \$(reg_value TimestampUpdatesCheck) == dword:00000000 ]]"
check "answering No keeps the check on" "[[ \$(reg_value CheckForUpdates) == hex:01 ]]"

echo "== Exit while the check waits"
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window for leaving during the check"
question=$(wait_window "^Quiplark$") && ok || fail "no question for leaving during the check"
keys "$question" y
sleep 1
left=$(now_ms)
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended && ok || fail "Escape did not end the program while the check waited"
check "ended at once, not at the deadline" "(( $(now_ms) - left < 5000 ))"
check "a check cut short stores no time" "[[ \$(reg_value TimestampUpdatesCheck) == dword:00000000 ]]"

echo "== the server stopped"
kill "$server_pid" 2>/dev/null
wait "$server_pid" 2>/dev/null
set_string UpdateAddress "http://127.0.0.1:$port/newer/quiplark/AutoUpdate/AutoUpdateID.txt"
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window with the server stopped"
question=$(wait_window "^Quiplark$") && ok || fail "no question with the server stopped"
keys "$question" y
asked=$(now_ms)
failed_q=$(wait_other "^Quiplark$" 12 "$question") && ok || fail "no failure question with the server stopped"
waited=$(($(now_ms) - asked))
echo "   failure question after ${waited} ms"
check "the failure question within the deadline" "(( waited <= 10000 ))"
sleep 0.5
shot 06-server-stopped
keys "$failed_q" y
sleep 0.5
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended || fail "program did not end after the failure"
check "Yes switches the check off" "[[ \$(reg_value CheckForUpdates) == hex:00 ]]"
check "and stores no time" "[[ \$(reg_value TimestampUpdatesCheck) == dword:00000000 ]]"

echo "e2e_update: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
