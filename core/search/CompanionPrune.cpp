// SPDX-License-Identifier: MIT
// Clearing the cache of the companions of cookie files that are gone.
#include "core/search/CompanionPrune.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/engine/CookieEngine.h"
#include "core/platform/FileSystem.h"

namespace qp {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Folders deeper than this are left alone: each level holds a descriptor while it is walked.
constexpr int kMaxDepth = 128;
constexpr std::string_view kExtensions[] = {".idx", ".chk"};

// The names in a folder, without "." and "..".
std::vector<std::string> Names(DIR* dir) {
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    return names;
}

class Pruner {
public:
    Pruner(int maxAgeDays, std::time_t now) : maxAgeDays_(maxAgeDays), now_(now) {}

    // Walks the open folder `fd` (taken over) of the companions tree, which stands for the
    // folder `place` of the cookie files.
    void Walk(int fd, const std::string& place, dev_t device, int depth) {
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        std::optional<Folder> cookies;  // what `place` holds, read once
        for (const std::string& name : Names(dir)) {
            struct stat st {};
            if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (st.st_uid != ::geteuid()) continue;
            const std::string cookiePlace = place == "/" ? "/" + name : place + "/" + name;
            if (S_ISDIR(st.st_mode)) {
                if (depth >= kMaxDepth || st.st_dev != device) continue;
                const int sub =
                    ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub < 0) continue;
                struct stat opened {};
                if (::fstat(sub, &opened) != 0 || opened.st_ino != st.st_ino ||
                    opened.st_dev != st.st_dev) {
                    ::close(sub);
                    continue;
                }
                Walk(sub, cookiePlace, device, depth + 1);
                // Fails while anything is left in it.
                if (Old(st)) ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
                continue;
            }
            if (!S_ISREG(st.st_mode) || !Old(st)) continue;
            const std::string_view ext = ExtensionOf(name);
            if (ext.empty()) continue;
            if (!cookies) cookies = CookieNames(place);
            if (CookieThere(place, *cookies, name, ext)) continue;
            if (LooksOurs(fd, name, st, ext) && ::unlinkat(fd, name.c_str(), 0) == 0) ++removed;
        }
        ::closedir(dir);
    }

    int removed = 0;

private:
    bool Old(const struct stat& st) const {
        return now_ - st.st_mtim.tv_sec >= static_cast<std::int64_t>(maxAgeDays_) * kSecondsPerDay;
    }

    static std::string_view ExtensionOf(std::string_view name) {
        for (std::string_view ext : kExtensions)
            if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext)
                return ext;
        return {};
    }

    // The names in the cookie files' folder: none when it is gone. One that is there but
    // cannot be read tells nothing, and keeps every companion.
    struct Folder {
        bool readable = true;
        std::vector<std::string> names;
    };
    static Folder CookieNames(const std::string& place) {
        Folder folder;
        DIR* dir = ::opendir(place.c_str());
        if (!dir) {
            folder.readable = errno == ENOENT || errno == ENOTDIR;
            return folder;
        }
        folder.names = Names(dir);
        ::closedir(dir);
        return folder;
    }

    // Whether `place` holds a regular file (symbolic links followed, as the cookie file's
    // own path is) whose companion is `companion`.
    static bool CookieThere(const std::string& place, const Folder& folder,
                            const std::string& companion, std::string_view ext) {
        if (!folder.readable) return true;
        for (const std::string& name : folder.names) {
            if (name.size() != companion.size() && name.size() + ext.size() != companion.size())
                continue;
            if (fs::CompanionBeside(name, ext) != companion) continue;
            const std::string path = place == "/" ? "/" + name : place + "/" + name;
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return true;
        }
        return false;
    }

    // Whether the file `name` of folder `fd` (with status `st`) is one of our companions.
    static bool LooksOurs(int fd, const std::string& name, const struct stat& st,
                          std::string_view ext) {
        const int f = ::openat(fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (f < 0) return false;
        struct stat opened {};
        if (::fstat(f, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != st.st_ino ||
            opened.st_dev != st.st_dev) {
            ::close(f);
            return false;
        }
        std::string head(CCookieEngine::kSpeedupFormBytes, '\0');
        std::size_t got = 0;
        while (got < head.size()) {
            const ssize_t n =
                ::pread(f, head.data() + got, head.size() - got, static_cast<off_t>(got));
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        ::close(f);
        head.resize(got);
        return ext == ".idx" ? CCookieEngine::LooksLikeSpeedupFile(head)
                             : CCookieEngine::LooksLikeMarker(head);
    }

    int maxAgeDays_;
    std::time_t now_;
};

}  // namespace

int PruneCachedCompanions(const std::string& companions, int maxAgeDays, std::time_t now) {
    if (companions.empty()) return 0;
    const int fd = ::open(companions.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        ::close(fd);
        return 0;
    }
    Pruner pruner(maxAgeDays, now);
    pruner.Walk(fd, "/", st.st_dev, 0);
    return pruner.removed;
}

}  // namespace qp
