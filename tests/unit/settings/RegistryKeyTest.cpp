// SPDX-License-Identifier: MIT
#include "core/settings/RegistryKey.h"

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/platform/FileSystem.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

// Runs the settings store against real files in a temporary folder and checks both the codes the
// key calls return and the bytes left on disk. The fixture points XDG_CONFIG_HOME into that
// folder, so a key opened by a test reads and writes the test's own store file. Tests seed or
// damage the file as text, go through a key or the settings functions, then parse the file again
// to see what was really saved. Writes reach the disk when a key closes, so a test must close its
// key, or let it go out of scope, before it looks at the file. The plain TEST cases need no key
// and check the parser, the formatter, the path rule and the bounded read directly.
class RegistryKeyTest : public ::testing::Test {
protected:
    test::TempDir home;
    // Declared after home because members are built in declaration order and both this path and
    // storeFile are derived from home.
    test::ScopedEnv xdg{"XDG_CONFIG_HOME", (home.path() + "/config").c_str()};
    const std::string storeFile = home.path() + "/config/Nookware/Quiplark.reg";

    // The placeholder lets a test tell a store that was never written from one that is empty.
    std::string StoreText() const { return fs::ReadFile(storeFile).value_or("<missing>"); }
    // The mkdir results are ignored because the folders may already be there from an earlier call
    // or an opened key; if one is really lacking, the write below fails.
    void WriteStore(const std::string& text) const {
        ::mkdir((home.path() + "/config").c_str(), 0700);
        ::mkdir((home.path() + "/config/Nookware").c_str(), 0700);
        // A fatal assertion leaves only this helper, so the calling test carries on after a
        // failure here.
        ASSERT_TRUE(fs::WriteFileAtomic(storeFile, text));
    }
    // The bytes of one value of the settings key as the file holds it now.
    std::optional<std::string> Stored(const std::string& name) const {
        // Parses the file anew on each call, so changes still pending in an open key do not show
        // up here.
        RegistryDocument doc = ParseRegistryFile(StoreText());
        const RegistrySection* s = doc.Find("HKEY_CURRENT_USER\\Software\\Nookware\\Quiplark");
        if (!s) return std::nullopt;
        const RegistryValue* v = s->Find(name);
        if (!v) return std::nullopt;
        // Returned as a copy, because v points into doc, which is gone once the function returns.
        return v->data;
    }
};

// Bytes of a literal that may hold NULs.
template <std::size_t N>
std::string B(const char (&s)[N]) {
    // N counts the NUL the compiler appends, so one is taken off: B("d\0") has N = 3 and gives the
    // two bytes 'd' and NUL. Building from a plain char pointer would stop at the first NUL.
    return std::string(s, N - 1);
}

// Gives the four bytes with the lowest first, as the store holds a dword: 0x12345678 becomes 78 56
// 34 12.
std::string Dword(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

TEST_F(RegistryKeyTest, CreatingTheKeyMakesFolderAndSection) {
    CRegistryKey key;
    // The last argument asks for reading only. Such an open reports a missing key and must not
    // create anything, not even the folder.
    EXPECT_EQ(key.Open(RegistryRoot::CurrentUser, kSettingsSubkey, true), kStoreNotFound);
    EXPECT_FALSE(fs::IsDirectory(home.path() + "/config"));

    ASSERT_EQ(key.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false), kStoreOk);
    EXPECT_TRUE(fs::IsDirectory(home.path() + "/config/Nookware"));
    EXPECT_EQ(key.Close(), kStoreOk);
    // The section is written although it holds no values; that is what lets the read-only open
    // below find the key.
    EXPECT_EQ(StoreText(),
              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Nookware\\Quiplark]\r\n\r\n");
    EXPECT_EQ(key.Open(RegistryRoot::CurrentUser, kSettingsSubkey, true), kStoreOk);
}

TEST_F(RegistryKeyTest, ValuesOfEachKindAreWrittenAtCloseInExportForm) {
    std::string blob;
    // 7 is odd, so i * 7 runs through all 256 byte values, four times over in 1024 steps. At two
    // digits and a comma per byte this is far too long for one line, which puts the wrapping to
    // the test.
    for (int i = 0; i < 1024; ++i) blob += static_cast<char>(i * 7);
    {
        CRegistryKey key;
        ASSERT_EQ(key.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false), kStoreOk);
        EXPECT_EQ(key.WriteDword("CoordMainX", 15), kStoreOk);
        EXPECT_EQ(key.WriteDword("CoordMainY", static_cast<std::uint32_t>(-2)), kStoreOk);
        EXPECT_EQ(key.WriteString("InstallFolder", "C:\\Quip \"lark\""), kStoreOk);
        // A line break cannot stand inside a quoted value, so this string is expected as typed hex
        // below: 74,77,6f is "two" and 0d,0a the break.
        EXPECT_EQ(key.WriteString("Odd", "two\r\nlines"), kStoreOk);
        EXPECT_EQ(key.WriteBinary("WinPosition", "\x08", 1), kStoreOk);
        EXPECT_EQ(key.WriteBinary("Blob", blob.data(), blob.size()), kStoreOk);
        // A null pointer is accepted with length zero. The result is a value with no bytes, which
        // Stored tells apart from a missing one.
        EXPECT_EQ(key.WriteBinary("Empty", nullptr, 0), kStoreOk);
        EXPECT_EQ(StoreText(), "<missing>");  // nothing on disk before Close
    }                                         // closed by the destructor

    const std::string text = StoreText();
    // The line ends on both sides of the search text make sure that the entry fills a whole line.
    EXPECT_NE(text.find("\r\n\"CoordMainX\"=dword:0000000f\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n\"CoordMainY\"=dword:fffffffe\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n\"InstallFolder\"=\"C:\\\\Quip \\\"lark\\\"\"\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\n\"WinPosition\"=hex:08\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n\"Empty\"=hex:\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"Odd\"=hex(1):74,77,6f,0d,0a,"), std::string::npos);
    std::istringstream lines(text);
    // getline removes only the LF, so the CR still counts: 81 means 80 visible characters and the
    // CR.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 81u) << line;

    CRegistryKey key;
    ASSERT_EQ(key.Open(RegistryRoot::CurrentUser, kSettingsSubkey, true), kStoreOk);
    std::uint32_t v = 0;
    EXPECT_EQ(key.ReadDword("coordmainy", v), kStoreOk);  // names ignore case
    EXPECT_EQ(v, 0xfffffffeu);
    char folder[64] = {};
    EXPECT_EQ(key.ReadValue("InstallFolder", folder, sizeof folder), kStoreOk);
    EXPECT_STREQ(folder, "C:\\Quip \"lark\"");
    // WriteString stores the closing NUL as part of the data, so the raw bytes are one longer than
    // the text.
    EXPECT_EQ(Stored("Odd"), B("two\r\nlines\0"));
    EXPECT_EQ(Stored("Blob"), blob);
    EXPECT_EQ(Stored("Empty"), "");
}

TEST_F(RegistryKeyTest, ReadsCopyAtMostTheDestinationAndLeaveItOnFailure) {
    {
        CRegistryKey key;
        ASSERT_EQ(key.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false), kStoreOk);
        key.WriteBinary("Six", "ABCDEF", 6);
        key.WriteBinary("Two", "xy", 2);
    }
    CRegistryKey key;
    ASSERT_EQ(key.Open(RegistryRoot::CurrentUser, kSettingsSubkey, true), kStoreOk);
    char buf[4] = {'-', '-', '-', '-'};
    // Six bytes do not fit into four, yet the call succeeds: a cut value is not reported, and the
    // caller cannot tell from the code.
    EXPECT_EQ(key.ReadValue("Six", buf, 4), kStoreOk);
    EXPECT_EQ(std::string(buf, 4), "ABCD");
    EXPECT_EQ(key.ReadValue("Two", buf, 4), kStoreOk);
    // Only the two stored bytes are copied; "CD" is left over from the read before, as the rest of
    // the buffer is not cleared.
    EXPECT_EQ(std::string(buf, 4), "xyCD");
    EXPECT_EQ(key.ReadValue("Missing", buf, 4), kStoreNotFound);
    EXPECT_EQ(std::string(buf, 4), "xyCD");
    std::uint32_t d = 99;
    EXPECT_EQ(key.ReadDword("Missing", d), kStoreNotFound);
    EXPECT_EQ(d, 99u);
    EXPECT_EQ(key.ReadDword("Two", d), kStoreOk);  // shorter values read as a small number
    // 'x' is 0x78 and 'y' is 0x79; with the lowest byte first they make 0x7978.
    EXPECT_EQ(d, 0x7978u);
}

TEST_F(RegistryKeyTest, MisuseIsReportedWithACode) {
    CRegistryKey key;
    char b = 0;
    std::uint32_t d = 0;
    EXPECT_EQ(key.ReadValue("X", &b, 1), kStoreInvalidHandle);
    EXPECT_EQ(key.ReadDword("X", d), kStoreInvalidHandle);
    EXPECT_EQ(key.WriteDword("X", 1), kStoreInvalidHandle);
    EXPECT_EQ(key.Close(), kStoreOk);  // closing a closed key is harmless

    ASSERT_EQ(key.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false), kStoreOk);
    // An entry starts on a line of its own with its name, so a name with a line break is refused
    // at the write, and the key can still be closed normally.
    EXPECT_EQ(key.WriteBinary("Two\nLines", "x", 1), kStoreInvalidParameter);
    EXPECT_EQ(key.Close(), kStoreOk);

    ASSERT_EQ(key.Open(RegistryRoot::CurrentUser, kSettingsSubkey, true), kStoreOk);
    // The refusal comes from the write itself rather than from Close, and the check on X below
    // shows that nothing reached the file.
    EXPECT_EQ(key.WriteString("X", "y"), kStoreAccessDenied);
    EXPECT_EQ(key.WriteBinary("X", "y", 1), kStoreAccessDenied);
    key.Close();
    EXPECT_EQ(Stored("X"), std::nullopt);
    EXPECT_EQ(key.Open(RegistryRoot::CurrentUser, "Bad\nKey", false), kStoreInvalidParameter);
}

TEST_F(RegistryKeyTest, KeysShareTheFileAndTwoOpenKeysKeepEachOthersWrites) {
    WriteStore(
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"Keep\"=dword:00000001\r\n");
    CRegistryKey a, b;
    ASSERT_EQ(a.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false), kStoreOk);
    // Both keys are open before either has written, so b has not seen a's value. Closing b must
    // add its own change to the file as it is by then; saving what it read at Open would drop
    // CoordMainX.
    ASSERT_EQ(b.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false), kStoreOk);
    a.WriteDword("CoordMainX", 1);
    b.WriteDword("CoordMainY", 2);
    EXPECT_EQ(a.Close(), kStoreOk);
    EXPECT_EQ(b.Close(), kStoreOk);
    EXPECT_EQ(Stored("CoordMainX"), Dword(1));
    EXPECT_EQ(Stored("CoordMainY"), Dword(2));

    CRegistryKey other;
    // This section was in the file before the two saves, and each of them had to carry it over.
    ASSERT_EQ(other.Open(RegistryRoot::CurrentUser, "Software\\Other", true), kStoreOk);
    std::uint32_t v = 0;
    EXPECT_EQ(other.ReadDword("Keep", v), kStoreOk);
    EXPECT_EQ(v, 1u);
}

// Two programs saving at once, as two running copies of Quiplark or the program and the
// command-line companion do: each process writes its own values, one key session per value,
// and neither may lose the other's.
TEST_F(RegistryKeyTest, TwoProcessesWritingAtOnceKeepEveryValue) {
    constexpr int kWriters = 2;
    constexpr int kValuesEach = 300;
    // The writer number keeps the names of the two processes apart, so a value missing at the end
    // was lost to the other's save and not replaced under the same name.
    auto name = [](int writer, int i) {
        return "Writer" + std::to_string(writer) + "-" + std::to_string(i);
    };
    // The pipe serves as a starting gate. Nothing is ever written to it: a read blocks while any
    // process holds the write end open, and returns 0 once the last copy is closed. Each child
    // therefore has to close its own copy first, or it would wait for itself.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit on each path, so it neither returns into the test runner
        // nor runs the fixture's destructors, which are the parent's business. Status 3 means that
        // the gate failed, 1 that some value was not saved.
        if (pid == 0) {
            ::close(gate[1]);
            char go;
            if (::read(gate[0], &go, 1) != 0) ::_exit(3);  // wait until both are ready
            fs::SetDurableWrites(false);  // the race is the same, the test much quicker
            int failures = 0;
            for (int i = 0; i < kValuesEach; ++i) {
                CRegistryKey key;
                // Each value gets a full open, write and close, which gives the two processes 300
                // chances each to cut in between the other's read and save. Close is checked too,
                // since that is where the file is written.
                if (key.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false) != kStoreOk ||
                    key.WriteDword(name(w, i), static_cast<std::uint32_t>(w * 1000 + i)) !=
                        kStoreOk ||
                    key.Close() != kStoreOk)
                    ++failures;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);  // both children start now
    // Both children must have ended before the file is counted, or values still on their way would
    // look lost.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    int survived = 0;
    // The contents are compared as well as the names: Writer1-5 must hold 1005. All 600 values
    // have to be there.
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kValuesEach; ++i)
            if (Stored(name(w, i)) == Dword(static_cast<std::uint32_t>(w * 1000 + i))) ++survived;
    EXPECT_EQ(survived, kWriters * kValuesEach);
}

TEST(RegistryFileTest, ReadsTheFormsPeopleWrite) {
    struct Case {
        const char* what;
        // In a quoted string only the doubled backslash and the escaped quote are undone; a
        // backslash before n stays as two characters. Short numbers are filled up: dword:ff gives
        // ff 00 00 00, and a hex list cut off after the single digit 0 gives one zero byte.
        std::string text;
        // The empty name stands for the default value, written as @ in the file.
        const char* name;
        // No value means that the name must not be found at all, which differs from a value that
        // is present but empty.
        std::optional<std::string> want;
    } cases[] = {
        {"LF line ends", "[HKEY_CURRENT_USER\\K]\n\"A\"=hex:01,02\n", "A", "\x01\x02"},
        {"blanks and capitals", "  [HKEY_CURRENT_USER\\K]\r\n  \"A\" = HEX: 0A , b ,\r\n", "A",
         "\x0a\x0b"},
        {"wrapped", "[HKEY_CURRENT_USER\\K]\r\n\"A\"=hex:01,\\\r\n  02,\\\n\t03\r\n", "A",
         "\x01\x02\x03"},
        {"wrap cut short keeps the next value",
         "[HKEY_CURRENT_USER\\K]\r\n\"A\"=hex:01,\\\r\n\"B\"=hex:02\r\n", "B", "\x02"},
        {"typed hex", "[HKEY_CURRENT_USER\\K]\r\n\"A\"=hex(2):41,00\r\n", "A", B("A\0")},
        {"short dword", "[HKEY_CURRENT_USER\\K]\r\n\"A\"=DWORD:ff\r\n", "A", B("\xff\0\0\0")},
        {"string", "[HKEY_CURRENT_USER\\K]\r\n\"A\"=\"C:\\\\x \\\"y\\\" \\n\"\r\n", "A",
         B("C:\\x \"y\" \\n\0")},
        {"default value", "[HKEY_CURRENT_USER\\K]\r\n@=\"d\"\r\n", "", B("d\0")},
        {"byte order mark", "\xEF\xBB\xBF[HKEY_CURRENT_USER\\K]\r\n\"A\"=hex:05\r\n", "A", "\x05"},
        {"names ignore case", "[hkey_current_user\\k]\r\n\"a\"=hex:05\r\n", "A", "\x05"},
        {"last one wins", "[HKEY_CURRENT_USER\\K]\r\n\"A\"=hex:01\r\n\"A\"=hex:02\r\n", "A",
         "\x02"},
        {"merged keys",
         "[HKEY_CURRENT_USER\\K]\r\n\"A\"=hex:01\r\n[HKEY_CURRENT_USER\\J]\r\n"
         "[HKEY_CURRENT_USER\\K]\r\n\"B\"=hex:02\r\n",
         "A", "\x01"},
        {"deleted", "[HKEY_CURRENT_USER\\K]\r\n\"A\"=hex:01\r\n\"A\"=-\r\n", "A", std::nullopt},
        {"cut off at the end", "[HKEY_CURRENT_USER\\K]\r\n\"A\"=hex:0", "A", std::string(1, '\0')},
        {"unclosed quote", "[HKEY_CURRENT_USER\\K]\r\n\"A\"=\"abc\r\n", "A", std::nullopt},
        {"dword too long", "[HKEY_CURRENT_USER\\K]\r\n\"A\"=dword:123456789\r\n", "A",
         std::nullopt},
        {"other key", "[HKEY_CURRENT_USER\\J]\r\n\"A\"=hex:01\r\n", "A", std::nullopt},
    };
    for (const auto& c : cases) {
        RegistryDocument doc = ParseRegistryFile(c.text);
        const RegistrySection* s = doc.Find("HKEY_CURRENT_USER\\K");
        // A missing section and a missing value both end as null here, so the table does not tell
        // them apart.
        const RegistryValue* v = s ? s->Find(c.name) : nullptr;
        EXPECT_EQ(v ? std::optional<std::string>(v->data) : std::nullopt, c.want) << c.what;
    }
}

TEST(RegistryFileTest, FormatThenParseGivesTheSameDocument) {
    RegistryDocument doc;
    auto& k = doc.Get("HKEY_CURRENT_USER\\Software\\Nookware\\Quiplark");
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    k.Set({"Bytes", kRegBinary, all});
    k.Set({"", kRegString, B("default\0")});
    // The name needs both escapes. The data mixes a lone e4 byte, which is not valid UTF-8, with a
    // valid sequence, so bytes must pass through without any conversion.
    k.Set({"Na\"me\\", kRegString, B("\xe4 utf-8 \xc3\xa4\0")});
    // The missing closing NUL must stay missing: the value has to come back as three bytes, still
    // typed as a string.
    k.Set({"NoNul", kRegString, "abc"});
    k.Set({"Expand", 2, B("%HOME%\0")});
    // Two bytes do not fill a dword, and neither the type nor the length may change on the way
    // through the file.
    k.Set({"OddDword", kRegDword, "\x01\x02"});
    doc.Get("HKEY_CURRENT_USER\\Second").Set({"D", kRegDword, Dword(0x12345678)});

    RegistryDocument back = ParseRegistryFile(FormatRegistryFile(doc));
    // The sizes are asserted first because the loops index both documents alike; comparing by
    // position also shows that the order is kept.
    ASSERT_EQ(back.sections.size(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
        ASSERT_EQ(back.sections[s].values.size(), doc.sections[s].values.size());
        for (std::size_t i = 0; i < doc.sections[s].values.size(); ++i) {
            const auto& want = doc.sections[s].values[i];
            const auto& got = back.sections[s].values[i];
            EXPECT_EQ(got.name, want.name);
            EXPECT_EQ(got.type, want.type) << want.name;
            EXPECT_EQ(got.data, want.data) << want.name;
        }
    }
}

// A settings file damaged by hand: the readable values load, the rest keep their values.
TEST_F(RegistryKeyTest, DamagedStoreLoadsWhatItCan) {
    Settings good;
    SetInitialValues(good, "/home/ann");
    // 612 is 0x264, stored lowest byte first as 64,02,00,00, which is the text damaged below.
    good.WinSizeX = 612;
    good.AutoBreakMinutes = 40;
    good.FontStructure.SetFace("Courier New");
    CRegistryKey key;
    ASSERT_TRUE(SaveSettings(good, key));

    std::string text = StoreText();
    // Replaces the first match only. The assertion stops the lambda when the text is absent, as
    // replace would throw on npos.
    auto damage = [&text](const std::string& from, const std::string& to) {
        auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    damage("\"WinSizeX\"=hex:64,02,00,00", "\"WinSizeX\"=hex:64,0x2,00,00");  // bad byte
    damage("\"AutoBreaks\"=hex:00", "\"AutoBreaks=hex:01");                   // lost quote
    damage("\"WinPosition\"=hex:01", "\"WinPosition\"=hex:04");               // still fine
    // The NUL is added as a char, because inside a literal it would end the string.
    damage("\"CheckCookies\"=hex:01", std::string("\"CheckCookies\"=hex:") + '\0' + "\xff");
    // Puts garbage, a value that belongs to no key and an unclosed key line ahead of the real
    // header; none of it may keep the sections after it from loading.
    text.insert(0, "\x01\x02garbage \xff\r\n\"Stray\"=hex:07\r\n[unclosed\r\n");
    // The key line lacks its closing bracket. The value after it must not fall to the section
    // before, or CheckForUpdates would load as 0.
    text += "[HKEY_CURRENT_USER\\Software\\Nookware\\Quiplark\r\n\"CheckForUpdates\"=hex:00\r\n";
    WriteStore(text);

    Settings s;
    SetInitialValues(s, "/home/ann");
    // 7 is neither the saved value nor one in the file, so finding it again proves that the
    // unreadable entry left the field alone.
    s.CheckCookies = 7;
    ASSERT_TRUE(LoadSettings(s, key));
    EXPECT_EQ(s.FontStructure.Face(), "Courier New");
    EXPECT_EQ(s.WinSizeX, 0);  // unreadable: kept
    EXPECT_EQ(s.AutoBreaks, 0);
    EXPECT_EQ(s.WinPosition, 4);
    EXPECT_EQ(s.CheckCookies, 7);
    EXPECT_EQ(s.AutoBreakMinutes, 40);
    EXPECT_EQ(s.CheckForUpdates, 1);  // under a damaged key line: not ours
}

TEST_F(RegistryKeyTest, SettingsRoundTripWithFullBuffersAndFirstRunRule) {
    Settings saved;
    SetInitialValues(saved, "/home/ann");
    saved.FontStructure.height = -15;
    saved.CurrentSkinName.set("Sunset");
    saved.SignaturePersonal2.set("tel. 555 0100");
    {
        CRegistryKey key;
        // One call stores the coordinates and the settings together, as the loads below show.
        ASSERT_TRUE(SaveWindowCoordinates(-30, 40, saved, key));
    }
    // The whole buffer is stored whatever the length of its text: "Sunset" still takes 512 bytes.
    EXPECT_EQ(Stored("CurrentSkinName")->size(), 512u);
    EXPECT_EQ(Stored("SignaturePersonal1")->size(), 1024u);
    EXPECT_EQ(Stored("SignatureDumpFilename")->size(), 1024u);
    EXPECT_EQ(Stored("SignaturePersonal2")->size(), 1024u);
    EXPECT_EQ(Stored("CoordMainX"), Dword(static_cast<std::uint32_t>(-30)));

    CRegistryKey key;
    Settings loaded;
    // Starts from another folder than the saved settings did, so a field that the load failed to
    // fill could show up as a difference.
    SetInitialValues(loaded, "/elsewhere");
    ASSERT_TRUE(LoadSettings(loaded, key));
    EXPECT_EQ(loaded, saved);
    int x = 15, y = 15;
    ASSERT_TRUE(LoadWindowCoordinates(x, y, key));
    EXPECT_EQ(x, -30);
    EXPECT_EQ(y, 40);

    // Every value but the font: a first run that reads nothing.
    std::string text = StoreText();
    // Cuts up to the name of the next value kept, so any continuation lines of the font go too.
    // This relies on WinPosition coming after the font in the file.
    const auto at = text.find("\"FontStructure\"");
    text.erase(at, text.find("\"WinPosition\"") - at);
    WriteStore(text);
    Settings first;
    SetInitialValues(first, "/elsewhere");
    EXPECT_FALSE(LoadSettings(first, key));
    Settings initial;
    SetInitialValues(initial, "/elsewhere");
    // Without the font nothing else is taken either: the file still holds the skin name, yet all
    // fields keep their initial values.
    EXPECT_EQ(first, initial);
}

TEST(RegistryStorePathTest, FollowsXdgConfigHome) {
    // Only an absolute XDG_CONFIG_HOME counts. Unset, empty and relative ones all fall back to
    // .config under HOME, and a slash at the end is not doubled.
    struct Case {
        const char* xdg;
        const char* home;
        const char* want;
    } cases[] = {
        {"/x/conf", "/home/ann", "/x/conf/Nookware/Quiplark.reg"},
        {"/x/conf/", "/home/ann", "/x/conf/Nookware/Quiplark.reg"},
        {nullptr, "/home/ann", "/home/ann/.config/Nookware/Quiplark.reg"},
        {"", "/home/ann", "/home/ann/.config/Nookware/Quiplark.reg"},
        {"relative/conf", "/home/ann", "/home/ann/.config/Nookware/Quiplark.reg"},
    };
    for (const auto& c : cases) {
        test::ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        test::ScopedEnv home("HOME", c.home);
        // The check for null is needed because writing a null char pointer to a stream is
        // undefined.
        EXPECT_EQ(CRegistryKey::StorePath(), c.want) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST_F(RegistryKeyTest, UnreadableOrUnwritableStoreIsNeverOverwritten) {
    // Permission bits do not hold root back, so the refusals expected below would not come.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads and writes everything";
    WriteStore(
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Nookware\\Quiplark]\r\n\"FontStructure\"="
        "hex:01\r\n");
    ::chmod(storeFile.c_str(), 0);
    CRegistryKey key;
    // The refusal comes at Open, before a key exists that could save over contents nobody was able
    // to read.
    EXPECT_EQ(key.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false), kStoreAccessDenied);
    Settings s;
    EXPECT_FALSE(SaveSettings(s, key));
    ::chmod(storeFile.c_str(), 0600);
    EXPECT_NE(StoreText().find("\"FontStructure\"=hex:01\r\n"), std::string::npos);

    // Mode 0500 lets the folder be listed and entered, but no file be created or renamed in it. It
    // is set back at the end so that the folder's entries can be removed again.
    const std::string folder = home.path() + "/config/Nookware";
    ::chmod(folder.c_str(), 0500);
    EXPECT_EQ(key.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false), kStoreAccessDenied);
    EXPECT_EQ(key.Open(RegistryRoot::CurrentUser, kSettingsSubkey, true),
              kStoreOk);  // reading is fine
    key.Close();
    ::chmod(folder.c_str(), 0700);
}

// A store far larger than any real one (here a sparse file just past the bound, as a
// sparse gigabyte would be) is not read: the program starts afresh and the file is kept
// whole under a new name, never written over, however many of them turn up.
TEST_F(RegistryKeyTest, AStoreFarTooLargeIsKeptAsideAndNeverOverwritten) {
    const std::string head =
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Nookware\\Quiplark]\r\n"
        "\"FontStructure\"=hex:01\r\n\"WinPosition\"=hex:04\r\n";
    auto makeHuge = [&] {
        WriteStore(head);
        // Lengthens the file to one byte past the bound without writing the data; the added part
        // reads as zeros.
        ASSERT_EQ(::truncate(storeFile.c_str(), static_cast<off_t>(kMaxStoreBytes) + 1), 0);
    };
    // The inode number identifies the file itself: the same number under a new name means that it
    // was renamed, not copied. A missing file gives 0.
    auto inode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    auto sizeOf = [](const std::string& path) {
        const auto st = fs::Status(path);
        return st ? st->size : 0;
    };

    makeHuge();
    const ino_t first = inode(storeFile);
    {
        CRegistryKey reader;
        EXPECT_EQ(reader.Open(RegistryRoot::CurrentUser, kSettingsSubkey, true), kStoreAccessDenied)
            << "reading only: the file is left where it is";
        EXPECT_EQ(inode(storeFile), first);
        EXPECT_EQ(reader.TakeSetAsideFile(), "");
    }

    CRegistryKey key;
    Settings s;
    // Unlike the read-only open above, this load moves the large file out of the way.
    EXPECT_FALSE(LoadSettings(s, key)) << "the values in it are not taken: a first run";
    EXPECT_EQ(s.WinPosition, Settings{}.WinPosition);
    const std::string kept = storeFile + ".too-large";
    EXPECT_EQ(key.TakeSetAsideFile(), kept);
    EXPECT_EQ(key.TakeSetAsideFile(), "") << "told once";
    EXPECT_EQ(inode(kept), first);
    EXPECT_EQ(sizeOf(kept), kMaxStoreBytes + 1);

    s.WinPosition = 2;
    EXPECT_TRUE(SaveSettings(s, key));
    EXPECT_EQ(Stored("WinPosition"), std::optional<std::string>(B("\x02")));
    // The new store starts from nothing and takes over none of the old bulk.
    EXPECT_LT(sizeOf(storeFile), 100000u);
    EXPECT_EQ(inode(kept), first) << "the kept store is not touched by the new one";
    EXPECT_EQ(fs::ReadFile(kept)->substr(0, head.size()), head);

    // A second one goes beside the first.
    makeHuge();
    const ino_t second = inode(storeFile);
    EXPECT_FALSE(LoadSettings(s, key));
    // The name gets a number because the first one is taken; renaming onto it would destroy the
    // store kept earlier.
    EXPECT_EQ(key.TakeSetAsideFile(), kept + "-2");
    EXPECT_EQ(inode(kept), first);
    EXPECT_EQ(inode(kept + "-2"), second);

    // A store that grows past the bound while a key is open is not replaced at Close.
    ASSERT_EQ(key.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false), kStoreOk);
    // This still succeeds, as the value only waits in the key until Close.
    ASSERT_EQ(key.WriteDword("CoordMainX", 7), kStoreOk);
    makeHuge();
    const ino_t third = inode(storeFile);
    // Close looks at the file again and gives up the pending value rather than replace a store it
    // will not read. The file is not moved aside here either, as the unchanged inode shows.
    EXPECT_EQ(key.Close(), kStoreWriteFault);
    EXPECT_EQ(inode(storeFile), third);
    EXPECT_EQ(sizeOf(storeFile), kMaxStoreBytes + 1);
}

// The bound holds for the reading itself: a file at the bound is read, one byte more is not.
TEST(ReadFileBoundedTest, ReadsUpToTheBoundAndNoMore) {
    test::TempDir dir;
    const std::string path = dir.path() + "/f";
    ASSERT_TRUE(fs::WriteFileAtomic(path, "12345"));
    const struct {
        std::size_t bound;
        fs::BoundedReadResult result;
        // A file past the bound gives no data at all rather than its first bytes, so a cut text
        // cannot pass for a whole one.
        std::string data;
    } cases[] = {{5, fs::BoundedReadResult::Ok, "12345"},
                 {100, fs::BoundedReadResult::Ok, "12345"},
                 {4, fs::BoundedReadResult::TooLarge, ""},
                 {0, fs::BoundedReadResult::TooLarge, ""}};
    for (const auto& c : cases) {
        const fs::BoundedRead r = fs::ReadFileBounded(path, c.bound);
        EXPECT_EQ(r.result, c.result) << c.bound;
        EXPECT_EQ(r.data, c.data) << c.bound;
    }
    EXPECT_EQ(fs::ReadFileBounded(dir.path() + "/none", 10).result,
              fs::BoundedReadResult::Missing);
    // A folder exists but cannot be read as a file, and that is reported apart from a missing
    // path.
    EXPECT_EQ(fs::ReadFileBounded(dir.path(), 10).result, fs::BoundedReadResult::Unreadable);
}

}  // namespace
}  // namespace qp
