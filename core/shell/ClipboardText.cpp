// SPDX-License-Identifier: MIT
#include "core/shell/ClipboardText.h"

#include "core/engine/TerminalCodes.h"

namespace qp {

// Builds the text a copy puts on the clipboard: the method decides whether earlier text is kept,
// and each cookie then passes through WithoutTerminalCodes, has its CR LF ends reduced to LF and
// is followed by a delimiter chosen from caller and method.
bool ShouldAskClipboardMethod(CopyCaller caller, bool overwriteClipboard, bool copiedThisRun) {
    if (overwriteClipboard) return false;
    return caller == CopyCaller::SearchResults || copiedThisRun;
}

bool KeepsExistingText(std::uint8_t method) {
    return method == kClipAppend || method == kClipAppendAll;
}

std::string ClipboardDelimiter(CopyCaller caller, std::uint8_t method, bool withoutDelimiter) {
    if (!withoutDelimiter) return "\n%%\n";
    switch (caller) {
        case CopyCaller::MainWindow: return "\n";
        case CopyCaller::SearchDialog: return method == kClipOverwrite ? "" : "\n";
        case CopyCaller::SearchResults:
            // The "--" line goes with the two single-cookie methods; kClipAppendAll and
            // kClipOverwriteAll get a plain newline.
            return (method == kClipOverwrite || method == kClipAppend) ? "\n--\n" : "\n";
    }
    return "\n";
}

std::string ToClipboardLines(const std::string& cookie) {
    std::string out;
    out.reserve(cookie.size());
    // The look-ahead is bounded, so a CR as the very last byte is kept.
    for (std::size_t i = 0; i < cookie.size(); ++i)
        if (!(cookie[i] == '\r' && i + 1 < cookie.size() && cookie[i + 1] == '\n')) out += cookie[i];
    return out;
}

std::string ComposeClipboardText(CopyCaller caller, std::uint8_t method, const std::vector<std::string>& cookies,
                                 const std::string& existing, bool withoutDelimiter) {
    std::string text;
    // A shorter or empty text passes whole, since substr stops at its end.
    if (KeepsExistingText(method)) text = existing.substr(0, kMaxExistingClipboardText);
    const std::string delimiter = ClipboardDelimiter(caller, method, withoutDelimiter);
    for (const auto& c : cookies) text += ToClipboardLines(WithoutTerminalCodes(c)) + delimiter;
    return text;
}

}  // namespace qp
