#!/usr/bin/env bash
# Signatures and word exclusions as a returning user meets them: on the Signatures page an
# HTML signature file in the home folder (the location follows the format), Make Now writes
# it with the cookie the main window shows and the personal lines; on the Exclusions page a
# word that many cookies of the default collection hold, switched on, and no new cookie holds
# it afterwards; after a restart both are kept, and a signature made at start-up replaces
# the old one.
#   tests/e2e/e2e_signatures.sh STAGE SHOTS CLI
set -u
source "$(dirname "$0")/lib.sh"

# A user who has run the program before: settings stored, the cookie list in place.
reg=$XDG_CONFIG_HOME/Nookware/Quiplark.reg
mkdir -p "$(dirname "$reg")"
returning_user_settings "$work/install" WinPosition:02 >"$reg"
printf '%s =1\r\n' "$work/install/DedUzed.dat" >"$work/install/Cookies.ini"

# The cookies of the installed collection, to read a shown cookie whole by its number.
"$cli" --quiet decompress "$work/install/DedUzed.dat" "$work/cookies.dev" || fail "decompress DedUzed.dat"
py=/usr/bin/python3  # Debian's, with python3-html5lib
cat >"$work/cookies.py" <<'EOF'
# cookies.py DEV first N | holds N WORD | share WORD | html FILE N P1 P2
import sys, html5lib
dev, what, args = sys.argv[1], sys.argv[2], sys.argv[3:]
cookies = open(dev, 'rb').read().decode('cp1252').split('\r\n%%\r\n')
if cookies[-1] in ('', '%%\r\n'):
    cookies.pop()
cookie = lambda n: cookies[int(n) - 1].replace('\r\n', '\n')  # by display number
if what == 'first':
    sys.stdout.buffer.write(cookie(args[0]).split('\n')[0].encode('cp1252') + b'\n')
elif what == 'holds':
    sys.exit(0 if args[1] in cookie(args[0]).lower() else 1)
elif what == 'share':
    print(100 * sum(args[0] in c.lower() for c in cookies) // len(cookies))
elif what == 'html':
    path, n, p1, p2 = args
    parser = html5lib.HTMLParser(tree=html5lib.getTreeBuilder('etree'), namespaceHTMLElements=False)
    doc = parser.parse(open(path, 'rb').read(), transport_encoding='windows-1252')
    errors = [e[1] for e in parser.errors if e[1] != 'unknown-doctype']
    assert not errors, errors
    def text(el):  # the text as shown: <br> is a line end, source line ends are not
        out = (el.text or '').replace('\r', '').replace('\n', '')
        for child in el:
            out += '\n' if child.tag == 'br' else text(child)
            out += (child.tail or '').replace('\r', '').replace('\n', '')
        return out.replace('\xa0', ' ')
    italic = [text(i) for i in doc.findall('.//i')]
    assert italic == [cookie(n)], (italic, cookie(n))
    bold = [text(b).strip() for b in doc.findall('.//b')]
    assert bold == [p1, p2], bold
    body = text(doc.find('body'))
    assert body.startswith('\n-- \n'), repr(body[:10])
    assert body.find(p1) < body.find(cookie(n)), 'personal lines before the cookie'
    assert doc.find('.//a') is not None, 'the made-by link'
EOF
cookies() { "$py" "$work/cookies.py" "$work/cookies.dev" "$@"; }
# The display number of the cookie the main window shows now, from its title.
shown_number() { last_trace | sed -n 's/^title=[^(]*(#\([0-9]*\)).*/\1/p'; }
trace_lines() { wc -l <"$work/trace.txt" 2>/dev/null || echo 0; }
# Waits (up to 10 s) for the trace to grow past a line count.
wait_trace() {
  for _ in $(seq 1 100); do
    [[ $(trace_lines) -gt $1 ]] && { sleep 0.2; return 0; }
    sleep 0.1
  done
  return 1
}
# The shown cookie is the one of that number: its first line is the one the window traced.
shown_is_known() {
  local n
  n=$(shown_number)
  [[ -n "$n" ]] && [[ "$(last_trace | sed 's/.* first=//')" == "$(cookies first "$n")" ]]
}
open_config() {
  keys "$main" c
  config=$(wait_window "^Configuration - Quiplark$") && ok || fail "c opened no configuration dialog"
  # Above the main window (lower left), so that both can be seen.
  xdotool windowmove "$config" 200 30
  sleep 0.5
}
# From the sheet's tabs: the Close and About buttons, then the page's controls in order.
tab_to() { local k=(); for ((i = 0; i < $1; i++)); do k+=(Tab); done; keys "$config" "${k[@]}"; }
signature=$HOME/signature.htm
p1="Ada Example (ada@example.org)"
p2="Phone 555-0199, Room 12"
word=you

echo "== the Signatures page: an HTML signature in the home folder"
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window"
sleep 0.5
open_config
keys "$config" ctrl+Tab ctrl+Tab
shot 01-signatures
tab_to 9  # the location, after "Personal text after cookie"
keys "$config" ctrl+a
type_text "$config" "$HOME/signature.txt"
keys "$config" Tab Tab alt+Down  # the format list, opened
shot 02-format-list
keys "$config" Down Down Return  # "HTML Format (.htm)"
keys "$config" Tab ctrl+a        # the first personal line
type_text "$config" "$p1"
keys "$config" Tab ctrl+a
type_text "$config" "$p2"
shot 03-html-chosen
before=$(trace_lines)
keys "$config" shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space  # Make Now
wait_trace "$before" && ok || fail "Make Now showed no cookie in the main window"
shot 04-made-now
check "the location followed the format: .txt became .htm" "[[ -s '$signature' && ! -e '$HOME/signature.txt' ]]"
check "the main window shows a cookie of the collection" shown_is_known
signed=$(shown_number)
check "the signature is HTML with the shown cookie and the personal lines" \
  "cookies html '$signature' '$signed' '$p1' '$p2' >'$work/html.log' 2>&1 || { cat '$work/html.log'; false; }"
check "the HTML template made in the install folder" "[[ -s '$work/install/tmplSign.htm' ]]"
keys "$config" Escape
wait_gone "^Configuration - Quiplark$" && ok || fail "Escape did not close the dialog"

echo "== the Exclusions page: '$word', switched on"
share=$(cookies share "$word")
check "many cookies of the collection hold '$word' ($share %)" "[[ $share -ge 25 ]]"
open_config
keys "$config" ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab
shot 05-exclusions-empty
tab_to 3 && keys "$config" space  # "Exclude cookies with words listed below"
tab_to 2 && keys "$config" space  # Add Word
asked=$(wait_window "^Exclusion Word - Quiplark$") && ok || fail "Add Word opened no word dialog"
type_text "$asked" "$word"
shot 06-word-dialog
keys "$asked" Return
wait_gone "^Exclusion Word - Quiplark$" && ok || fail "Return did not close the word dialog"
shot 07-exclusions-word
keys "$config" Escape
wait_gone "^Configuration - Quiplark$" && ok || fail "Escape did not close the dialog"
printf '# Quiplark Word Exclusion List\r\n\r\nExcludeWord-%s\r\n' "$word" >"$work/want.ini"
check "Exclude.ini holds the word" "cmp -s '$work/want.ini' '$work/install/Exclude.ini'"
held=0 unknown=0
for _ in $(seq 1 30); do
  cookie_key "$main" n || { fail "n showed no new cookie"; break; }
  shown_is_known || unknown=$((unknown + 1))
  cookies holds "$(shown_number)" "$word" && { held=$((held + 1)); echo "  holds '$word': $(last_trace)"; }
done
shot 08-after-30-cookies
check "30 new cookies, all of the collection" "[[ $unknown -eq 0 ]]"
check "none of the 30 new cookies holds '$word'" "[[ $held -eq 0 ]]"
# The history keeps the skipped ones too; stepping back passes over them.
for _ in $(seq 1 10); do
  cookie_key "$main" p || { fail "p showed no cookie"; break; }
  cookies holds "$(shown_number)" "$word" && fail "stepping back showed a cookie with '$word': $(last_trace)"
done

echo "== restart: the signature settings and the word kept"
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended && ok || fail "Escape did not end the program"
check "format stored" "[[ \$(reg_value SignatureDumpFormat) == hex:02 ]]"
check "exclusions stored switched on" "[[ \$(reg_value WordExclusions) == hex:01 ]]"
printf '# a note of my own\r\n' >>"$work/install/Exclude.ini"
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window after the restart"
sleep 0.5
open_config
keys "$config" ctrl+Tab ctrl+Tab
shot 09-signatures-after-restart
# Make Now with what the page shows writes the same file in the same way.
rm -f "$signature"
before=$(trace_lines)
tab_to 7 && keys "$config" space  # Make Now
wait_trace "$before" && ok || fail "Make Now after the restart showed no cookie"
check "Make Now after the restart: the kept path, format and personal lines" \
  "cookies html '$signature' '$(shown_number)' '$p1' '$p2' >'$work/html.log' 2>&1 || { cat '$work/html.log'; false; }"
check "and the cookie still not one with '$word'" "! cookies holds '$(shown_number)' '$word'"
keys "$config" shift+Tab shift+Tab space  # "Make a new signature on startup"
# From the format list back round to the last page, Exclusions: its start reads the list,
# and closing the dialog writes it again in its own form, without the note.
keys "$config" Tab Tab Tab Tab Tab ctrl+shift+Tab ctrl+shift+Tab ctrl+shift+Tab
shot 10-exclusions-after-restart
keys "$config" Escape
wait_gone "^Configuration - Quiplark$" && ok || fail "Escape did not close the dialog"
check "Exclude.ini read by the page and written back with the word alone" \
  "cmp -s '$work/want.ini' '$work/install/Exclude.ini'"
for _ in $(seq 1 5); do
  cookie_key "$main" n || { fail "n showed no new cookie"; break; }
  cookies holds "$(shown_number)" "$word" && fail "after the restart a cookie holds '$word': $(last_trace)"
done

echo "== a signature made at start-up"
keys "$main" Escape
wait_gone "^Quiplark v2\.60" && wait_ended && ok || fail "Escape did not end the program"
check "signature on start-up stored" "[[ \$(reg_value SignatureOnStartup) == hex:01 ]]"
printf 'old signature\r\n' >"$signature"
before=$(trace_lines)
start
main=$(wait_window "^Quiplark v2\.60") && ok || fail "no main window at the third start"
for _ in $(seq 1 50); do [[ "$(head -c 3 "$signature")" != old ]] && break; sleep 0.1; done
sleep 0.5
shot 11-started-with-signature
check "start-up showed the first cookie and the signature's" "[[ \$(trace_lines) -ge \$((before + 2)) ]]"
check "the start-up signature replaced the old one, with the cookie shown" \
  "cookies html '$signature' '$(shown_number)' '$p1' '$p2' >'$work/html.log' 2>&1 || { cat '$work/html.log'; false; }"
keys "$main" Escape
wait_ended || fail "the program did not end"

echo "e2e_signatures: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
