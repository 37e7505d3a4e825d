#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# quiplark-cli finds the words of scripts written without spaces (Chinese, Japanese, Thai),
# which only ICU's dictionary word breaking cuts out of their lines: with the program linked
# as it ships, ICU's data must reach the breaker. Each query is searched by the block scan, by
# a first search that makes the word index on the worker threads, and by the warm index.
# With fortunes-zh installed, the same over the Tang poems.
set -u
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work
passed=0 failed=0
source "$(dirname "$0")/checks.sh"

printf '%s\n%%%%\n' '举头望明月，低头思故乡。' '東京に行きます。' '朝はコーヒーを飲む' '明天再说' \
  'ภาษาไทยง่ายนิดเดียว' >"$work/cjk.dev"
"$cli" --quiet compile "$work/cjk.dev" "$work/cjk.dat" || { echo "FAIL: compile"; exit 1; }

# query, the cookie numbers it must find ("" for none)
cases=(
  "明月|1"          # inside a line of five characters
  "举头 明月|1"     # two words of one line
  "故乡|1"
  "東京|2"          # Han before Hiragana
  "コーヒー|3"      # Katakana between Hiragana
  "ภาษา|5"          # Thai
  "ไทย|5"
  "明|"             # a character of a word is not the word
  "明天 明月|"
)
for mode in scan cold warm; do
  case $mode in
    scan) opts=(--no-index) ;;
    cold) opts=(); rm -rf "$work/cache" ;;
    warm) opts=() ;;
  esac
  for c in "${cases[@]}"; do
    query=${c%%|*} want=${c#*|}
    read -r -a words <<<"$query"
    if [[ -z $want ]]; then
      XDG_CACHE_HOME=$work/cache check "$mode: $query finds nothing" 1 \
        "$cli" search "${opts[@]}" "${words[@]}" -- "$work/cjk.dat"
      continue
    fi
    XDG_CACHE_HOME=$work/cache check "$mode: $query" 0 "$cli" search "${opts[@]}" "${words[@]}" -- "$work/cjk.dat"
    got=$(cut -f2 "$work/out" | paste -sd' ')
    if [[ $got == "$want" ]]; then passed=$((passed + 1)); else
      failed=$((failed + 1)); echo "FAIL: $mode: $query found cookies '$got', wanted '$want'"; fi
  done
done

# The Tang poems: lines of five and seven characters, so that a word of two is found only when
# the breaker cuts it out; the index and the block scan agree.
tang=/usr/share/games/fortunes/tang300
if [[ -f $tang ]]; then
  sed 's/^%$/%%/' "$tang" >"$work/tang.dev"
  "$cli" --quiet compile "$work/tang.dev" "$work/tang.dat" || { echo "FAIL: compile tang300"; exit 1; }
  for word in 明月 故乡 春风 白云; do
    XDG_CACHE_HOME=$work/cache check "tang300: $word by the block scan" 0 "$cli" search --no-index "$word" -- "$work/tang.dat"
    cp "$work/out" "$work/scan"
    XDG_CACHE_HOME=$work/cache check "tang300: $word by the index" 0 "$cli" search "$word" -- "$work/tang.dat"
    ok "tang300: $word: index and block scan agree" cmp "$work/scan" "$work/out"
  done
fi

echo "word breaker: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
