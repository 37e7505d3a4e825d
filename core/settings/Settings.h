// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace qp {

class ISettingsStore;

// The font of the cookie text in the 60-byte LOGFONT layout that the settings store keeps.
struct FontStructure {
    std::int32_t height = 0;  // negative: character height, positive: cell height
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    std::array<char, 32> faceName{};

    static constexpr std::size_t kStoredSize = 60;
    // The stored form: the five integers little-endian at offsets 0..19, the eight flag bytes
    // at 20..27, the face name buffer at 28..59, byte for byte.
    std::array<std::uint8_t, kStoredSize> ToBytes() const;
    // Takes exactly kStoredSize bytes in the stored form. Every byte pattern is accepted; the
    // face name buffer is kept as it is, so ToBytes(FromBytes(b)) == b.
    static FontStructure FromBytes(const std::uint8_t* bytes);
    // The face name up to its NUL, or all 32 bytes when the buffer holds no NUL.
    std::string Face() const;
    // Sets the face name, cut to 31 bytes; the rest of the buffer becomes 0.
    void SetFace(const std::string& face);

    bool operator==(const FontStructure&) const = default;
};

// Fixed-size text settings are stored as their whole buffer.
template <std::size_t N>
struct FixedText {
    std::array<char, N> buf{};
    std::string str() const;
    void set(const std::string& text);  // cut to N - 1 bytes

    bool operator==(const FixedText&) const = default;
};

// The product's web site, on the maker's server that the update check asks (below): the
// About dialog's link opens it, and every signature's made-by line names it.
inline constexpr char kProductWebSite[] = "https://www.nookware.example/quiplark/";

// Where the update check asks and the contact address its request names in its From header.
// Stored as strings, so a user can point the check at another server.
inline constexpr char kDefaultUpdateAddress[] =
    "http://www.nookware.example/quiplark/AutoUpdate/AutoUpdateID.txt";
inline constexpr char kDefaultUpdateContact[] = "updates@nookware.example";
// The longest stored text of these two that is read, its terminating NUL included.
inline constexpr std::size_t kMaxStoredAddress = 1024;

// The values of WinPosition: where the main window places itself.
enum WindowPlacement : std::uint8_t {
    kPlaceCentre = 1,  // any value not listed here places it so too
    kPlaceLowerLeft = 2,
    kPlaceUpperRight = 4,
    kPlaceLast = 8,  // where the user left it (CoordMainX, CoordMainY)
};

// The values of TrayPosition: a task bar button, a tray icon or both.
enum TrayMode : std::uint8_t {
    kTaskBarOnly = 1,
    kTrayOnly = 2,
    kTrayAndTaskBar = 4,
};

// Every persisted user setting, each field named like its stored value.
struct Settings {
    // Qualified: GCC rejects a member that reuses its unqualified type name in class scope.
    qp::FontStructure FontStructure;
    std::int32_t WinSizeX = 0;
    std::uint8_t WinPosition = kPlaceCentre;   // a WindowPlacement
    std::uint8_t TrayPosition = kTaskBarOnly;  // a TrayMode
    std::uint8_t AutoClose = 0;
    std::int32_t AutoCloseSeconds = 30;
    std::int32_t WinSizeY = 0;
    std::uint8_t AutoBreaks = 0;
    std::int32_t AutoBreakMinutes = 15;
    std::uint8_t CheckCookies = 1;
    std::int32_t SpeedupAge = 31;
    std::uint8_t CheckDelete = 1;
    FixedText<512> CurrentSkinName;
    std::uint8_t OverwriteClipboard = 0;
    std::uint8_t CopyWithoutDelimiter = 0;
    std::uint8_t MinimizeStartup = 0;
    std::uint8_t SignaturesRegularly = 0;
    std::uint8_t SignatureOnStartup = 0;
    std::int32_t SignatureMinutesMakeNew = 20;
    FixedText<1024> SignaturePersonal1;
    std::uint8_t SignatureDumpFormat = 0;
    FixedText<1024> SignatureDumpFilename;
    FixedText<1024> SignaturePersonal2;
    std::uint8_t SignatureSignMadeBy = 1;
    std::uint8_t SignatureBottomText = 0;
    std::uint8_t WindowsOnTop = 0;
    std::uint8_t WordExclusions = 0;
    std::uint8_t RandomSkinAtStartup = 0;
    std::uint8_t CheckForUpdates = 1;
    std::string UpdateAddress = kDefaultUpdateAddress;
    std::string UpdateContact = kDefaultUpdateContact;

    bool operator==(const Settings&) const = default;
};

template <std::size_t N>
std::string FixedText<N>::str() const {
    // Bounded: a buffer loaded from a hand-edited store need not hold a NUL.
    auto end = std::find(buf.begin(), buf.end(), '\0');
    return std::string(buf.begin(), end);
}

template <std::size_t N>
void FixedText<N>::set(const std::string& text) {
    // The whole buffer is stored, so clear it: no stale bytes from an earlier text go out.
    buf.fill('\0');
    std::copy_n(text.begin(), std::min(text.size(), N - 1), buf.begin());
}

// --- Defaults --------------------------------------------------------------------------------

inline constexpr char kDefaultSkinName[] = "-Default-";
inline constexpr char kDefaultSignaturePersonal1[] = "Your Name (your.name@example.com)";
inline constexpr char kDefaultSignaturePersonal2[] =
    "(phone, fax, ICQ, IM etc. contact information here)";
inline constexpr char kSignatureFileName[] = "Signature.txt";

// Gives every field the value it holds from start-up until the settings are loaded: the
// numbers and flags of the record's declaration, the skin "-Default-", the two placeholder
// personal lines and the signature file "Signature.txt" in `startupDirectory` (the folder
// that was current when the program started).
void SetInitialValues(Settings& s, const std::string& startupDirectory);

// Sets the values that a first run (no stored settings) gives the numbers and flags:
// WinPosition 8, AutoBreakMinutes 5, and the initial value for the rest. Leaves alone the
// font and the measured WinSizeX / WinSizeY (the font chooser sets them), CheckForUpdates
// (the user's answer), and the texts, the update address and contact included (whose
// first-run value is their initial value and whose skin name the first skin load may
// already have changed).
void SetFirstRunValues(Settings& s);

// --- The store -------------------------------------------------------------------------------

// Root keys of the store. The program uses only the current user's part.
enum class RegistryRoot { CurrentUser };

// Results of store operations: 0 on success, otherwise one of these codes (the numbers the
// Windows registry uses for the same failures).
inline constexpr int kStoreOk = 0;
inline constexpr int kStoreNotFound = 2;       // no such key or value
inline constexpr int kStoreAccessDenied = 5;   // write to a read-only key; folder not creatable
inline constexpr int kStoreInvalidHandle = 6;  // the key is not open
inline constexpr int kStoreWriteFault = 29;    // the store file could not be rewritten
inline constexpr int kStoreInvalidParameter = 87;

// Named binary, double-word and string values under one key at a time. One object is made
// for each use; Open, read or write, Close.
class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;
    // Opens `subkey` under `root`. With `openOnly` an existing key is opened for reading
    // only; without it the key is created when missing and opened for reading and writing.
    // An open key is closed first. 0 or an error code.
    virtual int Open(RegistryRoot root, const std::string& subkey, bool openOnly) = 0;
    // Closes the key; harmless when none is open. 0, or an error code when changes made
    // while the key was open could not be kept.
    virtual int Close() = 0;
    // Copies up to `size` bytes of the named value, whatever its kind, into `dest`. A value
    // shorter than `size` fills only its own length; a longer one gives its first `size`
    // bytes. On failure `dest` is left as it was.
    virtual int ReadValue(const std::string& name, void* dest, std::size_t size) = 0;
    // Reads up to 4 bytes of the named value as a little-endian number; `dest` changes only
    // on success.
    virtual int ReadDword(const std::string& name, std::uint32_t& dest) = 0;
    virtual int WriteDword(const std::string& name, std::uint32_t value) = 0;
    // Stores the text with its terminating NUL (length = text length + 1).
    virtual int WriteString(const std::string& name, const std::string& text) = 0;
    virtual int WriteBinary(const std::string& name, const void* src, std::size_t size) = 0;
    // The name under which an Open kept a store file that could not be ours (far larger than
    // any settings store) before starting afresh; "" when that did not happen. Told once:
    // the name is forgotten when it is taken.
    virtual std::string TakeSetAsideFile() { return std::string(); }
};

inline constexpr char kSettingsSubkey[] = "Software\\Nookware\\Quiplark";
// Values under the same key that live outside the record.
inline constexpr char kInstallFolderValue[] = "InstallFolder";
inline constexpr char kTimestampUpdatesCheckValue[] = "TimestampUpdatesCheck";
inline constexpr char kCoordMainXValue[] = "CoordMainX";
inline constexpr char kCoordMainYValue[] = "CoordMainY";
inline constexpr int kDefaultCoordinate = 15;

// Loads the record from the settings key, creating the key when missing. Returns false, with
// nothing read, when the key cannot be opened or holds no FontStructure (a first run).
// Otherwise reads every value with its field's width; a missing value keeps its field as it
// was. A stored value longer than its field gives the field its first bytes; a shorter one
// fills only the field's first bytes. The last byte of each text buffer is forced to NUL so
// the texts stay terminated whatever the store held. UpdateAddress and UpdateContact, read
// last, take the stored text up to its NUL (at most kMaxStoredAddress - 1 bytes).
bool LoadSettings(Settings& s, ISettingsStore& store);

// Writes the whole record as binary values, WinSizeX first, then FontStructure, then the
// rest in record order; texts as their full buffers; last UpdateAddress and UpdateContact
// as strings. False only when the key cannot be opened; single value failures are not
// reported.
bool SaveSettings(const Settings& s, ISettingsStore& store);

// Reads CoordMainX and CoordMainY; each keeps its value when it cannot be read. False when
// the key cannot be opened.
bool LoadWindowCoordinates(int& x, int& y, ISettingsStore& store);

// Writes CoordMainX and CoordMainY, then runs SaveSettings whether or not the coordinates
// could be written. Returns SaveSettings' result.
bool SaveWindowCoordinates(int x, int y, const Settings& s, ISettingsStore& store);

// Records the main window's position from its screen rectangle's left and top edges into
// the coordinates, unless the window is `parked` (put away by Minimize or hidden), whose
// coordinates then keep the last real position.
void RecordWindowPosition(bool parked, int left, int top, int& coordX, int& coordY);

}  // namespace qp
