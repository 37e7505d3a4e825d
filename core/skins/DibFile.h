// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/Seam.h"
#include "core/platform/Translate.h"
#include "core/skins/SkinColors.h"

// CDibFile: the skin picture reader. Reads a Windows bitmap file whole and keeps
// everything after its 14-byte file header in one block: the information header, the
// colour table and the pixel rows.
//
// Beyond the Part's reading, which trusts the header, the reader checks that every part it
// points at lies inside the file (Usable()), so that no bytes can make it read outside
// them. Where the Part's rules and the files that common tools write part ways, it follows
// the files:
// - the pixels start at the file header's pixel offset when that lies inside the file (the
//   Part computes colour table + 4 x N, which is the same for every file whose colour table
//   has N entries); a colour table shorter than N entries reads its missing entries as
//   black, as the skin palette does for the entries past N;
// - pixels are addressed by the bit count (8: a byte, 4: half a byte, high half first,
//   1: a bit), where the Part goes by N (N > 16: a byte, else half a byte); the two agree
//   for every file whose colour count matches its bit count;
// - run-length encoded pictures (8 bits RLE8, 4 bits RLE4; ImageMagick writes RLE8 unless
//   told otherwise) are decoded into plain rows at reading, so the layout holds for them;
// - top-down pictures (negative height) are read with their rows in stored order;
// - headers larger than 40 bytes (BITMAPV4HEADER, BITMAPV5HEADER) are read by their first
//   40 bytes.

namespace qp::skin {

// The messages of reading a skin's picture, translated where they are shown.
// TRANSLATORS: %s is the picture file's full path.
inline constexpr const char* kCannotOpenMessage = TrNoop("Skin \"%s\" could not be opened.");
inline constexpr const char* kNotBitmapMessage = TrNoop("Not a bitmap file");

}  // namespace qp::skin

namespace qp {

class CDibFile {
public:
    // Files larger than this are not read (a skin picture is about 60 KB).
    static constexpr std::uint64_t kMaxFileSize = 16u << 20;
    // The largest picture (rows times row size) that is accepted.
    static constexpr std::uint64_t kMaxPixelBytes = 4u << 20;
    static constexpr std::size_t kFileHeaderSize = 14;
    static constexpr std::uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER

    // Why a loaded picture is not Usable().
    enum class Defect {
        None,
        TooLarge,     // the file is larger than kMaxFileSize
        ShortHeader,  // fewer than 40 bytes of information header in the file
        HeaderSize,   // the header size field is below 40 or reaches past the file
        Dimensions,   // width or height 0, negative width, or a picture over kMaxPixelBytes
        BitCount,     // not 1, 4 or 8 bits per pixel
        Compression,  // neither none nor the run-length encoding of its bit count
        ColorTable,   // more colours than the file holds
        PixelData,    // the pixel rows are not all in the file (or an RLE stream ends early)
    };

    CDibFile() = default;  // not loaded

    // Reads the picture file at `path`. A file that cannot
    // be opened shows "Skin "<path>" could not be opened." (stop icon), one that does not
    // start with "BM" shows "Not a bitmap file" (exclamation icon), both system-modal,
    // through `messages` when it is not null; either leaves the picture not loaded.
    explicit CDibFile(const std::string& path, IMessageBox* messages = nullptr);

    // The same reading from a whole file's bytes in memory, without messages.
    static CDibFile FromBytes(std::string_view file);

    // The Part's loaded flag: the file was opened and starts with "BM".
    bool Loaded() const { return loaded_; }
    // Loaded, and the header, the colour table and every pixel row lie inside the file in a
    // form this reader addresses (defect() says what is wrong otherwise).
    bool Usable() const { return loaded_ && defect_ == Defect::None; }
    Defect defect() const { return defect_; }

    // Header fields as stored (0 when the header is too short to hold them).
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }  // negative: top row first
    std::uint16_t BitCount() const { return bitCount_; }
    std::uint32_t Compression() const { return compression_; }
    bool TopDown() const { return height_ < 0; }
    int Rows() const {
        return static_cast<int>(height_ < 0 ? -static_cast<std::int64_t>(height_) : height_);
    }

    // The colour count N of the Part: the colours-used field when it is not 0, else 2 to
    // the power of the bit count up to 8 bits, else 0.
    std::uint32_t ColorCount() const { return colorCount_; }
    // The colour table entries the file holds (at most ColorCount()).
    std::uint32_t PaletteEntries() const { return paletteEntries_; }

    // The block: information header, colour table, pixels; empty when not loaded.
    const std::uint8_t* Header() const { return block_.data(); }
    std::size_t BlockSize() const { return block_.size(); }
    std::uint32_t HeaderSize() const { return headerSize_; }
    // The colour table (PaletteEntries() entries of blue, green, red, reserved) and the
    // pixel rows in stored order, RowStride() bytes each (decoded when the file was run-
    // length encoded). Null when not Usable().
    const std::uint8_t* ColorTable() const;
    const std::uint8_t* Pixels() const;
    std::size_t PixelBytes() const {
        return Usable() ? static_cast<std::size_t>(RowStride()) * Rows() : 0;
    }
    std::size_t RowStride() const { return stride_; }

    // Colour table entry `i`; black past PaletteEntries().
    Rgb PaletteColor(std::uint32_t i) const;
    // the skin palette: the first ColorCount() entries from the table, the rest black.
    std::array<Rgb, 256> Palette() const;

    // The colour index of the pixel at (x, y), counted from the picture's top-left corner as
    // it is displayed; -1 outside the picture or when not Usable().
    int PixelIndex(int x, int y) const;
    // That pixel's colour; black outside.
    Rgb PixelColor(int x, int y) const {
        return PaletteColor(static_cast<std::uint32_t>(PixelIndex(x, y)));
    }

private:
    void Parse(std::uint32_t pixelOffsetField);
    bool DecodeRle(std::size_t start);

    bool loaded_ = false;
    Defect defect_ = Defect::ShortHeader;
    std::vector<std::uint8_t> block_;
    std::vector<std::uint8_t> decoded_;  // the rows of a run-length encoded picture
    std::uint32_t headerSize_ = 0;
    std::int32_t width_ = 0, height_ = 0;
    std::uint16_t bitCount_ = 0;
    std::uint32_t compression_ = 0;
    std::uint32_t colorCount_ = 0, paletteEntries_ = 0;
    std::size_t tableOffset_ = 0, pixelOffset_ = 0, stride_ = 0;
};

}  // namespace qp
