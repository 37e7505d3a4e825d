// SPDX-License-Identifier: MIT
#include "core/update/WebGet.h"

#include <cstdio>
#include <limits>

namespace qp {

namespace {

// Must stay lower case, as ParseWebAddress lowers only the address before comparing.
constexpr std::string_view kHttpScheme = "http://";
constexpr char kUserAgent[] = "Quiplark";
constexpr int kMaxPort = 65535;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A byte that must not go into a request line or header: it would end the line or split it.
bool BreaksRequest(char c) {
    // As a signed char, a byte from 0x80 up would be negative and so fall below 0x20; the cast
    // lets such bytes through.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text as a C string sees it: up to its first NUL.
std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

}  // namespace

// Moves pos only on success, to just past the last digit; on failure the caller's pos is
// unchanged. A sign must be followed directly by a digit, so "+ 5" is refused.
std::optional<std::int32_t> ScanDecimal(std::string_view text, std::size_t& pos) {
    std::size_t i = pos;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || !IsDigit(text[i])) return std::nullopt;
    // Accumulated as a negative number, so the 64-bit minimum has room too.
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    bool clamped = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        // Digits after the limit are still consumed, so pos ends behind the whole number and the
        // next scan does not start inside it.
        if (clamped) continue;
        // Tests whether value * 10 - digit would pass the minimum before computing it. With value
        // at -922337203685477580, a digit 8 lands exactly on the minimum and is taken, while a 9
        // clamps.
        if (value < (kMin + digit) / 10) {
            clamped = true;
            continue;
        }
        value = value * 10 - digit;
    }
    std::int64_t result;
    if (clamped) {
        result = negative ? kMin : std::numeric_limits<std::int64_t>::max();
    } else if (negative) {
        result = value;
    } else {
        // The minimum has no positive counterpart in 64 bits, so 9223372036854775808 becomes the
        // maximum and is not negated.
        result = value == kMin ? std::numeric_limits<std::int64_t>::max() : -value;
    }
    pos = i;
    // Keeps the low 32 bits: 4294967297 gives 1, and a number clamped at the positive limit gives
    // -1.
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(result)));
}

std::optional<WebAddress> ParseWebAddress(std::string_view url) {
    if (url.size() < kHttpScheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < kHttpScheme.size(); ++i)
        if (Lower(url[i]) != kHttpScheme[i]) return std::nullopt;
    // The address goes into the request line as it stands, where a space would end it early and a
    // line break would start a new header.
    for (char c : url)
        if (BreaksRequest(c) || c == ' ') return std::nullopt;
    const std::string_view rest = url.substr(kHttpScheme.size());
    WebAddress a;
    // host keeps the port for the Host header, while hostName is the part to connect to:
    // "host:8080" gives the name "host" and port 8080. Without a slash, everything after the
    // scheme is the host.
    a.host = std::string(rest.substr(0, rest.find('/')));
    a.hostName = a.host;
    const std::size_t colon = a.host.rfind(':');
    if (colon != std::string::npos) {
        const std::string_view port = std::string_view(a.host).substr(colon + 1);
        int value = 0;
        for (char c : port) {
            if (!IsDigit(c)) return std::nullopt;
            value = value * 10 + (c - '0');
            // Tested at each digit, so value cannot overflow however long the port is; 65536 is
            // refused at its last digit.
            if (value > kMaxPort) return std::nullopt;
        }
        // A colon with nothing behind it is accepted and leaves the default port, but an explicit
        // 0 is refused.
        if (!port.empty()) {
            if (value == 0) return std::nullopt;
            a.port = static_cast<std::uint16_t>(value);
        }
        a.hostName = a.host.substr(0, colon);
    }
    if (a.hostName.empty()) return std::nullopt;
    return a;
}

std::string FormatExpires(const std::tm& t) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* day = t.tm_wday >= 0 && t.tm_wday < 7 ? kDays[t.tm_wday] : "???";
    const char* month = t.tm_mon >= 0 && t.tm_mon < 12 ? kMonths[t.tm_mon] : "???";
    char buf[64];
    // The year is widened before 1900 is added, so a large tm_year cannot overflow.
    std::snprintf(buf, sizeof buf, "%s %s %02d %02d:%02d:%02d %lld", day, month, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec, static_cast<long long>(t.tm_year) + 1900);
    return buf;
}

// One second after now, in local time. If the conversion fails the string is empty, and the
// request then carries an Expires header with no value.
std::string ExpiresAfter(std::time_t now) {
    const std::time_t later = now + 1;
    std::tm local{};
    if (!localtime_r(&later, &local)) return std::string();
    return FormatExpires(local);
}

// Inserts its arguments unchecked, so they must hold no line breaks; Fetch sees to that for the
// address and the contact before calling.
std::string ComposeRequest(std::string_view url, std::string_view host, std::string_view contact,
                           std::string_view expires) {
    std::string r;
    auto line = [&r](std::string_view a, std::string_view b = {}, std::string_view c = {}) {
        r.append(a).append(b).append(c).append("\r\n");
    };
    line("GET ", url, " HTTP/1.0");
    line("Host: ", host);
    line("From: ", contact);
    line("Accept: */*");
    line("Expires: ", expires);
    line("User-Agent: ", kUserAgent);
    line("Connection: close");
    // The empty line ends the header; without it the server would go on waiting for more header
    // lines.
    line("");
    return r;
}

std::string ReadReply(std::string_view received) {
    if (received.empty()) return kWebGetError;
    // "%*s %d": the first word skipped, then the status number.
    const std::string_view text = UpToNul(received);
    std::size_t pos = 0;
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    const std::size_t wordStart = pos;
    while (pos < text.size() && !IsSpace(text[pos])) ++pos;
    // "HTTP/1.0 200 OK" leaves pos behind the first word, and the scan then reads 200. The word
    // itself is not compared with anything, and a status other than 200 is an error.
    if (pos == wordStart) return kWebGetError;
    const std::optional<std::int32_t> status = ScanDecimal(text, pos);
    if (!status || *status != 200) return kWebGetError;
    const std::size_t n = received.size();
    if (n <= 4) return kWebGetError;
    // The header ends at the first blank line, CR LF CR LF or LF LF, looked for in front of
    // the last four bytes.
    for (std::size_t p = 0; p < n - 4; ++p) {
        // Since the search stops short of the end, a header with no body after it is not matched
        // and the reply counts as failed. A body is cut at its first NUL.
        if (received.compare(p, 4, "\r\n\r\n") == 0)
            return std::string(UpToNul(received.substr(p + 4)));
        if (received.compare(p, 2, "\n\n") == 0)
            return std::string(UpToNul(received.substr(p + 2)));
    }
    // A header that never ends is a reply cut short: there is no body to give.
    return kWebGetError;
}

// The contact is stored as given; Fetch checks it each time, before anything is sent.
CWebGet::CWebGet(IHttpTransport& transport, const IClock& clock, std::string contact,
                 std::chrono::milliseconds deadline)
    : transport_(transport), clock_(clock), contact_(std::move(contact)), deadline_(deadline) {}

WebGetResult CWebGet::Fetch(const std::string& url) {
    const std::optional<WebAddress> address = ParseWebAddress(url);
    if (!address) return {kWebGetError, false};
    // The contact goes into the From header, where a line break would add a header of its own.
    for (char c : contact_)
        if (BreaksRequest(c)) return {kWebGetError, false};
    const std::string request =
        ComposeRequest(url, address->host, contact_, ExpiresAfter(clock_.Now()));
    const TransportReply reply =
        transport_.Exchange(address->hostName, address->port, request, kMaxReplyBytes, deadline_);
    // Kept apart from the other failures so that RunUpdateCheck can end without a message or a
    // stored time.
    if (reply.status == TransportStatus::Interrupted) return {kWebGetError, true};
    if (reply.status != TransportStatus::Complete) return {kWebGetError, false};
    // Caps the text even if the transport returned more than it was asked for. A header that does
    // not end within the cap gives kWebGetError.
    return {ReadReply(std::string_view(reply.received).substr(0, kMaxReplyBytes)), false};
}

}  // namespace qp
