// SPDX-License-Identifier: MIT
#include "core/platform/Layout.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

#include "core/platform/FileSystem.h"

namespace qp::layout {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string Normal(const std::string& path) {
    if (path.empty() || fs::IsNormalAbsolute(path)) return path;
    std::string out = std::filesystem::path(path).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string PasswordHome() {
    std::vector<char> buf(16384);
    struct passwd pw {};
    struct passwd* result = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &result) == 0 && result &&
        result->pw_dir && result->pw_dir[0] == '/')
        return result->pw_dir;
    return "";
}

HomeLookup passwordHome = &PasswordHome;

// An XDG base folder: the variable when it holds an absolute path, else <home>/<fallback>.
std::string BaseFolder(const char* variable, const char* fallback) {
    const std::string value = Env(variable);
    if (!value.empty() && value[0] == '/') return Normal(value);
    const std::string home = HomeFolder();
    if (home.empty()) return "";
    return Normal(home + "/" + fallback);
}

}  // namespace

std::string HomeFolder() {
    const std::string home = Env("HOME");
    if (!home.empty() && home[0] == '/') return Normal(home);
    return Normal(passwordHome ? passwordHome() : "");
}

HomeLookup SetPasswordHomeLookup(HomeLookup lookup) {
    const HomeLookup before = passwordHome;
    passwordHome = lookup ? lookup : &PasswordHome;
    return before;
}

std::string UserConfigBase() { return BaseFolder("XDG_CONFIG_HOME", ".config"); }
std::string UserDataBase() { return BaseFolder("XDG_DATA_HOME", ".local/share"); }
std::string UserCacheBase() { return BaseFolder("XDG_CACHE_HOME", ".cache"); }

std::string ProgramFolder() {
    // The running program's file does not move while it runs: it is looked up once.
    static const std::string folder = [] {
        std::error_code error;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::string() : exe.parent_path().string();
    }();
    return folder;
}

std::string ProgramDataFolder(const std::string& programFolder) {
    if (programFolder.empty()) return "";
    return Normal(programFolder + "/../share/" + kFolderName);
}

std::string UserDataFolder() {
    const std::string base = UserDataBase();
    return base.empty() ? "" : base + "/" + kFolderName;
}

std::string UserCacheFolder() {
    const std::string base = UserCacheBase();
    return base.empty() ? "" : base + "/" + kFolderName;
}

std::vector<std::string> SharedDataFolders() {
    // Asked for every cookie file a search looks at: worked out again only when XDG_DATA_DIRS
    // has changed.
    static std::mutex mutex;
    static std::string lastDirs;
    static std::vector<std::string> last;
    static bool known = false;
    const char* value = std::getenv("XDG_DATA_DIRS");
    const std::string dirsNow = value ? value : "";
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (known && dirsNow == lastDirs) return last;
    }
    std::vector<std::string> folders;
    auto add = [&](const std::string& folder) {
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    std::string dirs = dirsNow;
    if (dirs.empty()) dirs = "/usr/local/share/:/usr/share/";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string entry = dirs.substr(start, end - start);
        if (!entry.empty() && entry[0] == '/') add(Normal(entry + "/" + kFolderName));
        start = end + 1;
    }
    add(ProgramDataFolder(ProgramFolder()));
    std::lock_guard<std::mutex> lock(mutex);
    lastDirs = dirsNow;
    last = folders;
    known = true;
    return folders;
}

bool HoldsProgramData(const std::string& folder) {
    return !folder.empty() && fs::Exists(fs::Join(folder, kInstallCheckFile));
}

bool IsSystemProgram(const std::string& programFolder) {
    if (programFolder.empty()) return false;
    const bool portable =
        HoldsProgramData(programFolder) && ::access(programFolder.c_str(), W_OK) == 0;
    return !portable && fs::IsDirectory(ProgramDataFolder(programFolder));
}

bool IsSystemInstall(const std::string& installFolder) {
    const std::string user = UserDataFolder();
    return !user.empty() && Normal(installFolder) == user;
}

std::vector<std::string> ReadFolders(const std::string& installFolder) {
    std::vector<std::string> folders{installFolder};
    if (!IsSystemInstall(installFolder)) return folders;
    for (const std::string& shared : SharedDataFolders())
        if (shared != Normal(installFolder)) folders.push_back(shared);
    return folders;
}

std::string FindData(const std::string& installFolder, const std::string& relative) {
    for (const std::string& folder : ReadFolders(installFolder)) {
        const std::string candidate = fs::Join(folder, relative);
        if (fs::Exists(candidate)) return candidate;
    }
    return fs::Join(installFolder, relative);
}

bool IsSharedDataFolder(const std::string& folder) {
    const std::string normal = Normal(folder);
    for (const std::string& shared : SharedDataFolders()) {
        if (normal == shared) return true;
        // A cookie file in a subfolder of a shared data folder is the system's too.
        if (normal.size() > shared.size() && normal.compare(0, shared.size(), shared) == 0 &&
            normal[shared.size()] == '/' && fs::IsDirectory(shared))
            return true;
    }
    return false;
}

}  // namespace qp::layout
