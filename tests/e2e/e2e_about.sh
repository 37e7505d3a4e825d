#!/usr/bin/env bash
# The About dialog from the tray menu, with its moving lines and its thank-you notice; then a
# coffee break at the full hour (the wall clock set just before it with faketime): the
# balloon, a new cookie, and the window hidden when the break is over.
#   tests/e2e/e2e_about.sh STAGE SHOTS CLI
set -u
source "$(dirname "$0")/lib.sh"

# A returning user: stored settings (the store's text form, binary values little-endian),
# the window in the task bar and the tray, no update check.
reg=$XDG_CONFIG_HOME/Nookware/Quiplark.reg
write_settings() {  # write_settings AUTOBREAKS(00|01) BREAK_MINUTES
  # FontStructure: the 60-byte font description, height -13, weight 400, "Courier New".
  local font face= i
  for ((i = 0; i < 32; i++)); do
    local name="Courier New"
    if ((i < ${#name})); then face+=$(printf '%02x' "'${name:i:1}"); else face+=00; fi
    ((i < 31)) && face+=,
  done
  font="f3,ff,ff,ff,00,00,00,00,00,00,00,00,00,00,00,00,90,01,00,00,00,00,00,00,00,00,00,00,$face"
  mkdir -p "$(dirname "$reg")"
  {
    printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Nookware\\Quiplark]\r\n'
    printf '"InstallFolder"="%s"\r\n' "$work/install"
    printf '"WinSizeX"=hex:%s\r\n' "$(le32 700)"
    printf '"FontStructure"=hex:%s\r\n' "$font"
    printf '"WinSizeY"=hex:%s\r\n' "$(le32 17)"
    printf '"AutoBreakMinutes"=hex:%s\r\n' "$(le32 "$2")"
    for v in WinPosition:01 TrayPosition:04 AutoClose:00 AutoBreaks:$1 CheckCookies:01 CheckDelete:01 \
      OverwriteClipboard:00 CopyWithoutDelimiter:00 MinimizeStartup:00 SignaturesRegularly:00 \
      SignatureOnStartup:00 WindowsOnTop:00 WordExclusions:00 RandomSkinAtStartup:00 CheckForUpdates:00; do
      printf '"%s"=hex:%s\r\n' "${v%%:*}" "${v#*:}"
    done
    printf '"CoordMainX"=dword:%08x\r\n"CoordMainY"=dword:%08x\r\n' 15 15
  } >"$reg"
}
printf '%s =1\r\n' "$work/install/DedUzed.dat" >"$work/install/Cookies.ini"
# Differing pixels of two pictures (ImageMagick prints the count on standard error).
pixels_differ() { compare -metric AE "$1" "$2" null: 2>&1 | awk '{ print int($1) }'; }
# A pixel of a screenshot as "r,g,b".
pixel() { convert "$1" -format "%[fx:int(255*u.r)],%[fx:int(255*u.g)],%[fx:int(255*u.b)]" -crop "1x1+$2+$3" info: 2>/dev/null; }
tray_menu_key() {  # opens the tray icon's menu and types the entry's key
  local ix iy
  read -r ix iy <<<"$(tray_icon)"
  [[ -n "$iy" ]] || return 1
  xdotool mousemove $((ix + 11)) $((iy + 11)) click 3
  sleep 0.8
  xdotool key "$1"
}

echo "== About from the tray menu"
write_settings 00 5
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window"
sleep 1
check "tray icon in the notification area" "[[ -n \"\$(tray_icon)\" ]]"
tray_menu_key q || fail "no tray icon to open the menu from"
about=$(wait_window "^About Quiplark\.\.\.$") && ok || fail "the tray's Quiplark... entry opened no About dialog"
opened=$(date +%s.%N)
sleep 0.9
shot 01-about-opened
# The thank-you notice rises at the lower right of the screen, lavender on its right half.
check "thank-you notice at the lower right ($(pixel "$shots/01-about-opened.png" 1240 790))" \
  "[[ \$(pixel '$shots/01-about-opened.png' 1240 790) == '200,180,240' ]]"
# The marquee keeps the caption for about 3.5 s, then erases it from the right.
sleep "$(awk -v t0="$opened" -v now="$(date +%s.%N)" 'BEGIN { d = 4.2 - (now - t0); print (d > 0 ? d : 0) }')"
import -display "$DISPLAY" -window "$about" "$shots/02-about-a.png" 2>/dev/null
sleep 0.6
import -display "$DISPLAY" -window "$about" "$shots/03-about-b.png" 2>/dev/null
moved=$(pixels_differ "$shots/02-about-a.png" "$shots/03-about-b.png")
check "the marquee line moves ($moved pixels differ)" "[[ -n '$moved' && $moved -gt 20 ]]"
sleep 3
shot 04-about-later
keys "$about" Return
wait_gone "^About Quiplark" && ok || fail "OK did not close the About dialog"
check "the program goes on after About" "running"
shot 05-about-closed
keys "$main" Escape
wait_ended && ok || fail "Escape did not end the program"

echo "== a coffee break at the full hour"
faketime_lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1)
if [[ -n "$faketime_lib" ]]; then
  write_settings 01 1
  : >"$work/trace.txt"
  # The wall clock starts four seconds before 11:00; the timers keep the real pace.
  # The preload library itself rather than the faketime command, which would run the
  # program as a child of its own and so under another pid than the one recorded.
  (cd "$HOME" && FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME="@$(date +%F) 10:59:56" \
    LD_PRELOAD="$faketime_lib" \
    exec "$work/install/Quiplark" >>"$work/program.log" 2>&1) &
  program_pids+=($!)
  main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window for the break"
  sleep 0.5
  before=$(wc -l <"$work/trace.txt")
  for _ in $(seq 1 100); do
    (($(wc -l <"$work/trace.txt") > before)) && break
    sleep 0.1
  done
  check "the break shows a new cookie" "(( \$(wc -l <'$work/trace.txt') > $before ))"
  sleep 1.2
  shot 06-coffee-break
  check "the break balloon at the lower right ($(pixel "$shots/06-coffee-break.png" 1240 790))" \
    "[[ \$(pixel '$shots/06-coffee-break.png' 1240 790) == '200,180,240' ]]"
  check "the window shows during the break" "xdotool search --onlyvisible --name '^Quiplark v2\.60' >/dev/null"
  # A one-minute break: 30 ticks of 2 s; then the window is hidden behind the tray icon.
  hidden=
  for _ in $(seq 1 75); do
    xdotool search --onlyvisible --name "^Quiplark v2\.60" >/dev/null 2>&1 || { hidden=1; break; }
    sleep 1
  done
  check "the window is hidden when the break is over" "[[ -n '$hidden' ]]"
  shot 07-break-over
  tray_menu_key r  # &Restore
  main=$(wait_window "^Quiplark v2\.60") && ok || fail "Restore did not bring the window back"
  tray_menu_key x  # E&xit
  wait_ended && ok || fail "tray Exit did not end the program"
else
  echo "faketime is missing: no coffee break scenario (scripts/bootstrap installs it)"
fi

echo "e2e_about: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
