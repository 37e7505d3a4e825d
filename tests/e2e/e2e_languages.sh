#!/usr/bin/env bash
# The desktop program in German and in Russian as a new user of either meets it: the first
# start (font chooser, the two questions, the Composer's welcome), every configuration page,
# a search with its results window and the Composer, each window found by its translated title,
# with screenshots of each. LANGS picks other languages (e.g. LANGS="fr es" or the
# pseudo-translation "xx").
#   tests/e2e/e2e_languages.sh STAGE SHOTS CLI
set -u
source "$(dirname "$0")/lib.sh"

# The translation of an English text in language $lang, as the program's catalogue has it.
t() { LANG=C.UTF-8 LANGUAGE=$lang TEXTDOMAINDIR=$work/install/locale gettext -d quiplark -- "$1"; }
# A window title as a pattern for wait_window: the text, regular-expression characters escaped.
title() { printf '^%s$' "$(t "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g')"; }
# The underlined letter of a translated caption, as xdotool names the key.
letter() {
  local c
  c=$(t "$1" | LC_ALL=C.UTF-8 sed -n 's/.*&\([^&]\).*/\1/p')
  LC_ALL=C.UTF-8 python3 -c 'import sys; c = sys.argv[1].lower(); print(c if c.isascii() else "U%04X" % ord(c))' "$c"
}
for lang in ${LANGS:-de ru}; do
  case $lang in
    de) locale=de_DE.UTF-8 word=time ;;
    ru) locale=ru_RU.UTF-8 word=time ;;
    fr) locale=fr_FR.UTF-8 word=time ;;
    es) locale=es_ES.UTF-8 word=time ;;
    *) locale=C.UTF-8 word=time; export LANGUAGE=$lang ;;
  esac
  echo "== $lang: the first start"
  export LANG=$locale
  rm -rf "$XDG_CONFIG_HOME" "$work/install/Cookies.ini" "$HOME/.local"
  mkdir -p "$shots/$lang"
  shot_as() { shot "$lang/$1"; }
  start
  font=$(wait_window "$(title "Font - Quiplark")") && ok || fail "$lang: no translated font chooser"
  check "$lang: the font chooser's title is translated" "[[ '$(t "Font - Quiplark")' != 'Font - Quiplark' ]]"
  sleep 0.5
  shot_as 01-font-chooser
  keys "$font" Return
  question=$(wait_window "^Quiplark$") && ok || fail "$lang: no update question"
  sleep 0.3
  shot_as 02-update-question
  keys "$question" Escape
  question=$(wait_window "^Quiplark$") && ok || fail "$lang: no autorun question"
  shot_as 03-autorun-question
  keys "$question" Escape
  composer=$(wait_window "$(title "Composer - Quiplark")") && ok || fail "$lang: no Composer on first start"
  sleep 1
  shot_as 04-composer-welcome
  keys "$composer" Return
  main=$(wait_window "^Quiplark v2\.60") && ok || fail "$lang: no main window"
  sleep 0.5
  shot_as 05-main

  echo "== $lang: every configuration page"
  keys "$main" c
  config=$(wait_window "$(title "Configuration - Quiplark")") && ok || fail "$lang: no configuration"
  xdotool windowmove "$config" 100 60
  for page in 1 2 3 4 5 6 7; do
    sleep 0.4
    shot_as "06-config-$page"
    keys "$config" ctrl+Tab
  done
  keys "$config" Escape
  wait_gone "$(title "Configuration - Quiplark")" && ok || fail "$lang: the configuration stayed"

  echo "== $lang: a search and its results"
  keys "$main" f
  search=$(wait_window "$(title "Search for cookies - Quiplark")") && ok || fail "$lang: no search dialog"
  xdotool type --delay 30 "$word"
  sleep 0.3
  shot_as 07-search
  keys "$search" "alt+$(letter "Find &All")"
  # The results window is named after the hit it shows: the title up to the file's number.
  results=$(wait_window "^$(t "Search Results - File #%1, Cookie #%2 - Quiplark" | sed 's/%1.*//; s/[][\.*^$+?(){}|]/\\&/g')") &&
    ok || fail "$lang: Find All showed no translated results window"
  sleep 0.5
  shot_as 08-results
  [[ -n ${results:-} ]] && keys "$results" Escape
  search=$(wait_window "$(title "Search for cookies - Quiplark")") && keys "$search" Escape

  echo "== $lang: the Composer"
  keys "$main" m
  composer=$(wait_window "$(title "Composer - Quiplark")") && ok || fail "$lang: m opened no Composer"
  sleep 0.5
  shot_as 09-composer
  keys "$composer" Escape
  wait_gone "$(title "Composer - Quiplark")" || fail "$lang: the Composer stayed"
  keys "$main" Escape
  wait_ended || fail "$lang: the program did not end"
  unset LANGUAGE
done

echo "e2e_languages: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
