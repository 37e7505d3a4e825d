// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Cookie and settings text as characters, and as RTF and HTML text. The bytes are
// Windows-1252, or UTF-8 when they are valid UTF-8 holding at least one multi-byte sequence
// (so a Linux user's UTF-8 cookie file reads right); the file formats stay bytes.

namespace qp::text {

// True when `bytes` is valid UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF) with at least one multi-byte sequence.
bool IsUtf8Text(std::string_view bytes);

// The Unicode character of a Windows-1252 byte. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) give the C1 control of the same number.
char32_t FromWindows1252(unsigned char byte);

// The characters of `bytes`, decoded as described above.
std::u32string Decode(std::string_view bytes);

// The text in RTF. `cookie`: line feeds become "\par\r\n", CRs are dropped and '\', '{', '}'
// and tabs are escaped; otherwise (a personal line, which may hold RTF) ASCII passes as it
// is. Characters above 127 become "\'hh" with their Windows-1252 byte, or "\uN?" (UTF-16
// units) for the characters of a UTF-8 text that the code page lacks; a control character
// of a cookie becomes "\'hh" too.
std::string ToRtf(std::string_view bytes, bool cookie);

// The text in HTML. `cookie`: line feeds become "<BR>\r\n", CRs are dropped, '&', '<', '>'
// become entities and every space "&nbsp;"; otherwise (a personal line, which may hold HTML)
// ASCII passes as it is. Characters above 127 become numeric character references either
// way, and characters HTML does not allow in text (controls but the tab, non-characters)
// become U+FFFD.
std::string ToHtml(std::string_view bytes, bool cookie);

}  // namespace qp::text
