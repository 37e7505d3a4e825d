// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// File-system services of the core, on POSIX. Paths are byte strings in the native form.

namespace qp::fs {

struct FileStatus {
    std::uint64_t size = 0;
    std::time_t accessTime = 0;
    std::time_t modifyTime = 0;
    std::int64_t modifyTimeNs = 0;  // the modification time in nanoseconds
    // The status change time in nanoseconds: set by the system at every write, rename, link
    // or change of mode, and unlike the modification time never set back by a copy tool
    // (cp -p, mv, tar, rsync -a all keep the source's modification time).
    std::int64_t changeTimeNs = 0;
    // The later of the two: no companion made before it can belong to the file as it is now.
    std::int64_t LastChangeNs() const { return std::max(modifyTimeNs, changeTimeNs); }
    bool readOnly = false;  // no write permission for anybody
};

// Status of a regular file; nullopt when it does not exist or is not a regular file.
std::optional<FileStatus> Status(const std::string& path);

// Why a file could not be opened for reading.
enum class OpenError { None, Missing, NotRegular, Denied, Other };
// "no such file", "not a regular file", ... for messages.
const char* OpenErrorText(OpenError error);

// Opens `path` for reading as bytes, only when it is a regular file. The open itself does not
// block (so a FIFO or a device never stalls it) and the type is checked on the descriptor
// that was opened, not on the path, so nothing swapped in between slips through. `status`
// receives the size and times of the file actually opened. nullptr on failure, with the
// reason in `error`.
std::FILE* OpenRegularFile(const std::string& path, OpenError* error = nullptr,
                           FileStatus* status = nullptr);

// The same as a descriptor, left in non-blocking mode (which changes nothing for a regular
// file's reads): -1 on failure, with the reason in `error`.
int OpenRegularFd(const std::string& path, OpenError* error = nullptr,
                  FileStatus* status = nullptr);

// Reads up to `n` bytes of the regular file `fd` from offset `at` into `buf`: how many it got.
// A short read is taken as the file's end (as it is for a regular file), so that a read that
// reaches the end costs one system call.
std::size_t ReadUpTo(int fd, void* buf, std::size_t n, std::uint64_t at);

// Why a path cannot be read, for a message: OpenError::None when it can.
OpenError CheckReadable(const std::string& path);

// True when both paths lead to the same existing file (same device and inode, symbolic
// links followed), so that writing one would replace the other.
bool SameFile(const std::string& a, const std::string& b);
bool Exists(const std::string& path);
bool IsDirectory(const std::string& path);

// Deletes a file; true when it is gone afterwards (a missing file counts as gone).
bool Remove(const std::string& path);

// Renames `from` over `to` (atomic on one file system). Falls back to copy + remove when the
// two are on different file systems, in which case the copy goes through a temporary file
// beside `to` first so that `to` is never left half-written.
bool Move(const std::string& from, const std::string& to);

// Clears the read-only state (gives the owner write permission).
bool ClearReadOnly(const std::string& path);

// The system's temporary folder: $TMPDIR, else /tmp. No trailing separator.
std::string TempFolder();

// Creates a new empty file with a unique name from `prefix` (a path ending in a stem, e.g.
// "/tmp/quiplark-") and returns its path, or nullopt when it cannot be created. Prefer
// TempFile, which writes through the descriptor it made and cleans up after itself.
std::optional<std::string> MakeUniqueFile(const std::string& prefix);

// A private temporary file, written through the descriptor that created it. Its name is
// ".STEM.quiplark-PID-XXXXXX": the stem cut so that the name always fits the folder's limit, and
// the creating process's id, by which a later run knows a leftover as stale. While it exists
// it is listed in the live-temporary registry (platform/TempRegistry.h), so a terminating
// signal removes it too. Destroying a TempFile that was not committed removes the file.
class TempFile {
public:
    // Makes the file in `folder`. Before the first file a run makes in a folder, the stale
    // temporaries of ours there are cleared (RemoveStaleTemporaries). nullopt when it cannot
    // be made; `error` receives the errno (ENOENT for a missing folder, EACCES, ...).
    static std::optional<TempFile> Create(const std::string& folder, const std::string& stem,
                                          int* error = nullptr);
    // A temporary beside `target`, to replace it with CommitAs.
    static std::optional<TempFile> Beside(const std::string& target, int* error = nullptr);

    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&&) = delete;
    TempFile(const TempFile&) = delete;
    ~TempFile();

    std::FILE* stream() const { return stream_; }
    const std::string& path() const { return path_; }

    // Takes the name off the disk at once: the file lives on through stream() until this
    // object goes, and nothing is ever left behind, whatever ends the process.
    void Unlink();
    // Flushes the file, syncs it (with durable writes on), gives it the permissions and,
    // where the system allows, the owner of the file it replaces (the new-file mode when
    // there is none), closes it, renames it over `target` and syncs the folder. On failure
    // the temporary is removed, `target` is untouched and `error` receives the errno.
    bool CommitAs(const std::string& target, int* error = nullptr);
    // Closes and removes the file now.
    void Discard();

private:
    TempFile(std::FILE* stream, std::string path, int slot)
        : stream_(stream), path_(std::move(path)), slot_(slot) {}
    std::FILE* stream_ = nullptr;
    std::string path_;
    int slot_ = -1;
    bool named_ = true;  // the path still names the file
};

// The name TempFile gives a temporary for `stem` in a folder whose names may be at most
// `nameMax` bytes long.
std::string TemporaryName(const std::string& stem, long pid, std::size_t nameMax);

// Removes temporaries that earlier runs left in `folder`: files of ours by name (the TempFile
// form, and the older "quiplark-data-XXXXXX", ".quiplark-move-XXXXXX" and, when
// `legacyTarget` names a file, ".NAME.XXXXXX" beside it), owned by this user, whose creating
// process is gone or that have not changed for kStaleAfterSeconds. Returns how many it removed.
inline constexpr std::time_t kStaleAfterSeconds = 3600;
// With `names`, only those names of `folder` are looked at, without reading the folder.
int RemoveStaleTemporaries(const std::string& folder, const std::string& legacyTarget = "",
                           const std::vector<std::string>* names = nullptr);

// The absolute, lexically normal form of `path` (relative to the current folder; `path` itself
// when the current folder cannot be had).
std::string AbsolutePath(const std::string& path);
// Whether `path` is absolute and lexically normal: no empty, "." or ".." part, no separator
// at its end ("/" itself is).
bool IsNormalAbsolute(std::string_view path);

// The folder part of a path ("." for a bare name) and the last component.
std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);

// Short and long path forms. Linux has no short form, so ShortPath returns the path itself;
// LongPath rebuilds the path component by component from what is on disk, leaving out any
// component that cannot be found (so a path to a missing file loses its last part).
std::string ShortPath(const std::string& path);
std::string LongPath(const std::string& path);

// The companion file of a cookie file: `ext` (".idx", ".chk") in place of the four-character
// extension of its last path component (a dot and three characters, as in ".dat"), or
// appended when the name has no such extension or already ends in `ext` (so that a companion
// is never the file itself). It lies beside the cookie file, unless the cookie file's folder
// exists and the user may not write to it, or is one of the shared data folders of a system
// install: then it lies in the user's cache folder, under companions/ and the absolute path
// of the place beside the file (so two cookie files never share one), and the folders on
// the way there are made. When the cache cannot take it, the place beside the file is given.
std::string CompanionPath(const std::string& path, std::string_view ext);
// CompanionPath for many cookie files: where their companions lie is asked of each folder once.
class CompanionPlaces {
public:
    std::string Path(const std::string& path, std::string_view ext);

private:
    std::map<std::string, std::string> folders_;  // absolute folder -> its cache folder or ""
};
// The folder of the cache that takes the companions of the cookie files in the absolute,
// lexically normal folder `folder` by the rule above (made when missing), or "" when they lie
// beside them.
std::string CompanionFolder(const std::string& folder);
// The companion's place beside the cookie file at `path`, by the rule above (only the last
// path component counts, so a bare name gives a bare name).
std::string CompanionBeside(const std::string& path, std::string_view ext);
// The folder of the user's cache folder that holds cached companions.
inline constexpr char kCompanionsFolder[] = "companions";
// Makes `folder` and the missing folders above it (new ones for the user alone, mode 0700).
// True when `folder` is a folder afterwards; on failure errno tells why (the first folder
// that could not be made, or EEXIST when something other than a folder stands in the way).
bool MakeFolders(const std::string& folder);
// Whether `path` (a CompanionPath) lies in the user's cache folder rather than beside its
// cookie file; such a companion counts only while it was written after the cookie file last
// changed (FileStatus::LastChangeNs).
bool IsCachedCompanion(const std::string& path);

// Reads a whole regular file (see OpenRegularFile); nullopt when it cannot be opened or read.
std::optional<std::string> ReadFile(const std::string& path);

// ReadFile with a bound: a regular file of at most `maxBytes` bytes is read whole; a larger
// one is not read at all (its size is checked before reading and again while reading, so a
// sparse or growing file costs no more than `maxBytes` of memory).
enum class BoundedReadResult { Ok, Missing, Unreadable, TooLarge };
struct BoundedRead {
    BoundedReadResult result = BoundedReadResult::Unreadable;
    std::string data;  // the file's bytes when Ok
};
BoundedRead ReadFileBounded(const std::string& path, std::size_t maxBytes);

// Writes `data` to `path` safely through a TempFile beside it, committed only when complete:
// the file keeps the mode and owner of the one it replaces. True on success; on failure
// `path` is untouched. A folder of many files written so (the word indexes) names a
// `tempStem` for its temporaries: the folder is then swept once per run, not once per file.
bool WriteFileAtomic(const std::string& path, std::string_view data,
                     const char* tempStem = nullptr);

// Gives a file made by MakeUniqueFile (mode 0600) the mode a newly created file gets under
// the user's umask, for files that are meant to be shared like any other.
void ApplyNewFileMode(const std::string& path);

// Whether writes are made durable (fsync of the file, and of its folder after a rename). On by
// default; the fuzz targets switch it off, since they write thousands of throwaway files.
void SetDurableWrites(bool on);
bool DurableWrites();

// Syncs the folder that holds `path`, so that a rename into it survives a power cut. Does
// nothing while durable writes are off.
void SyncFolderOf(const std::string& path);

// The user's cache folder of this program: $XDG_CACHE_HOME/quiplark when XDG_CACHE_HOME holds
// an absolute path (a relative one is ignored, as the XDG base directory rules ask), else
// $HOME/.cache/quiplark (layout::UserCacheFolder). Made on demand, with the missing folders on
// the way, each with mode 0700 as the XDG rules ask. Returns "" when there is no home to put
// it in, or it cannot be made, or the path names something other than a folder, or it may not
// be trusted: it and the folder above it must be owned by the user (the one above may be
// root's) and writable by nobody else, as ssh asks of its folder. Caches in it are
// accelerators: whoever reads one must check that it still belongs to what it was made from.
std::string UserCacheFolder();

// Joins a folder and a name with the native separator.
std::string Join(const std::string& folder, const std::string& name);

}  // namespace qp::fs
