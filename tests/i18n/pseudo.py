#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# A pseudo-translation filter for msgfilter: every letter an accented look-alike, the text
# wrapped in brackets and made about 40 % longer, placeholders (%1, %s, %ld, %%), HTML tags,
# entities and line ends kept. Running the program in it shows texts that were never made
# translatable (they stay plain English) and places too narrow for a longer language.
import struct
import sys

ACCENTS = str.maketrans(
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "áƀçđéƒĝĥíĵķĺɱñóþǫŕšŧúʋŵẋýžÁßÇĐÉƑĜĤÍĴĶĹṀÑÓÞǪŔŠŦÚṼŴẊÝŽ")


def pseudo(text):
    out, i, letters = [], 0, 0
    while i < len(text):
        c = text[i]
        if c == "%":
            j = i + 1
            while j < len(text) and text[j].isdigit():
                j += 1
            if j > i + 1 and (j >= len(text) or text[j] != "$"):
                out.append(text[i:j])  # Qt's %1
                i = j
                continue
            while j < len(text) and text[j] in "$-+ #0'.*0123456789hlLqjzt":
                j += 1
            out.append(text[i:j + 1])
            i = j + 1
        elif c == "<":
            j = text.find(">", i)
            j = len(text) - 1 if j < 0 else j
            out.append(text[i:j + 1])
            i = j + 1
        elif c == "&" and ";" in text[i:i + 8] and text[i + 1:text.find(";", i)].isalnum():
            j = text.find(";", i)
            out.append(text[i:j + 1])
            i = j + 1
        else:
            if c.isalpha():
                letters += 1
            out.append(c.translate(ACCENTS))
            i += 1
    body = "".join(out)
    if not letters:
        return text
    pad = "~" * max(1, (letters * 2) // 5)
    # Line breaks at either end stay outside the brackets (msgfmt --check wants them kept).
    core = body.strip("\r\n")
    head = body[:len(body) - len(body.lstrip("\r\n"))]
    tail = body[len(body.rstrip("\r\n")):]
    return head + "⟦" + core + pad + "⟧" + tail


def pseudo_catalogue(source, target):
    """Writes the compiled catalogue `source` (English translations of itself) to `target`
    with every translation, each plural form on its own, pseudo-translated and the header
    kept: in one pass, where msgfilter would start this script once per text."""
    data = open(source, "rb").read()
    order = "<" if struct.unpack("<I", data[:4])[0] == 0x950412DE else ">"
    count, originals, translations = struct.unpack(order + "3I", data[8:20])
    entries = []
    for i in range(count):
        olen, opos = struct.unpack_from(order + "2I", data, originals + 8 * i)
        tlen, tpos = struct.unpack_from(order + "2I", data, translations + 8 * i)
        msgid, msgstr = data[opos:opos + olen], data[tpos:tpos + tlen]
        if msgid:
            msgstr = b"\0".join(pseudo(form.decode("utf-8")).encode("utf-8")
                                for form in msgstr.split(b"\0"))
        entries.append((msgid, msgstr))
    # The entries stay in their order (sorted by message id); no hash table.
    head = 28
    strings = head + 16 * count
    table_o, table_t, blob = [], [], b""
    for msgid, _ in entries:
        table_o.append((len(msgid), strings + len(blob)))
        blob += msgid + b"\0"
    for _, msgstr in entries:
        table_t.append((len(msgstr), strings + len(blob)))
        blob += msgstr + b"\0"
    out = struct.pack("<7I", 0x950412DE, 0, count, head, head + 8 * count, 0, strings)
    out += b"".join(struct.pack("<2I", *e) for e in table_o + table_t) + blob
    open(target, "wb").write(out)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--catalogue":
        pseudo_catalogue(sys.argv[2], sys.argv[3])
    else:  # a filter of one text, stdin to stdout
        sys.stdout.write(pseudo(sys.stdin.read()))
