// SPDX-License-Identifier: MIT
#include "core/engine/CookieFormat.h"

#include <algorithm>
#include <cstring>

#include <unistd.h>

namespace qp::format {

namespace {

// Converts between the in-memory description of a cookie file and its fixed byte layout. Text
// fields and big-endian integers pass through small put and get helpers, which the tag info
// serialiser and parser call in the same field order. The header reader takes the start of the
// file in one read and decodes it from that buffer, choosing the layout by format number.
// Stream-based helpers read the same items one after another from an open file, and a running byte
// sum serves as checksum.
void PutText(std::string& out, const std::string& text, std::size_t width) {
    std::string field = text.substr(0, width - 1);
    // Pads short text with zeros so later fields keep their offsets: "1.00" in a width of 20
    // becomes 4 characters and 16 zeros.
    field.resize(width, '\0');
    out += field;
}

std::string GetText(const std::uint8_t* p, std::size_t width) {
    // The search stops at the field width, so a field without a zero never runs into the next one.
    const void* zero = std::memchr(p, 0, width);
    std::size_t n = zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - p)
                         : width;
    return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

std::string TagInfo::Bytes() const {
    std::string out;
    out.reserve(kTagInfoSize);
    PutText(out, title, kTitleSize);
    PutText(out, description, kDescriptionSize);
    PutText(out, version, kVersionSize);
    PutText(out, comment, kCommentSize);
    PutBE32(out, created);
    return out;
}

TagInfo TagInfo::Parse(const std::uint8_t* bytes) {
    TagInfo t;
    std::size_t at = 0;
    t.title = GetText(bytes + at, kTitleSize);
    at += kTitleSize;
    t.description = GetText(bytes + at, kDescriptionSize);
    at += kDescriptionSize;
    t.version = GetText(bytes + at, kVersionSize);
    at += kVersionSize;
    t.comment = GetText(bytes + at, kCommentSize);
    at += kCommentSize;
    t.created = GetBE32(bytes + at);
    return t;
}

TagInfo NewFileTagInfo(std::time_t now) {
    return TagInfo{"Insert an informative title here", "Insert a description here", "1.00",
                   "Quiplark generated", static_cast<std::uint32_t>(now)};
}

TagInfo ConvertedFileTagInfo(std::time_t now) {
    return TagInfo{"Replace with informative title for cookie file",
                   "Replace with description of cookie file, e.g. contents", "1.00",
                   "Quiplark imported data file", static_cast<std::uint32_t>(now)};
}

void PutBE32(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

// Each byte is widened before its shift; a first byte of 0x80 or more would otherwise be shifted
// as a signed int.
std::uint32_t GetBE32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

std::uint32_t ReadBE32(std::FILE* f) {
    std::uint8_t b[4];
    if (std::fread(b, 1, 4, f) != 4) return 0;
    return GetBE32(b);
}

// Consumes the 22 bytes, so a stream that began at offset 0 then stands at the format number.
bool CheckIdentification(std::FILE* f) {
    char id[kIdentificationSize];
    if (std::fread(id, 1, sizeof id, f) != sizeof id) return false;
    return std::memcmp(id, kIdentification, kIdentificationSize - 1) == 0;
}

HeaderStatus ReadHeader(const std::string& path, Header& h) {
    h = Header{};
    fs::FileStatus st;
    const int fd = fs::OpenRegularFd(path, &h.openError, &st);
    if (fd < 0) return HeaderStatus::CannotOpen;
    h.fileSize = st.size;
    // The whole header in one read; a short file gives what it has.
    std::uint8_t head[kIndexOffset] = {};
    const std::size_t got = fs::ReadUpTo(fd, head, sizeof head, 0);
    ::close(fd);
    const bool identified = got >= kIdentificationSize &&
                            std::memcmp(head, kIdentification, kIdentificationSize - 1) == 0;
    if (!identified || h.fileSize < kIdentificationSize + 8) {
        h.tooShort = h.fileSize < kIdentificationSize + 8;
        return HeaderStatus::NotCookieFile;
    }
    // A field the file is too short for reads as 0, as it always has.
    auto field = [&](std::size_t at) { return at + 4 <= got ? GetBE32(head + at) : 0; };
    std::size_t at = kIdentificationSize;
    h.format = field(at);
    h.revision = field(at + 4);
    h.count = field(at + 8);
    at += 12;
    if (h.format == kOldFormat) {
        h.indexSize = field(at);
        h.truncated = h.fileSize < static_cast<std::uint64_t>(kOldIndexOffset);
    } else {
        std::uint8_t tag[kTagInfoSize] = {};
        h.hasTagInfo = at + kTagInfoSize <= got;
        // Copies what was read and leaves the rest zero: a 100-byte file supplies 66 bytes, the
        // whole title and 16 bytes of description.
        if (got > at) std::memcpy(tag, head + at, std::min(kTagInfoSize, got - at));
        h.tag = TagInfo::Parse(tag);
        h.indexSize = field(at + kTagInfoSize);
        // Every format but 5 is parsed with this layout, but only format 6 can be marked truncated
        // here.
        h.truncated = h.format == kFormat && h.fileSize < static_cast<std::uint64_t>(kIndexOffset);
    }
    return HeaderStatus::Ok;
}

// Passing an earlier result as start continues the sum, so data can be summed in pieces. The
// unsigned char makes byte 0xFF add 255, not subtract 1.
std::uint32_t ByteSum(std::string_view bytes, std::uint32_t start) {
    std::uint32_t sum = start;
    for (unsigned char c : bytes) sum += c;
    return sum;
}

}  // namespace qp::format
