// SPDX-License-Identifier: MIT
#include "core/platform/Format.h"

#include <string>

#include <gtest/gtest.h>

namespace qp {
namespace {

// Checks that Format fills in conversions as printf does, and takes a std::string of no or many
// characters where %s stands.
TEST(Format, FillsInAsPrintfDoesAndTakesStrings) {
    // Over 600 characters long, so a result cut to a small buffer would differ.
    const std::string path = "/home/u/" + std::string(600, 'x') + ".dat";
    EXPECT_EQ(Format("Update tag info for\r\n%s ?", path), "Update tag info for\r\n" + path + " ?");
    EXPECT_EQ(Format("%d KB", 12), "12 KB");
    EXPECT_EQ(Format("%s, cookie %lu of %d", std::string("a.dat"), 7ul, 9), "a.dat, cookie 7 of 9");
    EXPECT_EQ(Format("%s", "literal"), "literal");
    EXPECT_EQ(Format("%s", std::string()), "");
    EXPECT_EQ(Format("%d %%", 100), "100 %");
}

}  // namespace
}  // namespace qp
