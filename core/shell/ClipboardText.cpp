// SPDX-License-Identifier: MIT
#include "core/shell/ClipboardText.h"

#include "core/engine/TerminalCodes.h"

namespace qp {

bool ShouldAskClipboardMethod(CopyCaller caller, bool overwriteClipboard, bool copiedThisRun) {
    if (overwriteClipboard) return false;
    return caller == CopyCaller::SearchResults || copiedThisRun;
}

bool KeepsExistingText(std::uint8_t method) {
    return method == kClipAppend || method == kClipAppendAll;
}

std::string ClipboardDelimiter(CopyCaller caller, std::uint8_t method, bool withoutDelimiter) {
    if (!withoutDelimiter) return "\r\n%%\r\n";
    switch (caller) {
        case CopyCaller::MainWindow: return "\r\n";
        case CopyCaller::SearchDialog: return method == kClipOverwrite ? "" : "\r\n";
        case CopyCaller::SearchResults:
            return (method == kClipOverwrite || method == kClipAppend) ? "\r\n--\r\n" : "\r\n";
    }
    return "\r\n";
}

std::string ComposeClipboardText(CopyCaller caller, std::uint8_t method, const std::vector<std::string>& cookies,
                                 const std::string& existing, bool withoutDelimiter) {
    std::string text;
    if (KeepsExistingText(method)) text = existing.substr(0, kMaxExistingClipboardText);
    const std::string delimiter = ClipboardDelimiter(caller, method, withoutDelimiter);
    for (const auto& c : cookies) text += WithoutTerminalCodes(c) + delimiter;
    return text;
}

}  // namespace qp
