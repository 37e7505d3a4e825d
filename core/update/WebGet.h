// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "core/platform/HttpTransport.h"
#include "core/platform/Seam.h"

// One HTTP/1.0 GET of a small text file: the request is composed and the reply read here;
// the connection itself goes through IHttpTransport.

namespace qp {

// What a failed fetch returns in place of a body.
inline constexpr char kWebGetError[] = "error";
// The most of a reply that is read; the version file is a few hundred bytes.
inline constexpr std::size_t kMaxReplyBytes = 20'000;
// Name resolution, connecting, sending and receiving together: a server that does not
// answer must not keep the program waiting longer than this.
inline constexpr std::chrono::milliseconds kWebGetDeadline{10'000};
inline constexpr std::uint16_t kHttpPort = 80;

// The "%d" conversion of the C library's scanners at `pos` in `text`: skips white space,
// takes an optional sign and at least one decimal digit, and moves `pos` behind them.
// Nothing (and `pos` unchanged) when no digit follows. A value beyond 32 bits is first
// clamped to 64 bits and then cut to its low 32 bits, as the C library stores it.
std::optional<std::int32_t> ScanDecimal(std::string_view text, std::size_t& pos);

// Where a request goes, taken from an "http://host[:port]/path" address.
struct WebAddress {
    std::string host;      // the address's host part as written, port included (Host header)
    std::string hostName;  // the name or IPv4 address to resolve
    std::uint16_t port = kHttpPort;
};

// Reads the host part of `url`: the text after "http://" (any letter case) up to the next
// slash. An explicit ":port" (1..65535) is honoured; an empty one means port 80. Nothing for
// an address that is not http, has no host, a bad port, or holds blanks or control
// characters (which would break the request line).
std::optional<WebAddress> ParseWebAddress(std::string_view url);

// The Expires value: `local` in the classic 24-character calendar form
// "Www Mmm dd hh:mm:ss yyyy", the day of the month with a leading zero. Fields out of range
// (a weekday or month beyond the names) give "???" for that name, never a read outside.
std::string FormatExpires(const std::tm& local);
// The same for the local time of `now` plus one second.
std::string ExpiresAfter(std::time_t now);

// The request, each line ended by CR LF: the GET line with `url` as written, Host, From
// (`contact`), Accept, Expires, User-Agent "Quiplark", Connection close, and the empty line.
std::string ComposeRequest(std::string_view url, std::string_view host, std::string_view contact,
                           std::string_view expires);

// The body of a received reply, or "error". Reads the status as the second word of the
// reply ("HTTP/1.0 200 OK"); anything but 200, a reply of 4 bytes or fewer, or one without
// the blank line that ends the header (CR LF CR LF or LF LF) is "error". The body is the
// text behind that blank line, up to its first NUL byte. Any bytes are accepted.
std::string ReadReply(std::string_view received);

// A fetch: the text, and whether it ended because the program is ending (then the text is
// "error" and nobody needs to be told).
struct WebGetResult {
    std::string text;
    bool interrupted = false;
};

class CWebGet {
public:
    // `contact` goes into the From header; `deadline` bounds the whole exchange.
    CWebGet(IHttpTransport& transport, const IClock& clock, std::string contact,
            std::chrono::milliseconds deadline = kWebGetDeadline);
    // Performs one GET of `url` and returns the body of a successful reply, or "error" when
    // anything fails: a bad address or contact, no address for the host, no connection, the
    // deadline, a status other than 200, a reply without its header's end.
    WebGetResult Fetch(const std::string& url);
    std::string Get(const std::string& url) { return Fetch(url).text; }

private:
    IHttpTransport& transport_;
    const IClock& clock_;
    std::string contact_;
    std::chrono::milliseconds deadline_;
};

}  // namespace qp
