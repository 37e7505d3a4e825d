#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""How search words compare, written once more from the rules with Python's own Unicode data
(str.casefold, unicodedata), and held against quiplark-cli search over real German and Russian
collections.

Each collection is compiled into a cookie file; queries are drawn from the collections' own
words in every mix of capitals; for each, the cookies this reading says match must be the
cookies `quiplark-cli search` prints, in both modes. Cookies with Chinese, Japanese, Thai and
the like (cut by a dictionary, which this reading does not have) are left out of the comparison.

Usage: words_reference.py QUIPLARK_CLI [FORTUNE_FOLDER...]
(default folders: /usr/share/games/fortunes/de and /usr/share/games/fortunes/ru). Exits 77 when
no collection is there.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unicodedata

DICTIONARY_RANGES = [(0x0E00, 0x0EFF), (0x1000, 0x109F), (0x1780, 0x17FF), (0x3040, 0x30FF),
                     (0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF), (0x20000, 0x3FFFF)]


def decode(raw: bytes) -> str:
    """Cookie bytes as the window shows them: UTF-8 text, else Windows-1252."""
    try:
        text = raw.decode("utf-8")
        if any(ord(c) > 127 for c in text):
            return text
    except UnicodeDecodeError:
        pass
    # The five bytes Windows-1252 leaves undefined stand for the C1 controls of their number.
    return "".join(bytes([b]).decode("cp1252") if b not in (0x81, 0x8D, 0x8F, 0x90, 0x9D)
                   else chr(b) for b in raw)


def is_separator(c):
    return unicodedata.category(c) in ("Zs", "Zl", "Zp")


def tokens(text, line_ends):
    out, word = [], ""
    for c in text:
        if c == " " or (line_ends and c == "\n") or is_separator(c):
            if word:
                out.append(word)
            word = ""
        else:
            word += c
    if word:
        out.append(word)
    return out


def strip_quotes(w):
    if len(w) > 3 and w[0] in "\"'":
        w = w[1:]
        if w[-1] in "\"'":
            w = w[:-1]
    return w


def cleaned_off(c):
    return ord(c) < 65 if ord(c) < 128 else not unicodedata.category(c).startswith("L")


def clean(w):
    """Trailing characters that are not letters go, each with the marks that stand on it."""
    while w:
        base = len(w) - 1
        while base > 0 and unicodedata.category(w[base]).startswith("M"):
            base -= 1
        if unicodedata.category(w[base]).startswith("M") or not cleaned_off(w[base]):
            break
        w = w[:base]
    return w


def fold(w):
    return unicodedata.normalize("NFC", w.casefold())


def text_words(cookie):
    out = []
    for line in cookie.split("\n"):
        if line.endswith("\r"):
            line = line[:-1]
        for t in tokens(line, False):
            w = clean(strip_quotes(t))
            if w:
                out.append(fold(w))
    return out


def query_words(query):
    return [fold(strip_quotes(t)) for t in tokens(query, False)][:100]


def matches(words, query, match_all):
    if match_all:
        met = [False] * len(query)
        for w in words:
            for i, q in enumerate(query):
                if q == w and not met[i]:
                    met[i] = True
                    break
        return all(met)
    return any(w in query for w in words) and bool(query)


def has_dictionary_script(text):
    return any(lo <= ord(c) <= hi for c in text for lo, hi in DICTIONARY_RANGES)


def main():
    cli = sys.argv[1]
    folders = sys.argv[2:] or ["/usr/share/games/fortunes/de", "/usr/share/games/fortunes/ru"]
    sources = sorted(os.path.join(d, n) for d in folders if os.path.isdir(d)
                     for n in os.listdir(d)
                     if "." not in n and os.path.isfile(os.path.join(d, n)))
    if not sources:
        print("no collections in " + " ".join(folders))
        return 77
    work = tempfile.mkdtemp()
    try:
        return compare(cli, sources, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def compare(cli, sources, work):
    env = dict(os.environ, XDG_CACHE_HOME=os.path.join(work, "cache"))
    files, cookies = [], {}  # cookie file -> [(words, skip)]
    for src in sources:
        raw = open(src, "rb").read()
        entries = raw.split(b"\n%\n")
        if entries and entries[-1].endswith(b"\n%"):
            entries[-1] = entries[-1][:-2]
        dev = b"".join(e.rstrip(b"\n") + b"\n%%\n" for e in entries if e.strip(b"\n"))
        name = os.path.basename(os.path.dirname(src)) + "-" + os.path.basename(src)
        dev_path, dat = os.path.join(work, name + ".dev"), os.path.join(work, name + ".dat")
        open(dev_path, "wb").write(dev)
        if subprocess.run([cli, "--quiet", "compile", dev_path, dat], env=env,
                          capture_output=True).returncode != 0:
            continue  # cookies that do not fit the format: not what this compares
        # The cookies as the cookie file holds them: what the Dev file holds between "%%" lines.
        parts = dev.split(b"%%\n")[:-1]
        cookies[dat] = [(text_words(decode(p)), has_dictionary_script(decode(p))) for p in parts]
        files.append(dat)
    rng = random.Random(11)
    vocabulary = [w for f in files for words, _ in cookies[f] for w in words]
    if not vocabulary:
        print("no words")
        return 1

    def mixed(w):
        return "".join(c.upper() if rng.random() < 0.5 else c for c in w)

    queries = []
    for _ in range(160):
        kind = rng.randrange(5)
        if kind == 0:
            q, match_all = rng.choice(vocabulary).upper(), True
        elif kind == 1:
            q, match_all = mixed(rng.choice(vocabulary)), True
        elif kind == 2:
            words, _ = rng.choice(cookies[rng.choice(files)])
            q, match_all = " ".join(mixed(rng.choice(words)) for _ in range(2)) if words else "x", True
        elif kind == 3:
            q, match_all = " ".join(rng.choice(vocabulary).title() for _ in range(3)), False
        else:
            q, match_all = '"' + rng.choice(vocabulary) + '"', True
        queries.append((q, match_all))
    failures = compared = hits = 0
    for q, match_all in queries:
        qw = query_words(q)
        expected = set()
        for f in files:
            for n, (words, skip) in enumerate(cookies[f]):
                if not skip and matches(words, qw, match_all):
                    expected.add((f, n + 1))
        run = subprocess.run([cli, "search"] + ([] if match_all else ["--any"]) + [q, "--"] + files,
                             env=env, capture_output=True)
        got = set()
        for line in run.stdout.split(b"\n"):
            if line:
                f, n = line.split(b"\t")[:2]
                f = f.decode()
                if not cookies[f][int(n) - 1][1]:
                    got.add((f, int(n)))
        compared += 1
        hits += len(expected)
        if got != expected:
            failures += 1
            print(f"FAIL: [{q}] {'AND' if match_all else 'OR'}: reference {len(expected)}, "
                  f"program {len(got)}; only the reference: {sorted(expected - got)[:3]}, "
                  f"only the program: {sorted(got - expected)[:3]}")
    print(f"words reference: {len(files)} collections, {compared} queries, {hits} hits expected")
    print(f"{compared - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
