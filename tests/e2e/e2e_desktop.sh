#!/usr/bin/env bash
# At home on a Linux desktop, in both layouts (a portable install folder, and a system
# install as a package lays it out: <prefix>/bin and <prefix>/share/quiplark): a copied
# cookie reads back from the clipboard (xclip) with LF line ends; a second start shows the
# running copy's window, minimized before, and ends; a stale socket of a killed copy is taken
# over, and a path that is not a socket is left alone; SIGTERM, SIGHUP and SIGINT end the
# program as Exit does, with a moved window's place saved.
#   tests/e2e/e2e_desktop.sh STAGE SHOTS CLI
set -u
source "$(dirname "$0")/lib.sh"

openbox >/dev/null 2>&1 &  # minimizing needs a window manager
pids+=($!)
sleep 1
reg=$XDG_CONFIG_HOME/Nookware/Quiplark.reg
socket=$XDG_RUNTIME_DIR/quiplark.socket

# The system layout: the program file as a package installs it, its data beside it.
sys=$work/sys
mkdir -p "$sys/bin" "$sys/share/quiplark"
cp "$stage/Quiplark" "$sys/bin/quiplark"
cp -r "$stage/Skins" "$stage/help" "$stage/DedUzed.dat" "$sys/share/quiplark/"
start_system() {
  (cd "$HOME" && exec env XDG_DATA_HOME="$work/data" XDG_DATA_DIRS="$sys/share" \
    "$sys/bin/quiplark" "$@" >>"$work/program.log" 2>&1) &
  program_pids+=($!)
}

# A returning user of `layout`: settings with the window at its last place, a cookie list.
returning() {
  local layout=$1
  mkdir -p "$(dirname "$reg")"
  returning_user_settings "$work/install" WinPosition:08 >"$reg"
  printf '"CoordMainX"=dword:%08x\r\n"CoordMainY"=dword:%08x\r\n' 100 120 >>"$reg"
  rm -f "$work/trace.txt"
  : >"$work/program.log"
  if [[ $layout == portable ]]; then
    printf '%s =1\r\n' "$work/install/DedUzed.dat" >"$work/install/Cookies.ini"
  else
    mkdir -p "$work/data/quiplark"
    printf '%s =1\r\n' "$sys/share/quiplark/DedUzed.dat" >"$work/data/quiplark/Cookies.ini"
  fi
}
start_portable() {
  (cd "$HOME" && exec "$work/install/Quiplark" "$@" >>"$work/program.log" 2>&1) &
  program_pids+=($!)
}
launch() {
  local layout=$1
  shift
  if [[ $layout == portable ]]; then start_portable "$@"; else start_system "$@"; fi
}
# Each pid that ends within `2` tenths of a second, of those started.
ended_within() {
  local pid=$1 tenths=$2
  for _ in $(seq 1 "$tenths"); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}
main_windows() { xdotool search --onlyvisible --name '^Quiplark v2\.60' 2>/dev/null | wc -l; }

for layout in portable system; do
  echo "== $layout: the clipboard"
  returning $layout
  launch $layout
  first=${program_pids[-1]}
  main=$(wait_window "^Quiplark v2\.60") && ok || fail "$layout: no main window"
  sleep 0.5
  printf 'old text\r\n' | xclip -selection clipboard -i
  keys "$main" alt+o
  rm -f "$work/clip.txt"
  for _ in $(seq 1 30); do
    xclip -o -selection clipboard >"$work/clip.txt" 2>/dev/null && [[ -s "$work/clip.txt" && $(head -c 8 "$work/clip.txt") != "old text" ]] && break
    sleep 0.1
  done
  check "$layout: the cookie is on the clipboard" "[[ \"\$(head -1 '$work/clip.txt')\" == \"\$(trace_field first)\"* ]]"
  check "$layout: LF line ends, no CR" "! grep -q \$'\\r' '$work/clip.txt'"
  check "$layout: followed by a %% line" "[[ \$(tail -c 4 '$work/clip.txt' | od -An -c | tr -d ' \n') == '\n%%\n' ]]"

  echo "== $layout: a second start shows the running copy"
  keys "$main" z
  sleep 0.5
  check "$layout: minimized" "iconic $main"
  shot "$layout-01-minimized"
  launch $layout
  second=${program_pids[-1]}
  ended_within "$second" 50 && ok || fail "$layout: the second start did not end"
  wait "$second" 2>/dev/null
  rc=$?
  check "$layout: the second start ended well ($rc)" "[[ $rc -eq 0 ]]"
  check "$layout: the second start said why" "grep -q 'running already' '$work/program.log'"
  sleep 0.5
  check "$layout: the first copy's window is back" "! iconic $main"
  check "$layout: one main window" "[[ \$(main_windows) -eq 1 ]]"
  check "$layout: the first copy runs on" "kill -0 $first"
  shot "$layout-02-shown-by-a-second-start"
  # Arguments are refused before anything starts; the running copy is not disturbed.
  launch $layout --bogus
  ended_within "${program_pids[-1]}" 30 && ok || fail "$layout: a start with arguments did not end"
  check "$layout: arguments are named" "grep -q 'unexpected argument --bogus' '$work/program.log'"
  check "$layout: the first copy still runs" "kill -0 $first"

  echo "== $layout: SIGTERM ends it as Exit does"
  xdotool windowmove "$main" 333 222
  sleep 0.5
  read -r mx my _ <<<"$(geometry "$main")"
  kill -TERM "$first"
  ended_within "$first" 10 && ok || fail "$layout: SIGTERM did not end the program within a second"
  check "$layout: the moved place is saved ($mx $my)" \
    "[[ \$(reg_value CoordMainX) == dword:\$(printf %08x $mx) && \$(reg_value CoordMainY) == dword:\$(printf %08x $my) ]]"
  check "$layout: the settings are whole" "grep -q '^\"FontStructure\"=hex:' '$reg' && grep -q '^\"CheckForUpdates\"=' '$reg'"
  check "$layout: no temporary file left" "[[ -z \$(find '$work/cfg' '$work/install' '$work/data' -name '*.tmp*' -o -name '.*quiplark*' 2>/dev/null) ]]"
  check "$layout: the socket is removed" "[[ ! -e '$socket' ]]"

  for sig in HUP INT; do
    launch $layout
    pid=${program_pids[-1]}
    main=$(wait_window "^Quiplark v2\.60") && ok || fail "$layout: no main window before SIG$sig"
    sleep 0.5
    xdotool windowmove "$main" 210 160
    sleep 0.5
    read -r mx my _ <<<"$(geometry "$main")"
    # A dialog open at the time is closed as Escape closes it.
    keys "$main" c
    wait_window "^Configuration - Quiplark$" >/dev/null && ok || fail "$layout: no configuration dialog"
    kill -$sig "$pid"
    ended_within "$pid" 10 && ok || fail "$layout: SIG$sig did not end the program within a second"
    check "$layout: SIG$sig saved the place ($mx $my)" \
      "[[ \$(reg_value CoordMainX) == dword:\$(printf %08x $mx) && \$(reg_value CoordMainY) == dword:\$(printf %08x $my) ]]"
  done

  echo "== $layout: a killed copy's socket is taken over"
  launch $layout
  pid=${program_pids[-1]}
  wait_window "^Quiplark v2\.60" >/dev/null && ok || fail "$layout: no main window"
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null
  check "$layout: the killed copy left its socket" "[[ -S '$socket' ]]"
  launch $layout
  pid=${program_pids[-1]}
  main=$(wait_window "^Quiplark v2\.60") && ok || fail "$layout: no start over a stale socket"
  sleep 0.5
  check "$layout: it runs and listens" "kill -0 $pid && [[ -S '$socket' ]]"
  launch $layout
  ended_within "${program_pids[-1]}" 50 && ok || fail "$layout: a second start over a taken-over socket did not end"
  keys "$main" Escape
  wait_ended && ok || fail "$layout: Escape did not end it"
done

echo "== a path that is not a socket, an unusable runtime folder"
returning portable
printf 'my file\n' >"$socket"
: >"$work/program.log"
start
pid=${program_pids[-1]}
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no start beside a file at the socket's path"
check "the file is named" "grep -q 'quiplark.socket is not a socket' '$work/program.log'"
check "the file is left as it was" "[[ \$(cat '$socket') == 'my file' ]]"
keys "$main" Escape
wait_ended && ok || fail "Escape did not end it"
check "the file is still there" "[[ \$(cat '$socket') == 'my file' ]]"
rm -f "$socket"
: >"$work/program.log"
(cd "$HOME" && exec env XDG_RUNTIME_DIR="$work/install/DedUzed.dat/run" "$work/install/Quiplark" >>"$work/program.log" 2>&1) &
program_pids+=($!)
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no start with a runtime folder that is not one"
check "the reason is given" "grep -q 'cannot use .*Not a directory' '$work/program.log'"
keys "$main" Escape
wait_ended && ok || fail "Escape did not end it"

echo "desktop: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
