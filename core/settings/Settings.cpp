// SPDX-License-Identifier: MIT
#include "core/settings/Settings.h"

#include <cstring>

#include "core/platform/FileSystem.h"

namespace qp {

namespace {

// Moves the settings record between memory and the named values of an ISettingsStore, and turns
// the font into its 60 stored bytes and back. Loading reads the font first, since its presence
// tells saved settings from a first run, and then the other values. Loading and saving share one
// list of names for most fields, and overloads chosen by field type decide how each value is
// transferred. The load and save functions open the key themselves and close it again after every
// successful open.
void PutLE32(std::uint8_t* p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
    p[2] = static_cast<std::uint8_t>(u >> 16);
    p[3] = static_cast<std::uint8_t>(u >> 24);
}

// Each byte is widened before its shift: a plain uint8_t would promote to int, and 0x80 or more
// shifted by 24 would reach the sign bit. The bytes FE FF FF FF give 0xFFFFFFFE, which the cast
// turns into -2.
std::int32_t GetLE32(const std::uint8_t* p) {
    const std::uint32_t u =
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    return static_cast<std::int32_t>(u);
}

// Offsets of the stored font layout.
constexpr std::size_t kFontFlagsOffset = 20;
constexpr std::size_t kFontFaceOffset = 28;
// 28 + 32 = 60: the face name ends exactly where the stored form does, so the copies in ToBytes
// and FromBytes stay inside the 60 bytes.
static_assert(kFontFaceOffset + sizeof(FontStructure{}.faceName) == FontStructure::kStoredSize);

// Reading and writing one field of each kind. Integers go through their little-endian bytes
// so the stored form does not depend on the host; a read starts from the field's own bytes,
// so a stored value shorter than the field changes only its first bytes.
void ReadField(ISettingsStore& store, const char* name, std::int32_t& field) {
    std::uint8_t b[4];
    // A field of 300 is 2C 01 00 00; if the store holds the single byte 05, the result is 05 01 00
    // 00, which is 261.
    PutLE32(b, field);
    if (store.ReadValue(name, b, sizeof b) == kStoreOk) field = GetLE32(b);
}

void ReadField(ISettingsStore& store, const char* name, std::uint8_t& field) {
    store.ReadValue(name, &field, 1);
}

template <std::size_t N>
void ReadField(ISettingsStore& store, const char* name, FixedText<N>& field) {
    store.ReadValue(name, field.buf.data(), N);
    // A read of N bytes can fill the buffer to its end, so the last byte is given up for the NUL.
    // This runs after a failed read too, where a buffer filled by set() already ends in 0.
    field.buf[N - 1] = '\0';
}

void WriteField(ISettingsStore& store, const char* name, std::int32_t field) {
    std::uint8_t b[4];
    PutLE32(b, field);
    store.WriteBinary(name, b, sizeof b);
}

void WriteField(ISettingsStore& store, const char* name, std::uint8_t field) {
    store.WriteBinary(name, &field, 1);
}

template <std::size_t N>
void WriteField(ISettingsStore& store, const char* name, const FixedText<N>& field) {
    store.WriteBinary(name, field.buf.data(), N);
}

bool ReadFont(ISettingsStore& store, qp::FontStructure& font) {
    // Starting from the current font lets a short value pass: 20 stored bytes replace the five
    // integers and leave the flags and face name alone.
    auto b = font.ToBytes();
    if (store.ReadValue("FontStructure", b.data(), b.size()) != kStoreOk) return false;
    font = FontStructure::FromBytes(b.data());
    return true;
}

// The two update settings: stored strings, read up to their NUL.
void ReadStoredString(ISettingsStore& store, const char* name, std::string& field) {
    char buf[kMaxStoredAddress] = {};
    // The byte held back stays 0 from the initialiser, so assign finds a NUL even after 1023
    // stored bytes. An empty stored string clears the field; a failed read keeps the old text.
    if (store.ReadValue(name, buf, sizeof buf - 1) != kStoreOk) return;
    field.assign(buf);
}

void ReadUpdateSettings(ISettingsStore& store, Settings& s) {
    ReadStoredString(store, "UpdateAddress", s.UpdateAddress);
    ReadStoredString(store, "UpdateContact", s.UpdateContact);
}

void WriteUpdateSettings(ISettingsStore& store, const Settings& s) {
    store.WriteString("UpdateAddress", s.UpdateAddress);
    store.WriteString("UpdateContact", s.UpdateContact);
}

void WriteFont(ISettingsStore& store, const qp::FontStructure& font) {
    const auto b = font.ToBytes();
    store.WriteBinary("FontStructure", b.data(), b.size());
}

// The values after FontStructure and WinSizeX, in the order in which they are loaded and
// saved. `f` is called with (name, field) for each; one list serves loading and saving.
template <class S, class F>
void ForEachLaterValue(S& s, F&& f) {
    // The names are the keys in the store, so renaming one leaves its saved value unread. A field
    // added here is both loaded and saved, provided ReadField and WriteField have an overload for
    // its type.
    f("WinPosition", s.WinPosition);
    f("TrayPosition", s.TrayPosition);
    f("AutoClose", s.AutoClose);
    f("AutoCloseSeconds", s.AutoCloseSeconds);
    f("WinSizeY", s.WinSizeY);
    f("AutoBreaks", s.AutoBreaks);
    f("AutoBreakMinutes", s.AutoBreakMinutes);
    f("CheckCookies", s.CheckCookies);
    f("SpeedupAge", s.SpeedupAge);
    f("CheckDelete", s.CheckDelete);
    f("CurrentSkinName", s.CurrentSkinName);
    f("OverwriteClipboard", s.OverwriteClipboard);
    f("CopyWithoutDelimiter", s.CopyWithoutDelimiter);
    f("MinimizeStartup", s.MinimizeStartup);
    f("SignaturesRegularly", s.SignaturesRegularly);
    f("SignatureOnStartup", s.SignatureOnStartup);
    f("SignatureMinutesMakeNew", s.SignatureMinutesMakeNew);
    f("SignaturePersonal1", s.SignaturePersonal1);
    f("SignatureDumpFormat", s.SignatureDumpFormat);
    f("SignatureDumpFilename", s.SignatureDumpFilename);
    f("SignaturePersonal2", s.SignaturePersonal2);
    f("SignatureSignMadeBy", s.SignatureSignMadeBy);
    f("SignatureBottomText", s.SignatureBottomText);
    f("WindowsOnTop", s.WindowsOnTop);
    f("WordExclusions", s.WordExclusions);
    f("RandomSkinAtStartup", s.RandomSkinAtStartup);
    f("CheckForUpdates", s.CheckForUpdates);
}

}  // namespace

std::array<std::uint8_t, FontStructure::kStoredSize> FontStructure::ToBytes() const {
    std::array<std::uint8_t, kStoredSize> b{};
    PutLE32(&b[0], height);
    PutLE32(&b[4], width);
    PutLE32(&b[8], escapement);
    PutLE32(&b[12], orientation);
    PutLE32(&b[16], weight);
    // The order must match the indexes in FromBytes: italic goes to byte 20, pitchAndFamily to
    // byte 27.
    const std::uint8_t flags[8] = {italic,       underline,     strikeOut, charSet,
                                   outPrecision, clipPrecision, quality,   pitchAndFamily};
    std::memcpy(&b[kFontFlagsOffset], flags, sizeof flags);
    std::memcpy(&b[kFontFaceOffset], faceName.data(), faceName.size());
    return b;
}

FontStructure FontStructure::FromBytes(const std::uint8_t* bytes) {
    FontStructure f;
    f.height = GetLE32(bytes);
    f.width = GetLE32(bytes + 4);
    f.escapement = GetLE32(bytes + 8);
    f.orientation = GetLE32(bytes + 12);
    f.weight = GetLE32(bytes + 16);
    const std::uint8_t* flags = bytes + kFontFlagsOffset;
    f.italic = flags[0];
    f.underline = flags[1];
    f.strikeOut = flags[2];
    f.charSet = flags[3];
    f.outPrecision = flags[4];
    f.clipPrecision = flags[5];
    f.quality = flags[6];
    f.pitchAndFamily = flags[7];
    std::memcpy(f.faceName.data(), bytes + kFontFaceOffset, f.faceName.size());
    return f;
}

std::string FontStructure::Face() const {
    auto end = std::find(faceName.begin(), faceName.end(), '\0');
    return std::string(faceName.begin(), end);
}

void FontStructure::SetFace(const std::string& face) {
    faceName.fill('\0');
    // At most 31 bytes are copied, so the last byte keeps the 0 from fill: a 40-byte name loses
    // its final 9.
    std::copy_n(face.begin(), std::min(face.size(), faceName.size() - 1), faceName.begin());
}

void SetInitialValues(Settings& s, const std::string& startupDirectory) {
    // Resets everything, the font and window sizes included, so this has to run before
    // LoadSettings; afterwards it would wipe the loaded values.
    s = Settings{};
    s.CurrentSkinName.set(kDefaultSkinName);
    s.SignaturePersonal1.set(kDefaultSignaturePersonal1);
    s.SignaturePersonal2.set(kDefaultSignaturePersonal2);
    s.SignatureDumpFilename.set(fs::Join(startupDirectory, kSignatureFileName));
}

void SetFirstRunValues(Settings& s) {
    // The record itself starts with kPlaceCentre; this and AutoBreakMinutes (5 instead of 15) are
    // the two values that differ from it. The others are repeated so the result does not depend on
    // what the fields held before.
    s.WinPosition = kPlaceLast;
    s.TrayPosition = kTaskBarOnly;
    s.AutoClose = 0;
    s.AutoCloseSeconds = 30;
    s.AutoBreaks = 0;
    s.AutoBreakMinutes = 5;
    s.CheckCookies = 1;
    s.SpeedupAge = 31;
    s.CheckDelete = 1;
    s.OverwriteClipboard = 0;
    s.CopyWithoutDelimiter = 0;
    s.MinimizeStartup = 0;
    s.SignaturesRegularly = 0;
    s.SignatureOnStartup = 0;
    s.SignatureMinutesMakeNew = 20;
    s.SignatureDumpFormat = 0;
    s.SignatureSignMadeBy = 1;
    s.SignatureBottomText = 0;
    s.WindowsOnTop = 0;
    s.WordExclusions = 0;
    s.RandomSkinAtStartup = 0;
}

bool LoadSettings(Settings& s, ISettingsStore& store) {
    if (store.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false) != kStoreOk) return false;
    // No font description means the settings were never saved: read nothing else, so the
    // first-run path starts from the initial values.
    if (!ReadFont(store, s.FontStructure)) {
        store.Close();
        return false;
    }
    ReadField(store, "WinSizeX", s.WinSizeX);
    ForEachLaterValue(s,
                      [&store](const char* name, auto& field) { ReadField(store, name, field); });
    ReadUpdateSettings(store, s);
    store.Close();
    return true;
}

bool SaveSettings(const Settings& s, ISettingsStore& store) {
    if (store.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false) != kStoreOk) return false;
    WriteField(store, "WinSizeX", s.WinSizeX);
    WriteFont(store, s.FontStructure);
    ForEachLaterValue(
        s, [&store](const char* name, const auto& field) { WriteField(store, name, field); });
    WriteUpdateSettings(store, s);
    store.Close();
    return true;
}

bool LoadWindowCoordinates(int& x, int& y, ISettingsStore& store) {
    if (store.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false) != kStoreOk) return false;
    std::uint32_t v = 0;
    // Negative positions are stored as their unsigned pattern: 0xFFFFFFF1 comes back as -15.
    if (store.ReadDword(kCoordMainXValue, v) == kStoreOk) x = static_cast<std::int32_t>(v);
    if (store.ReadDword(kCoordMainYValue, v) == kStoreOk) y = static_cast<std::int32_t>(v);
    store.Close();
    return true;
}

bool SaveWindowCoordinates(int x, int y, const Settings& s, ISettingsStore& store) {
    if (store.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false) == kStoreOk) {
        store.WriteDword(kCoordMainXValue, static_cast<std::uint32_t>(x));
        store.WriteDword(kCoordMainYValue, static_cast<std::uint32_t>(y));
        // SaveSettings opens the same key on this store, so this opening ends first.
        store.Close();
    }
    return SaveSettings(s, store);
}

void RecordWindowPosition(bool parked, int left, int top, int& coordX, int& coordY) {
    if (parked) return;
    // Taken unclamped; ComputeMainLayout brings the coordinates into the work area when it places
    // a window with kPlaceLast.
    coordX = left;
    coordY = top;
}

}  // namespace qp
