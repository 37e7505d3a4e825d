#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package as a person meets it: built by scripts/package, installed with apt,
# started for a new user from its menu entry under Xvfb, taken through the first start, and
# removed again. Needs root (apt); skipped with a message otherwise.
#   tests/package/package_test.sh ROOT SHOTS
set -u
root=$(cd "$1" && pwd)
shots=$2
mkdir -p "$shots"
rm -f "$shots"/*.png
if [[ $(id -u) -ne 0 ]]; then
  echo "package test skipped: installing the package with apt needs root"
  exit 77
fi
source "$root/tests/e2e/desktop.sh"
work=$(mktemp -d)
chmod 755 "$work"
user_pid=
installed=
cleanup() {
  [[ -n "$user_pid" ]] && kill "$user_pid" 2>/dev/null
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  # Never leave the package behind on this machine, however the test ended.
  [[ -n "$installed" ]] && DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq quiplark >/dev/null 2>&1
  [[ -n "${KEEP:-}" ]] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

echo "== build the package"
deb=$("$root/scripts/package" 2>"$work/package.log" | tail -1)
check "scripts/package names a .deb as its last line" "[[ '$deb' == *.deb && -f '$deb' ]]"
[[ -f "$deb" ]] || { cat "$work/package.log"; echo "package: $passed passed, $failed failed"; exit 1; }
# Debian's checker finds neither an error nor a warning in it (catalogues, help and all).
check "lintian: no error or warning ($(lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'root privileges' | head -3 | tr '\n' ' '))" \
  "lintian --fail-on error,warning '$deb' >/dev/null 2>&1"
check "the name is quiplark_<version>_<architecture>.deb" \
  "[[ \$(basename '$deb') == quiplark_2.60_\$(dpkg --print-architecture).deb ]]"

echo "== install with apt"
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 && ok ||
  { cat "$work/apt.log"; fail "apt could not install the package"; }
for f in /usr/bin/quiplark /usr/bin/quiplark-cli /usr/share/quiplark/DedUzed.dat \
  /usr/share/quiplark/Skins/-Default-/PlayfieldA.bmp /usr/share/quiplark/Skins/-Default-/ColorA.txt \
  /usr/share/quiplark/help/index.html /usr/share/applications/org.nookware.Quiplark.desktop \
  /usr/share/metainfo/org.nookware.Quiplark.metainfo.xml \
  /usr/share/icons/hicolor/48x48/apps/org.nookware.Quiplark.png \
  /usr/share/icons/hicolor/256x256/apps/org.nookware.Quiplark.png \
  /usr/share/man/man1/quiplark.1.gz /usr/share/man/man1/quiplark-cli.1.gz \
  /usr/share/bash-completion/completions/quiplark-cli /usr/share/doc/quiplark/copyright; do
  check "installed: $f" "[[ -s '$f' ]]"
done
for lang in de fr es ru; do
  check "installed: the $lang catalogue" "[[ -s /usr/share/locale/$lang/LC_MESSAGES/quiplark.mo ]]"
  check "installed: the $lang menu entry" \
    "grep -q '^Comment\\[$lang\\]=' /usr/share/applications/org.nookware.Quiplark.desktop"
done
check "installed: the German help" "[[ -s /usr/share/quiplark/help/de/index.html ]]"
# A German desktop, with or without its locale generated on this machine.
check "the installed command line speaks German" \
  "LANG=de_DE.UTF-8 quiplark-cli --help | grep -q 'Befehle'"
check "and English under C" "LANG=C quiplark-cli --help | grep -q '^Commands:'"
check "quiplark --version" "[[ \$(quiplark --version) == 'quiplark 2.60' ]]"
check "quiplark-cli reads the installed collection" \
  "quiplark-cli info /usr/share/quiplark/DedUzed.dat | grep -q '^Title: *DedUzed'"

echo "== a new user starts it from the menu"
# A user who is not root, with a home of their own and nothing in it.
uid=65534 gid=65534
home=$work/home
mkdir -p "$home" && chown "$uid:$gid" "$home"
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/org.nookware.Quiplark.desktop | head -1)
exec_line=${exec_line// %[fFuUick]/}
check "the menu entry starts the installed program" "[[ '$exec_line' == quiplark ]]"
touch "$work/stamp"
sleep 1
start_display -ac
as_user() {
  setpriv --reuid=$uid --regid=$gid --clear-groups \
    env -i HOME="$home" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}
# The command line works on the fresh account before the desktop program ever ran, from the
# system's collection, and writes nothing but caches.
as_user quiplark-cli show >"$work/show.txt" 2>"$work/show.err"
check "a fresh account's quiplark-cli show prints a cookie ($(head -c 200 "$work/show.err"))" \
  "[[ -s '$work/show.txt' ]]"
as_user quiplark-cli signature --format plain --out - >"$work/sig.txt" 2>>"$work/show.err"
check "... and signature, with LF line ends" "grep -qx -- '-- ' '$work/sig.txt' && ! grep -q \$'\\r' '$work/sig.txt'"
check "... writing nothing in the home but caches" \
  "[[ -z \$(find '$home' -mindepth 1 -not -path '$home/.cache' -not -path '$home/.cache/*' -print -quit) ]]"
(cd "$home" && exec setpriv --reuid=$uid --regid=$gid --clear-groups \
  env -i HOME="$home" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin LANG=C.UTF-8 \
  sh -c "exec $exec_line" >>"$work/program.log" 2>&1) &
user_pid=$!
font=$(wait_window "Font - Quiplark") && ok || fail "no font chooser on the first start"
shot 01-font-chooser
keys "$font" Return
# A packaged program asks nothing about an update check: the autorun question comes next.
question=$(wait_window "^Quiplark$") && ok || fail "no autorun question"
shot 02-autorun-question
keys "$question" y
# On a machine with fortune collections the new user's Composer offers to import them.
offer=""
if [[ -d /usr/share/games/fortunes ]]; then
  offer=$(wait_other "^Quiplark$" 10 "$question") && ok || fail "no offer to import the system's fortunes"
  shot 03-import-offer
  keys "$offer" y
fi
composer=$(wait_window "Composer - Quiplark") && ok || fail "no Composer on the first start"
if [[ -n "$offer" ]]; then
  # A collection that had to leave cookies out to fit the format (such as fortunes-zh's
  # "chinese") is named in a summary over the Composer.
  if summary=$(wait_other "^Quiplark$" 8 "$offer"); then
    shot 04-import-summary
    keys "$summary" Return
  fi
fi
sleep 2
shot 04-composer
data=$home/.local/share/quiplark
check "Cookies.ini in the user's data folder" "[[ -f '$data/Cookies.ini' ]]"
check "it lists the system's collection" "grep -q '^/usr/share/quiplark/DedUzed.dat' '$data/Cookies.ini'"
keys "$composer" Return
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window"
check "the window's class is the menu entry's StartupWMClass" "xprop -id '$main' WM_CLASS | grep -q '\"Quiplark\"\$'"
# The Composer writes its list when it closes.
if [[ -n "$offer" ]]; then
  check "the imported fortunes are in the user's folder and listed" \
    "ls '$data'/fortunes/*.dat >/dev/null 2>&1 && grep -q '^$data/fortunes/.*\.dat' '$data/Cookies.ini'"
fi
sleep 0.5
shot 05-first-cookie
keys "$main" Escape
for _ in $(seq 1 100); do kill -0 "$user_pid" 2>/dev/null || break; sleep 0.1; done
check "the program ended on Escape" "! kill -0 $user_pid 2>/dev/null"
user_pid=
check "the autostart entry starts the program by name" \
  "grep -qx 'Exec=quiplark' '$home/.config/autostart/Quiplark.desktop'"
check "... and names it in TryExec, so a desktop skips it once the package is gone" \
  "grep -qx 'TryExec=quiplark' '$home/.config/autostart/Quiplark.desktop'"
check "the update check is off" "grep -q '^\"CheckForUpdates\"=hex:00' '$home/.config/Nookware/Quiplark.reg'"
check "the menu entry names the window's class" \
  "grep -qx 'StartupWMClass=Quiplark' /usr/share/applications/org.nookware.Quiplark.desktop"
check "settings stored in the user's config folder" "[[ -s '$home/.config/Nookware/Quiplark.reg' ]]"
# The checksum pass of the system's collection leaves its marker in the user's cache.
as_user quiplark-cli verify /usr/share/quiplark/DedUzed.dat >/dev/null 2>&1
check "a marker for the system's file goes to the user's cache" \
  "[[ -f '$home/.cache/quiplark/companions/usr/share/quiplark/DedUzed.chk' ]]"
check "the user's files belong to the user" "[[ -z \$(find '$home' ! -uid $uid -print -quit) ]]"
written=$(find /usr -newer "$work/stamp" \( -type f -o -type d \) -print 2>/dev/null | head -5)
check "nothing under /usr was written (${written:-none})" "[[ -z '$written' ]]"

echo "== remove it"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq quiplark >"$work/remove.log" 2>&1 && ok ||
  fail "apt could not remove the package"
installed=
check "the program is gone" "! command -v quiplark >/dev/null && [[ ! -e /usr/share/quiplark ]]"
check "the user's files stay" "[[ -f '$data/Cookies.ini' && -s '$home/.config/Nookware/Quiplark.reg' ]]"

echo "package: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
