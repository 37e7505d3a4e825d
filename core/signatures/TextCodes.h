// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform/UnicodeText.h"

// Cookie and settings text as RTF and HTML text. The bytes are read as core/platform/
// UnicodeText.h reads them: Windows-1252, or UTF-8 when they are UTF-8 text.

namespace qp::text {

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
