#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the message catalogues against the sources: po/quiplark.pot holds every text the
# sources mark as translatable (else po/update.sh was not run), and every catalogue listed in
# po/LINGUAS translates each of them, none left fuzzy. Names every text that is missing.
#
#   po/check.sh           fails (status 1) on anything missing
#   po/check.sh --warn    prints the same as warnings and succeeds (the build's check)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
warn=0
[[ ${1-} == --warn ]] && warn=1
# gettext's tools warn once per CR LF text (the message boxes' line ends); nothing new.
exec 2> >(grep --line-buffered -v "should not contain the '\\\\r' escape sequence" >&2)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
problems=0
report() { echo "${label}: $*"; problems=$((problems + 1)); }
label=error
((warn)) && label=warning

"$root/po/update.sh" --pot "$tmp/fresh.pot" || { echo "error: extraction failed"; exit 1; }
# The texts of a catalogue, one line each: context, tab, text (escaped as in the catalogue).
ids() { python3 - "$1" <<'PY' | LC_ALL=C sort -u
import sys
entry, key = {}, None
def flush():
    if entry.get("msgid"):
        print(entry.get("msgctxt", "") + "\t" + entry["msgid"])
    entry.clear()
for line in open(sys.argv[1], encoding="utf-8"):
    line = line.rstrip("\n")
    if line.startswith("#~"):
        continue
    if not line.strip():
        flush(); key = None; continue
    if line.startswith("#"):
        continue
    if line.startswith('"'):
        if key: entry[key] = entry.get(key, "") + line[1:-1]
        continue
    word, _, rest = line.partition(" ")
    key = word
    if word == "msgctxt" and "msgid" in entry: flush()
    entry[key] = rest[1:-1]
flush()
PY
}
ids "$tmp/fresh.pot" >"$tmp/fresh.ids"
ids "$root/po/quiplark.pot" >"$tmp/kept.ids"
while IFS= read -r line; do
    report "po/quiplark.pot lacks \"${line#*$'\t'}\" (run po/update.sh)"
done < <(LC_ALL=C comm -23 "$tmp/fresh.ids" "$tmp/kept.ids")
while IFS= read -r lang; do
    [[ -z $lang || $lang == \#* ]] && continue
    po=$root/po/$lang.po
    if [[ ! -e $po ]]; then report "po/$lang.po is missing"; continue; fi
    msgmerge --quiet --no-wrap --no-fuzzy-matching -o "$tmp/$lang.po" "$po" "$tmp/fresh.pot" 2>/dev/null
    for kind in --untranslated --only-fuzzy; do
        rm -f "$tmp/$lang.missing"
        msgattrib --no-wrap --no-obsolete "$kind" "$tmp/$lang.po" -o "$tmp/$lang.missing" 2>/dev/null
        [[ -s $tmp/$lang.missing ]] || continue
        while IFS= read -r line; do
            what=untranslated
            [[ $kind == --only-fuzzy ]] && what=fuzzy
            report "po/$lang.po: $what \"${line#*$'\t'}\""
        done < <(ids "$tmp/$lang.missing")
    done
done <"$root/po/LINGUAS"
if ((problems)); then
    echo "$problems texts missing from the catalogues"
    ((warn)) && exit 0
    exit 1
fi
echo "every text is translated in $(grep -cv '^#' "$root/po/LINGUAS") catalogues"
