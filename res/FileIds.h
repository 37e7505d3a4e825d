// SPDX-License-Identifier: MIT
#pragma once

// Numbers of the cookie file windows: the Composer and the cookie information dialog. Every
// control also carries its symbolic name (the constant's name) as its objectName.

namespace qp::res::files {

// Templates
inline constexpr int IDD_COMPOSER = 107;
inline constexpr int IDD_COOKIE_INFO = 245;

// Pictures: the one beside both dialogs' fields, and the Composer's seven buttons.
inline constexpr int IDB_COOKIE_FILE = 246;
inline constexpr int IDB_NEW = 260;
inline constexpr int IDB_ADD = 253;
inline constexpr int IDB_REMOVE = 261;
inline constexpr int IDB_SPEEDUP = 263;
inline constexpr int IDB_DELETE_FILE = 257;
inline constexpr int IDB_DECOMPRESS = 256;
inline constexpr int IDB_UPDATE_INFO = 265;

// Controls shared by both dialogs
inline constexpr int IDC_PICTURE = 246;  // the picture control showing IDB_COOKIE_FILE
inline constexpr int IDC_TITLE = 1065;
inline constexpr int IDC_DESCRIPTION = 1061;
inline constexpr int IDC_VERSION = 1066;
inline constexpr int IDC_COMMENT = 1067;
inline constexpr int IDC_FILE_NAME = 1075;
inline constexpr int IDC_CREATION_DATE = 1068;
inline constexpr int IDC_COOKIE_COUNT = 1010;

// Composer
inline constexpr int IDC_FILE_LIST = 1064;
inline constexpr int IDC_TOTAL_COOKIES = 1076;
inline constexpr int IDC_NEW = 1007;
inline constexpr int IDC_ADD = 1013;
inline constexpr int IDC_REMOVE = 1014;
inline constexpr int IDC_SPEEDUP = 1015;
inline constexpr int IDC_DELETE_FILE = 1012;
inline constexpr int IDC_DECOMPRESS = 1008;
inline constexpr int IDC_UPDATE_INFO = 1011;
inline constexpr int IDC_CONTINUE = 1009;
inline constexpr int IDC_QUIT = 1016;

// Cookie information dialog
inline constexpr int IDC_CURRENT_COOKIE = 1077;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;  // the hidden "&Refresh" button; Escape and the close box send it

// Timers
inline constexpr int ID_TIMER_COMPOSER = 130;

}  // namespace qp::res::files
