// SPDX-License-Identifier: MIT
#pragma once

// Template, control, bitmap, icon and string numbers of the program. Every control of a
// window also carries its symbolic name as its objectName, which is how tests find it.
// Each area keeps its own numbers in its own header, included here.

#include "res/ControlIds.h"
#include "res/FileIds.h"
#include "res/ShellIds.h"
#include "res/SkinIds.h"

namespace qp::res {

// Icons
inline constexpr int IDI_PROGRAM = 128;
inline constexpr int IDI_TRAY = 193;
// The banner picture
inline constexpr int IDB_BANNER = 135;

}  // namespace qp::res

// The search dialog and the search results dialog. Their pictures are IDB_FIND (258),
// IDB_FIND_ALL (266), IDB_COPY (251), IDB_SPEEDUP (263), IDB_PREVIOUS (254), IDB_NEXT (255)
// and the strip's IDB_FIND_STRIP (247), in res/ControlIds.h.
namespace qp::res::search {

// The search dialog (template 106)
inline constexpr int IDD_SEARCH = 106;
inline constexpr int IDC_FIND_WORDS = 1018;  // the query's edit control
inline constexpr int IDC_FIND_NEXT = 1019;   // also the strip's picture, which is a Find Next
inline constexpr int IDC_SEARCH_CLOSE = 1020;
inline constexpr int IDC_MATCH_ALL = 1021;
inline constexpr int IDC_MATCH_ANY = 1022;
inline constexpr int IDC_SEARCH_COPY = 1023;
inline constexpr int IDC_SPEEDUP_SEARCH = 1024;
inline constexpr int IDC_FIND_ALL = 1025;
inline constexpr int IDC_FIND_STRIP = 1080;  // where the strip's picture goes

// The search results dialog (template 108)
inline constexpr int IDD_SEARCH_RESULTS = 108;
inline constexpr int IDC_PREVIOUS_HIT = 1044;
inline constexpr int IDC_NEXT_HIT = 1045;
inline constexpr int IDC_RESULTS_CLOSE = 1046;
inline constexpr int IDC_HIT_COUNT = 1047;
inline constexpr int IDC_RESULTS_COPY = 1048;
inline constexpr int IDC_HIT_LIST = 1050;

// The main window's show-search-hit request
inline constexpr int WM_SHOW_SEARCH_HIT = 0x71;

}  // namespace qp::res::search
