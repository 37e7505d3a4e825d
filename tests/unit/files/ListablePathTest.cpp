// SPDX-License-Identifier: MIT
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/CookieFileList.h"

namespace qp {
namespace {

// A path of exactly `bytes` bytes.
std::string PathOf(std::size_t bytes) {
    // The slash and ".dat" take 5 bytes, so 509 gives 504 times "p". The argument must be at least
    // 5, because the unsigned subtraction would wrap around below that.
    return "/" + std::string(bytes - 5, 'p') + ".dat";
}

TEST(ListablePathTest, RefusesWhatCookiesIniCannotGiveBack) {
    struct Case {
        const char* what;
        std::string path;
        std::optional<std::string> reason;
    } cases[] = {
        {"plain path", "/home/me/cookies/Mine.dat", std::nullopt},
        {"blanks and non-ASCII bytes", "/home/me/my cookies/Caf\xc3\xa9 \xe9.dat", std::nullopt},
        {"the longest line the reader takes whole", PathOf(kMaxListedPathLength), std::nullopt},
        {"equals sign", "/home/me/a=b.dat", "it holds an equals sign (=)."},
        {"LF", "/home/me/two\nlines.dat", "it holds a line break."},
        {"CR", "/home/me/two\rlines.dat", "it holds a line break."},
        {"one byte too long", PathOf(kMaxListedPathLength + 1), "it is longer than 509 bytes."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WhyNotListable(c.path), c.reason) << c.what;
        // What is accepted comes back from its line as it went in.
        if (!c.reason) {
            // The line is built by hand in the list's written form, which ties the verdict to the
            // reader itself. At the limit, 509 bytes and " =1" fill one 512-character piece, and
            // the CR LF left over gives no entry.
            EXPECT_EQ(ParseCookieList(c.path + " =1\r\n"), std::vector<std::string>{c.path})
                << c.what;
        }
    }
    // The refused kinds really would not come back.
    EXPECT_NE(ParseCookieList("/home/me/a=b.dat =1\r\n"),
              std::vector<std::string>{"/home/me/a=b.dat"});
    // With 510 bytes the first piece ends right after the "=", and the "1" left over becomes a
    // second entry.
    EXPECT_NE(ParseCookieList(PathOf(kMaxListedPathLength + 1) + " =1\r\n"),
              std::vector<std::string>{PathOf(kMaxListedPathLength + 1)});
}

}  // namespace
}  // namespace qp
