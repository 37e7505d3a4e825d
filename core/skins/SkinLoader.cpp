// SPDX-License-Identifier: MIT
#include "core/skins/SkinLoader.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <dirent.h>

#include "core/engine/CookieEngine.h"
#include "core/platform/FileSystem.h"
#include "core/platform/Layout.h"
#include "res/SkinIds.h"

namespace qp {

// --- Folders -----------------------------------------------------------------------------

std::string SkinsFolder(const std::string& installFolder) {
    return fs::Join(installFolder, skin::kSkinsFolderName);
}

// Tries the read folders in order and takes the first that holds a directory of this name. When
// none does, the path under installFolder comes back anyway, so the callers get a path in either
// case and a missing skin shows itself when its files are opened.
std::string SkinFolder(const std::string& installFolder, const std::string& name) {
    // The user's own skin of a name comes before the system's of the same name.
    for (const std::string& folder : layout::ReadFolders(installFolder)) {
        const std::string skin = fs::Join(SkinsFolder(folder), name);
        if (fs::IsDirectory(skin)) return skin;
    }
    return fs::Join(SkinsFolder(installFolder), name);
}

std::string SkinPicturePath(const std::string& installFolder, const std::string& name) {
    return fs::Join(SkinFolder(installFolder, name), skin::kPictureFileName);
}

std::string SkinColorFilePath(const std::string& installFolder, const std::string& name) {
    return fs::Join(SkinFolder(installFolder, name), skin::kColorFileName);
}

// Keeps two cases apart: nullopt means that no Skins folder could be opened, an empty list that
// one was opened but held no skin folders. PickRandomSkin treats both as nothing to pick.
std::optional<std::vector<std::string>> ListSkins(const std::string& installFolder) {
    std::optional<std::vector<std::string>> names;
    for (const std::string& data : layout::ReadFolders(installFolder)) {
        const std::string folder = SkinsFolder(data);
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) continue;
        if (!names) names.emplace();
        // Only names found before this folder are searched for duplicates, since one directory
        // does not hold the same name twice. The count is kept rather than an iterator because
        // push_back may move the vector's storage.
        const std::size_t before = names->size();
        while (const dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            // A name already listed from an earlier folder is that folder's skin.
            if (std::find(names->begin(), names->begin() + static_cast<std::ptrdiff_t>(before),
                          name) != names->begin() + static_cast<std::ptrdiff_t>(before))
                continue;
            if (fs::IsDirectory(fs::Join(folder, name))) names->push_back(std::move(name));
        }
        ::closedir(dir);
    }
    return names;
}

// The list is checked before the seed is set, so a call that finds no skins leaves the generator
// as it was. With the same list, two calls within one second pick the same skin.
std::optional<std::string> PickRandomSkin(const std::string& installFolder, Random& random,
                                          std::time_t now) {
    auto names = ListSkins(installFolder);
    if (!names || names->empty()) return std::nullopt;
    random.Seed(static_cast<std::uint32_t>(now));
    // The remainder stays below the count, which the check above has made nonzero: a random number
    // of 17 with 5 skins gives index 2.
    const auto& name = (*names)[static_cast<std::size_t>(random.Next()) % names->size()];
    if (name.empty()) return std::nullopt;
    return name;
}

// --- The picture -------------------------------------------------------------------------

bool IsSkinPicture(const CDibFile& picture) {
    return picture.Usable() && picture.Width() == skin::kPictureWidth &&
           picture.Rows() == skin::kPictureHeight &&
           picture.ColorCount() <= static_cast<std::uint32_t>(skin::kMaxColors);
}

SkinImage CutImage(const CDibFile& picture, const skin::Rect& area) {
    SkinImage image;
    // An area that reaches exactly to the edge passes, so right() may be 944 in a picture 944
    // wide. These tests come before the resize and the loops, which then need no checks of their
    // own, and an image without pixels is the sign of failure.
    if (!picture.Usable() || area.w <= 0 || area.h <= 0 || area.x < 0 || area.y < 0 ||
        area.right() > picture.Width() || area.bottom() > picture.Rows())
        return image;
    const auto palette = picture.Palette();
    image.width = area.w;
    image.height = area.h;
    image.pixels.resize(static_cast<std::size_t>(area.w) * area.h);
    for (int y = 0; y < area.h; ++y) {
        for (int x = 0; x < area.w; ++x) {
            const int index = picture.PixelIndex(area.x + x, area.y + y);
            // A negative index takes the default Rgb without touching the palette, and the mask
            // keeps the lookup within 0 to 255.
            const Rgb c = index >= 0 ? palette[static_cast<std::size_t>(index) & 0xFF] : Rgb{};
            // Red 0x12, green 0x34 and blue 0x56 pack to 0xFF123456. The row offset is computed as
            // size_t, like the size above.
            image.pixels[static_cast<std::size_t>(y) * area.w + x] =
                0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
        }
    }
    return image;
}

bool CutButtonImages(const CDibFile& picture, std::array<SkinImage, skin::kImageCount>& images) {
    for (int b = 0; b < skin::kButtonCount; ++b) {
        for (int s = 0; s < skin::kStateCount; ++s) {
            const auto button = static_cast<skin::Button>(b);
            const auto state = static_cast<skin::ButtonState>(s);
            SkinImage& image = images[skin::ImageIndex(button, state)];
            image = CutImage(picture, skin::ButtonImageRect(button, state));
            if (image.empty()) {
                // Drops the images cut so far as well, so a caller does not end up with some
                // buttons from this skin and others blank.
                images = {};
                return false;
            }
        }
    }
    return true;
}

// Unlike CutButtonImages, this goes on after a piece that fails and keeps the good ones; the
// failed piece is left empty.
bool CutFramePieces(const CDibFile& picture,
                    std::array<SkinImage, skin::kFramePieceCount>& pieces) {
    bool all = true;
    for (int p = 0; p < skin::kFramePieceCount; ++p) {
        pieces[p] = CutImage(picture, skin::FramePieceRect(static_cast<skin::FramePiece>(p)));
        all = all && !pieces[p].empty();
    }
    return all;
}

// --- LoadSkin ------------------------------------------------------------------------------

namespace {

// Counts over a whole LoadSkin call, not per skin. Twenty failures cost about 200 ms of waiting;
// once they are used up, a later attempt whose cut fails goes on without images after that single
// try.
constexpr int kCutTries = 20;
constexpr int kCutRetryMilliseconds = 10;

void Tell(IMessageBox* messages, const std::string& text) {
    if (messages) messages->Show(text, kProductCaption, MsgButtons::Ok, MsgIcon::Exclamation, true);
}

}  // namespace

// Each pass of the outer loop settles a name, then reads the picture, cuts it and reads the
// colours. The loop ends only with a complete skin or when choose returns nothing, so a chooseSkin
// hook that keeps confirming an unusable skin keeps it running.
SkinLoadResult LoadSkin(const SkinLoadContext& context, SkinLoadFlags flags,
                        const SkinLoadHooks& hooks) {
    SkinLoadResult result;
    Settings& settings = context.settings;
    bool offer = flags.offerDialog;
    bool failed = false;    // an attempt of this call has failed
    bool fellBack = false;  // the built-in chooser has chosen "-Default-"
    int cutFailures = 0;

    // Without a dialog: keep the current skin at a first offer, fall back to -Default- once
    // after a failure, and cancel after that.
    auto choose = [&](const std::string& current) -> std::optional<std::string> {
        if (hooks.chooseSkin) return hooks.chooseSkin(current);
        if (!failed) return current;
        // If a skin "Blue" fails, the first call after it returns -Default-; if that fails too,
        // the next returns nothing. When the failed skin is already -Default-, nothing is returned
        // at once, which keeps the loop from retrying it without end.
        if (fellBack || current == skin::kDefaultSkin) return std::nullopt;
        fellBack = true;
        return std::string(skin::kDefaultSkin);
    };
    auto cut = [&](const CDibFile& picture, std::array<SkinImage, skin::kImageCount>& images) {
        return hooks.cutImages ? hooks.cutImages(picture, images)
                               : CutButtonImages(picture, images);
    };
    auto wait = [&](int ms) {
        if (hooks.sleep)
            hooks.sleep(ms);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };

    // A continue in the body runs failed = true, so leaving a pass that way is what records the
    // failure for choose.
    for (;; failed = true) {
        ++result.attempts;
        // Steps 1 to 3.
        if (offer) {
            auto chosen = choose(settings.CurrentSkinName.str());
            if (!chosen) {
                // Looks at the caller's flag and not at offer, which is true after the first pass
                // whatever was asked for.
                result.outcome =
                    flags.offerDialog ? SkinLoadOutcome::Cancelled : SkinLoadOutcome::EndProcess;
                return result;
            }
            settings.CurrentSkinName.set(*chosen);
            result.saveSettings = true;
        }
        // From the second pass on a name is asked for, since the current one has just failed.
        offer = true;
        // Step 4.
        if (flags.allowRandom && settings.RandomSkinAtStartup == 1 && context.random &&
            context.clock) {
            if (auto name =
                    PickRandomSkin(context.installFolder, *context.random, context.clock->Now()))
                settings.CurrentSkinName.set(*name);
        }
        // One copy serves the picture, the colour file and the result, so all three belong to the
        // same skin even if a hook changes the setting meanwhile.
        const std::string name = settings.CurrentSkinName.str();

        // Steps 5 to 7.
        LoadedSkin loaded;
        bool pictureOk = false;
        // Reads the picture afresh for every cutting try. Leaving with pictureOk false gives up
        // this skin, while true goes on to the frame and colours.
        for (;;) {
            loaded.picture =
                CDibFile(SkinPicturePath(context.installFolder, name), context.messages);
            if (!loaded.picture.Loaded()) break;
            if (!IsSkinPicture(loaded.picture)) {
                Tell(context.messages, Tr(skin::kSkinFormatMessage));
                break;
            }
            if (cut(loaded.picture, loaded.buttonImages)) {
                loaded.allImagesMade = true;
                pictureOk = true;
                break;
            }
            ++cutFailures;
            wait(kCutRetryMilliseconds);
            // A cutImages hook may have filled some entries before it failed; they must not reach
            // the next try or the result.
            loaded.buttonImages = {};
            if (cutFailures >= kCutTries) {
                // The skin is still accepted, and allImagesMade stays false so that the caller can
                // tell.
                pictureOk = true;  // on without button images
                break;
            }
        }
        if (!pictureOk) continue;
        // The result is not used: a frame piece that cannot be cut stays empty and does not fail
        // the skin.
        CutFramePieces(loaded.picture, loaded.framePieces);

        // Steps 8 and 9.
        auto colors = ReadSkinColorFile(SkinColorFilePath(context.installFolder, name));
        if (!colors) {
            Tell(context.messages, Tr(skin::kNoColorFileMessage));
            continue;
        }
        loaded.colors = *colors;
        loaded.name = name;
        // Set only once every check has passed, so nothing from a failed attempt gets into
        // result.skin.
        result.outcome = SkinLoadOutcome::Loaded;
        result.skin = std::move(loaded);
        return result;
    }
}

// The context refers to the engine's own settings, so a name chosen or picked here changes them
// directly. The generator is never null on this path, which leaves the random skin to the flag,
// the setting and the clock.
SkinLoadResult LoadSkin(CCookieEngine& engine, SkinLoadFlags flags, const SkinLoadHooks& hooks) {
    SkinLoadContext context{engine.settings, engine.installFolder, engine.seam().messages,
                            &engine.random, engine.seam().clock};
    return LoadSkin(context, flags, hooks);
}

}  // namespace qp
