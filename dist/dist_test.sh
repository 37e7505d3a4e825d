#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the files an install adds, without building a package: the menu entry and the
# AppStream metadata pass their validators and name this version; the manual pages render
# without a warning and document every command and option quiplark-cli takes; the shell
# completions offer the right words; both programs answer --version without a display.
#
#   dist_test.sh <dist folder> <project version> <quiplark-cli> <quiplark program file> \
#                <built dist folder: the menu entry and metadata with their translations>
set -uo pipefail
dist=$(realpath "$1") version=$2 cli=$(realpath "$3") program=$(realpath "$4") built=$(realpath "$5")
failures=0
fail() { printf 'FAIL: %s\n' "$*"; failures=$((failures + 1)); }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# ---- Menu entry and AppStream metadata -------------------------------------------------------
out=$(desktop-file-validate "$built/org.nookware.Quiplark.desktop" 2>&1) && [[ -z $out ]] ||
  fail "desktop entry: $out"
out=$(appstreamcli validate --no-net --no-color "$built/org.nookware.Quiplark.metainfo.xml" 2>&1) ||
  fail "metainfo: $out"
# Each language of the catalogues names and describes the program in the menu and the software
# centre.
for lang in $(grep -v '^#' "$dist/../po/LINGUAS"); do
  for key in Name GenericName Comment Keywords; do
    grep -q "^$key\[$lang\]=." "$built/org.nookware.Quiplark.desktop" ||
      fail "desktop entry: no $key[$lang]"
  done
  grep -q "<summary xml:lang=\"$lang\">" "$built/org.nookware.Quiplark.metainfo.xml" ||
    fail "metainfo: no $lang summary"
  grep -q "<p xml:lang=\"$lang\">" "$built/org.nookware.Quiplark.metainfo.xml" ||
    fail "metainfo: no $lang description"
done
grep -q "<release version=\"$version\"" "$built/org.nookware.Quiplark.metainfo.xml" ||
  fail "metainfo: no release $version"

# ---- Manual pages ----------------------------------------------------------------------------
for page in quiplark.1 quiplark-cli.1; do
  out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' man --warnings -l "$dist/$page" 2>&1 >/dev/null)
  [[ -z $out ]] || fail "$page renders with warnings: $out"
  grep -q "^\.TH .* \"Quiplark $version\"" "$dist/$page" || fail "$page is not of version $version"
done
manual=$(MANWIDTH=200 man -l "$dist/quiplark-cli.1" 2>/dev/null | sed -n "/^COMMANDS/,/^SEE ALSO/p")
# Every command the program lists, and every option of its usage line, is in the manual and in
# the completion for each shell.
commands=$("$cli" --help | sed -n 's/^  \([a-z][a-z]*\) .*/\1/p')
[[ -n $commands ]] || fail "quiplark-cli --help lists no commands"
for c in $commands; do
  grep -qE "^ {7}$c( |$)" <<<"$manual" || fail "quiplark-cli.1 has no entry for $c"
  options=$("$cli" "$c" --help | head -1 | grep -oE -- '--[a-z-]+')
  for o in $options; do
    grep -q -- "$o" <<<"$manual" || fail "quiplark-cli.1 does not document $c $o"
  done
  for shell in quiplark-cli.bash _quiplark-cli quiplark-cli.fish; do
    grep -qw -- "$c" "$dist/completion/$shell" || fail "$shell does not know $c"
    for o in $options; do
      grep -qwE -- "$o|-l ${o#--}" "$dist/completion/$shell" || fail "$shell does not offer $c $o"
    done
  done
done

# ---- Bash completion -------------------------------------------------------------------------
mkdir -p "$scratch/files/sub" && cd "$scratch/files" || exit 1
touch a.dat b.dev c.txt "my laws.dat" Exclude.ini
# Each case: the command line (the last word is the one completed) and the words expected,
# sorted, space-separated ("" for none); "~" in front means "these among others".
cases=(
  "quiplark-cli se|search"
  "quiplark-cli s|search show signature speedup"
  "quiplark-cli --|--help --no --quiet --version --yes"
  "quiplark-cli --yes --quiet sh|show"
  "quiplark-cli |~compile convert decompress import index info search show signature speedup verify"
  "quiplark-cli show --|--exclude-file --help --install-folder --seed"
  "quiplark-cli search --n|--no-index"
  "quiplark-cli compile --t|--threads --title"
  "quiplark-cli speedup --|--help --threads"
  "quiplark-cli signature --format |fancy html plain rtf"
  "quiplark-cli signature |"
  "quiplark-cli compile --threads |"
  "quiplark-cli info |a.dat my laws.dat sub"
  "quiplark-cli index a.dat |a.dat my laws.dat sub"
  "quiplark-cli compile |a.dat b.dev my laws.dat sub"
  "quiplark-cli show --exclude-file |Exclude.ini sub"
  "quiplark-cli search coffee |"
  "quiplark-cli search coffee -- |a.dat my laws.dat sub"
  "quiplark-cli import |Exclude.ini a.dat b.dev c.txt my laws.dat sub"
  "quiplark-cli import c.txt --each |sub"
)
# shellcheck source=/dev/null
source "$dist/completion/quiplark-cli.bash"
for case in "${cases[@]}"; do
  line=${case%%|*} want=${case#*|}
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _quiplark_cli quiplark-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort -u | paste -sd ' ')
  if [[ $want == "~"* ]]; then
    for w in ${want#\~}; do
      [[ " $got " == *" $w "* ]] || fail "completing '$line': $w missing from '$got'"
    done
  elif [[ $got != "$want" ]]; then
    fail "completing '$line': got '$got', want '$want'"
  fi
done

# zsh: it parses; fish: the same words as bash where fish has no ways of its own.
zsh -n "$dist/completion/_quiplark-cli" || fail "_quiplark-cli does not parse"
fish_cases=(
  "quiplark-cli s|search show signature speedup"
  "quiplark-cli --|--help --no --quiet --version --yes"
  "quiplark-cli search --n|--no-index"
  "quiplark-cli speedup --|--help --threads"
  "quiplark-cli signature --format |fancy html plain rtf"
  "quiplark-cli import c.txt --each |sub/"
)
for case in "${fish_cases[@]}"; do
  line=${case%%|*} want=${case#*|}
  got=$(fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$dist/completion/quiplark-cli.fish" \
    "$line" | cut -f1 | LC_ALL=C sort -u | paste -sd ' ')
  [[ $got == "$want" ]] || fail "fish, completing '$line': got '$got', want '$want'"
done
cd / || exit 1

# ---- --version and --help without a display --------------------------------------------------
for cmd in "$program" "$cli"; do
  name=$(basename "$cmd" | tr 'A-Z' 'a-z')
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$cmd" --version 2>&1)
  [[ $out == "$name $version" ]] || fail "$name --version printed '$out'"
done
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help >"$scratch/help" 2>&1 ||
  fail "quiplark --help failed"
grep -q '^usage: quiplark ' "$scratch/help" || fail "quiplark --help printed no usage"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --frobnicate >"$scratch/out" 2>"$scratch/err"
status=$?
[[ $status -eq 2 && ! -s $scratch/out ]] || fail "quiplark --frobnicate: status $status"
grep -q -- '--frobnicate' "$scratch/err" || fail "quiplark --frobnicate: the message names no argument"

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "all good"
