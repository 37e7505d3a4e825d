#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the pseudo-translation catalogue "xx" from the current sources into BUILD's locale
# folders (beside the staged program and the command line). Run the program in it with
#   LANG=C.UTF-8 LANGUAGE=xx build/stage/Quiplark
#
#   tests/i18n/pseudo.sh BUILD
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: pseudo.sh BUILD}" && pwd)
# gettext's tools warn once per CR LF text (the message boxes' line ends); nothing new.
exec 2> >(grep --line-buffered -v "should not contain the '\\\\r' escape sequence" >&2)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$root/po/update.sh" --pot "$tmp/quiplark.pot"
msgen --no-wrap "$tmp/quiplark.pot" -o "$tmp/en.po"
sed -i 's/^"Plural-Forms:.*/"Plural-Forms: nplurals=2; plural=(n != 1);\\n"/; /^"Language:/d' "$tmp/en.po"
# Every text at once through the compiled catalogue (msgfilter would start the filter once per
# text); msgunfmt gives it back as a .po file for msgfmt's checks.
msgfmt -o "$tmp/en.mo" "$tmp/en.po" 2> >(grep -v 'header field' >&2)
python3 "$root/tests/i18n/pseudo.py" --catalogue "$tmp/en.mo" "$tmp/xx.mo"
msgunfmt --no-wrap "$tmp/xx.mo" -o "$tmp/xx.po"
for dir in "$build/stage/locale" "$build/cli/locale"; do
    mkdir -p "$dir/xx/LC_MESSAGES"
    msgfmt --check -o "$dir/xx/LC_MESSAGES/quiplark.mo" "$tmp/xx.po" 2> >(grep -v 'header field' >&2)
done
