// SPDX-License-Identifier: MIT
#include "core/update/WebGet.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/unit/update/ScriptedTransport.h"

namespace qp {
namespace {

using namespace std::string_literals;

// Covers fetching a text over HTTP, from the parts to the whole: scanning a number, splitting the
// address, formatting the Expires date, composing the request and reading the reply. CWebGet is
// then run with a fake clock and a scripted transport, so no connection is made and the exact
// request can be compared. Failures come back as the text kWebGetError, with a separate flag for
// an interruption by the end of the program. Dates are in local time, so tests that compare them
// first set TZ, which is shared by the whole process, and call tzset.
TEST(ScanDecimalTest, ReadsAsTheCLibraryScannerDoes) {
    // A number too large for 64 bits stops at the nearest limit, and its low 32 bits are kept. The
    // largest value, 0x7FFFFFFFFFFFFFFF, ends in FFFFFFFF, which is -1; the smallest,
    // 0x8000000000000000, ends in zeros, which gives 0.
    struct Case {
        std::string text;
        bool read;
        std::int32_t value;
        std::size_t end;  // where the position stops when a number is read
    } cases[] = {
        {"200", true, 200, 3},
        {"  \t\r\n 42 rest", true, 42, 8},
        {"+7", true, 7, 2},
        {"-1", true, -1, 2},
        {"007x", true, 7, 3},
        {"2147483647", true, 2147483647, 10},
        {"2147483648", true, INT32_MIN, 10},        // low 32 bits
        {"4294967496", true, 200, 10},              // 2^32 + 200, cut to 32 bits
        {"99999999999999999999999", true, -1, 23},  // clamped to 64 bits, then cut
        {"-99999999999999999999999", true, 0, 24},
        {"", false, 0, 0},
        {"   ", false, 0, 0},
        {"-", false, 0, 0},
        {"+ 1", false, 0, 0},
        {"x1", false, 0, 0},
    };
    for (const Case& c : cases) {
        // The position is both input and output: it moves past leading blanks, sign and digits on
        // success and stays where it was when no number is found, so a caller can tell how much
        // was used.
        std::size_t pos = 0;
        const auto v = ScanDecimal(c.text, pos);
        ASSERT_EQ(v.has_value(), c.read) << c.text;
        if (!c.read) {
            EXPECT_EQ(pos, 0u) << c.text;
            continue;
        }
        EXPECT_EQ(*v, c.value) << c.text;
        EXPECT_EQ(pos, c.end) << c.text;
    }
}

// `host` keeps the port as written, for the Host line, while `hostName` drops it, for the
// connection. A missing or empty port means 80; otherwise it must be all digits from 1 to 65535.
// Blanks, line ends and NUL are refused anywhere, because the address is copied into the request,
// where a CR LF would begin a header line of its own.
TEST(ParseWebAddressTest, HostPortAndRefusedAddresses) {
    struct Case {
        std::string url;
        bool ok;
        std::string host, name;
        std::uint16_t port;
    } cases[] = {
        {"http://www.nookware.example/quiplark/AutoUpdate/AutoUpdateID.txt", true,
         "www.nookware.example", "www.nookware.example", 80},
        {"http://127.0.0.1:8080/quiplark/AutoUpdate/AutoUpdateID.txt", true, "127.0.0.1:8080",
         "127.0.0.1", 8080},
        {"HTTP://Example.ORG/x", true, "Example.ORG", "Example.ORG", 80},
        {"http://host", true, "host", "host", 80},
        {"http://host:/x", true, "host:", "host", 80},
        {"http://host:65535/", true, "host:65535", "host", 65535},
        {"http://host:65536/", false, "", "", 0},
        {"http://host:0/", false, "", "", 0},
        {"http://host:8o/", false, "", "", 0},
        {"http:///path", false, "", "", 0},
        {"http://:80/path", false, "", "", 0},
        {"https://host/secure", false, "", "", 0},
        {"ftp://host/file", false, "", "", 0},
        {"http:/", false, "", "", 0},
        {"", false, "", "", 0},
        {"http://host/a b", false, "", "", 0},
        {"http://host/x\r\nX-Injected: 1", false, "", "", 0},
        {"http://ho\0st/x"s, false, "", "", 0},
    };
    for (const Case& c : cases) {
        const auto a = ParseWebAddress(c.url);
        ASSERT_EQ(a.has_value(), c.ok) << c.url;
        if (!c.ok) continue;
        EXPECT_EQ(a->host, c.host) << c.url;
        EXPECT_EQ(a->hostName, c.name) << c.url;
        EXPECT_EQ(a->port, c.port) << c.url;
    }
}

// Takes the usual year but the month from 0 and the weekday from Sunday = 0, as std::tm does.
// Nothing is normalised, so a month of 12 or a weekday of 7 reaches the formatter unchanged.
std::tm Tm(int year, int mon, int mday, int wday, int hour, int min, int sec) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = mon;
    t.tm_mday = mday;
    t.tm_wday = wday;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    return t;
}

TEST(ExpiresTest, ClassicCalendarFormWithTwoDigitDays) {
    struct Case {
        std::tm t;
        const char* want;
    } cases[] = {
        {Tm(2026, 11, 18, 5, 22, 14, 40), "Fri Dec 18 22:14:40 2026"},
        {Tm(2027, 0, 3, 0, 7, 5, 9), "Sun Jan 03 07:05:09 2027"},  // leading zeros
        {Tm(1999, 1, 28, 0, 0, 0, 0), "Sun Feb 28 00:00:00 1999"},
        {Tm(2030, 6, 1, 1, 23, 59, 60), "Mon Jul 01 23:59:60 2030"},  // a leap second
        {Tm(2030, 12, 1, 7, 0, 0, 0), "??? ??? 01 00:00:00 2030"},    // names out of range
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatExpires(c.t), c.want);
        if (c.t.tm_mon < 12) {
            // Weekday 3, month 3, day 2, time 8 and year 4 make 20 characters, and the four blanks
            // between them bring it to 24.
            EXPECT_EQ(FormatExpires(c.t).size(), 24u);
        }
    }
}

TEST(ExpiresTest, IsOneSecondLaterInLocalTime) {
    const char* old = std::getenv("TZ");
    // Copied at once, because the setenv calls below may invalidate what getenv returned.
    // Afterwards `old` serves only to tell whether TZ was set at all, so that an unset variable is
    // not restored as an empty one.
    const std::string saved = old ? old : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The input is one second before noon UTC, so the added second also carries through minutes
    // and hours: 11:59:59 becomes 12:00:00.
    EXPECT_EQ(ExpiresAfter(1797595199), "Fri Dec 18 12:00:00 2026");
    ::setenv("TZ", "EET-2", 1);  // two hours east of UTC
    ::tzset();
    // In a POSIX TZ string the sign counts westwards, so "EET-2" is ahead of UTC and the same
    // instant reads 14:00:00.
    EXPECT_EQ(ExpiresAfter(1797595199), "Fri Dec 18 14:00:00 2026");
    if (old) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

// Compares the whole request, so a change of order, spelling or line end shows up. The request
// line carries the full address, not just its path, and the last empty CR LF ends the header.
TEST(ComposeRequestTest, LinesInTheirOrderEachEndedByCrLf) {
    EXPECT_EQ(
        ComposeRequest("http://127.0.0.1:8080/quiplark/AutoUpdate/AutoUpdateID.txt",
                       "127.0.0.1:8080", "updates@nookware.example", "Fri Dec 18 22:14:40 2026"),
        "GET http://127.0.0.1:8080/quiplark/AutoUpdate/AutoUpdateID.txt HTTP/1.0\r\n"
        "Host: 127.0.0.1:8080\r\n"
        "From: updates@nookware.example\r\n"
        "Accept: */*\r\n"
        "Expires: Fri Dec 18 22:14:40 2026\r\n"
        "User-Agent: Quiplark\r\n"
        "Connection: close\r\n"
        "\r\n");
}

// The first word is skipped whatever it says, and the number after it must be exactly 200; "200OK"
// passes because scanning stops at the O. The body starts after the earliest blank line, LF LF or
// CR LF CR LF, and ends at the first NUL. As for the last four bytes: "HTTP/1.0 200 OK" is 15
// bytes long, so with "\n\nab" behind it the total is 19 and only positions below 15 are searched,
// which misses the LF LF at 15. One more byte of body brings it within reach.
TEST(ReadReplyTest, BodyOrError) {
    const std::string error = kWebGetError;
    struct Case {
        const char* name;
        std::string received;
        std::string want;
    } cases[] = {
        {"well-formed", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n1 2 6 182\nx\n",
         "1 2 6 182\nx\n"},
        {"LF-only header", "HTTP/1.1 200 OK\nServer: x\n\nbody", "body"},
        {"blank line at once", "HTTP/1.0 200\r\n\r\nabc", "abc"},
        {"first blank line wins", "HTTP/1.0 200 OK\r\n\r\nA\r\n\r\nB", "A\r\n\r\nB"},
        {"LF LF before CR LF CR LF", "HTTP/1.0 200 OK\n\nA\r\n\r\nB", "A\r\n\r\nB"},
        {"status with blanks around", "  HTTP/1.0   200OK\r\n\r\nbody", "body"},
        {"body cut at NUL", "HTTP/1.0 200 OK\r\n\r\n1 2 7 0\0junk"s, "1 2 7 0"},
        {"not found", "HTTP/1.0 404 Not Found\r\n\r\n1 9 9 9\n", error},
        {"redirect", "HTTP/1.0 301 Moved\r\nLocation: x\r\n\r\n", error},
        {"status 2000", "HTTP/1.0 2000 OK\r\n\r\nbody", error},
        {"no status number", "HTTP/1.0 OK\r\n\r\nbody", error},
        {"one word only", "HTTP/1.0", error},
        {"nothing", "", error},
        {"blanks only", " \r\n ", error},
        {"NUL before the status", "HTTP/1.0\0 200 OK\r\n\r\nbody"s, error},
        {"shortest status", "x 200", error},  // no room for the header's end
        {"no blank line", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n", error},
        // The header's end is looked for in front of the last four bytes only.
        {"blank line in the last four bytes", "HTTP/1.0 200 OK\r\n\r\n", error},
        {"LF LF in the last four bytes", "HTTP/1.0 200 OK\n\nab", error},
        {"LF LF just in front", "HTTP/1.0 200 OK\n\nabc", "abc"},
        {"binary junk", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, error},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadReply(c.received), c.want) << c.name;
}

TEST(ReadReplyTest, SurvivesAnyBytes) {
    // Every reply of up to three bytes over a small alphabet, and long random ones.
    const std::string alphabet = "\0\r\n 2H0"s;
    std::string s;
    // Seven characters in three places give 343 strings. None can hold a word, a blank and a
    // three-digit status, so every one has to come back as the error text.
    for (char a : alphabet)
        for (char b : alphabet)
            for (char c : alphabet) {
                s = {a, b, c};
                EXPECT_EQ(ReadReply(s), kWebGetError);
            }
    // A fixed seed makes each run use the same bytes, so a failure can be repeated.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 200; ++round) {
        // The good status line lets the random bytes reach the search for the blank line; without
        // it nearly all rounds would end at the status check.
        std::string junk = "HTTP/1.0 200 OK\r\n";
        for (int i = 0; i < 300; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The top byte is used because the low bits of such a generator repeat after short
            // periods.
            junk += static_cast<char>(seed >> 24);
        }
        const std::string body = ReadReply(junk);
        // Holds for both results: a body is a part of the 317 bytes received, and the error text
        // is shorter than that.
        EXPECT_LE(body.size(), junk.size());
    }
}

class WebGetTest : public ::testing::Test {
protected:
    test::FakeClock clock;
    test::ScriptedTransport transport;
};

// The port goes to the transport as a number and also stays in the Host line, while the host name
// is passed without it. The deadline of 1234 ms is an odd value chosen to show that the
// constructor's argument arrives unchanged.
TEST_F(WebGetTest, SendsTheRequestToTheAddressHostAndPort) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    clock.now = 1797595199;
    transport.reply = {TransportStatus::Complete, "HTTP/1.0 200 OK\r\n\r\n1 2 6 181\n"};
    CWebGet web(transport, clock, "me@example.org", std::chrono::milliseconds(1234));
    EXPECT_EQ(web.Get("http://localhost:8931/quiplark/AutoUpdate/AutoUpdateID.txt"), "1 2 6 181\n");
    ASSERT_EQ(transport.calls.size(), 1u);
    const auto& call = transport.calls[0];
    EXPECT_EQ(call.host, "localhost");
    EXPECT_EQ(call.port, 8931);
    EXPECT_EQ(call.maxReceive, kMaxReplyBytes);
    EXPECT_EQ(call.deadline, std::chrono::milliseconds(1234));
    EXPECT_EQ(call.request,
              "GET http://localhost:8931/quiplark/AutoUpdate/AutoUpdateID.txt HTTP/1.0\r\n"
              "Host: localhost:8931\r\nFrom: me@example.org\r\nAccept: */*\r\n"
              "Expires: Fri Dec 18 12:00:00 2026\r\nUser-Agent: Quiplark\r\n"
              "Connection: close\r\n\r\n");
    ::unsetenv("TZ");
    ::tzset();
}

// The status decides before the text is looked at, so a complete reply with a newer version does
// not help. The flag matters to the update check, which asks the user after a failure but ends
// silently after an interruption.
TEST_F(WebGetTest, EveryFailureIsErrorAndOnlyTheEndOfTheProgramIsInterrupted) {
    struct Case {
        TransportStatus status;
        bool interrupted;
    } cases[] = {
        {TransportStatus::ResolveFailed, false},
        {TransportStatus::ConnectFailed, false},
        {TransportStatus::TimedOut, false},
        {TransportStatus::Interrupted, true},
    };
    for (const Case& c : cases) {
        // Even with a good reply received: a timed-out exchange is not trusted.
        transport.reply = {c.status, "HTTP/1.0 200 OK\r\n\r\n1 3 0 0\n"};
        CWebGet web(transport, clock, "me@example.org");
        const WebGetResult r = web.Fetch("http://host/x");
        EXPECT_EQ(r.text, kWebGetError);
        EXPECT_EQ(r.interrupted, c.interrupted);
    }
}

// The contact is checked like the address, since it is written into the From line: a CR LF in it
// would add a header, and the control character 0x7F is refused as well. Both checks come before
// the transport is called, so its list of calls stays empty over all four cases.
TEST_F(WebGetTest, BadAddressOrContactNeverReachesTheNetwork) {
    for (const auto& [url, contact] : std::vector<std::pair<std::string, std::string>>{
             {"https://host/x", "me@example.org"},
             {"gopher://host/x", "me@example.org"},
             {"http://host/x", "me@example.org\r\nX-Evil: 1"},
             {"http://host/x", "me\x7f"}}) {
        CWebGet web(transport, clock, contact);
        EXPECT_EQ(web.Get(url), kWebGetError) << url;
    }
    EXPECT_TRUE(transport.calls.empty());
}

// The limit counts the whole reply, header included. Of the 50,029 bytes offered, 19 belong to the
// status line and the blank line, so the body is the limit less 19. A reply that is cut short is
// still used, and the version line at its start survives.
TEST_F(WebGetTest, ReadsNoMoreThanTheLimitEvenWhenGivenMore) {
    std::string big = "HTTP/1.0 200 OK\r\n\r\n1 2 6 182\n";
    big += std::string(50'000, 'x');
    transport.reply = {TransportStatus::Complete, big};
    CWebGet web(transport, clock, "me@example.org");
    const std::string body = web.Get("http://host/x");
    EXPECT_EQ(body.size(), kMaxReplyBytes - std::string("HTTP/1.0 200 OK\r\n\r\n").size());
    EXPECT_EQ(body.substr(0, 10), "1 2 6 182\n");
}

}  // namespace
}  // namespace qp
