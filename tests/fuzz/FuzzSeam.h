// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "platform/Seam.h"

// A silent seam for fuzz targets. Ending the process would end the fuzzer, so the process
// seam throws instead and the target catches it: the fuzz run still sees every path that
// leads to a fatal error, without leaving the process.
namespace qp::fuzz {

struct ProcessEnded {
    int status;
};

class SilentMessages : public IMessageBox {
public:
    MsgResult Show(const std::string&, const std::string&, MsgButtons buttons, MsgIcon, bool) override {
        return buttons == MsgButtons::YesNo ? (yes ? MsgResult::Yes : MsgResult::No)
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
    std::optional<std::string> OpenFile(const std::string&, const std::string&) override { return std::nullopt; }
    std::optional<std::string> SaveFile(const std::string&, const std::string&) override { return std::nullopt; }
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

// One private folder for the whole fuzz run, also used as TMPDIR.
inline const std::string& WorkFolder() {
    static const std::string folder = [] {
        char templ[] = "/tmp/quiplark-fuzz-XXXXXX";
        const char* made = ::mkdtemp(templ);
        if (!made) std::abort();
        ::setenv("TMPDIR", made, 1);
        return std::string(made);
    }();
    return folder;
}

inline void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

}  // namespace qp::fuzz
