#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Keeps the one engine's shared state small: CCookieEngine has at most 12 public data
# members. State that grows goes into one of its groups (ProgramFlags, StartFolders, ...).
#
#   engine_members.sh HEADER     checks core/engine/CookieEngine.h (or the given header)
#   engine_members.sh --self-test
set -uo pipefail
limit=12

# The public data members of class CCookieEngine in the header on standard input, one a line.
members() {
    awk '
        /^class CCookieEngine[ {]/ { in_class = 1; public = 0; next }
        in_class && /^};/ { exit }
        in_class && /^(public|protected|private):/ { public = ($1 == "public:"); next }
        in_class && public && /^    [A-Za-z_]/ {
            line = $0
            sub(/[ \t]*\/\/.*/, "", line)
            if (line ~ /\(/ || line !~ /;$/) next
            if (line ~ /^    (static|using|friend|enum|struct|class|typedef|template)[ ]/) next
            sub(/ = .*|\{.*/, "", line); sub(/;$/, "", line)
            n = split(line, part, /[ ,]+/)
            print part[n]
        }'
}

check() {
    local found count
    found=$(members <"$1")
    count=$(grep -c . <<<"$found")
    if ((count > limit)); then
        echo "CCookieEngine has $count public data members, at most $limit:" $found
        return 1
    fi
    echo "CCookieEngine has $count public data members"
}

self_test() {
    local body="" i
    for ((i = 1; i <= limit; ++i)); do body+="    int member$i = 0;  // a member"$'\n'; done
    local head=$'class CCookieEngine {\npublic:\n    static constexpr int kLimit = 3;\n    explicit CCookieEngine(int seam);\n    bool FetchCookie();\n    const int& Text() const { return x_; }\n'
    local tail=$'private:\n    int x_ = 0;\n    int y_ = 0;\n};\n'
    check <(printf '%s%s%s' "$head" "$body" "$tail") >/dev/null || { echo "self-test: $limit members refused"; return 1; }
    check <(printf '%s%s    Settings settings;\n%s' "$head" "$body" "$tail") >/dev/null &&
        { echo "self-test: $((limit + 1)) members passed"; return 1; }
    echo "the member count is checked"
}

if [[ ${1:-} == --self-test ]]; then
    self_test
else
    check "${1:?usage: engine_members.sh HEADER | --self-test}"
fi
