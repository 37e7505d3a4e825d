// SPDX-License-Identifier: MIT
#include "core/skins/DibFile.h"

#include <algorithm>
#include <cstdio>


#include "core/engine/CookieEngine.h"
#include "core/platform/FileSystem.h"
#include "core/platform/Format.h"
#include "res/SkinIds.h"

namespace qp {
namespace {

// Assembles the value from single bytes, low byte first, so the result depends on neither the
// host's byte order nor the alignment of `p`. The caller must make sure two bytes are there.
std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened to unsigned before its shift; p[3] << 24 as a plain int could run into the
// sign bit.
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The length is tested first, so an empty or one-byte input is rejected without reading past it.
bool IsBitmapSignature(const std::uint8_t* p, std::size_t n) {
    return n >= 2 && p[0] == 'B' && p[1] == 'M';
}

constexpr std::uint32_t kCompressionNone = 0;  // BI_RGB
constexpr std::uint32_t kCompressionRle8 = 1;  // BI_RLE8
constexpr std::uint32_t kCompressionRle4 = 2;  // BI_RLE4

}  // namespace

// Each early return leaves its state behind: before the signature test the object stays not
// loaded, after it the picture is loaded but carries a defect.
CDibFile::CDibFile(const std::string& path, IMessageBox* messages) {
    // Step 1: a folder or a device of that name cannot be read as a picture either.
    fs::FileStatus st;
    std::FILE* f = fs::OpenRegularFile(path, nullptr, &st);
    if (!f) {
        if (messages) {
            messages->Show(Format(TrF(skin::kCannotOpenMessage), path), kProductCaption,
                           MsgButtons::Ok, MsgIcon::Stop, true);
        }
        return;
    }
    // Step 2.
    std::uint8_t fileHeader[kFileHeaderSize] = {};
    std::size_t got = std::fread(fileHeader, 1, sizeof fileHeader, f);
    if (!IsBitmapSignature(fileHeader, got)) {
        std::fclose(f);
        if (messages)
            messages->Show(Tr(skin::kNotBitmapMessage), kProductCaption, MsgButtons::Ok,
                           MsgIcon::Exclamation, true);
        return;
    }
    // Set as soon as the signature matches, before any size or header check. defect_ still holds
    // its initial ShortHeader, which stands for files that end inside the file header.
    loaded_ = true;
    if (st.size > kMaxFileSize) {
        std::fclose(f);
        defect_ = Defect::TooLarge;
        return;
    }
    // Step 3: the rest of the file; a file that shrank meanwhile keeps what could be read.
    if (got == kFileHeaderSize && st.size > kFileHeaderSize) {
        block_.resize(static_cast<std::size_t>(st.size) - kFileHeaderSize);
        // fread fills the block at its full size first; the outer resize then cuts it to the bytes
        // that arrived, so block_.size() is a true bound for the checks in Parse.
        block_.resize(std::fread(block_.data(), 1, block_.size(), f));
    }
    std::fclose(f);
    if (got < kFileHeaderSize) return;  // ShortHeader
    // Bytes 10 to 13 of the file header hold the pixel offset, counted from the start of the file.
    Parse(Le32(fileHeader + 10));
}

CDibFile CDibFile::FromBytes(std::string_view file) {
    CDibFile dib;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    if (!IsBitmapSignature(bytes, file.size())) return dib;
    dib.loaded_ = true;
    if (file.size() > kMaxFileSize) {
        dib.defect_ = Defect::TooLarge;
    } else if (file.size() >= kFileHeaderSize) {
        dib.block_.assign(bytes + kFileHeaderSize, bytes + file.size());
        dib.Parse(Le32(bytes + 10));
    }
    return dib;
}

// Fills the fields from block_ and stops at the first defect. Later steps rely on earlier ones:
// the row size needs a checked width and bit count, and DecodeRle needs stride_. Fields read
// before a defect keep their values.
void CDibFile::Parse(std::uint32_t pixelOffsetField) {
    if (block_.size() < kInfoHeaderSize) {
        defect_ = Defect::ShortHeader;
        return;
    }
    std::uint8_t* h = block_.data();
    headerSize_ = Le32(h);
    width_ = static_cast<std::int32_t>(Le32(h + 4));
    height_ = static_cast<std::int32_t>(Le32(h + 8));
    bitCount_ = Le16(h + 14);
    compression_ = Le32(h + 16);
    std::uint32_t colorsUsed = Le32(h + 32);

    // Step 4. The header is written back as the Part does, so that it describes the
    // picture completely to whoever uses it as a bitmap description.
    colorCount_ = colorsUsed != 0 ? colorsUsed : (bitCount_ <= 8 ? 1u << bitCount_ : 0u);
    // The product is taken unsigned, so odd dimensions wrap instead of overflowing a signed int.
    // This runs before the dimensions are checked.
    if (Le32(h + 20) == 0)
        PutLe32(h + 20, static_cast<std::uint32_t>(width_) * static_cast<std::uint32_t>(height_));
    if (colorsUsed == 0) PutLe32(h + 32, colorCount_);

    // The upper bound keeps tableOffset_ inside the block, which the offset arithmetic below
    // builds on.
    if (headerSize_ < kInfoHeaderSize || headerSize_ > block_.size()) {
        defect_ = Defect::HeaderSize;
        return;
    }
    // Widened before negating, because the smallest 32-bit height has no positive 32-bit
    // counterpart.
    const std::uint64_t rows = height_ < 0 ? -static_cast<std::int64_t>(height_) : height_;
    if (width_ <= 0 || rows == 0) {
        defect_ = Defect::Dimensions;
        return;
    }
    if (bitCount_ != 1 && bitCount_ != 4 && bitCount_ != 8) {
        defect_ = Defect::BitCount;
        return;
    }
    // Rows are padded to whole 32-bit units: 5 pixels of 4 bits are 20 bits, (20 + 31) / 32 = 1
    // unit, so 4 bytes.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width_) * bitCount_ + 31) / 32 * 4;
    // This bound also limits what DecodeRle allocates, so it has to come before decoding.
    if (stride * rows > kMaxPixelBytes) {
        defect_ = Defect::Dimensions;
        return;
    }
    stride_ = static_cast<std::size_t>(stride);
    if (compression_ != kCompressionNone && !(compression_ == kCompressionRle8 && bitCount_ == 8) &&
        !(compression_ == kCompressionRle4 && bitCount_ == 4)) {
        defect_ = Defect::Compression;
        return;
    }

    // Step 5: colour table and pixels, both checked against the block.
    tableOffset_ = headerSize_;
    // Where the pixels start if they follow the full colour table directly. In 64 bits, since
    // colorCount_ may be any 32-bit value.
    const std::uint64_t partPixels = tableOffset_ + 4ull * colorCount_;
    std::uint64_t pixels = partPixels;
    // The field counts from the file's start, the block from byte 14: 1078 becomes 1064, which is
    // 40 + 4 x 256. An offset inside the header or past the block is ignored.
    if (pixelOffsetField >= kFileHeaderSize + headerSize_ &&
        pixelOffsetField - kFileHeaderSize <= block_.size())
        pixels = pixelOffsetField - kFileHeaderSize;
    // A table cut short by the pixels: with N = 256, a 40-byte header and pixels at 104, (104 -
    // 40) / 4 = 16 entries remain. `pixels` is never below tableOffset_, so the subtraction cannot
    // wrap.
    paletteEntries_ = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(colorCount_, (pixels - tableOffset_) / 4));
    if (tableOffset_ + 4ull * paletteEntries_ > block_.size()) {
        defect_ = Defect::ColorTable;
        return;
    }
    pixelOffset_ = static_cast<std::size_t>(pixels);
    if (compression_ == kCompressionNone) {
        if (pixels + stride * rows > block_.size()) {
            defect_ = Defect::PixelData;
            return;
        }
    } else if (!DecodeRle(pixelOffset_)) {
        defect_ = Defect::PixelData;
        return;
    }
    // Reached only when every check has passed; this is what makes Usable() true and opens the
    // accessors below.
    defect_ = Defect::None;
}

// Run-length encoded rows (BI_RLE8, BI_RLE4) into plain rows in stored order. Runs that
// reach past the row's end are cut, as are deltas past the picture; pixels no run sets keep
// index 0. False when the stream ends before its end-of-picture mark and before the last row.
bool CDibFile::DecodeRle(std::size_t start) {
    const std::size_t rows = static_cast<std::size_t>(Rows());
    // Zeroing the whole buffer gives skipped pixels their index 0.
    decoded_.assign(stride_ * rows, 0);
    const std::uint8_t* in = block_.data();
    const std::size_t end = block_.size();
    const bool nibbles = bitCount_ == 4;
    std::uint64_t x = 0, row = 0;
    // x advances even when the pixel is dropped, so an overlong run does not wrap into the next
    // row; only an end-of-row mark or a delta changes `row`.
    auto put = [&](unsigned value) {
        if (x < static_cast<std::uint64_t>(width_) && row < rows) {
            std::uint8_t& byte = decoded_[static_cast<std::size_t>(row) * stride_ +
                                          static_cast<std::size_t>(nibbles ? x / 2 : x)];
            if (!nibbles)
                byte = static_cast<std::uint8_t>(value);
            else if (x % 2 == 0)
                byte = static_cast<std::uint8_t>((byte & 0x0F) | (value << 4));
            else
                byte = static_cast<std::uint8_t>((byte & 0xF0) | value);
        }
        ++x;
    };
    std::size_t p = start;
    while (row < rows) {
        // p never passes `end`, so `end - p` cannot wrap.
        if (p > end || end - p < 2) return false;
        const unsigned count = in[p], value = in[p + 1];
        p += 2;
        if (count > 0) {  // a run of one value (RLE4: two alternating nibbles)
            // For RLE4, count 5 with value 0x12 gives 1, 2, 1, 2, 1.
            for (unsigned i = 0; i < count; ++i)
                put(nibbles ? (i % 2 ? value & 15 : value >> 4) : value);
            continue;
        }
        switch (value) {
            case 0:  // end of row
                x = 0;
                ++row;
                break;
            case 1:  // end of picture
                return true;
            case 2:  // delta: move right and up (in stored order)
                if (end - p < 2) return false;
                x += in[p];
                row += in[p + 1];
                p += 2;
                break;
            default: {  // `value` pixels stored as they are, padded to a 16-bit boundary
                // Five RLE4 pixels take 3 bytes, and p then moves by 4 to stay on a 16-bit
                // boundary.
                const std::size_t bytes = nibbles ? (value + 1) / 2 : value;
                if (end - p < bytes) return false;
                for (unsigned i = 0; i < value; ++i)
                    put(nibbles ? (i % 2 ? in[p + i / 2] & 15 : in[p + i / 2] >> 4) : in[p + i]);
                p += bytes + (bytes % 2);
                // A last pad byte missing from the file is tolerated.
                if (p > end) p = end;
                break;
            }
        }
    }
    return true;
}

const std::uint8_t* CDibFile::ColorTable() const {
    return Usable() ? block_.data() + tableOffset_ : nullptr;
}

const std::uint8_t* CDibFile::Pixels() const {
    if (!Usable()) return nullptr;
    return compression_ == kCompressionNone ? block_.data() + pixelOffset_ : decoded_.data();
}

// Entries are stored blue, green, red, reserved, hence the reversed order. The -1 of PixelIndex
// arrives here as a huge index and gives black.
Rgb CDibFile::PaletteColor(std::uint32_t i) const {
    if (!Usable() || i >= paletteEntries_) return Rgb{};
    const std::uint8_t* e = block_.data() + tableOffset_ + 4 * static_cast<std::size_t>(i);
    return Rgb{e[2], e[1], e[0]};
}

std::array<Rgb, 256> CDibFile::Palette() const {
    std::array<Rgb, 256> palette{};
    // Capped at 256 because colorCount_ comes from the file and may be larger.
    for (std::uint32_t i = 0; i < 256 && i < colorCount_; ++i) palette[i] = PaletteColor(i);
    return palette;
}

int CDibFile::PixelIndex(int x, int y) const {
    if (!Usable() || x < 0 || y < 0 || x >= width_ || y >= Rows()) return -1;
    // Bottom-up pictures store the lowest row first: with 64 rows, y = 0 is stored row 63.
    const std::size_t row = static_cast<std::size_t>(TopDown() ? y : Rows() - 1 - y);
    const std::uint8_t* r = Pixels() + row * stride_;
    const auto ux = static_cast<std::size_t>(x);
    switch (bitCount_) {
        case 8:
            return r[ux];
        case 4:
            return (r[ux / 2] >> (ux % 2 ? 0 : 4)) & 0x0F;
        default:
            // The leftmost pixel is the highest bit: x = 10 is byte 1, shifted right by 5.
            return (r[ux / 8] >> (7 - ux % 8)) & 1;
    }
}

}  // namespace qp
