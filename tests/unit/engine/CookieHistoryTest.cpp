// SPDX-License-Identifier: MIT
#include "core/engine/CookieHistory.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace qp {
namespace {

// Fills the ring with cookies 1..n of file 7 + cookie % 3.
CookieHistory Filled(std::uint32_t n) {
    CookieHistory h;
    for (std::uint32_t c = 1; c <= n; ++c) h.Push(c, static_cast<std::int32_t>(7 + c % 3));
    return h;
}

TEST(CookieHistory, PushMakesTheNewestAndStepsWalkBackAndForth) {
    CookieHistory h = Filled(5);
    EXPECT_EQ(h.position, 5u);
    EXPECT_EQ(h.newest, 5u);
    EXPECT_EQ(h.backCount, 5u);
    EXPECT_EQ(h.Current().cookie, 5u);
    EXPECT_EQ(h.Previous().cookie, 4u);
    EXPECT_EQ(h.Previous().file, 7 + 4 % 3);
    EXPECT_EQ(h.StepBack().cookie, 4u);
    EXPECT_EQ(h.StepBack().cookie, 3u);
    EXPECT_EQ(h.Following().cookie, 4u) << "looking ahead does not move";
    EXPECT_EQ(h.position, 3u);
    EXPECT_EQ(h.StepForward().cookie, 4u);
    EXPECT_EQ(h.newest, 5u) << "stepping leaves the newest where it was";
    // A push after stepping back continues from the current position, and becomes the newest.
    h.Push(99, 1);
    EXPECT_EQ(h.position, 5u);
    EXPECT_EQ(h.newest, 5u);
    EXPECT_EQ(h.Current().cookie, 99u);
    EXPECT_EQ(h.Previous().cookie, 4u);
}

TEST(CookieHistory, AFullRingKeepsTheLastFiftyAndTheBackCountStopsThere) {
    const std::uint32_t n = CookieHistory::kSize * 3 + 7;
    CookieHistory h = Filled(n);
    EXPECT_EQ(h.backCount, CookieHistory::kSize);
    for (std::uint32_t k = 1; k < CookieHistory::kSize; ++k)
        EXPECT_EQ(h.StepBack().cookie, n - k) << k;
    // One step further wraps onto the newest entry: the ring holds only kSize cookies.
    EXPECT_EQ(h.StepBack().cookie, n);
}

TEST(CookieHistory, RestartForgetsThePlaceButKeepsTheRing) {
    CookieHistory h = Filled(12);
    h.Restart();
    EXPECT_EQ(h.position, 0u);
    EXPECT_EQ(h.backCount, 0u);
    EXPECT_EQ(h.ring[12 % CookieHistory::kSize].cookie, 12u);
    h.Push(5, 0);
    EXPECT_EQ(h.backCount, 1u);
    EXPECT_EQ(h.ring[1].cookie, 5u);
}

}  // namespace
}  // namespace qp
