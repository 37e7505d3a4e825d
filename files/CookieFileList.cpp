// SPDX-License-Identifier: MIT
#include "files/CookieFileList.h"

#include <unordered_set>

#include "platform/FileSystem.h"

namespace qp {

namespace {

constexpr char kLineEnd[] = " =1\r\n";

// Whether the reader gives `path` back unchanged from its line.
bool Listable(const std::string& path) {
    return !path.empty() && path.size() <= kMaxListedPathLength &&
           path.find_first_of(std::string_view("\n\0=", 3)) == std::string::npos;
}

}  // namespace

std::string CookieListPath(const std::string& installFolder) {
    return fs::Join(installFolder, kCookieListFileName);
}

std::optional<std::string> WhyNotListable(const std::string& path) {
    if (path.find('=') != std::string::npos) return "it holds an equals sign (=).";
    if (path.find_first_of("\r\n") != std::string::npos) return "it holds a line break.";
    if (path.size() > kMaxListedPathLength)
        return "it is longer than " + std::to_string(kMaxListedPathLength) + " bytes.";
    return std::nullopt;
}

std::vector<std::string> ParseCookieList(std::string_view bytes, std::size_t maxEntries) {
    std::vector<std::string> paths;
    std::size_t pos = 0;
    while (pos < bytes.size() && paths.size() < maxEntries) {
        // One line: up to and including a LF, at most kCookieListLineLimit characters.
        const std::size_t start = pos;
        while (pos < bytes.size() && pos - start < kCookieListLineLimit) {
            if (bytes[pos++] == '\n') break;
        }
        std::string_view text = bytes.substr(start, pos - start);
        if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
        // The line was a C text buffer: a NUL ends it.
        text = text.substr(0, text.find('\0'));
        if (text.size() == 1) continue;  // an empty line of the file: its CR alone

        std::string_view path;
        const std::size_t eq = text.find('=');
        if (eq != std::string_view::npos) {
            path = text.substr(0, eq == 0 ? 0 : eq - 1);  // less the blank before "=1"
        } else if (!text.empty()) {
            path = text.substr(0, text.size() - 1);  // less the CR of the line end
        }
        if (!path.empty()) paths.emplace_back(path);
    }
    return paths;
}

std::vector<std::string> ReadCookieList(const std::string& iniPath, std::size_t maxEntries) {
    auto bytes = fs::ReadFile(iniPath);
    if (!bytes) return {};
    return ParseCookieList(*bytes, maxEntries);
}

ComposerCookieList ReadCookieListForComposer(const std::string& installFolder) {
    ComposerCookieList list;
    const std::string iniPath = CookieListPath(installFolder);
    auto bytes = fs::ReadFile(iniPath);
    if (!bytes) {
        const std::string line =
            fs::Join(fs::ShortPath(installFolder), kDefaultCookieFileName) + kLineEnd;
        if (!fs::WriteFileAtomic(iniPath, line)) return list;
        list.createdDefault = true;
        bytes = fs::ReadFile(iniPath);
        if (!bytes) return list;
    }
    std::unordered_set<std::string> listed;  // a long, hand-made file stays linear
    for (const std::string& path : ParseCookieList(*bytes)) {
        std::string longPath = fs::LongPath(path);
        if (!longPath.empty() && listed.insert(longPath).second)
            list.rows.push_back(std::move(longPath));
    }
    return list;
}

std::optional<std::vector<std::string>> WriteCookieList(const std::string& installFolder,
                                                        const std::vector<std::string>& rows) {
    std::string text;
    std::vector<std::string> table;
    for (const std::string& row : rows) {
        if (row.empty()) continue;
        const std::string shortForm = fs::ShortPath(row);
        if (!Listable(shortForm)) continue;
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

}  // namespace qp
