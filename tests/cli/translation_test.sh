#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The command line in another language: under a pseudo-translation ("xx": accented letters in
# brackets) its usage text, a command's --help and its messages come out translated, while the
# lines scripts read (search hits, info) keep their form; under LANG=C every text is the
# English one, byte for byte.
#
#   translation_test.sh QUIPLARK-CLI SOURCE-ROOT
set -u
cli_built=$1
root=$2
for tool in xgettext msgen msgfilter msgfmt python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work XDG_CACHE_HOME=$work/cache
unset LANGUAGE LC_ALL LC_MESSAGES
passed=0 failed=0
source "$(dirname "$0")/checks.sh"

# A copy of the program with the pseudo catalogue in its own locale folder, as a portable
# install has it; the build tree's catalogues stay as they are.
mkdir -p "$work/build/cli" "$work/build/stage"
cp "$cli_built" "$work/build/cli/quiplark-cli"
cli=$work/build/cli/quiplark-cli
"$root/tests/i18n/pseudo.sh" "$work/build" 2>"$work/pseudo.log" ||
  { echo "FAIL: the pseudo catalogue was not built:"; cat "$work/pseudo.log"; exit 1; }

same() {  # same NAME FILE EXPECTED-TEXT-ON-STDIN
  if cmp -s "$2" -; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL: $1: not the English text:"; diff - "$2" | sed 's/^/  | /'; fi
}
lacks() {  # lacks NAME FILE FIXED-TEXT
  if ! grep -qF -- "$3" "$2"; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL: $1: '$3' still in $2:"; sed 's/^/  | /' "$2"; fi
}
printf 'The cat sat.\n%%%%\nA dog barked.\n%%%%\n' >"$work/two.dev"
# Texts of the search, the import and the signature, each with a value inside: a cookie file
# whose only block is damaged, a fortune file with a cookie no Dev file can hold beside an empty
# one, and a signature into a folder that does not exist.
"$cli" --quiet compile "$work/two.dev" "$work/whole.dat" || { echo "FAIL: compile"; exit 1; }
damage_first_block "$work/whole.dat" "$work/dmg.dat"
printf 'A fine one.\n%%\n%%%%\n%%\n' >"$work/unfit.txt"
: >"$work/empty.txt"
mkdir -p "$work/inst"
printf '%s\r\n' "$work/whole.dat" >"$work/inst/Cookies.ini"
export XDG_CONFIG_HOME=$work/config

# --- English under the C locale, byte for byte ---------------------------------------------
export LANG=C
check "C: --help" 0 "$cli" --help
same "C: usage" "$work/out" <<'TEXT'
usage: quiplark-cli [--yes | --no] [--quiet] COMMAND [ARGS]
       quiplark-cli --help | --version

Commands:
  show [--install-folder DIR] [--exclude-file FILE] [--seed N] [DAT...]
  compile [--threads N] [--title T] [--description D] [--version V] [--comment C] DEV DAT
  decompress [--threads N] DAT DEV
  speedup [--threads N] DAT
  verify DAT
  info DAT
  convert DAT
  search [--any] [--full] [--no-index] [--threads N] [--install-folder DIR] [--exclude-file FILE] WORDS -- [DAT...]
  index [--threads N] DAT...
  import [--skip-unfit] [tag options] [--threads N] FORTUNEFILE... {DAT | --each DIR}
  signature [--format plain|rtf|html|fancy] [--out FILE] [--install-folder DIR]

--yes / --no answer the questions the engine asks (default: ask at the
terminal, or No without one). 'quiplark-cli COMMAND --help' tells more.
Exit status: 0 success, 1 refused or failed, 2 usage error.
TEXT
check "C: compile --help" 0 "$cli" compile --help
same "C: compile help" "$work/out" <<'TEXT'
usage: quiplark-cli compile [--threads N] [--title T] [--description D] [--version V] [--comment C] DEV DAT

Compiles the Dev file DEV (cookies ended by %% lines) into the cookie file DAT.
The tag info is the compiler's own unless the options give other texts.
--threads N compresses on N threads (0, the default: one per CPU this process may use).

Tag options: --title, --description, --version and --comment set the tag info of the
new file (at most 49, 127, 19 and 63 bytes); fields not given keep the compiler's texts.
When SOURCE_DATE_EPOCH is set, its value (seconds since 1970) is the creation date written.
TEXT
check "C: bad thread count" 2 "$cli" compile --threads x a b
same "C: usage error" "$work/err" <<'TEXT'
quiplark-cli: bad thread count x
usage: quiplark-cli compile [--threads N] [--title T] [--description D] [--version V] [--comment C] DEV DAT
TEXT
check "C: compile" 0 "$cli" compile "$work/two.dev" "$work/two.dat"
same "C: compile count" "$work/err" <<<"$work/two.dat: 2 cookies"
check "C: verify" 0 "$cli" verify "$work/two.dat"
same "C: checksum" "$work/out" <<<"$work/two.dat: checksum OK"
check "C: search" 0 "$cli" search cat -- "$work/two.dat"
cp "$work/out" "$work/search.C"
check "C: info" 0 "$cli" info "$work/two.dat"
sed '/^Created:/d' "$work/out" >"$work/info.C"
check "C: search a damaged file" 2 "$cli" search --no-index cat -- "$work/dmg.dat"
same "C: damaged file" "$work/err" <<TEXT
warning: The cookie file
$work/dmg.dat
is damaged: cookie 1 cannot be read.
TEXT
check "C: import" 0 "$cli" import --skip-unfit "$work/unfit.txt" "$work/empty.txt" "$work/unfit.dat"
same "C: import notes" "$work/err" <<TEXT
quiplark-cli: $work/empty.txt: note: skipped, an empty file
quiplark-cli: $work/unfit.txt: cookie 2 (line 3) left out: line 3 holds only %%, which ends a cookie in a Dev file
$work/unfit.dat: 1 cookies from $work/unfit.txt
TEXT
check "C: signature" 1 "$cli" signature --install-folder "$work/inst" --out "$work/missing/sig.txt"
same "C: signature refusal" "$work/err" <<<"quiplark-cli: $work/missing/sig.txt: the signature file cannot be created there"

# --- the pseudo-translation ----------------------------------------------------------------
export LANG=C.UTF-8 LANGUAGE=xx
check "xx: --help" 0 "$cli" --help
expect "xx: usage translated" "$work/out" '^⟦úšáĝé: ǫúíþĺáŕķ-çĺí \[--ýéš | --ñó\]'
expect "xx: command usage lines translated" "$work/out" '^  ⟦çóɱþíĺé \[--ŧĥŕéáđš Ñ\]'
lacks "xx: no English usage" "$work/out" "Exit status: 0 success"
check "xx: compile --help" 0 "$cli" compile --help
expect "xx: command help translated" "$work/out" '^⟦Çóɱþíĺéš ŧĥé Đéʋ ƒíĺé ĐÉṼ (çóóķíéš éñđéđ ƀý %% ĺíñéš)'
expect "xx: tag options translated" "$work/out" '^⟦Ŧáĝ óþŧíóñš:'
lacks "xx: no English help" "$work/out" "compresses on N threads"
check "xx: bad thread count" 2 "$cli" compile --threads x a b
expect "xx: error translated, value kept" "$work/err" '^quiplark-cli: ⟦ƀáđ ŧĥŕéáđ çóúñŧ x~*⟧$'
lacks "xx: no English error" "$work/err" "bad thread count"
check "xx: no command" 2 "$cli"
expect "xx: no command translated" "$work/err" '^quiplark-cli: ⟦ñó çóɱɱáñđ ĝíʋéñ~*⟧$'
check "xx: compile" 0 "$cli" compile "$work/two.dev" "$work/two.dat"
expect "xx: count translated" "$work/err" "^⟦$work/two.dat: 2 çóóķíéš~*⟧$"
check "xx: import refusal" 2 "$cli" import --title "$(printf 'x%.0s' {1..60})" a.txt b.dat
expect "xx: plural form with its numbers" "$work/err" '^quiplark-cli: ⟦--title íš 60 ƀýŧéš ĺóñĝ; íŧ ɱáý ƀé áŧ ɱóšŧ 49~*⟧$'
# The engine's own texts: a file access reason and the fatal error table.
check "xx: missing file" 1 "$cli" verify "$work/missing.dat"
expect "xx: access reason translated" "$work/err" "^quiplark-cli: $work/missing.dat: ⟦ñó šúçĥ ƒíĺé~*⟧$"
head -c 400 /dev/zero | tr '\0' x >"$work/not.dat"
check "xx: not a cookie file" 1 "$cli" info "$work/not.dat"
expect "xx: fatal error text translated" "$work/err" "^quiplark-cli: $work/not.dat: ⟦Çóúĺđñ'ŧ íđéñŧíƒý đáŧá ƒíĺé.~*⟧$"
# The search's, the import's and the signature's texts, each around its values.
check "xx: search a damaged file" 2 "$cli" search --no-index cat -- "$work/dmg.dat"
expect "xx: warning word translated" "$work/err" '^⟦ŵáŕñíñĝ: ~*⟧'
expect "xx: damaged file translated" "$work/err" '^íš đáɱáĝéđ: çóóķíé 1 çáññóŧ ƀé ŕéáđ.~*⟧$'
expect "xx: damaged file's path kept" "$work/err" "^$work/dmg.dat\$"
lacks "xx: no English search message" "$work/err" "is damaged"
check "xx: import" 0 "$cli" import --skip-unfit "$work/unfit.txt" "$work/empty.txt" "$work/unfit.dat"
expect "xx: why a file is skipped" "$work/err" "$work/empty.txt: ñóŧé: šķíþþéđ, ⟦áñ éɱþŧý ƒíĺé~*⟧"
expect "xx: why a cookie is left out" "$work/err" '⟦ĺíñé 3 ĥóĺđš óñĺý %%, ŵĥíçĥ éñđš á çóóķíé íñ á Đéʋ ƒíĺé~*⟧'
lacks "xx: no English import reason" "$work/err" "holds only"
check "xx: signature" 1 "$cli" signature --install-folder "$work/inst" --out "$work/missing/sig.txt"
expect "xx: signature refusal translated" "$work/err" "^quiplark-cli: $work/missing/sig.txt: ⟦ŧĥé šíĝñáŧúŕé ƒíĺé çáññóŧ ƀé çŕéáŧéđ ŧĥéŕé~*⟧$"
# What scripts read keeps its form.
check "xx: search" 0 "$cli" search cat -- "$work/two.dat"
same "xx: search lines as in C" "$work/out" <"$work/search.C"
check "xx: info" 0 "$cli" info "$work/two.dat"
sed -i '/^Created:/d' "$work/out"
same "xx: info as in C" "$work/out" <"$work/info.C"

# --- German, from the catalogue the build made --------------------------------------------
# A German desktop whether or not de_DE.UTF-8 was generated on this machine. Each message is
# compared with its translation in the catalogue, so the test follows the translators' words.
shipped=$(dirname "$cli_built")/locale/de/LC_MESSAGES/quiplark.mo
if [[ -s $shipped ]]; then
  mkdir -p "$work/build/cli/locale/de/LC_MESSAGES"
  cp "$shipped" "$work/build/cli/locale/de/LC_MESSAGES/"
  de() { LANG=C.UTF-8 LANGUAGE=de TEXTDOMAINDIR=$work/build/cli/locale gettext -d quiplark -- "$1"; }
  den() { LANG=C.UTF-8 LANGUAGE=de TEXTDOMAINDIR=$work/build/cli/locale ngettext -e -d quiplark -- "$1" "$2" "$3"; }
  de_sep() { LANG=C.UTF-8 LANGUAGE=de TEXTDOMAINDIR=$work/build/cli/locale gettext -d quiplark -c "digit group separator" -- ","; }
  translated() {  # translated NAME ENGLISH: the catalogue has a German text for it
    if [[ $(de "$2") != "$2" ]]; then passed=$((passed + 1)); else
      failed=$((failed + 1)); echo "FAIL: $1: no German for \"$2\""; fi
  }
  has() {  # has NAME FILE FIXED-TEXT
    if grep -qF -- "$3" "$2"; then passed=$((passed + 1)); else
      failed=$((failed + 1)); echo "FAIL: $1: '$3' not in $2:"; sed 's/^/  | /' "$2"; fi
  }
  unset LANGUAGE
  export LANG=de_DE.UTF-8
  check "de: --help" 0 "$cli" --help
  usage=$'usage: quiplark-cli [--yes | --no] [--quiet] COMMAND [ARGS]\n       quiplark-cli --help | --version\n\nCommands:\n'
  translated "de: usage" "$usage"
  has "de: usage in German" "$work/out" "$(de "$usage" | tail -n 2 | head -n 1)"
  lacks "de: no English usage" "$work/out" "Exit status: 0 success"
  check "de: bad thread count" 2 "$cli" compile --threads x a b
  translated "de: thread count message" "bad thread count %s"
  has "de: error in German, value kept" "$work/err" "quiplark-cli: $(printf "$(de "bad thread count %s")" x)"
  check "de: missing file" 1 "$cli" verify "$work/missing.dat"
  translated "de: access reason" "no such file"
  has "de: access reason in German" "$work/err" "$work/missing.dat: $(de "no such file")"
  check "de: compile" 0 "$cli" compile "$work/two.dev" "$work/two.dat"
  has "de: count in its German plural form" "$work/err" \
    "$(printf "$(den '%s: %lu cookies\n' '%s: %lu cookies\n' 2)" "$work/two.dat" 2)"
  # Numbers in the import's reasons take German digit groups.
  { printf 'Short.\n%%\n'; head -c 2500 /dev/zero | tr '\0' a; printf '\n%%\n'; } >"$work/long.txt"
  check "de: import a long line" 0 "$cli" import --skip-unfit "$work/long.txt" "$work/long.dat"
  has "de: digit groups" "$work/err" "2$(de_sep)500"
  has "de: digit groups of the limit" "$work/err" "1$(de_sep)999"
  check "de: search" 0 "$cli" search cat -- "$work/two.dat"
  same "de: search lines as in C" "$work/out" <"$work/search.C"
  # A catalogue that is cut short or is noise leaves the English texts, without a word more.
  for damage in cut noise; do
    if [[ $damage == cut ]]; then head -c 2000 "$shipped" >"$work/build/cli/locale/de/LC_MESSAGES/quiplark.mo"
    else head -c 4 "$shipped" >"$work/build/cli/locale/de/LC_MESSAGES/quiplark.mo"; head -c 3000 /dev/urandom >>"$work/build/cli/locale/de/LC_MESSAGES/quiplark.mo"; fi
    check "de, $damage catalogue: bad thread count" 2 "$cli" compile --threads x a b
    same "de, $damage catalogue: English" "$work/err" <<'TEXT'
quiplark-cli: bad thread count x
usage: quiplark-cli compile [--threads N] [--title T] [--description D] [--version V] [--comment C] DEV DAT
TEXT
  done
else
  failed=$((failed + 1)); echo "FAIL: no German catalogue at $shipped"
fi

echo "translation: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
