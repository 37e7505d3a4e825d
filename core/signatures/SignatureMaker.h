// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Mail signatures: a fresh cookie with the user's personal lines, written to the signature
// file in the format the settings name.

namespace qp {

class CCookieEngine;
struct Settings;

// The main window's side of a signature: it shows the cookie that went into it.
class ISignatureView {
public:
    virtual ~ISignatureView() = default;
    virtual void ShowCookieText(const std::string& text) = 0;
};

// Writes a new signature as the engine's settings say, with a cookie fetched by the signature
// request, and shows that cookie in `view` when there is one. Silent on every failure; returns
// true when the signature file was written.
bool MakeSignature(CCookieEngine& engine, ISignatureView* view);

// The signature file name for a newly picked format (0 Plain Text, 1 Rich Text Format,
// 2 HTML Format, 3 Fancy Text): an extension .txt, .rtf, .htm or .html (any case) becomes
// the format's own; any other name is returned unchanged.
std::string AdjustSignatureExtension(const std::string& path, int format);

// --- The parts MakeSignature is built from -------------------------------------------------

enum SignatureFormat : int {
    kSignaturePlain = 0,
    kSignatureRtf = 1,
    kSignatureHtml = 2,
    kSignatureFancy = 3,
};

inline constexpr char kRtfTemplateName[] = "tmplSign.rtf";
inline constexpr char kHtmlTemplateName[] = "tmplSign.htm";
inline constexpr char kCookiePlaceholder[] = "__COOKIE_MSG__";
inline constexpr char kPersonal1Placeholder[] = "__PERSONAL_MSG1__";
inline constexpr char kPersonal2Placeholder[] = "__PERSONAL_MSG2__";
inline constexpr char kMadeByPlaceholder[] = "__SIGN_QUIPLARK__";
// Templates are read in pieces of at most this many characters (a longer line arrives as
// several pieces, each tested for a placeholder on its own).
inline constexpr std::size_t kTemplatePieceLimit = 1023;
// A template larger than this is not read: it is not a signature template.
inline constexpr std::size_t kMaxTemplateBytes = 64u << 20;
// A signature larger than this is refused: a real one is a few kilobytes, and a template of
// personal-line placeholders could otherwise expand to gigabytes. Twice the largest template.
inline constexpr std::size_t kMaxSignatureBytes = 2 * kMaxTemplateBytes;
// Cookie placeholders after this many in one template give nothing, so that a template of
// nothing but placeholders cannot keep the program drawing cookies for minutes.
inline constexpr int kMaxCookiesPerSignature = 100;
// Fancy Text frames lines longer than this in several frame lines.
inline constexpr std::size_t kFancyLineLimit = 512;

// What the signature holds besides its cookies.
struct SignatureTexts {
    std::string personal1, personal2;
    bool madeBy = true;       // SignatureSignMadeBy
    bool bottomText = false;  // SignatureBottomText: personal lines after the cookie
};
SignatureTexts SignatureTextsOf(const Settings& s);

// The made-by lines: "(Get Witty Auto-Generated Signatures from SITE)\r\n", the HTML form
// with the address as a link.
std::string MadeByLine();
std::string MadeByHtmlLine();

// The Plain Text and Fancy Text signatures around one cookie (CR LF line ends).
std::string PlainSignature(std::string_view cookie, const SignatureTexts& texts);
std::string FancySignature(std::string_view cookie, const SignatureTexts& texts);

// The cookie text as the RTF and HTML templates take it: line feeds as paragraph ends
// ("\par\r\n", "<BR>\r\n"), CRs dropped, the format's special characters escaped ('\', '{',
// '}'; '&', '<', '>' and every space as "&nbsp;"). Beyond that, so that the text reads back
// the same in any reader: in RTF a tab is "\tab " and a byte above 127 is "\'hh" (or "\uN?"
// for the characters of a UTF-8 text); in HTML a character above 127 is a numeric character
// reference and a control character other than the tab is U+FFFD. Any bytes are accepted.
std::string RtfCookieText(std::string_view cookie);
std::string HtmlCookieText(std::string_view cookie);
// A personal line in RTF or HTML: as typed, so that markup in it works, except that the
// characters above 127 are escaped as above.
std::string RtfPersonalText(std::string_view line);
std::string HtmlPersonalText(std::string_view line);

// The built-in template of a template format: A (cookie first) when `bottomText`, else B.
std::string BuiltInTemplate(int format, bool bottomText);
// "<install folder>/tmplSign.rtf" or ".../tmplSign.htm"; "" for a format without a template.
std::string SignatureTemplatePath(const std::string& installFolder, int format);
// Deletes both template files (a missing one is fine), so the next signature builds them
// anew from the built-in templates.
void DeleteSignatureTemplates(const std::string& installFolder);

// Gives the next cookie (CR LF line ends) for a cookie placeholder; nullopt when none can be
// had.
using CookieSource = std::function<std::optional<std::string>()>;

// Why a template gave no signature.
enum class ExpandFailure {
    NoCookie,  // `next` had no cookie
    TooLarge,  // the signature would pass kMaxSignatureBytes
};

// Expands a template: each piece (at most kTemplatePieceLimit characters, ending after a
// LF) is copied with CR LF turned into LF, except that a piece beginning with a placeholder
// is replaced, whole, by what the placeholder stands for. Each cookie placeholder takes a new
// cookie from `next`, up to kMaxCookiesPerSignature. nullopt, with the reason in `why`, when
// `next` has no cookie or the signature would grow past `maxBytes` (it stops there, having
// held no more than that). Any bytes are accepted (NULs included).
std::optional<std::string> ExpandTemplate(std::string_view templ, int format,
                                          const SignatureTexts& texts, const CookieSource& next,
                                          ExpandFailure* why = nullptr,
                                          std::size_t maxBytes = kMaxSignatureBytes);

// Why a signature was or was not written.
enum class SignatureStatus {
    Written,
    UnknownFormat,  // SignatureDumpFormat is not 0..3
    NoCookie,       // no cookie could be fetched (or every draw held an excluded word)
    CannotCreate,   // the signature file cannot be made there (missing folder, a folder...)
    NoTemplate,     // the template cannot be read, is empty or is too large
    CannotWrite,    // writing or putting the file in place failed; the old file is kept
    TooLarge,       // the signature would be larger than kMaxSignatureBytes
    OutOfMemory,    // there was not memory enough to make it
    FolderRefuses,  // the folder takes no new file, and the file itself cannot be written
};
const char* SignatureStatusText(SignatureStatus status);

// The signature of the engine's settings, made as MakeSignature makes it but handed to
// `write` (which says whether it kept it) instead of being put in a file. Used for output
// that is not a file, such as standard output.
SignatureStatus ComposeSignature(CCookieEngine& engine, ISignatureView* view,
                                 const std::function<bool(const std::string&)>& write);

// MakeSignature with its reason, writing to `target`. The file is written beside its target
// and renamed over it, so a reader sees the old signature or the new one, never a part of
// one; a target that is a symbolic link has the file it leads to replaced. Where the folder
// takes no new file (no temporary can be made there) but the signature file exists and may
// be written, it is written in place instead. No allocation failure escapes: it gives
// OutOfMemory, with the old file kept.
SignatureStatus WriteSignature(CCookieEngine& engine, ISignatureView* view,
                               const std::string& target);

}  // namespace qp
