// SPDX-License-Identifier: MIT
#include "core/engine/TerminalCodes.h"

namespace qp {

namespace {

// Strips terminal control sequences from text in one forward pass. WithoutTerminalCodes copies the
// stretches between ESC bytes, and SequenceEnd tells it where each sequence stops and copying
// resumes. A sequence that breaks off ends just before the first byte that does not fit, which is
// left for the caller to handle.
constexpr char kEsc = '\x1b';
constexpr char kBel = '\a';

bool In(char c, int low, int high) {
    const auto u = static_cast<unsigned char>(c);
    return u >= low && u <= high;
}

// The end of the sequence that starts with the ESC at `at`.
std::size_t SequenceEnd(std::string_view text, std::size_t at) {
    std::size_t i = at + 1;
    if (i == text.size()) return i;
    if (text[i] == '[') {  // CSI
        ++i;
        while (i < text.size() && In(text[i], 0x30, 0x3F)) ++i;
        while (i < text.size() && In(text[i], 0x20, 0x2F)) ++i;
        if (i < text.size() && In(text[i], 0x40, 0x7E)) ++i;
        return i;
    }
    if (text[i] == ']') {  // OSC, ended by BEL or ST (ESC '\')
        for (++i; i < text.size(); ++i) {
            if (text[i] == kBel) return i + 1;
            // An ESC with no backslash after it is not skipped: its index is returned, so the
            // caller's next search finds it and parses it as a new sequence.
            if (text[i] == kEsc) return i + 1 < text.size() && text[i + 1] == '\\' ? i + 2 : i;
        }
        return i;
    }
    while (i < text.size() && In(text[i], 0x20, 0x2F)) ++i;
    if (i < text.size() && In(text[i], 0x30, 0x7E)) ++i;
    return i;
}

}  // namespace

std::string WithoutTerminalCodes(std::string_view text) {
    std::size_t esc = text.find(kEsc);
    if (esc == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    while (esc != std::string_view::npos) {
        out.append(text.substr(from, esc - from));
        from = SequenceEnd(text, esc);
        esc = text.find(kEsc, from);
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace qp
