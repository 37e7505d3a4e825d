#!/usr/bin/env bash
# quiplark-cli import: fortune files into cookie files, checked cookie for cookie against
# fortune-mod's own reading of them (strfile's index, and fortune -m where it can tell), on
# small files made here and on every fortune file installed on this machine.
set -u
cli=$1
fortunes=${2:-/usr/share/games/fortunes}
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export TMPDIR=$work/tmp TZ=UTC
export XDG_CACHE_HOME=$work/cache
mkdir -p "$TMPDIR"
passed=0 failed=0

pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
check() {  # check NAME EXPECTED-STATUS COMMAND...  (output in $work/out, $work/err)
  local name=$1 want=$2; shift 2
  "$@" >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  if [[ $got -eq $want ]]; then pass; else
    fail "$name: exit $got, wanted $want"; sed 's/^/  | /' "$work/err"; fi
}
expect() {  # expect NAME FILE PATTERN
  if grep -q -- "$3" "$2"; then pass; else fail "$1: '$3' not in $2:"; sed 's/^/  | /' "$2"; fi
}

strfile=$(command -v strfile || ls /usr/sbin/strfile /usr/games/strfile /usr/lib/games/strfile 2>/dev/null | head -1)
fortune=$(command -v fortune || ls /usr/games/fortune 2>/dev/null | head -1)
if [[ -z $strfile ]]; then
  echo "FAIL: strfile (Debian package fortune-mod) is needed as the reference"
  exit 1
fi

# compare.py reads jobs on standard input, one a line, tab-separated: NAME, DEV (a Dev file
# written by quiplark-cli decompress), "-" or "--last-line-end", and the fortune files DEV was
# imported from. It compares the cookies of DEV with those fortune-mod finds in the fortune
# files through their strfile index (FILE.dat), after checking that index against what
# `fortune -m ''` prints. --last-line-end: a cookie that ends its file without a line end gets
# one (the import gives it one, and says so). Prints "PASS NAME COUNT" or "FAIL NAME: why".
cat >"$work/compare.py" <<'PY'
import os, re, struct, subprocess, sys

def lines(data):
    """Lines with their LF, as fgets reads them (the last one may lack it)."""
    out, pos = [], 0
    while pos < len(data):
        nl = data.find(b'\n', pos)
        end = len(data) if nl < 0 else nl + 1
        out.append(data[pos:end])
        pos = end
    return out

def strfile_cookies(text_path, index_path):
    """Each cookie fortune shows: from its offset in strfile's table to the delimiter line."""
    text, index = open(text_path, 'rb').read(), open(index_path, 'rb').read()
    version, count, longest, shortest, flags = struct.unpack('>5I', index[:20])
    delim = index[20:21]
    if flags & 0x7:  # random, ordered or rotated: not the file's own order and text
        raise Differs(f'{index_path}: strfile flags {flags:#x}, not a plain index')
    offsets = struct.unpack(f'>{count + 1}I', index[24:24 + 4 * (count + 1)])
    cookies = []
    for pos in offsets[:count]:
        start = pos
        while pos < len(text):
            nl = text.find(b'\n', pos)
            end = len(text) if nl < 0 else nl + 1
            if text[pos:end] == delim + b'\n':
                break
            pos = end
        cookies.append(text[start:pos])
    return cookies

def fortune_m(fortune, text_path):
    """The cookies `fortune -m ''` prints (it leaves out the last one of a file that does not
    end with a delimiter line); empty ones dropped, as strfile does."""
    out = subprocess.run([fortune, '-m', '', text_path], capture_output=True).stdout
    cookies, cur = [], []
    for line in lines(out):
        if line == b'%\n':
            cookies.append(b''.join(cur))
            cur = []
        else:
            cur.append(line)
    return [c for c in cookies if c]

def dev_cookies(path):
    cookies, cur = [], []
    for line in lines(open(path, 'rb').read()):
        if line == b'%%\r\n':
            cookies.append(b''.join(cur))
            cur = []
        else:
            if not line.endswith(b'\r\n'):
                raise Differs(f'{path}: a line without CR LF: {line[:60]!r}')
            cur.append(line[:-2] + b'\n')
    if cur:
        raise Differs(f'{path}: text after the last delimiter line')
    return cookies

class Differs(Exception):
    pass

def check(dev, texts, add_line_end, left_out):
    want = []
    for text_path in texts:
        ref = strfile_cookies(text_path, text_path + '.dat')
        if fortune:
            fm = fortune_m(fortune, text_path)
            if fm != ref and fm != ref[:-1]:
                raise Differs(f'{text_path}: strfile index and fortune -m disagree')
        drop = left_out.get(text_path, set())
        want += [c + b'\n' if add_line_end and not c.endswith(b'\n') else c
                 for n, c in enumerate(ref, 1) if n not in drop]
    got = dev_cookies(dev)
    if len(got) != len(want):
        raise Differs(f'{dev}: {len(got)} cookies, fortune-mod has {len(want)}')
    for n, (g, w) in enumerate(zip(got, want), 1):
        if g != w:
            raise Differs(f'{dev}: cookie {n} differs:\n  ours   {g[:200]!r}\n  theirs {w[:200]!r}')
    return len(got)

def named_left_out(path):
    """The cookies an import said it left out ("FILE: cookie N (line L) left out: ..."), by
    fortune file."""
    out = {}
    for line in open(path, encoding='utf-8', errors='replace'):
        m = re.match(r'quiplark-cli: (.*): cookie (\d+) \(line \d+\) left out: ', line)
        if m:
            out.setdefault(m.group(1), set()).add(int(m.group(2)))
    return out

# One job a line: DEV, then "-", "--last-line-end" or "--left-out=ERRORS" (the import's
# standard error, which names the cookies it left out), then the fortune files, tab-separated.
fortune = os.environ.get('FORTUNE', '')
for job in sys.stdin.read().splitlines():
    name, dev, flag, *texts = job.split('\t')
    try:
        left_out = named_left_out(flag[len('--left-out='):]) if flag.startswith('--left-out=') else {}
        print(f'PASS {name} {check(dev, texts, flag == "--last-line-end", left_out)}')
    except (Differs, OSError) as e:
        print(f'FAIL {name}: {e}'.replace('\n', '\n  | '))
PY
export FORTUNE=$fortune

# roundtrip NAME DAT [--last-line-end] TEXT...: DAT is decompressed now and compared with
# fortune-mod's cookies of TEXT... at the end, all in one run of compare.py.
mkdir -p "$work/rt"
: >"$work/jobs"
roundtrip() {
  local name=$1 dat=$2 flag=-; shift 2
  [[ $1 == --last-line-end || $1 == --left-out=* ]] && { flag=$1; shift; }
  local dev=$work/rt/$(( $(wc -l <"$work/jobs") + 1 )).dev
  for t in "$@"; do  # files made here get their index beside them, where fortune looks for it
    [[ -f $t.dat ]] || "$strfile" -s "$t" "$t.dat" >/dev/null
  done
  if ! "$cli" decompress "$dat" "$dev" >/dev/null 2>"$work/err"; then
    fail "$name: decompress failed"; sed 's/^/  | /' "$work/err"; return
  fi
  (IFS=$'\t'; echo "$name"$'\t'"$dev"$'\t'"$flag"$'\t'"$*") >>"$work/jobs"
}

mkdir -p "$work/f"
# A file of the kinds of text a fortune file holds: leading and doubled delimiter lines (empty
# cookies, which fortune never shows), lines that only look like delimiters, blank lines,
# tabs, UTF-8, a lone CR inside a line, the longest line the compiler keeps whole, and a last
# cookie without a delimiter line after it.
python3 - "$work/f" <<'PY'
import sys
d = sys.argv[1]
parts = [b'%\n', b'First cookie.\n', b'%\n%\n',
         b'  indented\n\ttabbed\n\nafter a blank line\n', b'%\n',
         b'% not a delimiter\n%%x\n100%\n%%% \n', b'%\n',
         'UTF-8: na\u00efve caf\u00e9 \u2014 \u00fcn\u00efc\u00f6d\u00e9 \u2713\n'.encode(), b'%\n',
         b'lone\rCR inside a line\n', b'%\n',
         b'x' * 1998 + b'\n', b'%\n',
         b'a' * 1700 + b'\n' + b'b' * 1794 + b'\n', b'%\n',  # 3,498 bytes with CR LF ends
         b'last, without a delimiter line after it\n']
open(f'{d}/mixed', 'wb').write(b''.join(parts))
open(f'{d}/small', 'wb').write(b'One.\n%\nTwo.\n%\n')
open(f'{d}/noend', 'wb').write(b'Ends properly.\n%\nEnds without a line end')
open(f'{d}/empty', 'wb').write(b'%\n%\n')
# Cookie 2 of each, on line 3, is one that a cookie file cannot hold as it is.
unfit = {
    'pctpct': (b'above\n%%\nbelow\n', 'line 4 holds only %%'),
    'longline': (b'y' * 1999 + b'\n', 'line 3 is 1,999 bytes long'),
    'zero': (b'a\0b\n', 'line 3 holds a zero byte'),
    'ctrlz': (b'a\x1ab\n', 'line 3 holds a Ctrl-Z byte'),
    'crlf': (b'Windows\r\nline ends\r\n', 'line 3 ends in a carriage return'),
    'toolong': (b'a' * 1700 + b'\n' + b'b' * 1795 + b'\n', '3,499 bytes long with CR LF line ends'),
}
for name, (cookie, _) in unfit.items():
    open(f'{d}/{name}', 'wb').write(b'Fine.\n%\n' + cookie + b'%\nAlso fine.\n%\n')
open(f'{d}/crend', 'wb').write(b'Fine.\n%\nends in CR\r')
with open(f'{d}/unfit.txt', 'w') as f:
    for name, (_, why) in unfit.items():
        f.write(f'{name}|{why}\n')
    f.write('crend|line 3 ends in a carriage return\n')
# 100 short cookies, then 100 that together are larger than a block can hold.
open(f'{d}/hundred', 'wb').write(b''.join(b'Short %d.\n%%\n' % i for i in range(100)))
open(f'{d}/bulky', 'wb').write(b''.join((b'z' * 699 + b'\n%\n') for _ in range(100)))
PY

check "import" 0 "$cli" import "$work/f/mixed" "$work/mixed.dat"
expect "import says" "$work/err" "mixed.dat: 8 cookies from $work/f/mixed"
check "info" 0 "$cli" info "$work/mixed.dat"
expect "title is the name" "$work/out" "^Title:        mixed$"
expect "description" "$work/out" "^Description:  Fortune cookies imported from $work/f/mixed$"
expect "version" "$work/out" "^Version:      1.00$"
expect "comment" "$work/out" "^Comment:      Imported by quiplark-cli$"
expect "count" "$work/out" "^Cookies:      8$"
check "verify" 0 "$cli" verify "$work/mixed.dat"
roundtrip mixed "$work/mixed.dat" "$work/f/mixed"

check "no final line end" 0 "$cli" import "$work/f/noend" "$work/noend.dat"
expect "no final line end note" "$work/err" "noend: note: cookie 2 (line 3) ends the file without a line end"
roundtrip no-final-line-end "$work/noend.dat" --last-line-end "$work/f/noend"

# Cookies that would not come back as they went in: named, and nothing is written.
while IFS='|' read -r name why; do
  check "unfit $name" 1 "$cli" import "$work/f/$name" "$work/$name.dat"
  expect "unfit $name names it" "$work/err" "$name: cookie 2 (line 3): .*$why"
  expect "unfit $name nothing" "$work/err" "1 cookie cannot be imported as it is; nothing was written"
  [[ ! -e $work/$name.dat ]] && pass || fail "unfit $name: a cookie file was written"
  check "skip unfit $name" 0 "$cli" import --skip-unfit "$work/f/$name" "$work/$name.dat"
  expect "skip unfit $name says" "$work/err" "cookie 2 (line 3) left out"
  "$cli" info "$work/$name.dat" >"$work/out" 2>&1
  [[ $name == crend ]] && n=1 || n=2
  expect "skip unfit $name count" "$work/out" "^Cookies:      $n$"
done <"$work/f/unfit.txt"
check "unfit among several" 1 "$cli" import --each "$work/several" "$work/f/small" "$work/f/zero" "$work/f/crlf"
expect "unfit among several: first" "$work/err" "zero: cookie 2"
expect "unfit among several: second" "$work/err" "crlf: cookie 2"
expect "unfit among several: count" "$work/err" "2 cookies cannot be imported as they are"
[[ ! -e $work/several ]] && pass || fail "unfit among several: something was written"

# Several files into one cookie file, in order; and one cookie file each.
check "several into one" 0 "$cli" import "$work/f/small" "$work/f/mixed" "$work/two.dat"
"$cli" info "$work/two.dat" >"$work/out"
expect "several: title" "$work/out" "^Title:        small, mixed$"
expect "several: description" "$work/out" "^Description:  Fortune cookies imported from 2 fortune files: small, mixed$"
expect "several: count" "$work/out" "^Cookies:      10$"
roundtrip several-into-one "$work/two.dat" "$work/f/small" "$work/f/mixed"
check "each" 0 "$cli" import --each "$work/each" "$work/f/small" "$work/f/mixed"
[[ -f $work/each/small.dat && -f $work/each/mixed.dat ]] && pass || fail "each: files missing"
"$cli" info "$work/each/small.dat" >"$work/out"
expect "each: own title" "$work/out" "^Title:        small$"
roundtrip each-small "$work/each/small.dat" "$work/f/small"
ln -s mixed "$work/f/mixed.u8"
check "each: .u8 name" 0 "$cli" import --each "$work/each-u8" "$work/f/mixed.u8"
[[ -f $work/each-u8/mixed.dat ]] && pass || fail "each: mixed.u8 did not become mixed.dat"

# A block of 100 cookies larger than the compiler can take: the cookies are named.
check "block too large" 1 "$cli" import "$work/f/hundred" "$work/f/bulky" "$work/big.dat"
expect "block too large names" "$work/err" "the 100 cookies from cookie 101 (cookie 1 of $work/f/bulky) on"
[[ ! -e $work/big.dat ]] && pass || fail "block too large: written"
# With --each a collection that cannot be written is named, the others are written, and the
# exit status tells of the failure.
check "each goes on past a failure" 1 "$cli" import --each "$work/on" "$work/f/bulky" "$work/f/small" "$work/f/mixed"
expect "each names the failure" "$work/err" "1 of 3 collections could not be written (2 were):"
expect "each names the file" "$work/err" "^  $work/f/bulky$"
[[ -f $work/on/small.dat && -f $work/on/mixed.dat && ! -e $work/on/bulky.dat ]] && pass || fail "each: not the two that fit"
# --skip-unfit leaves out the fewest cookies of the block, the longest, each named.
check "block too large, skip unfit" 0 "$cli" import --skip-unfit "$work/f/hundred" "$work/f/bulky" "$work/big.dat"
[[ $(grep -c 'left out: it is 703 bytes in its block' "$work/err") -eq 7 ]] && pass || fail "block too large: not 7 named"
"$cli" info "$work/big.dat" >"$work/out"
expect "block too large, skip unfit count" "$work/out" "^Cookies:      193$"

# Tag options, their limits, and the creation date of a reproducible build.
t49=$(printf 't%.0s' $(seq 49)) t50=$(printf 't%.0s' $(seq 50))
check "tag options" 0 "$cli" import --title "$t49" --description "Old sayings" --version "2.10" --comment "mine" "$work/f/small" "$work/tags.dat"
"$cli" info "$work/tags.dat" >"$work/out"
expect "tag title" "$work/out" "^Title:        $t49$"
expect "tag description" "$work/out" "^Description:  Old sayings$"
expect "tag version" "$work/out" "^Version:      2.10$"
expect "tag comment" "$work/out" "^Comment:      mine$"
check "title too long" 2 "$cli" import --title "$t50" "$work/f/small" "$work/t50.dat"
expect "title too long says" "$work/err" "at most 49"
check "epoch 1" 0 env SOURCE_DATE_EPOCH=1700000000 "$cli" import "$work/f/mixed" "$work/e1.dat"
sleep 1
check "epoch 2" 0 env SOURCE_DATE_EPOCH=1700000000 "$cli" import "$work/f/mixed" "$work/e2.dat"
cmp -s "$work/e1.dat" "$work/e2.dat" && pass || fail "the same input and SOURCE_DATE_EPOCH gave different files"
"$cli" info "$work/e1.dat" >"$work/out"
expect "epoch date" "$work/out" "^Created:      2023-11-14 22:13:20$"
check "epoch bad" 2 env SOURCE_DATE_EPOCH=soon "$cli" import "$work/f/mixed" "$work/e3.dat"

# The compile command's tag options go the same way.
printf 'One.\n%%%%\nTwo.\n%%%%\n' >"$work/two.dev"
check "compile tags" 0 env SOURCE_DATE_EPOCH=1700000000 "$cli" compile --title "Two" --description "Two short ones" --version "0.9" --comment "test" "$work/two.dev" "$work/c1.dat"
"$cli" info "$work/c1.dat" >"$work/out"
expect "compile title" "$work/out" "^Title:        Two$"
expect "compile description" "$work/out" "^Description:  Two short ones$"
expect "compile version" "$work/out" "^Version:      0.9$"
expect "compile comment" "$work/out" "^Comment:      test$"
expect "compile count" "$work/out" "^Cookies:      2$"
check "compile tags verify" 0 "$cli" verify "$work/c1.dat"
check "compile some tags" 0 "$cli" compile --title "Only the title" "$work/two.dev" "$work/c2.dat"
"$cli" info "$work/c2.dat" >"$work/out"
expect "compile keeps the rest" "$work/out" "^Description:  Insert a description here$"
check "compile tags again" 0 env SOURCE_DATE_EPOCH=1700000000 "$cli" compile --title "Two" --description "Two short ones" --version "0.9" --comment "test" "$work/two.dev" "$work/c3.dat"
cmp -s "$work/c1.dat" "$work/c3.dat" && pass || fail "compile with a fixed date is not reproducible"
check "compile tag missing text" 2 "$cli" compile "$work/two.dev" "$work/c4.dat" --title
check "compile version too long" 2 "$cli" compile --version 12345678901234567890 "$work/two.dev" "$work/c4.dat"
cp "$work/two.dev" "$work/self.dev"
check "compile tags onto itself" 1 "$cli" compile --title x "$work/self.dev" "$work/self.dev"
expect "compile tags onto itself says" "$work/err" "are the same file"
cmp -s "$work/two.dev" "$work/self.dev" && pass || fail "compile --title wrote over its Dev file"
echo old >"$work/mode.dat"; chmod 600 "$work/mode.dat"
check "compile tags keeps mode" 0 "$cli" compile --title x "$work/two.dev" "$work/mode.dat"
[[ $(stat -c %a "$work/mode.dat") == 600 ]] && pass || fail "compile --title changed the mode"
echo old >"$work/imode.dat"; chmod 640 "$work/imode.dat"
check "import keeps mode" 0 "$cli" import "$work/f/small" "$work/imode.dat"
[[ $(stat -c %a "$work/imode.dat") == 640 ]] && pass || fail "import changed the mode"

# Refusals.
check "usage: nothing" 2 "$cli" import
check "usage: no output" 2 "$cli" import "$work/f/small"
check "usage: --each without folder" 2 "$cli" import --each
check "usage: unknown option" 2 "$cli" import --frob "$work/f/small" "$work/x.dat"
check "usage: same names" 2 "$cli" import --each "$work/dup" "$work/f/small" "$work/each/../f/small"
expect "same names says" "$work/err" "would both be written to $work/dup/small.dat"
check "help" 0 "$cli" import --help
expect "help text" "$work/out" "fortune"
check "listed" 0 "$cli" --help
expect "listed text" "$work/out" "import \[--skip-unfit\] \[tag options\]"
check "missing input" 1 "$cli" import "$work/f/nothing" "$work/f/small" "$work/x.dat"
expect "missing input says" "$work/err" "nothing: no such file"
[[ ! -e $work/x.dat ]] && pass || fail "missing input: written"
check "no cookies" 1 "$cli" import "$work/f/empty" "$work/x.dat"
expect "no cookies says" "$work/err" "empty: no cookies"
cp "$work/f/small" "$work/same"
check "onto an input" 1 "$cli" import "$work/f/mixed" "$work/same" "$work/same"
expect "onto an input says" "$work/err" "are the same file"
cmp -s "$work/f/small" "$work/same" && pass || fail "import wrote over its input"
check "a folder as input" 1 "$cli" import "$work/f" "$work/x.dat"

# Every installed fortune collection, as the README imports them (every name without a dot,
# so the de/ and ru/ folders of fortunes-de and fortunes-ru too): each into its own cookie
# file, and all into one. Cookies a cookie file cannot hold, and the fewest that let every
# block of 100 fit (the long ones of fortunes-zh's chinese), are left out and named; the rest
# come back as fortune-mod reads them.
files=() names=()
if [[ -d $fortunes ]]; then
  while IFS= read -r n; do
    names+=("$fortunes/$n")
    [[ -f $fortunes/$n && ! -L $fortunes/$n ]] && files+=("$fortunes/$n")
  done < <(ls "$fortunes" | grep -v '\.')
fi
if [[ ${#files[@]} -eq 0 ]]; then
  echo "note: no fortune files in $fortunes; the round trip over installed files did not run"
else
  check "import every installed file" 0 "$cli" import --skip-unfit --each "$work/all" "${names[@]}"
  cp "$work/err" "$work/all.err"
  for n in "${names[@]}"; do
    if [[ -d $n ]]; then expect "a folder is passed by: $n" "$work/all.err" "^quiplark-cli: $n: note: skipped, a folder"; fi
  done
  for f in "${files[@]}"; do
    roundtrip "installed:$(basename "$f")" "$work/all/$(basename "$f").dat" "--left-out=$work/all.err" "$f"
  done
  check "import all into one" 0 "$cli" --quiet import --skip-unfit "${files[@]}" "$work/everything.dat"
  cp "$work/err" "$work/everything.err"
  roundtrip "installed-all-in-one" "$work/everything.dat" "--left-out=$work/everything.err" "${files[@]}"
  "$cli" info "$work/everything.dat" >"$work/out"
  title=$(sed -n 's/^Title:        //p' "$work/out")
  [[ ${#title} -le 49 && $title == "$(basename "${files[0]}"), "*" more" ]] && pass || fail "all into one: title '$title'"
fi

# The round trips, compared in one run.
python3 "$work/compare.py" <"$work/jobs" >"$work/results" 2>&1 || { fail "compare.py failed:"; sed 's/^/  | /' "$work/results"; }
grep -v '^PASS ' "$work/results" | grep -q . && { failed=$((failed + 1)); echo "FAIL: round trip:"; grep -v '^PASS ' "$work/results"; }
passed=$((passed + $(grep -c '^PASS ' "$work/results")))
if [[ ${#files[@]} -gt 0 ]]; then
  compared=$(grep -c '^PASS installed:' "$work/results")
  total=$(awk '/^PASS installed:/ {n += $3} END {print n + 0}' "$work/results")
  together=$(awk '/^PASS installed-all-in-one / {print $3}' "$work/results")
  [[ $compared -eq ${#files[@]} && -n $together ]] && pass ||
    fail "installed files: $compared of ${#files[@]} compared equal; all in one held ${together:-no} cookies, the files $total"
  echo "round trip: $compared fortune files, $total cookies equal to fortune-mod's (strfile index${fortune:+, checked against fortune -m})"
fi

left=$(find "$TMPDIR" "$work" -maxdepth 1 -name '.*' ! -name . | wc -l)
[[ $left -eq 0 ]] && pass || { fail "temporary files left:"; ls -a "$TMPDIR" "$work"; }
[[ -z $(ls -A "$TMPDIR") ]] && pass || { fail "the temporary folder is not empty:"; ls -a "$TMPDIR"; }

echo "import: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
