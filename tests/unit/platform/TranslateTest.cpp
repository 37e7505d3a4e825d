// SPDX-License-Identifier: MIT
#include "core/platform/Translate.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace qp {
namespace {

using test::ScopedEnv;
using test::TempDir;

// The locale variables a test sets, all put back afterwards, and LC_MESSAGES back to C.
struct LocaleEnv {
    // A member is destroyed after the destructor's body has run, so the locale goes back to C
    // first and the variables follow.
    ScopedEnv env;
    explicit LocaleEnv(const char* language, const char* lang, const char* lcAll = nullptr,
                       const char* lcMessages = nullptr) {
        // All four go through Set even where a case gives null, so that no case rests on the
        // variables of the machine running it.
        env.Set("LANGUAGE", language);
        env.Set("LANG", lang);
        env.Set("LC_ALL", lcAll);
        env.Set("LC_MESSAGES", lcMessages);
    }
    // setlocale acts on the whole process, and putting the variables back does not undo it: the
    // next test would start in this one's language.
    ~LocaleEnv() { std::setlocale(LC_MESSAGES, "C"); }
};

// The expected list runs from the closest match to the widest. Codeset and modifier are dropped,
// so "ru_RU.UTF-8@euro" gives ru_RU, then ru. Entries of LANGUAGE are taken as they stand and
// replace what LANG would give: "ru:de_AT:de" beside de_DE.UTF-8 adds no de_DE. C.UTF-8 lets
// LANGUAGE count, unlike plain C or POSIX.
TEST(UiLanguages, FollowTheVariablesAsGettextDoes) {
    struct Case {
        const char *language, *lang, *lcAll, *lcMessages;
        std::vector<std::string> want;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, {}},
        {nullptr, "C", nullptr, nullptr, {}},
        {"de", "C", nullptr, nullptr, {}},                // LANGUAGE counts only beside a locale
        {"de", "POSIX", nullptr, nullptr, {}},
        {nullptr, "de_DE.UTF-8", nullptr, nullptr, {"de_DE", "de"}},
        {nullptr, "ru_RU.UTF-8@euro", nullptr, nullptr, {"ru_RU", "ru"}},
        {nullptr, "en_US.UTF-8", "fr_CA.UTF-8", nullptr, {"fr_CA", "fr"}},  // LC_ALL first
        {nullptr, "en_US.UTF-8", nullptr, "es_ES.UTF-8", {"es_ES", "es"}},   // then LC_MESSAGES
        {nullptr, "de_DE.UTF-8", "C", nullptr, {}},
        {"ru:de_AT:de", "de_DE.UTF-8", nullptr, nullptr, {"ru", "de_AT", "de"}},
        {"::fr::", "C.UTF-8", nullptr, nullptr, {"fr"}},
        {"", "es_MX.UTF-8", nullptr, nullptr, {"es_MX", "es"}},
        {"../../tmp/x:de", "C.UTF-8", nullptr, nullptr, {"de"}},  // broken entries are passed over
        {nullptr, "de DE", nullptr, nullptr, {}},
        {nullptr, "/tmp/x", nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        LocaleEnv env(c.language, c.lang, c.lcAll, c.lcMessages);
        // A null char pointer must not be streamed, so "-" is shown in its place.
        EXPECT_EQ(i18n::UiLanguages(), c.want)
            << (c.language ? c.language : "-") << " / " << (c.lang ? c.lang : "-");
    }
}

// What must agree is the type read for each argument, by its position: "%2$d : %1$s" still reads a
// string first and an int second. Flags, width and precision do not matter, so "%-8s" matches
// "%s", but the length does: "%ld" and "%d" read different types. "%%" reads nothing.
TEST(SameConversions, ComparesWhatAFormatReads) {
    struct Case {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"%s: %d cookies", "%s : %d Kekse", true},
        {"%s: %d", "%2$d : %1$s", true},    // a translation may move its arguments
        {"%s: %d", "%d: %s", false},        // but not change their types
        {"%s of %s", "%s", false},          // nor drop one
        {"%ld left", "%d left", false},
        {"100%% done", "100 %% fertig", true},
        {"%-8s|%5.2f", "%s|%f", true},
        {"%*d", "%d", false},               // '*' takes an argument of its own
        {"no format", "kein Format", true},
        {"%s", "%y", false},                // not a conversion
        {"%s", "%", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(i18n::SameConversions(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

// A catalogue in <dir>/locale/<lang>/LC_MESSAGES/quiplark.mo made by msgfmt from `po`.
void WriteCatalogue(const TempDir& dir, const std::string& lang, const std::string& po) {
    // A failed ASSERT returns from this function alone, which must therefore return void; the
    // calling test carries on.
    ASSERT_TRUE(test::CompileCatalogue(dir, "locale", lang, po)) << lang;
}

// The plural rule picks form 1 for every count but 1, zero included. "Open" exists only in the
// context "menu". Two entries disagree with their English text: "Cannot read %s" is translated
// with %d, and the plural of "%d cookie left" with %s. The tests below rely on both being passed
// over.
const char kGerman[] = R"po(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=2; plural=(n != 1);\n"

msgid "Cancel"
msgstr "Abbrechen"

msgctxt "menu"
msgid "Open"
msgstr "Öffnen"

msgid "Found %1 cookie(s)"
msgid_plural "Found %1 cookie(s)"
msgstr[0] "%1 Keks gefunden"
msgstr[1] "%1 Kekse gefunden"

msgid "%s: %d bytes"
msgstr "%s: %d Bytes"

msgid "Cannot read %s"
msgstr "%d kann nicht gelesen werden"

msgid "%d cookie left"
msgid_plural "%d cookies left"
msgstr[0] "noch ein Keks"
msgstr[1] "noch %s Kekse"
)po";

// By this rule 1 and 21 take form 0 and 3 takes form 1. 11 is kept out of form 0 by n%100!=11 and
// ends in form 2, as do 0 and 409.
const char kRussian[] = R"po(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\n"

msgid "Found %1 cookie(s)"
msgid_plural "Found %1 cookie(s)"
msgstr[0] "Найдено %1 печенье"
msgstr[1] "Найдено %1 печенья"
msgstr[2] "Найдено %1 печений"
)po";

TEST(Translations, FollowTheCatalogueOfTheUsersLanguage) {
    TempDir dir;
    WriteCatalogue(dir, "de", kGerman);
    WriteCatalogue(dir, "ru", kRussian);
    {
        // de_DE.UTF-8 need not be generated on this machine: the language still counts.
        LocaleEnv env(nullptr, "de_DE.UTF-8");
        // Must follow the setting of the variables: the folder is the same here and in the Russian
        // block, so they alone choose the catalogue.
        i18n::InitTranslations(dir.file("locale"));
        EXPECT_STREQ(Tr("Cancel"), "Abbrechen");
        EXPECT_STREQ(TrC("menu", "Open"), "Öffnen");
        // A context without an entry gives back the bare English text, not the translation filed
        // under "menu".
        EXPECT_STREQ(TrC("file", "Open"), "Open");
        EXPECT_STREQ(Tr("Not in the catalogue"), "Not in the catalogue");
        EXPECT_STREQ(TrN("Found %1 cookie(s)", "Found %1 cookie(s)", 1), "%1 Keks gefunden");
        EXPECT_STREQ(TrN("Found %1 cookie(s)", "Found %1 cookie(s)", 0), "%1 Kekse gefunden");
        EXPECT_STREQ(TrF("%s: %d bytes"), "%s: %d Bytes");
        // A translation reading other arguments than the English text is not used.
        EXPECT_STREQ(TrF("Cannot read %s"), "Cannot read %s");
        // The singular may leave out the number, as printf ignores arguments left over at the end.
        // The plural form's %s would take the int for a pointer, so a count of 5 gets the English
        // plural.
        EXPECT_STREQ(TrNF("%d cookie left", "%d cookies left", 1), "noch ein Keks");
        EXPECT_STREQ(TrNF("%d cookie left", "%d cookies left", 5), "%d cookies left");
        EXPECT_TRUE(i18n::ReadsLeadingConversions("%d of %s", "%d"));
        // Reading argument 2 alone is refused: printf cannot step over argument 1 without knowing
        // its type.
        EXPECT_FALSE(i18n::ReadsLeadingConversions("%d of %s", "%2$s"));
        EXPECT_FALSE(i18n::ReadsLeadingConversions("%d", "%d %d"));
    }
    {
        LocaleEnv env(nullptr, "ru_RU.UTF-8");
        // A second call in the same process has to replace German with Russian.
        i18n::InitTranslations(dir.file("locale"));
        const char* one = "Found %1 cookie(s)";
        // TrN only chooses the form by n; the %1 stays in the text for the caller to fill in.
        for (auto [n, want] : std::vector<std::pair<unsigned long, std::string>>{
                 {1, "Найдено %1 печенье"}, {21, "Найдено %1 печенье"}, {3, "Найдено %1 печенья"},
                 {11, "Найдено %1 печений"}, {409, "Найдено %1 печений"}, {0, "Найдено %1 печений"}})
            EXPECT_EQ(TrN(one, one, n), want) << n;
    }
}

// The 32-bit little-endian word at `at` of a catalogue set to `value`.
std::string WithWord(std::string mo, std::size_t at, std::uint32_t value) {
    // Lowest byte first: 0x20000 is stored as 00 00 02 00. The copy taken by value is changed, so
    // the caller's catalogue stays whole for the next case. at + 3 must lie inside it.
    for (int i = 0; i < 4; ++i) mo[at + i] = static_cast<char>(value >> (8 * i) & 0xff);
    return mo;
}
std::uint32_t WordAt(const std::string& mo, std::size_t at) {
    std::uint32_t v = 0;
    // Without the cast a byte of 0x80 or more could be sign-extended and set all the higher bits
    // of the word.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(mo[at + i]);
    return v;
}

// Spoils a good catalogue in one place at a time. Each result must be refused by IsSoundCatalogue
// and, once installed, leave the program in English.
TEST(Translations, ACatalogueIsLookedAtBeforeGettextTrustsIt) {
    TempDir dir;
    WriteCatalogue(dir, "de", kGerman);
    const std::string mo = dir.read("locale/de/LC_MESSAGES/quiplark.mo");
    ASSERT_TRUE(i18n::IsSoundCatalogue(mo));
    // Header words of the .mo format: the number of texts at 8, the two tables at 12 and 16, the
    // hash table's size at 20 and its place at 24. A table entry is a length followed by an
    // offset, hence originals + 4 for where the first text starts.
    const std::uint32_t count = WordAt(mo, 8), originals = WordAt(mo, 12),
                        translations = WordAt(mo, 16), hashAt = WordAt(mo, 24);
    const std::uint32_t firstText = WordAt(mo, originals + 4), firstLength = WordAt(mo, originals);
    std::string noNul = mo;
    // The stored length leaves out the closing NUL, so this index is the NUL itself.
    noNul[firstText + firstLength] = 'x';
    // The huge values also catch sums done in 32 bits: a table at 0xfffffff0 with 7 entries of 8
    // bytes would seem to end at 40, well inside the file. Hash slots count texts from 1, with 0
    // for an empty slot, so count + 1 is the first number that names none.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut inside the header", mo.substr(0, 20)},
        {"cut inside the tables", mo.substr(0, translations + 4)},
        {"another magic number", WithWord(mo, 0, 0x12345678)},
        {"an unknown revision", WithWord(mo, 4, 0x20000)},
        {"more texts than the tables hold", WithWord(mo, 8, count + 1000000)},
        {"originals past the end", WithWord(mo, 12, static_cast<std::uint32_t>(mo.size()))},
        {"translations past the end", WithWord(mo, 16, 0xfffffff0)},
        {"a text past the end", WithWord(mo, originals + 4, static_cast<std::uint32_t>(mo.size()) - 2)},
        {"a text longer than the file", WithWord(mo, translations, 0xffffffff)},
        {"a text without its NUL", noNul},
        {"a hash slot naming no text", WithWord(mo, hashAt, count + 1)},
        {"a hash table past the end", WithWord(mo, 20, 0x40000000)},
    };
    int n = 0;
    for (const Case& c : cases) {
        EXPECT_FALSE(i18n::IsSoundCatalogue(c.bytes)) << c.what;
        // gettext itself read past the end of some of these and crashed; now the program
        // speaks English. (A folder of its own for each: gettext keeps what it loaded.)
        const std::string folder = "damaged" + std::to_string(n++);
        std::filesystem::create_directories(dir.file(folder + "/de/LC_MESSAGES"));
        dir.write(folder + "/de/LC_MESSAGES/quiplark.mo", c.bytes);
        LocaleEnv env(nullptr, "de_DE.UTF-8");
        i18n::InitTranslations(dir.file(folder));
        EXPECT_STREQ(Tr("Cancel"), "Cancel") << c.what;
    }
    // After all the refusals the whole catalogue must still load, so a refusal may not stick.
    LocaleEnv env(nullptr, "de_DE.UTF-8");
    i18n::InitTranslations(dir.file("locale"));
    EXPECT_STREQ(Tr("Cancel"), "Abbrechen");
}

TEST(Translations, FallBackToEnglishWithoutAWord) {
    TempDir dir;
    WriteCatalogue(dir, "de", kGerman);
    // A damaged catalogue: cut short, and one of noise with the right magic number.
    std::string mo = dir.read("locale/de/LC_MESSAGES/quiplark.mo");
    for (const char* lang : {"fr", "es"})
        std::filesystem::create_directories(dir.file(std::string("cut/") + lang + "/LC_MESSAGES"));
    // A third of the file keeps the start of the catalogue but loses what its tables point to.
    dir.write("cut/fr/LC_MESSAGES/quiplark.mo", mo.substr(0, mo.size() / 3));
    // Only the magic number survives; every header word after it reads 0xffffffff.
    dir.write("cut/es/LC_MESSAGES/quiplark.mo", mo.substr(0, 4) + std::string(200, '\xff'));
    struct Case {
        const char *language, *lang, *folder;
    } cases[] = {
        {nullptr, "C", "locale"},              // English asked for
        {nullptr, nullptr, "locale"},          // nothing asked for
        {nullptr, "xx_YY.UTF-8", "locale"},    // a language without a catalogue
        {nullptr, "de_DE.no-such-codeset", "missing"},  // no catalogue folder
        {nullptr, "fr_FR.UTF-8", "cut"},
        {nullptr, "es_ES.UTF-8", "cut"},
        {"de", "C", "locale"},                 // LANGUAGE alone does not choose
    };
    for (const Case& c : cases) {
        LocaleEnv env(c.language, c.lang);
        i18n::InitTranslations(dir.file(c.folder));
        EXPECT_STREQ(Tr("Cancel"), "Cancel") << (c.lang ? c.lang : "-") << " " << c.folder;
        // Both English forms are the same here, so the count of 3 cannot affect the fallback.
        EXPECT_STREQ(TrN("Found %1 cookie(s)", "Found %1 cookie(s)", 3), "Found %1 cookie(s)");
    }
}

}  // namespace
}  // namespace qp
