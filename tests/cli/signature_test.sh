#!/usr/bin/env bash
# quiplark-cli signature as a user runs it, and the signatures read back by real readers: the
# HTML by html5lib, the RTF by unrtf (its HTML output read by html5lib in turn).
set -u
cli=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work
export XDG_CACHE_HOME=$work/cache
export XDG_CONFIG_HOME=$work/config
passed=0 failed=0
source "$(dirname "$0")/checks.sh"
py=/usr/bin/python3  # Debian's, with python3-html5lib

# One cookie with every character the formats treat specially: RTF's \ { }, HTML's < > &,
# a tab, a CR LF line end and Windows-1252 letters (e acute, the euro sign, u umlaut).
inst=$work/install
mkdir -p "$inst"
printf 'Back\\slash {brace} <b>bold</b> & co\tTab\r\nline2 caf\xe9 \x80uro \xfc\r\n%%%%\r\n' >"$work/nasty.dev"
"$cli" --quiet compile "$work/nasty.dev" "$inst/nasty.dat" || { echo "FAIL: compile"; exit 1; }
printf '%s\r\n' "$inst/nasty.dat" >"$inst/Cookies.ini"
cookie=$'Back\\slash {brace} <b>bold</b> & co\tTab\r\nline2 caf\xe9 \x80uro \xfc'
site="https://www.nookware.example/quiplark/"
madeby="(Get Witty Auto-Generated Signatures from $site)"
p1="Your Name (your.name@example.com)"
p2="(phone, fax, ICQ, IM etc. contact information here)"

check "help" 0 "$cli" signature --help
expect "help tells of standard output" "$work/out" "standard output"
expect "help shows the mail program's command" "$work/out" 'signature="quiplark-cli signature'

# No stored settings: the program's initial settings, written to standard output.
cd "$work"
check "plain to standard output" 0 "$cli" signature --install-folder "$inst"
# Standard output is read by Linux programs: LF line ends. A signature file keeps CR LF.
printf '\n-- \n%s\n%s\n%s\n%s\n\n' "$p1" "$p2" "${cookie//$'\r'/}" "$madeby" >"$work/want"
ok "plain text to standard output byte for byte, LF line ends" cmp "$work/out" "$work/want"
check "plain to a file" 0 "$cli" signature --install-folder "$inst" --format plain --out "$work/sig.txt"
printf '\r\n-- \r\n%s\r\n%s\r\n%s\r\n%s\r\n\r\n' "$p1" "$p2" "$cookie" "$madeby" >"$work/want"
ok "plain text file byte for byte, CR LF line ends" cmp "$work/sig.txt" "$work/want"
rm -f "$work/sig.txt"
ok "nothing written in the current folder" test ! -e "$work/Signature.txt"
ok "the settings store is not created" test ! -e "$XDG_CONFIG_HOME"
check "explicit standard output" 0 "$cli" signature --install-folder "$inst" --format fancy --out -
expect "fancy frame" "$work/out" "^| line2 caf"
expect "fancy bottom" "$work/out" "^'=*-"

# The HTML parses without errors (the HTML 3.2 doctype of the template is all html5lib
# mentions) and shows the cookie's tags and ampersand as text, in italics, unconverted.
cat >"$work/html_check.py" <<'EOF'
import os, sys, html5lib
path, cookie, p1, p2, order = sys.argv[1:6]
raw = os.fsencode(cookie)
try:  # a UTF-8 cookie reads as UTF-8, any other as Windows-1252
    cookie = raw.decode('utf-8') if max(raw, default=0) > 127 else raw.decode('cp1252')
except UnicodeDecodeError:
    cookie = raw.decode('cp1252')
cookie = cookie.replace('\r\n', '\n')
data = open(path, 'rb').read()
parser = html5lib.HTMLParser(tree=html5lib.getTreeBuilder('etree'), namespaceHTMLElements=False)
doc = parser.parse(data, transport_encoding='windows-1252')
errors = [e[1] for e in parser.errors if e[1] != 'unknown-doctype']
assert not errors, errors
def text(el):  # the text as shown: <br> is a line end, source line ends are not
    out = (el.text or '').replace('\r', '').replace('\n', '')
    for child in el:
        out += '\n' if child.tag == 'br' else text(child)
        out += (child.tail or '').replace('\r', '').replace('\n', '')
    return out.replace('\xa0', ' ')
italic = doc.findall('.//i')
assert len(italic) == 1, 'one italic cookie'
assert text(italic[0]) == cookie, (text(italic[0]), cookie)
assert not italic[0].findall('.//b'), 'the cookie holds no bold element'
bold = [text(b).strip() for b in doc.findall('.//b')]
assert bold == [p1, p2], bold
body = text(doc.find('body'))
assert body.startswith('\n-- \n'), repr(body[:10])
assert (body.find(cookie) < body.find(p1)) == (order == 'after'), 'order'
link = doc.find('.//a')
assert link is not None and link.get('href') == sys.argv[6] and link.text == sys.argv[6]
EOF
# The RTF through unrtf: its text is the cookie and the personal lines.
cat >"$work/rtf_check.py" <<'EOF'
import os, re, sys, html5lib
path, cookie, p1, p2, order = sys.argv[1:6]
raw = os.fsencode(cookie)
try:  # a UTF-8 cookie reads as UTF-8, any other as Windows-1252
    cookie = raw.decode('utf-8') if max(raw, default=0) > 127 else raw.decode('cp1252')
except UnicodeDecodeError:
    cookie = raw.decode('cp1252')
cookie = cookie.replace('\r\n', '\n')
doc = html5lib.parse(open(path, 'rb').read(), treebuilder='etree', namespaceHTMLElements=False,
                     transport_encoding='utf-8')
def text(el):  # <br> is a line end, source line ends are not
    out = (el.text or '').replace('\n', '')
    for child in el:
        out += '\n' if child.tag == 'br' else text(child)
        out += (child.tail or '').replace('\n', '')
    # unrtf shows a \tab as a run of no-break spaces: a tab it is.
    return re.sub('\xa0+', '\t', out)
italic = doc.findall('.//i')
assert len(italic) == 1, 'one italic cookie'
assert text(italic[0]) == cookie, (text(italic[0]), cookie)
body = text(doc.find('body'))
assert body.startswith('\n-- \n'), repr(body[:10])
for part in (p1, p2):
    assert part + '\n' in body, (part, body)
assert (body.find(cookie) < body.find(p1)) == (order == 'after'), 'order'
EOF
check "html to standard output" 0 "$cli" signature --install-folder "$inst" --format html
ok "html on standard output has no CR" bash -c '! grep -q $'"'"'\r'"'"' "$1"' _ "$work/out"
cp "$work/out" "$work/sig.htm"
ok "html reads back in html5lib" "$py" "$work/html_check.py" "$work/sig.htm" "$cookie" "$p1" "$p2" before "$site"
check "rtf to a file" 0 "$cli" signature --install-folder "$inst" --format rtf --out "$work/sig.rtf"
ok "rtf opens in unrtf" bash -c 'unrtf --html "$1" >"$2" 2>"$2.err" && ! grep -qi error "$2.err"' _ "$work/sig.rtf" "$work/sig.rtf.html"
ok "rtf reads back as the cookie" "$py" "$work/rtf_check.py" "$work/sig.rtf.html" "$cookie" "$p1" "$p2" before
ok "templates made in the install folder" test -s "$inst/tmplSign.rtf" -a -s "$inst/tmplSign.htm"

# A UTF-8 cookie file (as a Linux user writes one) reads back as the same characters.
utf=$work/utf8
mkdir -p "$utf"
printf 'Gr\xc3\xbc\xc3\x9fe \xe2\x82\xac \xc5\x81\xc3\xb3d\xc5\xba\r\n%%%%\r\n' >"$work/utf8.dev"
"$cli" --quiet compile "$work/utf8.dev" "$utf/utf8.dat" || { echo "FAIL: compile utf8"; exit 1; }
printf '%s\r\n' "$utf/utf8.dat" >"$utf/Cookies.ini"
ucookie=$'Gr\xc3\xbc\xc3\x9fe \xe2\x82\xac \xc5\x81\xc3\xb3d\xc5\xba'
check "utf-8 html" 0 "$cli" signature --install-folder "$utf" --format html --out "$work/utf8.htm"
ok "utf-8 html reads back" "$py" "$work/html_check.py" "$work/utf8.htm" "$ucookie" "$p1" "$p2" before "$site"
check "utf-8 rtf" 0 "$cli" signature --install-folder "$utf" --format rtf --out "$work/utf8.rtf"
ok "utf-8 rtf opens in unrtf" bash -c 'unrtf --html "$1" >"$2"' _ "$work/utf8.rtf" "$work/utf8.rtf.html"
ok "utf-8 rtf reads back" "$py" "$work/rtf_check.py" "$work/utf8.rtf.html" "$ucookie" "$p1" "$p2" before

# Stored settings: personal lines with a markup-free text and a character above 127, after
# the cookie, format and file as stored.
store() {  # store NAME=HEXBYTES... as the settings key
  mkdir -p "$XDG_CONFIG_HOME/Nookware"
  "$py" - "$XDG_CONFIG_HOME/Nookware/Quiplark.reg" "$@" <<'EOF'
import os, sys
out = ['REGEDIT4', '', '[HKEY_CURRENT_USER\\Software\\Nookware\\Quiplark]']
def hexof(b): return ','.join('%02x' % x for x in b)
values = {'FontStructure': bytes(60)}
for arg in sys.argv[2:]:
    name, _, text = arg.partition('=')
    raw = os.fsencode(text)
    values[name] = raw if len(raw) <= 1 else raw + bytes(1024 - len(raw))
    if name.startswith('Byte:'):
        del values[name]
        values[name[5:]] = bytes([int(text)])
for name, data in values.items():
    out.append('"%s"=hex:%s' % (name, hexof(data)))
open(sys.argv[1], 'w', newline='').write('\r\n'.join(out) + '\r\n')
EOF
}
mp1=$'J\xfcrgen Example'
mp2="Phone 555-0100"
store "SignaturePersonal1=$mp1" "SignaturePersonal2=$mp2" "Byte:SignatureBottomText=1" \
      "Byte:SignatureDumpFormat=2" "SignatureDumpFilename=$work/stored.htm" "InstallFolder=$inst"
rm -f "$inst/tmplSign.htm" "$inst/tmplSign.rtf"  # made in the other order above
cd /
check "stored settings, stored file" 0 "$cli" signature
ok "stored file written" test -s "$work/stored.htm"
ok "stored html reads back, personal lines after" "$py" "$work/html_check.py" "$work/stored.htm" "$cookie" \
   "$("$py" -c 'import sys; import os; print(os.fsencode(sys.argv[1]).decode("cp1252"))' "$mp1")" "$mp2" after "$site"
check "stored settings, rtf" 0 "$cli" signature --format rtf --out "$work/stored.rtf"
ok "stored rtf opens in unrtf" bash -c 'unrtf --html "$1" >"$2"' _ "$work/stored.rtf" "$work/stored.rtf.html"
ok "stored rtf reads back" "$py" "$work/rtf_check.py" "$work/stored.rtf.html" "$cookie" \
   "$("$py" -c 'import sys; import os; print(os.fsencode(sys.argv[1]).decode("cp1252"))' "$mp1")" "$mp2" after

# Replacing: the old signature goes whole, nothing is left beside it.
printf 'old signature' >"$work/stored.htm"
check "replace" 0 "$cli" signature --format plain
ok "replaced whole" bash -c '[[ $(head -c 7 "$1" | od -An -c | tr -d " ") == "\r\n--\r\n" ]]' _ "$work/stored.htm"
ok "no temporary left" bash -c '[[ -z $(find "$1" -maxdepth 1 -name ".*quiplark*") ]]' _ "$work"

# Bad input: nothing written, the old signature kept, a reason on standard error.
check "missing folder" 1 "$cli" signature --out "$work/missing/sig.txt"
expect "missing folder reason" "$work/err" "cannot be created"
ok "no folder made" test ! -e "$work/missing"
mkdir -p "$work/afolder"
check "a folder as the file" 1 "$cli" signature --out "$work/afolder"
ok "the folder stays" test -d "$work/afolder"
check "a device as the file" 1 "$cli" signature --out /dev/null
ok "the device stays" test -c /dev/null
printf 'old signature' >"$work/keep.htm"
: >"$inst/tmplSign.htm"
check "empty template" 1 "$cli" signature --format html --out "$work/keep.htm"
expect "empty template reason" "$work/err" "tmplSign.htm"
ok "old signature kept" bash -c '[[ $(cat "$1") == "old signature" ]]' _ "$work/keep.htm"
rm -f "$inst/tmplSign.htm"
check "unknown format" 2 "$cli" signature --format doc
check "no value" 2 "$cli" signature --out
check "stray argument" 2 "$cli" signature extra
check "no cookie list" 1 "$cli" signature --install-folder "$work/afolder" --out -
expect "no cookie list reason" "$work/err" "Cookies.ini"

# Word exclusions as stored: every cookie excluded gives no signature.
store "Byte:WordExclusions=1" "InstallFolder=$inst"
printf '# Quiplark Word Exclusion List\r\n\r\nExcludeWord-brace\r\n' >"$inst/Exclude.ini"
check "all excluded" 1 "$cli" signature --out -
expect "excluded reason" "$work/err" "excluded"
rm -f "$inst/Exclude.ini"
check "nothing excluded" 0 "$cli" signature --out -

# A template that expands without end (personal-line placeholders with a long personal line)
# is refused with a reason, the old signature kept; under a memory limit too.
long=$(printf 'p%.0s' $(seq 1023))
store "SignaturePersonal1=$long" "Byte:SignatureDumpFormat=2" "InstallFolder=$inst"
"$py" -c 'import sys; open(sys.argv[1], "wb").write(b"__PERSONAL_MSG1__\r\n" * ((8 << 20) // 19))' \
  "$inst/tmplSign.htm"
printf 'old signature' >"$work/keep.htm"
check "expanding template" 1 "$cli" signature --out "$work/keep.htm"
expect "expanding template reason" "$work/err" "larger than 128 MB"
ok "old signature kept after a refused one" bash -c '[[ $(cat "$1") == "old signature" ]]' _ "$work/keep.htm"
if ! ldd "$cli" 2>/dev/null | grep -q 'lib[at]san'; then  # sanitizers need the address space
  "$py" -c 'import sys; open(sys.argv[1], "wb").write(b"__PERSONAL_MSG1__\r\n" * ((64 << 20) // 19))' \
    "$inst/tmplSign.htm"
  check "largest template under a memory limit" 1 bash -c 'ulimit -v 1000000; exec "$@"' _ \
    "$cli" signature --out "$work/keep.htm"
  expect "memory limit reason" "$work/err" "larger than 128 MB\|not enough memory"
fi
rm -f "$inst/tmplSign.htm"

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
