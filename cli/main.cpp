// SPDX-License-Identifier: MIT
// quiplark-cli: the command-line companion of Quiplark, on the same engine as the program.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <unistd.h>

#ifdef QUIPLARK_STATIC_ICU
#include "cli/IcuData.h"
#endif
#include "cli/ImportCommand.h"
#include "cli/InstallFolder.h"
#include "cli/SearchCommand.h"
#include "cli/SignatureCommand.h"
#include "core/engine/CookieEngine.h"
#include "core/files/CookieFileList.h"
#include "core/platform/ConsoleSeam.h"
#include "core/platform/FileSystem.h"
#include "core/platform/Format.h"
#include "core/platform/TempRegistry.h"
#include "core/platform/UnicodeText.h"
#include "core/platform/Translate.h"
#include "core/search/WordIndex.h"
#include "core/settings/ExclusionList.h"

namespace {

using namespace qp;

// Drives the command line: main reads the global options, finds the command in kCommands and
// answers --help, then either hands over to the search, index or signature function or starts a
// Cli and calls Run. Run takes shared options out of the argument list, checks what is left and,
// for commands on an existing cookie file, its header, before it calls the engine. The engine
// talks back through the members of Cli, which therefore must outlive it. Problems are told on
// standard error, and wrong arguments get a status of their own.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Every way the engine ends the process is a failure from the command line's point of view.
class CliProcess : public IProcess {
public:
    // std::exit does not run the destructors of objects on the stack, so temporary files are
    // removed by hand before it. The engine's own code is dropped in favour of kExitFailed.
    [[noreturn]] void Exit(int) override {
        fs::RemoveLiveTemporaries();
        std::fflush(nullptr);
        std::exit(kExitFailed);
    }
};

// One row of kCommands. main finds a row by its name and PrintUsage lists the rows in table order.
// A new row also needs a branch in main, Run or Show, or else it ends at the "unknown command"
// line of Run.
struct Command {
    const char* name;
    const char* usage;
    const char* help;
};

// The usage and help texts are translated where they are printed.
const Command kCommands[] = {
    // TRANSLATORS: a command's usage line: the command and the option names (--seed, ...)
    // stay as they are; the words in capitals stand for the values a user gives.
    {"show", TrNoop("show [--install-folder DIR] [--exclude-file FILE] [--seed N] [DAT...]"),
     TrNoop("Prints one random cookie: from the cookie files named, or else from those listed in\n"
            "Cookies.ini of the install folder (default: the current folder; for the installed\n"
            "program, your data folder ~/.local/share/quiplark); without a Cookies.ini, the\n"
            "default collection DedUzed.dat a first start would list. --exclude-file names\n"
            "a word exclusion list (Exclude.ini form); cookies holding a listed word are skipped.\n"
            "The cookie history is not touched.")},
    {"compile",
     TrNoop(
         "compile [--threads N] [--title T] [--description D] [--version V] [--comment C] DEV DAT"),
     // TRANSLATORS: "%%" is printed as it is: the line that ends a cookie in a Dev file.
     TrNoop("Compiles the Dev file DEV (cookies ended by %% lines) into the cookie file DAT.\n"
            "The tag info is the compiler's own unless the options give other texts.\n"
            "--threads N compresses on N threads (0, the default: one per CPU this process may "
            "use).\n")},
    {"decompress", TrNoop("decompress [--threads N] DAT DEV"),
     TrNoop(
         "Writes the cookies of DAT back out as the Dev file DEV.\n"
         "--threads N decodes on N threads (0, the default: one per CPU this process may use).")},
    {"speedup", TrNoop("speedup [--threads N] DAT"),
     TrNoop(
         "Builds the speedup file (DAT with .idx) that makes searching faster.\n"
         "--threads N decodes on N threads (0, the default: one per CPU this process may use).")},
    {"verify", TrNoop("verify DAT"),
     TrNoop("Checks the checksum of DAT; on success writes its .chk marker.")},
    {"info", TrNoop("info DAT"),
     TrNoop("Prints the tag info, the cookie count and the blocks of DAT.")},
    {"convert", TrNoop("convert DAT"),
     TrNoop("Converts an old format 5 cookie file to the current format, in place.")},
    {"search", cli::kSearchUsage, cli::kSearchHelp},
    {"index", cli::kIndexUsage, cli::kIndexHelp},
    {"import", cli::kImportUsage, cli::kImportHelp},
    {"signature", cli::kSignatureUsage, cli::kSignatureHelp},
};

// The stream is a parameter because --help is an answer and goes to standard output, while the
// same text after a mistake goes to standard error.
void PrintUsage(std::FILE* to) {
    // TRANSLATORS: the options and "quiplark-cli" stay as they are; the second line's
    // "quiplark-cli" stands under the first one's.
    std::fputs(Tr("usage: quiplark-cli [--yes | --no] [--quiet] COMMAND [ARGS]\n"
                  "       quiplark-cli --help | --version\n\n"
                  "Commands:\n"),
               to);
    for (const auto& c : kCommands) std::fprintf(to, "  %s\n", Tr(c.usage));
    std::fputs("\n", to);
    std::fputs(Tr("--yes / --no answer the questions the engine asks (default: ask at the\n"
                  "terminal, or No without one). 'quiplark-cli COMMAND --help' tells more.\n"
                  "Exit status: 0 success, 1 refused or failed, 2 usage error.\n"),
               to);
}

// With a command, only that command's usage line follows the problem; with null, the whole command
// list does. A null problem leaves out the first line. The result is the exit status, so callers
// can return it directly.
int Usage(const Command* c, const char* problem) {
    if (problem) std::fprintf(stderr, "quiplark-cli: %s\n", problem);
    if (c)
        std::fprintf(stderr, TrF("usage: quiplark-cli %s\n"), Tr(c->usage));
    else
        PrintUsage(stderr);
    return kExitUsage;
}

// The engine gets pointers to the other members, so a Cli must stay where it is once Start has
// run. The engine is declared last and so destroyed first, while the objects it points to still
// exist.
struct Cli {
    ConsoleMessages messages{AnswerPolicy::Ask};
    ConsoleProgress progress;
    PresetFileDialogs files;
    CliProcess process;
    cli::CreationClock clock;
    std::unique_ptr<CCookieEngine> engine;

    // Must run before Run or Show, as engine is null until then. messages is assigned in place, so
    // its address stays the same and a later assignment also reaches the engine.
    void Start(AnswerPolicy policy, bool quiet) {
        messages = ConsoleMessages(policy);
        messages.quiet = quiet;
        engine =
            std::make_unique<CCookieEngine>(Seam{&messages, &progress, &files, &process, &clock});
        // The process id keeps two runs within one second from starting with the same seed. show
        // --seed replaces this seed later.
        engine->random.Seed(static_cast<std::uint32_t>(std::time(nullptr)) ^
                            static_cast<std::uint32_t>(::getpid()));
    }
};

// A regular file that can be read, or a message saying why not.
bool Exists(const std::string& path) {
    const fs::OpenError why = fs::CheckReadable(path);
    if (why == fs::OpenError::None) return true;
    std::fprintf(stderr, "quiplark-cli: %s: %s\n", path.c_str(), fs::OpenErrorText(why));
    return false;
}

// Text from a file as it can be shown on a terminal: control characters (C0, DEL and the C1
// range, raw or UTF-8 encoded) as escapes, so that no byte of the file can steer the terminal.
std::string Printable(const std::string& text) {
    // Walks the text by sequence, not by byte: each round of the loop handles one control byte,
    // one ASCII character, one UTF-8 sequence or one stray byte, and moves i past it.
    std::string out;
    char esc[16];
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Line ends and tabs are escaped too, so a tag text stays on its one line of the info
        // output: a line feed becomes \x0a.
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A valid UTF-8 sequence passes whole, unless it encodes a C1 control.
        std::size_t len = c >= 0xF0 && c <= 0xF4   ? 4
                          : c >= 0xE0              ? 3
                          : c >= 0xC2 && c <= 0xDF ? 2
                                                   : 0;
        // The test for three bytes above has no upper bound, so lead bytes beyond 0xF4 would count
        // as three; they begin no UTF-8 sequence and are set back to 0.
        if (c > 0xF4) len = 0;
        // The length is tested before any following byte is read, so a sequence cut off at the end
        // of the text is treated as single bytes.
        bool valid = len > 0 && i + len <= text.size();
        // Each following byte must have the form 10xxxxxx. In Windows-1252 text, 0xE9 before a
        // plain letter asks for three bytes, fails here and falls through to the single-byte case.
        for (std::size_t k = 1; valid && k < len; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (valid) {
            if (len == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
                std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
                out += esc;
            } else {
                out.append(text, i, len);
            }
            i += len;
            continue;
        }
        // A single byte of a Windows-1252 text: printable, except where a terminal reads C1.
        if (c < 0xA0) {
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out;
}

// Opens `path` through the engine's header checks without touching the history.
bool ReadHeaderOrSay(const std::string& path, format::Header& h) {
    // Each failure prints its own reason here, so callers only have to return. There is no default
    // label; the return after the switch covers a value outside the enumeration.
    switch (format::ReadHeader(path, h)) {
        case format::HeaderStatus::Ok:
            // Ok alone is not enough: a file can be recognised and still end inside its header,
            // and then its counts must not be used.
            if (!h.truncated) return true;
            std::fprintf(stderr,
                         TrF("quiplark-cli: %s: too short to be a cookie file (it ends inside its "
                             "header, at %llu bytes)\n"),
                         path.c_str(), static_cast<unsigned long long>(h.fileSize));
            return false;
        case format::HeaderStatus::CannotOpen:
            std::fprintf(stderr, "quiplark-cli: %s: %s\n", path.c_str(),
                         fs::OpenErrorText(h.openError));
            return false;
        case format::HeaderStatus::NotCookieFile:
            if (h.tooShort)
                std::fprintf(
                    stderr,
                    TrF("quiplark-cli: %s: too short to be a cookie file (%llu bytes); %s\n"),
                    path.c_str(), static_cast<unsigned long long>(h.fileSize),
                    FatalErrorMessage(kFatalIdentify).c_str());
            else
                std::fprintf(stderr, "quiplark-cli: %s: %s\n", path.c_str(),
                             FatalErrorMessage(kFatalIdentify).c_str());
            return false;
    }
    return false;
}

// Parses its own options instead of using the checks in Run, because it takes any number of files,
// even none. The files go into the engine's table, one fetch picks a cookie, and only the text
// goes to standard output.
int Show(Cli& cli, const Command& cmd, std::vector<std::string> args) {
    std::string folder = cli::DefaultInstallFolder();
    std::string excludeFile;
    std::vector<std::string> dats;
    bool seeded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Returns null when the option is the last argument. Otherwise it moves i onto the value,
        // so the loop does not read it again as an option or a file; a value that begins with a
        // dash is taken too.
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) return nullptr;
            (void)what;
            return &args[++i];
        };
        if (a == "--install-folder") {
            auto v = value("folder");
            if (!v) return Usage(&cmd, Tr("--install-folder needs a folder"));
            folder = *v;
        } else if (a == "--exclude-file") {
            auto v = value("file");
            if (!v) return Usage(&cmd, Tr("--exclude-file needs a file"));
            excludeFile = *v;
        } else if (a == "--seed") {
            auto v = value("number");
            char* end = nullptr;
            if (!v || v->empty()) return Usage(&cmd, Tr("--seed needs a number"));
            unsigned long seed = std::strtoul(v->c_str(), &end, 10);
            // strtoul stops at the first character it cannot use, so "12x" leaves end at x and is
            // refused, as is "abc", where nothing was read.
            if (*end) return Usage(&cmd, Tr("--seed needs a number"));
            // Replaces the seed that Start took from the clock, so that a run can be repeated.
            cli.engine->random.Seed(static_cast<std::uint32_t>(seed));
            seeded = true;
        } else if (!a.empty() && a[0] == '-') {
            return Usage(&cmd, Format(TrF("unknown option %s"), a).c_str());
        } else {
            dats.push_back(a);
        }
    }
    (void)seeded;
    CCookieEngine& e = *cli.engine;
    e.installFolder = folder;
    if (dats.empty()) {
        // A fresh account has no Cookies.ini yet: the list its first start would write.
        bool usedDefault = false;
        // Only asked when no file was named; files on the command line replace the list of the
        // folder entirely. usedDefault lets the message tell which list came out empty.
        dats = InstalledCookieFiles(folder, &usedDefault);
        if (dats.empty()) {
            std::fprintf(stderr, "quiplark-cli: %s\n",
                         cli::NoCookieFilesText(folder, usedDefault).c_str());
            return kExitFailed;
        }
    }
    e.SetFileTable(dats);
    if (!excludeFile.empty()) {
        // Checked before reading, so that a mistyped list ends the command instead of showing a
        // cookie the user meant to exclude.
        if (!Exists(excludeFile)) return kExitFailed;
        e.SetExclusionWords(ReadExclusionWordsFile(excludeFile));
        // The words and the setting go together: the list is filled above and its use switched on
        // here.
        e.settings.WordExclusions = 1;
    }
    e.fetchRequest = kFetchSignature;  // a random cookie that leaves the history alone
    // The cookie is read from the text cache of its file when a search has made a fresh one.
    e.cookieTextSource = [](int fd, const std::string& path, std::uint32_t cookie,
                            std::string& text) {
        return ReadCookieFromTextCache(fd, path, cookie, text);
    };
    if (!e.FetchCookie()) {
        // An open error gives a reason to print; without one, only the file can be named.
        if (e.LastOpenError() != fs::OpenError::None)
            std::fprintf(stderr, TrF("quiplark-cli: no cookie could be read from %s: %s\n"),
                         e.current.currentPath.c_str(), fs::OpenErrorText(e.LastOpenError()));
        else
            std::fprintf(stderr, TrF("quiplark-cli: no cookie could be read from %s\n"),
                         e.current.currentPath.c_str());
        return kExitFailed;
    }
    // FetchCookie can return true and still have run out of draws, so this must be asked before
    // the text is printed.
    if (e.LastFetchRanOutOfDraws()) {
        std::fprintf(stderr,
                     TrF("quiplark-cli: every cookie drawn from %s holds an excluded word\n"),
                     e.current.currentPath.c_str());
        return kExitFailed;
    }
    std::string text = ToUnixLines(e.DisplayText());
    std::printf("%s\n", text.c_str());
    return kExitOk;
}

// Takes "--threads N" out of `args` (the last one counts). False, with the reason, for a
// count that is not a number from 0 to kMaxThreads or a missing one.
constexpr unsigned long kMaxThreads = 1024;
// Changes args in place so that the later count of file names does not see the option.
// {"--threads", "4", "a.dat"} becomes {"a.dat"} with threads at 4. After a removal i stays,
// because the next argument has moved to its place. Without the option, threads keeps its value.
bool TakeThreadsOption(std::vector<std::string>& args, unsigned& threads, std::string& problem) {
    for (std::size_t i = 0; i < args.size();) {
        // What follows -- is left alone, even an argument spelled --threads.
        if (args[i] == "--") break;
        if (args[i] != "--threads") {
            ++i;
            continue;
        }
        if (i + 1 >= args.size()) {
            problem = Tr("--threads needs a value");
            return false;
        }
        const std::string& v = args[i + 1];
        char* end = nullptr;
        const unsigned long n = std::strtoul(v.c_str(), &end, 10);
        // strtoul itself would take "-1", "+4" or " 4", so the first character must be a digit. A
        // number too large for it comes back as the largest unsigned long and fails the limit:
        // 1024 passes, 1025 does not.
        if (v.empty() || v[0] < '0' || v[0] > '9' || *end != '\0' || n > kMaxThreads) {
            problem = Format(TrF("bad thread count %s"), v);
            return false;
        }
        threads = static_cast<unsigned>(n);
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    }
    return true;
}

// The order of the steps matters. Known options are taken out first, so that a remaining dash
// means an unknown one. compile comes before the header is read, because its first argument is a
// text file. info and convert come before the format tests, because they also accept files in the
// old format. Everything after those tests can rely on the current format and revision.
int Run(Cli& cli, const Command& cmd, std::vector<std::string> args) {
    CCookieEngine& e = *cli.engine;
    const std::string name = cmd.name;
    if (name == "show") return Show(cli, cmd, args);
    // The other commands leave --threads in the list, where the dash test below refuses it.
    if (name == "compile" || name == "decompress" || name == "speedup" || name == "import") {
        std::string problem;
        if (!TakeThreadsOption(args, e.work.workerThreads, problem))
            return Usage(&cmd, problem.c_str());
    }
    if (name == "compile" || name == "import") {
        // The engine has pointed to this clock since Start, so it must be set before compiling or
        // importing begins. A bad value counts as a usage error.
        std::string problem;
        if (!cli.clock.UseSourceDateEpoch(problem)) return Usage(&cmd, problem.c_str());
    }
    if (name == "import") return cli::RunImport(e, args, cli.messages.quiet);
    cli::TagOptions tags;
    std::string tagProblem;
    // Must come before the dash test, which would refuse --title and the other tag options.
    if (name == "compile" && !cli::TakeTagOptions(args, tags, tagProblem))
        return Usage(&cmd, tagProblem.c_str());
    // compile and decompress take a source and a target; the rest of the commands that get here
    // take one file.
    const std::size_t want = (name == "compile" || name == "decompress") ? 2 : 1;
    // A lone "-" passes as a file name. A file whose name begins with a dash can be given as
    // ./-name.
    for (auto& a : args)
        if (!a.empty() && a[0] == '-' && a != "-")
            return Usage(&cmd, Format(TrF("unknown option %s"), a).c_str());
    if (args.size() != want) return Usage(&cmd, Tr("wrong number of arguments"));

    if (name == "compile") {
        if (!Exists(args[0])) return kExitFailed;
        // Without tag options the engine's own compile is called, so the compiler's usual tag
        // texts stay.
        auto r = tags.Any() ? cli::CompileWithTags(e, args[0], args[1], tags)
                            : e.CompileDevFile(args[0], args[1]);
        switch (r.status) {
            case CCookieEngine::CompileStatus::Ok:
                if (!cli.messages.quiet)
                    std::fprintf(stderr, TrNF("%s: %lu cookies\n", "%s: %lu cookies\n", r.cookies),
                                 args[1].c_str(), static_cast<unsigned long>(r.cookies));
                return kExitOk;
            case CCookieEngine::CompileStatus::Stopped:
                std::fputs(Tr("Aborted cookie composing...\n"), stderr);
                break;
            case CCookieEngine::CompileStatus::NoCookies:
                // This text is a printf format, so four percent signs are needed to print the two
                // that end a cookie.
                std::fprintf(
                    stderr,
                    TrF("quiplark-cli: %s: no cookies (end every cookie with a %%%% line)\n"),
                    args[0].c_str());
                break;
            // Turns the block number, counted from 0, into the first cookie of that block, counted
            // from 1, at 100 cookies a block: block 2 gives 2 * 100 + 1 = 201.
            case CCookieEngine::CompileStatus::TooLarge:
                std::fprintf(stderr,
                             TrF("quiplark-cli: %s: Cookie boundary exhausted: the 100 cookies "
                                 "from cookie %lu "
                                 "on hold more than 65,533 bytes or do not compress\n"),
                             args[0].c_str(), static_cast<unsigned long>(r.failedBlock) * 100 + 1);
                break;
            case CCookieEngine::CompileStatus::CannotCreate:
            case CCookieEngine::CompileStatus::CannotWrite:
            case CCookieEngine::CompileStatus::SameFile:
            case CCookieEngine::CompileStatus::TempFolder:
                std::fprintf(
                    stderr, "quiplark-cli: %s\n",
                    ToUnixLines(CCookieEngine::CompileProblem(r, args[0], args[1])).c_str());
                break;
        }
        return kExitFailed;
    }

    // For decompress this is the source; its target is args[1]. The count test above makes sure
    // both are there.
    const std::string& dat = args[0];
    if (!Exists(dat)) return kExitFailed;
    format::Header h;
    if (!ReadHeaderOrSay(dat, h)) return kExitFailed;

    if (name == "info") {
        std::printf("File:         %s\n", dat.c_str());
        std::printf("Format:       %u revision %u\n", h.format, h.revision);
        // The tag lines are left out for a file without tag info or in another format; the counts
        // and the size below are printed either way.
        if (h.hasTagInfo && h.format == format::kFormat) {
            std::time_t created = h.tag.created;
            // Starts empty, so a time that localtime_r cannot convert gives a line without a date
            // rather than stray bytes.
            char when[64] = "";
            std::tm tm{};
            if (localtime_r(&created, &tm))
                std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
            // Tag texts come from the file and may hold any byte, so each goes through Printable
            // before it reaches the terminal.
            std::printf("Title:        %s\n", Printable(h.tag.title).c_str());
            std::printf("Description:  %s\n", Printable(h.tag.description).c_str());
            std::printf("Version:      %s\n", Printable(h.tag.version).c_str());
            std::printf("Comment:      %s\n", Printable(h.tag.comment).c_str());
            std::printf("Created:      %s\n", when);
        }
        std::printf("Cookies:      %u\n", h.count);
        std::printf("Blocks:       %u\n", h.Blocks());
        std::printf("Size:         %llu bytes\n", static_cast<unsigned long long>(h.fileSize));
        return kExitOk;
    }
    if (name == "convert") {
        // A file that needs no conversion counts as success, so a script can run convert over the
        // same files again.
        if (h.format == format::kFormat && h.revision == format::kRevision) {
            std::fprintf(stderr, TrF("%s is already in the current format\n"), dat.c_str());
            return kExitOk;
        }
        // Only the one old format and revision can be converted; every other pair is refused
        // before the file is touched.
        if (h.format != format::kOldFormat || h.revision != format::kOldRevision) {
            std::fprintf(stderr, "quiplark-cli: %s: %s\n", dat.c_str(),
                         ToUnixLines(FatalErrorMessage(kFatalIncompatible)).c_str());
            return kExitFailed;
        }
        // The engine is told what the header said before it converts. The call's own result is not
        // used here; success is asked for afterwards.
        e.current.formatNumber = h.format;
        e.current.formatRevision = h.revision;
        e.ConvertCookieFile(dat);
        return e.LastConversionSucceeded() ? kExitOk : kExitFailed;
    }
    // Tested apart from the next check, which would refuse this file as well, so that the user is
    // told about convert.
    if (h.format == format::kOldFormat && h.revision == format::kOldRevision) {
        std::fprintf(
            stderr,
            TrF("quiplark-cli: %s is format %u revision %u; run 'quiplark-cli convert' first\n"),
            dat.c_str(), h.format, h.revision);
        return kExitFailed;
    }
    if (h.format != format::kFormat || h.revision != format::kRevision) {
        std::fprintf(stderr, TrF("quiplark-cli: %s is format %u revision %u: %s\n"), dat.c_str(),
                     h.format, h.revision,
                     ToUnixLines(FatalErrorMessage(kFatalIncompatible)).c_str());
        return kExitFailed;
    }
    // The check and the speedup build below are given no path, so the engine has to know the file
    // from here.
    e.current.currentPath = dat;
    if (name == "verify") {
        // The engine asks whether to override a failed check; from here a failure is final.
        cli.messages = ConsoleMessages(AnswerPolicy::No);
        if (!e.CheckCookieFile(true)) {
            std::fprintf(stderr, TrF("quiplark-cli: %s: cannot be checked\n"), dat.c_str());
            return kExitFailed;
        }
        std::printf(TrF("%s: checksum OK\n"), dat.c_str());
        return kExitOk;
    }
    // A copy that lacks cookies of a damaged file fails, even when it was written.
    if (name == "decompress") {
        // DecompressToDevFile is given only the source. The target is what a save dialog would
        // return, so it has to be queued before the call.
        cli.files.saves.push_back(args[1]);
        // The tests run from left to right, so the stop flag and the completeness are read only
        // after the engine has done its work.
        if (!e.DecompressToDevFile(dat) || cli.progress.Stopped() || !e.LastCopyComplete())
            return kExitFailed;
        return kExitOk;
    }
    if (name == "speedup") {
        // The output name is derived from the cookie file and must be set before the build starts.
        e.work.outputPath = fs::CompanionPath(dat, ".idx");
        // A true result is not enough: the speedup file must also exist and no cookies may have
        // been lost on the way.
        if (!e.BuildSpeedupFile(h.count) || !e.current.speedupExists || !e.LastCopyComplete())
            return kExitFailed;
        return kExitOk;
    }
    // main has already refused unknown names, so this is reached only by a table row that has no
    // branch above.
    return Usage(nullptr, Tr("unknown command"));
}

}  // namespace

int main(int argc, char** argv) {
#ifdef QUIPLARK_STATIC_ICU
    // ICU's data is opened when a search first needs the word breaker, not at every start.
    qp::text::SetUnicodeDataLoader(&qp::cli::LoadSystemIcuData);
#endif
    // Set up before any command can create a temporary file; the translations follow before the
    // first text is printed.
    qp::fs::InstallTerminationCleanup();
    qp::i18n::InitTranslations();
    std::vector<std::string> args(argv + 1, argv + argc);
    AnswerPolicy policy = AnswerPolicy::Ask;
    bool quiet = false;
    std::size_t i = 0;
    // Stops at the first argument without a dash, so global options must stand before the command:
    // in "--quiet info a.dat" i stops at 1, on info. Of --yes and --no the last one counts. --help
    // and --version answer at once, without looking at what follows.
    for (; i < args.size() && !args[i].empty() && args[i][0] == '-'; ++i) {
        if (args[i] == "--yes")
            policy = AnswerPolicy::Yes;
        else if (args[i] == "--no")
            policy = AnswerPolicy::No;
        else if (args[i] == "--quiet" || args[i] == "-q")
            quiet = true;
        else if (args[i] == "--help" || args[i] == "-h") {
            PrintUsage(stdout);
            return kExitOk;
        } else if (args[i] == "--version") {
            std::printf("quiplark-cli %s\n", QUIPLARK_VERSION);
            return kExitOk;
        } else {
            return Usage(nullptr, Format(TrF("unknown option %s"), args[i]).c_str());
        }
    }
    // Reached with no arguments at all as well as with global options only; the lookup below would
    // otherwise read past the end.
    if (i == args.size()) return Usage(nullptr, Tr("no command given"));
    const Command* cmd = nullptr;
    for (const auto& c : kCommands)
        if (args[i] == c.name) cmd = &c;
    if (!cmd) return Usage(nullptr, Format(TrF("unknown command %s"), args[i]).c_str());
    std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());
    // Help is looked for in all the arguments before the command sees them, so it works next to
    // wrong ones and starts no engine.
    for (auto& a : rest)
        if (a == "--help" || a == "-h") {
            std::printf(TrF("usage: quiplark-cli %s\n"), Tr(cmd->usage));
            std::printf("\n%s\n", Tr(cmd->help));
            // The conversion to std::string makes this compare the characters; two plain char
            // pointers would compare addresses.
            if (cmd->name == std::string("compile") || cmd->name == std::string("import"))
                std::printf("%s\n", Tr(cli::kTagOptionsHelp));
            return kExitOk;
        }
    // These three are called before a Cli exists, so no engine is built here for them; signature,
    // for one, makes its own.
    if (std::strcmp(cmd->name, "search") == 0) return cli::RunSearchCommand(rest, policy, quiet);
    if (std::strcmp(cmd->name, "index") == 0) return cli::RunIndexCommand(rest, quiet);
    if (std::strcmp(cmd->name, "signature") == 0)
        return cli::RunSignatureCommand(rest, policy, quiet);
    Cli cli;
    cli.Start(policy, quiet);
    return Run(cli, *cmd, rest);
}
