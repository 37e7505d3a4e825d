// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "core/platform/FileSystem.h"

// The byte layout of a cookie file. Integers are big-endian 32-bit; text fields are
// single-byte characters, zero-padded to their width.
//
//   0   22  identification "Quiplark fortune file" + NUL
//   22   4  format number (6)        26  4  format revision (2500)
//   30   4  cookie count N           34 266 tag info (title, description, version,
//  300   4  index size S                    comment, creation date)
//  304   S  block index: B + 1 offsets into the block data, the last one its total length
//  304+S D  block data, B blocks of 100 cookies each, each compressed on its own
//  ...   4  checksum: the byte sum of everything before it

namespace qp::format {

inline constexpr char kIdentification[] = "Quiplark fortune file";
inline constexpr std::size_t kIdentificationSize = 22;  // 21 characters and a NUL
inline constexpr std::uint32_t kFormat = 6;
inline constexpr std::uint32_t kRevision = 2500;
inline constexpr std::uint32_t kOldFormat = 5;
inline constexpr std::uint32_t kOldRevision = 2001;

inline constexpr long kTagInfoOffset = 34;
inline constexpr std::size_t kTitleSize = 50;
inline constexpr std::size_t kDescriptionSize = 128;
inline constexpr std::size_t kVersionSize = 20;
inline constexpr std::size_t kCommentSize = 64;
inline constexpr std::size_t kTagInfoSize = 266;  // the four texts and the creation date
inline constexpr long kIndexSizeOffset = 300;
inline constexpr long kIndexOffset = 304;
inline constexpr long kOldIndexSizeOffset = 34;  // format 5 has no tag info
inline constexpr long kOldIndexOffset = 38;
inline constexpr std::size_t kChecksumSize = 4;

inline constexpr std::uint32_t kCookiesPerBlock = 100;
inline constexpr std::size_t kMaxPlainBlock = 65533;       // decoded text of one block
inline constexpr std::size_t kMaxCompressedBlock = 65534;  // one compressed block
inline constexpr std::size_t kMaxCookieText = 3694;        // one cookie as extracted
inline constexpr std::size_t kMaxDisplayText = 3498;       // the same after LF -> CR LF
inline constexpr char kDelimiter[] = "%%\n";

// The tag info block at offsets 34..299.
struct TagInfo {
    std::string title, description, version, comment;
    std::uint32_t created = 0;

    // Serialised to exactly kTagInfoSize bytes; each text is cut one byte short of its field
    // so that the terminating zero is always there.
    std::string Bytes() const;
    // Parses kTagInfoSize bytes; each text ends at its first zero or at its field width.
    static TagInfo Parse(const std::uint8_t* bytes);
};

// The tag info the compiler gives every new file, and the one a converted file gets.
TagInfo NewFileTagInfo(std::time_t now);
TagInfo ConvertedFileTagInfo(std::time_t now);

// What the start of a cookie file says about it.
struct Header {
    std::uint32_t format = 0, revision = 0, count = 0, indexSize = 0;
    bool hasTagInfo = false;  // format 6 files carry tag info, format 5 files do not
    TagInfo tag;
    std::uint64_t fileSize = 0;  // of the file that was opened
    bool tooShort = false;       // it ends before its format number and revision
    bool truncated = false;      // it ends inside the header fields of its format (5 or 6)
    fs::OpenError openError = fs::OpenError::None;  // why it could not be opened
    std::uint32_t Blocks() const { return indexSize >= 4 ? indexSize / 4 - 1 : 0; }
};
enum class HeaderStatus { Ok, CannotOpen, NotCookieFile };
// Reads identification, format, revision, count, tag info (format 6) and index size. Only a
// regular file is opened (CannotOpen otherwise, with the reason in openError). A file that
// does not start with the identification, or ends before its format and revision, is
// NotCookieFile (tooShort tells the latter). Other fields past the end of a short file read as
// 0 and mark it truncated.
HeaderStatus ReadHeader(const std::string& path, Header& header);

void PutBE32(std::string& out, std::uint32_t v);
std::uint32_t GetBE32(const std::uint8_t* p);

// Reads four bytes as a big-endian value; a short read yields 0.
std::uint32_t ReadBE32(std::FILE* f);

// Reads 22 bytes; true when there were 22 and the first 21 are the identification (the
// 22nd byte is not compared).
bool CheckIdentification(std::FILE* f);

// Byte sum of a buffer, each byte as 0..255, wrapping at 2^32.
std::uint32_t ByteSum(std::string_view bytes, std::uint32_t start = 0);

}  // namespace qp::format
