#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The command line on an account that has never started the desktop program, in both
# layouts: show, search and signature read the collection a new user's first start would
# list, without writing anything but what the command makes by nature. Then the manual's
# mutt lines, in a real mutt: the signature stands once, after one "-- " line, without CR.
#   tests/cli/fresh_account_test.sh CLI MANPAGE
set -u
cli=$(realpath "$1")
manpage=$(realpath "$2")  # the manual whose mutt lines are tried
work=$(mktemp -d)
trap '[[ -n "${KEEP:-}" ]] && echo "kept $work" || rm -rf "$work"' EXIT
export TMPDIR=$work
passed=0 failed=0
source "$(dirname "$0")/checks.sh"

# The default collection: a few cookies, one of them of two lines.
printf 'The cat sat on the mat.\n%%%%\nTwo lines:\nthe second one.\n%%%%\nA dog barked.\n%%%%\n' >"$work/small.dev"
"$cli" --quiet compile "$work/small.dev" "$work/DedUzed.dat" || { echo "FAIL: compile"; exit 1; }

# A system install as a package lays it out: the command in <prefix>/bin, the collection in
# <prefix>/share/quiplark. A portable install folder: everything in one folder.
sys=$work/sys
mkdir -p "$sys/bin" "$sys/share/quiplark/Skins/-Default-"
cp "$cli" "$sys/bin/quiplark-cli"
cp "$work/DedUzed.dat" "$sys/share/quiplark/"
: >"$sys/share/quiplark/Skins/-Default-/ColorA.txt"
portable=$work/portable
mkdir -p "$portable/Skins/-Default-"
cp "$cli" "$portable/quiplark-cli"
cp "$work/DedUzed.dat" "$portable/"
: >"$portable/Skins/-Default-/ColorA.txt"

# A new account: an empty home, nothing of the program's in the environment.
fresh() {
  rm -rf "$work/home" && mkdir -p "$work/home"
  export HOME=$work/home XDG_DATA_DIRS=$sys/share
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
}
# What the commands left in the home: caches only (the search's word index, checksum markers).
home_untouched() { [[ -z $(find "$HOME" -mindepth 1 -not -path "$HOME/.cache" -not -path "$HOME/.cache/*" -print -quit) ]]; }

echo "== system install, fresh account"
fresh
q=$sys/bin/quiplark-cli
check "show" 0 "$q" show
expect "a cookie of the system's collection" "$work/out" "cat sat\|Two lines\|dog barked"
check "search" 0 "$q" search dog
expect "the hit names the system's collection" "$work/out" "^$sys/share/quiplark/DedUzed.dat"
check "signature to standard output" 0 "$q" signature --format plain --out -
expect "the signature's separator" "$work/out" "^-- $"
ok "no CR on standard output" bash -c '! grep -q $'"'"'\r'"'"' "$1"' _ "$work/out"
for format in rtf fancy html; do
  check "signature $format" 0 "$q" signature --format $format --out -
done
expect "the HTML from the built-in template" "$work/out" "^<HTML>$"
ok "nothing written in the home but caches" home_untouched
ok "the system's folder is left as it was" bash -c '[[ $(ls "$1") == "DedUzed.dat"$'"'"'\n'"'"'"Skins" ]]' _ "$sys/share/quiplark"
check "a signature file is what the command writes" 0 "$q" signature --format plain --out "$work/sig.txt"
ok "the file has CR LF line ends" bash -c '[[ $(head -c 7 "$1" | od -An -c | tr -d " ") == "\r\n--\r\n" ]]' _ "$work/sig.txt"
check "the system's data folder as the install folder" 0 "$q" show --install-folder "$sys/share/quiplark"
check "... for search" 0 "$q" search --install-folder "$sys/share/quiplark" cat
check "... for a signature" 0 "$q" signature --install-folder "$sys/share/quiplark" --format html --out -
ok "... which writes no template there" test ! -e "$sys/share/quiplark/tmplSign.htm"
ok "still nothing in the home but caches" home_untouched
# Once the desktop program has written a list, it counts, also when it names other files.
mkdir -p "$HOME/.local/share/quiplark"
"$q" --quiet compile "$work/small.dev" "$work/mine.dat"
printf '%s =1\r\n' "$work/mine.dat" >"$HOME/.local/share/quiplark/Cookies.ini"
check "the user's own list" 0 "$q" search dog
expect "its file is searched" "$work/out" "^$work/mine.dat"

echo "== portable install folder, fresh account"
fresh
check "show in the install folder" 0 bash -c 'cd "$1" && exec ./quiplark-cli show' _ "$portable"
expect "a cookie" "$work/out" "cat sat\|Two lines\|dog barked"
check "show --install-folder" 0 "$portable/quiplark-cli" show --install-folder "$portable"
check "search --install-folder" 0 "$portable/quiplark-cli" search --install-folder "$portable" dog
check "signature --install-folder" 0 "$portable/quiplark-cli" signature --install-folder "$portable" --format rtf --out -
ok "nothing in the home but caches" home_untouched
mkdir -p "$work/empty"
check "a folder with neither a list nor the collection" 1 "$portable/quiplark-cli" show --install-folder "$work/empty"
expect "says what is missing" "$work/err" "Cookies.ini: no such file, and no default collection $work/empty/DedUzed.dat"
check "... for search" 2 "$portable/quiplark-cli" search --install-folder "$work/empty" dog
check "... for a signature" 1 "$portable/quiplark-cli" signature --install-folder "$work/empty" --out -
expect "... says so too" "$work/err" "no default collection"

# The manual's mutt lines, as written, in a real mutt. Mutt adds no signature in batch mode
# (-b, or a body on standard input), so it runs as a user runs it, on a terminal of its own
# (script), answering its To and Subject prompts and sending from the compose menu. The
# message goes to a sendmail that keeps it.
mutt_signature() {  # mutt_signature LAYOUT-BIN-FOLDER SENT
  local bin=$1 sent=$2 screen=$work/screen.txt muttrc=$work/muttrc
  local manual
  manual=$(sed -n '/^\.BR mutt (1),/,/^\.EE/p' "$manpage" | grep '^set ' | sed 's/\\-/-/g')
  {
    printf 'set sendmail="%s" folder="%s"\nset from="me@example.com" use_from=yes\n' "$work/keep.sh" "$work"
    printf 'set editor="%s" record="" copy=no abort_unmodified=no\nunset askcc askbcc\n' "$work/editor.sh"
    printf '%s\n' "$manual"
  } >"$muttrc"
  printf '#!/bin/sh\ncat >"%s"\n' "$sent" >"$work/keep.sh"
  printf '#!/bin/sh\n{ echo "Hello there."; cat "$1"; } >"$1.new" && mv "$1.new" "$1"\n' >"$work/editor.sh"
  chmod +x "$work/keep.sh" "$work/editor.sh"
  rm -f "$sent" "$screen"
  # Keys go in when the screen asks for them.
  (
    for want in "To: " "Subject: " "y:Send"; do
      for _ in $(seq 1 100); do grep -q "$want" "$screen" 2>/dev/null && break; sleep 0.1; done
      sleep 0.2
      case $want in y:*) printf y ;; *) printf '\r' ;; esac
    done
    for _ in $(seq 1 100); do [[ -s "$sent" ]] && break; sleep 0.1; done
  ) | PATH="$bin:/usr/bin:/bin" TERM=xterm timeout 30 script -qfc \
    "mutt -n -F '$muttrc' -s 'A test' you@example.com" "$screen" >/dev/null 2>&1
  [[ -s "$sent" ]]
}
mutt_checks() {  # mutt_checks NAME SENT
  local name=$1 sent=$2
  ok "$name: mutt sent the message" test -s "$sent"
  ok "$name: no CR in the body" bash -c '! sed "1,/^\$/d" "$1" | grep -q $'"'"'\r'"'"'' _ "$sent"
  ok "$name: one \"-- \" line" bash -c '[[ $(sed "1,/^\$/d" "$1" | grep -c "^-- \$") -eq 1 ]]' _ "$sent"
  ok "$name: the signature follows it once" bash -c '
    b=$(sed "1,/^\$/d" "$1")
    after=$(sed -n "/^-- \$/,\$p" <<<"$b" | sed 1d)
    [[ $(grep -c "^Hello there.\$" <<<"$b") -eq 1 && $(grep -c "contact information here" <<<"$after") -eq 1 &&
       $(grep -cE "cat sat|Two lines|dog barked" <<<"$after") -eq 1 ]]' _ "$sent"
}
if command -v mutt >/dev/null && command -v script >/dev/null; then
  echo "== mutt, system install, fresh account"
  fresh
  mutt_signature "$sys/bin" "$work/sent-system.txt"
  mutt_checks "system install" "$work/sent-system.txt"
  echo "== mutt, portable install folder"
  fresh
  # A portable command reads the install folder the settings name, else the current one.
  (cd "$portable" && mutt_signature "$portable" "$work/sent-portable.txt")
  mutt_checks "portable" "$work/sent-portable.txt"
else
  failed=$((failed + 1)); echo "FAIL: mutt and script are needed (scripts/bootstrap installs them)"
fi

echo "fresh account: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
