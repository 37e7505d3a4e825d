#!/usr/bin/env bash
# quiplark-cli search as a user runs it: its output, its exit codes, and the same hits with
# and without speedup files.
set -u
cli=$1
dev=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work
export XDG_CACHE_HOME=$work/cache
passed=0 failed=0
source "$(dirname "$0")/checks.sh"
tab=$'\t'

same() {  # same NAME FILE EXPECTED-TEXT
  if [[ "$(cat "$2")" == "$3" ]]; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL: $1: got"; sed 's/^/  | /' "$2"; echo "  wanted"; echo "$3" | sed 's/^/  | /'; fi
}

mkdir -p "$work/install"
printf 'The cat sat.\n%%%%\nA dog barked\nat the cat!\n%%%%\nNothing here.\n%%%%\n' >"$work/three.dev"
"$cli" --quiet compile "$work/three.dev" "$work/install/three.dat" || { echo "FAIL: compile"; exit 1; }
three=$work/install/three.dat

check "one word" 0 "$cli" search cat -- "$three"
same "one word lines" "$work/out" "$three${tab}1${tab}The cat sat. ...
$three${tab}2${tab}A dog barked at the cat! ..."
check "all words" 0 "$cli" search DOG cat -- "$three"
same "all words line" "$work/out" "$three${tab}2${tab}A dog barked at the cat! ..."
check "nothing found" 1 "$cli" search dog sat -- "$three"
[[ ! -s "$work/out" ]] && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: printed for no hit"; }
check "any word" 0 "$cli" search --any dog sat -- "$three"
[[ $(wc -l <"$work/out") -eq 2 ]] && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: --any lines"; }
check "digits never match" 1 "$cli" search 2001 -- "$three"
check "words not UTF-8" 2 "$cli" search $'caf\xe9' -- "$three"
expect "not UTF-8 message" "$work/err" "is not UTF-8"
printf 'Das M\xc3\xa4dchen sagte \xc2\xbbGr\xc3\xbc\xc3\x9f Gott\xc2\xab.\n%%%%\nIn voller GR\xc3\x96SSE\n%%%%\n' >"$work/de.dev"
"$cli" --quiet compile "$work/de.dev" "$work/de.dat" >/dev/null
check "folded words" 0 "$cli" search M$'\xc3\x84'DCHEN gott -- "$work/de.dat"
expect "folded words: the cookie" "$work/out" "Gott"
check "sharp s" 0 "$cli" search gr$'\xc3\xb6\xc3\x9f'e -- "$work/de.dat"
expect "sharp s: the cookie" "$work/out" "GR"
check "no words: every cookie" 0 "$cli" search "" -- "$three"
[[ $(wc -l <"$work/out") -eq 3 ]] && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: empty query lines"; }

# --full prints a Dev file of the hits, which compiles again.
check "full" 0 "$cli" search --full cat -- "$three"
same "full text" "$work/out" "The cat sat.
%%
A dog barked
at the cat!
%%"
cp "$work/out" "$work/hits.dev"
check "full output compiles" 0 "$cli" compile "$work/hits.dev" "$work/hits.dat"
expect "two cookies" "$work/err" "2 cookies"

# Without DAT, the files of Cookies.ini in the install folder; an exclusion list leaves some out.
printf '%s =1\r\n' "$three" >"$work/install/Cookies.ini"
check "install folder" 0 "$cli" search --install-folder "$work/install" cat
same "install folder lines" "$work/out" "$three${tab}1${tab}The cat sat. ...
$three${tab}2${tab}A dog barked at the cat! ..."
printf 'ExcludeWord-sat\r\n' >"$work/ex.ini"
check "excluded" 0 "$cli" search --exclude-file "$work/ex.ini" cat -- "$three"
same "excluded lines" "$work/out" "$three${tab}2${tab}A dog barked at the cat! ..."
check "all excluded" 1 "$cli" search --exclude-file "$work/ex.ini" sat -- "$three"
check "no Cookies.ini" 2 "$cli" search --install-folder "$work" cat
# A list of more than 200 files: the first 200 are searched, and one line says how many are not.
mkdir -p "$work/long"
printf 'A zebra.\n%%%%\n' >"$work/zebra.dev"
"$cli" --quiet compile "$work/zebra.dev" "$work/zebra.dat" || { echo "FAIL: compile zebra"; exit 1; }
for i in $(seq 1 203); do
  f=$work/long/c$i.dat
  if ((i <= 200)); then cp "$three" "$f"; else cp "$work/zebra.dat" "$f"; fi
  printf '%s =1\r\n' "$f"
done >"$work/long/Cookies.ini"
check "long list, past the 200th" 1 "$cli" search --install-folder "$work/long" zebra
same "long list message" "$work/err" "quiplark-cli: $work/long/Cookies.ini lists 203 cookie files; the 3 after the 200th are not searched"
check "long list, the first 200" 0 "$cli" search --install-folder "$work/long" sat
[[ $(wc -l <"$work/out") -eq 200 ]] && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: long list hits"; }
head -200 "$work/long/Cookies.ini" >"$work/long/two-hundred" && mv "$work/long/two-hundred" "$work/long/Cookies.ini"
check "a list of 200" 0 "$cli" search --install-folder "$work/long" sat
[[ ! -s "$work/err" ]] && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: a list of 200 gives a message"; }
check "missing exclusion list" 2 "$cli" search --exclude-file "$work/none.ini" cat -- "$three"

# The same hits through a speedup file, also one cut short.
"$cli" --quiet compile "$dev" "$work/d.dat" 2>/dev/null || { echo "FAIL: compile $dev"; exit 1; }
queries=("the" "law" "a a" "--any time money" "--full the world")
for i in "${!queries[@]}"; do
  # shellcheck disable=SC2086
  "$cli" search ${queries[$i]} -- "$work/d.dat" "$three" >"$work/plain.$i" 2>&1
  # The blocks decoded on one thread give the same, byte for byte (the file several times
  # over, so that the files after one are read ahead too).
  # shellcheck disable=SC2086
  "$cli" search --threads 1 ${queries[$i]} -- "$work/d.dat" "$three" "$work/d.dat" >"$work/one" 2>&1
  # shellcheck disable=SC2086
  "$cli" search --threads 8 ${queries[$i]} -- "$work/d.dat" "$three" "$work/d.dat" >"$work/many" 2>&1
  if [[ -s "$work/one" ]] && cmp -s "$work/one" "$work/many"; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL: [${queries[$i]}] differs on one thread"; diff "$work/one" "$work/many" | head -5; fi
done
check "speedup" 0 "$cli" --yes --quiet speedup "$work/d.dat"
cp "$work/d.idx" "$work/whole.idx"
for variant in whole cut; do
  [[ $variant == cut ]] && head -c $(($(stat -c %s "$work/whole.idx") / 3)) "$work/whole.idx" >"$work/d.idx"
  for i in "${!queries[@]}"; do
    q=${queries[$i]}
    # shellcheck disable=SC2086
    "$cli" search $q -- "$work/d.dat" "$three" >"$work/fast" 2>&1
    if [[ -s "$work/plain.$i" ]] && cmp -s "$work/plain.$i" "$work/fast"; then passed=$((passed + 1)); else
      failed=$((failed + 1)); echo "FAIL: [$q] empty or differs with a $variant speedup file"; diff "$work/plain.$i" "$work/fast" | head -5; fi
  done
done

# Files that cannot be searched are named, the others searched, and the status says so.
printf 'not a cookie file at all' >"$work/junk.dat"
check "junk file" 2 "$cli" search cat -- "$work/junk.dat" "$three"
expect "junk message" "$work/err" "Couldn't identify data file."
expect "others searched" "$work/out" "The cat sat."
check "missing file" 2 "$cli" search cat -- "$work/missing.dat"
expect "missing message" "$work/err" "missing.dat: cannot open"

# Word indexes and their text caches: made ahead by index, used by the next search with the same output as a search without them, and refused for what is not a
# cookie file. (d.dat has a speedup file by now: it is read through that.)
rm -rf "$work/cache"
"$cli" --quiet compile "$dev" "$work/x.dat" 2>/dev/null || { echo "FAIL: compile $dev"; exit 1; }
check "index" 0 "$cli" index "$work/x.dat" "$three"
expect "index names its file" "$work/out" "^$work/x.dat${tab}$work/cache/quiplark/words-[0-9a-f]*\.qwi${tab}[0-9]* bytes"
expect "small files too" "$work/out" "^$three${tab}$work/cache/quiplark/words-[0-9a-f]*\.qwi"
if [[ $(ls "$work/cache/quiplark"/words-*.qwi | wc -l) -eq 2 &&
      $(ls "$work/cache/quiplark"/words-*.qwt | wc -l) -eq 2 ]]; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAIL: an index and a text cache each"; ls -la "$work/cache/quiplark"; fi
for q in "the" "law" "a a" "--any time money" "--full the world"; do
  # shellcheck disable=SC2086
  "$cli" search $q -- "$work/x.dat" "$three" >"$work/indexed" 2>&1
  # shellcheck disable=SC2086
  "$cli" search --no-index $q -- "$work/x.dat" "$three" >"$work/scanned" 2>&1
  if cmp -s "$work/indexed" "$work/scanned"; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL: '$q' differs with the word index"; fi
done
# show reads its cookie from the text cache and shows what the block holds.
for seed in 1 2 3 4 5 6 7 8; do
  "$cli" show --seed $seed "$work/x.dat" >"$work/cached" 2>&1
  XDG_CACHE_HOME=$work/nocache "$cli" show --seed $seed "$work/x.dat" >"$work/decoded" 2>&1
  if [[ -s $work/cached ]] && cmp -s "$work/cached" "$work/decoded"; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL: show --seed $seed differs with the text cache"; fi
done
# A search without the index makes none; one with it makes the index it lacks.
rm -rf "$work/cache"
check "no index made" 0 "$cli" search --no-index the -- "$work/x.dat"
if [[ -z $(ls -A "$work/cache/quiplark" 2>/dev/null) ]]; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAIL: --no-index made an index"; fi
check "index made by a search" 0 "$cli" search the -- "$work/x.dat"
if [[ $(ls "$work/cache/quiplark"/words-*.qwi | wc -l) -eq 1 &&
      $(ls "$work/cache/quiplark"/words-*.qwt | wc -l) -eq 1 ]]; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAIL: a search made no index"; ls -la "$work/cache/quiplark"; fi
check "index of no cookie file" 1 "$cli" index "$work/three.dev"
expect "index of no cookie file says so" "$work/err" "three.dev: not a cookie file"
check "index of a missing file" 1 "$cli" index "$work/none.dat"
check "index without files" 2 "$cli" index
check "index help" 0 "$cli" index --help
expect "index help place" "$work/out" "XDG_CACHE_HOME/quiplark, or ~/.cache/quiplark"
expect "index help size" "$work/out" "about a"

# A cookie file replaced by another that keeps an older modification time (mv, cp -p, tar x,
# rsync -a, a package upgrade all do): its speedup file, and the cached one of a file in a
# shared data folder, say nothing of the new file's cookies, with or without word indexes.
words_dev() {  # words_dev WORD FILE: 300 cookies that hold WORD
  for ((n = 1; n <= 300; n++)); do printf 'Cookie %d of the %s kind.\n%%%%\n' "$n" "$1"; done >"$2"
}
words_dev alpha "$work/alpha.dev"
words_dev omega "$work/omega.dev"
hits() {  # hits NAME WORD WANT DAT [OPTION]: WANT hits of WORD in DAT
  local name=$1 word=$2 want=$3 dat=$4; shift 4
  "$cli" search "$@" "$word" -- "$dat" >"$work/out" 2>"$work/err" </dev/null
  local got; got=$(wc -l <"$work/out")
  if [[ $got -eq $want ]]; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL: $name: $got hits of $word, wanted $want"; sed 's/^/  | /' "$work/err"; fi
}
mkdir -p "$work/share/quiplark"
for place in beside shared; do
  for how in mv "cp -p"; do
    folder=$work/$place
    [[ $place == shared ]] && folder=$work/share/quiplark
    mkdir -p "$folder"
    coll=$folder/coll.dat
    rm -f "$coll"
    "$cli" --quiet compile "$work/alpha.dev" "$coll" 2>/dev/null
    XDG_DATA_DIRS=$work/share "$cli" --yes --quiet speedup "$coll" >/dev/null 2>&1
    idx=$folder/coll.idx
    [[ $place == shared ]] && idx=$work/cache/quiplark/companions$folder/coll.idx
    [[ -s $idx ]] && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: $place: no speedup file at $idx"; }
    XDG_DATA_DIRS=$work/share hits "$place: before $how" alpha 300 "$coll"
    "$cli" --quiet compile "$work/omega.dev" "$work/new.dat" 2>/dev/null
    touch -d '2001-01-01 00:00' "$work/new.dat"
    sleep 0.02  # past the file system's clock tick, as any later replacement is
    $how "$work/new.dat" "$coll"
    rm -f "$work/new.dat"
    for index in "" --no-index; do
      XDG_DATA_DIRS=$work/share hits "$place: $how over it ${index:-with indexes}" omega 300 "$coll" $index
      XDG_DATA_DIRS=$work/share hits "$place: $how over it, the old word ${index:-with indexes}" alpha 0 "$coll" $index
    done
  done
done

# A cache folder that others may write to is not used: a speedup file planted there for a
# cookie file of a shared data folder gives no made-up hits, no index is made or read there,
# and the search says nothing of it.
mkdir -p "$work/open/quiplark/companions$work/share/quiplark"
chmod 0777 "$work/open/quiplark"
"$cli" --quiet compile "$work/alpha.dev" "$work/share/quiplark/coll.dat" 2>/dev/null
for ((n = 1; n <= 300; n++)); do printf 'Planted %d.\r\n%%%%\r\n' "$n"; done \
  >"$work/open/quiplark/companions$work/share/quiplark/coll.idx"
for open in "$work/open" "$work/open/"; do
  XDG_CACHE_HOME=$open XDG_DATA_DIRS=$work/share hits "open cache: real hits" alpha 300 "$work/share/quiplark/coll.dat"
  [[ ! -s $work/err ]] && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: open cache: said"; cat "$work/err"; }
  XDG_CACHE_HOME=$open XDG_DATA_DIRS=$work/share hits "open cache: planted hits" planted 0 "$work/share/quiplark/coll.dat"
done
if [[ -z $(find "$work/open" -name 'words-*') ]]; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAIL: an index was made in a cache others may write to"; fi
chmod 0700 "$work/open/quiplark"
XDG_CACHE_HOME=$work/open XDG_DATA_DIRS=$work/share hits "private cache: its speedup file is read" planted 300 "$work/share/quiplark/coll.dat"

# Usage.
check "no words" 2 "$cli" search -- "$three"
check "unknown option" 2 "$cli" search --frob cat -- "$three"
check "option value" 2 "$cli" search cat --install-folder
check "thread count" 2 "$cli" search --threads -1 cat -- "$three"
expect "thread count message" "$work/err" "bad thread count -1"
check "thread count missing" 2 "$cli" search cat --threads
check "help" 0 "$cli" search --help
expect "help usage" "$work/out" "search \[--any\] \[--full\]"
expect "help status" "$work/out" "0 when a cookie was found, 1 when none was, 2 for a usage error"
check "listed" 0 "$cli" --help
expect "listed search" "$work/out" "  search "

echo "search cli: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
