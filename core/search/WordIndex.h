// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/WorkerPool.h"

// The word index of a cookie file: for every distinct word of its cookies, as the search
// compares words (search/Words.h), the cookies that hold it. A search that has a fresh index
// reads only the cookies that can hold a match and confirms every one of them with the same
// matcher as a full scan, so the index may only ever name too many cookies, never too few: a
// search with it finds what a search without it finds. Words are kept as fingerprints, not
// spelled out: two words that share a fingerprint share their cookies, which only adds
// candidates.
//
// Beside the index lies the file's text cache (TextCache below): the decoded text of its
// cookies, LZ4-compressed in chunks of a few kilobytes, so that a candidate cookie is read
// without decoding the block of 100 cookies it lies in.
//
// Index files live in the user's cache folder (fs::UserCacheFolder), one per cookie file, named
// after its absolute path, device and inode. Each names the cookie file it was made from (path,
// device, inode, size, modification and status change times in nanoseconds, the creation date
// of its header and its cookie count) and carries a checksum of all its bytes; an index whose
// file does not match in every point, or whose checksum fails, is not used. The status change
// time is what no copy tool and no write in place can set back: a file written over with the
// same size, trailer and (one-second) modification time still differs there.
//
// Layout (integers little-endian):
//    0  8  magic "QPWORDS" NUL          8  4  version (kVersion)
//   12  4  size of this header H       16  8  device        24  8  inode
//   32  8  size of the cookie file     40  8  its modification time, nanoseconds since 1970
//   48  4  creation date of its header 52  4  its cookie count     56  4  its checksum field
//   60  4  fingerprint bits k          64  4  fingerprints n       68  4  samples s
//   72  4  bytes of the bit stream     76  8  XXH3 of every byte but these eight
//   84  4  path length L               88  8  its status change time, nanoseconds
//   96  8  the checksum of the text cache made with it (TextCache::Sum), 0 for none
//  104  L  the cookie file's absolute path                                          (H = 104 + L)
//    H 16s samples: every kSampleEvery-th fingerprint and the bit offset of its entry
//  ...     the bit stream: per fingerprint in ascending order its distance from the one before
//          (not for a sampled one), its cookie count, and its cookies as a bitmap or as
//          Rice-coded distances, whichever is shorter

namespace qp {

// What ties an index to the cookie file it was made from.
struct CookieFileIdentity {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;  // the status change time (st_ctim)
    std::uint32_t created = 0;  // the creation date in the header's tag info
    std::uint32_t cookies = 0;  // the header's cookie count
    // The file's own checksum (its last four bytes, the byte sum of all before them): a file
    // written over in place within one tick of the clock, to the same size, still differs here.
    std::uint32_t checksum = 0;
    std::uint32_t Blocks() const;
    bool operator==(const CookieFileIdentity&) const = default;
};

// The identity of the open cookie file `fd`: its status, the two header fields and its
// checksum field. nullopt when it is not a regular file or is too short for its header.
std::optional<CookieFileIdentity> IdentityOf(int fd);
// The same for the file at `path` (opened without blocking, regular files only).
std::optional<CookieFileIdentity> IdentityOf(const std::string& path);

// The fingerprint source of a word: a 64-bit hash of its bytes with ASCII capitals taken as
// small letters.
std::uint64_t WordHash(std::string_view word);

class WordIndex {
public:
    // 4: checksummed with XXH3; 3 named the cookies that hold each word too, 2 named blocks of
    // 100 cookies. Older indexes are not trusted and are made again.
    static constexpr std::uint32_t kVersion = 4;
    static constexpr std::size_t kHeaderSize = 104;     // before the path
    static constexpr std::size_t kMaxPath = 4096;       // longer paths get no index
    static constexpr std::uint32_t kSampleEvery = 32;   // entries per sample
    // An index and its text cache together are at most this many times their cookie file.
    static constexpr std::uint64_t kMaxShare = 3;
    // The longest query word; longer text words are left out, as no query can match them.
    static constexpr std::size_t kLongestWord = 511;

    enum class LoadStatus {
        Ok,
        Missing,  // no index file, or one that cannot be opened (a FIFO, a symbolic link, ...)
        Stale,    // made from another file, or from this one before it changed
        Damaged,  // cut short, junk, or its checksum fails
    };
    // Reads the index file at `indexPath` and checks it against `identity` and `cookiePath`
    // (the absolute path it must name). Only a regular file is read, not through a symbolic
    // link, and at most kMaxIndexBytes(identity) bytes of it. Any bytes are safe.
    LoadStatus Load(const std::string& indexPath, const std::string& cookiePath,
                    const CookieFileIdentity& identity);
    // Takes index bytes made by WordIndexBuilder::Encode, with the same checks as Load.
    LoadStatus Parse(std::string bytes, const std::string& cookiePath,
                     const CookieFileIdentity& identity);
    // The largest index file accepted for a cookie file.
    static std::uint64_t MaxIndexBytes(const CookieFileIdentity& identity);

    // The cookies that may match `words` (already normalised as query words: quotes
    // stripped, small letters): in match-all mode those that hold every word, in match-any
    // mode those that hold any. Ascending, each once. `words` must not be empty (a query
    // without words is decided without an index).
    std::vector<std::uint32_t> Candidates(const std::vector<std::string>& words,
                                          bool matchAll) const;
    // The cookies that hold `word`, ascending; every cookie when the index cannot tell.
    std::vector<std::uint32_t> Cookies(std::string_view word) const;
    // The blocks that hold `word` (those of its cookies), ascending.
    std::vector<std::uint32_t> Blocks(std::string_view word) const;

    const CookieFileIdentity& Identity() const { return identity_; }
    std::size_t Bytes() const { return data_.size(); }
    std::uint32_t Fingerprints() const { return count_; }
    // The checksum of the text cache made with it, 0 when none was made.
    std::uint64_t TextSum() const { return textSum_; }
    // Makes the index bytes `bytes` name no text cache.
    static void ForgetTextCache(std::string& bytes);

private:
    std::vector<std::uint32_t> AllCookies() const;

    std::string data_;
    CookieFileIdentity identity_;
    std::uint32_t bits_ = 0, count_ = 0, samples_ = 0;
    std::size_t samplesAt_ = 0, streamAt_ = 0, streamBytes_ = 0;
    std::uint64_t textSum_ = 0;
};

// The decoded text of a cookie file's cookies, as the block scanner cuts them, in chunks of
// whole cookies (never more than one block's), each LZ4-compressed on its own with a checksum
// of its own, so that one cookie is read by decompressing a few kilobytes. It is tied to its
// cookie file as the word index is, and lives beside it ("words-<hash>.qwt").
//
// Layout (integers little-endian):
//    0  8  magic "QPTEXTS" NUL          8  4  version (kVersion)
//   12  4  size of this header H       16  8  device        24  8  inode
//   32  8  size of the cookie file     40  8  its modification time, nanoseconds since 1970
//   48  4  creation date of its header 52  4  its cookie count     56  4  its checksum field
//   60  4  chunks n                    64  8  XXH3 of the header (these eight as zeros) and table
//   72  4  path length L               76  8  its status change time, nanoseconds
//   84  4  zero
//   88  L  the cookie file's absolute path                                           (H = 88 + L)
//    H 28n the table: per chunk its first cookie, its cookie count, the offset of its bytes in
//          this file (8), their size, the size decompressed, and their XXH3 folded to 32 bits
//          (4 each)
//  ...     the chunks. A chunk decompressed: its cookie count c, c text lengths (4 each), then
//          the texts: each cookie's lines with its delimiter line, or nothing for a cookie its
//          block holds no text for
class TextCache {
public:
    // 2: checksummed with XXH3. Older text caches are made again.
    static constexpr std::uint32_t kVersion = 2;
    static constexpr std::size_t kHeaderSize = 88;  // before the path
    static constexpr std::size_t kChunkText = 4 * 1024;  // a chunk closes past this much text
    static constexpr std::size_t kMaxChunk = 1024 * 1024;
    using LoadStatus = WordIndex::LoadStatus;

    TextCache() = default;
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Opens the text cache at `path` as WordIndex::Load opens an index (regular files only,
    // not through a symbolic link, bounded), reads its header and table and checks them
    // against `identity` and `cookiePath`. The file stays open: its chunks are read when a
    // cookie in them is asked for, checked, and kept. Any bytes are safe.
    LoadStatus Load(const std::string& path, const std::string& cookiePath,
                    const CookieFileIdentity& identity);
    LoadStatus Parse(std::string bytes, const std::string& cookiePath,
                     const CookieFileIdentity& identity);
    static std::uint64_t MaxBytes(const CookieFileIdentity& identity);

    // The text of cookie `cookie` as the scanner of its block meets it: its lines and its
    // delimiter line, or empty when the block holds no text for it. nullopt when the cache
    // cannot tell (its chunk is damaged). Valid until the next call. `through` names the last
    // cookie the caller will ask for next (ascending), so that its chunk is decoded once and
    // no further than that.
    std::optional<std::string_view> Cookie(std::uint32_t cookie, std::uint32_t through = 0);

    // Whether the chunks read are kept in memory for the next search (the default), or read
    // again when asked for again (a process that searches once).
    void KeepChunks(bool keep) { keep_ = keep; }

    const CookieFileIdentity& Identity() const { return identity_; }
    // The bytes it holds in memory (its header, table and the chunks read so far).
    std::size_t Bytes() const { return data_.size() + held_; }
    // The checksum of its header and table, which its word index names.
    std::uint64_t Sum() const { return sum_; }
    static std::uint64_t SumOf(std::string_view bytes);

private:
    struct Chunk {
        std::uint32_t first = 0, cookies = 0;
        std::uint64_t offset = 0;
        std::uint32_t size = 0, decoded = 0, checksum = 0;
    };
    LoadStatus ParseTable(const std::string& cookiePath, const CookieFileIdentity& identity,
                          std::uint64_t fileSize);
    std::optional<std::string_view> ChunkBytes(std::size_t chunk);

    std::string data_;   // the whole file (Parse), or its header and table (Load)
    int fd_ = -1;        // the open file (Load)
    std::vector<std::unique_ptr<char[]>> read_;  // by chunk: its bytes once read (Load)
    std::size_t held_ = 0;
    bool keep_ = true;
    std::unique_ptr<char[]> scratch_;  // a chunk's bytes when they are not kept
    std::size_t scratchSize_ = 0;
    CookieFileIdentity identity_;
    std::uint64_t sum_ = 0;
    std::vector<Chunk> chunks_;
    std::size_t open_ = SIZE_MAX;         // the chunk in decoded_
    std::uint32_t decodedCookies_ = 0;    // how many of its cookies are decoded
    std::unique_ptr<char[]> decoded_;
    std::uint32_t decodedCapacity_ = 0;
    std::vector<std::uint32_t> starts_;   // where each cookie of it begins in decoded_, and its end
};

// Collects the words (and, when asked, the text) of a cookie file block by block, from block 0
// on, and encodes its index and text cache. With a pool, each block is worked on a worker
// while the caller goes on; the result comes out the same. What it holds is the cookies'
// postings (a byte or two per cookie and word) and the compressed text, never the blocks.
class WordIndexBuilder {
public:
    explicit WordIndexBuilder(const CookieFileIdentity& identity, WorkerPool* pool = nullptr,
                              bool withText = false);
    ~WordIndexBuilder();
    WordIndexBuilder(const WordIndexBuilder&) = delete;
    WordIndexBuilder& operator=(const WordIndexBuilder&) = delete;

    const CookieFileIdentity& Identity() const { return identity_; }
    // The block to add next.
    std::uint32_t NextBlock() const { return next_; }
    // Every block of the file has been added.
    bool Complete() const { return next_ >= identity_.Blocks(); }
    // Adds the decoded text of block NextBlock(): the words of the cookies it serves (up to
    // 100, fewer in the last block), as the scanner cuts them. Any bytes are safe.
    void AddBlock(std::string_view text);
    // The index file's bytes, naming `cookiePath` (at most WordIndex::kMaxPath bytes) and the
    // text cache made with it by its checksum `textSum` (0 for none); empty when no index of
    // at most WordIndex::kMaxShare times the cookie file's size can be made, or when Unicode's
    // word rules are missing (text::EnsureUnicodeData): the file is then searched without one.
    std::string Encode(const std::string& cookiePath, std::uint64_t textSum = 0);
    // The text cache's bytes (when made withText), naming `cookiePath`; empty when none can
    // be made.
    std::string EncodeText(const std::string& cookiePath);
    // Its header and table alone (the chunks follow them), and its size in all.
    std::string TextHead(const std::string& cookiePath);
    std::uint64_t TextBytes(const std::string& head) const { return head.empty() ? 0 : head.size() + spooled_; }
    // Writes the text cache with `head` (from TextHead) safely to `target` (as WriteWordIndex
    // writes an index); false when it cannot be written.
    bool WriteText(const std::string& head, const std::string& target);
    // Lets go of the postings once the index is encoded.
    void DropPostings();

    // The hashes of the words of the cookies that `text` serves (at most `cookies`), ascending,
    // each once; words that no query can match (longer than a query) are left out.
    static std::vector<std::uint64_t> BlockWords(std::string_view text, std::uint32_t cookies);

private:
    struct Work;
    void Wait();
    void Take(Work& w);
    void TakeReady(std::size_t keep);
    std::string EncodeWith(const std::string& cookiePath, std::uint32_t spareBits,
                           std::uint64_t textSum);

    CookieFileIdentity identity_;
    WorkerPool* pool_;
    bool withText_;
    std::uint32_t next_ = 0;
    std::deque<std::shared_ptr<Work>> work_;  // blocks added and not yet taken, in order
    std::mutex mutex_;
    std::condition_variable done_;
    std::size_t pending_ = 0;
    // The postings: per distinct word hash (in order of first sight) its cookies as
    // variable-length distances.
    std::vector<std::uint64_t> hashes_;
    std::vector<std::string> postings_;
    std::vector<std::uint32_t> lastCookie_;
    std::vector<std::uint64_t> slots_;  // open-addressing table: term number + 1, 0 empty
    // The text cache: its table and its chunks.
    // The text cache: its table, and its chunks spooled to an unnamed temporary file, so that
    // the text of a large file is not held in memory.
    std::string table_;
    std::FILE* spool_ = nullptr;
    std::uint64_t spooled_ = 0;
    std::uint32_t chunkCount_ = 0;
    bool textOk_ = true;
};

// The absolute, lexically normal form of `path` (relative to the current folder).
std::string AbsolutePath(const std::string& path);
// Where the index of the cookie file at absolute path `cookiePath` with `identity` lives in
// `folder`: "words-" and 16 hex digits of a hash of the path, device and inode, ".qwi".
std::string WordIndexPath(const std::string& folder, const std::string& cookiePath,
                          const CookieFileIdentity& identity);
// Where its text cache lives: the same name ending in ".qwt".
std::string TextCachePath(const std::string& folder, const std::string& cookiePath,
                          const CookieFileIdentity& identity);
// Writes an index file safely: a temporary file in the same folder, renamed over `indexPath`
// only when complete. False (and nothing left behind) when it cannot be written.
bool WriteWordIndex(const std::string& indexPath, std::string_view bytes);

// The text of cookie `cookie` of the open cookie file `fd` at `cookiePath` as a fetch cuts it
// from its block (CCookieEngine::CutCookie), read from its text cache in `folder`
// (fs::UserCacheFolder() when empty) when that is fresh. False when there is none, it is not
// this file's, or it cannot tell the cookie as a fetch cuts it (a "%%" line end inside a line
// of its block before it, CR LF delimiter lines): the block is then decoded as ever.
bool ReadCookieFromTextCache(int fd, const std::string& cookiePath, std::uint32_t cookie,
                             std::string& text, const std::string& folder = "");

struct MakeIndexResult {
    enum class Status {
        Ok,
        CannotOpen,     // missing, not a regular file, no permission
        NotCookieFile,  // no identification, not format 6, too short
        Damaged,        // a block cannot be read or decoded: no index is made
        NoCacheFolder,  // the cache folder cannot be made
        CannotWrite,    // the index file could not be written (disk full, ...)
        TooSmall,       // the file is so small that no index would be a third of its size:
                        // searches read it whole, which costs about as little
    };
    Status status = Status::Ok;
    std::string indexPath;
    std::uint64_t indexBytes = 0, cookieBytes = 0;
    std::uint64_t textBytes = 0;  // the text cache written beside it, 0 for none
};
// Makes the index and the text cache of the cookie file at `cookiePath` in `folder`
// (fs::UserCacheFolder() when empty), decoding its blocks on `threads` threads (0: one per
// core). A text cache that cannot be written, or that would take the two past
// WordIndex::kMaxShare times the cookie file, is left out without a word.
MakeIndexResult MakeWordIndex(const std::string& cookiePath, unsigned threads = 0,
                              const std::string& folder = "");

// Removes the index files and text caches in `folder` whose cookie file is gone (no file at the path they
// name, or another file there) and that were made `maxAgeDays` or more days before `now`;
// files of that name that are no index at all count as orphans too. Returns how many it
// removed.
int PruneWordIndexes(const std::string& folder, int maxAgeDays, std::time_t now);
// PruneWordIndexes at most once a day: a stamp file in `folder` ("prune-stamp") keeps the time
// of the last pruning. True when it pruned.
bool PruneWordIndexesDaily(const std::string& folder, int maxAgeDays, std::time_t now);

}  // namespace qp
