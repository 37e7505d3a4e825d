// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine/CookieEngine.h"
#include "core/platform/FileSystem.h"
#include "core/search/SearchEngine.h"
#include "tests/support/EngineFixture.h"

namespace qp::test {

// A cookie named by its file and 0-based number, as a run reports it.
struct Place {
    std::int32_t file = 0;
    std::uint32_t cookie = 0;
    bool operator==(const Place&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Place& p) {
    return os << "(" << p.file << "," << p.cookie << ")";
}

// Names the two sources of a test run over both.
inline std::string SourceName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Speedup" : "Blocks";
}

// An engine with a search engine on it, and ways to make cookie files with or without speedup
// files.
class SearchTest : public EngineTest {
protected:
    SearchTest() : search(engine) {}

    // Compiles `cookies` into dir/name and, when `speedup`, builds its speedup file.
    std::string Make(const std::string& name, const std::vector<std::string>& cookies,
                     bool speedup = false) {
        const std::string dat = MakeCookieFile(name, cookies);
        if (speedup) BuildSpeedup(dat);
        return dat;
    }

    void BuildSpeedup(const std::string& dat) {
        format::Header h;
        ASSERT_EQ(format::ReadHeader(dat, h), format::HeaderStatus::Ok);
        engine.current.currentPath = dat;
        engine.work.outputPath = fs::CompanionPath(dat, ".idx");
        ASSERT_TRUE(engine.BuildSpeedupFile(h.count));
        const auto st = fs::Status(engine.work.outputPath);
        ASSERT_TRUE(st && st->size >= CCookieEngine::kMinSpeedupSize)
            << "a speedup file below 1000 bytes would be deleted at the first opening: " << dat;
        scripted.messages.shown.clear();
    }

    std::vector<Place> FindAllPlaces(const std::string& query, SearchMode mode) {
        search.SetMode(mode);
        search.SetQueryText(query);
        search.FindAll();
        std::vector<Place> out;
        for (const auto& h : search.Hits())
            out.push_back({h.file, static_cast<std::uint32_t>(h.cookie)});
        return out;
    }

    // Find Next until the archive is exhausted, stepping past each find as the search cycle
    // does; `limit` guards against a run that never ends.
    std::vector<Place> FindNextPlaces(const std::string& query, SearchMode mode,
                                      std::size_t limit = 100000) {
        search.SetMode(mode);
        search.SetQueryText(query);
        std::vector<Place> out;
        for (std::size_t runs = 0; runs < limit; ++runs) {
            const FindOutcome o = search.FindNext();
            if (o == FindOutcome::Exhausted) return out;
            if (o == FindOutcome::Stopped) continue;
            out.push_back({engine.search.searchFile, engine.search.searchCookie});
            search.AdvancePosition();
        }
        ADD_FAILURE() << "Find Next did not come to the end of the archive";
        return out;
    }

    CSearchEngine search;
};

}  // namespace qp::test
