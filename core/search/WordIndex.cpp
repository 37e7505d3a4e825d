// SPDX-License-Identifier: MIT
#include "core/search/WordIndex.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include <lz4.h>
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/engine/BlockReadAhead.h"
#include "core/engine/CookieFormat.h"
#include "core/engine/WorkerPool.h"
#include "core/platform/FileSystem.h"
#include "core/platform/UnicodeText.h"
#include "core/search/BitReader.h"
#include "core/search/Words.h"

namespace qp {

namespace {

// Makes, reads and prunes two cache files for a cookie file: an index from word fingerprints to
// the cookies that hold them, and a compressed copy of the text. WordIndexBuilder takes decoded
// blocks in order, works them out on pool threads, merges them in block order, and makes the text
// cache's header before the index, because the index carries that header's checksum. Both files
// record the cookie file's identity and path, which loading compares, so a changed cookie file
// makes them stale. Lookups lean toward too many cookies: the caller still has to match the
// candidates against the query.
constexpr char kMagic[8] = {'Q', 'P', 'W', 'O', 'R', 'D', 'S', '\0'};
// Where the header's fields stand (see the layout in WordIndex.h).
constexpr std::size_t kVersionAt = 8;
// Holds the length of the fixed header plus the path after it. ParseHeader and ParseTextHeader
// accept the file when this equals their fixed size plus the stored path length, so the samples or
// table that follow start where the reader expects them.
constexpr std::size_t kHeaderSizeAt = 12;
constexpr std::size_t kDeviceAt = 16;
constexpr std::size_t kInodeAt = 24;
constexpr std::size_t kFileSizeAt = 32;
constexpr std::size_t kModifiedAt = 40;
constexpr std::size_t kCreatedAt = 48;
constexpr std::size_t kCookiesAt = 52;
constexpr std::size_t kFileChecksumAt = 56;
constexpr std::size_t kBitsAt = 60;
constexpr std::size_t kCountAt = 64;
constexpr std::size_t kSamplesAt = 68;
constexpr std::size_t kStreamBytesAt = 72;
// Not on an eight-byte boundary, which does no harm because Get64 assembles the value byte by
// byte. Checksum leaves out exactly the eight bytes from here, so the sum can be filled in after
// it was computed.
constexpr std::size_t kChecksumAt = 76;
constexpr std::size_t kPathLengthAt = 84;
constexpr std::size_t kChangedAt = 88;  // the cookie file's status change time, nanoseconds
constexpr std::size_t kTextSumAt = 96;  // the text cache's checksum
static_assert(kTextSumAt + 8 == WordIndex::kHeaderSize);
// Where a cookie file's header keeps its cookie count and creation date.
constexpr off_t kCookieCountAt = format::kTagInfoOffset - 4;
constexpr off_t kCreationDateAt = format::kIndexSizeOffset - 4;
constexpr std::uint32_t kPerBlock = format::kCookiesPerBlock;
constexpr std::size_t kLongestWord = WordIndex::kLongestWord;
// Fingerprints get this many bits more than the count of distinct words needs: a word that is
// not in the file then shares a fingerprint with one that is about once in 2^7 lookups.
constexpr std::uint32_t kSpareBits = 7;
// Keeps a fingerprint narrower than its 64-bit hash, so that the shifts by 64 - bits stay within
// what the language defines. The lower bound of one bit is kept in EncodeWith when writing and in
// Parse when reading.
constexpr std::uint32_t kMaxBits = 62;
using bits::kUnaryLimit;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr char kNamePrefix[] = "words-";
constexpr char kNameSuffix[] = ".qwi";

// Lowest byte first whatever the machine's byte order, so the files read back the same with Get32.
// The cookie file's own header is the other way round and goes through format::GetBE32.
void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// The step through unsigned char matters: a byte of 0x80 or more in a signed char would otherwise
// be sign-extended and set all the bits above it.
std::uint32_t Get32(const char* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}
std::uint64_t Get64(const char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// Xor-shifts and multiplications by odd constants, each reversible, so two different inputs cannot
// become equal here. Fingerprints are the top bits of a mixed hash and the builder's slots the low
// bits, so both ends of the value need to be well spread; plain FNV-1a leaves the top bits of
// short words poorly mixed.
std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebULL;
    h ^= h >> 31;
    return h;
}

// FNV-1a over `bytes`, continuing from `h`.
std::uint64_t Fnv(std::string_view bytes, std::uint64_t h = 0xcbf29ce484222325ULL) {
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

// The checksum of an index file: XXH3 over every byte but the checksum field.
std::uint64_t Checksum(std::string_view bytes) {
    // The eight bytes of the sum are skipped rather than taken as zeros, unlike in TableChecksum.
    // The two forms give different sums for the same bytes and must not be exchanged. The min
    // keeps an input shorter than the field's offset within bounds.
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    XXH3_64bits_update(&state, bytes.data(), std::min(kChecksumAt, bytes.size()));
    if (bytes.size() > kChecksumAt + 8)
        XXH3_64bits_update(&state, bytes.data() + kChecksumAt + 8, bytes.size() - kChecksumAt - 8);
    return XXH3_64bits_digest(&state);
}

// Zero has length 0, and 8 has length 4. For v of 1 or more, the length less one is the base-two
// logarithm rounded down, which is how ListParameter uses it.
unsigned BitLength(std::uint64_t v) {
    unsigned n = 0;
    while (v) ++n, v >>= 1;
    return n;
}

// Bits, lowest first, gathered in a 64-bit word and put out eight bytes at a time.
class BitWriter {
public:
    // Appends the low n bits of v, n at most 64. Between calls used_ stays below 64, so there is
    // room for at least one more bit in acc_.
    void Bits(std::uint64_t v, unsigned n) {
        if (n == 0) return;
        // Bits above the n wanted must go, or they would be or-ed into the places of values
        // written later. At n = 64 there is nothing to clear, and the shift by 64 would be
        // undefined.
        if (n < 64) v &= (std::uint64_t{1} << n) - 1;
        acc_ |= v << used_;
        count_ += n;
        if (used_ + n < 64) {
            used_ += n;
            return;
        }
        Put64(out_, acc_);
        // What did not fit starts the next word. With 60 bits held and 10 to add, four complete
        // the old word, v >> 4 leaves six, and used_ becomes 6. With used_ at 0 the whole value
        // went out, and the shift by 64 has to be avoided.
        acc_ = used_ ? v >> (64 - used_) : 0;
        used_ = used_ + n - 64;
    }
    void Bit(unsigned b) { Bits(b, 1); }
    void Ones(std::uint64_t n) {
        for (; n >= 64; n -= 64) Bits(~std::uint64_t{0}, 64);
        Bits(~std::uint64_t{0}, static_cast<unsigned>(n));
    }
    // v >= 1: the bit length less one as zeros, then the bits below the top one.
    void Gamma(std::uint64_t v) {
        // For 5, which is 101 in binary, n is 3: two zeros, a one, then the low bits 01, five bits
        // in all. Zero cannot be coded, since n - 1 would wrap around, which is why callers pass a
        // count of at least one or add one first.
        const unsigned n = BitLength(v);
        Bits(0, n - 1);
        Bit(1);
        Bits(v, n - 1);
    }
    void Rice(std::uint64_t v, unsigned r) {
        // The quotient goes out as ones ended by a zero, then the low r bits. For v = 13 and r = 2
        // the quotient is 3: three ones, a zero and 01, six bits, provided 3 is below kUnaryLimit.
        const std::uint64_t q = v >> r;
        if (q < kUnaryLimit) {
            Ones(q);
            Bit(0);
        } else {
            // A run of exactly kUnaryLimit ones has no closing zero: its length alone says that a
            // gamma code follows. The one added keeps that code's argument at 1 or more, and the
            // escape bounds the cost of an unusually large gap.
            Ones(kUnaryLimit);
            Gamma(q - kUnaryLimit + 1);
        }
        Bits(v, r);
    }
    // Counts bits, including those still in acc_, so it is the position at which the next code
    // will start. EncodeWith stores it in the samples as the place to begin decoding.
    std::uint64_t Count() const { return count_; }
    // The bytes written, the last one padded with zeros; the writer is left empty.
    std::string Take() {
        std::string out = std::move(out_);
        for (unsigned i = 0; i < used_; i += 8) out += static_cast<char>((acc_ >> i) & 0xFF);
        out_.clear();
        acc_ = used_ = 0;
        count_ = 0;
        return out;
    }

private:
    std::string out_;
    std::uint64_t acc_ = 0;
    unsigned used_ = 0;
    std::uint64_t count_ = 0;
};

// Must count the same bits that BitWriter::Rice writes. The 2 * BitLength - 1 is the length of the
// gamma code in the escape. WriteBlocks picks its form by this sum; the flag it writes still tells
// the reader which form was taken.
unsigned RiceBits(std::uint64_t v, unsigned r) {
    const std::uint64_t q = v >> r;
    if (q < kUnaryLimit) return static_cast<unsigned>(q) + 1 + r;
    return kUnaryLimit + 2 * BitLength(q - kUnaryLimit + 1) - 1 + r;
}

using bits::BitReader;

// The Rice parameter for `count` ascending values below `range`.
unsigned ListParameter(std::uint64_t range, std::uint64_t count) {
    // The mean distance between values, rounded down to a power of two, gives the parameter: range
    // 1000 and count 10 give a mean of 100, bit length 7, parameter 6. It is not stored; writer
    // and reader both derive it from the same two numbers, so changing the formula changes the
    // file format.
    const std::uint64_t mean = count ? range / count : range;
    return mean > 1 ? BitLength(mean) - 1 : 0;
}

// Writes a fingerprint's blocks: the count, then a bitmap (flag 1) or Rice-coded distances
// (flag 0), whichever takes fewer bits.
void WriteBlocks(BitWriter& w, const std::vector<std::uint32_t>& blocks, std::uint32_t total) {
    // The values EncodeWith passes are cookie numbers, with the file's cookie count as total. They
    // must ascend strictly, lie below total and be at least one in number, since the gamma code
    // has no form for zero.
    w.Gamma(blocks.size());
    const unsigned r = ListParameter(total, blocks.size());
    std::uint64_t listBits = 0;
    std::uint32_t prev = 0;
    bool first = true;
    for (std::uint32_t b : blocks) {
        // Neighbours differ by at least 1, so the distance is stored less one. The list 3, 4, 9
        // becomes 3, 0, 4. With a total of 10 the parameter is 1 and these take 3 + 2 + 4 = 9
        // bits, if the quotients stay below kUnaryLimit, so the list beats the ten-bit bitmap.
        listBits += RiceBits(first ? b : b - prev - 1, r);
        prev = b;
        first = false;
    }
    // The bitmap costs exactly total bits, and a tie goes to it. This bounds what a very frequent
    // word can take: beyond the count and the flag, no more than one bit per cookie.
    if (total <= listBits) {
        w.Bit(1);
        std::size_t i = 0;
        for (std::uint32_t b = 0; b < total; ++b) {
            const bool in = i < blocks.size() && blocks[i] == b;
            w.Bit(in ? 1 : 0);
            if (in) ++i;
        }
        return;
    }
    w.Bit(0);
    first = true;
    for (std::uint32_t b : blocks) {
        w.Rice(first ? b : b - prev - 1, r);
        prev = b;
        first = false;
    }
}

// Reads what WriteBlocks wrote into `out` (when given), else only passes it. False when the
// bits do not make a list of ascending blocks below `total`.
bool ReadBlocks(BitReader& r, std::uint32_t total, std::vector<std::uint32_t>* out) {
    const std::uint64_t count = r.Gamma();
    // A list was written for at least one cookie, so a count of zero, or one above the total,
    // shows that the bits are damaged or that reading started in the wrong place.
    if (r.bad || count == 0 || count > total) return false;
    if (r.Bit() == 1) {
        if (!out) {
            // A bitmap has a known length and can be stepped over at once. The Rice form below has
            // no stored length, so its codes are read even when nobody wants the values, to find
            // where the next entry starts.
            r.Skip(total);
            return !r.bad;
        }
        for (std::uint32_t b = 0; b < total && !r.bad; ++b)
            if (r.Bit()) out->push_back(b);
        return !r.bad;
    }
    const unsigned p = ListParameter(total, count);
    std::uint64_t b = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t d = r.Rice(p);
        // Undoes the writer's subtraction: 3, 0, 4 gives 3, then 3 + 0 + 1 = 4, then 4 + 4 + 1 =
        // 9. The first value is absolute. The check against total comes before the value is
        // narrowed to 32 bits.
        b = i == 0 ? d : b + d + 1;
        if (r.bad || b >= total) return false;
        if (out) out->push_back(static_cast<std::uint32_t>(b));
    }
    return true;
}

std::uint64_t Ns(const struct timespec& t) {
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000ULL +
           static_cast<std::uint64_t>(t.tv_nsec);
}

bool ReadAt(int fd, void* buf, std::size_t n, off_t at) {
    // A read that ends early counts as failure, so callers need not deal with a partly filled
    // buffer.
    return fs::ReadUpTo(fd, buf, n, static_cast<std::uint64_t>(at)) == n;
}

// Opens `path` for reading without following a symbolic link in its last part and without
// blocking on a FIFO; -1 unless it is a regular file.
int OpenIndexFile(const std::string& path, struct stat& st) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // The status is taken from the open descriptor rather than from the path, so the type checked
    // and the size handed back belong to the file that will be read, even if the name is replaced
    // in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The header fields of an index file, checked for sense but not against any cookie file.
struct IndexHeader {
    CookieFileIdentity identity;
    std::uint32_t bits = 0, count = 0, samples = 0, streamBytes = 0;
    std::uint64_t checksum = 0, textSum = 0;
    std::string path;
    std::size_t size = 0;  // of the header, path included
};

// The fields of the cookie file's identity at offsets 16 to 59, which the index and the text
// cache write alike (the status change time stands elsewhere in each).
void GetIdentityFields(std::string_view d, CookieFileIdentity& id) {
    id.device = Get64(d.data() + kDeviceAt);
    id.inode = Get64(d.data() + kInodeAt);
    id.size = Get64(d.data() + kFileSizeAt);
    id.modifiedNs = static_cast<std::int64_t>(Get64(d.data() + kModifiedAt));
    id.created = Get32(d.data() + kCreatedAt);
    id.cookies = Get32(d.data() + kCookiesAt);
    id.checksum = Get32(d.data() + kFileChecksumAt);
}
void PutIdentityFields(std::string& out, const CookieFileIdentity& id) {
    // The order and widths must follow kDeviceAt to kFileChecksumAt: 44 bytes that start at offset
    // 16 and end at 60. Both headers put magic, version and header size before them, 16 bytes in
    // all, so GetIdentityFields can serve both.
    Put64(out, id.device);
    Put64(out, id.inode);
    Put64(out, id.size);
    Put64(out, static_cast<std::uint64_t>(id.modifiedNs));
    Put32(out, id.created);
    Put32(out, id.cookies);
    Put32(out, id.checksum);
}

bool ParseHeader(std::string_view d, IndexHeader& h) {
    // The size is tested first, because every fixed field is read below without a further check.
    // Another version is refused here and comes out of Parse as damaged, not as stale.
    if (d.size() < WordIndex::kHeaderSize || std::memcmp(d.data(), kMagic, sizeof kMagic) != 0 ||
        Get32(d.data() + kVersionAt) != WordIndex::kVersion)
        return false;
    h.size = Get32(d.data() + kHeaderSizeAt);
    GetIdentityFields(d, h.identity);
    h.bits = Get32(d.data() + kBitsAt);
    h.count = Get32(d.data() + kCountAt);
    h.samples = Get32(d.data() + kSamplesAt);
    h.streamBytes = Get32(d.data() + kStreamBytesAt);
    h.checksum = Get64(d.data() + kChecksumAt);
    const std::uint32_t pathLength = Get32(d.data() + kPathLengthAt);
    h.identity.changedNs = static_cast<std::int64_t>(Get64(d.data() + kChangedAt));
    h.textSum = Get64(d.data() + kTextSumAt);
    // The path length is limited before it is used, and the whole path must lie in the bytes
    // given. A false result can leave h partly filled, so it must not be used then.
    if (pathLength > WordIndex::kMaxPath || h.size != WordIndex::kHeaderSize + pathLength ||
        d.size() < h.size)
        return false;
    h.path.assign(d.data() + WordIndex::kHeaderSize, pathLength);
    return true;
}

}  // namespace

std::uint32_t CookieFileIdentity::Blocks() const {
    // Rounds up: with 100 cookies to a block, 250 cookies give (250 + 99) / 100 = 3 blocks and no
    // cookies give none. The sum is made in 64 bits because a count near the 32-bit limit would
    // wrap.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(cookies) + kPerBlock - 1) /
                                      kPerBlock);
}

namespace {

// The identity of the open cookie file `fd` whose status is `st`: two reads, one for the
// header's fields and one for the checksum at the end.
std::optional<CookieFileIdentity> IdentityOf(int fd, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    static_assert(kCookieCountAt < kCreationDateAt);
    std::uint8_t head[kCreationDateAt + 4 - kCookieCountAt], sum[4];
    // The file must be long enough for its fixed part and the closing checksum; otherwise the
    // offset computed from its end could fall inside the header or before the file's start.
    if (st.st_size < format::kIndexOffset + static_cast<off_t>(format::kChecksumSize) ||
        !ReadAt(fd, head, sizeof head, kCookieCountAt) ||
        !ReadAt(fd, sum, 4, st.st_size - static_cast<off_t>(format::kChecksumSize)))
        return std::nullopt;
    CookieFileIdentity id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.modifiedNs = static_cast<std::int64_t>(Ns(st.st_mtim));
    // The status change time is part of the identity beside the modification time, because a
    // program can set the latter back after changing a file, while the former moves when that
    // happens.
    id.changedNs = static_cast<std::int64_t>(Ns(st.st_ctim));
    id.cookies = format::GetBE32(head);
    id.created = format::GetBE32(head + (kCreationDateAt - kCookieCountAt));
    id.checksum = format::GetBE32(sum);
    return id;
}

}  // namespace

std::optional<CookieFileIdentity> IdentityOf(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
    return IdentityOf(fd, st);
}

std::optional<CookieFileIdentity> IdentityOf(const std::string& path) {
    const int fd = fs::OpenRegularFd(path);
    if (fd < 0) return std::nullopt;
    const auto id = IdentityOf(fd);
    ::close(fd);
    return id;
}

std::uint64_t WordHash(std::string_view word) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : word) {
        // Bytes pass through words::kLower before they are hashed, so spellings that differ only
        // by that table share a hash. The builder and Cookies both hash with this function; a
        // change to it makes existing index files answer wrongly unless their version changes too.
        h ^= words::kLower[static_cast<unsigned char>(c)];
        h *= 0x100000001b3ULL;
    }
    return Mix(h);
}

// --- Reading ----------------------------------------------------------------------------------

std::uint64_t WordIndex::MaxIndexBytes(const CookieFileIdentity& identity) {
    // Above what the encoder makes, but bounded.
    return kMaxShare * identity.size + kHeaderSize + kMaxPath + 64 * 1024;
}

// Missing means the file could not be opened as a regular file; the size is checked against a
// bound before memory is taken for it. When this returns before Parse, the object still holds
// whatever it held before, whereas Parse starts by emptying it.
WordIndex::LoadStatus WordIndex::Load(const std::string& indexPath, const std::string& cookiePath,
                                      const CookieFileIdentity& identity) {
    struct stat st {};
    const int fd = OpenIndexFile(indexPath, st);
    if (fd < 0) return LoadStatus::Missing;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > MaxIndexBytes(identity)) {
        ::close(fd);
        return LoadStatus::Damaged;
    }
    // One byte more is asked for: a file that grew while it was read is not the one that was
    // measured.
    std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
    const std::size_t got = fs::ReadUpTo(fd, bytes.data(), bytes.size(), 0);
    ::close(fd);
    if (got != size) return LoadStatus::Damaged;
    bytes.resize(got);
    return Parse(std::move(bytes), cookiePath, identity);
}

WordIndex::LoadStatus WordIndex::Parse(std::string bytes, const std::string& cookiePath,
                                       const CookieFileIdentity& identity) {
    data_.clear();
    count_ = 0;
    IndexHeader h;
    if (!ParseHeader(bytes, h)) return LoadStatus::Damaged;
    // Header, 16 bytes for each sample and the bit stream must make up the file exactly. The sum
    // is made in 64 bits, so large counts cannot wrap round to a fitting size.
    const std::uint64_t want = h.size + static_cast<std::uint64_t>(h.samples) * 16 + h.streamBytes;
    if (want != bytes.size() || Checksum(bytes) != h.checksum) return LoadStatus::Damaged;
    // The bit count is used as a shift in Cookies, which needs 1 to 63. The sample count must be
    // the number of entries divided by kSampleEvery, rounded up, since the lookup computes entry
    // numbers from the sample's number.
    if (h.bits == 0 || h.bits > kMaxBits ||
        h.samples != (h.count + kSampleEvery - 1) / kSampleEvery)
        return LoadStatus::Damaged;
    // Compared after the checksum, so that Stale means a sound index made for another state of the
    // file or another path. Damage to the identity fields themselves is reported as Damaged.
    if (!(h.identity == identity) || h.path != cookiePath) return LoadStatus::Stale;
    // The samples must ascend and point into the stream.
    std::uint64_t prevFp = 0, prevAt = 0;
    for (std::uint32_t s = 0; s < h.samples; ++s) {
        const char* p = bytes.data() + h.size + 16 * static_cast<std::size_t>(s);
        const std::uint64_t fp = Get64(p), at = Get64(p + 8);
        // Strict ascent is what makes the binary search in Cookies valid. The position is in bits,
        // hence the factor 8, and a fingerprint must fit in the stated number of bits. The bit
        // stream itself is checked later, as it is decoded.
        if ((s > 0 && (fp <= prevFp || at <= prevAt)) || at >= 8ULL * h.streamBytes ||
            (h.bits < 64 && fp >> h.bits))
            return LoadStatus::Damaged;
        prevFp = fp;
        prevAt = at;
    }
    data_ = std::move(bytes);
    identity_ = h.identity;
    bits_ = h.bits;
    count_ = h.count;
    samples_ = h.samples;
    samplesAt_ = h.size;
    streamAt_ = h.size + 16 * static_cast<std::size_t>(h.samples);
    streamBytes_ = h.streamBytes;
    textSum_ = h.textSum;
    return LoadStatus::Ok;
}

void WordIndex::ForgetTextCache(std::string& bytes) {
    if (bytes.size() < kHeaderSize) return;
    // A text sum of zero stands for an index without a text cache, the same value SumOf gives for
    // an empty header. The field is covered by the index's checksum, so that has to be made anew
    // or the index would load as damaged.
    for (std::size_t i = 0; i < 8; ++i) bytes[kTextSumAt + i] = '\0';
    const std::uint64_t sum = Checksum(bytes);
    for (int i = 0; i < 8; ++i) bytes[kChecksumAt + static_cast<std::size_t>(i)] = static_cast<char>((sum >> (8 * i)) & 0xFF);
}

std::vector<std::uint32_t> WordIndex::AllCookies() const {
    std::vector<std::uint32_t> all(identity_.cookies);
    for (std::uint32_t b = 0; b < all.size(); ++b) all[b] = b;
    return all;
}

std::vector<std::uint32_t> WordIndex::Blocks(std::string_view word) const {
    std::vector<std::uint32_t> out;
    // Cookie numbers ascend, so the cookies of one block are neighbours and looking at the last
    // block added is enough to avoid repeats. Cookies 5, 99 and 100 give blocks 0 and 1, with 100
    // cookies to a block.
    for (std::uint32_t c : Cookies(word))
        if (out.empty() || out.back() != c / kPerBlock) out.push_back(c / kPerBlock);
    return out;
}

std::vector<std::uint32_t> WordIndex::Cookies(std::string_view word) const {
    // An index that was not loaded rules nothing out. The same answer is given below when the bits
    // do not decode, so that damage costs time instead of losing hits.
    if (data_.empty()) return AllCookies();
    // Words no text word can equal are in no cookie. A folded query word longer than the longest
    // word kept may still equal a text word the index left out: it could be in any block. (An
    // ASCII query word is never that long: the query is cut to as many bytes.)
    if (!words::CanBeTextWord(word)) return {};
    if (word.size() > kLongestWord) return text::IsAscii(word) ? std::vector<std::uint32_t>{} : AllCookies();
    if (count_ == 0) return {};
    // The fingerprint is the hash's top bits, as in EncodeWith. A word that is not in the file can
    // share it with one that is, so the result may hold cookies without the word, and the matcher
    // has to decide.
    const std::uint64_t fp = WordHash(word) >> (64 - bits_);
    // The last sample at or below the fingerprint.
    std::uint32_t lo = 0, hi = samples_;
    // Keeps the answer in lo up to but not including hi. Sample 0 is not tested here, so a
    // fingerprint below it still ends with lo = 0 and is caught by the comparison after the loop.
    while (hi - lo > 1) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (Get64(data_.data() + samplesAt_ + 16 * static_cast<std::size_t>(mid)) <= fp)
            lo = mid;
        else
            hi = mid;
    }
    const char* sample = data_.data() + samplesAt_ + 16 * static_cast<std::size_t>(lo);
    std::uint64_t cur = Get64(sample);
    if (cur > fp) return {};
    BitReader r(data_.data() + streamAt_, streamBytes_, Get64(sample + 8));
    // Must equal the value EncodeWith derives from the same two stored numbers. With 17 bits and
    // 1000 entries, the bit length of 1000 is 10 and the parameter 7, close to the mean gap of
    // 2^17 / 1000, about 131.
    const unsigned gapBits = bits_ > BitLength(count_) ? bits_ - BitLength(count_) : 0;
    const std::uint32_t total = identity_.cookies;
    const std::uint32_t last = std::min(count_, (lo + 1) * kSampleEvery);
    for (std::uint32_t e = lo * kSampleEvery; e < last; ++e) {
        // A group's first fingerprint stands in its sample and not in the stream, so no gap is
        // read for it. The one added for the others undoes the subtraction in the encoder.
        if (e != lo * kSampleEvery) {
            cur += r.Rice(gapBits) + 1;
            if (r.bad) return AllCookies();
        }
        // Fingerprints ascend, so once one is larger the word cannot follow. Reading stops at the
        // end of the sample's group, as the next sample is already known to lie above the
        // fingerprint.
        if (cur > fp) return {};
        std::vector<std::uint32_t> out;
        if (!ReadBlocks(r, total, cur == fp ? &out : nullptr)) return AllCookies();
        if (cur == fp) return out;
    }
    return {};
}

std::vector<std::uint32_t> WordIndex::Candidates(const std::vector<std::string>& words,
                                                 bool matchAll) const {
    std::vector<std::string> distinct = words;
    std::sort(distinct.begin(), distinct.end());
    // A word named twice adds nothing to the set of cookies; that it needs two occurrences is for
    // the matcher to check. An empty word list gives an empty result in both modes, so a match-all
    // query without words must not be answered from here.
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<std::uint32_t> out;
    bool firstWord = true;
    for (const std::string& w : distinct) {
        std::vector<std::uint32_t> b = Cookies(w);
        std::vector<std::uint32_t> merged;
        if (firstWord) {
            merged = std::move(b);
        } else if (matchAll) {
            std::set_intersection(out.begin(), out.end(), b.begin(), b.end(),
                                  std::back_inserter(merged));
        } else {
            std::set_union(out.begin(), out.end(), b.begin(), b.end(), std::back_inserter(merged));
        }
        out = std::move(merged);
        firstWord = false;
        // An intersection can only shrink, so once it is empty the remaining words need not be
        // looked up.
        if (matchAll && out.empty()) break;
    }
    return out;
}

// --- Text caches -------------------------------------------------------------------------------

namespace {

constexpr char kTextMagic[8] = {'Q', 'P', 'T', 'E', 'X', 'T', 'S', '\0'};
// Offsets 8 to 59 are shared with the index header, through kVersionAt, kHeaderSizeAt and the
// identity fields. The two layouts part from here on, so the index's constants from kBitsAt on
// must not be used on a text cache.
constexpr std::size_t kTextChunksAt = 60;
constexpr std::size_t kTextChecksumAt = 64;
constexpr std::size_t kTextPathLengthAt = 72;
constexpr std::size_t kTextChangedAt = 76;
// First cookie, number of cookies, eight bytes of offset, compressed size, decoded size and
// checksum: 4 + 4 + 8 + 4 + 4 + 4 bytes. Take writes this order, ParseTable reads it, and TextHead
// patches the offset at byte 8 of the entry.
constexpr std::size_t kTableEntry = 28;
constexpr char kTextSuffix[] = ".qwt";

// The checksum of a chunk: XXH3, so that checking a chunk costs far less than decompressing it.
std::uint32_t ChunkChecksum(std::string_view bytes) {
    const std::uint64_t h = XXH3_64bits(bytes.data(), bytes.size());
    // Folds the upper half into the lower, so all 64 bits have a part in the 32 that the table has
    // room for.
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// The checksum of a text cache's header and table, its checksum field taken as zeros.
std::uint64_t TableChecksum(std::string_view headAndTable) {
    static constexpr char kZeros[8] = {};
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    const std::size_t n = headAndTable.size();
    XXH3_64bits_update(&state, headAndTable.data(), std::min(kTextChecksumAt, n));
    // TextHead sums its bytes while the field still holds zeros; feeding zeros here gives the
    // reader the same sum whatever the field now holds. The chunks are not covered directly, but
    // their own checksums stand in the table and so are.
    if (n > kTextChecksumAt) XXH3_64bits_update(&state, kZeros, std::min<std::size_t>(8, n - kTextChecksumAt));
    if (n > kTextChecksumAt + 8)
        XXH3_64bits_update(&state, headAndTable.data() + kTextChecksumAt + 8, n - kTextChecksumAt - 8);
    return XXH3_64bits_digest(&state);
}

// The identity and path that a text cache's header names.
bool ParseTextHeader(std::string_view d, CookieFileIdentity& id, std::string& path,
                     std::size_t& size, std::uint32_t& chunks) {
    if (d.size() < TextCache::kHeaderSize ||
        std::memcmp(d.data(), kTextMagic, sizeof kTextMagic) != 0 ||
        Get32(d.data() + kVersionAt) != TextCache::kVersion)
        return false;
    size = Get32(d.data() + kHeaderSizeAt);
    GetIdentityFields(d, id);
    chunks = Get32(d.data() + kTextChunksAt);
    id.changedNs = static_cast<std::int64_t>(Get64(d.data() + kTextChangedAt));
    const std::uint32_t pathLength = Get32(d.data() + kTextPathLengthAt);
    // Without these checks the path could be taken from beyond the bytes read. The caller still
    // has to check the table, whose length is known only once this has given the number of chunks.
    if (pathLength > WordIndex::kMaxPath || size != TextCache::kHeaderSize + pathLength ||
        d.size() < size)
        return false;
    path.assign(d.data() + TextCache::kHeaderSize, pathLength);
    return true;
}

}  // namespace

std::uint64_t TextCache::MaxBytes(const CookieFileIdentity& identity) {
    return WordIndex::kMaxShare * identity.size + kHeaderSize + WordIndex::kMaxPath + 64 * 1024;
}

TextCache::~TextCache() {
    if (fd_ >= 0) ::close(fd_);
}

TextCache::LoadStatus TextCache::Load(const std::string& path, const std::string& cookiePath,
                                      const CookieFileIdentity& identity) {
    struct stat st {};
    const int fd = OpenIndexFile(path, st);
    if (fd < 0) return LoadStatus::Missing;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // The header and, for all but large files, the table come with the first read.
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(size, kHeaderSize + WordIndex::kMaxPath)), '\0');
    CookieFileIdentity id;
    std::string named;
    std::size_t headSize = 0;
    std::uint32_t count = 0;
    std::uint64_t tableEnd = 0;
    // The order of the conditions matters: the size is bounded first, the header is read before it
    // is parsed, and parsing fills headSize and count, which the table's end is computed from. A
    // failure here leaves an earlier loaded cache as it was.
    const bool sound = size <= MaxBytes(identity) && !head.empty() &&
                       ReadAt(fd, head.data(), head.size(), 0) &&
                       ParseTextHeader(head, id, named, headSize, count) &&
                       (tableEnd = headSize + static_cast<std::uint64_t>(count) * kTableEntry) <= size;
    if (!sound) {
        ::close(fd);
        return LoadStatus::Damaged;
    }
    if (fd_ >= 0) ::close(fd_);
    // The descriptor now belongs to the object, which reads chunks from it later, and it is closed
    // by the next Load or Parse or by the destructor. It is also kept when the checks below fail.
    fd_ = fd;
    // The first read usually holds the whole table and is cut down to it. Otherwise header and
    // table are read again in one piece, since ParseTable wants them together in data_. The chunks
    // are not read here in either case.
    if (tableEnd <= head.size()) {
        head.resize(static_cast<std::size_t>(tableEnd));
        data_ = std::move(head);
    } else {
        data_.assign(static_cast<std::size_t>(tableEnd), '\0');
        if (!ReadAt(fd, data_.data(), data_.size(), 0)) {
            data_.clear();
            return LoadStatus::Damaged;
        }
    }
    const LoadStatus r = ParseTable(cookiePath, identity, size);
    read_.clear();
    read_.resize(r == LoadStatus::Ok ? chunks_.size() : 0);
    held_ = 0;
    return r;
}

TextCache::LoadStatus TextCache::Parse(std::string bytes, const std::string& cookiePath,
                                       const CookieFileIdentity& identity) {
    if (fd_ >= 0) ::close(fd_);
    // With no descriptor, ChunkBytes takes the chunks from data_, which in this mode holds the
    // whole file rather than the header and table alone.
    fd_ = -1;
    read_.clear();
    held_ = 0;
    data_ = std::move(bytes);
    const std::uint64_t size = data_.size();
    return ParseTable(cookiePath, identity, size);
}

// Checks the header and table in data_ against `identity` and `cookiePath`, for a file of
// `fileSize` bytes.
TextCache::LoadStatus TextCache::ParseTable(const std::string& cookiePath,
                                            const CookieFileIdentity& identity,
                                            std::uint64_t fileSize) {
    chunks_.clear();
    // SIZE_MAX is the mark for no decoded chunk. Without the reset, Cookie could serve text
    // decoded from the cache that was loaded before.
    open_ = SIZE_MAX;
    const std::string& bytes = data_;
    CookieFileIdentity id;
    std::string path;
    std::size_t headSize = 0;
    std::uint32_t count = 0;
    if (!ParseTextHeader(bytes, id, path, headSize, count)) return LoadStatus::Damaged;
    const std::uint64_t tableEnd = headSize + static_cast<std::uint64_t>(count) * kTableEntry;
    if (tableEnd > bytes.size() ||
        TableChecksum({bytes.data(), static_cast<std::size_t>(tableEnd)}) !=
            Get64(bytes.data() + kTextChecksumAt))
        return LoadStatus::Damaged;
    if (!(id == identity) || path != cookiePath) return LoadStatus::Stale;
    std::vector<Chunk> chunks(count);
    std::uint64_t next = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const char* p = bytes.data() + headSize + static_cast<std::size_t>(i) * kTableEntry;
        Chunk& c = chunks[i];
        c.first = Get32(p);
        c.cookies = Get32(p + 4);
        c.offset = Get64(p + 8);
        c.size = Get32(p + 16);
        c.decoded = Get32(p + 20);
        c.checksum = Get32(p + 24);
        // The chunks take the cookies in order, every one once, and lie after the table.
        if (c.first != next || c.cookies == 0 || c.cookies > kPerBlock || c.offset < tableEnd ||
            c.offset > fileSize || c.size > fileSize - c.offset || c.decoded > kMaxChunk ||
            c.decoded < 4 + 4ULL * c.cookies)
            return LoadStatus::Damaged;
        next += c.cookies;
    }
    // Together with the unbroken order checked above, this shows that the table covers cookies 0
    // to the last one. Cookie relies on it to find a chunk for any number below the count.
    if (next != identity.cookies) return LoadStatus::Damaged;
    identity_ = id;
    sum_ = Get64(data_.data() + kTextChecksumAt);
    chunks_ = std::move(chunks);
    return LoadStatus::Ok;
}

std::uint64_t TextCache::SumOf(std::string_view bytes) {
    // Gives 0 for bytes too short to hold a header, such as the empty result of a failed TextHead.
    // Stored in an index, that value names no text cache.
    return bytes.size() >= kHeaderSize ? Get64(bytes.data() + kTextChecksumAt) : 0;
}

// The compressed bytes of chunk `i`, checked: from memory, kept from an earlier read, or read
// now (and kept, unless the cache keeps no chunks). nullopt when they do not read back.
std::optional<std::string_view> TextCache::ChunkBytes(std::size_t i) {
    const Chunk& c = chunks_[i];
    if (fd_ < 0) {
        // The table check has placed the chunk inside these bytes, so the view stays in bounds.
        // Here the checksum is computed at each call, while chunks kept from a file were checked
        // when they were read.
        const std::string_view raw(data_.data() + c.offset, c.size);
        if (ChunkChecksum(raw) != c.checksum) return std::nullopt;
        return raw;
    }
    if (read_[i]) return std::string_view(read_[i].get(), c.size);
    char* into = nullptr;
    if (keep_) {
        read_[i] = std::make_unique_for_overwrite<char[]>(c.size);
        into = read_[i].get();
    } else {
        // One buffer serves the chunks that are not kept, growing to the largest met so far. The
        // view handed out is therefore good only until the next chunk is read.
        if (scratchSize_ < c.size) {
            scratch_ = std::make_unique_for_overwrite<char[]>(c.size);
            scratchSize_ = c.size;
        }
        into = scratch_.get();
    }
    // A file cut short or changed since it was opened reads short or fails its sum.
    if (!ReadAt(fd_, into, c.size, static_cast<off_t>(c.offset)) ||
        ChunkChecksum({into, c.size}) != c.checksum) {
        // A buffer that failed its check must be dropped, or the next call would find it in read_
        // and hand it out as a kept chunk.
        read_[i].reset();
        return std::nullopt;
    }
    if (keep_) held_ += c.size;
    return std::string_view(into, c.size);
}

std::optional<std::string_view> TextCache::Cookie(std::uint32_t cookie, std::uint32_t through) {
    // A cache that is not loaded has no chunks and yields nothing. The view returned on success
    // points into decoded_, so a later call that decodes again makes it invalid.
    if (chunks_.empty() || cookie >= identity_.cookies) return std::nullopt;
    auto it = std::upper_bound(chunks_.begin(), chunks_.end(), cookie,
                               [](std::uint32_t v, const Chunk& c) { return v < c.first; });
    // Finds the last chunk that begins at or before the cookie. With chunks beginning at 0, 40 and
    // 100, cookie 57 stops the search at 100; one step back is the chunk at 40, and k is 17. The
    // first chunk begins at 0, so there is one to step back to.
    const auto i = static_cast<std::size_t>(it - chunks_.begin()) - 1;
    const Chunk& c = chunks_[i];
    const std::uint32_t k = cookie - c.first;
    if (k >= c.cookies) return std::nullopt;
    // The chunk last decoded can serve again if decoding got as far as this cookie. Otherwise it
    // is decoded anew from its start, further on this time.
    if (open_ == i && k < decodedCookies_)
        return std::string_view(decoded_.get() + starts_[k], starts_[k + 1] - starts_[k]);
    // The buffer is about to be overwritten. Taking the mark away first means that a failure on
    // the way leaves no half-decoded chunk that looks usable.
    open_ = SIZE_MAX;
    const std::optional<std::string_view> bytes = ChunkBytes(i);
    if (!bytes) return std::nullopt;
    const std::string_view raw = *bytes;
    if (decodedCapacity_ < c.decoded) {
        decoded_ = std::make_unique_for_overwrite<char[]>(c.decoded);
        decodedCapacity_ = c.decoded;
    }
    // The chunk is decoded only as far as the cookies wanted: first its table of lengths,
    // then the texts through cookie `through` (or `cookie`, when that lies beyond).
    const std::uint64_t tableEnd = 4 + 4ULL * c.cookies;
    if (tableEnd > c.decoded) return std::nullopt;
    // Decompression starts from the chunk's beginning at every call, so the second one below
    // writes the table of lengths again along with the texts. Damaged data can yield fewer bytes
    // than were asked for, hence the comparison.
    auto decode = [&](std::uint64_t upTo) {
        const int got = LZ4_decompress_safe_partial(
            raw.data(), decoded_.get(), static_cast<int>(c.size), static_cast<int>(upTo),
            static_cast<int>(c.decoded));
        return got == static_cast<int>(upTo);
    };
    if (!decode(tableEnd) || Get32(decoded_.get()) != c.cookies) return std::nullopt;
    starts_.resize(c.cookies + 1);
    std::uint64_t at = tableEnd;
    // Turns lengths into positions. Two cookies of 100 and 50 bytes have a table of 12 bytes, so
    // the starts are 12, 112 and 162. The sum is checked at each step and must end exactly at the
    // decoded size; the extra last entry lets k + 1 serve the last cookie too.
    for (std::uint32_t n = 0; n < c.cookies; ++n) {
        starts_[n] = static_cast<std::uint32_t>(at);
        at += Get32(decoded_.get() + 4 + 4 * static_cast<std::size_t>(n));
        if (at > c.decoded) return std::nullopt;
    }
    if (at != c.decoded) return std::nullopt;
    starts_[c.cookies] = static_cast<std::uint32_t>(at);
    // In a chunk of 60 cookies from 40 on, cookie 57 with `through` 99 gives the larger of 17 and
    // 59, so all 60 are decoded. With `through` 45 it is 17, as the cookie asked for has to be
    // included. The last index bounds a `through` that lies in a later chunk.
    const std::uint32_t last =
        std::min(std::max(k, through >= c.first ? through - c.first : 0), c.cookies - 1);
    if (!decode(starts_[last + 1])) return std::nullopt;
    open_ = i;
    decodedCookies_ = last + 1;
    return std::string_view(decoded_.get() + starts_[k], starts_[k + 1] - starts_[k]);
}

// --- Making ------------------------------------------------------------------------------------

namespace {

// Walks the cookies of a decoded block as the scanner reads them: lines up to the delimiter
// line, until the block has served its cookies. A last line without its line end is never
// read. Calls cookie(start, end) for each cookie whose delimiter line ends at `end`, after
// word(b, e) for each of its words.
template <typename WordFn, typename CookieFn>
void WalkBlock(std::string_view text, std::uint32_t cookies, WordFn&& word, CookieFn&& cookieDone) {
    const char* s = text.data();
    const char* const end = s + text.size();
    const char* cookieStart = s;
    bool encodingKnown = false;
    words::Encoding encoding = words::Encoding::Utf8;
    auto cookieEncoding = [&] {
        // Worked out at the first request within a cookie and then kept until its delimiter line,
        // so a cookie for which it is not asked costs nothing. It starts at cookieStart, not at
        // the current line, so that all lines of a cookie are read alike.
        if (!encodingKnown) {
            encoding = words::CookieEncoding(cookieStart, end);
            encodingKnown = true;
        }
        return encoding;
    };
    for (std::uint32_t cookie = 0; cookie < cookies;) {
        const auto* nl =
            static_cast<const char*>(std::memchr(s, '\n', static_cast<std::size_t>(end - s)));
        if (!nl) break;
        const char* le = words::LineEnd(s, nl);
        if (words::IsDelimiterLine(s, le)) {
            // The span runs through the delimiter line's newline, so the stored text includes that
            // line. ReadCookieFromTextCache depends on this to check for the delimiter and cut it
            // off.
            cookieDone(cookieStart, nl + 1);
            ++cookie;
            cookieStart = nl + 1;
            encodingKnown = false;
        } else {
            words::ForEachWord(s, le, cookieEncoding, [&word](const char* b, const char* e) {
                const auto len = static_cast<std::size_t>(e - b);
                // Longer words are left out of the index. Cookies makes up for it by naming every
                // cookie when asked for such a word that is not plain ASCII.
                if (len <= kLongestWord) word(WordHash({b, len}));
                return false;
            });
        }
        s = nl + 1;
    }
}

void PutVar(std::string& out, std::uint32_t v) {
    // Seven bits at a time, the lowest first, with the top bit saying that more follow. 300
    // becomes 0xAC 0x02, and a 32-bit value takes at most five bytes.
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

std::uint32_t GetVar(const std::string& in, std::size_t& at) {
    // Moves `at` past the number, so that repeated calls walk a term's postings. It expects bytes
    // from PutVar, whose five-byte limit also bounds the shift.
    std::uint32_t v = 0;
    for (unsigned shift = 0; at < in.size(); shift += 7) {
        const auto c = static_cast<unsigned char>(in[at++]);
        v |= static_cast<std::uint32_t>(c & 0x7F) << shift;
        if (!(c & 0x80)) break;
    }
    return v;
}

}  // namespace

// One block's words and text, worked out on a worker.
struct WordIndexBuilder::Work {
    // A copy of its own, because the caller's text may be gone before a worker gets to it. The
    // spans taken in Run point into it, so it must stay until the chunks are built.
    std::string text;          // the block, until it is worked
    std::uint32_t cookies = 0;  // that it serves
    // Written under the builder's mutex once a worker is done. The other results can be read
    // without the lock after this was seen as true.
    bool ready = false;
    std::vector<std::uint64_t> hashes;  // per cookie its words, ascending, each once
    std::vector<std::uint32_t> ends;    // where each cookie's words end in hashes
    // Its text chunks: compressed bytes, and per chunk its cookies, size, decoded size and sum.
    std::string chunks;
    std::vector<std::array<std::uint32_t, 4>> table;
    bool textOk = true;

    void Run(bool withText) {
        std::vector<std::string_view> spans;
        std::size_t from = 0;
        WalkBlock(
            text, cookies, [this](std::uint64_t h) { hashes.push_back(h); },
            [&](const char* b, const char* e) {
                // Sorts and thins out this cookie's stretch alone, not the whole list, because the
                // same word in another cookie has to be kept. Take relies on a word coming once
                // per cookie when it stores differences between cookie numbers.
                std::sort(hashes.begin() + static_cast<std::ptrdiff_t>(from), hashes.end());
                hashes.erase(std::unique(hashes.begin() + static_cast<std::ptrdiff_t>(from), hashes.end()),
                             hashes.end());
                from = hashes.size();
                ends.push_back(static_cast<std::uint32_t>(from));
                spans.emplace_back(b, static_cast<std::size_t>(e - b));
            });
        // WalkBlock reports words before it knows whether a delimiter line will follow them. What
        // came after the last finished cookie is cut off here.
        hashes.resize(from);  // words after the last delimiter line belong to no cookie
        if (withText) {
            // A block may hold fewer delimiter lines than the cookies it is to serve. The table
            // must still cover every number, or TextHead would find the count short and give no
            // text cache.
            spans.resize(cookies);  // cookies the block holds no text for are empty
            std::string payload;
            std::string out;
            for (std::uint32_t k = 0; k < cookies;) {
                std::uint32_t n = 0;
                std::size_t bytes = 0;
                // Takes cookies until the chunk's text reaches kChunkText, so the last one may
                // carry it past that size. The n == 0 case lets a cookie larger than the limit
                // make a chunk of its own and keeps the outer loop moving on.
                while (k + n < cookies && (n == 0 || bytes < TextCache::kChunkText))
                    bytes += spans[k + n++].size();
                payload.clear();
                // The layout that Cookie decodes: the number of cookies, their lengths, then the
                // texts end to end. Cookies of 100 and 50 bytes give 4 + 8 + 150 = 162 bytes.
                Put32(payload, n);
                for (std::uint32_t i = 0; i < n; ++i)
                    Put32(payload, static_cast<std::uint32_t>(spans[k + i].size()));
                for (std::uint32_t i = 0; i < n; ++i) payload += spans[k + i];
                out.resize(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(payload.size()))));
                const int size = LZ4_compress_default(payload.data(), out.data(),
                                                      static_cast<int>(payload.size()),
                                                      static_cast<int>(out.size()));
                if (size <= 0) {
                    // Gives up the text alone. The hashes are complete by now, so the index can
                    // still be made from this block.
                    textOk = false;
                    break;
                }
                const std::string_view raw(out.data(), static_cast<std::size_t>(size));
                table.push_back({n, static_cast<std::uint32_t>(size),
                                 static_cast<std::uint32_t>(payload.size()), ChunkChecksum(raw)});
                chunks += raw;
                k += n;
            }
        }
        text.clear();
        text.shrink_to_fit();
    }
};

WordIndexBuilder::WordIndexBuilder(const CookieFileIdentity& identity, WorkerPool* pool,
                                   bool withText)
    : identity_(identity), pool_(pool), withText_(withText) {}

WordIndexBuilder::~WordIndexBuilder() {
    // Tasks on the pool use this object's mutex and counter, so it must not go before the last of
    // them has finished. The spool comes from tmpfile, and closing it also deletes it.
    Wait();
    if (spool_) std::fclose(spool_);
}

void WordIndexBuilder::DropPostings() {
    // To be called only after the index was encoded, since EncodeWith reads these terms and
    // postings. The spool and chunk table stay, so WriteText still works afterwards.
    hashes_ = {};
    postings_ = {};
    lastCookie_ = {};
    slots_ = {};
}

void WordIndexBuilder::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
}

std::vector<std::uint64_t> WordIndexBuilder::BlockWords(std::string_view text,
                                                        std::uint32_t cookies) {
    std::vector<std::uint64_t> out;
    // Remembers how many words had been seen at the last delimiter line, so that those of an
    // unfinished last cookie can be cut off before sorting mixes them with the rest.
    std::size_t served = 0;
    WalkBlock(text, cookies, [&out](std::uint64_t h) { out.push_back(h); },
              [&](const char*, const char*) { served = out.size(); });
    out.resize(served);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Adds a worked block's postings and text to what is made.
void WordIndexBuilder::Take(Work& w) {
    // Called while the block is still in the queue, whose last entry is block next_ - 1. With
    // next_ at 7 and three blocks outstanding, the front one is block 4 and, at 100 cookies to a
    // block, its cookies start at 400.
    const std::uint32_t firstCookie = (next_ - static_cast<std::uint32_t>(work_.size())) * kPerBlock;
    std::size_t from = 0;
    for (std::size_t k = 0; k < w.ends.size(); ++k) {
        const std::uint32_t cookie = firstCookie + static_cast<std::uint32_t>(k);
        for (; from < w.ends[k]; ++from) {
            const std::uint64_t h = w.hashes[from];
            // Keeps at least a quarter of the slots empty, so that probing ends at a free one. The
            // first term makes 1024 slots, which hold 768 terms before they are doubled; sizes
            // stay powers of two, as the masks need.
            if (4 * (hashes_.size() + 1) > 3 * slots_.size()) {
                // Grow the table: twice the slots, every term placed anew.
                std::vector<std::uint64_t> grown(std::max<std::size_t>(1024, 2 * slots_.size()), 0);
                for (std::size_t t = 0; t < hashes_.size(); ++t) {
                    std::size_t at = Mix(hashes_[t]) & (grown.size() - 1);
                    while (grown[at]) at = (at + 1) & (grown.size() - 1);
                    grown[at] = t + 1;
                }
                slots_.swap(grown);
            }
            // A slot holds a term's number plus one, with zero for empty, so the arrays indexed by
            // term need no gaps. Probing goes to the next slot until the hash or an empty slot is
            // met.
            std::size_t at = Mix(h) & (slots_.size() - 1);
            while (slots_[at] && hashes_[slots_[at] - 1] != h) at = (at + 1) & (slots_.size() - 1);
            if (!slots_[at]) {
                hashes_.push_back(h);
                postings_.emplace_back();
                lastCookie_.push_back(0);
                slots_[at] = hashes_.size();
                PutVar(postings_.back(), cookie);
            } else {
                const std::size_t t = slots_[at] - 1;
                // Postings hold the first cookie as it is and then the distances. A word in
                // cookies 5 and 205 is stored as 5 and 200, three bytes in all. This needs blocks
                // to be taken in file order, or a distance would be negative and wrap.
                PutVar(postings_[t], cookie - lastCookie_[t]);
                lastCookie_[t] = cookie;
                continue;
            }
            lastCookie_.back() = cookie;
        }
    }
    // The first failure sets textOk_ to false for good, so later blocks skip this part. A text
    // cache with a gap would be of no use, since its chunks must cover the cookies without one.
    if (withText_ && textOk_) {
        if (!spool_) spool_ = std::tmpfile();
        if (!w.textOk || !spool_ ||
            std::fwrite(w.chunks.data(), 1, w.chunks.size(), spool_) != w.chunks.size()) {
            // No room for the text (or no temporary file): the index is made without it.
            textOk_ = false;
            table_.clear();
            table_.shrink_to_fit();
            return;
        }
        std::uint32_t cookie = firstCookie;
        // The header and table come before the chunks, and their length is unknown until the last
        // block is in. Until then the offsets count from the spool's start, and TextHead adds the
        // missing part.
        std::uint64_t offset = spooled_;  // from the first chunk on; made absolute when encoded
        for (const auto& e : w.table) {
            Put32(table_, cookie);
            Put32(table_, e[0]);
            Put64(table_, offset);
            offset += e[1];
            Put32(table_, e[1]);
            Put32(table_, e[2]);
            Put32(table_, e[3]);
            cookie += e[0];
            ++chunkCount_;
        }
        spooled_ += w.chunks.size();
    }
}

// Takes the worked blocks at the front while more than `keep` are outstanding or they are ready.
void WordIndexBuilder::TakeReady(std::size_t keep) {
    // Goes by the queue's order, not by which worker finishes first, so Take sees the blocks in
    // file order. A `keep` of 0 waits for all of them.
    while (!work_.empty()) {
        std::shared_ptr<Work> front = work_.front();
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!front->ready) {
                // An unfinished front block is left alone while the queue is within bounds, which
                // lets the caller go on reading. Above the bound the caller waits, and so cannot
                // run ahead of the workers.
                if (work_.size() <= keep) return;
                done_.wait(lock, [&] { return front->ready; });
            }
        }
        // Done after the lock is released, so that other workers can report their blocks while the
        // postings are merged. Only the calling thread touches the queue and the postings.
        Take(*front);
        work_.pop_front();
    }
}

void WordIndexBuilder::AddBlock(std::string_view text) {
    const std::uint64_t first = static_cast<std::uint64_t>(next_) * kPerBlock;
    auto w = std::make_shared<Work>();
    // The last block may serve fewer: for 250 cookies, at 100 to a block, block 2 gets 50. A block
    // beyond the end gets none, the test keeping the subtraction from wrapping.
    w->cookies = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(kPerBlock, identity_.cookies > first ? identity_.cookies - first : 0));
    w->text.assign(text);
    ++next_;
    work_.push_back(w);
    if (!pool_ || pool_->Threads() <= 1) {
        // Without at least two threads the block is worked here at once, leaving no task pending,
        // and TakeReady(0) then has nothing to wait for.
        w->Run(withText_);
        w->ready = true;
        TakeReady(0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++pending_;
    }
    const bool withText = withText_;
    // The task shares ownership of its Work and has its own copy of withText, so apart from the
    // closing steps it touches nothing of the builder's. It notifies with the lock still held: a
    // thread in Wait cannot go on to destroy done_ before the call is over.
    pool_->Submit([this, w, withText](unsigned) {
        w->Run(withText);
        std::lock_guard<std::mutex> lock(mutex_);
        w->ready = true;
        --pending_;
        done_.notify_all();
    });
    // Blocks in flight are bounded, so that the text waiting for the workers stays small.
    TakeReady(static_cast<std::size_t>(pool_->Threads()) + 1);
}

std::string WordIndexBuilder::Encode(const std::string& cookiePath, std::uint64_t textSum) {
    Wait();
    TakeReady(0);
    // Without Unicode's word rules (a program whose ICU data could not be opened) the words of
    // scripts written without spaces came out as whole runs: an index of them would be kept
    // and miss words for every later search that has the rules.
    if (!text::EnsureUnicodeData()) return {};
    // Fewer spare bits make a smaller index whose words share fingerprints more often.
    for (std::uint32_t spare : {kSpareBits, 3u, 0u}) {
        // The first try that fits the share of the cookie file's size wins. For 1000 distinct
        // words the tries use 17, 13 and 10 bits. An empty result means that even the last was too
        // large, or that the Unicode data was missing.
        std::string bytes = EncodeWith(cookiePath, spare, textSum);
        if (bytes.size() <= identity_.size * WordIndex::kMaxShare) return bytes;
    }
    return {};
}

std::string WordIndexBuilder::EncodeText(const std::string& cookiePath) {
    std::string out = TextHead(cookiePath);
    if (out.empty()) return out;
    const std::size_t head = out.size();
    out.resize(head + spooled_);
    // TextHead has flushed the spool, and the seek is needed because its position stands at the
    // end after writing. The chunks must follow the header directly, as its offsets were computed
    // for that.
    if (std::fseek(spool_, 0, SEEK_SET) != 0 ||
        std::fread(out.data() + head, 1, spooled_, spool_) != spooled_)
        return {};
    return out;
}

bool WordIndexBuilder::WriteText(const std::string& head, const std::string& target) {
    if (head.empty() || !spool_ || std::fflush(spool_) != 0 || std::fseek(spool_, 0, SEEK_SET) != 0)
        return false;
    // The temporary file is made in the target's own folder. The target itself is touched by the
    // closing CommitAs alone, after every piece was copied, so a failed read or write leaves an
    // earlier text cache in place.
    auto tmp = fs::TempFile::Create(fs::DirName(target), "words");
    if (!tmp) return false;
    if (std::fwrite(head.data(), 1, head.size(), tmp->stream()) != head.size()) return false;
    std::vector<char> piece(256 * 1024);
    for (std::uint64_t left = spooled_; left > 0;) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
        if (std::fread(piece.data(), 1, want, spool_) != want ||
            std::fwrite(piece.data(), 1, want, tmp->stream()) != want)
            return false;
        left -= want;
    }
    return tmp->CommitAs(target);
}

std::string WordIndexBuilder::TextHead(const std::string& cookiePath) {
    Wait();
    TakeReady(0);
    if (!withText_ || !textOk_ || chunkCount_ == 0 || !Complete() || !spool_ ||
        std::fflush(spool_) != 0)
        return {};
    // Adds up the cookie counts at byte 4 of the table's entries. If they do not cover the file
    // exactly, no text cache is made, as ParseTable would refuse it.
    std::uint32_t covered = 0;
    for (std::uint32_t i = 0; i < chunkCount_; ++i)
        covered += Get32(table_.data() + static_cast<std::size_t>(i) * kTableEntry + 4);
    if (covered != identity_.cookies) return {};
    const std::string path = cookiePath.substr(0, WordIndex::kMaxPath);
    std::string out(kTextMagic, sizeof kTextMagic);
    Put32(out, TextCache::kVersion);
    Put32(out, static_cast<std::uint32_t>(TextCache::kHeaderSize + path.size()));
    PutIdentityFields(out, identity_);
    Put32(out, chunkCount_);
    Put64(out, 0);  // the checksum, below
    Put32(out, static_cast<std::uint32_t>(path.size()));
    Put64(out, static_cast<std::uint64_t>(identity_.changedNs));
    Put32(out, 0);
    assert(out.size() == TextCache::kHeaderSize);
    out += path;
    // The chunks begin after header, path and table. With a header of 88 bytes, a path of 20 and
    // two entries of 28, the base is 164; a second chunk at 1000 in the spool is then recorded at
    // 1164.
    const std::uint64_t base = out.size() + table_.size();
    std::string table = table_;
    for (std::uint32_t i = 0; i < chunkCount_; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * kTableEntry + 8;
        const std::uint64_t offset = Get64(table.data() + at) + base;
        for (int b = 0; b < 8; ++b) table[at + static_cast<std::size_t>(b)] = static_cast<char>((offset >> (8 * b)) & 0xFF);
    }
    out += table;
    // Has to come last, because it covers the offsets that were just made absolute. The index must
    // be encoded after this, since it stores this sum.
    const std::uint64_t sum = TableChecksum(out);
    for (int i = 0; i < 8; ++i) out[kTextChecksumAt + static_cast<std::size_t>(i)] = static_cast<char>((sum >> (8 * i)) & 0xFF);
    return out;
}

std::string WordIndexBuilder::EncodeWith(const std::string& cookiePath, std::uint32_t spareBits,
                                         std::uint64_t textSum) {
    const std::size_t distinct = hashes_.size();
    // Twice as many bits of room as there are words, doubled again for each spare bit, keeps
    // shared fingerprints rare. The lower bound matters for a file without words: with no spare
    // bits the width would be 0 and the shift 64.
    const std::uint32_t bits = std::min(kMaxBits, std::max(1u, BitLength(distinct) + spareBits));
    // Terms by fingerprint; words that share a fingerprint share their cookies.
    std::vector<std::uint32_t> order(distinct);
    for (std::uint32_t t = 0; t < distinct; ++t) order[t] = t;
    // Fingerprints are the top bits, so ordering by the full hash orders them too and puts equal
    // ones side by side, where the loop below can merge them.
    std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        return hashes_[a] < hashes_[b];
    });
    // Counted in a pass of its own because the gap parameter depends on the number of distinct
    // fingerprints, not of words, and must be known before the first gap is written. The reader
    // derives the parameter from this stored count.
    std::uint32_t count = 0;
    for (std::size_t i = 0; i < distinct; ++i)
        if (i == 0 || hashes_[order[i]] >> (64 - bits) != hashes_[order[i - 1]] >> (64 - bits)) ++count;
    const unsigned gapBits = bits > BitLength(count) ? bits - BitLength(count) : 0;
    const std::uint32_t total = identity_.cookies;
    auto decode = [this](std::uint32_t t, std::vector<std::uint32_t>& out) {
        std::size_t at = 0;
        std::uint32_t c = 0;
        bool first = true;
        const std::string& p = postings_[t];
        while (at < p.size()) {
            const std::uint32_t d = GetVar(p, at);
            c = first ? d : c + d;
            first = false;
            out.push_back(c);
        }
    };
    BitWriter w;
    std::string samples;
    std::vector<std::uint32_t> list, other, merged;
    std::uint64_t prevFp = 0;
    std::uint32_t e = 0;
    for (std::size_t i = 0; i < distinct;) {
        const std::uint64_t fp = hashes_[order[i]] >> (64 - bits);
        list.clear();
        decode(order[i++], list);
        // The cookie lists of words with the same fingerprint are joined into one, so a lookup of
        // either word gets the cookies of both. The union keeps the list ascending and free of
        // repeats, as WriteBlocks requires.
        for (; i < distinct && hashes_[order[i]] >> (64 - bits) == fp; ++i) {
            other.clear();
            decode(order[i], other);
            merged.clear();
            std::set_union(list.begin(), list.end(), other.begin(), other.end(),
                           std::back_inserter(merged));
            list.swap(merged);
        }
        // Every kSampleEvery entries the full fingerprint and the bit position of its cookie list
        // go to the sample table, so a lookup can start there. That entry gets no gap in the
        // stream; writing one would put the reader out of step.
        if (e % WordIndex::kSampleEvery == 0) {
            Put64(samples, fp);
            Put64(samples, w.Count());
        } else {
            // Distinct fingerprints in ascending order differ by at least 1, so subtracting 1
            // cannot wrap, and it saves a little on each gap.
            w.Rice(fp - prevFp - 1, gapBits);
        }
        WriteBlocks(w, list, total);
        prevFp = fp;
        ++e;
    }

    // A path beyond kMaxPath is cut, and an index with a cut path would fail the comparison in
    // Parse. MakeWordIndex therefore does not write an index for such a path.
    const std::string path = cookiePath.substr(0, WordIndex::kMaxPath);
    std::string out(kMagic, sizeof kMagic);
    Put32(out, WordIndex::kVersion);
    Put32(out, static_cast<std::uint32_t>(WordIndex::kHeaderSize + path.size()));
    PutIdentityFields(out, identity_);
    Put32(out, bits);
    Put32(out, count);
    Put32(out, (count + WordIndex::kSampleEvery - 1) / WordIndex::kSampleEvery);
    std::string stream = w.Take();
    Put32(out, static_cast<std::uint32_t>(stream.size()));
    Put64(out, 0);  // the checksum, below
    Put32(out, static_cast<std::uint32_t>(path.size()));
    Put64(out, static_cast<std::uint64_t>(identity_.changedNs));
    Put64(out, textSum);
    assert(out.size() == WordIndex::kHeaderSize);  // the fields went where the reader looks
    out += path;
    out += samples;
    samples = {};
    // The bit stream's own buffer takes the header before it, in place: a large index is not
    // held twice.
    stream.insert(0, out);
    out = std::move(stream);
    const std::uint64_t sum = Checksum(out);
    for (int i = 0; i < 8; ++i) out[kChecksumAt + static_cast<std::size_t>(i)] = static_cast<char>((sum >> (8 * i)) & 0xFF);
    return out;
}

// --- Files -------------------------------------------------------------------------------------

std::string AbsolutePath(const std::string& path) { return fs::AbsolutePath(path); }

std::string WordIndexPath(const std::string& folder, const std::string& cookiePath,
                          const CookieFileIdentity& identity) {
    std::string key = cookiePath;
    // The zero byte cannot occur in a path, so it separates the path from the numbers. Device and
    // inode are part of the key: a cookie file replaced by a new one at the same path gets another
    // name, while one changed in place keeps its own.
    key += '\0';
    Put64(key, identity.device);
    Put64(key, identity.inode);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Mix(Fnv(key))));
    return fs::Join(folder, std::string(kNamePrefix) + hex + kNameSuffix);
}

std::string TextCachePath(const std::string& folder, const std::string& cookiePath,
                          const CookieFileIdentity& identity) {
    std::string path = WordIndexPath(folder, cookiePath, identity);
    // Only the suffix differs, so an index and its text cache share the hashed part of their names
    // and can be found from the same three values.
    path.replace(path.size() - std::strlen(kNameSuffix), std::strlen(kNameSuffix), kTextSuffix);
    return path;
}

bool ReadCookieFromTextCache(int fd, const std::string& cookiePath, std::uint32_t cookie,
                             std::string& text, const std::string& folder) {
    // Taken from the open descriptor, so the cache is compared with the file the caller is reading
    // and not with whatever now stands at the path.
    const auto id = IdentityOf(fd);
    if (!id || cookie >= id->cookies) return false;
    const std::string cache = folder.empty() ? fs::UserCacheFolder() : folder;
    if (cache.empty()) return false;
    const std::string abs = AbsolutePath(cookiePath);
    TextCache t;
    t.KeepChunks(false);  // each chunk is read once, in order
    if (t.Load(TextCachePath(cache, abs, *id), abs, *id) != TextCache::LoadStatus::Ok) return false;
    // A fetch cuts at every "%%" LF from the block's start: the cookies before this one in its
    // block must hold that only as their own delimiter line, and so must this one. Each chunk on
    // the way is decoded once, as far as this cookie.
    const std::string_view delimiter(format::kDelimiter);
    // Starts at the block's first cookie: for cookie 257, at 100 to a block, it checks 200 to 257.
    // Passing `cookie` as the second argument lets one decoding of a chunk serve all the calls
    // that fall in it.
    for (std::uint32_t k = cookie / kPerBlock * kPerBlock; k <= cookie; ++k) {
        const auto span = t.Cookie(k, cookie);
        // The first delimiter found must be the one at the end. A cookie that holds it earlier, or
        // closes with a CR LF delimiter line, makes the function return false, and text is left
        // unchanged.
        if (!span || span->size() < delimiter.size() || !span->ends_with(delimiter) ||
            span->find(delimiter) != span->size() - delimiter.size())
            return false;
        if (k == cookie)
            text.assign(span->substr(0, std::min<std::size_t>(span->size() - delimiter.size(),
                                                               format::kMaxCookieText)));
    }
    return true;
}

bool WriteWordIndex(const std::string& indexPath, std::string_view bytes) {
    return fs::WriteFileAtomic(indexPath, bytes, "words");
}

MakeIndexResult MakeWordIndex(const std::string& cookiePath, unsigned threads,
                              const std::string& folder) {
    MakeIndexResult r;
    // Closed by closer on every way out, so fd is borrowed and must not be closed separately. The
    // reads through it go by position and do not use the stream's own.
    std::FILE* f = fs::OpenRegularFile(cookiePath);
    if (!f) {
        r.status = MakeIndexResult::Status::CannotOpen;
        return r;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, std::fclose);
    const int fd = fileno(f);
    std::uint8_t head[format::kIndexOffset];
    const auto id = IdentityOf(fd);
    if (!id || !ReadAt(fd, head, sizeof head, 0) ||
        std::memcmp(head, format::kIdentification, format::kIdentificationSize - 1) != 0 ||
        format::GetBE32(head + 22) != format::kFormat ||
        format::GetBE32(head + 26) != format::kRevision) {
        r.status = MakeIndexResult::Status::NotCookieFile;
        return r;
    }
    r.cookieBytes = id->size;
    const std::uint32_t indexSize = format::GetBE32(head + format::kIndexSizeOffset);
    // One pool decodes the blocks and works out their words and text.
    WorkerPool pool(threads);
    // Declared after the pool, so it is destroyed first: its destructor waits for its tasks while
    // the threads that run them still exist.
    WordIndexBuilder builder(*id, &pool, true);
    {
        // The reader's decoders and buffers go before the index is encoded.
        CBlockReadAhead reader(pool, 2);
        if (!reader.Attach(fd, indexSize, id->cookies)) {
            r.status = MakeIndexResult::Status::CannotOpen;
            return r;
        }
        // The builder numbers the blocks by the order in which they arrive, so its own NextBlock
        // says which one to decode. A block that does not decode ends the run, and nothing has
        // been written to the cache folder by then.
        while (!builder.Complete()) {
            const DecodedBlock d = reader.Decode(builder.NextBlock());
            if (d.status != BlockStatus::Ok) {
                r.status = MakeIndexResult::Status::Damaged;
                return r;
            }
            builder.AddBlock(d.text);
        }
        reader.Close();
    }
    const std::string cache = folder.empty() ? fs::UserCacheFolder() : folder;
    if (cache.empty()) {
        r.status = MakeIndexResult::Status::NoCacheFolder;
        return r;
    }
    const std::string abs = AbsolutePath(cookiePath);
    // The text cache's header comes before the index, because the index records its checksum. An
    // empty header gives a sum of 0, and the index is then made without a text cache.
    std::string textHead = builder.TextHead(abs);
    std::string bytes = builder.Encode(abs, TextCache::SumOf(textHead));
    builder.DropPostings();
    // The share of the cookie file's size applies to both files together. When they exceed it the
    // text goes, not the index, which was already held to the share on its own.
    if (!bytes.empty() && bytes.size() + builder.TextBytes(textHead) > WordIndex::kMaxShare * id->size) {
        textHead.clear();
        WordIndex::ForgetTextCache(bytes);
    }
    r.indexPath = WordIndexPath(cache, abs, *id);
    r.indexBytes = bytes.size();
    if (bytes.empty()) {
        // Encode gives an empty result for two reasons, and asking for the Unicode data again
        // tells them apart: with the data there, the index was too large for its share.
        r.status = text::EnsureUnicodeData() ? MakeIndexResult::Status::TooSmall
                                             : MakeIndexResult::Status::CannotWrite;
        return r;
    }
    const std::string textPath = TextCachePath(cache, abs, *id);
    // The text cache goes first: an index never names a text cache that is not there.
    if (!textHead.empty() && !builder.WriteText(textHead, textPath)) {
        // If the text cache could not be written, the index must not go on naming it, so its sum
        // is cleared and the index is written alone.
        textHead.clear();
        WordIndex::ForgetTextCache(bytes);
    }
    if (textHead.empty()) ::unlink(textPath.c_str());  // an old one would be stale anyway
    if (abs.size() > WordIndex::kMaxPath || !WriteWordIndex(r.indexPath, bytes)) {
        r.status = MakeIndexResult::Status::CannotWrite;
        return r;
    }
    r.textBytes = builder.TextBytes(textHead);
    return r;
}

// Removes old caches whose cookie file is gone and returns how many it deleted. A folder that
// cannot be opened counts as nothing removed.
int PruneWordIndexes(const std::string& folder, int maxAgeDays, std::time_t now) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    const std::string prefix = kNamePrefix;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        auto endsWith = [&name, &prefix](const std::string& suffix) {
            // The name must be longer than prefix and suffix together, so that the two cannot
            // overlap and something stands between them. Other files in the folder are passed
            // over.
            return name.size() > prefix.size() + suffix.size() &&
                   name.compare(0, prefix.size(), prefix) == 0 &&
                   name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
        };
        if (!endsWith(kNameSuffix) && !endsWith(kTextSuffix)) continue;
        const std::string path = fs::Join(folder, name);
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link is skipped whatever it points to.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Younger files are kept without being opened. With 30 days the limit is 2,592,000
        // seconds: one second less keeps the file, while exactly that age lets the test go on. The
        // product is made in 64 bits so that a large number of days cannot overflow.
        if (now - st.st_mtim.tv_sec < static_cast<std::int64_t>(maxAgeDays) * kSecondsPerDay)
            continue;
        // An old file counts as an orphan until its header proves otherwise, so one that cannot be
        // opened or parsed, such as a cache of an earlier format version, is removed too.
        bool orphan = true;
        struct stat ist {};
        const int fd = OpenIndexFile(path, ist);
        if (fd >= 0) {
            std::string head(WordIndex::kHeaderSize + WordIndex::kMaxPath, '\0');
            const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
            ::close(fd);
            IndexHeader h;
            struct stat cst {};
            const std::string_view d(head.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
            std::size_t size = 0;
            std::uint32_t chunks = 0;
            // One test serves both kinds of cache. If the first parser fails it may have left
            // fields in h, but the second writes identity and path itself before it reports
            // success.
            const bool named = ParseHeader(d, h) ||
                               ParseTextHeader(d, h.identity, h.path, size, chunks);
            // Path, device and inode are what the cache's name is made from. A cookie file that
            // was changed in place still matches, and its stale cache is kept: the next index made
            // for it goes to the same name.
            if (named && ::stat(h.path.c_str(), &cst) == 0 &&
                static_cast<std::uint64_t>(cst.st_dev) == h.identity.device &&
                static_cast<std::uint64_t>(cst.st_ino) == h.identity.inode)
                orphan = false;
        }
        if (orphan && ::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool PruneWordIndexesDaily(const std::string& folder, int maxAgeDays, std::time_t now) {
    const std::string stamp = fs::Join(folder, "prune-stamp");
    struct stat st {};
    // A stamp dated in the future does not count, or a clock once set wrong could hold off pruning
    // for a long time. The same goes for one that is not a regular file.
    if (::lstat(stamp.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_mtim.tv_sec <= now &&
        now - st.st_mtim.tv_sec < kSecondsPerDay)
        return false;
    PruneWordIndexes(folder, maxAgeDays, now);
    // The stamp's time is the pruning's; a stamp that cannot be written only means the next
    // search prunes again.
    if (fs::WriteFileAtomic(stamp, "")) {
        // The time is set from `now` rather than left to the system, so that the next call's
        // comparison uses the same clock as its caller.
        const struct timespec times[2] = {{now, 0}, {now, 0}};
        ::utimensat(AT_FDCWD, stamp.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    return true;
}

}  // namespace qp
