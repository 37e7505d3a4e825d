// SPDX-License-Identifier: MIT
#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qp::fs {

namespace {
// One switch for the whole process, read by Move() and WriteFileAtomic(). Off, it leaves out only
// the fsync; the write to a temporary file and the rename stay. It is a plain bool, to be set
// before other threads write files.
bool durableWrites = true;
}  // namespace

void SetDurableWrites(bool on) { durableWrites = on; }
bool DurableWrites() { return durableWrites; }

std::optional<FileStatus> Status(const std::string& path) {
    struct stat st {};
    // stat() follows symbolic links, so a link to a regular file counts as one. A folder, a device
    // and a missing file all give nullopt.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    FileStatus s;
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.accessTime = st.st_atime;
    s.modifyTime = st.st_mtime;
    // Read-only means that nobody has a write bit: 0444 is, 0464 is not, because of the group's
    // bit. Whether this process may write is not asked.
    s.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return s;
}

// True for regular files only; for folders there is IsDirectory().
bool Exists(const std::string& path) { return Status(path).has_value(); }

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file that is already gone counts as removed, so callers need not test for it first.
bool Remove(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

namespace {

bool CopyFd(int in, int out) {
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        // Zero bytes from read() is the end of the file, the only way to succeed.
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write() may take less than it was given. If it takes 40000 of 65536 bytes, the next turn
        // writes the remaining 25536 from offset 40000.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += w;
        }
    }
}

}  // namespace

bool Move(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    // Only EXDEV, a target on another file system, is worth a copy; any other error would meet the
    // copy too or must be reported.
    if (errno != EXDEV) return false;
    // Different file systems: copy beside the target, then rename into place.
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    // The temporary file lies in the target's folder because rename() works only within one file
    // system. `to` thus keeps its old content until the copy is complete.
    auto tmp = MakeUniqueFile(Join(DirName(to), ".quiplark-move-"));
    if (!tmp) {
        ::close(in);
        return false;
    }
    int out = ::open(tmp->c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    // The data has to reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    bool ok = out >= 0 && CopyFd(in, out) && (!durableWrites || ::fsync(out) == 0);
    // Some file systems report a failed write only at close(), so its result counts as well.
    if (out >= 0 && ::close(out) != 0) ok = false;
    ::close(in);
    if (ok) ok = ::rename(tmp->c_str(), to.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp->c_str());
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

bool ClearReadOnly(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // The mask drops the file type from st_mode and keeps the permission bits. Only the owner's
    // write bit is added: 0444 becomes 0644.
    return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

std::string TempFolder() {
    const char* t = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. Trailing slashes go, so "/var/tmp//" gives "/var/tmp", but
    // a lone "/" stays.
    std::string dir = (t && *t) ? t : "/tmp";
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::optional<std::string> MakeUniqueFile(const std::string& prefix) {
    std::string templ = prefix + "XXXXXX";
    // mkstemp() writes the name it picks over the six X's, so it needs a writable buffer with its
    // own terminating zero.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    int fd = ::mkstemp(buf.data());
    if (fd < 0) return std::nullopt;
    ::close(fd);
    // The file stays behind, empty, and so keeps the name taken. The caller has to rename or
    // remove it.
    return std::string(buf.data());
}

std::string DirName(const std::string& path) {
    // "a/b" gives "a", "b" gives "." and "/b" gives "/", so the result can always be handed to
    // Join().
    auto pos = path.find_last_of('/');
    if (pos == std::string::npos) return ".";
    if (pos == 0) return "/";
    return path.substr(0, pos);
}

std::string BaseName(const std::string& path) {
    auto pos = path.find_last_of('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string ShortPath(const std::string& path) { return path; }

std::string LongPath(const std::string& path) {
    if (path.empty()) return path;
    // Walk the components; "." and ".." are kept as they are.
    std::string out;
    size_t i = 0;
    bool absolute = path[0] == '/';
    std::string folder = absolute ? "/" : ".";
    std::vector<std::string> kept;
    // The bound includes path.size() so that a trailing slash ends in one last empty component.
    // "/a//b/" yields "", "a", "", "b", "", and the empty ones are skipped, which leaves "/a/b"
    // when both exist.
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string comp = path.substr(i, j - i);
        i = j + 1;
        if (comp.empty()) continue;
        std::string candidate = folder == "/" ? "/" + comp : folder + "/" + comp;
        struct stat st {};
        // A component is kept only if it exists below those kept so far; one that does not is left
        // out, and the next is looked for in the same folder. lstat() lets a link count even when
        // its target is missing.
        if (comp == "." || comp == ".." || ::lstat(candidate.c_str(), &st) == 0) {
            kept.push_back(comp);
            folder = candidate;
        }
    }
    for (size_t k = 0; k < kept.size(); ++k) {
        if (k > 0 || absolute) out += '/';
        out += kept[k];
    }
    if (out.empty() && absolute) out = "/";
    return out;
}

std::string CompanionPath(const std::string& path, std::string_view ext) {
    // Cuts four characters whatever they are, so the path has to end in a dot and three letters:
    // "x.txt" with ".idx" gives "x.idx", but "cookies" would give "coo.idx". A path shorter than
    // four characters gives `ext` alone.
    std::string p = path.size() >= 4 ? path.substr(0, path.size() - 4) : std::string();
    return p + std::string(ext);
}

std::optional<std::string> ReadFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string data;
    char buf[1 << 15];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    // fread() returns 0 both at the end and on an error; only ferror() tells them apart. After an
    // error the part already read is thrown away, while an empty file gives an empty string.
    bool err = std::ferror(f) != 0;
    std::fclose(f);
    if (err) return std::nullopt;
    return data;
}

// The data goes to a hidden temporary file in the same folder, which is then renamed over `path`.
// Readers see the old content or the new, not a mixture, and after a failure the old file is still
// there.
bool WriteFileAtomic(const std::string& path, std::string_view data) {
    auto tmp = MakeUniqueFile(Join(DirName(path), "." + BaseName(path) + "."));
    if (!tmp) return false;
    int fd = ::open(tmp->c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = fd >= 0;
    for (size_t done = 0; ok && done < data.size();) {
        ssize_t w = ::write(fd, data.data() + done, data.size() - done);
        if (w < 0 && errno == EINTR) continue;
        // A write that takes nothing counts as a failure, or the loop would never end.
        if (w <= 0) ok = false;
        else done += static_cast<size_t>(w);
    }
    if (ok && durableWrites && ::fsync(fd) != 0) ok = false;
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (ok) {
        // Keep the permissions of the file being replaced; mkstemp makes it 0600.
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) ::chmod(tmp->c_str(), st.st_mode & 07777);
        else ApplyNewFileMode(*tmp);
        ok = ::rename(tmp->c_str(), path.c_str()) == 0;
    }
    // Reached after a failure at any step, the rename included, so no temporary file is left
    // beside the target.
    if (!ok) ::unlink(tmp->c_str());
    return ok;
}

void ApplyNewFileMode(const std::string& path) {
    // The mask can be read only by setting it, so it is set to 0 and put back at once. With a mask
    // of 022 the file gets 0666 & ~022 = 0644, as a file made in the ordinary way would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(path.c_str(), 0666 & ~mask);
}

std::string Join(const std::string& folder, const std::string& name) {
    // An empty folder must not add a slash, which would turn a relative name into one below the
    // root. The next test keeps "/" and "a" from becoming "//a".
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace qp::fs
