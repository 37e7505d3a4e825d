#!/usr/bin/env bash
# The command-line companion as a user runs it: every command, its exit codes and messages.
set -u
cli=$1
dev=$2
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export TMPDIR=$work
passed=0 failed=0

check() {  # check NAME EXPECTED-STATUS COMMAND...  (output in $work/out, $work/err)
  local name=$1 want=$2; shift 2
  "$@" >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  if [[ $got -eq $want ]]; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL: $name: exit $got, wanted $want"; sed 's/^/  | /' "$work/err"; fi
}
expect() {  # expect NAME FILE PATTERN
  if grep -q -- "$3" "$2"; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL: $1: '$3' not in $2:"; sed 's/^/  | /' "$2"; fi
}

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

# No temporary files are left behind.
left=$(find "$work" -maxdepth 1 -name '.*' ! -name . -o -maxdepth 1 -name 'quiplark-*' | wc -l)
[[ $left -eq 0 ]] && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: temporary files left:"; ls -a "$work"; }

echo "cli: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
