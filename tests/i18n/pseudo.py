#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# A pseudo-translation filter for msgfilter: every letter an accented look-alike, the text
# wrapped in brackets and made about 40 % longer, placeholders (%1, %s, %ld, %%), HTML tags,
# entities and line ends kept. Running the program in it shows texts that were never made
# translatable (they stay plain English) and places too narrow for a longer language.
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


sys.stdout.write(pseudo(sys.stdin.read()))
