// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// File-system services of the core, on POSIX. Paths are byte strings in the native form.

namespace qp::fs {

struct FileStatus {
    std::uint64_t size = 0;
    std::time_t accessTime = 0;
    std::time_t modifyTime = 0;
    bool readOnly = false;  // no write permission for anybody
};

// Status of a regular file; nullopt when it does not exist or is not a regular file.
std::optional<FileStatus> Status(const std::string& path);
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
// "/tmp/quiplark-") and returns its path, or nullopt when it cannot be created.
std::optional<std::string> MakeUniqueFile(const std::string& prefix);

// The folder part of a path ("." for a bare name) and the last component.
std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);

// Short and long path forms. Linux has no short form, so ShortPath returns the path itself;
// LongPath rebuilds the path component by component from what is on disk, leaving out any
// component that cannot be found (so a path to a missing file loses its last part).
std::string ShortPath(const std::string& path);
std::string LongPath(const std::string& path);

// Replaces the last four characters of `path` (normally ".dat") with `ext` (".idx", ".chk").
std::string CompanionPath(const std::string& path, std::string_view ext);

// Reads a whole file; nullopt when it cannot be opened.
std::optional<std::string> ReadFile(const std::string& path);

// Writes `data` to `path` safely: a unique temporary file in the same folder, flushed and
// renamed over `path` only when complete. True on success; on failure `path` is untouched.
bool WriteFileAtomic(const std::string& path, std::string_view data);

// Gives a file made by MakeUniqueFile (mode 0600) the mode a newly created file gets under
// the user's umask, for files that are meant to be shared like any other.
void ApplyNewFileMode(const std::string& path);

// Whether writes are made durable (fsync of the file, and of its folder after a rename). On by
// default; the fuzz targets switch it off, since they write thousands of throwaway files.
void SetDurableWrites(bool on);
bool DurableWrites();

// Joins a folder and a name with the native separator.
std::string Join(const std::string& folder, const std::string& name);

}  // namespace qp::fs
