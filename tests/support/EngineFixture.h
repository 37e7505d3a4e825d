// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine/CookieEngine.h"
#include "tests/support/TestSupport.h"

namespace qp::test {

// A fresh engine on a scripted seam, with a temporary folder as install folder, as the
// system's temporary folder and (its "cache" folder) as the user's cache folder.
class EngineTest : public ::testing::Test {
protected:
    EngineTest();
    ~EngineTest() override;

    // Compiles `cookies` (each ended by a "%%" line) into dir/name; returns its path.
    std::string MakeCookieFile(const std::string& name, const std::vector<std::string>& cookies,
                               const std::string& tail = "");
    // Compiles Dev text as it stands into dir/name.
    std::string CompileText(const std::string& name, const std::string& devText);
    // "Cookie number n" texts, one per cookie.
    static std::vector<std::string> Numbered(int count);

    TempDir dir;
    ScriptedSeam scripted;
    CCookieEngine engine;

private:
    ScopedEnv env_;
};

}  // namespace qp::test
