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
