// SPDX-License-Identifier: MIT
#include "tests/support/EngineFixture.h"

#include <cstdlib>

namespace qp::test {

EngineTest::EngineTest() : engine(scripted.seam()) {
    if (const char* t = std::getenv("TMPDIR")) {
        hadTmp_ = true;
        savedTmp_ = t;
    }
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    if (const char* c = std::getenv("XDG_CACHE_HOME")) {
        hadCache_ = true;
        savedCache_ = c;
    }
    ::setenv("XDG_CACHE_HOME", (dir.path() + "/cache").c_str(), 1);
    engine.installFolder = dir.path();
    engine.random.Seed(12345);
}

EngineTest::~EngineTest() {
    if (hadTmp_) ::setenv("TMPDIR", savedTmp_.c_str(), 1);
    else ::unsetenv("TMPDIR");
    if (hadCache_) ::setenv("XDG_CACHE_HOME", savedCache_.c_str(), 1);
    else ::unsetenv("XDG_CACHE_HOME");
}

std::string EngineTest::CompileText(const std::string& name, const std::string& devText) {
    dir.write(name + ".dev", devText);
    const std::string dat = dir.file(name);
    auto r = engine.CompileDevFile(dir.file(name + ".dev"), dat);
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
