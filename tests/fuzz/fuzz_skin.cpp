// SPDX-License-Identifier: MIT
// Any bytes as a skin: the bytes before the first 0xFE byte are the picture PlayfieldA.bmp,
// the bytes after it the colour file ColorA.txt (without a 0xFE byte all bytes are both).
// Reading, checking and cutting the picture, parsing the colours and the whole LoadSkin
// procedure must end in a skin or a refusal, never in a crash or a read outside the input.
#include <cstdint>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "core/skins/DibFile.h"
#include "core/skins/SkinColors.h"
#include "core/skins/SkinLoader.h"
#include "tests/fuzz/FuzzSeam.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qp::fuzz::InitTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qp;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t split = all.find('\xFE');
    const std::string_view picture = split == std::string_view::npos ? all : all.substr(0, split);
    const std::string_view colors = split == std::string_view::npos ? all : all.substr(split + 1);

    CDibFile dib = CDibFile::FromBytes(picture);
    long sum = 0;
    if (dib.Usable()) {
        // Every pixel of a small picture and the ring just outside it; of a large one (a real
        // skin has 60,416 pixels, too many to read for every input) the edges, the rows and
        // columns just outside them, and a diagonal.
        const int w = dib.Width(), h = dib.Rows();
        if (static_cast<long>(w) * h <= 4096) {
            for (int y = -1; y <= h; ++y)
                for (int x = -1; x <= w; ++x) sum += dib.PixelIndex(x, y);
        } else {
            for (int y : {-1, 0, h / 2, h - 1, h})
                for (int x = -1; x <= w && x < 1000; ++x) sum += dib.PixelIndex(x, y);
            for (int x : {-1, 0, w / 2, w - 1, w})
                for (int y = -1; y <= h && y < 1000; ++y) sum += dib.PixelIndex(x, y);
            for (int i = 0; i < 1000 && i < w && i < h; ++i) sum += dib.PixelIndex(i, i);
            sum += dib.PixelIndex(w - 1, h - 1);
        }
        for (const Rgb& c : dib.Palette()) sum += c.r;
        const std::uint8_t* px = dib.Pixels();
        if (dib.PixelBytes() > 0) sum += px[0] + px[dib.PixelBytes() - 1];
        std::array<SkinImage, skin::kImageCount> images;
        if (CutButtonImages(dib, images) != IsSkinPicture(dib) && IsSkinPicture(dib))
            __builtin_trap();
    }
    SkinColors parsed = ParseSkinColors(colors);
    sum += parsed.mainBackground.r;

    // The whole load, through the files of a skin folder.
    const std::string& folder = fuzz::WorkFolder();
    const std::string skinFolder = folder + "/Skins/-Default-";
    ::mkdir((folder + "/Skins").c_str(), 0700);
    ::mkdir(skinFolder.c_str(), 0700);
    fuzz::WriteBytes(skinFolder + "/PlayfieldA.bmp",
                     reinterpret_cast<const std::uint8_t*>(picture.data()), picture.size());
    fuzz::WriteBytes(skinFolder + "/ColorA.txt",
                     reinterpret_cast<const std::uint8_t*>(colors.data()), colors.size());
    fuzz::SilentMessages messages;
    Settings settings;
    settings.CurrentSkinName.set("-Default-");
    SkinLoadContext context{settings, folder, &messages};
    SkinLoadHooks hooks;
    hooks.sleep = [](int) {};
    SkinLoadResult result = LoadSkin(context, {}, hooks);
    if (result.outcome == SkinLoadOutcome::Loaded) {
        if (!result.skin || !IsSkinPicture(result.skin->picture)) __builtin_trap();
        if (!(result.skin->colors == parsed)) __builtin_trap();
    }
    return static_cast<int>(sum & 0);
}
