// SPDX-License-Identifier: MIT
// The data package ICU's code is linked against, empty: its real data is the system's data
// library, opened at run time (cli/IcuData.h). Linking the shared library's symbol instead
// would make the linker copy all 30 MB of it into the program at every start.
#include <cstddef>
#include <cstdint>

#include <unicode/udata.h>
#include <unicode/utypes.h>

namespace qp::cli {

// An ICU common data package: the memory header (its size, two magic bytes), the data
// information ICU checks (this machine's byte order and character set, "CmnD" format 1), and
// a table of contents of no entries.
struct EmptyPackage {
    std::uint16_t headerSize;
    std::uint8_t magic1, magic2;
    std::uint16_t infoSize, reservedWord;
    std::uint8_t isBigEndian, charsetFamily, sizeofUChar, reservedByte;
    std::uint8_t dataFormat[4], formatVersion[4], dataVersion[4];
    std::uint8_t padding[8];  // the header rounded up to 32 bytes
    std::uint32_t count;      // the table of contents: no entries
    std::uint32_t reserved;
};
static_assert(sizeof(EmptyPackage) == 40);
static_assert(offsetof(EmptyPackage, count) == 32);
static_assert(offsetof(EmptyPackage, infoSize) + sizeof(UDataInfo) ==
              offsetof(EmptyPackage, padding));

constexpr std::uint16_t kHeaderSize = offsetof(EmptyPackage, count);
constexpr std::uint16_t kInfoSize = sizeof(UDataInfo);

}  // namespace qp::cli

extern "C" alignas(16) const qp::cli::EmptyPackage U_ICUDATA_ENTRY_POINT = {
    .headerSize = qp::cli::kHeaderSize,
    .magic1 = 0xda,
    .magic2 = 0x27,
    .infoSize = qp::cli::kInfoSize,
    .reservedWord = 0,
    .isBigEndian = U_IS_BIG_ENDIAN,
    .charsetFamily = U_CHARSET_FAMILY,
    .sizeofUChar = sizeof(UChar),
    .reservedByte = 0,
    .dataFormat = {'C', 'm', 'n', 'D'},
    .formatVersion = {1, 0, 0, 0},
    .dataVersion = {0, 0, 0, 0},
    .padding = {},
    .count = 0,
    .reserved = 0,
};
