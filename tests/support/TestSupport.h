// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/Seam.h"

namespace qp::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;

private:
    std::string path_;
};

// Environment variables set for the life of the object; each is put back as it was before
// its first Set, in reverse order.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const std::string& name, std::optional<std::string> value) {
        Set(name, std::move(value));
    }
    ScopedEnv(const std::string& name, const char* value) { Set(name, value); }
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    // Sets `name` to `value`, or unsets it for nullopt (or a null pointer).
    void Set(const std::string& name, std::optional<std::string> value);
    void Set(const std::string& name, const char* value) {
        Set(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// One message box the code under test showed.
struct ShownMessage {
    std::string text;
    std::string caption;
    MsgButtons buttons;
    MsgIcon icon;
};

// Records every message box; answers questions from a queue (Yes / OK when it runs dry).
// Every text is also written to standard error, which is what death tests match.
class ScriptedMessages : public IMessageBox {
public:
    MsgResult Show(const std::string& text, const std::string& caption, MsgButtons buttons,
                   MsgIcon icon, bool systemModal) override;
    std::deque<MsgResult> answers;
    std::vector<ShownMessage> shown;
    bool Saw(const std::string& fragment) const;
};

// Progress that records positions and presses Stop when a given position is reached.
class ScriptedProgress : public IProgress {
public:
    void Open(const std::string& title) override;
    void SetTitle(const std::string& title) override { titles.push_back(title); }
    void SetRange(int lower, int upper) override { lo = lower, hi = upper; }
    void SetStep(int) override {}
    void StepIt() override {}
    void SetPos(int pos) override;
    bool Stopped() const override { return stopped; }
    void Close() override { ++closes; }

    int stopAtCall = -1;  // press Stop on the n-th SetPos call (0-based); -1 never
    std::function<void(int call)> onSetPos;  // runs at every SetPos call, before it is recorded
    std::vector<std::string> titles;
    std::vector<int> positions;
    int lo = 0, hi = 0, opens = 0, closes = 0, calls = 0;
    bool stopped = false;
};

// File dialogs that return prepared answers (nullopt = cancelled).
class ScriptedFileDialogs : public IFileDialogs {
public:
    std::optional<std::string> OpenFile(const std::string&, const std::string&) override;
    std::optional<std::string> SaveFile(const std::string&, const std::string&) override;
    std::deque<std::optional<std::string>> opens, saves;
};

// Ends the process for real: death tests check the status.
class ExitingProcess : public IProcess {
public:
    [[noreturn]] void Exit(int status) override;
};

class FakeClock : public IClock {
public:
    std::time_t Now() const override { return now; }
    std::time_t now = 1'700'000'000;
};

// All of the above, wired into one seam.
struct ScriptedSeam {
    ScriptedMessages messages;
    ScriptedProgress progress;
    ScriptedFileDialogs files;
    ExitingProcess process;
    FakeClock clock;
    Seam seam() { return Seam{&messages, &progress, &files, &process, &clock}; }
};

// Builds Dev file text: each cookie followed by a "%%" line.
std::string DevText(const std::vector<std::string>& cookies, const std::string& eol = "\n");

// Deterministic English-like text for large round trips (words from a fixed vocabulary).
std::string SyntheticCorpus(std::size_t bytes, std::uint32_t seed = 1);

// ThreadSanitizer makes the model some sixty times slower: tests over large real text take
// less of it there.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderTsan = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kUnderTsan = true;
#else
inline constexpr bool kUnderTsan = false;
#endif
#else
inline constexpr bool kUnderTsan = false;
#endif

// Compiles the message catalogue `po` (the text of a .po file) with `msgfmt --check` into
// <dir>/<locale>/<lang>/LC_MESSAGES/quiplark.mo, `locale` a folder below `dir` ("" for `dir`
// itself), as InitTranslations finds it there. The .po file stays in `dir`. True when msgfmt
// took it.
bool CompileCatalogue(const TempDir& dir, const std::string& locale, const std::string& lang,
                      const std::string& po);

// A fortune file's text as Dev text: its "%" lines become "%%" lines. With `maxCookies`, only
// that many of its cookies.
std::string FortuneDevText(const std::string& text, std::size_t maxCookies = 0);

// Where Debian's fortune packages put their collections.
inline constexpr char kFortuneFolder[] = "/usr/share/games/fortunes";

// The fortune collections in `folder`: its regular files whose names hold no dot (so no
// strfile index, no .u8 link, nothing hidden), as paths in name order; empty when there is no
// such folder. With `englishOnly`, only the files of Debian's fortunes and fortunes-min
// packages (when dpkg's file lists tell which those are): the collections fortunes-zh puts
// beside them are of another script and do not all fit the cookie format.
std::vector<std::string> FortuneFiles(const std::string& folder = kFortuneFolder,
                                      bool englishOnly = true);

// Sets a file's access and modification times.
void SetFileTimes(const std::string& path, std::time_t access, std::time_t modify);

}  // namespace qp::test
