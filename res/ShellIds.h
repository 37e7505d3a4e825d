// SPDX-License-Identifier: MIT
#pragma once

// Numbers of the application shell's windows, controls, commands and strings.

namespace qp::res {

// Plain integers that tell apart the main window, its buttons and tray commands, the two clipboard
// dialogs and a string. A number identifies something only within its own window and kind:
// IDC_COOKIE_TEXT here and IDC_PERCENT of the progress dialog are both 1004.
inline constexpr int IDD_MAIN = 102;
inline constexpr int IDC_COOKIE_TEXT = 1004;

// Main window buttons and commands
inline constexpr int IDC_INFO = 132;
inline constexpr int IDC_MINIMIZE = 128;
inline constexpr int IDC_EXIT = 129;
// Code inside qp::res::files that writes plain IDC_NEW gets that namespace's 1007, not this 116.
inline constexpr int IDC_NEW = 116;
inline constexpr int IDC_PREV = 117;
inline constexpr int IDC_NEXT = 120;
inline constexpr int IDC_COPY = 115;
inline constexpr int IDC_FIND = 110;
inline constexpr int IDC_COMPOSER = 106;
inline constexpr int IDC_CONFIG = 107;
inline constexpr int IDC_OK = 1;
inline constexpr int ID_TRAY_RESTORE = 32777;
inline constexpr int ID_TRAY_ABOUT = 32778;
inline constexpr int ID_TRAY_SKIN = 32780;
inline constexpr int ID_TRAY_HELP = 32781;

// Clipboard method dialogs
inline constexpr int IDD_CLIPBOARD_METHOD = 110;
inline constexpr int IDD_CLIPBOARD_MULTI = 105;
inline constexpr int IDC_CLIP_QUESTION = 1025;
inline constexpr int IDC_CLIP_APPEND = 1023;
inline constexpr int IDC_CLIP_OVERWRITE = 1024;
inline constexpr int IDC_CLIP_CANCEL = 1026;
inline constexpr int IDC_MULTI_APPEND = 1051;
// Same number as IDC_CLIP_CANCEL, so 1026 means nothing until it is known which of the two dialogs
// it came from.
inline constexpr int IDC_MULTI_APPEND_ALL = 1026;
inline constexpr int IDC_MULTI_OVERWRITE = 1052;
inline constexpr int IDC_MULTI_OVERWRITE_ALL = 1054;
inline constexpr int IDC_MULTI_CANCEL = 1053;

// Strings
inline constexpr int IDS_NO_HELP = 167;

}  // namespace qp::res
