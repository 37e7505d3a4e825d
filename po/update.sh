#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Extracts every translatable text of the program into po/quiplark.pot and merges it into
# each language's catalogue (po/LINGUAS lists them); texts new to a catalogue stay
# untranslated there until a translator fills them in.
#
#   po/update.sh            extract and merge
#   po/update.sh --pot OUT  only extract, into OUT (the test compares it with the kept one)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/po/quiplark.pot
merge=1
if [[ ${1-} == --pot ]]; then out=$2; merge=0; fi
cd "$root"
# Dialog texts keep the CR LF line ends the message boxes show, which gettext's tools warn about
# once per text; the warning says nothing new.
exec 2> >(grep --line-buffered -v "should not contain the '\\\\r' escape sequence" >&2)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

git_or_find() {  # the sources, in a stable order
    find core cli gui -name '*.cpp' -o -name '*.h' | LC_ALL=C sort
}
common=(--from-code=UTF-8 --add-comments=TRANSLATORS: --sort-by-file --no-wrap --add-location=file
        --package-name=Quiplark --msgid-bugs-address=https://nookware.org/quiplark
        --copyright-holder="Quiplark's authors")
xgettext "${common[@]}" -o "$tmp/code.pot" --language=C++ --qt \
    --keyword= \
    --keyword=Tr:1 --keyword=TrF:1 --flag=TrF:1:c-format \
    --keyword=TrC:1c,2 --keyword=TrNoop:1 \
    --keyword=TrN:1,2 --keyword=TrNF:1,2 --flag=TrNF:1:c-format --flag=TrNF:2:c-format \
    --keyword=QTr:1 --keyword=QTrC:1c,2 --keyword=QTrN:1,2 \
    $(git_or_find)
pots=("$tmp/code.pot")
for f in dist/*.desktop.in; do
    [[ -e $f ]] || continue
    xgettext "${common[@]}" -o "$tmp/desktop.pot" --language=Desktop "$f"
    pots+=("$tmp/desktop.pot")
done
for f in dist/*.metainfo.xml.in; do
    [[ -e $f ]] || continue
    xgettext "${common[@]}" -o "$tmp/metainfo.pot" --its=/usr/share/gettext/its/metainfo.its "$f"
    pots+=("$tmp/metainfo.pot")
done
msgcat --no-wrap --sort-by-file --add-location=file -o "$tmp/all.pot" "${pots[@]}"
# The creation date would make every run differ.
sed -i '/^"POT-Creation-Date:/d; s/charset=CHARSET/charset=UTF-8/' "$tmp/all.pot"
cp "$tmp/all.pot" "$out"
[[ $merge == 1 ]] || exit 0
while read -r lang; do
    [[ -z $lang || $lang == \#* ]] && continue
    po=po/$lang.po
    if [[ -e $po ]]; then
        msgmerge --quiet --update --backup=none --no-wrap --no-fuzzy-matching --add-location=file "$po" "$out"
    else
        msginit --no-translator --no-wrap --locale="$lang" --input="$out" --output-file="$po" 2>/dev/null
    fi
done < po/LINGUAS
