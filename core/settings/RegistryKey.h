// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/Settings.h"

// The settings store on Linux: every key is a section of one text file in the user's
// configuration folder, $XDG_CONFIG_HOME/Nookware/Quiplark.reg (~/.config when unset), in
// the registry export form a Windows user knows:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Nookware\Quiplark]
//   "WinPosition"=hex:08
//   "CoordMainX"=dword:0000000f
//   "InstallFolder"="/opt/quiplark"
//
// so a person can read and repair it with a text editor.

namespace qp {

// Value kinds, numbered as in the registry ("hex(N):" in the file carries the number).
inline constexpr std::uint32_t kRegString = 1;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

struct RegistryValue {
    std::string name;  // "" is the key's default value, written "@"
    std::uint32_t type = kRegBinary;
    std::string data;  // the stored bytes; a string value includes its terminating NUL
};

struct RegistrySection {
    std::string key;  // full key path, e.g. "HKEY_CURRENT_USER\Software\Nookware\Quiplark"
    std::vector<RegistryValue> values;  // in file order

    // Value names compare without regard to ASCII case, as in the registry.
    const RegistryValue* Find(std::string_view name) const;
    // Replaces the value of the same name in place, or appends it.
    void Set(RegistryValue value);
};

struct RegistryDocument {
    std::vector<RegistrySection> sections;

    // Key paths compare without regard to ASCII case.
    RegistrySection* Find(std::string_view key);
    const RegistrySection* Find(std::string_view key) const;
    // The section of `key`, appended empty when missing.
    RegistrySection& Get(std::string_view key);
};

// Reads the export form. Takes any bytes and keeps what it can understand: LF or CR LF line
// ends, a UTF-8 byte order mark, "hex:" lines wrapped with a trailing backslash or not,
// "hex(N):", "dword:", quoted strings with \\ and \" escapes, "@" and "=-" (a deleted value).
// Lines it cannot read are skipped; a damaged "[" line ends the section before it, so the
// values after it are not put under the wrong key. A key that appears twice is merged, and a
// value that appears twice keeps its last data.
RegistryDocument ParseRegistryFile(std::string_view text);

// Writes the export form with CR LF line ends: "REGEDIT4", then each key with its values.
// Strings that a quoted form cannot carry (a NUL inside, CR, LF, or no terminating NUL) are
// written as "hex(1):", binary longer than a line is wrapped with trailing backslashes.
std::string FormatRegistryFile(const RegistryDocument& doc);

// A settings store larger than this is not one the program wrote (a real one is a few
// kilobytes): it is not read, and Open keeps it under another name and starts afresh.
inline constexpr std::size_t kMaxStoreBytes = 16u << 20;
// What a store kept aside is called: "Quiplark.reg.too-large", then "-2", "-3", ... so an
// earlier one is never replaced.
inline constexpr char kSetAsideSuffix[] = ".too-large";

// The key class of the program: one object on the stack per use, closed when destroyed.
// Reads come from a copy of the file taken at Open. Writes are collected in memory and the
// file is rewritten once, atomically, at Close: a SaveSettings of thirty values then costs
// one rewrite instead of thirty, and a crash in the middle of it leaves the old settings
// whole rather than a mix of old and new. Close reads the file again and applies only this
// key's changes, so two keys open at the same time do not undo each other's writes; it does
// so holding an exclusive lock (flock) on "Quiplark.reg.lock" beside the store from the
// re-read to the rename, so this holds between processes too.
class CRegistryKey final : public ISettingsStore {
public:
    CRegistryKey() = default;
    ~CRegistryKey() override;
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // See ISettingsStore. Open fails with kStoreNotFound for a missing key in open-only
    // mode, kStoreAccessDenied when the store file exists but cannot be read or (without
    // open-only) its folder cannot be created or written, kStoreInvalidParameter for a
    // subkey holding CR or LF. The folder is created (mode 0700) when missing. A store file
    // over kMaxStoreBytes is never read: in open-only mode Open fails with
    // kStoreAccessDenied; otherwise the file is renamed to a free name with kSetAsideSuffix
    // (TakeSetAsideFile gives it) and the key opens empty, as on a first run; when it cannot
    // be renamed, Open fails with kStoreAccessDenied and the file stays as it is.
    int Open(RegistryRoot root, const std::string& subkey, bool openOnly) override;
    // Rewrites the store file when values were written or the key was created: under the
    // store lock, the file as it is now with this key's written values put into it (values
    // this key did not write keep what the file holds). Returns kStoreWriteFault (the file
    // unchanged) when the lock cannot be taken, the file cannot be read or replaced, or it
    // has grown past kMaxStoreBytes meanwhile.
    int Close() override;
    int ReadValue(const std::string& name, void* dest, std::size_t size) override;
    int ReadDword(const std::string& name, std::uint32_t& dest) override;
    // Writes fail with kStoreInvalidHandle when no key is open, kStoreAccessDenied on a key
    // opened with open-only, kStoreInvalidParameter for a name holding CR, LF or NUL.
    int WriteDword(const std::string& name, std::uint32_t value) override;
    int WriteString(const std::string& name, const std::string& text) override;
    int WriteBinary(const std::string& name, const void* src, std::size_t size) override;
    std::string TakeSetAsideFile() override;

    bool IsOpen() const { return open_; }

    // The store file: $XDG_CONFIG_HOME/Nookware/Quiplark.reg, with ~/.config when the
    // variable is unset, empty or not absolute. "" when no home folder can be found.
    static std::string StorePath();

private:
    int Write(const std::string& name, std::uint32_t type, std::string data);

    bool open_ = false;
    bool writable_ = false;
    bool dirty_ = false;  // the key was created or written since Open
    std::string file_;
    RegistrySection section_;
    std::vector<std::string> changed_;  // names written since Open
    std::string setAside_;              // where Open put a store that was too large
};

}  // namespace qp
