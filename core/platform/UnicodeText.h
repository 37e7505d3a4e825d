// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Cookie and settings text as characters. The bytes are Windows-1252, or UTF-8 when they are
// valid UTF-8 holding at least one multi-byte sequence (so a Linux user's UTF-8 cookie file
// reads right); the file formats stay bytes. Case folding and normalization are Unicode's
// (ICU), so that words compare alike in every script.

namespace qp::text {

// True when every byte of `bytes` is below 128.
bool IsAscii(std::string_view bytes);

// True when `bytes` is valid UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// True when `bytes` is valid UTF-8 with at least one multi-byte sequence: such text is read as
// UTF-8, any other as Windows-1252.
bool IsUtf8Text(std::string_view bytes);

// The Unicode character of a Windows-1252 byte. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) give the C1 control of the same number.
char32_t FromWindows1252(unsigned char byte);

// Decodes the UTF-8 sequence at bytes[i] into `c`; its length, 0 when it is not valid.
std::size_t DecodeUtf8At(std::string_view bytes, std::size_t i, char32_t& c);

// The characters of `bytes`, decoded as described above.
std::u32string Decode(std::string_view bytes);

// `characters` in UTF-8.
std::string EncodeUtf8(std::u32string_view characters);

// The text of `bytes` as UTF-8: itself when it is UTF-8 text (or ASCII), else its Windows-1252
// characters in UTF-8.
std::string ToUtf8(std::string_view bytes);

// `utf8` with Unicode's full case folding, then in normalization form C: "Straße" and
// "STRASSE" give "strasse", "Ünlü" and "U\u0308nlu\u0308" give "ünlü". ASCII text only has
// its capitals made small. Invalid sequences become U+FFFD.
std::string FoldCase(std::string_view utf8);

// `utf8` in normalization form C, its case kept. Invalid sequences become U+FFFD.
std::string Nfc(std::string_view utf8);

// ICU's data (the word break rules and dictionaries; case folding, normalization and character
// properties are built into ICU's code) is linked in where ICU is a shared library. A program
// built with ICU's code inside it takes the data from elsewhere and registers here how: the
// loader returns whether the data is ready. Register before the first EnsureUnicodeData; a
// later registration is not run.
using UnicodeDataLoader = bool (*)();
void SetUnicodeDataLoader(UnicodeDataLoader loader);

// Runs the registered loader, once for the process, whichever thread comes first (the others
// wait for it); every call returns its answer. True without a loader: the data is linked in.
// Code that needs more of ICU than the built-in parts calls this first.
bool EnsureUnicodeData();

}  // namespace qp::text
