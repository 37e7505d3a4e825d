// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a copy puts on the clipboard: cookies, each followed by a delimiter, so that copied
// cookies pasted together form a Dev file. The clipboard is read by Linux programs (a
// terminal, an editor), so its text has LF line ends: a cookie's CR LF becomes LF, and the
// delimiters are "\n%%\n", "\n" and "\n--\n".

namespace qp {

enum ClipboardMethod : std::uint8_t {
    kClipOverwrite = 0,
    kClipAppend = 1,
    kClipAppendAll = 2,
    kClipOverwriteAll = 3,
    kClipCancel = 255,
};

enum class CopyCaller { MainWindow, SearchDialog, SearchResults };

inline constexpr std::size_t kMaxExistingClipboardText = 64000;

// Whether the caller asks the user for a method: the first copy of a run from the main
// window or the search dialog replaces the clipboard without asking.
bool ShouldAskClipboardMethod(CopyCaller caller, bool overwriteClipboard, bool copiedThisRun);

// Whether `method` keeps the clipboard's text in front of the copied cookies (the append
// methods).
bool KeepsExistingText(std::uint8_t method);

// The delimiter that follows each cookie.
std::string ClipboardDelimiter(CopyCaller caller, std::uint8_t method, bool withoutDelimiter);

// A cookie's text (CR LF line ends, as the engine shows it) with LF line ends; a lone CR
// stays.
std::string ToClipboardLines(const std::string& cookie);

// The text for `method` as bytes: the existing text (cut to its first 64,000 bytes) for the
// append methods, then each cookie followed by its delimiter. `cookies` holds the one cookie,
// or every hit for the *all* methods. The clipboard itself holds Unicode text, which
// ComposeClipboardUnicode (gui/controls/ClipboardDlg.h) composes by the same rules.
std::string ComposeClipboardText(CopyCaller caller, std::uint8_t method, const std::vector<std::string>& cookies,
                                 const std::string& existing, bool withoutDelimiter);

}  // namespace qp
