// SPDX-License-Identifier: MIT
#include "core/platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/Layout.h"
#include "core/platform/TempRegistry.h"
#include "core/platform/Translate.h"

namespace qp::fs {

namespace {

// Provides the POSIX file operations of the program: checked opens and reads, replacement of whole
// files, clearing of abandoned temporaries, path arithmetic and the choice of where companion
// files live. New content is written to a temporary in the target's folder and reaches its final
// name only through a rename in CommitAs, so a reader sees the old file or the new one.
// Temporaries carry the process id in their name, which lets a later run tell leftovers from files
// still in use. The durability switch, the set of swept folders and the table of older leftovers
// are shared by the whole process and carry no lock here.
bool durableWrites = true;

// Folders this run has already cleared of stale temporaries.
std::set<std::string>& SweptFolders() {
    // Keys are the folder strings as callers spell them, so "." and the absolute path of the same
    // folder are swept separately.
    static std::set<std::string> swept;
    return swept;
}

constexpr std::size_t kUniqueChars = 6;     // the XXXXXX that mkstemp fills
constexpr char kTempMark[] = ".quiplark-";  // between the stem and the process id
// sizeof counts the terminating NUL, hence the minus one: the mark is 10 characters.
constexpr std::size_t kTempMarkSize = sizeof kTempMark - 1;
constexpr std::size_t kFallbackNameMax = 255;  // when the folder cannot tell its own limit

FileStatus FromStat(const struct stat& st) {
    FileStatus s;
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.accessTime = st.st_atime;
    s.modifyTime = st.st_mtime;
    // Whole seconds and the nanosecond part are joined into one number, so 2 s and 5 ns give
    // 2,000,000,005 and two changes within the same second still compare as different.
    s.modifyTimeNs = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    s.changeTimeNs = std::int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec;
    // Looks at the mode bits alone, not at what the current user may do: 0444 is read-only, while
    // 0464 is not because the group may write.
    s.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return s;
}

OpenError FromErrno(int e) {
    switch (e) {
        case ENOENT:
        // ENOTDIR arises when a component before the last is not a folder, as in "a/b" where "a"
        // is a file; nothing can exist under such a name, so it counts as missing.
        case ENOTDIR:
            return OpenError::Missing;
        case EACCES:
        case EPERM:
            return OpenError::Denied;
        default:
            return OpenError::Other;
    }
}

// The mask can only be read by setting another one, so it is set to 0 and put back at once. With a
// mask of 022 the result is 0644. It is needed because mkstemp creates its files as 0600.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// True when exactly six ASCII letters or digits follow position `at` and end the string; a longer
// or shorter tail fails. The caller must have checked whatever stands before `at`.
bool UniqueChars(const std::string& s, std::size_t at) {
    if (s.size() != at + kUniqueChars) return false;
    for (std::size_t i = at; i < s.size(); ++i) {
        const char c = s[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// ".STEM.quiplark-PID-XXXXXX": returns the PID, or 0 when `name` is not of that form.
long TempFilePid(const std::string& name) {
    // The shortest match is a dot, the 10-character mark, one digit, a dash and six characters, 19
    // in all. Checking this first keeps the index arithmetic below from going under zero.
    if (name.size() < 1 + kTempMarkSize + 2 + kUniqueChars || name[0] != '.') return 0;
    const std::size_t unique = name.size() - kUniqueChars;
    if (name[unique - 1] != '-' || !UniqueChars(name, unique)) return 0;
    // The last mark counts, so a stem that contains the mark itself still parses. A mark at
    // position 0 has no leading dot of its own and is refused, which leaves ".quiplark-move-"
    // names to the legacy test.
    const std::size_t mark = name.rfind(kTempMark, unique - 1);
    if (mark == std::string::npos || mark == 0) return 0;
    long pid = 0;
    std::size_t digits = 0;
    // Reads the digits up to the dash before the unique part. For ".a.quiplark-12-abcdef" the mark
    // is at 2 and the unique part at 15, so positions 12 and 13 give 12. Anything but a digit, or
    // an eleventh digit, makes the name foreign.
    for (std::size_t i = mark + kTempMarkSize; i + 1 < unique; ++i, ++digits) {
        if (name[i] < '0' || name[i] > '9' || digits > 9) return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return digits > 0 ? pid : 0;
}

bool ProcessGone(long pid) {
    // Signal 0 delivers nothing and only tests for the process. Failure with EPERM means it exists
    // under another user, so only ESRCH counts as gone.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

// Governs both the fsync of the data in CommitAs and that of the folder in SyncFolderOf. With it
// off, files are still replaced by a rename, but nothing is forced to the disk.
void SetDurableWrites(bool on) {
    durableWrites = on;
}
bool DurableWrites() {
    return durableWrites;
}

// A rename is an entry in the folder, so the folder needs its own fsync for the new name to last
// through a power failure. Errors are not reported: by then the file is already in place.
void SyncFolderOf(const std::string& path) {
    if (!durableWrites) return;
    const int fd = ::open(DirName(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Follows symbolic links and answers only for regular files. A folder, a FIFO or a dangling link
// gives nullopt just as a missing file does, and Exists inherits this.
std::optional<FileStatus> Status(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FromStat(st);
}

bool Exists(const std::string& path) { return Status(path).has_value(); }

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

const char* OpenErrorText(OpenError error) {
    switch (error) {
        case OpenError::None:
            return Tr("readable");
        case OpenError::Missing:
            return Tr("no such file");
        case OpenError::NotRegular:
            return Tr("not a regular file");
        case OpenError::Denied:
            return Tr("permission denied");
        case OpenError::Other:
            break;
    }
    return Tr("cannot be opened");
}

// Returns a descriptor the caller must close, or -1 with the reason in `error`; both pointers may
// be null. The descriptor is still in non-blocking mode, which OpenRegularFile undoes before it
// wraps it in a stream.
int OpenRegularFd(const std::string& path, OpenError* error, FileStatus* status) {
    OpenError dummy;
    OpenError& why = error ? *error : dummy;
    why = OpenError::None;
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting for one; O_NOCTTY
    // keeps a terminal from becoming ours.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = FromErrno(errno);
        return -1;
    }
    struct stat st {};
    // The type is taken from the open descriptor rather than from the path, so the answer and
    // `status` describe the very file that will be read, even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = OpenError::NotRegular;
        ::close(fd);
        return -1;
    }
    if (status) *status = FromStat(st);
    return fd;
}

// Reads at an absolute offset without moving the descriptor's own position. Asking for 100 bytes
// at 950 of a 1000-byte file returns 50. An error also ends the loop, so the caller sees only a
// count below `n` and cannot tell it from the end of the file.
std::size_t ReadUpTo(int fd, void* buf, std::size_t n, std::uint64_t at) {
    std::size_t got = 0;
    while (got < n) {
        const std::size_t want = n - got;
        const ssize_t r = ::pread(fd, static_cast<char*>(buf) + got, want, static_cast<off_t>(at + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
        if (static_cast<std::size_t>(r) < want) break;  // the end
    }
    return got;
}

std::FILE* OpenRegularFile(const std::string& path, OpenError* error, FileStatus* status) {
    OpenError dummy;
    OpenError& why = error ? *error : dummy;
    const int fd = OpenRegularFd(path, &why, status);
    if (fd < 0) return nullptr;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        why = OpenError::Other;
        ::close(fd);
        return nullptr;
    }
    // From here the stream owns the descriptor and fclose closes it; only when fdopen fails must
    // it be closed by hand.
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        why = OpenError::Other;
        ::close(fd);
        return nullptr;
    }
    return f;
}

// Opens the file for real and closes it again, so permissions and file type are judged by the same
// rules as a later read.
OpenError CheckReadable(const std::string& path) {
    OpenError why = OpenError::None;
    if (std::FILE* f = OpenRegularFile(path, &why)) std::fclose(f);
    return why;
}

// Device and inode together identify a file, so hard links and symbolic links to one file compare
// as the same. If either path cannot be examined the answer is false, even for two equal strings.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// A file that is already gone counts as removed, so callers may repeat the call.
bool Remove(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

namespace {

bool CopyFd(int in, int out) {
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take fewer bytes than offered; the loop goes on from where it stopped until
        // the whole block is out.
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

// Tries a plain rename first and copies only across file systems. In the copy the new file gets
// the mode of an existing target, or that of a new file, not the mode of `from`. The result stays
// true if the source cannot be unlinked at the end.
bool Move(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) {
        SyncFolderOf(to);
        return true;
    }
    if (errno != EXDEV) return false;
    // Different file systems: copy beside the target, then rename into place.
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    auto tmp = TempFile::Beside(to);
    // CopyFd writes to the descriptor beneath the stream, so the stream's buffer is flushed first
    // to keep the two from mixing.
    bool ok = tmp && std::fflush(tmp->stream()) == 0 && CopyFd(in, fileno(tmp->stream()));
    ::close(in);
    ok = ok && tmp->CommitAs(to);
    // The source goes only after the copy stands under its final name; a failure before that
    // leaves `from` untouched, and the destructor of `tmp` removes the partial copy.
    if (ok) ::unlink(from.c_str());
    return ok;
}

bool ClearReadOnly(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // Adds the owner's write bit and keeps the others: 0444 becomes 0644.
    return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

std::string TempFolder() {
    const char* t = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. Trailing slashes are dropped below, but "/" alone stays.
    std::string dir = (t && *t) ? t : "/tmp";
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

namespace {

// A folder that nobody but its owner may write to, owned by the user (or, for a folder above
// the user's own, by root): what ssh asks of ~/.ssh and the folders above it.
bool PrivateFolder(const std::string& folder, bool rootMayOwn) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != ::geteuid() && !(rootMayOwn && st.st_uid == 0)) return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

// Returns an empty string whenever no usable cache exists, and callers must be ready for that. The
// folder is made first and examined afterwards; its parent may belong to root, but the folder
// itself must belong to the user.
std::string UserCacheFolder() {
    // Where it is follows the one XDG rule of the layout; here it is made as well.
    const std::string folder = layout::UserCacheFolder();
    if (folder.empty() || !MakeFolders(folder)) return {};
    // Caches in a folder that others may write are not the user's own: a planted speedup file
    // or index would give made-up hits or hide real ones. Without one, searches read the
    // cookie files themselves.
    if (!PrivateFolder(DirName(folder), true) || !PrivateFolder(folder, false)) return {};
    return folder;
}

std::optional<std::string> MakeUniqueFile(const std::string& prefix) {
    std::string templ = prefix + "XXXXXX";
    // mkstemp writes the chosen characters into its argument, so it needs a writable,
    // NUL-terminated copy.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    int fd = ::mkstemp(buf.data());
    if (fd < 0) return std::nullopt;
    ::close(fd);
    // The empty file stays on disk to hold the name; removing it is up to the caller, as it is not
    // entered in the register of temporaries.
    return std::string(buf.data());
}

// --- Temporary files ---------------------------------------------------------------------------

std::string TemporaryName(const std::string& stem, long pid, std::size_t nameMax) {
    const std::string tail = kTempMark + std::to_string(pid) + "-" + std::string(kUniqueChars, 'X');
    // The tail and the leading dot must fit; the stem gets what is left. With a limit of 255 and
    // pid 1234 the tail is 10 + 4 + 1 + 6 = 21 bytes, which leaves 233 for the stem. When nothing
    // is left the stem is dropped altogether.
    const std::size_t room = nameMax > tail.size() + 1 ? nameMax - tail.size() - 1 : 0;
    std::size_t keep = std::min(stem.size(), room);
    // Cut between characters: never inside a UTF-8 sequence.
    while (keep > 0 && keep < stem.size() &&
           (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80)
        --keep;
    return "." + stem.substr(0, keep) + tail;
}

// Makes and registers an open temporary in `folder`, sweeping that folder the first time it is
// used. The result owns the stream, the name and the register slot, and deletes the file unless
// CommitAs succeeds. `error` is written only on failure.
std::optional<TempFile> TempFile::Create(const std::string& folder, const std::string& stem,
                                         int* error) {
    const std::string dir = folder.empty() ? "." : folder;
    // insert reports true only for a folder not seen before, so the sweep runs once per folder and
    // run. Beside enters its folder in the same set, so the Create it calls does not sweep again.
    if (SweptFolders().insert(dir).second) RemoveStaleTemporaries(dir);
    const long limit = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    const std::size_t nameMax = limit > 0 ? static_cast<std::size_t>(limit) : kFallbackNameMax;
    std::string templ = Join(dir, TemporaryName(stem, static_cast<long>(::getpid()), nameMax));
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    const int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        return std::nullopt;
    }
    std::string path(buf.data());
    // Registered as soon as the file exists, so that RemoveLiveTemporaries can find it if the
    // process exits while it is being written.
    const int slot = RegisterTemporary(path);
    std::FILE* f = ::fdopen(fd, "w+b");
    if (!f) {
        // errno is saved before the cleanup calls below, which may change it.
        if (error) *error = errno;
        ::unlink(path.c_str());
        ::close(fd);
        UnregisterTemporary(slot);
        return std::nullopt;
    }
    return TempFile(f, std::move(path), slot);
}

namespace {

// Leftovers of the older ".NAME.XXXXXX" form in each folder, by the NAME they were for: a
// folder is read once, however many files are written beside others in it (10,000 cookie
// files of one import would otherwise read it 10,000 times).
std::map<std::string, std::map<std::string, std::vector<std::string>>>& LegacyLeftovers() {
    static std::map<std::string, std::map<std::string, std::vector<std::string>>> leftovers;
    return leftovers;
}

std::map<std::string, std::vector<std::string>> ReadLegacyLeftovers(const std::string& folder) {
    std::map<std::string, std::vector<std::string>> out;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return out;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // ".NAME." and six characters
        if (name.size() < 2 + 1 + kUniqueChars || name[0] != '.' ||
            name[name.size() - kUniqueChars - 1] != '.' ||
            !UniqueChars(name, name.size() - kUniqueChars))
            continue;
        // Strips the leading dot and the last seven characters: ".a.txt.Ab12Cd" has 13 characters,
        // so 5 are taken from position 1, giving "a.txt".
        out[name.substr(1, name.size() - kUniqueChars - 2)].push_back(name);
    }
    ::closedir(d);
    return out;
}

}  // namespace

// Opens a temporary in the folder of `target`, where the final rename stays within one file
// system. The first call for a folder sweeps it and lists its older leftovers; later calls only
// look up their own base name in that list.
std::optional<TempFile> TempFile::Beside(const std::string& target, int* error) {
    const std::string folder = DirName(target);
    const std::string base = BaseName(target);
    // Leftovers of the older ".NAME.XXXXXX" form are only known beside the file they were for:
    // those of this target are cleared when the first file beside it is written.
    auto& leftovers = LegacyLeftovers();
    auto known = leftovers.find(folder);
    if (known == leftovers.end()) {
        if (SweptFolders().insert(folder).second) RemoveStaleTemporaries(folder);
        known = leftovers.emplace(folder, ReadLegacyLeftovers(folder)).first;
    }
    if (const auto mine = known->second.find(base); mine != known->second.end()) {
        // The listed names are examined again on disk, and those still too young stay. The entry
        // is erased afterwards either way, so each target is handled once per run; erasing earlier
        // would destroy the vector being read.
        RemoveStaleTemporaries(folder, base, &mine->second);
        known->second.erase(mine);
    }
    return Create(folder, base, error);
}

TempFile::TempFile(TempFile&& other) noexcept
    : stream_(other.stream_),
      path_(std::move(other.path_)),
      slot_(other.slot_),
      named_(other.named_) {
    // The emptied source must give up stream, slot and name, or its destructor would close the
    // stream and delete the file now held by the new object.
    other.stream_ = nullptr;
    other.slot_ = -1;
    other.named_ = false;
}

TempFile::~TempFile() {
    Discard();
}

// Can be called repeatedly: the first call clears the name flag and the slot, and after that no
// file is touched.
void TempFile::Unlink() {
    if (named_) ::unlink(path_.c_str());
    named_ = false;
    UnregisterTemporary(slot_);
    slot_ = -1;
}

void TempFile::Discard() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    Unlink();
}

// Makes the temporary the new `target`: flush, fsync, owner and mode, identity check, close,
// rename, in that order. Each step runs only if those before it succeeded. The object is spent
// afterwards whatever the result; on failure the old target is untouched and `error` holds the
// first error code.
bool TempFile::CommitAs(const std::string& target, int* error) {
    int e = 0;
    auto fail = [&](int code) {
        // Keeps the first failure only, since later ones tend to follow from it. A zero code
        // becomes EIO so that a failure never reads as success.
        if (!e) e = code ? code : EIO;
    };
    if (!stream_ || !named_) fail(EBADF);
    if (!e && (std::fflush(stream_) != 0 || std::ferror(stream_))) fail(errno);
    const int fd = stream_ ? fileno(stream_) : -1;
    if (!e && durableWrites && ::fsync(fd) != 0) fail(errno);
    if (!e) {
        // The new file takes the place of the old one in every way the user can see.
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0) {
            mode_t mode = st.st_mode & 07777;
            // Only root may give the file to another owner, and only a member of the group to
            // that group. What cannot be kept is not made up for with the old bits: a group
            // that is not the old one gets no group rights, and no set-id bit survives.
            if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
                ::fchown(fd, st.st_uid, st.st_gid) != 0) {
                // A refused change of owner still leaves a try at the group alone; the uid of -1
                // means "leave the owner". If that fails too, 0664 becomes 0604. The mode is set
                // after the owner because a change of owner can itself clear the set-id bits.
                mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
                if (st.st_gid != ::getegid() && ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0)
                    mode &= ~static_cast<mode_t>(S_IRWXG);
            }
            ::fchmod(fd, mode);
        } else {
            ::fchmod(fd, NewFileMode());
        }
    }
    if (!e) {
        // Only the file written here goes into place: a name swapped for something else
        // meanwhile (a link, another file) is refused.
        struct stat mine {
        }, named{};
        // lstat does not follow a link, so a symbolic link put in place of the name fails the
        // test. Device and inode must match those of the descriptor that was written.
        if (::fstat(fd, &mine) != 0 || ::lstat(path_.c_str(), &named) != 0 ||
            !S_ISREG(named.st_mode) || mine.st_dev != named.st_dev || mine.st_ino != named.st_ino) {
            fail(EEXIST);
            named_ = false;  // what the name leads to now is not ours to remove
        }
    }
    if (stream_) {
        // Closing can still report a write error, so it comes before the rename, while the old
        // target can yet be kept.
        if (std::fclose(stream_) != 0) fail(errno);
        stream_ = nullptr;
    }
    if (!e && ::rename(path_.c_str(), target.c_str()) != 0) fail(errno);
    if (e) {
        Discard();
        if (error) *error = e;
        return false;
    }
    named_ = false;
    UnregisterTemporary(slot_);
    slot_ = -1;
    SyncFolderOf(target);
    return true;
}

// Deletes abandoned temporaries in `folder` and returns how many went. With `names` it examines
// just those entries instead of reading the folder; `legacyTarget` adds the older ".NAME.XXXXXX"
// form for that one file.
int RemoveStaleTemporaries(const std::string& folder, const std::string& legacyTarget,
                           const std::vector<std::string>* names) {
    DIR* d = names ? nullptr : ::opendir(folder.c_str());
    if (!d && !names) return 0;
    const std::time_t now = std::time(nullptr);
    const long self = static_cast<long>(::getpid());
    const std::string legacyPrefix =
        legacyTarget.empty() ? std::string() : "." + legacyTarget + ".";
    // Paths are collected first and unlinked after the folder is closed, so that the listing does
    // not change while it is being read.
    std::vector<std::string> doomed;
    std::size_t next = 0;
    for (;;) {
        std::string name;
        if (names) {
            if (next >= names->size()) break;
            name = (*names)[next++];
        } else if (const dirent* e = ::readdir(d)) {
            name = e->d_name;
        } else {
            break;
        }
        const long pid = TempFilePid(name);
        const bool legacy = (name.rfind("quiplark-data-", 0) == 0 && UniqueChars(name, 14)) ||
                            (name.rfind(".quiplark-move-", 0) == 0 && UniqueChars(name, 15)) ||
                            (!legacyPrefix.empty() && name.rfind(legacyPrefix, 0) == 0 &&
                             UniqueChars(name, legacyPrefix.size()));
        // Leaves alone names of no known form and the temporaries of this process, which may still
        // be open.
        if ((pid == 0 && !legacy) || pid == self) continue;
        const std::string path = Join(folder, name);
        struct stat st {};
        // lstat keeps links from being followed; only regular files owned by the current user may
        // go.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const bool old = now - st.st_mtime > kStaleAfterSeconds;
        // Older forms carry no pid, so age alone decides for them. A file with a pid goes as soon
        // as its process is gone, or by age, which also covers a pid since reused by another
        // process.
        if (old || (pid != 0 && ProcessGone(pid))) doomed.push_back(path);
    }
    if (d) ::closedir(d);
    int removed = 0;
    for (const auto& path : doomed) removed += ::unlink(path.c_str()) == 0 ? 1 : 0;
    return removed;
}

// --- Paths -------------------------------------------------------------------------------------

bool IsNormalAbsolute(std::string_view path) {
    // "/" is the only accepted path that ends in a slash; the empty string and relative paths are
    // refused here.
    if (path.size() < 2 || path[0] != '/' || path.back() == '/') return path == "/";
    std::size_t at = 1;
    // Checks each component between slashes. "/a//b" fails on the empty part and "/a/../b" on
    // "..". After the last component `at` is one past the size, which ends the loop.
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(at, end - at);
        if (part.empty() || part == "." || part == "..") return false;
        at = end + 1;
    }
    return true;
}

std::string AbsolutePath(const std::string& path) {
    // Most paths need no more than the current folder put before them.
    if (!path.empty() && path[0] == '/') {
        if (IsNormalAbsolute(path)) return path;
    } else if (!path.empty()) {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) && cwd[0] == '/') {
            std::string joined = cwd;
            if (joined.back() != '/') joined += '/';
            joined += path;
            if (IsNormalAbsolute(joined)) return joined;
        }
    }
    // Paths with ".", ".." or surplus slashes are resolved by text alone: "/a/link/../b" becomes
    // "/a/b" wherever the link leads. If the current folder cannot be determined the path comes
    // back unchanged, so the result can still be relative.
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) return path;
    return p.lexically_normal().string();
}

// Purely textual: "a" gives ".", "/a" gives "/" and "/a/b" gives "/a". It is never empty for such
// input, so the result can be opened as a folder.
std::string DirName(const std::string& path) {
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
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string comp = path.substr(i, j - i);
        i = j + 1;
        if (comp.empty()) continue;
        std::string candidate = folder == "/" ? "/" + comp : folder + "/" + comp;
        struct stat st {};
        // A component that lstat cannot find is left out of the result, and the next one is looked
        // up in the last folder that was kept.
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

namespace {

// Where cached companions go: in the user's cache folder while it may be trusted.
std::string CompanionCache() {
    const std::string cache = UserCacheFolder();
    return cache.empty() ? "" : Join(cache, kCompanionsFolder);
}

}  // namespace

std::string CompanionBeside(const std::string& path, std::string_view ext) {
    // A four-character extension: a dot and three characters, all in the last component.
    const std::size_t n = path.size();
    bool hasExtension = n >= 4 && path[n - 4] == '.';
    for (std::size_t i = n >= 3 ? n - 3 : 0; hasExtension && i < n; ++i)
        if (path[i] == '/' || path[i] == '.') hasExtension = false;
    // If the path already has this extension, replacing it would name the file itself. So "x.dat"
    // with ".idx" gives "x.idx", but "x.idx" with ".idx" gives "x.idx.idx".
    if (hasExtension && path.compare(n - 4, 4, ext) == 0) hasExtension = false;
    return (hasExtension ? path.substr(0, n - 4) : path) + std::string(ext);
}

bool MakeFolders(const std::string& folder) {
    if (folder.empty()) return false;
    if (IsDirectory(folder)) return true;
    // Makes each prefix in turn: "/a/b" gives "/a" and then "/a/b". Starting at 1 skips the root
    // slash. New folders get 0700, so a cache made here passes the PrivateFolder check.
    for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') continue;
        if (::mkdir(folder.substr(0, pos).c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST may also come from a plain file of that name, so the final look decides.
    return IsDirectory(folder);
}

std::string CompanionPath(const std::string& path, std::string_view ext) {
    return CompanionPlaces().Path(path, ext);
}

std::string CompanionPlaces::Path(const std::string& path, std::string_view ext) {
    const std::string beside = CompanionBeside(path, ext);
    const std::string absolute = AbsolutePath(beside);
    if (absolute.empty() || absolute[0] != '/') return beside;  // no current folder
    const std::string folder = DirName(absolute);
    // The answer for each folder is kept in this object, so many files in one folder cost one
    // check. An empty entry means the companion belongs beside its file.
    auto known = folders_.find(folder);
    if (known == folders_.end()) known = folders_.emplace(folder, CompanionFolder(folder)).first;
    return known->second.empty() ? beside : Join(known->second, BaseName(absolute));
}

// Returns the cache folder for companions of files in `folder`, or an empty string to keep them
// beside the files. The cache is chosen for a folder that is not writable or is shared data; the
// absolute `folder` is appended to the cache path, so equal base names from different folders do
// not collide.
std::string CompanionFolder(const std::string& folder) {
    if (!IsDirectory(folder)) return "";
    if (::access(folder.c_str(), W_OK) == 0 && !layout::IsSharedDataFolder(folder)) return "";
    const std::string cache = CompanionCache();
    if (cache.empty()) return "";
    const std::string target = folder == "/" ? cache : cache + folder;
    return MakeFolders(target) ? target : "";
}

// Compares text only and creates nothing. The slash after the prefix is required, so a sibling
// folder whose name merely begins like the cache does not match.
bool IsCachedCompanion(const std::string& path) {
    const std::string folder = layout::UserCacheFolder();
    const std::string cache = folder.empty() ? "" : Join(folder, kCompanionsFolder);
    return !cache.empty() && path.size() > cache.size() + 1 &&
           path.compare(0, cache.size(), cache) == 0 && path[cache.size()] == '/';
}

std::optional<std::string> ReadFile(const std::string& path) {
    FILE* f = OpenRegularFile(path);
    if (!f) return std::nullopt;
    std::string data;
    char buf[1 << 15];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    // fread returns 0 both at the end and on an error; without this test a partly read file would
    // pass as complete.
    bool err = std::ferror(f) != 0;
    std::fclose(f);
    if (err) return std::nullopt;
    return data;
}

BoundedRead ReadFileBounded(const std::string& path, std::size_t maxBytes) {
    BoundedRead out;
    OpenError why = OpenError::None;
    FileStatus st;
    FILE* f = OpenRegularFile(path, &why, &st);
    if (!f) {
        out.result = why == OpenError::Missing ? BoundedReadResult::Missing
                                               : BoundedReadResult::Unreadable;
        return out;
    }
    // Refuses by the size at opening, before any data is read.
    if (st.size > maxBytes) {
        std::fclose(f);
        out.result = BoundedReadResult::TooLarge;
        return out;
    }
    char buf[1 << 15];
    size_t n;
    out.result = BoundedReadResult::Ok;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // The data never exceeds `maxBytes`, so the subtraction cannot wrap. With a limit of 100
        // and 90 bytes held, a further 20 exceed the 10 left.
        if (n > maxBytes - out.data.size()) {  // it grew while being read
            out.result = BoundedReadResult::TooLarge;
            break;
        }
        out.data.append(buf, n);
    }
    if (out.result == BoundedReadResult::Ok && std::ferror(f) != 0)
        out.result = BoundedReadResult::Unreadable;
    std::fclose(f);
    // Partial data is dropped, so `data` holds something only when the result is Ok.
    if (out.result != BoundedReadResult::Ok) out.data.clear();
    return out;
}

// Writes a complete new file and renames it over `path`; on any early return the destructor of
// `tmp` removes the partial file. A `tempStem` gives the temporary that name instead of the
// target's and skips the search for older leftovers.
bool WriteFileAtomic(const std::string& path, std::string_view data, const char* tempStem) {
    auto tmp = tempStem ? TempFile::Create(DirName(path), tempStem) : TempFile::Beside(path);
    if (!tmp) return false;
    if (std::fwrite(data.data(), 1, data.size(), tmp->stream()) != data.size()) return false;
    return tmp->CommitAs(path);
}

void ApplyNewFileMode(const std::string& path) {
    ::chmod(path.c_str(), NewFileMode());
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace qp::fs
