// SPDX-License-Identifier: MIT
// Any bytes as Cookies.ini and as Exclude.ini: the readers must give a defined list, never
// crash or read outside the file, and what the writers make of that list must read back as
// the list they report.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/settings/ExclusionList.h"
#include "core/files/CookieFileList.h"
#include "tests/fuzz/FuzzSeam.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qp::fuzz::InitTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qp;
    static const std::string folder = [] {
        const std::string f = fuzz::WorkFolder() + "/lists";
        ::mkdir(f.c_str(), 0700);
        return f;
    }();
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Cookies.ini
    const std::string ini = CookieListPath(folder);
    fuzz::WriteBytes(ini, data, size);
    const std::vector<std::string> all = ParseCookieList(bytes);
    const std::vector<std::string> table = ReadCookieList(ini);
    if (table.size() != std::min(all.size(), kMaxCookieFiles) ||
        !std::equal(table.begin(), table.end(), all.begin()))
        __builtin_trap();
    for (const auto& p : all)
        if (p.empty() || p.size() > kCookieListLineLimit ||
            p.find_first_of(std::string_view("\n\0", 2)) != std::string::npos)
            __builtin_trap();

    const ComposerCookieList composer = ReadCookieListForComposer(folder);
    for (std::size_t i = 0; i < composer.rows.size(); ++i)
        if (std::find(composer.rows.begin() + static_cast<long>(i) + 1, composer.rows.end(),
                      composer.rows[i]) != composer.rows.end())
            __builtin_trap();

    const auto written = WriteCookieList(folder, all);
    if (!written || written->size() > kMaxCookieFiles || ReadCookieList(ini) != *written)
        __builtin_trap();

    // Exclude.ini
    const std::string exclude = ExclusionListPath(folder);
    fuzz::WriteBytes(exclude, data, size);
    const std::vector<std::string> words = ReadExclusionWords(folder);
    for (const auto& w : words)
        if (w.empty() || w.size() > kExclusionPieceLimit - 12 ||
            w.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            __builtin_trap();
    if (!WriteExclusionWords(folder, words) || ReadExclusionWords(folder) != words)
        __builtin_trap();

    // The page's list: each entry sorts strictly before the next, ignoring case, and the bulk
    // build agrees with adding one word at a time.
    std::vector<std::string> page;
    for (const auto& w : words) AddExclusionWord(page, w);
    if (SortedExclusionList(words) != page) __builtin_trap();
    for (std::size_t i = 1; i < page.size(); ++i) {
        std::vector<std::string> pair = {page[i]};
        if (!AddExclusionWord(pair, page[i - 1]) || pair.front() != page[i - 1]) __builtin_trap();
    }
    IsExcluded(bytes, words);
    return 0;
}
