// SPDX-License-Identifier: MIT
// Any bytes as a signature template and as the cookie that goes into it: the expansion must
// give a defined signature, draw no more cookies than its limit, and the converted cookie
// must carry no markup of its own (no unescaped brace in RTF, no tag but <BR> in HTML, no
// byte above 127 in either), whatever the cookie holds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/signatures/SignatureMaker.h"
#include "tests/fuzz/FuzzSeam.h"

namespace {

void CheckRtf(std::string_view rtf) {
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        const auto c = static_cast<unsigned char>(rtf[i]);
        if (c >= 0x80 || c == '{' || c == '}') __builtin_trap();
        if (c == '\\') {
            if (++i == rtf.size()) __builtin_trap();  // a lone backslash at the end
        }
    }
}

void CheckHtml(std::string_view html) {
    for (std::size_t i = 0; i < html.size(); ++i) {
        const auto c = static_cast<unsigned char>(html[i]);
        if (c >= 0x80 || c == ' ' || c == '>') __builtin_trap();
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') __builtin_trap();
        if (c == '<') {
            if (html.substr(i, 4) != "<BR>") __builtin_trap();
            i += 3;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qp::fuzz::InitTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qp;
    if (size < 1) return 0;
    const std::uint8_t flags = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    // The template, then after the first NUL NUL (if any) the cookie.
    const std::size_t split = rest.find(std::string_view("\0\0", 2));
    const std::string_view templ = rest.substr(0, split);
    const std::string cookie(split == std::string_view::npos ? std::string_view()
                                                             : rest.substr(split + 2));

    SignatureTexts texts;
    texts.personal1 = std::string(cookie.substr(0, cookie.size() / 2));
    texts.personal2 = (flags & 4) ? "" : "second line";
    texts.madeBy = (flags & 2) != 0;
    texts.bottomText = (flags & 8) != 0;
    const int format = (flags & 1) ? kSignatureRtf : kSignatureHtml;

    int drawn = 0;
    auto out = ExpandTemplate(templ, format, texts, [&]() {
        ++drawn;
        if ((flags & 16) && drawn == 2) return std::optional<std::string>();
        return std::optional<std::string>(cookie);
    });
    if (drawn > kMaxCookiesPerSignature) __builtin_trap();
    if (!out && !((flags & 16) && drawn == 2)) __builtin_trap();

    CheckRtf(RtfCookieText(cookie));
    CheckHtml(HtmlCookieText(cookie));
    (void)RtfPersonalText(cookie);
    (void)HtmlPersonalText(cookie);

    (void)FancySignature(cookie, texts);
    (void)PlainSignature(cookie, texts);
    return 0;
}
