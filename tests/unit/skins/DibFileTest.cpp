// SPDX-License-Identifier: MIT
#include "core/skins/DibFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <unistd.h>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/platform/FileSystem.h"
#include "core/skins/SkinLoader.h"
#include "tests/support/TestSupport.h"
#include "tests/unit/skins/BmpFixture.h"

namespace qp {
namespace {

using test::BmpShape;
using test::FixtureColor;
using test::FixtureIndex;
using test::MakeBmp;

// Every displayed pixel of `dib` has the fixture's colour for `shape`.
void ExpectFixturePixels(const CDibFile& dib, const BmpShape& shape, const char* what) {
    // An ASSERT leaves only this helper, not the test that called it, so a caller with several
    // cases goes on to the next one.
    ASSERT_TRUE(dib.Usable()) << what;
    const int rows = shape.height < 0 ? -shape.height : shape.height;
    // Mismatches are counted and reported once; a check per pixel could print 944 * 64 = 60416
    // failures for one picture.
    int wrong = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < shape.width; ++x)
            if (dib.PixelColor(x, y) != FixtureColor(FixtureIndex(x, y, shape.colors))) ++wrong;
    EXPECT_EQ(wrong, 0) << what;
}

TEST(DibFileTest, ReadsEveryPictureFormASkinMayUse) {
    struct Case {
        const char* what;
        BmpShape shape;
        // The count N: the colours-used field, or two to the power of the bit count when the field
        // is 0, which gives 256, 16 or 2.
        std::uint32_t colorCount;
        // The entries the file really holds, which can be fewer than N. With colours used 0 and
        // pixels that start right after 100 entries, N is 256 and this is 100.
        std::uint32_t entries;
    } cases[] = {
        {"8 bits, colours-used 0, bottom-up", {}, 256, 256},
        {"8 bits, colours-used 256", {.colorsUsed = 256}, 256, 256},
        {"8 bits, top-down", {.height = -64}, 256, 256},
        {"4 bits, high half first", {.bitCount = 4, .paletteEntries = 16, .colors = 16}, 16, 16},
        {"4 bits, top-down",
         {.height = -64, .bitCount = 4, .paletteEntries = 16, .colors = 16},
         16,
         16},
        {"8 bits, a table of the 100 colours used",
         {.colorsUsed = 100, .paletteEntries = 100, .colors = 100},
         100,
         100},
        {"8 bits, colours-used 0 and a table of 100 (the pixel offset says where)",
         {.colorsUsed = 0, .paletteEntries = 100, .colors = 100},
         256,
         100},
        {"8 bits, no pixel offset: the Part's colour table + 4 x N",
         {.pixelOffset = false},
         256,
         256},
        {"8 bits, 12 colours used: still a byte per pixel",
         {.colorsUsed = 12, .paletteEntries = 12, .colors = 12},
         12,
         12},
        {"BITMAPV5HEADER", {.headerSize = 124}, 256, 256},
        {"1 bit", {.bitCount = 1, .paletteEntries = 2, .colors = 2}, 2, 2},
        {"odd width: rows padded to 4 bytes", {.width = 37, .height = 5}, 256, 256},
    };
    for (const auto& c : cases) {
        CDibFile dib = CDibFile::FromBytes(MakeBmp(c.shape));
        EXPECT_TRUE(dib.Loaded()) << c.what;
        EXPECT_EQ(dib.Width(), c.shape.width) << c.what;
        // The height keeps its sign, -64 for a top-down file, while PixelColor takes displayed
        // positions in both row orders.
        EXPECT_EQ(dib.Height(), c.shape.height) << c.what;
        EXPECT_EQ(dib.ColorCount(), c.colorCount) << c.what;
        EXPECT_EQ(dib.PaletteEntries(), c.entries) << c.what;
        ExpectFixturePixels(dib, c.shape, c.what);
        // Only the 37-pixel picture fails this. A height of -64 and all three bit depths are
        // accepted for a skin.
        EXPECT_EQ(IsSkinPicture(dib), c.shape.width == 944) << c.what;
    }
}

TEST(DibFileTest, HeaderIsCompletedAsStep4Says) {
    CDibFile dib =
        CDibFile::FromBytes(MakeBmp({.bitCount = 4, .paletteEntries = 16, .colors = 16}));
    ASSERT_TRUE(dib.Usable());
    EXPECT_EQ(dib.HeaderSize(), 40u);
    std::string header(reinterpret_cast<const char*>(dib.Header()), 40);
    // The field is at offset 46 of the file and at 32 here, since the 14-byte file header is not
    // part of this block. The fixture wrote 0 there.
    EXPECT_EQ(test::Get32(header, 32), 16u);  // colours used filled in with N
    // The colour table follows the header, the pixels follow the table.
    EXPECT_EQ(dib.ColorTable(), dib.Header() + 40);
    // 16 entries of 4 bytes make the 64.
    EXPECT_EQ(dib.Pixels(), dib.Header() + 40 + 64);
    // 944 pixels at two per byte are 472 bytes, already a multiple of 4, so no padding is added.
    EXPECT_EQ(dib.RowStride(), 472u);
    EXPECT_EQ(dib.PixelBytes(), 472u * 64);
}

TEST(DibFileTest, PaletteHasBlackPastTheColourCount) {
    CDibFile dib =
        CDibFile::FromBytes(MakeBmp({.bitCount = 4, .paletteEntries = 16, .colors = 16}));
    auto palette = dib.Palette();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(palette[i], FixtureColor(i));
    // No fixture colour is black, since entry 0 has full blue and the others have some red, so a
    // leftover entry could not pass for a black one.
    for (int i = 16; i < 256; ++i) EXPECT_EQ(palette[i], Rgb{}) << i;
    // A table shorter than N: the missing entries are black as well.
    CDibFile shortTable = CDibFile::FromBytes(MakeBmp({.paletteEntries = 10, .colors = 10}));
    // Entry 9 is the last one in the file and 10 the first missing one. Colours used is 0 here, so
    // N is 256 although only 10 entries exist.
    EXPECT_EQ(shortTable.Palette()[9], FixtureColor(9));
    EXPECT_EQ(shortTable.Palette()[10], Rgb{});
    EXPECT_EQ(shortTable.PaletteColor(200), Rgb{});
}

TEST(DibFileTest, DecodesRunLengthEncodedPictures) {
    BmpShape shape{.compression = 1};
    // PixelRows takes no notice of the compression field. It gives the plain rows, which Rle8 then
    // packs; 944 is both the width and the row length, as no padding is needed.
    const std::string rows = test::PixelRows(shape);
    CDibFile dib = CDibFile::FromBytes(MakeBmp(shape, test::Rle8(rows, 944, 944)));
    ExpectFixturePixels(dib, shape, "RLE8");
    EXPECT_TRUE(IsSkinPicture(dib));

    // RLE8 by hand: absolute mode with padding, a delta, an early end of picture.
    std::string rle = std::string(
        "\3\7"
        "\0\3"
        "\1\2\3"
        "\0"
        "\0\2\2\0"
        "\2\5"
        "\0\0"
        "\1\4"
        "\0\1",
        20);
    // The stream holds zero bytes, so its length of 20 is given; without it the string would end
    // at the first zero. Stored rows start at the bottom, so decoding begins at y = 2.
    CDibFile small = CDibFile::FromBytes(MakeBmp({.width = 8, .height = 3, .compression = 1}, rle));
    // The picture is usable although most rows were never written, because the stream reaches its
    // end mark. A stream that stops without one is refused in the damaged-file cases.
    ASSERT_TRUE(small.Usable());
    const int bottom[8] = {7, 7, 7, 1, 2, 3, 0, 0};  // run of 3, absolute 3, then a delta of (2, 0)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(small.PixelIndex(x, 2), bottom[x]) << x;
    // The delta moved on to x = 8 of the bottom row: the run of 5s falls past its end and is
    // cut; the end of row then starts the middle row with a single 4.
    EXPECT_EQ(small.PixelIndex(0, 1), 4);
    EXPECT_EQ(small.PixelIndex(1, 1), 0);
    EXPECT_EQ(small.PixelIndex(0, 0), 0);  // rows after the end mark keep index 0

    // RLE4: a run alternates its two halves; absolute mode takes halves in order.
    std::string rle4 = std::string(
        "\5\x12"
        "\0\3\xAB\xC0"
        "\0\1",
        8);
    // The run 5, 0x12 gives 1 2 1 2 1. The absolute part takes A, B and C from two bytes and
    // leaves the last half unused; two bytes are an even count, so no padding byte follows.
    CDibFile four = CDibFile::FromBytes(MakeBmp(
        {.width = 8, .height = 1, .bitCount = 4, .compression = 2, .paletteEntries = 16}, rle4));
    ASSERT_TRUE(four.Usable());
    const int want[8] = {1, 2, 1, 2, 1, 10, 11, 12};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(four.PixelIndex(x, 0), want[x]) << x;
}

// Bytes that are not a usable skin picture: each gives a defined result, and LoadSkin's
// check refuses every one of them.
TEST(DibFileTest, RefusesDamagedFilesWithoutReadingOutsideThem) {
    const std::string good = test::SkinBmp();
    // Changes one field of a good copy, so each case has a single defect. The offsets used are 10
    // for the pixel offset, 14 header size, 18 width, 22 height, 30 compression and 46 colours
    // used. 0xFFFFFC50 is -944 as a signed width.
    auto with32 = [&](std::size_t at, std::uint32_t v) {
        std::string s = good;
        test::Put32(s, at, v);
        return s;
    };
    auto with16 = [&](std::size_t at, std::uint32_t v) {
        std::string s = good;
        test::Put16(s, at, v);
        return s;
    };
    using D = CDibFile::Defect;
    struct Case {
        const char* what;
        std::string bytes;
        // True as soon as the bytes begin with the signature, even if nothing follows it. The
        // defect is compared only in that case, so the value given for the files that do not load
        // has no effect.
        bool loaded;
        D defect;
    } cases[] = {
        {"empty", "", false, D::ShortHeader},
        {"one byte", "B", false, D::ShortHeader},
        {"wrong signature", "MB" + good.substr(2), false, D::ShortHeader},
        {"signature alone", "BM", true, D::ShortHeader},
        {"file header alone", good.substr(0, 14), true, D::ShortHeader},
        {"cut inside the information header", good.substr(0, 40), true, D::ShortHeader},
        {"header size 12 (OS/2)", with32(14, 12), true, D::HeaderSize},
        {"header size past the file", with32(14, 0xFFFFFFF0u), true, D::HeaderSize},
        {"width 0", with32(18, 0), true, D::Dimensions},
        {"negative width", with32(18, 0xFFFFFC50u), true, D::Dimensions},
        {"height 0", with32(22, 0), true, D::Dimensions},
        {"huge height", with32(22, 0x7FFFFFFFu), true, D::Dimensions},
        {"most negative height", with32(22, 0x80000000u), true, D::Dimensions},
        {"huge width", with32(18, 0x7FFFFFFFu), true, D::Dimensions},
        {"24 bits per pixel", with16(28, 24), true, D::BitCount},
        {"0 bits per pixel", with16(28, 0), true, D::BitCount},
        {"bit fields compression", with32(30, 3), true, D::Compression},
        {"RLE4 on 8 bits", with32(30, 2), true, D::Compression},
        {"colour count of 2^32 - 1 without pixel offset",
         [&] {
             // With the pixel offset at 0, the place of the pixels follows from the size of the
             // table. Four times 2^32 - 1 does not fit in 32 bits and would wrap to a small step
             // back.
             std::string s = with32(46, 0xFFFFFFFFu);
             test::Put32(s, 10, 0);
             return s;
         }(),
         true, D::ColorTable},
        {"colour table cut", good.substr(0, 14 + 40 + 100), true, D::ColorTable},
        {"pixel data one byte short", good.substr(0, good.size() - 1), true, D::PixelData},
        {"pixel data missing", good.substr(0, 14 + 40 + 1024), true, D::PixelData},
        {"pixel offset past the file, Part's position past it too",
         [&] {
             // The ten missing bytes matter: right after the colour table, at 14 + 40 + 1024 =
             // 1078, the pixels must not fit either, or the file could still be read from there.
             std::string s = with32(10, 0xFFFFFFFFu);
             return s.substr(0, s.size() - 10);
         }(),
         true, D::PixelData},
        {"RLE8 stream that ends early", MakeBmp({.compression = 1}, std::string("\5\1\0\0", 4)),
         true, D::PixelData},
        {"RLE8 delta cut", MakeBmp({.compression = 1}, std::string("\0\2\1", 3)), true,
         D::PixelData},
        {"RLE8 absolute run cut", MakeBmp({.compression = 1}, std::string("\0\x40\1\2", 4)), true,
         D::PixelData},
    };
    for (const auto& c : cases) {
        CDibFile dib = CDibFile::FromBytes(c.bytes);
        EXPECT_EQ(dib.Loaded(), c.loaded) << c.what;
        EXPECT_FALSE(dib.Usable()) << c.what;
        if (c.loaded) {
            EXPECT_EQ(dib.defect(), c.defect) << c.what;
        }
        EXPECT_FALSE(IsSkinPicture(dib)) << c.what;
        // An unusable picture still answers: -1 for a pixel and null for the data. Callers can
        // tell these from a real index, which starts at 0.
        EXPECT_EQ(dib.PixelIndex(0, 0), -1) << c.what;
        EXPECT_EQ(dib.Pixels(), nullptr) << c.what;
        std::array<SkinImage, skin::kImageCount> images;
        // Cutting the images has to refuse such a picture by itself, whether or not IsSkinPicture
        // was asked first.
        EXPECT_FALSE(CutButtonImages(dib, images)) << c.what;
    }
}

// Keeps two questions apart: Usable says that the pixels can be read, IsSkinPicture that size and
// colour count suit a skin. With 257 colours the pixels are still one byte each, so the last entry
// cannot be named by any of them.
TEST(DibFileTest, WrongSizeOrTooManyColoursIsReadButNoSkin) {
    struct Case {
        const char* what;
        BmpShape shape;
    } cases[] = {
        {"943 wide", {.width = 943}},
        {"65 high", {.height = 65}},
        {"257 colours used", {.colorsUsed = 257, .paletteEntries = 257}},
    };
    for (const auto& c : cases) {
        CDibFile dib = CDibFile::FromBytes(MakeBmp(c.shape));
        EXPECT_TRUE(dib.Usable()) << c.what;
        EXPECT_FALSE(IsSkinPicture(dib)) << c.what;
    }
}

TEST(DibFileTest, RunsThatReachPastTheirRowAreCut) {
    // Runs of 255 that would write far past an 8-pixel row, deltas past the picture.
    std::string rle;
    // 40 runs of 255 make 10200 pixels for a picture of 16, and no end-of-row mark comes between
    // them.
    for (int i = 0; i < 40; ++i) rle += std::string("\xFF\x09", 2);
    rle += std::string("\0\2\xFF\xFF", 4);
    // After the delta has left the picture, this run of three must land nowhere; the end mark then
    // closes the stream properly.
    rle += std::string("\x03\x01\0\1", 4);
    CDibFile dib = CDibFile::FromBytes(MakeBmp({.width = 8, .height = 2, .compression = 1}, rle));
    ASSERT_TRUE(dib.Usable());
    // The bottom row is filled to its last pixel, and the surplus is dropped instead of running on
    // into the row above, which keeps index 0.
    EXPECT_EQ(dib.PixelIndex(7, 1), 9);
    EXPECT_EQ(dib.PixelIndex(0, 0), 0);
}

TEST(DibFileTest, SurvivesMutatedFiles) {
    // A few thousand random mutations of small valid files of each form; run under the
    // sanitizers, any read outside the input fails the test.
    std::mt19937 rng(7);
    // One seed for each decoding path: plain bottom-up, plain top-down with 4 bits, RLE8 and RLE4.
    // The rounds take them in turn, 1000 each.
    const std::string seeds[] = {
        MakeBmp({.width = 20, .height = 6}),
        MakeBmp({.width = 20, .height = -6, .bitCount = 4, .paletteEntries = 16, .colors = 16}),
        MakeBmp({.width = 20, .height = 6, .compression = 1},
                test::Rle8(test::PixelRows({.width = 20, .height = 6}), 20, 20)),
        MakeBmp({.width = 8, .height = 1, .bitCount = 4, .compression = 2, .paletteEntries = 16},
                std::string("\5\x12\0\3\xAB\xC0\0\1", 8)),
    };
    long checksum = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string bytes = seeds[round % 4];
        // One to six edits. The generator has a fixed seed and its raw output is reduced with %,
        // not with a library distribution, so a failing round comes back the same on the next run.
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = rng() % bytes.size();
            // The three kinds are a random byte, a cut at a random place, and a byte forced to 0
            // or 0xFF, which drives size fields towards their limits.
            switch (rng() % 3) {
                case 0:
                    bytes[at] = static_cast<char>(rng());
                    break;
                case 1:
                    bytes.resize(at);
                    break;
                default:
                    bytes[at] = static_cast<char>(rng() % 2 ? 0 : 0xFF);
                    break;
            }
            // A cut at 0 leaves nothing, and the next edit would then take a remainder by zero.
            if (bytes.empty()) break;
        }
        CDibFile dib = CDibFile::FromBytes(bytes);
        if (!dib.Usable()) continue;
        // Starts at -1 and includes Rows() and Width(), so positions just outside the picture are
        // asked for as well. The bound of 40 keeps a round short when an edit has made the picture
        // large.
        for (int y = -1; y <= dib.Rows() && y < 40; ++y)
            for (int x = -1; x <= dib.Width() && x < 40; ++x) checksum += dib.PixelIndex(x, y);
        // Goes past 256, the most colours that 8 bits can name.
        for (int i = 0; i < 300; ++i) checksum += dib.PaletteColor(static_cast<std::uint32_t>(i)).g;
    }
    // Feeding the values into a check gives the reads a visible use. The sum would be 0 if no
    // edited file had stayed usable, and then the loops above would have tested nothing.
    EXPECT_NE(checksum, 0);
}

TEST(DibFileTest, FileThatCannotBeOpenedShowsItsPath) {
    test::TempDir dir;
    test::ScriptedMessages messages;
    const std::string missing = dir.file("Gone/PlayfieldA.bmp");
    CDibFile dib(missing, &messages);
    EXPECT_FALSE(dib.Loaded());
    // The messages pile up over this test, one for each failed open, so the counts below rise to 2
    // and 3.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Skin \"" + missing + "\" could not be opened.");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Stop);
    EXPECT_EQ(messages.shown[0].caption, "Quiplark");

    // A folder of that name cannot be read either.
    std::filesystem::create_directories(dir.file("Folder.bmp"));
    // On POSIX systems a folder can often be opened for reading and fails only at the first read,
    // so this goes through a different failure than a missing file.
    CDibFile folder(dir.file("Folder.bmp"), &messages);
    EXPECT_FALSE(folder.Loaded());
    EXPECT_EQ(messages.shown.size(), 2u);

    // Nor a FIFO, which must not stall the start-up.
    ASSERT_EQ(::mkfifo(dir.file("Fifo.bmp").c_str(), 0600), 0);
    // A plain blocking open of a FIFO waits until somebody opens it for writing. Nobody does here,
    // so a reader that waited would hang the test.
    CDibFile fifo(dir.file("Fifo.bmp"), &messages);
    EXPECT_FALSE(fifo.Loaded());
    EXPECT_EQ(messages.shown.size(), 3u);
}

TEST(DibFileTest, FileWithoutSignatureIsNotABitmap) {
    test::TempDir dir;
    test::ScriptedMessages messages;
    dir.write("a.bmp", "GIF89a and so on");
    dir.write("empty.bmp", "");
    for (const char* name : {"a.bmp", "empty.bmp"}) {
        // Both names share one message list, so it is emptied for each to make the count of 1
        // hold.
        messages.shown.clear();
        CDibFile dib(dir.file(name), &messages);
        EXPECT_FALSE(dib.Loaded()) << name;
        ASSERT_EQ(messages.shown.size(), 1u) << name;
        // The empty file gets this text too: it could be opened, so what is reported is the absent
        // signature and not the path.
        EXPECT_EQ(messages.shown[0].text, "Not a bitmap file");
        EXPECT_EQ(messages.shown[0].icon, MsgIcon::Exclamation);
    }
}

TEST(DibFileTest, ReadsFromFileAsFromBytes) {
    test::TempDir dir;
    test::ScriptedMessages messages;
    BmpShape shape{.height = -64, .bitCount = 4, .paletteEntries = 16, .colors = 16};
    dir.write("p.bmp", MakeBmp(shape));
    CDibFile dib(dir.file("p.bmp"), &messages);
    EXPECT_TRUE(messages.shown.empty());
    ExpectFixturePixels(dib, shape, "from file");
    // Damage past the header shows no message here: LoadSkin's size check speaks for it.
    dir.write("cut.bmp", test::SkinBmp().substr(0, 3000));
    // 3000 bytes hold the headers and the whole colour table, 1078 bytes, and then little more
    // than two of the 64 pixel rows. That makes it a pixel data defect and not one of the table.
    CDibFile cut(dir.file("cut.bmp"), &messages);
    EXPECT_TRUE(cut.Loaded());
    EXPECT_EQ(cut.defect(), CDibFile::Defect::PixelData);
    EXPECT_TRUE(messages.shown.empty());
}

// --- Files that ImageMagick writes ---------------------------------------------------------

std::string ConvertProgram() {
    for (const char* candidate : {"/usr/bin/convert", "/usr/local/bin/convert"})
        if (::access(candidate, X_OK) == 0) return candidate;
    // The empty result tells the caller that no program was found; the test is then skipped, not
    // failed.
    return {};
}

bool RunCommand(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The test's fixture flipped into a top-down file: same header with the height negated and
// the rows in the other order.
std::string TopDown(const std::string& bottomUp) {
    const std::uint32_t offset = test::Get32(bottomUp, 10);
    const auto height = static_cast<std::int32_t>(test::Get32(bottomUp, 22));
    // The row length is worked out from the file size, so this needs uncompressed pixels that run
    // to the end of the file and a height above 0. For 60416 pixel bytes and 64 rows it is 944.
    const std::size_t stride = (bottomUp.size() - offset) / static_cast<std::size_t>(height);
    std::string out = bottomUp.substr(0, offset);
    test::Put32(out, 22, static_cast<std::uint32_t>(-height));
    // A bottom-up file stores the top row last, so copying from the last row to the first puts the
    // top row in front, as the negated height promises.
    for (int r = height - 1; r >= 0; --r) out += bottomUp.substr(offset + r * stride, stride);
    return out;
}

// The file with its colour table cut to `entries` and the colours-used field set to `used`.
std::string ShortTable(const std::string& file, std::uint32_t entries, std::uint32_t used) {
    const std::uint32_t offset = test::Get32(file, 10);
    // Uses the header size field, because the table starts at 54 after a 40-byte header but at 138
    // after one of 124 bytes.
    const std::uint32_t tableAt = 14 + test::Get32(file, 14);
    // The file must hold at least `entries` colours, or pixel bytes would be copied into the
    // table.
    std::string out = file.substr(0, tableAt + 4 * entries) + file.substr(offset);
    // The pixels moved up with the cut, so their offset must follow: 200 entries after a 40-byte
    // header put them at 54 + 800 = 854.
    test::Put32(out, 10, tableAt + 4 * entries);
    test::Put32(out, 46, used);
    test::Put32(out, 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

TEST(DibFileTest, LoadsWhatImageMagickWrites) {
    const std::string convert = ConvertProgram();
    if (convert.empty()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    test::TempDir dir;
    // Sources: the test's own 256- and 16-colour pictures, whose colours are known.
    BmpShape spec256{.colors = 200};
    BmpShape spec16{.bitCount = 4, .paletteEntries = 16, .colors = 16};
    // This source has a full table of 256 entries while its pixels stay below 200.
    dir.write("src256.bmp", MakeBmp(spec256));
    dir.write("src16.bmp", MakeBmp(spec16));
    struct Case {
        const char* what;
        const char* source;
        const char* arguments;
        const BmpShape* shape;
    } cases[] = {
        {"BMP3, 256 colours (RLE8)", "src256.bmp", "-type Palette BMP3:", &spec256},
        {"BMP3, 256 colours, uncompressed", "src256.bmp",
         "-type Palette -compress none BMP3:", &spec256},
        {"BMP (V5 header), 256 colours", "src256.bmp", "-type Palette BMP:", &spec256},
        {"BMP3, 16 colours (4 bits)", "src16.bmp", "-type Palette BMP3:", &spec16},
        {"BMP3, 16 colours with -colors 16", "src16.bmp", "-colors 16 BMP3:", &spec16},
        {"BMP3, 16 colours, RLE", "src16.bmp", "-type Palette -compress RLE BMP3:", &spec16},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string out = dir.file("out" + std::to_string(n++) + ".bmp");
        // The arguments end in a format prefix such as BMP3:, which has to touch the output path,
        // so no blank is put between the two.
        ASSERT_TRUE(RunCommand(convert + " " + dir.file(c.source) + " " + c.arguments + out))
            << c.what;
        const std::string written = dir.read(fs::BaseName(out));
        struct Variant {
            std::string name;
            std::string bytes;
        };
        std::vector<Variant> variants = {{"as written", written}};
        // Offset 30 is the compression field. TopDown and ShortTable move rows and tables of plain
        // files only, so a run-length encoded result is tested just as it was written.
        const bool plain = test::Get32(written, 30) == 0;
        if (plain) {
            variants.push_back({"top-down", TopDown(written)});
            // Cut the table after the highest entry a pixel uses.
            CDibFile probe = CDibFile::FromBytes(written);
            int highest = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 944; ++x) highest = std::max(highest, probe.PixelIndex(x, y));
            // Indexes start at 0, so a highest index of 199 needs 200 entries.
            const auto entries = static_cast<std::uint32_t>(highest + 1);
            variants.push_back(
                {"short table, colours used = entries", ShortTable(written, entries, entries)});
            // With the field at 0 the count falls back to the full number for the bit depth, so
            // only the pixel offset shows that the table is shorter.
            variants.push_back({"short table, colours used 0", ShortTable(written, entries, 0)});
        }
        for (const auto& v : variants) {
            const std::string what = std::string(c.what) + ", " + v.name;
            CDibFile dib = CDibFile::FromBytes(v.bytes);
            // The comparison is by colour and not by index, so the converter is free to put the
            // palette in another order.
            ExpectFixturePixels(dib, *c.shape, what.c_str());
            EXPECT_TRUE(IsSkinPicture(dib)) << what;
            std::array<SkinImage, skin::kImageCount> images;
            // The counterpart to the damaged files: each variant must also yield its button
            // images.
            EXPECT_TRUE(CutButtonImages(dib, images)) << what;
        }
    }
}

}  // namespace
}  // namespace qp
