// SPDX-License-Identifier: MIT
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include "core/platform/FileSystem.h"
#include "core/platform/Seam.h"

// A silent seam for fuzz targets. Ending the process would end the fuzzer, so the process
// seam throws instead and the target catches it: the fuzz run still sees every path that
// leads to a fatal error, without leaving the process.
namespace qp::fuzz {

struct ProcessEnded {
    int status;
};

class SilentMessages : public IMessageBox {
public:
    MsgResult Show(const std::string&, const std::string&, MsgButtons buttons, MsgIcon,
                   bool) override {
        return buttons == MsgButtons::YesNo
                   ? (yes ? MsgResult::Yes : MsgResult::No)
                   : (buttons == MsgButtons::OkCancel ? MsgResult::Ok : MsgResult::Ok);
    }
    bool yes = true;
};

class NoProgress : public IProgress {
public:
    void Open(const std::string&) override {}
    void SetTitle(const std::string&) override {}
    void SetRange(int, int) override {}
    void SetStep(int) override {}
    void StepIt() override {}
    void SetPos(int) override {}
    bool Stopped() const override { return false; }
    void Close() override {}
};

class NoDialogs : public IFileDialogs {
public:
    std::optional<std::string> OpenFile(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> SaveFile(const std::string&, const std::string&) override {
        return std::nullopt;
    }
};

class ThrowingProcess : public IProcess {
public:
    [[noreturn]] void Exit(int status) override { throw ProcessEnded{status}; }
};

class FixedClock : public IClock {
public:
    std::time_t Now() const override { return 1'700'000'000; }
};

struct FuzzSeam {
    SilentMessages messages;
    NoProgress progress;
    NoDialogs files;
    ThrowingProcess process;
    FixedClock clock;
    Seam seam() { return Seam{&messages, &progress, &files, &process, &clock}; }
};

inline constexpr char kWorkFolderStem[] = "quiplark-fuzz-";

// Where work folders go: the memory-backed /dev/shm when there is one, since every input
// writes files and a disk file system would make the run wait for them; else the system's
// temporary folder.
inline std::string WorkFolderBase() {
    if (fs::IsDirectory("/dev/shm") && ::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
    return fs::TempFolder();
}

// Removes the work folders of fuzz runs that ended without their exit handler (a crash ends
// the process at once). A folder is named after its process, "quiplark-fuzz-<pid>-XXXXXX",
// and only a folder whose process is gone is touched.
inline void RemoveStaleWorkFolders(const std::string& base) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string_view stem(kWorkFolderStem);
        if (name.compare(0, stem.size(), stem) != 0) continue;
        std::size_t at = stem.size();
        long pid = 0;
        while (at < name.size() && name[at] >= '0' && name[at] <= '9' && pid < 1'000'000'000)
            pid = pid * 10 + (name[at++] - '0');
        if (at == stem.size() || at >= name.size() || name[at] != '-' || pid <= 0) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still alive
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

// One private folder for the whole fuzz run, made on first use and also used as TMPDIR (so
// the engine's own temporary files land in it too). Every input reuses it; it is removed with
// everything in it when the process exits normally (libFuzzer ends a finished run with
// exit()). After a crash it stays, until the next run of a target removes it.
inline const std::string& WorkFolder() {
    // Never destroyed, so that the exit handler below can still read it.
    static const std::string& folder = *[] {
        const std::string base = WorkFolderBase();
        RemoveStaleWorkFolders(base);
        std::string templ = base + "/" + kWorkFolderStem + std::to_string(::getpid()) + "-XXXXXX";
        if (!::mkdtemp(templ.data())) std::abort();
        ::setenv("TMPDIR", templ.c_str(), 1);
        // Word indexes that searches make go there too, not into the user's cache.
        ::setenv("XDG_CACHE_HOME", (templ + "/cache").c_str(), 1);
        return new std::string(templ);
    }();
    static const bool removeAtExit = [] {
        return std::atexit([] {
                   std::error_code ec;
                   std::filesystem::remove_all(folder, ec);
               }) == 0;
    }();
    (void)removeAtExit;
    return folder;
}

// What every target does once, from LLVMFuzzerInitialize: files written while fuzzing are
// thrown away, so they skip fsync; the work folder is made before the first input.
inline void InitTarget() {
    fs::SetDurableWrites(false);
    WorkFolder();
}

inline void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

}  // namespace qp::fuzz
