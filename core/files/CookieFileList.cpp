// SPDX-License-Identifier: MIT
#include "core/files/CookieFileList.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "core/platform/FileSystem.h"
#include "core/platform/Format.h"
#include "core/platform/Layout.h"
#include "core/platform/Translate.h"

namespace qp {

namespace {

constexpr char kLineEnd[] = " =1\r\n";

// The list's lines, each up to and including a LF, at most `limit` bytes; from a file as they
// are needed, so that a huge file costs no more memory than one line and a read buffer and
// reading can stop at the table's limit, or from bytes in memory. Both stop after
// kCookieListMaxBytes bytes or kCookieListMaxLines lines.
class ListLines {
public:
    explicit ListLines(std::string_view bytes) : memory_(bytes), inMemory_(true) {}
    explicit ListLines(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
    ~ListLines() {
        if (file_) std::fclose(file_);
    }
    ListLines(const ListLines&) = delete;
    ListLines& operator=(const ListLines&) = delete;

    bool Opened() const { return inMemory_ || file_ != nullptr; }
    // A read failed (a folder, an I/O error): the file counts as one that cannot be read.
    bool Failed() const { return file_ && std::ferror(file_) != 0; }

    bool Next(std::string_view& line, std::size_t limit) {
        line_.clear();
        if (lines_ >= kCookieListMaxLines || read_ >= kCookieListMaxBytes) {
            line = line_;
            return false;
        }
        limit = std::min(limit, kCookieListMaxBytes - read_);
        while (line_.size() < limit) {
            if (pos_ == end_ && !Refill()) break;
            const std::size_t take = std::min(end_ - pos_, limit - line_.size());
            const char* from = data_ + pos_;
            const void* lf = std::memchr(from, '\n', take);
            const std::size_t n =
                lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1 : take;
            line_.append(from, n);
            pos_ += n;
            if (lf) break;
        }
        read_ += line_.size();
        ++lines_;
        line = line_;
        return !line.empty();
    }

private:
    bool Refill() {
        pos_ = 0;
        end_ = 0;
        if (inMemory_) {
            if (memoryGiven_) return false;
            memoryGiven_ = true;
            data_ = memory_.data();
            end_ = memory_.size();
        } else if (file_) {
            end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
            data_ = buffer_.data();
        }
        return end_ > 0;
    }

    std::string_view memory_;
    bool inMemory_ = false, memoryGiven_ = false;
    std::FILE* file_ = nullptr;
    std::array<char, 1 << 15> buffer_;
    const char* data_ = nullptr;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::string line_;
    std::size_t read_ = 0;   // bytes handed out as lines
    std::size_t lines_ = 0;  // lines handed out
};

// The path that one line of the list gives; empty when the line gives none.
std::string_view PathOfLine(std::string_view text) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    // The line was a C text buffer: a NUL ends it.
    text = text.substr(0, text.find('\0'));
    if (text.size() == 1) return {};  // an empty line of the file: its CR alone
    const std::size_t eq = text.find('=');
    if (eq != std::string_view::npos) return text.substr(0, eq == 0 ? 0 : eq - 1);  // less " "
    if (text.empty()) return {};
    return text.substr(0, text.size() - 1);  // less the CR of the line end
}

// Hands each path of the list's lines to `take`, in order, until the lines end or `take`
// returns false.
template <class Take>
void ForEachPath(ListLines& lines, Take take) {
    std::string_view line;
    while (lines.Next(line, kCookieListLineLimit)) {
        const std::string_view path = PathOfLine(line);
        if (!path.empty() && !take(path)) return;
    }
}

// Why the reader would not give `listed` (the form written into the file) back unchanged.
std::optional<std::string> WhyNotStorable(const std::string& listed) {
    if (listed.empty()) return std::string(Tr("The cookie file has no path."));
    if (listed.find('\n') != std::string::npos)
        return std::string(Tr("The cookie file's path holds a line break, which the cookie file "
                              "list cannot store. Please rename the file or its folder."));
    if (listed.find('=') != std::string::npos)
        return std::string(Tr("The cookie file's path holds a \"=\" character, which the cookie "
                              "file list cannot store. Please rename the file or its folder."));
    if (listed.find('\0') != std::string::npos)
        return std::string(Tr("The cookie file's path holds a NUL character, which the cookie "
                              "file list cannot store. Please rename the file or its folder."));
    if (listed.size() > kMaxListedPathLength)
        // TRANSLATORS: the first number is the path's length, the second the longest the list
        // can store.
        return Format(TrNF("The cookie file's path is %lu bytes long, but the cookie file list "
                           "can store paths of at most %lu bytes. Please move the file to a "
                           "folder with a shorter path, or give it a shorter name.",
                           "The cookie file's path is %lu bytes long, but the cookie file list "
                           "can store paths of at most %lu bytes. Please move the file to a "
                           "folder with a shorter path, or give it a shorter name.",
                           listed.size()),
                      static_cast<unsigned long>(listed.size()),
                      static_cast<unsigned long>(kMaxListedPathLength));
    return std::nullopt;
}

// The Composer's rows from the file at `iniPath`, appended to `rows`; false when the file
// cannot be opened or read.
bool ReadComposerRows(const std::string& iniPath, std::vector<std::string>& rows) {
    ListLines lines(iniPath);
    if (!lines.Opened()) return false;
    std::unordered_set<std::string> listed;  // a long, hand-made file stays linear
    ForEachPath(lines, [&](std::string_view path) {
        std::string longPath = fs::LongPath(std::string(path));
        if (!longPath.empty() && listed.insert(longPath).second)
            rows.push_back(std::move(longPath));
        return true;
    });
    return !lines.Failed();
}

}  // namespace

std::string CookieListPath(const std::string& installFolder) {
    return fs::Join(installFolder, kCookieListFileName);
}

std::optional<std::string> WhyNotListable(const std::string& path) {
    return WhyNotStorable(fs::ShortPath(path));
}

namespace {

// The first `maxEntries` paths of `lines`; nullopt when they cannot be read.
std::optional<std::vector<std::string>> ListedPaths(ListLines& lines, std::size_t maxEntries) {
    std::vector<std::string> paths;
    if (!lines.Opened()) return std::nullopt;
    if (maxEntries == 0) return paths;
    ForEachPath(lines, [&](std::string_view path) {
        paths.emplace_back(path);
        return paths.size() < maxEntries;
    });
    if (lines.Failed()) return std::nullopt;
    return paths;
}

}  // namespace

std::vector<std::string> ParseCookieList(std::string_view bytes, std::size_t maxEntries) {
    ListLines lines(bytes);
    return *ListedPaths(lines, maxEntries);
}

std::optional<std::vector<std::string>> TryReadCookieList(const std::string& iniPath,
                                                          std::size_t maxEntries) {
    ListLines lines(iniPath);
    return ListedPaths(lines, maxEntries);
}

std::vector<std::string> ReadCookieList(const std::string& iniPath, std::size_t maxEntries) {
    return TryReadCookieList(iniPath, maxEntries).value_or(std::vector<std::string>{});
}

std::string DefaultCookieFile(const std::string& installFolder) {
    return layout::FindData(fs::ShortPath(installFolder), kDefaultCookieFileName);
}

std::vector<std::string> InstalledCookieFiles(const std::string& installFolder,
                                              bool* usedDefault) {
    const std::string iniPath = CookieListPath(installFolder);
    const bool missing = !fs::Exists(iniPath);
    if (usedDefault) *usedDefault = missing;
    if (!missing) return ReadCookieList(iniPath);
    const std::string first = DefaultCookieFile(installFolder);
    if (!fs::Exists(first) || fs::IsDirectory(first)) return {};
    return {first};
}

ComposerCookieList ReadCookieListForComposer(const std::string& installFolder) {
    ComposerCookieList list;
    const std::string iniPath = CookieListPath(installFolder);
    list.bytes = fs::ReadFile(iniPath);
    if (list.bytes && ReadComposerRows(iniPath, list.rows)) return list;
    list.rows.clear();
    // A system install lists the system's collection, from the shared data folders.
    const std::string line = DefaultCookieFile(installFolder) + kLineEnd;
    if (!fs::WriteFileAtomic(iniPath, line)) return list;
    list.createdDefault = true;
    list.bytes = line;
    if (!ReadComposerRows(iniPath, list.rows)) list.rows.clear();
    return list;
}

std::optional<std::vector<std::string>> WriteCookieList(const std::string& installFolder,
                                                        const std::vector<std::string>& rows) {
    std::string text;
    std::vector<std::string> table;
    for (const std::string& row : rows) {
        if (row.empty()) continue;
        const std::string shortForm = fs::ShortPath(row);
        if (WhyNotStorable(shortForm)) continue;
        text += shortForm + kLineEnd;
        if (table.size() < kMaxCookieFiles) table.push_back(row);
    }
    const std::string iniPath = CookieListPath(installFolder);
    // An empty list is no file at all: a missing Cookies.ini is what sends the user to the
    // Composer at the next start.
    const bool ok = text.empty() ? fs::Remove(iniPath) : fs::WriteFileAtomic(iniPath, text);
    if (!ok) return std::nullopt;
    return table;
}

std::vector<std::string> MergeCookieLists(const std::vector<std::string>& asRead,
                                          const std::vector<std::string>& mine,
                                          const std::vector<std::string>& onDisk) {
    const std::unordered_set<std::string> read(asRead.begin(), asRead.end());
    const std::unordered_set<std::string> kept(mine.begin(), mine.end());
    std::vector<std::string> merged;
    std::unordered_set<std::string> listed;
    for (const std::string& row : onDisk) {
        const bool removedHere = read.count(row) != 0 && kept.count(row) == 0;
        if (!removedHere && listed.insert(row).second) merged.push_back(row);
    }
    for (const std::string& row : mine) {
        if (read.count(row) == 0 && listed.insert(row).second) merged.push_back(row);
    }
    return merged;
}

std::optional<std::vector<std::string>> WriteComposerCookieList(
    const std::string& installFolder, const ComposerCookieList& read,
    const std::vector<std::string>& rows) {
    const std::string iniPath = CookieListPath(installFolder);
    const std::optional<std::string> now = fs::ReadFile(iniPath);
    if (now == read.bytes) return WriteCookieList(installFolder, rows);
    std::vector<std::string> onDisk;
    if (now && !ReadComposerRows(iniPath, onDisk)) onDisk.clear();
    return WriteCookieList(installFolder, MergeCookieLists(read.rows, rows, onDisk));
}

}  // namespace qp
