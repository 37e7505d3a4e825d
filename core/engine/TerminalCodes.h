// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// Terminal control sequences in cookie text. Collections made for a terminal colour their
// titles and authors with them ("\x1b[32m" ... "\x1b[m"); in a window, on the clipboard and in
// a mail signature they would be raw bytes, so the text is shown, copied and written without
// them. The cookie file keeps its bytes.

namespace qp {

// `text` without its ESC sequences: CSI (ESC '[', parameter bytes 0x30-0x3F, intermediate
// bytes 0x20-0x2F, a final byte 0x40-0x7E), OSC (ESC ']' up to BEL or ESC '\'), and the short
// ones (ESC, intermediate bytes, one final byte 0x30-0x7E). A sequence cut short by the end of
// the text or by a byte that cannot be part of it loses what it had; that byte (a line feed,
// say) stays. Any other byte is kept, so text without ESC comes back unchanged.
std::string WithoutTerminalCodes(std::string_view text);

}  // namespace qp
