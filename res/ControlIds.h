// SPDX-License-Identifier: MIT
#pragma once

// Numbers of the program's own controls, their pictures and the progress dialog. Every
// control also carries the symbolic name as its objectName ("IDC_STOP"), which is how the
// GUI tests find it. The icons (128, 193) and the banner (135) are in res/resource.h.

namespace qp::res {

// Button pictures, 16 by 16 with cyan (0, 255, 255) as their transparent colour, except
// 246 (48 by 48, the picture on the left of the Composer and the cookie information dialog)
// and 247 (32 by 32, the search dialog's "Find" strip).
inline constexpr int IDB_COOKIE_FILE = 246;
inline constexpr int IDB_FIND_STRIP = 247;
inline constexpr int IDB_COOKIE = 248;       // a fortune cookie (spare)
inline constexpr int IDB_HELP = 249;         // a question mark (spare)
inline constexpr int IDB_FOLDER = 250;       // browse for a file
inline constexpr int IDB_COPY = 251;         // copy to the clipboard
inline constexpr int IDB_ABOUT = 252;        // a light bulb
inline constexpr int IDB_ADD = 253;          // a sheet with a plus
inline constexpr int IDB_PREVIOUS = 254;     // previous hit
inline constexpr int IDB_NEXT = 255;         // next hit
inline constexpr int IDB_DECOMPRESS = 256;   // write a Dev file
inline constexpr int IDB_DELETE = 257;       // a bin
inline constexpr int IDB_FIND = 258;         // find next
inline constexpr int IDB_FONT = 259;         // a folder with a letter A
inline constexpr int IDB_NEW = 260;          // a sheet with a magic wand
inline constexpr int IDB_ERASE = 261;        // an eraser
inline constexpr int IDB_SKIN = 262;         // a screen with a brush
inline constexpr int IDB_SPEEDUP = 263;      // a lightning bolt
inline constexpr int IDB_STOP = 264;         // a stop sign
inline constexpr int IDB_UPDATE_INFO = 265;  // a tag with a pencil
inline constexpr int IDB_FIND_ALL = 266;     // a magnifier over a list
inline constexpr int kFirstButtonPicture = IDB_COOKIE_FILE;
inline constexpr int kLastButtonPicture = IDB_FIND_ALL;

// The progress dialog (template 104).
inline constexpr int IDD_PROGRESS = 104;
inline constexpr int IDC_PROGRESS_BAR = 1003;
inline constexpr int IDC_PERCENT = 1004;
inline constexpr int IDC_STOP = 1007;
inline constexpr int IDC_PROGRESS_PLACE = 1098;  // where the bar goes

// The About dialog (template 100).
inline constexpr int IDD_ABOUT = 100;
inline constexpr int IDC_ABOUT_TIP = 1026;
inline constexpr int IDC_ABOUT_MARQUEE = 1049;
inline constexpr int IDC_ABOUT_MAIL1 = 1079;
inline constexpr int IDC_ABOUT_MAIL2 = 1080;
inline constexpr int IDC_ABOUT_WEB = 1081;

}  // namespace qp::res
