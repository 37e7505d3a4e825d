// SPDX-License-Identifier: MIT
#pragma once

// The Upgrade Found dialog's numbers. Its picture is the banner, IDB_BANNER (135).
namespace qp::res::update {

inline constexpr int IDD_UPGRADE = 359;
inline constexpr int IDC_UPGRADE_TEXT = 1103;   // the new release's description
inline constexpr int IDC_UPGRADE_LINK1 = 1104;  // first link
inline constexpr int IDC_UPGRADE_LINK2 = 1082;  // second link

}  // namespace qp::res::update
