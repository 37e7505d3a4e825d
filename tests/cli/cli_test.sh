#!/usr/bin/env bash
# The command-line companion as a user runs it: every command, its exit codes and messages.
set -u
cli=$1
dev=$2
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export TMPDIR=$work
export XDG_CACHE_HOME=$work/cache
passed=0 failed=0
source "$(dirname "$0")/checks.sh"

check "compile" 0 "$cli" compile "$dev" "$work/d.dat"
expect "compile count" "$work/err" "cookies"
check "info" 0 "$cli" info "$work/d.dat"
expect "info title" "$work/out" "Title:        Insert an informative title here"
expect "info count" "$work/out" "^Cookies: *[0-9]"
check "verify" 0 "$cli" verify "$work/d.dat"
[[ -f "$work/d.chk" ]] && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: no marker"; }
check "show file" 0 "$cli" show --seed 7 "$work/d.dat"
[[ -s "$work/out" ]] && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: show printed nothing"; }
cp "$work/out" "$work/first"
check "show same seed" 0 "$cli" show --seed 7 "$work/d.dat"
cmp -s "$work/out" "$work/first" && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: seed not repeatable"; }

# An install folder with Cookies.ini, and an exclusion list that leaves one cookie.
mkdir -p "$work/install"
printf 'The cat sat.\n%%%%\nA dog barked.\n%%%%\n' >"$work/two.dev"
check "compile two" 0 "$cli" compile "$work/two.dev" "$work/install/two.dat"
printf '%s =1\r\n' "$work/install/two.dat" >"$work/install/Cookies.ini"
printf '# list\r\n\r\nExcludeWord-cat\r\n' >"$work/ex.ini"
for seed in 1 2 3 4 5 6; do
  check "show excluded $seed" 0 "$cli" show --install-folder "$work/install" --exclude-file "$work/ex.ini" --seed $seed
  expect "only the dog $seed" "$work/out" "A dog barked."
done

check "decompress" 0 "$cli" decompress "$work/d.dat" "$work/back.dev"
check "recompile" 0 "$cli" compile "$work/back.dev" "$work/back.dat"
cmp -s <(tail -c +301 "$work/d.dat" | head -c -4) <(tail -c +301 "$work/back.dat" | head -c -4) && passed=$((passed + 1)) ||
  { failed=$((failed + 1)); echo "FAIL: recompiled blocks differ"; }
check "speedup" 0 "$cli" --yes speedup "$work/d.dat"
[[ -s "$work/d.idx" ]] && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: no speedup file"; }
check "speedup declined" 1 "$cli" --no speedup "$work/two.dat"

# A format 5 file: the tag info cut out, checksum made anew.
python3 - "$work/d.dat" "$work/old.dat" <<'PY'
import struct, sys
v6 = open(sys.argv[1], 'rb').read()
v5 = v6[:22] + struct.pack('>II', 5, 2001) + v6[30:34] + v6[300:-4]
open(sys.argv[2], 'wb').write(v5 + struct.pack('>I', sum(v5) & 0xffffffff))
PY
check "convert declined" 1 "$cli" --no convert "$work/old.dat"
check "convert" 0 "$cli" --yes convert "$work/old.dat"
check "converted info" 0 "$cli" info "$work/old.dat"
expect "converted title" "$work/out" "Replace with informative title for cookie file"
check "converted verify" 0 "$cli" verify "$work/old.dat"

# Refusals and failures.
printf 'no delimiter\n' >"$work/none.dev"
check "no cookies" 1 "$cli" compile "$work/none.dev" "$work/none.dat"
[[ ! -e "$work/none.dat" ]] && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: none.dat written"; }
cp "$work/d.dat" "$work/bad.dat"; printf 'X' | dd of="$work/bad.dat" bs=1 seek=400 conv=notrunc 2>/dev/null
check "verify damaged" 1 "$cli" verify "$work/bad.dat"
expect "verify message" "$work/err" "Failed! Advised to get another copy"
printf 'not a cookie file at all' >"$work/junk.dat"
check "info junk" 1 "$cli" info "$work/junk.dat"
expect "junk message" "$work/err" "Couldn't identify data file."
check "missing file" 1 "$cli" info "$work/missing.dat"
check "usage: no command" 2 "$cli"
check "usage: unknown" 2 "$cli" frobnicate
check "usage: arguments" 2 "$cli" compile only-one
check "help" 0 "$cli" --help
check "command help" 0 "$cli" show --help
expect "command help text" "$work/out" "exclude-file"

# Only regular files are read: a FIFO anywhere must be refused at once, never waited on.
mkfifo "$work/pipe.dat" "$work/pipe.dev" "$work/pipe.ini"
check "show FIFO" 1 timeout 10 "$cli" show "$work/pipe.dat"
expect "show FIFO message" "$work/err" "pipe.dat: not a regular file"
mkdir -p "$work/fifo-install"
printf '%s =1\r\n' "$work/pipe.dat" >"$work/fifo-install/Cookies.ini"
check "show FIFO from Cookies.ini" 1 timeout 10 "$cli" show --install-folder "$work/fifo-install"
expect "Cookies.ini FIFO message" "$work/err" "not a regular file"
for cmd in info verify convert speedup; do
  check "$cmd FIFO" 1 timeout 10 "$cli" --yes $cmd "$work/pipe.dat"
  expect "$cmd FIFO message" "$work/err" "not a regular file"
done
check "compile FIFO" 1 timeout 10 "$cli" compile "$work/pipe.dev" "$work/p.dat"
check "exclude FIFO" 1 timeout 10 "$cli" show --exclude-file "$work/pipe.ini" "$work/d.dat"
expect "exclude FIFO message" "$work/err" "not a regular file"
rm -f "$work/pipe.dat" "$work/pipe.dev" "$work/pipe.ini"

# A cookie file whose block 0 is damaged: the later blocks are kept, the loss is named.
damage_first_block "$work/d.dat" "$work/dmg.dat"
check "decompress damaged" 1 "$cli" decompress "$work/dmg.dat" "$work/dmg.dev"
expect "damaged names cookies" "$work/err" "is damaged: cookies 1 to 100 could not be read."
expect "damaged saved the rest" "$work/err" "cookies that could be read were saved in"
[[ $(grep -c $'^%%\r$' "$work/dmg.dev") -eq $(($(grep -c $'^%%\r$' "$work/back.dev") - 100)) ]] &&
  passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: damaged copy does not hold the later blocks"; }
cp "$work/back.dev" "$work/good.dev"
check "decompress damaged over a good file, no" 1 "$cli" --no decompress "$work/dmg.dat" "$work/good.dev"
expect "asks before replacing" "$work/err" "Replace"
cmp -s "$work/back.dev" "$work/good.dev" && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: good Dev file replaced"; }
check "speedup damaged" 1 "$cli" --yes speedup "$work/dmg.dat"
expect "speedup damaged message" "$work/err" "cookies 1 to 100 could not be read"
damaged_seen=0
for seed in $(seq 1 12); do
  "$cli" show --seed $seed "$work/dmg.dat" >"$work/out" 2>"$work/err" </dev/null
  case $? in
    0) grep -q '[A-Za-z]' "$work/out" || { failed=$((failed + 1)); echo "FAIL: show $seed printed an empty cookie"; } ;;
    1) grep -q "is damaged" "$work/err" && damaged_seen=1 ;;
    *) failed=$((failed + 1)); echo "FAIL: show $seed: unexpected status" ;;
  esac
done
[[ $damaged_seen -eq 1 ]] && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: show never refused the damaged block"; }

# A damaged format 5 file is not converted into a sound-looking format 6 one.
python3 - "$work/old.dat" "$work/old5bad.dat" "$work/old5cut.dat" <<'PY'
import struct, sys
v6 = open(sys.argv[1], 'rb').read()
v5 = v6[:22] + struct.pack('>II', 5, 2001) + v6[30:34] + v6[300:-4]
bad = bytearray(v5 + struct.pack('>I', sum(v5) & 0xffffffff)); bad[100] ^= 0x20
open(sys.argv[2], 'wb').write(bad)
cut = v5[:len(v5) // 2]
open(sys.argv[3], 'wb').write(cut + struct.pack('>I', sum(cut) & 0xffffffff))
PY
for f in old5bad old5cut; do
  cp "$work/$f.dat" "$work/$f.orig"
  check "convert $f" 1 "$cli" --yes convert "$work/$f.dat"
  expect "convert $f message" "$work/err" "It was not converted."
  cmp -s "$work/$f.dat" "$work/$f.orig" && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: $f changed"; }
done

# Input and output the same file, by name, symbolic link or second hard link.
cp "$work/d.dat" "$work/same.dat"; cp "$work/two.dev" "$work/same.dev"
ln -s same.dat "$work/same-sym.dat"; ln "$work/same.dat" "$work/same-hard.dat"
ln -s same.dev "$work/same-sym.dev"; ln "$work/same.dev" "$work/same-hard.dev"
for other in same same-sym same-hard; do
  check "decompress onto $other" 1 "$cli" decompress "$work/same.dat" "$work/$other.dat"
  expect "decompress $other message" "$work/err" "are the same file"
  check "compile onto $other" 1 "$cli" compile "$work/same.dev" "$work/$other.dev"
  expect "compile $other message" "$work/err" "are the same file"
done
cmp -s "$work/same.dat" "$work/d.dat" && cmp -s "$work/same.dev" "$work/two.dev" && passed=$((passed + 1)) ||
  { failed=$((failed + 1)); echo "FAIL: a file was written over itself"; }

# Companion files of a name without extension are appended, and nobody's coo.idx is touched.
cp "$work/d.dat" "$work/cookies"
printf 'not ours' >"$work/coo.idx"
check "show cookies" 0 "$cli" show "$work/cookies"
[[ $(cat "$work/coo.idx") == "not ours" && ! -e "$work/coo.chk" && -f "$work/cookies.chk" ]] &&
  passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: companion files of 'cookies'"; ls "$work"; }

# A replaced file keeps its mode.
for step in "compile $dev $work/m.dat" "decompress $work/d.dat $work/m.dev" "--yes speedup $work/d.dat"; do
  target=${step##* }; [[ $step == *speedup* ]] && target=$work/d.idx
  echo "old" >"$target"; chmod 600 "$target"
  check "mode: $step" 0 "$cli" $step
  [[ $(stat -c %a "$target") == 600 ]] && passed=$((passed + 1)) ||
    { failed=$((failed + 1)); echo "FAIL: $step left mode $(stat -c %a "$target")"; }
done

# Messages that say what happened.
check "missing temporary folder" 1 env TMPDIR="$work/no-such-folder" "$cli" compile "$dev" "$work/t.dat"
expect "temporary folder message" "$work/err" "Couldn't write to the temporary folder"
expect "temporary folder reason" "$work/err" "no-such-folder (the folder is missing)"
long=$(printf 'n%.0s' $(seq 246))
check "longest name" 0 "$cli" compile "$work/two.dev" "$work/$long.dat"
python3 - "$work/d.dat" "$work/esc.dat" <<'PY'
import struct, sys
b = bytearray(open(sys.argv[1], 'rb').read())
title = b'\x1b[31mRED\x1b]0;owned\x07\xc2\x9b' + b'\x00'
b[34:34 + len(title)] = title
b[-4:] = struct.pack('>I', sum(b[:-4]) & 0xffffffff)
open(sys.argv[2], 'wb').write(b)
PY
check "info escapes" 0 "$cli" info "$work/esc.dat"
expect "escaped title" "$work/out" 'Title:        \\x1b\[31mRED\\x1b\]0;owned\\x07\\u009b$'
grep -q $'\x1b' "$work/out" && { failed=$((failed + 1)); echo "FAIL: raw escape printed"; } || passed=$((passed + 1))
head -c 22 "$work/d.dat" >"$work/short.dat"
for cmd in info verify decompress; do
  [[ $cmd == decompress ]] && extra=$work/short.dev || extra=
  check "$cmd short" 1 "$cli" $cmd "$work/short.dat" $extra
  expect "$cmd short message" "$work/err" "too short to be a cookie file"
done
python3 - "$work/d.dat" "$work/v7.dat" <<'PY'
import struct, sys
b = bytearray(open(sys.argv[1], 'rb').read())
b[22:26] = struct.pack('>I', 7)
b[-4:] = struct.pack('>I', sum(b[:-4]) & 0xffffffff)
open(sys.argv[2], 'wb').write(b)
PY
check "verify format 7" 1 "$cli" verify "$work/v7.dat"
expect "format 7 message" "$work/err" "format 7 revision 2500: Incompatibility problem."
cp "$work/old5bad.orig" "$work/v5.dat"
check "verify format 5" 1 "$cli" verify "$work/v5.dat"
expect "format 5 message" "$work/err" "run 'quiplark-cli convert' first"
check "speedup on a full disk" 1 bash -c "trap '' XFSZ; ulimit -f 4; exec \"\$0\" --yes speedup \"\$1\"" "$cli" "$work/d.dat"
expect "speedup full message" "$work/err" "Couldn't write the speedup file"
printf 'ExcludeWord-a\r\nExcludeWord-e\r\nExcludeWord-i\r\nExcludeWord-o\r\nExcludeWord-u\r\n' >"$work/all.ini"
check "show all excluded" 1 "$cli" show --exclude-file "$work/all.ini" "$work/install/two.dat"
expect "all excluded message" "$work/err" "holds an excluded word"
[[ ! -s "$work/out" ]] && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: excluded cookie printed"; }

# SIGTERM in the middle of a run leaves no temporary files.
big=$work/big.dev
if [[ -d /usr/share/games/fortunes ]]; then
  for f in /usr/share/games/fortunes/*; do [[ $f == *.dat || $f == *.u8 || ! -f $f ]] || sed 's/^%$/%%/' "$f"; done >"$big"
fi
while [[ $(stat -c %s "$big" 2>/dev/null || echo 0) -lt 2000000 ]]; do cat "$dev" >>"$big" || break; done
"$cli" --quiet compile "$big" "$work/big.dat" 2>/dev/null
"$cli" decompress "$work/big.dat" "$work/big-out.dev" </dev/null >/dev/null 2>&1 &
pid=$!
for _ in $(seq 500); do compgen -G "$work/.big-out.dev.*" >/dev/null && break; sleep 0.01; done
seen=$(compgen -G "$work/.big-out.dev.*" | wc -l)
kill -TERM $pid; wait $pid; status=$?
if [[ $seen -eq 1 ]]; then
  [[ $status -eq 143 ]] && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: SIGTERM gave status $status"; }
  left=$(compgen -G "$work/.big-out.dev.*" | wc -l)
  [[ $left -eq 0 ]] && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: SIGTERM left its temporary file"; }
else
  echo "note: decompress ended before SIGTERM; the signal check did not run"
fi
rm -f "$work/big.dev" "$work/big.dat" "$work/big-out.dev"

# No temporary files are left behind.
# Whole-file work on any number of threads gives the bytes of one thread.
same() {  # same NAME FILE-A FILE-B
  cmp -s "$2" "$3" && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: $1: $2 and $3 differ"; }
}
export SOURCE_DATE_EPOCH=1700000000
printf '%%\nA fortune.\n%%\nAnother one.\n%%\n' >"$work/fortunes"
for n in 1 3 16 0; do
  mkdir -p "$work/t$n"
  check "compile --threads $n" 0 "$cli" compile --threads "$n" "$dev" "$work/t$n/d.dat"
  check "decompress --threads $n" 0 "$cli" --yes decompress "$work/t$n/d.dat" --threads "$n" "$work/t$n/d.dev"
  check "speedup --threads $n" 0 "$cli" --yes speedup --threads "$n" "$work/t$n/d.dat"
  check "import --threads $n" 0 "$cli" import --threads "$n" "$work/fortunes" "$work/t$n/f.dat"
done
for n in 3 16 0; do
  for f in d.dat d.dev d.idx f.dat; do same "$f on $n threads" "$work/t1/$f" "$work/t$n/$f"; done
done
unset SOURCE_DATE_EPOCH
for bad in -1 x 1025 ""; do
  check "compile --threads '$bad'" 2 "$cli" compile --threads "$bad" "$dev" "$work/bad.dat"
  expect "thread count reason" "$work/err" "thread count"
done
check "speedup --threads without a count" 2 "$cli" speedup "$work/t1/d.dat" --threads
expect "missing count reason" "$work/err" "needs a value"
check "import --threads without a count" 2 "$cli" import "$work/fortunes" "$work/bad.dat" --threads
check "help names --threads" 0 "$cli" decompress --help
expect "decompress help" "$work/out" "threads"

left=$(find "$work" -maxdepth 1 -name '.*' ! -name . -o -maxdepth 1 -name 'quiplark-*' | wc -l)
[[ $left -eq 0 ]] && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: temporary files left:"; ls -a "$work"; }

echo "cli: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
