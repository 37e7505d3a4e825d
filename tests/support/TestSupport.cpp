// SPDX-License-Identifier: MIT
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/FileSystem.h"

namespace qp::test {

// Lets tests run without a user or a lasting trace: environment changes and folders are undone by
// destructors, and dialogs, message boxes and progress answer from values prepared by the test
// while they record what was asked. Other functions build Dev text, from given cookies, from a
// seeded generator or from fortune files, so that the compiler has both small and large input. The
// scripted objects share no state with each other; a test fills their queues before it calls the
// code that asks. Helpers that touch the disk take a TempDir or a path from the caller.
ScopedEnv::~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
        it->second ? ::setenv(it->first.c_str(), it->second->c_str(), 1)
                   : ::unsetenv(it->first.c_str());
}

void ScopedEnv::Set(const std::string& name, std::optional<std::string> value) {
    // Only the first Set of a name records the old value. With A unset at the start, Set("A", "1")
    // and Set("A", "2") leave one entry holding nullopt, so the destructor unsets A and does not
    // put back "1".
    bool seen = false;
    for (const auto& s : saved_) seen = seen || s.first == name;
    if (!seen) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
}

TempDir::TempDir() {
    std::string templ = fs::TempFolder() + "/quiplark-test-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer with its own
    // terminating zero. The name it leaves there becomes the path.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    // No test can go on without its folder, and a constructor has no result to report, so the
    // whole program ends here.
    if (!::mkdtemp(buf.data())) std::abort();
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // Give back write permission first so read-only fixtures are removed too.
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    // Errors go into the error code and are dropped, as a destructor must not throw. A folder that
    // cannot be removed stays behind without failing the test.
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps CR, LF and zero bytes exactly as given, and trunc replaces an earlier file
    // of that name, so a test can reuse one name for several cases.
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string TempDir::read(const std::string& name) const {
    // A file that cannot be read gives an empty string, the same as an empty file; use fs::Exists
    // where the difference matters.
    return fs::ReadFile(file(name)).value_or(std::string());
}

MsgResult ScriptedMessages::Show(const std::string& text, const std::string& caption,
                                 MsgButtons buttons, MsgIcon icon, bool) {
    shown.push_back({text, caption, buttons, icon});
    std::fprintf(stderr, "[message] %s\n", text.c_str());
    // Queued answers are used first in, first out, by every box, also one with only an OK button.
    // A test that queues an answer for a later question must count the boxes shown before it.
    if (!answers.empty()) {
        MsgResult r = answers.front();
        answers.pop_front();
        return r;
    }
    switch (buttons) {
        case MsgButtons::YesNo: return MsgResult::Yes;
        default: return MsgResult::Ok;
    }
}

bool ScriptedMessages::Saw(const std::string& fragment) const {
    for (auto& m : shown)
        if (m.text.find(fragment) != std::string::npos) return true;
    return false;
}

void ScriptedProgress::Open(const std::string& title) {
    ++opens;
    // The Stop flag and the call count start again with each opening, so stopAtCall counts within
    // one run. Titles and positions are kept and add up over all runs.
    stopped = false;
    calls = 0;
    titles.push_back(title);
}

void ScriptedProgress::SetPos(int pos) {
    // The callback gets the 0-based number of this call, because the count goes up only below.
    // With stopAtCall 200, the 201st call still records its position and then sets the flag.
    if (onSetPos) onSetPos(calls);
    positions.push_back(pos);
    if (calls++ == stopAtCall) stopped = true;
}

std::optional<std::string> ScriptedFileDialogs::OpenFile(const std::string&, const std::string&) {
    // An empty queue acts like a cancelled dialog, so a test that prepares nothing gets the cancel
    // path. A queued nullopt does the same but lets later answers follow it.
    if (opens.empty()) return std::nullopt;
    auto r = opens.front();
    opens.pop_front();
    return r;
}

std::optional<std::string> ScriptedFileDialogs::SaveFile(const std::string&, const std::string&) {
    if (saves.empty()) return std::nullopt;
    auto r = saves.front();
    saves.pop_front();
    return r;
}

void ExitingProcess::Exit(int status) {
    // _Exit runs no exit handlers or static destructors and need not flush streams, so buffered
    // output is written out first.
    std::fflush(nullptr);
    std::_Exit(status);
}

std::string DevText(const std::vector<std::string>& cookies, const std::string& eol) {
    std::string out;
    for (auto& c : cookies) {
        std::string text = c;
        // A missing last line end is added so that "%%" gets a line of its own. With eol "\r\n",
        // the cookie "a" becomes "a\r\n%%\r\n"; an empty cookie gives just the "%%" line.
        if (!text.empty() && text.back() != '\n') text += '\n';
        if (eol != "\n") {
            std::string conv;
            for (char ch : text) {
                if (ch == '\n') conv += eol;
                else conv += ch;
            }
            text = conv;
        }
        out += text + "%%" + eol;
    }
    return out;
}

std::string SyntheticCorpus(std::size_t bytes, std::uint32_t seed) {
    static const char* const kWords[] = {
        "the", "of", "and", "a", "to", "in", "is", "you", "that", "it", "he", "was", "for",
        "on", "are", "as", "with", "his", "they", "I", "at", "be", "this", "have", "from",
        "or", "one", "had", "by", "word", "but", "not", "what", "all", "were", "we", "when",
        "your", "can", "said", "there", "use", "an", "each", "which", "she", "do", "how",
        "their", "if", "will", "up", "other", "about", "out", "many", "then", "them",
        "these", "so", "some", "her", "would", "make", "like", "him", "into", "time", "has",
        "look", "two", "more", "write", "go", "see", "number", "no", "way", "could",
        "people", "my", "than", "first", "water", "been", "call", "who", "oil", "its",
        "now", "find", "long", "down", "day", "did", "get", "come", "made", "may", "part",
        "law", "computer", "meeting", "coffee", "cat", "Murphy", "never", "always",
        "whatever", "Monday", "committee", "programmer", "bug", "deadline", "weather"};
    constexpr std::size_t kCount = sizeof kWords / sizeof kWords[0];
    std::uint32_t x = seed;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        // The low bits of a generator that wraps at a power of two repeat after short periods, so
        // the lowest eight are dropped before callers take remainders.
        return x >> 8;
    };
    std::string out;
    out.reserve(bytes + 100);
    std::size_t line = 0;
    // Each pass adds one whole cookie of 4 to 43 words with its delimiter, so the result can run
    // past the requested size. Callers that need an exact length cut it.
    while (out.size() < bytes) {
        int words = 4 + static_cast<int>(next() % 40);
        for (int w = 0; w < words; ++w) {
            std::string word = kWords[next() % kCount];
            if (w == 0) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
            out += word;
            line += word.size();
            if (w + 1 == words) {
                out += (next() % 4 == 0) ? "!" : ".";
            } else if (line > 60) {
                // The line break stands in for the space, so continue skips the space added below.
                out += '\n';
                line = 0;
                continue;
            } else if (next() % 9 == 0) {
                out += ',';
            }
            out += ' ';
            ++line;
        }
        if (!out.empty() && out.back() == ' ') out.pop_back();
        out += "\n%%\n";
        line = 0;
    }
    return out;
}

void SetFileTimes(const std::string& path, std::time_t access, std::time_t modify) {
    // utimensat takes the access time first and the modification time second. Zero nanoseconds put
    // both on whole seconds.
    struct timespec ts[2];
    ts[0].tv_sec = access;
    ts[0].tv_nsec = 0;
    ts[1].tv_sec = modify;
    ts[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, path.c_str(), ts, 0);
}

std::string FortuneDevText(const std::string& text, std::size_t maxCookies) {
    std::string dev;
    std::size_t cookies = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        dev += (line == "%" ? "%%" : line) + "\n";
        at = end + 1;
        // The count is raised before it is compared, so a maxCookies of 0 is never met and means
        // no limit. With 1, "a\n%\nb\n%\n" gives "a\n%%\n".
        if (line == "%" && ++cookies == maxCookies) break;
    }
    return dev;
}

std::vector<std::string> FortuneFiles(const std::string& folder, bool englishOnly) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.find('.') == std::string::npos && e.is_regular_file(ec))
            out.push_back(e.path().string());
    }
    // A directory is listed in no fixed order; sorting makes callers that take the first few files
    // get the same ones.
    std::sort(out.begin(), out.end());
    if (!englishOnly) return out;
    // dpkg's file lists name every file a package installed, one path a line.
    std::vector<std::string> listed;
    for (const char* package : {"fortunes", "fortunes-min"}) {
        std::ifstream list(std::string("/var/lib/dpkg/info/") + package + ".list");
        for (std::string line; std::getline(list, line);) listed.push_back(line);
    }
    // Without dpkg's lists there is nothing to filter by, so all files found are returned.
    if (listed.empty()) return out;
    std::sort(listed.begin(), listed.end());
    std::erase_if(out, [&](const std::string& path) {
        // Paths are compared as text, so the folder must be spelled as in dpkg's lists. The search
        // relies on the sort above.
        return !std::binary_search(listed.begin(), listed.end(), path);
    });
    return out;
}

bool CompileCatalogue(const TempDir& dir, const std::string& locale, const std::string& lang,
                      const std::string& po) {
    // For an empty locale and the language "de" this is de/LC_MESSAGES directly below the folder.
    const std::string folder = dir.file((locale.empty() ? "" : locale + "/") + lang + "/LC_MESSAGES");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    dir.write(lang + ".po", po);
    const std::string command =
        "msgfmt --check -o '" + folder + "/quiplark.mo' '" + dir.file(lang + ".po") + "'";
    // If the folder could not be made, msgfmt is not run at all.
    return !error && std::system(command.c_str()) == 0;
}

}  // namespace qp::test
