// SPDX-License-Identifier: MIT
#include "core/settings/RegistryKey.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/FileSystem.h"
#include "core/platform/Layout.h"

namespace qp {

namespace {

constexpr char kRootName[] = "HKEY_CURRENT_USER";
constexpr char kStoreFolder[] = "Nookware";
constexpr char kStoreFile[] = "Quiplark.reg";
// Beside the store; locked while a Close reads, merges and replaces the store. The store
// itself cannot carry the lock: it is replaced by a rename, and a lock held on the old file
// would not stop a process that opens the new one.
constexpr char kLockSuffix[] = ".lock";
constexpr char kFileHeader[] = "REGEDIT4";
// Binary lines are wrapped near this column, as regedit does, so that a 1024-byte text
// setting does not become one line of 3000 characters.
constexpr std::size_t kWrapColumn = 76;

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

std::string LowerCopy(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Parses 1 to `maxDigits` hex digits making up all of `s`.
bool ParseHex(std::string_view s, std::size_t maxDigits, std::uint32_t& out) {
    if (s.empty() || s.size() > maxDigits) return false;
    std::uint32_t v = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0) return false;
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    out = v;
    return true;
}

// A quoted text starting at s[0] == '"', with \\ and \" escapes; a backslash before any
// other character is kept as it is. On success `s` is left behind the closing quote.
bool ParseQuoted(std::string_view& s, std::string& out) {
    out.clear();
    std::size_t i = 1;
    while (i < s.size()) {
        char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            out += s[i + 1];
            i += 2;
            continue;
        }
        out += c;
        ++i;
    }
    return false;  // no closing quote
}

// Comma-separated bytes of one or two hex digits; blanks around them and one trailing comma
// are allowed.
bool ParseHexBytes(std::string_view body, std::string& out) {
    out.clear();
    body = TrimRight(TrimLeft(body));
    if (body.empty()) return true;
    if (body.back() == ',') body.remove_suffix(1);
    while (true) {
        std::size_t comma = body.find(',');
        std::string_view token = TrimRight(TrimLeft(body.substr(0, comma)));
        std::uint32_t b = 0;
        if (!ParseHex(token, 2, b)) return false;
        out += static_cast<char>(b);
        if (comma == std::string_view::npos) return true;
        body.remove_prefix(comma + 1);
    }
}

// Splits the file into lines without their LF and one CR before it.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

enum class ValueParse { Ok, Deleted, Bad };

// One value line (already trimmed on the left). `next` points at the following line and is
// advanced past continuation lines of a wrapped binary value.
ValueParse ParseValueLine(std::string_view line, const std::vector<std::string_view>& lines,
                          std::size_t& next, RegistryValue& value) {
    std::string_view s = line;
    if (s.front() == '@') {
        value.name.clear();
        s.remove_prefix(1);
    } else if (!ParseQuoted(s, value.name)) {
        return ValueParse::Bad;
    }
    s = TrimLeft(s);
    if (s.empty() || s.front() != '=') return ValueParse::Bad;
    s = TrimLeft(s.substr(1));

    if (!s.empty() && s.front() == '"') {
        std::string text;
        if (!ParseQuoted(s, text)) return ValueParse::Bad;
        value.type = kRegString;
        value.data = text + '\0';
        return ValueParse::Ok;
    }
    if (TrimRight(s) == "-") return ValueParse::Deleted;
    if (StartsWithNoCase(s, "dword:")) {
        std::uint32_t v = 0;
        if (!ParseHex(TrimRight(s.substr(6)), 8, v)) return ValueParse::Bad;
        value.type = kRegDword;
        value.data.assign({static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)});
        return ValueParse::Ok;
    }
    if (!StartsWithNoCase(s, "hex")) return ValueParse::Bad;
    s.remove_prefix(3);
    value.type = kRegBinary;
    if (!s.empty() && s.front() == '(') {
        std::size_t close = s.find(')');
        if (close == std::string_view::npos || !ParseHex(s.substr(1, close - 1), 8, value.type))
            return ValueParse::Bad;
        s.remove_prefix(close + 1);
    }
    if (s.empty() || s.front() != ':') return ValueParse::Bad;
    s.remove_prefix(1);

    // Gather the lines of a wrapped value. A following line that looks like the start of a
    // value or a key is not taken, so one damaged line cannot swallow its neighbours.
    std::string body;
    std::string_view part = TrimRight(s);
    while (!part.empty() && part.back() == '\\' && next < lines.size()) {
        std::string_view cont = TrimLeft(lines[next]);
        if (!cont.empty() && (cont.front() == '"' || cont.front() == '@' || cont.front() == '['))
            break;
        part.remove_suffix(1);
        body += part;
        part = TrimRight(cont);
        ++next;
    }
    body += part;
    return ParseHexBytes(body, value.data) ? ValueParse::Ok : ValueParse::Bad;
}

std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

// A string value goes in quotes only when reading it back gives the same bytes.
bool QuotableString(const RegistryValue& v) {
    if (v.type != kRegString || v.data.empty() || v.data.back() != '\0') return false;
    std::string_view body(v.data.data(), v.data.size() - 1);
    return body.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

void FormatValue(const RegistryValue& v, std::string& out) {
    std::string line = v.name.empty() ? std::string("@=") : "\"" + Escape(v.name) + "\"=";
    static const char kHex[] = "0123456789abcdef";
    if (v.type == kRegDword && v.data.size() == 4) {
        line += "dword:";
        for (int i = 3; i >= 0; --i) {
            auto b = static_cast<unsigned char>(v.data[static_cast<std::size_t>(i)]);
            line += kHex[b >> 4];
            line += kHex[b & 15];
        }
        out += line + "\r\n";
        return;
    }
    if (QuotableString(v)) {
        out += line + "\"" + Escape(std::string_view(v.data.data(), v.data.size() - 1)) + "\"\r\n";
        return;
    }
    if (v.type == kRegBinary) {
        line += "hex:";
    } else {
        line += "hex(";
        char buf[9];
        int n = 0;
        std::uint32_t t = v.type;
        do {
            buf[n++] = kHex[t & 15];
            t >>= 4;
        } while (t != 0);
        while (n > 0) line += buf[--n];
        line += "):";
    }
    for (std::size_t i = 0; i < v.data.size(); ++i) {
        auto b = static_cast<unsigned char>(v.data[i]);
        line += kHex[b >> 4];
        line += kHex[b & 15];
        if (i + 1 == v.data.size()) break;
        line += ',';
        if (line.size() >= kWrapColumn) {
            out += line + "\\\r\n";
            line = "  ";
        }
    }
    out += line + "\r\n";
}

bool ValidName(const std::string& name) {
    return name.find_first_of(std::string_view("\0\r\n", 3)) == std::string::npos;
}

// An exclusive lock on the store's lock file, held for the life of the object. Every process
// that rewrites the store takes it first, so no two read-merge-rename passes overlap and none
// renames a file over values another has just written.
class StoreLock {
public:
    explicit StoreLock(const std::string& storeFile) {
        const std::string path = storeFile + kLockSuffix;
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);  // flock needs no write
        if (fd_ < 0) return;
        int r;
        while ((r = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (r != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~StoreLock() {
        if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Renames the store file `file` to the first free name of "<file>.too-large", "-2", "-3", ...,
// never over an existing file. The new name, or "" when the file could not be moved.
std::string SetAsideStore(const std::string& file) {
    constexpr int kNames = 1000;
    for (int n = 1; n <= kNames; ++n) {
        std::string name = file + kSetAsideSuffix;
        if (n > 1) name += "-" + std::to_string(n);
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
            return name;
        if (errno == EEXIST) continue;
        // A file system that cannot rename without replacing: a second link, then the old
        // name goes; link never replaces either.
        if (errno != EINVAL && errno != ENOSYS) return std::string();
        if (::link(file.c_str(), name.c_str()) == 0) {
            if (::unlink(file.c_str()) == 0) return name;
            ::unlink(name.c_str());
            return std::string();
        }
        if (errno != EEXIST) return std::string();
    }
    return std::string();
}

}  // namespace

const RegistryValue* RegistrySection::Find(std::string_view name) const {
    for (const auto& v : values)
        if (EqualNoCase(v.name, name)) return &v;
    return nullptr;
}

void RegistrySection::Set(RegistryValue value) {
    for (auto& v : values) {
        if (EqualNoCase(v.name, value.name)) {
            v.type = value.type;
            v.data = std::move(value.data);
            return;
        }
    }
    values.push_back(std::move(value));
}

RegistrySection* RegistryDocument::Find(std::string_view key) {
    for (auto& s : sections)
        if (EqualNoCase(s.key, key)) return &s;
    return nullptr;
}

const RegistrySection* RegistryDocument::Find(std::string_view key) const {
    for (const auto& s : sections)
        if (EqualNoCase(s.key, key)) return &s;
    return nullptr;
}

RegistrySection& RegistryDocument::Get(std::string_view key) {
    if (RegistrySection* s = Find(key)) return *s;
    sections.push_back(RegistrySection{std::string(key), {}});
    return sections.back();
}

RegistryDocument ParseRegistryFile(std::string_view text) {
    // Names are looked up through hash indexes while reading, so that a large or damaged file
    // of many values or keys costs linear time, not quadratic. A deleted value is only marked
    // and left out at the end, which keeps the indexes valid.
    struct Building {
        std::vector<RegistryValue> values;
        std::vector<bool> present;
        std::unordered_map<std::string, std::size_t> byName;  // lower-case name -> index
    };
    std::vector<std::string> keys;
    std::vector<Building> built;
    std::unordered_map<std::string, std::size_t> byKey;  // lower-case key -> index

    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const std::vector<std::string_view> lines = SplitLines(text);
    Building* current = nullptr;  // where values go; none while outside any readable key
    for (std::size_t i = 0; i < lines.size();) {
        std::string_view line = TrimLeft(lines[i++]);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            current = nullptr;
            std::size_t close = line.rfind(']');
            if (close == std::string_view::npos || close < 2) continue;
            std::string_view key = line.substr(1, close - 1);
            if (key.front() == '-') continue;  // "[-key]" deletes a key: nothing to load
            auto [it, added] = byKey.try_emplace(LowerCopy(key), built.size());
            if (added) {
                keys.emplace_back(key);
                built.emplace_back();
            }
            current = &built[it->second];  // stable: `built` grows only at the next key line
            continue;
        }
        if (!current || (line.front() != '"' && line.front() != '@')) continue;
        RegistryValue value;
        const ValueParse result = ParseValueLine(line, lines, i, value);
        if (result == ValueParse::Bad) continue;
        auto [it, added] =
            current->byName.try_emplace(LowerCopy(value.name), current->values.size());
        if (added) {
            current->values.emplace_back();
            current->present.push_back(false);
        }
        RegistryValue& slot = current->values[it->second];
        if (result == ValueParse::Deleted) {
            current->present[it->second] = false;
        } else {
            if (!current->present[it->second]) slot.name = value.name;
            slot.type = value.type;
            slot.data = std::move(value.data);
            current->present[it->second] = true;
        }
    }

    RegistryDocument doc;
    doc.sections.reserve(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        RegistrySection section{std::move(keys[k]), {}};
        for (std::size_t v = 0; v < built[k].values.size(); ++v)
            if (built[k].present[v]) section.values.push_back(std::move(built[k].values[v]));
        doc.sections.push_back(std::move(section));
    }
    return doc;
}

std::string FormatRegistryFile(const RegistryDocument& doc) {
    std::string out = std::string(kFileHeader) + "\r\n\r\n";
    for (const auto& section : doc.sections) {
        out += "[" + section.key + "]\r\n";
        for (const auto& v : section.values) FormatValue(v, out);
        out += "\r\n";
    }
    return out;
}

std::string CRegistryKey::StorePath() {
    const std::string base = layout::UserConfigBase();
    if (base.empty()) return std::string();
    return fs::Join(fs::Join(base, kStoreFolder), kStoreFile);
}

CRegistryKey::~CRegistryKey() {
    Close();
}

int CRegistryKey::Open(RegistryRoot root, const std::string& subkey, bool openOnly) {
    Close();
    if (root != RegistryRoot::CurrentUser || subkey.find_first_of("\r\n") != std::string::npos)
        return kStoreInvalidParameter;
    std::string file = StorePath();
    if (file.empty()) return openOnly ? kStoreNotFound : kStoreAccessDenied;

    RegistryDocument doc;
    fs::BoundedRead read = fs::ReadFileBounded(file, kMaxStoreBytes);
    if (read.result == fs::BoundedReadResult::TooLarge) {
        // Not a store of ours: kept whole under another name, and the key starts afresh.
        if (openOnly) return kStoreAccessDenied;
        StoreLock lock(file);
        if (!lock.Held()) return kStoreAccessDenied;
        read = fs::ReadFileBounded(file, kMaxStoreBytes);  // another process may have moved it
        if (read.result == fs::BoundedReadResult::TooLarge) {
            std::string kept = SetAsideStore(file);
            if (kept.empty()) return kStoreAccessDenied;
            setAside_ = std::move(kept);
            read.result = fs::BoundedReadResult::Missing;
        }
    }
    if (read.result == fs::BoundedReadResult::Ok) {
        doc = ParseRegistryFile(read.data);
    } else if (read.result != fs::BoundedReadResult::Missing) {
        return kStoreAccessDenied;  // there but unreadable: never overwrite it blindly
    }
    read.data.clear();
    read.data.shrink_to_fit();

    const std::string key = std::string(kRootName) + "\\" + subkey;
    const RegistrySection* found = doc.Find(key);
    if (openOnly && !found) return kStoreNotFound;
    if (!openOnly) {
        const std::string folder = fs::DirName(file);
        // Made for this user alone: the folder holds only their settings.
        if (!fs::MakeFolders(folder) || ::access(folder.c_str(), W_OK | X_OK) != 0)
            return kStoreAccessDenied;
    }

    file_ = std::move(file);
    section_ = found ? *found : RegistrySection{key, {}};
    changed_.clear();
    open_ = true;
    writable_ = !openOnly;
    dirty_ = !found;  // creating the key: Close writes it even when nothing is stored in it
    return kStoreOk;
}

int CRegistryKey::Close() {
    if (!open_) return kStoreOk;
    open_ = false;
    if (!dirty_) return kStoreOk;
    dirty_ = false;

    // Merge: start again from the file as it is now, under the lock, and put into it only the
    // values written through this key since Open. Every other value, of this key or another,
    // stays as the file holds it, so what another key or another process wrote meanwhile and
    // this one did not touch survives; a value written by both ends as the later Close left it.
    StoreLock lock(file_);
    if (!lock.Held()) return kStoreWriteFault;
    RegistryDocument doc;
    const fs::BoundedRead read = fs::ReadFileBounded(file_, kMaxStoreBytes);
    if (read.result == fs::BoundedReadResult::Ok) {
        doc = ParseRegistryFile(read.data);
    } else if (read.result != fs::BoundedReadResult::Missing) {
        return kStoreWriteFault;
    }
    RegistrySection& target = doc.Get(section_.key);
    for (const auto& name : changed_)
        if (const RegistryValue* v = section_.Find(name)) target.Set(*v);
    changed_.clear();
    return fs::WriteFileAtomic(file_, FormatRegistryFile(doc)) ? kStoreOk : kStoreWriteFault;
}

std::string CRegistryKey::TakeSetAsideFile() {
    return std::exchange(setAside_, std::string());
}

int CRegistryKey::ReadValue(const std::string& name, void* dest, std::size_t size) {
    if (!open_) return kStoreInvalidHandle;
    if (!dest && size > 0) return kStoreInvalidParameter;
    const RegistryValue* v = section_.Find(name);
    if (!v) return kStoreNotFound;
    std::memcpy(dest, v->data.data(), std::min(size, v->data.size()));
    return kStoreOk;
}

int CRegistryKey::ReadDword(const std::string& name, std::uint32_t& dest) {
    std::uint8_t b[4] = {};
    int r = ReadValue(name, b, sizeof b);
    if (r != kStoreOk) return r;
    dest = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return kStoreOk;
}

int CRegistryKey::Write(const std::string& name, std::uint32_t type, std::string data) {
    if (!open_) return kStoreInvalidHandle;
    if (!writable_) return kStoreAccessDenied;
    if (!ValidName(name)) return kStoreInvalidParameter;
    section_.Set(RegistryValue{name, type, std::move(data)});
    if (std::none_of(changed_.begin(), changed_.end(),
                     [&](const std::string& n) { return EqualNoCase(n, name); }))
        changed_.push_back(name);
    dirty_ = true;
    return kStoreOk;
}

int CRegistryKey::WriteDword(const std::string& name, std::uint32_t value) {
    return Write(name, kRegDword,
                 {static_cast<char>(value), static_cast<char>(value >> 8),
                  static_cast<char>(value >> 16), static_cast<char>(value >> 24)});
}

int CRegistryKey::WriteString(const std::string& name, const std::string& text) {
    return Write(name, kRegString, text + '\0');
}

int CRegistryKey::WriteBinary(const std::string& name, const void* src, std::size_t size) {
    if (!src && size > 0) return kStoreInvalidParameter;
    return Write(name, kRegBinary,
                 size ? std::string(static_cast<const char*>(src), size) : std::string());
}

}  // namespace qp
