// SPDX-License-Identifier: MIT
#include "tests/support/EngineFixture.h"

#include <cstdlib>

namespace qp::test {

// Gives each engine test its own folder, environment and random seed, and gets cookie files by
// writing Dev text there and running the engine's own compiler on it. The environment member is
// declared last and so destroyed first: the variables are put back before the folder they point to
// is removed.
EngineTest::EngineTest() : engine(scripted.seam()) {
    env_.Set("TMPDIR", dir.path());
    env_.Set("XDG_CACHE_HOME", dir.path() + "/cache");
    engine.installFolder = dir.path();
    engine.random.Seed(12345);
}

EngineTest::~EngineTest() = default;

std::string EngineTest::CompileText(const std::string& name, const std::string& devText) {
    dir.write(name + ".dev", devText);
    const std::string dat = dir.file(name);
    auto r = engine.CompileDevFile(dir.file(name + ".dev"), dat);
    // EXPECT, not ASSERT: a failed compile marks the test as failed, but the path is still
    // returned.
    EXPECT_EQ(r.status, CCookieEngine::CompileStatus::Ok) << name;
    return dat;
}

std::string EngineTest::MakeCookieFile(const std::string& name, const std::vector<std::string>& cookies,
                                       const std::string& tail) {
    return CompileText(name, DevText(cookies) + tail);
}

std::vector<std::string> EngineTest::Numbered(int count) {
    std::vector<std::string> v;
    for (int i = 0; i < count; ++i) v.push_back("Cookie number " + std::to_string(i) + "\n");
    return v;
}

}  // namespace qp::test
