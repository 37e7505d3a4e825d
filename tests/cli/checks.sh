#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The tally of the command-line scenarios: each sets $work and passed=0 failed=0, then sources
# this file.

check() {  # check NAME EXPECTED-STATUS COMMAND...  (output in $work/out, $work/err)
  local name=$1 want=$2; shift 2
  "$@" >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  if [[ $got -eq $want ]]; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL: $name: exit $got, wanted $want"; sed 's/^/  | /' "$work/err"; fi
}
ok() {  # ok NAME COMMAND...
  local name=$1; shift
  if "$@" >"$work/ok.log" 2>&1; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL: $name"; sed 's/^/  | /' "$work/ok.log"; fi
}
expect() {  # expect NAME FILE PATTERN
  if grep -q -- "$3" "$2"; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL: $1: '$3' not in $2:"; sed 's/^/  | /' "$2"; fi
}
# damage_first_block IN OUT: OUT is the cookie file IN with the bytes of its first block
# scrambled and its byte sum made right again, so that only the block's decoding tells.
damage_first_block() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
b = bytearray(open(sys.argv[1], 'rb').read())
size = struct.unpack('>I', b[300:304])[0]
start, end = struct.unpack('>II', b[304:312])
at = 304 + size + start
for i in range(end - start):
    b[at + i] ^= (i * 167 + 13) & 0xff
b[-4:] = struct.pack('>I', sum(b[:-4]) & 0xffffffff)
open(sys.argv[2], 'wb').write(b)
PY
}
