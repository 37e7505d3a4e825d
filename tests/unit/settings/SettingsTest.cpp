// SPDX-License-Identifier: MIT
#include "core/settings/Settings.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace qp {
namespace {

// An in-memory store that records what the code asks of it.
class FakeStore : public ISettingsStore {
public:
    // Each call is recorded before the outcome is decided, so refused attempts show up in opens
    // too. While failOpens is above zero a call uses one up and returns kStoreAccessDenied without
    // touching the open flag. The registry root is ignored, so no test here can tell which root
    // was asked for.
    int Open(RegistryRoot, const std::string& subkey, bool openOnly) override {
        opens.push_back({subkey, openOnly});
        if (failOpens > 0) {
            --failOpens;
            return kStoreAccessDenied;
        }
        open = true;
        return kStoreOk;
    }
    int Close() override {
        open = false;
        return kStoreOk;
    }
    // Copies the smaller of the wanted and the stored size. A longer value is cut and a shorter
    // one changes just the leading bytes of dest, leaving the rest as the caller had it. A missing
    // name leaves dest untouched, but the attempt is still recorded, which lets a test check the
    // order and extent of the reads.
    int ReadValue(const std::string& name, void* dest, std::size_t size) override {
        // Any access outside an Open and Close pair fails the running test, though the call itself
        // still goes on.
        EXPECT_TRUE(open);
        reads.push_back(name);
        auto it = values.find(name);
        if (it == values.end()) return kStoreNotFound;
        std::memcpy(dest, it->second.data(), std::min(size, it->second.size()));
        return kStoreOk;
    }
    // Goes through ReadValue, so the read is recorded and the open check applies here as well. The
    // bytes are put together low byte first, and dest is assigned only on success, so a missing
    // value keeps the caller's default.
    int ReadDword(const std::string& name, std::uint32_t& dest) override {
        // Zeroed because ReadValue may fill fewer than 4 bytes; the upper bytes of a short value
        // then count as 0.
        std::uint8_t b[4] = {};
        int r = ReadValue(name, b, 4);
        if (r == kStoreOk)
            dest = b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
        return r;
    }
    // Splits the number low byte first, the mirror of ReadDword: 300 is stored as 2c 01 00 00. The
    // explicit length of 4 is needed since the bytes may contain zeros, which would end a plain C
    // string early.
    int WriteDword(const std::string& name, std::uint32_t v) override {
        const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
        return Put(name, "dword", std::string(b, 4));
    }
    // The terminating NUL is stored as part of the data, so the recorded size is the text length
    // plus one.
    int WriteString(const std::string& name, const std::string& text) override {
        return Put(name, "string", text + '\0');
    }
    int WriteBinary(const std::string& name, const void* src, std::size_t size) override {
        return Put(name, "binary", std::string(static_cast<const char*>(src), size));
    }

    // The common end of the three write methods. The size has to be taken before data is moved
    // into the map. Writing a name twice leaves two entries in writes but just the last bytes in
    // values.
    int Put(const std::string& name, const char* kind, std::string data) {
        EXPECT_TRUE(open);
        writes.push_back({name, kind, data.size()});
        values[name] = std::move(data);
        return kStoreOk;
    }

    // One recorded write without its contents. The defaulted comparison lets a test compare a
    // whole list of writes, order included, in one EXPECT_EQ.
    struct Write {
        std::string name, kind;
        std::size_t size;
        bool operator==(const Write&) const = default;
    };
    // Raw bytes by value name. Tests also fill or erase entries directly to imitate stores with
    // missing, short or overlong values.
    std::map<std::string, std::string> values;
    // The subkey and the openOnly argument of every Open, refused ones included.
    std::vector<std::pair<std::string, bool>> opens;
    std::vector<std::string> reads;
    std::vector<Write> writes;
    // How many of the next Open calls are refused. With 1, the first fails and a second one
    // succeeds, as the window coordinates test needs.
    int failOpens = 0;
    bool open = false;
};

// Appends one char at a time so that zero bytes are kept; a literal passed as a C string would
// stop at the first of them. Values from 128 to 255 are narrowed to the same bit pattern.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int x : b) s += static_cast<char>(x);
    return s;
}

// The baseline that Changed, the load tests and the expected records start from.
Settings Initial() {
    Settings s;
    SetInitialValues(s, "/home/ann");
    return s;
}

// A record in which every field differs from its initial value.
Settings Changed() {
    // A new field must also get a differing value below. The round trip test loads into Initial(),
    // so a field left at its initial value would match even if it were never saved or loaded.
    Settings s = Initial();
    s.FontStructure.height = -16;
    s.FontStructure.weight = 700;
    s.FontStructure.italic = 1;
    s.FontStructure.SetFace("DejaVu Sans Mono");
    s.WinSizeX = 612;
    s.WinPosition = 4;
    s.TrayPosition = 2;
    s.AutoClose = 1;
    s.AutoCloseSeconds = 90;
    s.WinSizeY = 17;
    s.AutoBreaks = 1;
    s.AutoBreakMinutes = 45;
    s.CheckCookies = 0;
    s.SpeedupAge = 999;
    s.CheckDelete = 0;
    s.CurrentSkinName.set("Ocean");
    s.OverwriteClipboard = 1;
    s.CopyWithoutDelimiter = 1;
    s.MinimizeStartup = 1;
    s.SignaturesRegularly = 1;
    s.SignatureOnStartup = 1;
    // Negative, so that the sign has to survive the trip through the 4 stored bytes.
    s.SignatureMinutesMakeNew = -3;
    s.SignaturePersonal1.set("Ann Example (ann@example.org)");
    s.SignatureDumpFormat = 3;
    s.SignatureDumpFilename.set("/home/ann/.signature");
    s.SignaturePersonal2.set("tel. 555 0100");
    s.SignatureSignMadeBy = 0;
    s.SignatureBottomText = 1;
    s.WindowsOnTop = 1;
    s.WordExclusions = 1;
    s.RandomSkinAtStartup = 1;
    s.CheckForUpdates = 0;
    s.UpdateAddress = "http://127.0.0.1:8080/quiplark/AutoUpdate/AutoUpdateID.txt";
    s.UpdateContact = "ann@example.org";
    return s;
}

// Each field gets its own value, so two fields swapped or a number stored high byte first would
// show. For example -13 is 0xfffffff3 and is stored as f3 ff ff ff, 900 is 0x384 and gives 84 03
// 00 00, and 700 is 0x2bc and gives bc 02 00 00.
TEST(FontStructureTest, StoredLayoutIsLittleEndianLogfont) {
    FontStructure f;
    f.height = -13;
    f.width = 0x01020304;
    f.escapement = 900;
    f.orientation = -1;
    f.weight = 700;
    f.italic = 1;
    f.underline = 2;
    f.strikeOut = 3;
    f.charSet = 4;
    f.outPrecision = 5;
    f.clipPrecision = 6;
    f.quality = 7;
    f.pitchAndFamily = 0x22;
    f.SetFace("Courier New");

    const auto b = f.ToBytes();
    const std::string s(b.begin(), b.end());
    EXPECT_EQ(s.substr(0, 4), Bytes({0xf3, 0xff, 0xff, 0xff}));
    EXPECT_EQ(s.substr(4, 4), Bytes({0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(s.substr(8, 4), Bytes({0x84, 0x03, 0, 0}));
    EXPECT_EQ(s.substr(12, 4), Bytes({0xff, 0xff, 0xff, 0xff}));
    EXPECT_EQ(s.substr(16, 4), Bytes({0xbc, 0x02, 0, 0}));
    EXPECT_EQ(s.substr(20, 8), Bytes({1, 2, 3, 4, 5, 6, 7, 0x22}));
    // The face starts at 28, after five 4-byte numbers and eight single bytes. Its 32 bytes are
    // the 11 letters and 21 NULs, which makes 60 bytes in all.
    EXPECT_EQ(s.substr(28), std::string("Courier New") + std::string(21, '\0'));
    EXPECT_EQ(FontStructure::FromBytes(b.data()), f);
}

TEST(FontStructureTest, AnyStoredBytesSurviveTheRoundTrip) {
    for (int seed : {0x00, 0x7f, 0x80, 0xff}) {
        std::array<std::uint8_t, FontStructure::kStoredSize> b{};
        // The odd step of 37 makes all bytes of one pattern different, so a moved or dropped byte
        // is noticed. Seed 0x7f also puts a zero at index 45 (127 + 45 * 37 = 1792 = 7 * 256),
        // inside the face, so the bytes behind a NUL must be kept as well.
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(seed + i * 37);
        EXPECT_EQ(FontStructure::FromBytes(b.data()).ToBytes(), b) << seed;
    }
}

TEST(FontStructureTest, FaceIsBoundedByItsBuffer) {
    FontStructure f;
    // Of 40 letters 31 are kept, because SetFace reserves the last of the 32 bytes for the NUL.
    f.SetFace(std::string(40, 'F'));
    EXPECT_EQ(f.Face(), std::string(31, 'F'));
    f.faceName.fill('G');  // a hand-edited store: no NUL at all
    EXPECT_EQ(f.Face(), std::string(32, 'G'));
    // The buffer is still full of 'G' here, so a short name must overwrite all of it. Without
    // that, the old letters would remain behind the name and be stored with it.
    f.SetFace("Tahoma");
    EXPECT_EQ(f.Face(), "Tahoma");
    EXPECT_EQ(f.faceName[6], '\0');
    EXPECT_EQ(f.faceName[31], '\0');
}

TEST(FixedTextTest, SetClearsTheWholeBufferAndKeepsRoomForTheNul) {
    FixedText<8> t;
    // A buffer of 8 holds 7 characters and the NUL, so the text is cut after "abcdefg".
    t.set("abcdefgh-long");
    EXPECT_EQ(t.str(), "abcdefg");
    EXPECT_EQ(t.buf[7], '\0');
    t.set("xy");
    EXPECT_EQ(t.str(), "xy");
    EXPECT_EQ(std::string(t.buf.data(), 8), std::string("xy") + std::string(6, '\0'));
    // With no NUL in the buffer str() has to stop at its end and return all 8 characters.
    t.buf.fill('z');
    EXPECT_EQ(t.str(), std::string(8, 'z'));
}

TEST(SettingsDefaultsTest, InitialValues) {
    // Starts from a changed record, so a field that SetInitialValues forgets would still show the
    // changed value.
    Settings s = Changed();
    SetInitialValues(s, "/home/ann/work");
    EXPECT_EQ(s.CurrentSkinName.str(), "-Default-");
    EXPECT_EQ(s.SignaturePersonal1.str(), "Your Name (your.name@example.com)");
    EXPECT_EQ(s.SignaturePersonal2.str(), "(phone, fax, ICQ, IM etc. contact information here)");
    EXPECT_EQ(s.SignatureDumpFilename.str(), "/home/ann/work/Signature.txt");
    EXPECT_EQ(s.FontStructure, FontStructure{});
    EXPECT_EQ(s.WinPosition, 1);
    EXPECT_EQ(s.AutoBreakMinutes, 15);
    EXPECT_EQ(s.CheckForUpdates, 1);
    // The root directory already ends in a slash, and no second one may be added.
    SetInitialValues(s, "/");
    EXPECT_EQ(s.SignatureDumpFilename.str(), "/Signature.txt");
}

TEST(SettingsDefaultsTest, FirstRunValuesLeaveFontSizesTextsAndUpdateAnswer) {
    Settings s = Changed();
    SetFirstRunValues(s);
    // The expected record is the initial one with two values of the first run's own, 8 and 5. The
    // fields that must be left alone are then taken from the changed record. Comparing whole
    // records also catches a field that was reset or kept by mistake.
    Settings want = Initial();
    want.WinPosition = 8;
    want.AutoBreakMinutes = 5;
    // Not the first-run path's to set here.
    want.FontStructure = s.FontStructure;
    want.WinSizeX = 612;
    want.WinSizeY = 17;
    want.CheckForUpdates = 0;
    want.CurrentSkinName = s.CurrentSkinName;
    want.SignaturePersonal1 = s.SignaturePersonal1;
    want.SignatureDumpFilename = s.SignatureDumpFilename;
    want.SignaturePersonal2 = s.SignaturePersonal2;
    want.UpdateAddress = s.UpdateAddress;
    want.UpdateContact = s.UpdateContact;
    EXPECT_EQ(s, want);
}

// Pins the stored format: numbers take 4 bytes, switches 1, the font 60, and fixed texts their
// whole buffer whatever their length. Only the two update texts are written as strings, sized by
// their length plus the NUL. The list is compared in order, so moving a write fails the test too.
TEST(SaveSettingsTest, WritesEveryValueAsBinaryInStoreOrderWithFullWidths) {
    FakeStore store;
    ASSERT_TRUE(SaveSettings(Initial(), store));
    const std::vector<FakeStore::Write> want = {
        {"WinSizeX", "binary", 4},
        {"FontStructure", "binary", 60},
        {"WinPosition", "binary", 1},
        {"TrayPosition", "binary", 1},
        {"AutoClose", "binary", 1},
        {"AutoCloseSeconds", "binary", 4},
        {"WinSizeY", "binary", 4},
        {"AutoBreaks", "binary", 1},
        {"AutoBreakMinutes", "binary", 4},
        {"CheckCookies", "binary", 1},
        {"SpeedupAge", "binary", 4},
        {"CheckDelete", "binary", 1},
        {"CurrentSkinName", "binary", 512},
        {"OverwriteClipboard", "binary", 1},
        {"CopyWithoutDelimiter", "binary", 1},
        {"MinimizeStartup", "binary", 1},
        {"SignaturesRegularly", "binary", 1},
        {"SignatureOnStartup", "binary", 1},
        {"SignatureMinutesMakeNew", "binary", 4},
        {"SignaturePersonal1", "binary", 1024},
        {"SignatureDumpFormat", "binary", 1},
        {"SignatureDumpFilename", "binary", 1024},
        {"SignaturePersonal2", "binary", 1024},
        {"SignatureSignMadeBy", "binary", 1},
        {"SignatureBottomText", "binary", 1},
        {"WindowsOnTop", "binary", 1},
        {"WordExclusions", "binary", 1},
        {"RandomSkinAtStartup", "binary", 1},
        {"CheckForUpdates", "binary", 1},
        {"UpdateAddress", "string", std::string(kDefaultUpdateAddress).size() + 1},
        {"UpdateContact", "string", std::string(kDefaultUpdateContact).size() + 1},
    };
    EXPECT_EQ(store.writes, want);
    // A save opens the key exactly once and passes false for openOnly.
    EXPECT_EQ(store.opens,
              (std::vector<std::pair<std::string, bool>>{{"Software\\Nookware\\Quiplark", false}}));
    EXPECT_FALSE(store.open);
    EXPECT_EQ(store.values["AutoCloseSeconds"], Bytes({30, 0, 0, 0}));
    // 9 characters and 503 NULs fill the 512-byte buffer.
    EXPECT_EQ(store.values["CurrentSkinName"], std::string("-Default-") + std::string(503, '\0'));
}

TEST(SaveSettingsTest, NothingWhenTheKeyCannotBeOpened) {
    FakeStore store;
    store.failOpens = 1;
    EXPECT_FALSE(SaveSettings(Changed(), store));
    EXPECT_TRUE(store.writes.empty());
}

TEST(LoadSettingsTest, RoundTripThroughTheStore) {
    FakeStore store;
    const Settings saved = Changed();
    ASSERT_TRUE(SaveSettings(saved, store));
    // Loaded over the initial values, so that each field has to come out of the store to match.
    Settings loaded = Initial();
    ASSERT_TRUE(LoadSettings(loaded, store));
    EXPECT_EQ(loaded, saved);
    EXPECT_FALSE(store.open);
}

TEST(LoadSettingsTest, NoFontStructureIsAFirstRunAndReadsNothingElse) {
    FakeStore store;
    ASSERT_TRUE(SaveSettings(Changed(), store));
    // Everything else is still stored, which shows that the missing FontStructure alone decides.
    // It is read first, and LoadSettings then returns false with the record unchanged and the
    // store closed again.
    store.values.erase("FontStructure");
    store.reads.clear();
    Settings s = Initial();
    EXPECT_FALSE(LoadSettings(s, store));
    EXPECT_EQ(s, Initial());
    EXPECT_EQ(store.reads, std::vector<std::string>{"FontStructure"});
    EXPECT_FALSE(store.open);
}

TEST(LoadSettingsTest, KeyThatCannotBeOpenedIsAFirstRun) {
    FakeStore store;
    store.failOpens = 1;
    Settings s = Initial();
    EXPECT_FALSE(LoadSettings(s, store));
    EXPECT_EQ(s, Initial());
}

TEST(LoadSettingsTest, ValuesAddedLaterKeepTheirInitialValues) {
    FakeStore store;
    ASSERT_TRUE(SaveSettings(Changed(), store));
    for (const char* later :
         {"CheckForUpdates", "AutoBreakMinutes", "SignaturePersonal2", "UpdateAddress"})
        store.values.erase(later);
    // LoadSettings leaves a field alone when its value is missing, so the caller must fill in the
    // initial values beforehand. The load still succeeds because FontStructure is present.
    Settings s = Initial();
    ASSERT_TRUE(LoadSettings(s, store));
    EXPECT_EQ(s.CheckForUpdates, 1);
    EXPECT_EQ(s.UpdateAddress, kDefaultUpdateAddress);
    EXPECT_EQ(s.UpdateContact, "ann@example.org");
    EXPECT_EQ(s.AutoBreakMinutes, 15);
    EXPECT_EQ(s.SignaturePersonal2.str(), kDefaultSignaturePersonal2);
    EXPECT_EQ(s.SpeedupAge, 999);  // the stored ones are loaded
    EXPECT_EQ(s.CurrentSkinName.str(), "Ocean");
}

TEST(LoadSettingsTest, StoredValuesOfOtherSizesGiveTheirFirstBytes) {
    FakeStore store;
    store.values["FontStructure"] = std::string(70, '\x01');  // longer: first 60 bytes
    store.values["AutoCloseSeconds"] = Bytes({0x10, 0x27, 0, 0, 0x99, 0x99});  // 10000
    store.values["WinPosition"] = Bytes({4, 0, 0, 0});  // a double word in a byte field
    store.values["SpeedupAge"] = Bytes({0x05});         // shorter: only the low byte changes
    store.values["CurrentSkinName"] = std::string(600, 'S');
    // The length of 7 keeps the NUL inside the literal; the loaded text ends there, at "Bo".
    store.values["SignaturePersonal1"] = std::string("Bo\0junk", 7);
    Settings s = Initial();
    // Differs from the stored byte in its second byte, so the result 0x0105 shows which part was
    // replaced.
    s.SpeedupAge = 0x0100;
    ASSERT_TRUE(LoadSettings(s, store));
    EXPECT_EQ(s.FontStructure.height, 0x01010101);
    EXPECT_EQ(s.FontStructure.Face(), std::string(32, '\x01'));
    EXPECT_EQ(s.AutoCloseSeconds, 10000);
    EXPECT_EQ(s.WinPosition, 4);
    EXPECT_EQ(s.SpeedupAge, 0x0105);
    EXPECT_EQ(s.CurrentSkinName.str(), std::string(511, 'S'));  // kept terminated
    EXPECT_EQ(s.SignaturePersonal1.str(), "Bo");
}

// The coordinates are read as separate double words. The bytes f6 ff ff ff are 0xfffffff6, which
// must come out as -10 and not as a huge positive number.
TEST(WindowCoordinatesTest, LoadKeepsDefaultsForMissingValuesAndReadsSignedValues) {
    FakeStore store;
    int x = kDefaultCoordinate, y = kDefaultCoordinate;
    // True tells that the key could be opened, not that the values were found; the passed-in
    // defaults stay.
    EXPECT_TRUE(LoadWindowCoordinates(x, y, store));
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 15);
    store.values["CoordMainX"] = Bytes({0xf6, 0xff, 0xff, 0xff});
    EXPECT_TRUE(LoadWindowCoordinates(x, y, store));
    EXPECT_EQ(x, -10);
    EXPECT_EQ(y, 15);
    store.failOpens = 1;
    x = y = 7;
    EXPECT_FALSE(LoadWindowCoordinates(x, y, store));
    EXPECT_EQ(x, 7);
}

TEST(WindowCoordinatesTest, SaveWritesDoubleWordsThenAllSettingsEvenWhenTheFirstOpenFails) {
    FakeStore store;
    ASSERT_TRUE(SaveWindowCoordinates(-20, 300, Initial(), store));
    // Stops the test here if fewer writes were recorded, before the indexes below would run past
    // the end.
    ASSERT_GE(store.writes.size(), 3u);
    EXPECT_EQ(store.writes[0], (FakeStore::Write{"CoordMainX", "dword", 4}));
    EXPECT_EQ(store.writes[1], (FakeStore::Write{"CoordMainY", "dword", 4}));
    EXPECT_EQ(store.writes[2].name, "WinSizeX");
    EXPECT_EQ(store.values["CoordMainX"], Bytes({0xec, 0xff, 0xff, 0xff}));

    FakeStore refusing;
    // Refuses only the open for the coordinates. The settings are saved through a further open,
    // and the result is true although CoordMainX was not written.
    refusing.failOpens = 1;
    EXPECT_TRUE(SaveWindowCoordinates(1, 2, Initial(), refusing));
    EXPECT_EQ(refusing.values.count("CoordMainX"), 0u);
    EXPECT_EQ(refusing.values.count("FontStructure"), 1u);
}

// The parked flag alone decides whether the position is recorded; no judgement is made from the
// numbers. Far away or negative positions are therefore kept when the window is not parked.
TEST(WindowCoordinatesTest, ParkedWindowKeepsItsCoordinates) {
    struct Case {
        bool parked;
        int left, top, wantX, wantY;
    } cases[] = {
        {true, 6000, 6000, 40, 50},   // minimized or hidden: the last real place stays
        {true, 1270, 790, 40, 50},    // where a window manager pulls a window moved off the screen
        {false, 6000, 10, 6000, 10},  // a real place far right, on a third monitor
        {false, -1200, -5, -1200, -5},  // a monitor left of the main one
        {false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Set again for each case, so that a position recorded by one case cannot pass for the
        // kept one in the next.
        int x = 40, y = 50;
        RecordWindowPosition(c.parked, c.left, c.top, x, y);
        EXPECT_EQ(x, c.wantX) << c.left;
        EXPECT_EQ(y, c.wantY) << c.left;
    }
}

}  // namespace
}  // namespace qp
