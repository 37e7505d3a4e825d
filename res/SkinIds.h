// SPDX-License-Identifier: MIT
#pragma once

// Numbers, file names and message texts of the skins.

namespace qp::res {

// String table entries shown by the skin loader.
inline constexpr int IDS_SKIN_FORMAT = 127;
inline constexpr int IDS_SKIN_NO_COLORS = 128;

}  // namespace qp::res

namespace qp::skin {

inline constexpr char kSkinsFolderName[] = "Skins";
inline constexpr char kPictureFileName[] = "PlayfieldA.bmp";
inline constexpr char kColorFileName[] = "ColorA.txt";
// Every install holds this skin; start-up checks for its colour file.
inline constexpr char kDefaultSkin[] = "-Default-";
// The messages of skin loading are core/skins' own (DibFile.h, SkinLoader.h), in the user's
// language.

}  // namespace qp::skin
