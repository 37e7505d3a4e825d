// SPDX-License-Identifier: MIT
#include "cli/ImportCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>

#include <sys/stat.h>

#include "core/engine/CookieFormat.h"
#include "core/platform/ConsoleSeam.h"
#include "core/platform/FileSystem.h"
#include "core/platform/Format.h"
#include "core/platform/Translate.h"

namespace qp::cli {

// TRANSLATORS: the single % and the %% are printed as they are: the lines that end a
// cookie in a fortune file and in a Dev file.
const char* const kImportHelp = TrNoop(
    "Makes cookie files of fortune files, the collections the fortune program reads (cookies\n"
    "between lines that hold a single %, as in /usr/share/games/fortunes). The cookies of all\n"
    "FORTUNEFILEs, in order, go into the cookie file DAT; with --each DIR every FORTUNEFILE\n"
    "becomes DIR/NAME.dat of its own instead (DIR is made when missing). The text is kept byte\n"
    "for byte; cookies with nothing in them are left out, as fortune never shows them.\n"
    "\n"
    "A cookie that a cookie file cannot hold as it is (a line of only %%, a line of 1,999 bytes\n"
    "or more, a zero or Ctrl-Z byte, a carriage return at a line's end, more than 3,498 bytes\n"
    "with CR LF line ends) is named with its number and line, and nothing is written;\n"
    "--skip-unfit leaves such cookies out and imports the rest.\n"
    "--threads N compresses on N threads (0, the default: one per CPU this process may use).\n"
    "\n"
    "The title is the collection's name (the file name, without .u8 or .txt), or the names\n"
    "of all the files for one DAT made of several.\n");

namespace {

using Result = CCookieEngine::CompileResult;
using Status = CCookieEngine::CompileStatus;

// With --each, status 1 does not mean that nothing was written: the collections that compiled stay
// on disk, and the closing message counts them. A status 2 is returned before anything is created.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Written into the cookie file's tag info, which has a fixed form: not translated.
constexpr char kImportComment[] = "Imported by quiplark-cli";

// The problem is printed through "%s", because it can hold the user's own text, where a percent
// sign must not act as a format. Returning the status lets a caller report and leave in one
// statement.
int UsageError(const std::string& problem) {
    std::fprintf(stderr, "quiplark-cli: %s\n", problem.c_str());
    std::fprintf(stderr, TrF("usage: quiplark-cli %s\n"), Tr(kImportUsage));
    return kExitUsage;
}

// A fortune file as read and checked.
struct Input {
    std::string path, name;
    // Only cookies for which UnfitReason gives no reason get here. They keep the number and line
    // they had in the fortune file, so later messages can still name them.
    std::vector<FortuneCookie> cookies;  // those that go into the cookie file
    // Counts the cookies refused while reading, so that a file whose cookies were all refused can
    // be told from one that had none. Cookies dropped later by CompileFittingCookies are not
    // added.
    std::size_t leftOut = 0;
};

// Where each cookie of an output came from, to name a cookie the compiler refuses.
struct Origin {
    // Points into the caller's inputs, so it is good only as long as they are.
    const Input* input;
    // The number within the fortune file, which runs ahead of the position in the output once an
    // earlier cookie was left out or another file came first.
    std::size_t number;
};

// Compiles the cookies of `inputs`, in order, into `dat`; with `fit`, the fewest cookies are
// left out (and named) that let every block of 100 fit.
Result Import(CCookieEngine& engine, const std::vector<Input*>& inputs, const std::string& dat,
              const TagOptions& tags, bool fit) {
    // One part per input, in the same order and with none skipped: a left-out cookie is reported
    // by its part number, which is used below as an index into `inputs` to find the path.
    std::vector<std::vector<FortuneCookie>*> parts;
    for (Input* in : inputs) parts.push_back(&in->cookies);
    // Without `fit` no cookie is dropped for the sake of its block, so a block that does not fit
    // comes back as a failed result for SayCompileProblem to explain.
    if (!fit) return CompileFortuneCookies(engine, {parts.begin(), parts.end()}, dat, tags);
    std::vector<LeftOutCookie> leftOut;
    const Result r = CompileFittingCookies(engine, parts, dat, tags, leftOut);
    // These cookies passed UnfitReason one by one and are dropped only at this stage. They are
    // named whatever the compile's result is, and even when the command is quiet, since text is
    // missing from the output.
    for (const LeftOutCookie& c : leftOut)
        std::fprintf(stderr, TrF("quiplark-cli: %s: cookie %zu (line %zu) left out: %s\n"),
                     inputs[c.part]->path.c_str(), c.cookie.number, c.cookie.line, c.why.c_str());
    return r;
}

// Says why the compile of `inputs` into `dat` failed.
void SayCompileProblem(const Result& r, const std::vector<Input*>& inputs, const std::string& dat) {
    // Only TooLarge carries a block number that can be traced to a fortune file; any other failure
    // is told in the engine's own words, with the line ends converted for the terminal.
    if (r.status != Status::TooLarge) {
        std::fprintf(stderr, "quiplark-cli: %s\n",
                     ToUnixLines(CCookieEngine::CompileProblem(r, "", dat)).c_str());
        return;
    }
    // Lays the cookies out in the order they were handed to the compiler, so that a position in
    // the new file is an index here. The nesting must match Import: inputs outside, their cookies
    // inside.
    std::vector<Origin> origins;
    for (const Input* in : inputs)
        for (const FortuneCookie& c : in->cookies) origins.push_back({in, c.number});
    // The block number counts from 0. With 100 cookies to a block, failed block 2 starts at index
    // 200, shown as cookie 201; if the first input gave 150 cookies, that is the 51st one kept
    // from the second input.
    const std::size_t first = static_cast<std::size_t>(r.failedBlock) * format::kCookiesPerBlock;
    // A start past the end of the list has no origin to name, so the other message gives the
    // position in the new file alone.
    if (first < origins.size())
        // TRANSLATORS: the second and third %zu are the cookie's numbers in the new file and in
        // the fortune file, the last %s that fortune file.
        std::fprintf(stderr,
                     TrF("quiplark-cli: %s: Cookie boundary exhausted: the 100 cookies from cookie "
                         "%zu (cookie %zu of %s) on hold more than 65,533 bytes or do not "
                         "compress; it was not written\n"),
                     dat.c_str(), first + 1, origins[first].number,
                     origins[first].input->path.c_str());
    else
        std::fprintf(stderr,
                     TrF("quiplark-cli: %s: Cookie boundary exhausted: the 100 cookies from cookie "
                         "%zu on hold more than 65,533 bytes or do not compress; it was not "
                         "written\n"),
                     dat.c_str(), first + 1);
}

}  // namespace

// What is left in `args` keeps its order, so the caller can parse its own options and paths from
// it. On failure `args` is unchanged, but `tags` may already hold the options that came before the
// bad one. An option given twice keeps its last text.
bool TakeTagOptions(std::vector<std::string>& args, TagOptions& tags, std::string& problem) {
    struct Field {
        const char* option;
        std::optional<std::string>* value;
        std::size_t width;
    };
    // Each row ties an option to the member of `tags` it fills and to the size of its field in the
    // cookie file, so a new tag option needs only a new row.
    const Field fields[] = {{"--title", &tags.title, format::kTitleSize},
                            {"--description", &tags.description, format::kDescriptionSize},
                            {"--version", &tags.version, format::kVersionSize},
                            {"--comment", &tags.comment, format::kCommentSize}};
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Field* f = nullptr;
        for (const Field& candidate : fields)
            if (args[i] == candidate.option) f = &candidate;
        // An argument that is no tag option is not an error here; the command that called decides
        // whether it knows it.
        if (!f) {
            rest.push_back(args[i]);
            continue;
        }
        if (i + 1 >= args.size()) {
            // TRANSLATORS: %s is an option such as --title.
            problem = Format(TrF("%s needs a text"), f->option);
            return false;
        }
        // The next argument is taken as the text whatever it looks like: "--title --each" sets the
        // title "--each". Stepping `i` keeps the text from being looked at again as an option or
        // path.
        const std::string& text = args[++i];
        // One byte of the field is kept back, so a text as long as the field is refused: a title
        // of 49 bytes fits and one of 50 does not. The size is in bytes, so an accented letter in
        // UTF-8 counts for more than one.
        if (text.size() >= f->width) {
            // TRANSLATORS: %s is an option such as --title, then the text's length in bytes and
            // the most its field takes.
            problem = Format(TrNF("%s is %zu bytes long; it may be at most %zu",
                                  "%s is %zu bytes long; it may be at most %zu", text.size()),
                             f->option, text.size(), f->width - 1);
            return false;
        }
        *f->value = text;
    }
    args = std::move(rest);
    return true;
}

bool CreationClock::UseSourceDateEpoch(std::string& problem) {
    const char* value = std::getenv("SOURCE_DATE_EPOCH");
    // An empty variable counts as unset: `fixed_` stays empty and Now() goes on asking the
    // system's clock.
    if (!value || !*value) return true;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an older error would
    // otherwise look like a bad date.
    errno = 0;
    const unsigned long long seconds = std::strtoull(value, &end, 10);
    // Four ways to be refused: text after the digits ("12x"), a number too big for strtoull, a
    // leading minus, which strtoull would accept and wrap to a large positive value, and more than
    // 32 bits. 4294967295 is the last value taken; 4294967296 is refused.
    if (*end || errno || value[0] == '-' || seconds > 0xFFFFFFFFull) {
        problem = Format(
            TrF("SOURCE_DATE_EPOCH=%s is not a number of seconds since 1970 that a cookie file "
                "can hold"),
            value);
        return false;
    }
    fixed_ = static_cast<std::time_t>(seconds);
    return true;
}

// Works in stages: parse the options, settle the targets, check the paths, read and check all the
// cookies, and only then make the folder and compile. Keep new checks ahead of the folder step, or
// a refusal could leave something behind. `args` is a copy because TakeTagOptions removes entries
// from it.
int RunImport(CCookieEngine& engine, std::vector<std::string> args, bool quiet) {
    TagOptions tags;
    std::string problem;
    // Runs first, so that the loop below does not meet a tag option, which it would call unknown,
    // or take its text for a path.
    if (!TakeTagOptions(args, tags, problem)) return UsageError(problem);
    std::optional<std::string> eachDir;
    bool skipUnfit = false;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--each") {
            if (i + 1 >= args.size()) return UsageError(Tr("--each needs a folder"));
            eachDir = args[++i];
        } else if (a == "--skip-unfit") {
            skipUnfit = true;
        } else if (!a.empty() && a[0] == '-') {
            // A lone "-" is refused too, so standard input cannot be named this way. A file whose
            // name starts with a dash can be given as "./-name".
            return UsageError(Format(TrF("unknown option %s"), a));
        } else {
            paths.push_back(a);
        }
    }
    std::string dat;
    if (!eachDir) {
        // The last path is the output: "a b out.dat" imports a and b into out.dat. A single path
        // is therefore refused, as it could be either an input or the output.
        if (paths.size() < 2)
            return UsageError(Tr("name the fortune files and the cookie file to write"));
        dat = paths.back();
        paths.pop_back();
    } else if (paths.empty()) {
        return UsageError(Tr("name the fortune files to import"));
    }

    // Where each input goes, checked before anything is read or written.
    std::vector<std::string> targets;
    if (eachDir) {
        // Maps each target to the first input that claimed it. emplace does not replace an entry,
        // so for a/art and b/art, both going to DIR/art.dat, `it->second` still names a/art in the
        // message. The same path given twice clashes in the same way.
        std::map<std::string, std::string> seen;
        for (const std::string& p : paths) {
            targets.push_back(fs::Join(*eachDir, CollectionName(p) + ".dat"));
            auto [it, fresh] = seen.emplace(targets.back(), p);
            if (!fresh)
                return UsageError(Format(TrF("%s and %s would both be written to %s"), it->second,
                                         p, targets.back()));
        }
    } else {
        // There is one target here however many inputs there are, to match the single group built
        // further down.
        targets.push_back(dat);
    }
    // The cookie files that exist already, by device and inode, so that each input is looked
    // up once (10,000 collections are 10,000 look-ups, not 100 million comparisons).
    std::map<std::pair<dev_t, ino_t>, const std::string*> existing;
    // stat follows symbolic links, and the device and inode also match hard links and other
    // spellings of a path, which comparing names would miss. A target that does not exist yet
    // cannot be an input, so a failed stat is passed over. The map points into `targets`, which
    // must stay unchanged until the inputs have been looked up.
    for (const std::string& t : targets) {
        struct stat st {};
        if (::stat(t.c_str(), &st) == 0) existing.emplace(std::make_pair(st.st_dev, st.st_ino), &t);
    }
    std::vector<std::string> kept;
    for (const std::string& p : paths) {
        const fs::OpenError why = fs::CheckReadable(p);
        // Only these two outcomes leave something that can be judged as a collection. A missing or
        // forbidden file goes straight to the error below, so a mistyped name is not quietly
        // skipped.
        if (why == fs::OpenError::NotRegular || why == fs::OpenError::None) {
            // Folders (such as the de/ and ru/ of fortunes-de and fortunes-ru) and files that
            // are no fortune collection are passed by, as the Composer's import passes them.
            const std::string notOne = NotACollection(p);
            if (!notOne.empty()) {
                if (!quiet)
                    std::fprintf(stderr, TrF("quiplark-cli: %s: note: skipped, %s\n"), p.c_str(),
                                 notOne.c_str());
                continue;
            }
        }
        // A path that is not a regular file also ends here when NotACollection gave no reason to
        // skip it.
        if (why != fs::OpenError::None) {
            std::fprintf(stderr, "quiplark-cli: %s: %s\n", p.c_str(), fs::OpenErrorText(why));
            return kExitFailed;
        }
        struct stat st {};
        // Writing the cookie file would replace the fortune file it is made from, so this is
        // refused before any reading starts. A skipped path has already left the loop and is not
        // compared.
        if (::stat(p.c_str(), &st) == 0)
            if (const auto same = existing.find({st.st_dev, st.st_ino}); same != existing.end()) {
                std::fprintf(
                    stderr,
                    TrF("quiplark-cli: the fortune file %s and the cookie file %s are the same "
                        "file; nothing was written\n"),
                    p.c_str(), same->second->c_str());
                return kExitFailed;
            }
        kept.push_back(p);
    }
    // With --each, targets are found by position. If a, de and b are given and de is skipped,
    // leaving DIR/de.dat in the list would send the cookies of b to it, so the list is made again
    // from the kept paths.
    if (kept.size() < paths.size()) {
        // Targets follow the inputs one to one.
        std::vector<std::string> keptTargets;
        if (eachDir) {
            for (const std::string& p : kept)
                keptTargets.push_back(fs::Join(*eachDir, CollectionName(p) + ".dat"));
        } else {
            // Skipping an input does not change where a joint cookie file goes.
            keptTargets = targets;
        }
        paths = std::move(kept);
        targets = std::move(keptTargets);
        if (paths.empty()) {
            std::fputs(Tr("quiplark-cli: none of the files given is a fortune collection; "
                          "nothing was written\n"),
                       stderr);
            return kExitFailed;
        }
    }

    // Every input is read and checked first, so that a refusal writes nothing.
    std::vector<Input> inputs;
    // `unfit` and `empty` are gathered over all the inputs and acted on after the loop, so that
    // one run shows every bad cookie and every empty file. A file that cannot be read ends the run
    // at once.
    std::size_t unfit = 0;
    bool empty = false;
    for (const std::string& p : paths) {
        const std::optional<std::string> bytes = fs::ReadFile(p);
        if (!bytes) {
            std::fprintf(stderr, TrF("quiplark-cli: %s: cannot be read\n"), p.c_str());
            return kExitFailed;
        }
        Input in{p, CollectionName(p), {}, 0};
        for (FortuneCookie& c : SplitFortuneFile(*bytes)) {
            const std::string why = UnfitReason(c);
            if (why.empty()) {
                // Text that runs up to the end of the file can lack its line end. This is only a
                // note and does not change the text here. back() relies on a fit cookie having at
                // least one byte.
                if (c.text.back() != '\n' && !quiet)
                    std::fprintf(
                        stderr,
                        TrF("quiplark-cli: %s: note: cookie %zu (line %zu) ends the file without "
                            "a line end; its last line is given one\n"),
                        p.c_str(), c.number, c.line);
                in.cookies.push_back(std::move(c));
                continue;
            }
            // Counted twice on purpose: the total decides whether the whole import is refused, the
            // input's own count whether the file is called empty.
            ++unfit;
            ++in.leftOut;
            std::fprintf(stderr,
                         skipUnfit ? TrF("quiplark-cli: %s: cookie %zu (line %zu) left out: %s\n")
                                   : TrF("quiplark-cli: %s: cookie %zu (line %zu): %s\n"),
                         p.c_str(), c.number, c.line, why.c_str());
        }
        // A file with no cookies at all is an error even with --skip-unfit, since it is probably
        // not in the expected form. One whose cookies were all unfit passes, and is dealt with
        // once its group is known to have nothing left.
        if (in.cookies.empty() && in.leftOut == 0) {
            std::fprintf(stderr,
                         TrF("quiplark-cli: %s: no cookies (a fortune file has its cookies "
                             "between lines that hold a single %%)\n"),
                         p.c_str());
            empty = true;
        }
        inputs.push_back(std::move(in));
    }
    if (empty) return kExitFailed;
    if (unfit && !skipUnfit) {
        std::fprintf(stderr,
                     TrNF("quiplark-cli: %zu cookie cannot be imported as it is; nothing was "
                          "written (--skip-unfit leaves it out)\n",
                          "quiplark-cli: %zu cookies cannot be imported as they are; nothing was "
                          "written (--skip-unfit leaves them out)\n",
                          unfit),
                     unfit);
        return kExitFailed;
    }

    // Made only after every input has passed, so a refused import leaves no empty folder.
    // create_directory makes the last part of the path alone; a missing parent is reported as an
    // error.
    if (eachDir && !fs::IsDirectory(*eachDir)) {
        std::error_code ec;
        std::filesystem::create_directory(*eachDir, ec);
        if (ec) {
            std::fprintf(stderr, TrF("quiplark-cli: %s: cannot make the folder: %s\n"),
                         eachDir->c_str(), ec.message().c_str());
            return kExitFailed;
        }
    }

    // One cookie file for every input, or one for all of them.
    std::vector<std::vector<Input*>> groups;
    if (eachDir)
        for (Input& in : inputs) groups.push_back({&in});
    else {
        groups.emplace_back();
        for (Input& in : inputs) groups.back().push_back(&in);
    }
    int written = 0;
    // With --each, a collection that cannot be written is named and the others go on.
    std::vector<std::string> failures;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::vector<Input*>& group = groups[g];
        std::size_t cookies = 0;
        std::vector<std::string> sources;
        for (const Input* in : group) {
            cookies += in->cookies.size();
            sources.push_back(in->path);
        }
        // Can happen only with --skip-unfit, when every cookie of the group was unfit: files
        // without cookies and unfit cookies without that option have already ended the run.
        if (cookies == 0) {
            std::fprintf(
                stderr,
                TrF("quiplark-cli: %s: no cookies are left to import; it was not written\n"),
                targets[g].c_str());
            if (!eachDir) return kExitFailed;
            // Failures are recorded only with --each, where a group has exactly one input, so the
            // first path names the whole group.
            failures.push_back(group[0]->path);
            continue;
        }
        const TagTexts imported = ImportedTagTexts(sources);
        // A fresh copy for each group, so that the title and description taken from one collection
        // do not carry over to the next. Texts from the command line win and apply to every file
        // written; a version is not filled in, which leaves it to the compiler.
        TagOptions texts = tags;
        if (!texts.title) texts.title = imported.title;
        if (!texts.description) texts.description = imported.description;
        if (!texts.comment) texts.comment = kImportComment;

        // --skip-unfit also turns on fitting: besides the cookies refused while reading, it lets
        // the compile drop those that keep a block from fitting.
        const Result r = Import(engine, group, targets[g], texts, skipUnfit);
        if (r.status != Status::Ok) {
            SayCompileProblem(r, group, targets[g]);
            if (!eachDir) return kExitFailed;
            failures.push_back(group[0]->path);
            continue;
        }
        ++written;
        // The text made by Format is a temporary that lives until the whole fprintf call has
        // ended, so its c_str() may be passed directly but not stored for later.
        if (!quiet)
            std::fprintf(stderr,
                         // TRANSLATORS: the first %s is the cookie file written, the last one
                         // the fortune file it was made of, or "N fortune files".
                         TrNF("%s: %lu cookies from %s\n", "%s: %lu cookies from %s\n", r.cookies),
                         targets[g].c_str(), static_cast<unsigned long>(r.cookies),
                         group.size() == 1
                             ? group[0]->path.c_str()
                             : Format(TrNF("%zu fortune files", "%zu fortune files", group.size()),
                                      group.size())
                                   .c_str());
    }
    // Reached with entries only when --each was given, as a joint import returns at its first
    // failure. The paths are listed again here because their messages may be far up among those of
    // the other collections.
    if (!failures.empty()) {
        std::string names;
        for (const std::string& f : failures) names += "\n  " + f;
        std::fprintf(
            stderr,
            TrNF("quiplark-cli: %zu of %zu collections could not be written (%d were):%s\n",
                 "quiplark-cli: %zu of %zu collections could not be written (%d were):%s\n",
                 groups.size()),
            failures.size(), groups.size(), written, names.c_str());
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace qp::cli
