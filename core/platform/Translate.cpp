// SPDX-License-Identifier: MIT
#include "core/platform/Translate.h"

#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <utility>

#include "core/platform/FileSystem.h"
#include "core/platform/Layout.h"

namespace qp {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The locale name LC_MESSAGES takes from the environment, as setlocale reads it.
std::string MessagesLocaleName() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string value = Env(name);
        if (!value.empty()) return value;
    }
    return "";
}

// A catalogue larger than this is not read (ours are about a hundred kilobytes).
constexpr std::size_t kMaxCatalogueBytes = 16 << 20;

bool IsCLocale(const std::string& name) { return name.empty() || name == "C" || name == "POSIX"; }

// "de_DE.UTF-8@euro" -> "de_DE".
std::string WithoutCodeset(const std::string& name) { return name.substr(0, name.find_first_of(".@")); }

// The conversions of a printf format in argument order: (position, conversion letter with its
// length modifiers). "%%" takes no argument; a '*' width or precision takes an int.
bool Conversions(const char* format, std::vector<std::pair<int, std::string>>& out) {
    int next = 1;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        int position = 0;
        const char* q = p;
        while (*q >= '0' && *q <= '9') ++q;
        if (q != p && *q == '$') {
            position = std::atoi(p);
            p = q + 1;
        }
        while (*p && std::strchr("-+ #0'", *p)) ++p;
        auto number = [&] {
            if (*p == '*') {
                ++p;
                out.emplace_back(position ? -1 : next++, "*");
                return;
            }
            while (*p >= '0' && *p <= '9') ++p;
        };
        number();
        if (*p == '.') {
            ++p;
            number();
        }
        std::string type;
        while (*p && std::strchr("hlLqjzt", *p)) type += *p++;
        if (!*p || !std::strchr("diouxXeEfFgGaAcspn", *p)) return false;
        type += *p;
        out.emplace_back(position ? position : next++, type);
    }
    return true;
}

// Conversions, ordered by argument position.
bool SortedConversions(const char* format, std::vector<std::pair<int, std::string>>& out) {
    if (!Conversions(format, out)) return false;
    std::sort(out.begin(), out.end());
    return true;
}

}  // namespace

const char* Tr(const char* msgid) { return ::dgettext(kTextDomain, msgid); }

const char* TrC(const char* context, const char* msgid) {
    // A message with a context is stored as "context\004msgid".
    std::string key = std::string(context) + '\004' + msgid;
    const char* found = ::dgettext(kTextDomain, key.c_str());
    return found == key.c_str() ? msgid : found;
}

const char* TrN(const char* singular, const char* plural, unsigned long n) {
    return ::dngettext(kTextDomain, singular, plural, n);
}

const char* TrF(const char* format) {
    const char* translated = Tr(format);
    return translated == format || i18n::SameConversions(format, translated) ? translated : format;
}

const char* TrNF(const char* singular, const char* plural, unsigned long n) {
    const char* translated = TrN(singular, plural, n);
    if (translated == singular || translated == plural) return translated;
    // A plural form may leave the number out ("noch ein Keks"): it may read fewer arguments
    // than the English form, as long as those it reads are the same.
    return i18n::ReadsLeadingConversions(plural, translated) ? translated
                                                            : (n == 1 ? singular : plural);
}

namespace i18n {

bool SameConversions(const char* a, const char* b) {
    std::vector<std::pair<int, std::string>> x, y;
    return SortedConversions(a, x) && SortedConversions(b, y) && x == y;
}

bool ReadsLeadingConversions(const char* format, const char* other) {
    std::vector<std::pair<int, std::string>> x, y;
    return SortedConversions(format, x) && SortedConversions(other, y) && y.size() <= x.size() &&
           std::equal(y.begin(), y.end(), x.begin());
}

std::vector<std::string> UiLanguages() {
    const std::string locale = MessagesLocaleName();
    if (IsCLocale(locale)) return {};
    std::vector<std::string> wanted;
    const std::string list = Env("LANGUAGE");
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        if (end > start) wanted.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    if (wanted.empty()) wanted.push_back(locale);
    std::vector<std::string> out;
    const auto add = [&](const std::string& name) {
        // A language is named by letters, digits, '_' and '-' ("de", "pt_BR", "sr_RS"): a
        // broken entry ("../x", a stray space) is passed over, as it would name a path.
        const bool wellFormed = !name.empty() && name.size() <= 32 &&
                                std::all_of(name.begin(), name.end(), [](char c) {
                                    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                           (c >= '0' && c <= '9') || c == '_' || c == '-';
                                });
        if (wellFormed && !IsCLocale(name) && std::find(out.begin(), out.end(), name) == out.end())
            out.push_back(name);
    };
    for (const std::string& entry : wanted) {
        const std::string name = WithoutCodeset(entry);
        add(name);
        if (const std::size_t cut = name.find('_'); cut != std::string::npos) add(name.substr(0, cut));
    }
    return out;
}

std::string LocaleFolder() {
    const std::string program = layout::ProgramFolder();
    if (program.empty()) return "";
    if (fs::IsDirectory(program + "/locale")) return program + "/locale";
    // <prefix>/share/quiplark -> <prefix>/share/locale
    const std::string data = layout::ProgramDataFolder(program);
    const std::size_t slash = data.rfind('/');
    return slash == std::string::npos ? "" : data.substr(0, slash) + "/locale";
}

bool IsSoundCatalogue(const std::string& bytes) {
    const std::size_t size = bytes.size();
    if (size < 28) return false;
    const auto byte = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]));
    };
    const bool little = byte(0) == 0xde && byte(1) == 0x12 && byte(2) == 0x04 && byte(3) == 0x95;
    const bool big = byte(0) == 0x95 && byte(1) == 0x04 && byte(2) == 0x12 && byte(3) == 0xde;
    if (!little && !big) return false;
    const auto word = [&](std::size_t at, std::uint32_t& out) {
        if (at > size || size - at < 4) return false;
        out = little ? byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24
                     : byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        return true;
    };
    std::uint32_t revision = 0, count = 0, originals = 0, translations = 0, hashSize = 0, hashAt = 0;
    if (!word(4, revision) || !word(8, count) || !word(12, originals) || !word(16, translations) ||
        !word(20, hashSize) || !word(24, hashAt))
        return false;
    // Revision 0, or 1 without the tables of system-dependent strings (msgfmt writes those only
    // for texts with <inttypes.h> macros, which this program has none of).
    if (revision >> 16 != 0 || (revision & 0xffff) > 1) return false;
    if ((revision & 0xffff) == 1) {
        std::uint32_t segments = 0, strings = 0;
        if (!word(28, segments) || !word(36, strings) || segments != 0 || strings != 0) return false;
    }
    const std::uint64_t entries = count;
    if (originals > size || (size - originals) / 8 < entries) return false;
    if (translations > size || (size - translations) / 8 < entries) return false;
    for (std::uint64_t i = 0; i < entries; ++i) {
        for (std::uint32_t table : {originals, translations}) {
            std::uint32_t length = 0, offset = 0;
            if (!word(table + 8 * i, length) || !word(table + 8 * i + 4, offset)) return false;
            // The text and the NUL that ends it lie inside the file.
            if (offset >= size || size - offset <= length || bytes[offset + length] != '\0')
                return false;
        }
    }
    if (hashSize != 0) {
        if (hashAt > size || (size - hashAt) / 4 < hashSize) return false;
        for (std::uint64_t i = 0; i < hashSize; ++i) {
            std::uint32_t entry = 0;
            if (!word(hashAt + 4 * i, entry)) return false;
            // 0 is an empty slot; n names entry n - 1. An odd entry (a system-dependent string)
            // cannot be here without its tables.
            if (entry > count) return false;
        }
    }
    return true;
}

void InitTranslations(const std::string& localeFolder) {
    const std::vector<std::string> languages = UiLanguages();
    // Under C and POSIX every text is its English message id: nothing is looked up, and the
    // start-up reads no locale files.
    if (languages.empty()) return;
    std::string list;
    for (const std::string& language : languages) list += (list.empty() ? "" : ":") + language;
    if (!std::setlocale(LC_MESSAGES, "") && !languages.empty()) {
        // The environment names a locale that was never generated here. gettext ignores
        // $LANGUAGE under the C locale but not under C.UTF-8, which every glibc has, so the
        // user's languages are handed to it through $LANGUAGE.
        if (std::setlocale(LC_MESSAGES, "C.UTF-8")) ::setenv("LANGUAGE", list.c_str(), 1);
    } else if (const std::string given = Env("LANGUAGE"); !languages.empty() && !given.empty() && given != list) {
        // gettext reads $LANGUAGE itself: only the well-formed entries are left in it.
        ::setenv("LANGUAGE", list.c_str(), 1);
    }
    std::string folder = localeFolder.empty() ? LocaleFolder() : localeFolder;
    // gettext trusts its catalogues: one with a damaged table makes it read outside the file.
    // Every catalogue it may open for these languages is looked at first; when one is damaged,
    // the program speaks English.
    if (!folder.empty() && !languages.empty()) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            const std::string language = name.substr(0, name.find_first_of("_.@"));
            const bool wanted = std::any_of(languages.begin(), languages.end(), [&](const std::string& l) {
                return l.substr(0, l.find('_')) == language;
            });
            if (!wanted) continue;
            const std::string catalogue = entry.path().string() + "/LC_MESSAGES/" + kTextDomain + ".mo";
            const fs::BoundedRead read = fs::ReadFileBounded(catalogue, kMaxCatalogueBytes);
            if (read.result == fs::BoundedReadResult::Missing) continue;
            if (read.result != fs::BoundedReadResult::Ok || !i18n::IsSoundCatalogue(read.data)) {
                folder += "/-";  // no catalogue there
                break;
            }
        }
    }
    if (!folder.empty()) ::bindtextdomain(kTextDomain, folder.c_str());
    ::bind_textdomain_codeset(kTextDomain, "UTF-8");
}

}  // namespace i18n
}  // namespace qp
