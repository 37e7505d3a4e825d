// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/Seam.h"
#include "core/settings/Settings.h"
#include "core/skins/DibFile.h"
#include "core/skins/SkinColors.h"
#include "core/skins/SkinLayout.h"

// Loading a skin: which folder, the picture and colour file checks, the retries
// and messages, and the images cut from the picture. Everything but the drawing, which is
// skins/SkinPainter.h on Qt.

namespace qp::skin {

// The messages of a skin that cannot be used (strings 127 and 128), translated where they are
// shown.
inline constexpr const char* kSkinFormatMessage =
    TrNoop("Oops! Quiplark Skin must be a 944x64 256-color BMP file.");
inline constexpr const char* kNoColorFileMessage =
    // TRANSLATORS: ColorA.txt is a file name.
    TrNoop("Oops! Could not find the ColorA.txt color information file for this skin. Try "
           "another.");

}  // namespace qp::skin

namespace qp {

class CCookieEngine;

// A picture cut from a skin: width x height pixels as 0xFFRRGGBB, row by row, top row first
// (the memory layout of QImage::Format_RGB32). Empty when it could not be cut.
struct SkinImage {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    bool empty() const { return pixels.empty(); }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// What the main window holds of its skin.
struct LoadedSkin {
    std::string name;
    CDibFile picture;
    SkinColors colors;
    // The 33 button images, three per button (normal, hover, pressed), buttons in the order
    // of the main window's table: index skin::ImageIndex(button, state).
    std::array<SkinImage, skin::kImageCount> buttonImages;
    bool allImagesMade = false;  // every button image could be cut
    // The eight frame pieces, indexed by skin::FramePiece.
    std::array<SkinImage, skin::kFramePieceCount> framePieces;

    const SkinImage& Image(skin::Button b, skin::ButtonState s) const {
        return buttonImages[skin::ImageIndex(b, s)];
    }
    const SkinImage& Piece(skin::FramePiece p) const { return framePieces[static_cast<int>(p)]; }
};

// --- Folders -----------------------------------------------------------------------------

// <install>/Skins, the folder of the skin `name`, and the two files of a skin. A system
// install reads skins from the user's data folder first, then from the shared data folders
// (layout::ReadFolders): a skin's folder is the first that has it.
std::string SkinsFolder(const std::string& installFolder);
std::string SkinFolder(const std::string& installFolder, const std::string& name);
std::string SkinPicturePath(const std::string& installFolder, const std::string& name);
std::string SkinColorFilePath(const std::string& installFolder, const std::string& name);

// The skins: the names of the folders in <install>/Skins other than "." and "..", in the
// order the file system gives them, then (a system install) those of the shared data
// folders' Skins not already named; nullopt when no such folder can be listed.
std::optional<std::vector<std::string>> ListSkins(const std::string& installFolder);

// Pick random skin: seeds `random` with `now` in whole seconds and returns the
// listed skin at the next random number modulo their count; nullopt (and no seeding) when
// there is none, and nullopt for an empty name.
std::optional<std::string> PickRandomSkin(const std::string& installFolder, Random& random,
                                          std::time_t now);

// --- The picture -------------------------------------------------------------------------

// Whether a read picture can be a skin: Usable(), 944 wide, 64 rows (bottom-up or top-down)
// and at most 256 colours. Anything else earns string 127.
bool IsSkinPicture(const CDibFile& picture);

// The pixels of `area` of a Usable() picture with the skin palette (indexes at or past
// the colour count are black); empty when `area` is empty or not wholly inside the picture.
SkinImage CutImage(const CDibFile& picture, const skin::Rect& area);

// Cut button images: all 33 images of skin::ButtonImageRect. True only if every
// one was made; otherwise `images` is left all empty.
bool CutButtonImages(const CDibFile& picture, std::array<SkinImage, skin::kImageCount>& images);

// The eight frame pieces of skin::FramePieceRect; true when all were made.
bool CutFramePieces(const CDibFile& picture, std::array<SkinImage, skin::kFramePieceCount>& pieces);

// --- LoadSkin ------------------------------------------------------------------------------

// The three flags of LoadSkin.
struct SkinLoadFlags {
    bool handOverImages = false;  // the caller gives the buttons their new images and repaints
    bool offerDialog = false;     // the skin selection dialog comes before the first load
    bool allowRandom = false;     // RandomSkinAtStartup applies
};

// The skin selection dialog as LoadSkin asks for it: shown with `currentName`
// as the current skin (the caller drops the window's on-top state around it), it returns
// the name the user confirmed, or nullopt when the user cancelled.
using SkinChooser = std::function<std::optional<std::string>(const std::string& currentName)>;

// What LoadSkin asks of its caller. Every member may be left empty.
struct SkinLoadHooks {
    // The skin dialog. Empty (until a skin selection dialog exists): a first offer before any failure
    // confirms the current skin, as OK pressed at once does; after a failure the skin
    // "-Default-" is chosen once, when it is not the skin that failed, and any later offer
    // counts as cancelled.
    SkinChooser chooseSkin;
    // Cut button images; empty: CutButtonImages.
    std::function<bool(const CDibFile&, std::array<SkinImage, skin::kImageCount>&)> cutImages;
    // Waits between cutting retries; empty: sleeps on the calling thread.
    std::function<void(int milliseconds)> sleep;
};

// The state LoadSkin reads and changes, normally the engine's (see the overload below).
struct SkinLoadContext {
    Settings& settings;  // CurrentSkinName, RandomSkinAtStartup
    const std::string& installFolder;
    IMessageBox* messages = nullptr;  // null: no messages
    Random* random = nullptr;         // the program's generator, for the random skin
    const IClock* clock = nullptr;    // its seed; null (or no random): no random skin
};

enum class SkinLoadOutcome {
    Loaded,      // `skin` holds the new skin
    Cancelled,   // the dialog was cancelled in a call with offerDialog: nothing changes
    EndProcess,  // the dialog was cancelled in a call without offerDialog: the caller
                 // removes the tray icon unless TrayPosition is 1 and ends with status 0
};

struct SkinLoadResult {
    SkinLoadOutcome outcome = SkinLoadOutcome::Cancelled;
    std::optional<LoadedSkin> skin;  // with Loaded
    // The name came from the dialog in this call: the caller runs SaveSettings (step 11).
    bool saveSettings = false;
    int attempts = 0;
};

// LoadSkin, steps 1 to 9 and the decision of step 11. Each
// attempt may offer the dialog (with offerDialog on the first, always after a failure),
// applies RandomSkinAtStartup with allowRandom, reads and checks PlayfieldA.bmp of
// CurrentSkinName (messages "Skin "%s" could not be opened.", "Not a bitmap file", string
// 127), cuts the button images (20 tries 10 ms apart, then without images) and the frame
// pieces, and reads ColorA.txt (string 128 when it cannot be opened). A failure starts the
// next attempt. Nothing is drawn: the caller keeps its previous skin until a result with a
// skin comes back, then does step 10 itself when handOverImages is set (giving each button
// its three images and repainting the window).
SkinLoadResult LoadSkin(const SkinLoadContext& context, SkinLoadFlags flags,
                        const SkinLoadHooks& hooks = {});

// The same on the engine's settings, install folder, message seam, generator and clock.
SkinLoadResult LoadSkin(CCookieEngine& engine, SkinLoadFlags flags,
                        const SkinLoadHooks& hooks = {});

}  // namespace qp
