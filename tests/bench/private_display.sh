#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sourced by the benchmarks that run the program under X.

# private_display N...: starts Xvfb on the first of displays N... that is free and comes up,
# its log in $work/xvfb.log; sets $xvfb (its process) and $display (":N"), or exits.
private_display() {
    local n
    display=
    for n in "$@"; do
        [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
        xvfb=$!
        for _ in $(seq 100); do
            [[ -S /tmp/.X11-unix/X$n ]] && break
            kill -0 "$xvfb" 2>/dev/null || break
            sleep 0.05
        done
        if [[ -S /tmp/.X11-unix/X$n ]] && kill -0 "$xvfb" 2>/dev/null; then
            display=:$n
            return 0
        fi
        wait "$xvfb" 2>/dev/null || true
        xvfb=
    done
    echo "no free display in :$1-:${*: -1}" >&2
    exit 1
}
