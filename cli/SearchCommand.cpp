// SPDX-License-Identifier: MIT
#include "cli/SearchCommand.h"
#include "cli/InstallFolder.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/CookieEngine.h"
#include "core/files/CookieFileList.h"
#include "core/platform/FileSystem.h"
#include "core/platform/Format.h"
#include "core/platform/Translate.h"
#include "core/platform/UnicodeText.h"
#include "core/search/SearchEngine.h"
#include "core/search/WordIndex.h"
#include "core/settings/ExclusionList.h"

namespace qp::cli {

namespace {

// The statuses follow grep: 0 for a hit, 1 for none, 2 for trouble. 130 is the shell's usual value
// for a program ended by Ctrl-C, 128 plus signal 2. RunIndexCommand uses 1 for an index it could
// not make.
constexpr int kFound = 0;
constexpr int kNothingFound = 1;
constexpr int kTrouble = 2;  // a usage error, or a file that could not be searched
constexpr int kInterrupted = 130;
constexpr unsigned long kMaxThreads = 1024;

// This type is what a signal handler may portably write, and volatile makes each check read it
// afresh. It is a global because a handler gets no pointer to the progress object.
volatile std::sig_atomic_t g_interrupted = 0;
extern "C" void OnSearchInterrupt(int) {
    g_interrupted = 1;
}

// Progress that shows nothing (the hits go to the terminal) but turns Ctrl-C into Stop.
class InterruptProgress : public IProgress {
public:
    // The flag is cleared before the handler is installed; the other way round, a Ctrl-C arriving
    // in between would be wiped out. It keeps its value after Close(), so Stopped() can still be
    // asked once the search has ended.
    void Open(const std::string&) override {
        g_interrupted = 0;
        std::signal(SIGINT, OnSearchInterrupt);
    }
    void SetTitle(const std::string&) override {}
    bool ShowsTitle() const override { return false; }
    void SetRange(int, int) override {}
    void SetStep(int) override {}
    void StepIt() override {}
    void SetPos(int) override {}
    bool Stopped() const override { return g_interrupted != 0; }
    // Puts back the default action, so Ctrl-C outside a search ends the program at once instead of
    // setting a flag that nobody reads.
    void Close() override { std::signal(SIGINT, SIG_DFL); }
};

// The console's messages, noting whether any of them reported trouble.
class NotingMessages : public IMessageBox {
public:
    NotingMessages(AnswerPolicy policy, bool quiet) : console_(policy) { console_.quiet = quiet; }
    MsgResult Show(const std::string& text, const std::string& caption, MsgButtons buttons,
                   MsgIcon icon, bool systemModal) override {
        // Noted before the message is passed on, so it counts whether or not the console prints
        // it. The flag is not reset, and a single warning makes the whole run end with status 2.
        if (icon == MsgIcon::Exclamation || icon == MsgIcon::Stop) trouble = true;
        return console_.Show(text, caption, buttons, icon, systemModal);
    }
    bool trouble = false;

private:
    ConsoleMessages console_;
};

// Stands in for the engine's way of ending the process. The engine's own exit code is dropped, so
// that a script sees the documented status 2, and the flush brings out the hits printed so far.
// std::exit does not run the destructors of local objects in RunSearchCommand.
class TroubleExit : public IProcess {
public:
    [[noreturn]] void Exit(int) override {
        std::fflush(nullptr);
        std::exit(kTrouble);
    }
};

// The usage line defaults to that of the search; RunIndexCommand passes its own. `problem` is used
// only during the call, so callers may pass the c_str() of a temporary.
int Usage(const char* problem, const char* usage = kSearchUsage) {
    std::fprintf(stderr, "quiplark-cli: %s\n", problem);
    std::fprintf(stderr, TrF("usage: quiplark-cli %s\n"), Tr(usage));
    return kTrouble;
}

// A --threads value: false when it is no count.
bool ParseThreads(const std::string& v, unsigned& threads) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(v.c_str(), &end, 10);
    // strtoul takes "-1" and wraps it, and for an empty text it leaves `end` at the terminator, so
    // both need their own test. "8x" stops at the x. An overflow returns the largest unsigned
    // long, which the limit catches without errno. 0 and 1024 are taken, 1025 is not, and
    // `threads` changes only on success.
    if (v.empty() || v[0] == '-' || *end != '\0' || n > kMaxThreads) return false;
    threads = static_cast<unsigned>(n);
    return true;
}

// The cookie's text with LF line ends, as a Dev file holds it.
std::string DevText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    // For "a\r\nb" the pair is found at 1: "a" is copied, `from` becomes 2, and the rest, "\nb",
    // is added after the loop. A carriage return that is not directly before a line feed is kept.
    for (std::size_t cr = text.find("\r\n"); cr != std::string_view::npos;
         cr = text.find("\r\n", from)) {
        out.append(text.substr(from, cr - from));
        from = cr + 1;  // the LF stays
    }
    out.append(text.substr(from));
    return out;
}

// Whether `path` can be searched; says why not on standard error.
bool Searchable(const std::string& path) {
    format::Header h;
    // The header's fields are looked at only after Ok; the other two outcomes return first.
    switch (format::ReadHeader(path, h)) {
        case format::HeaderStatus::CannotOpen:
            std::fprintf(stderr, TrF("quiplark-cli: %s: cannot open\n"), path.c_str());
            return false;
        case format::HeaderStatus::NotCookieFile:
            std::fprintf(stderr, "quiplark-cli: %s: %s\n", path.c_str(),
                         FatalErrorMessage(kFatalIdentify).c_str());
            return false;
        case format::HeaderStatus::Ok:
            break;
    }
    // A file can be a genuine cookie file and still be of another format or revision, so the
    // message points to the convert command instead of calling the file bad.
    if (h.format != format::kFormat || h.revision != format::kRevision) {
        std::fprintf(
            stderr,
            TrF("quiplark-cli: %s is format %u revision %u; run 'quiplark-cli convert' first\n"),
            path.c_str(), h.format, h.revision);
        return false;
    }
    return true;
}

}  // namespace

// Usage errors return before any file is opened. After that a bad cookie file only marks the run
// as troubled, so the hits of the good ones are still printed. An interrupt outranks trouble, and
// trouble outranks the number of hits.
int RunSearchCommand(const std::vector<std::string>& args, AnswerPolicy policy, bool quiet) {
    bool any = false, full = false, noIndex = false;
    std::string folder = cli::DefaultInstallFolder(), excludeFile;
    unsigned threads = 0;
    std::vector<std::string> words, dats;
    bool datsFollow = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Tested first, so that after "--" even a name such as "--any" is a cookie file. In "cat
        // dog -- a.dat", cat and dog are words and a.dat is the file; without "--" all three would
        // be words.
        if (datsFollow) {
            dats.push_back(a);
        } else if (a == "--") {
            datsFollow = true;
        } else if (a == "--any") {
            any = true;
        } else if (a == "--full") {
            full = true;
        } else if (a == "--no-index") {
            noIndex = true;
        } else if (a == "--threads") {
            if (i + 1 >= args.size()) return Usage(Tr("--threads needs a value"));
            const std::string& v = args[++i];
            if (!ParseThreads(v, threads))
                return Usage(Format(TrF("bad thread count %s"), v).c_str());
        } else if (a == "--install-folder" || a == "--exclude-file") {
            if (i + 1 >= args.size()) return Usage(Format(TrF("%s needs a value"), a).c_str());
            (a == "--install-folder" ? folder : excludeFile) = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage(Format(TrF("unknown option %s"), a).c_str());
        } else {
            words.push_back(a);
        }
    }
    if (words.empty()) return Usage(Tr("no words given"));
    for (const auto& w : words)
        if (!text::IsValidUtf8(w))
            return Usage(
                Format(TrF("the word '%s' is not UTF-8; search words are UTF-8 text"), w).c_str());
    // The arguments are joined with single spaces, so the two words cat and dog give the same
    // query as one quoted "cat dog".
    std::string query;
    for (const auto& w : words) query += (query.empty() ? "" : " ") + w;

    bool trouble = false;
    if (dats.empty()) {
        // A fresh account has no Cookies.ini yet: the list its first start would write.
        bool usedDefault = false;
        // `usedDefault` tells whether the files come from Cookies.ini or from the default
        // collection, which decides both the message below and whether there is a list to read
        // again.
        dats = InstalledCookieFiles(folder, &usedDefault);
        if (dats.empty() && usedDefault) {
            std::fprintf(stderr, "quiplark-cli: %s\n",
                         cli::NoCookieFilesText(folder, true).c_str());
            return kTrouble;
        }
        if (!usedDefault) {
            // The program's table takes the first kMaxCookieFiles files; the rest are named by
            // their count, so that a long list's end is not left out unseen.
            const std::string ini = CookieListPath(folder);
            // Read again without a limit, only to learn the full length. A list 5 entries over the
            // limit is reported as 5 files not searched and then cut, so the search covers the
            // same files as the program would.
            dats = ReadCookieList(ini, std::numeric_limits<std::size_t>::max());
            if (dats.size() > kMaxCookieFiles) {
                std::fprintf(stderr,
                             TrF("quiplark-cli: %s lists %zu cookie files; the %zu after the "
                                 "%zuth are not searched\n"),
                             ini.c_str(), dats.size(), dats.size() - kMaxCookieFiles,
                             kMaxCookieFiles);
                dats.resize(kMaxCookieFiles);
            }
        }
    }
    // A file that fails the check is left out instead of ending the run, but the final status will
    // be 2 even if the others give hits.
    std::vector<std::string> files;
    for (const auto& d : dats) {
        if (Searchable(d))
            files.push_back(d);
        else
            trouble = true;
    }
    std::vector<std::string> exclusions;
    if (!excludeFile.empty()) {
        // Read before the search starts, so a wrong file name is reported before any hits have
        // been printed.
        auto bytes = fs::ReadFile(excludeFile);
        if (!bytes) {
            std::fprintf(stderr, TrF("quiplark-cli: %s: no such file\n"), excludeFile.c_str());
            return kTrouble;
        }
        exclusions = ParseExclusionWords(*bytes);
    }

    // The engine receives pointers to these five objects, so they are declared before it: locals
    // are destroyed in reverse order, and the engine goes first.
    NotingMessages messages(policy, quiet);
    InterruptProgress progress;
    PresetFileDialogs dialogs;
    TroubleExit process;
    SystemClock clock;
    CCookieEngine engine(Seam{&messages, &progress, &dialogs, &process, &clock});
    engine.installFolder = folder;
    engine.work.workerThreads = threads;
    CSearchEngine search(engine);
    search.SetMode(any ? SearchMode::MatchAny : SearchMode::MatchAll);
    search.SetQueryText(query);
    search.SetUseIndex(!noIndex);
    search.SetKeepTextChunks(false);  // this process searches once

    // Counted here and not taken from the engine, because the engine does not know about the
    // excluded words.
    std::size_t found = 0;
    // Holds the files of the current turn. A hit's file number is an index into it, and the
    // callback reads it by reference, so it must match the table the engine was given.
    std::vector<std::string> table;
    CSearchEngine::FindAllOptions options;
    options.hitLimit = 0;
    // Each hit is printed as it arrives, so there is no need to hold them all in memory.
    options.keepHits = false;
    options.onHit = [&](const SearchHit& hit, std::string_view text) {
        // The cookie's own text is needed only to print it whole or to look for excluded words.
        const std::string cookie = full || !exclusions.empty() ? DevText(text) : std::string();
        // Comes before the count, so a search whose hits are all excluded ends with status 1, as
        // if nothing had matched.
        if (!exclusions.empty() && IsExcluded(cookie, exclusions)) return;
        ++found;
        if (full) {
            // fwrite goes by the length, so a zero byte in the text would not cut the output
            // short.
            std::fwrite(cookie.data(), 1, cookie.size(), stdout);
            if (!cookie.empty() && cookie.back() != '\n') std::fputc('\n', stdout);
            // fputs does no formatting, so both percent signs are printed: this is the line that
            // ends a cookie in a Dev file. It must stand on a line of its own, hence the line end
            // added above when the text lacks one.
            std::fputs("%%\n", stdout);
        } else {
            // The engine counts cookies from 0 and people from 1, so its cookie 0 is shown as 1.
            std::printf("%s\t%d\t%s\n", table[static_cast<std::size_t>(hit.file)].c_str(),
                        hit.cookie + 1, hit.preview.c_str());
        }
    };
    // The engine's file table holds at most kMaxFiles files; more are searched in turns.
    for (std::size_t first = 0; first < files.size(); first += CCookieEngine::kMaxFiles) {
        // The last turn takes what is left: with 3 files more than two full tables there are three
        // turns, the last of 3 files. With no files there is no turn at all.
        const std::size_t n = std::min(CCookieEngine::kMaxFiles, files.size() - first);
        table.assign(files.begin() + static_cast<long>(first),
                     files.begin() + static_cast<long>(first + n));
        engine.SetFileTable(table);
        search.FindAll(options);
        // Checked after every turn, or Ctrl-C would end only the current table and the next one
        // would start. Hits already found are still written out.
        if (search.Stopped()) {
            std::fflush(stdout);
            return kInterrupted;
        }
    }
    std::fflush(stdout);
    // Trouble comes first because a search that missed a file cannot honestly report that nothing
    // was found.
    if (trouble || messages.trouble) return kTrouble;
    return found ? kFound : kNothingFound;
}

// A wrong command line gives status 2 and an index that could not be made gives 1. The files are
// handled one by one, so a failure does not keep the later ones from being indexed.
int RunIndexCommand(const std::vector<std::string>& args, bool quiet) {
    unsigned threads = 0;
    std::vector<std::string> dats;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--threads") {
            if (i + 1 >= args.size()) return Usage(Tr("--threads needs a value"), kIndexUsage);
            // `i` moves to the value inside the test, so args[i] in the message below is the bad
            // value and not the option.
            if (!ParseThreads(args[++i], threads))
                return Usage(Format(TrF("bad thread count %s"), args[i]).c_str(), kIndexUsage);
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage(Format(TrF("unknown option %s"), a).c_str(), kIndexUsage);
        } else {
            dats.push_back(a);
        }
    }
    if (dats.empty()) return Usage(Tr("no cookie files given"), kIndexUsage);
    // Found once for all the files. Without a folder no index can be stored, so the command stops
    // before reading any of them.
    const std::string folder = fs::UserCacheFolder();
    if (folder.empty()) {
        std::fputs(Tr("quiplark-cli: no cache folder of your own can be had: it cannot be made, "
                      "or others may write to it (HOME or XDG_CACHE_HOME)\n"),
                   stderr);
        return kNothingFound;
    }
    int status = 0;
    for (const auto& dat : dats) {
        const MakeIndexResult r = MakeWordIndex(dat, threads, folder);
        const char* problem = nullptr;
        switch (r.status) {
            case MakeIndexResult::Status::Ok:
                break;
            case MakeIndexResult::Status::TooSmall:
                // A small file is not a failure: the status stays as it was. The `continue`
                // belongs to the loop over the files, so it skips both reports after the switch.
                if (!quiet)
                    // The line keeps its form FILE<TAB>TEXT; only the text is translated.
                    std::printf("%s\t%s\n", dat.c_str(),
                                Tr("no index: the file is small enough to be read whole"));
                continue;
            case MakeIndexResult::Status::CannotOpen:
                problem = Tr("cannot open");
                break;
            case MakeIndexResult::Status::NotCookieFile:
                problem = Tr("not a cookie file of the current format");
                break;
            case MakeIndexResult::Status::Damaged:
                problem = Tr("damaged: a block cannot be read; no index made");
                break;
            case MakeIndexResult::Status::NoCacheFolder:
            case MakeIndexResult::Status::CannotWrite:
                problem = Tr("the index could not be written");
                break;
        }
        // At this point `problem` is null only for an index that was made. The status keeps its 1
        // once set, so a later success does not hide an earlier failure.
        if (problem) {
            std::fprintf(stderr, "quiplark-cli: %s: %s\n", dat.c_str(), problem);
            status = kNothingFound;
        } else if (!quiet) {
            // An index of 2,000 bytes for a cookie file of 8,000 is shown as "2000 bytes (25% of
            // 8000)". The size of the cookie file is tested first, so that a zero gives 0% and not
            // a division by zero.
            std::printf("%s\t%s\t%llu bytes (%.0f%% of %llu)\n", dat.c_str(), r.indexPath.c_str(),
                        static_cast<unsigned long long>(r.indexBytes),
                        r.cookieBytes ? 100.0 * static_cast<double>(r.indexBytes) /
                                            static_cast<double>(r.cookieBytes)
                                      : 0.0,
                        static_cast<unsigned long long>(r.cookieBytes));
        }
    }
    return status;
}

}  // namespace qp::cli
