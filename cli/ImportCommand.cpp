// SPDX-License-Identifier: MIT
#include "cli/ImportCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string_view>

#include "core/engine/CookieFormat.h"
#include "core/files/TagInfoUpdate.h"
#include "core/platform/ConsoleSeam.h"
#include "core/platform/FileSystem.h"

namespace qp::cli {

const char kImportHelp[] =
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
    "of all the files for one DAT made of several.\n";

namespace {

using Result = CCookieEngine::CompileResult;
using Status = CCookieEngine::CompileStatus;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The compiler reads a Dev file line at most this many bytes at a time and makes each piece a
// line of its own, so a line (without its line end) must be shorter to stay whole.
constexpr std::size_t kDevLinePiece = 1999;
constexpr char kCtrlZ = 0x1A;  // ends a Dev file read as text
constexpr char kFortuneDelimiter[] = "%\n";
constexpr char kImportComment[] = "Imported by quiplark-cli";

int UsageError(const std::string& problem) {
    std::fprintf(stderr, "quiplark-cli: %s\nusage: quiplark-cli %s\n", problem.c_str(),
                 kImportUsage);
    return kExitUsage;
}

// "1,999" for messages.
std::string Grouped(std::size_t n) {
    std::string digits = std::to_string(n);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

// `text` cut to fit a tag field of `width` bytes (one is kept for the zero), never inside a
// UTF-8 sequence.
std::string FitField(std::string text, std::size_t width) {
    if (text.size() < width) return text;
    std::size_t n = width - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    text.resize(n);
    return text;
}

// "a, b, c", or "a, b and 5 more" when the whole list is longer than `room` bytes.
std::string NameList(const std::vector<std::string>& names, std::size_t room) {
    auto join = [&](std::size_t k) {
        std::string s;
        for (std::size_t i = 0; i < k; ++i) s += (i ? ", " : "") + names[i];
        return s;
    };
    std::string all = join(names.size());
    if (all.size() <= room) return all;
    for (std::size_t k = names.size() - 1; k >= 1; --k) {
        std::string s = join(k) + " and " + std::to_string(names.size() - k) + " more";
        if (s.size() <= room) return s;
    }
    return FitField(names[0], room + 1);
}

// The collection's name: the file's own name without the ".u8" of fortune-mod's UTF-8 links
// or a ".txt".
std::string CollectionName(const std::string& path) {
    std::string name = fs::BaseName(path);
    for (std::string_view ext : {".u8", ".txt"})
        if (name.size() > ext.size() &&
            name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
            return name.substr(0, name.size() - ext.size());
    return name;
}

// One cookie of a fortune file.
struct FortuneCookie {
    std::string text;        // as in the file; ends with LF unless the file ends without one
    std::size_t number = 0;  // 1-based, as fortune counts them
    std::size_t line = 0;    // the file's line where it starts, 1-based
};

// Splits a fortune file as strfile does: a line of exactly "%" ends a cookie, text after the
// last such line is a cookie too, and cookies with no text at all are not counted.
std::vector<FortuneCookie> SplitFortuneFile(const std::string& bytes) {
    std::vector<FortuneCookie> cookies;
    FortuneCookie current;
    std::size_t lineNo = 0;
    auto finish = [&] {
        if (!current.text.empty()) {
            current.number = cookies.size() + 1;
            cookies.push_back(std::move(current));
        }
        current = FortuneCookie{};
    };
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t nl = bytes.find('\n', pos);
        const std::size_t end = nl == std::string::npos ? bytes.size() : nl + 1;
        const std::string_view line(bytes.data() + pos, end - pos);
        ++lineNo;
        if (line == kFortuneDelimiter) {
            finish();
        } else {
            if (current.text.empty()) current.line = lineNo;
            current.text += line;
        }
        pos = end;
    }
    finish();
    return cookies;
}

// Why `cookie` would not come out of a cookie file as it went in: what the compiler would
// split, cut or end, and what the reader would cut when it shows the cookie. Empty when it
// fits.
std::string Unfit(const FortuneCookie& cookie) {
    std::string why;
    auto add = [&](const std::string& reason) { why += (why.empty() ? "" : "; ") + reason; };
    const std::string& t = cookie.text;
    std::size_t lineNo = cookie.line;
    for (std::size_t pos = 0; pos < t.size(); ++lineNo) {
        const std::size_t nl = t.find('\n', pos);
        const std::size_t end = nl == std::string::npos ? t.size() : nl;
        const std::string_view line(t.data() + pos, end - pos);
        const std::string at = "line " + std::to_string(lineNo);
        if (line == "%%") add(at + " holds only %%, which ends a cookie in a Dev file");
        if (line.size() >= kDevLinePiece)
            add(at + " is " + Grouped(line.size()) + " bytes long; the compiler cuts lines at " +
                Grouped(kDevLinePiece) + " bytes");
        if (!line.empty() && line.back() == '\r')
            add(at + " ends in a carriage return, which the Dev file's CR LF line end takes in");
        if (line.find('\0') != std::string_view::npos)
            add(at + " holds a zero byte, where the compiler cuts the line");
        if (line.find(kCtrlZ) != std::string_view::npos)
            add(at + " holds a Ctrl-Z byte (0x1A), where the compiler ends the Dev file");
        pos = end + 1;
    }
    std::size_t shown = t.size();
    for (char c : t) shown += c == '\n';
    if (t.back() != '\n') shown += 2;  // the compiler gives the last line its line end
    if (shown > format::kMaxDisplayText)
        add("it is " + Grouped(shown) + " bytes long with CR LF line ends; a cookie is cut at " +
            Grouped(format::kMaxDisplayText) + " bytes when shown");
    return why;
}

// The Dev form of one cookie: its lines with CR LF ends, then the delimiter line.
void AppendDevForm(std::string& dev, const std::string& text) {
    dev.reserve(dev.size() + text.size() + text.size() / 16 + 8);
    for (char c : text) {
        if (c == '\n') dev += '\r';
        dev += c;
    }
    if (text.back() != '\n') dev += "\r\n";
    dev += "%%\r\n";
}

// A fortune file as read and checked.
struct Input {
    std::string path, name;
    std::vector<FortuneCookie> cookies;  // those that go into the cookie file
    std::size_t leftOut = 0;
};

// Where each cookie of an output came from, to name a cookie the compiler refuses.
struct Origin {
    const Input* input;
    std::size_t number;
};

// Writes the Dev form of `inputs` into a private temporary and compiles it into `dat`.
Result Import(CCookieEngine& engine, const std::vector<const Input*>& inputs,
              const std::string& dat, const TagOptions& tags) {
    Result r;
    auto dev = fs::TempFile::Create(fs::TempFolder(), "quiplark-import.dev", &r.error);
    if (!dev) {
        r.status = Status::TempFolder;
        return r;
    }
    std::string text;
    for (const Input* in : inputs) {
        for (const FortuneCookie& c : in->cookies) AppendDevForm(text, c.text);
        if (std::fwrite(text.data(), 1, text.size(), dev->stream()) != text.size()) break;
        text.clear();
    }
    if (!text.empty() || std::fflush(dev->stream()) != 0) {
        r.status = Status::TempFolder;
        r.error = errno;
        return r;
    }
    return CompileWithTags(engine, dev->path(), dat, tags);
}

// Says why the compile of `inputs` into `dat` failed.
void SayCompileProblem(const Result& r, const std::vector<const Input*>& inputs,
                       const std::string& dat) {
    if (r.status != Status::TooLarge) {
        std::fprintf(stderr, "quiplark-cli: %s\n",
                     ToUnixLines(CCookieEngine::CompileProblem(r, "", dat)).c_str());
        return;
    }
    std::vector<Origin> origins;
    for (const Input* in : inputs)
        for (const FortuneCookie& c : in->cookies) origins.push_back({in, c.number});
    const std::size_t first = static_cast<std::size_t>(r.failedBlock) * format::kCookiesPerBlock;
    std::string from;
    if (first < origins.size())
        from = " (cookie " + std::to_string(origins[first].number) + " of " +
               origins[first].input->path + ")";
    std::fprintf(stderr,
                 "quiplark-cli: %s: Cookie boundary exhausted: the 100 cookies from cookie %zu%s "
                 "on hold more than 65,533 bytes or do not compress; it was not written\n",
                 dat.c_str(), first + 1, from.c_str());
}

}  // namespace

format::TagInfo TagOptions::Over(format::TagInfo base) const {
    if (title) base.title = *title;
    if (description) base.description = *description;
    if (version) base.version = *version;
    if (comment) base.comment = *comment;
    return base;
}

bool TakeTagOptions(std::vector<std::string>& args, TagOptions& tags, std::string& problem) {
    struct Field {
        const char* option;
        std::optional<std::string>* value;
        std::size_t width;
    };
    const Field fields[] = {{"--title", &tags.title, format::kTitleSize},
                            {"--description", &tags.description, format::kDescriptionSize},
                            {"--version", &tags.version, format::kVersionSize},
                            {"--comment", &tags.comment, format::kCommentSize}};
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Field* f = nullptr;
        for (const Field& candidate : fields)
            if (args[i] == candidate.option) f = &candidate;
        if (!f) {
            rest.push_back(args[i]);
            continue;
        }
        if (i + 1 >= args.size()) {
            problem = std::string(f->option) + " needs a text";
            return false;
        }
        const std::string& text = args[++i];
        if (text.size() >= f->width) {
            problem = std::string(f->option) + " is " + std::to_string(text.size()) +
                      " bytes long; it may be at most " + std::to_string(f->width - 1);
            return false;
        }
        *f->value = text;
    }
    args = std::move(rest);
    return true;
}

Result CompileWithTags(CCookieEngine& engine, const std::string& devPath,
                       const std::string& datPath, const TagOptions& tags) {
    Result r;
    if (fs::SameFile(devPath, datPath)) {
        r.status = Status::SameFile;
        return r;
    }
    // The compiler writes its own tag info; the file is finished in the temporary folder and
    // copied into place only when its tag info and checksum are right.
    auto scratch = fs::TempFile::Create(fs::TempFolder(), "quiplark-import.dat", &r.error);
    if (!scratch) {
        r.status = Status::TempFolder;
        return r;
    }
    r = engine.CompileDevFile(devPath, scratch->path());
    if (r.status == Status::CannotCreate || r.status == Status::CannotWrite)
        r.status = Status::TempFolder;
    if (r.status != Status::Ok) return r;
    const std::optional<std::string> bytes =
        UpdateTagInfo(scratch->path(), tags.Over(format::NewFileTagInfo(0))) == TagUpdateStatus::Ok
            ? fs::ReadFile(scratch->path())
            : std::nullopt;
    if (!bytes) {
        r.status = Status::TempFolder;
        r.error = errno;
        return r;
    }
    auto out = fs::TempFile::Beside(datPath, &r.error);
    if (!out) {
        r.status = Status::CannotCreate;
        return r;
    }
    if (std::fwrite(bytes->data(), 1, bytes->size(), out->stream()) != bytes->size()) {
        r.status = Status::CannotWrite;
        r.error = errno;
        return r;
    }
    if (!out->CommitAs(datPath, &r.error)) r.status = Status::CannotWrite;
    return r;
}

bool CreationClock::UseSourceDateEpoch(std::string& problem) {
    const char* value = std::getenv("SOURCE_DATE_EPOCH");
    if (!value || !*value) return true;
    char* end = nullptr;
    errno = 0;
    const unsigned long long seconds = std::strtoull(value, &end, 10);
    if (*end || errno || value[0] == '-' || seconds > 0xFFFFFFFFull) {
        problem = std::string("SOURCE_DATE_EPOCH=") + value +
                  " is not a number of seconds since 1970 that a cookie file can hold";
        return false;
    }
    fixed_ = static_cast<std::time_t>(seconds);
    return true;
}

int RunImport(CCookieEngine& engine, std::vector<std::string> args, bool quiet) {
    TagOptions tags;
    std::string problem;
    if (!TakeTagOptions(args, tags, problem)) return UsageError(problem);
    std::optional<std::string> eachDir;
    bool skipUnfit = false;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--each") {
            if (i + 1 >= args.size()) return UsageError("--each needs a folder");
            eachDir = args[++i];
        } else if (a == "--skip-unfit") {
            skipUnfit = true;
        } else if (!a.empty() && a[0] == '-') {
            return UsageError("unknown option " + a);
        } else {
            paths.push_back(a);
        }
    }
    std::string dat;
    if (!eachDir) {
        if (paths.size() < 2)
            return UsageError("name the fortune files and the cookie file to write");
        dat = paths.back();
        paths.pop_back();
    } else if (paths.empty()) {
        return UsageError("name the fortune files to import");
    }

    // Where each input goes, checked before anything is read or written.
    std::vector<std::string> targets;
    if (eachDir) {
        std::map<std::string, std::string> seen;
        for (const std::string& p : paths) {
            targets.push_back(fs::Join(*eachDir, CollectionName(p) + ".dat"));
            auto [it, fresh] = seen.emplace(targets.back(), p);
            if (!fresh)
                return UsageError(it->second + " and " + p + " would both be written to " +
                                  targets.back());
        }
    } else {
        targets.push_back(dat);
    }
    for (const std::string& p : paths) {
        const fs::OpenError why = fs::CheckReadable(p);
        if (why != fs::OpenError::None) {
            std::fprintf(stderr, "quiplark-cli: %s: %s\n", p.c_str(), fs::OpenErrorText(why));
            return kExitFailed;
        }
        for (const std::string& t : targets)
            if (fs::SameFile(p, t)) {
                std::fprintf(
                    stderr,
                    "quiplark-cli: the fortune file %s and the cookie file %s are the same "
                    "file; nothing was written\n",
                    p.c_str(), t.c_str());
                return kExitFailed;
            }
    }

    // Every input is read and checked first, so that a refusal writes nothing.
    std::vector<Input> inputs;
    std::size_t unfit = 0;
    bool empty = false;
    for (const std::string& p : paths) {
        const std::optional<std::string> bytes = fs::ReadFile(p);
        if (!bytes) {
            std::fprintf(stderr, "quiplark-cli: %s: cannot be read\n", p.c_str());
            return kExitFailed;
        }
        Input in{p, CollectionName(p), {}, 0};
        for (FortuneCookie& c : SplitFortuneFile(*bytes)) {
            const std::string why = Unfit(c);
            if (why.empty()) {
                if (c.text.back() != '\n' && !quiet)
                    std::fprintf(
                        stderr,
                        "quiplark-cli: %s: note: cookie %zu (line %zu) ends the file without "
                        "a line end; its last line is given one\n",
                        p.c_str(), c.number, c.line);
                in.cookies.push_back(std::move(c));
                continue;
            }
            ++unfit;
            ++in.leftOut;
            std::fprintf(stderr, "quiplark-cli: %s: cookie %zu (line %zu)%s: %s\n", p.c_str(),
                         c.number, c.line, skipUnfit ? " left out" : "", why.c_str());
        }
        if (in.cookies.empty() && in.leftOut == 0) {
            std::fprintf(stderr,
                         "quiplark-cli: %s: no cookies (a fortune file has its cookies "
                         "between lines that hold a single %%)\n",
                         p.c_str());
            empty = true;
        }
        inputs.push_back(std::move(in));
    }
    if (empty) return kExitFailed;
    if (unfit && !skipUnfit) {
        std::fprintf(stderr,
                     "quiplark-cli: %zu cookie%s cannot be imported as %s; nothing was written "
                     "(--skip-unfit leaves %s out)\n",
                     unfit, unfit == 1 ? "" : "s", unfit == 1 ? "it is" : "they are",
                     unfit == 1 ? "it" : "them");
        return kExitFailed;
    }

    if (eachDir && !fs::IsDirectory(*eachDir)) {
        std::error_code ec;
        std::filesystem::create_directory(*eachDir, ec);
        if (ec) {
            std::fprintf(stderr, "quiplark-cli: %s: cannot make the folder: %s\n", eachDir->c_str(),
                         ec.message().c_str());
            return kExitFailed;
        }
    }

    // One cookie file for every input, or one for all of them.
    std::vector<std::vector<const Input*>> groups;
    if (eachDir)
        for (const Input& in : inputs) groups.push_back({&in});
    else {
        groups.emplace_back();
        for (const Input& in : inputs) groups.back().push_back(&in);
    }
    int written = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::vector<const Input*>& group = groups[g];
        std::size_t cookies = 0;
        std::vector<std::string> names;
        for (const Input* in : group) {
            cookies += in->cookies.size();
            names.push_back(in->name);
        }
        if (cookies == 0) {
            std::fprintf(stderr,
                         "quiplark-cli: %s: no cookies are left to import; it was not written\n",
                         targets[g].c_str());
            return kExitFailed;
        }
        TagOptions texts = tags;
        if (!texts.title) texts.title = NameList(names, format::kTitleSize - 1);
        if (!texts.description) {
            std::string d = "Fortune cookies imported from " + group[0]->path;
            if (group.size() > 1) {
                d = "Fortune cookies imported from " + std::to_string(group.size()) +
                    " fortune files: ";
                d += NameList(names, format::kDescriptionSize - 1 - d.size());
            } else if (d.size() >= format::kDescriptionSize) {
                d = "Fortune cookies imported from the fortune file " + group[0]->name;
            }
            texts.description = FitField(d, format::kDescriptionSize);
        }
        if (!texts.comment) texts.comment = kImportComment;

        const Result r = Import(engine, group, targets[g], texts);
        if (r.status != Status::Ok) {
            SayCompileProblem(r, group, targets[g]);
            if (written)
                std::fprintf(stderr, "quiplark-cli: the %d cookie file%s before it %s written\n",
                             written, written == 1 ? "" : "s", written == 1 ? "was" : "were");
            return kExitFailed;
        }
        ++written;
        if (!quiet)
            std::fprintf(stderr, "%s: %lu cookies from %s\n", targets[g].c_str(),
                         static_cast<unsigned long>(r.cookies),
                         group.size() == 1
                             ? group[0]->path.c_str()
                             : (std::to_string(group.size()) + " fortune files").c_str());
    }
    return kExitOk;
}

}  // namespace qp::cli
