// SPDX-License-Identifier: MIT
#include "core/files/FortuneImport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string_view>
#include <utility>

#include <sys/stat.h>

#include "core/files/TagInfoUpdate.h"
#include "core/platform/FileSystem.h"
#include "core/platform/Format.h"
#include "core/platform/Layout.h"
#include "core/platform/Translate.h"

namespace qp {

namespace {

using Result = CCookieEngine::CompileResult;
using Status = CCookieEngine::CompileStatus;

// The compiler reads a Dev file line at most this many bytes at a time and makes each piece a
// line of its own, so a line (without its line end) must be shorter to stay whole.
constexpr std::size_t kDevLinePiece = 1999;
constexpr char kCtrlZ = 0x1A;  // ends a Dev file read as text
constexpr char kFortuneDelimiter[] = "%\n";
// How much of a file the listing reads to tell fortune text from anything else.
constexpr std::size_t kSniffBytes = 64 * 1024;
// The compiler reports a position of one per thousand cookies while it reads the Dev file.
constexpr std::uint64_t kCookiesPerCompilerStep = 1000;

// "1,999" for messages.
std::string Grouped(std::size_t n) {
    std::string digits = std::to_string(n);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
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
    return FitTagField(names[0], room + 1);
}

bool EndsWith(const std::string& s, std::string_view end) {
    return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// One progress window over the compiles of a whole import: each compile's positions become a
// share of the whole, in proportion to the bytes of its fortune file. The compiles open and
// close it as they would their own window; only the import's own Open and Close count.
class ImportProgress : public IProgress {
public:
    ImportProgress(IProgress& outer, std::uint64_t totalBytes)
        : outer_(outer), total_(std::max<std::uint64_t>(totalBytes, 1)) {}

    // The next collection: `bytes` of fortune file holding `cookies` cookies.
    void Begin(std::uint64_t bytes, std::size_t cookies) {
        bytes_ = bytes;
        cookies_ = cookies;
        SetPos(0);
    }
    void Finish() {
        done_ += bytes_;
        bytes_ = 0;
        SetPos(0);
    }

    void Open(const std::string&) override {}
    void SetTitle(const std::string&) override {}
    void SetRange(int, int) override {}
    void SetStep(int) override {}
    void StepIt() override {}
    void Close() override {}
    // The compiler's position: cookies read / 1000 while it reads, then 90 to 100 while it
    // writes the file.
    void SetPos(int pos) override {
        const std::uint64_t read =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(pos, 0)) * kCookiesPerCompilerStep,
                                    cookies_);
        const std::uint64_t within = cookies_ ? bytes_ * read / cookies_ : 0;
        outer_.SetPos(static_cast<int>(std::min<std::uint64_t>((done_ + within) * 100 / total_, 100)));
    }
    bool Stopped() const override { return outer_.Stopped(); }

private:
    IProgress& outer_;
    const std::uint64_t total_;
    std::uint64_t done_ = 0, bytes_ = 0;
    std::size_t cookies_ = 0;
};

// The start of a file, for telling fortune text from anything else; empty when it cannot be
// read.
std::string Head(const std::string& path) {
    std::FILE* f = fs::OpenRegularFile(path);
    if (!f) return {};
    std::string head(kSniffBytes, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), f));
    std::fclose(f);
    return head;
}

bool HoldsDelimiterLine(const std::string& head) {
    return head.compare(0, 2, kFortuneDelimiter) == 0 || head.find("\n%\n") != std::string::npos ||
           head == "%" || EndsWith(head, "\n%");
}

// Why the regular file `path`, whose start is `head`, is no fortune collection: "" when it is.
// `indexBeside` tells whether strfile's index of it (NAME.dat) lies beside it.
// `named`: the user named the file; then delimiter lines make it fortune text whatever a
// cookie holds (a zero byte in one is a cookie that cannot be imported as it is, and is named
// as such). In a folder's listing a zero byte leaves a file out, as strfile's index files of
// collections that are gone hold them.
std::string NotFortuneText(const std::string& head, bool indexBeside, bool named) {
    if (head.empty()) return Tr("an empty file");
    if (named && HoldsDelimiterLine(head)) return "";
    if (head.find('\0') != std::string::npos)
        return Tr("not fortune text (a zero byte near its start: an index or other binary file)");
    if (!HoldsDelimiterLine(head) && !indexBeside)
        // TRANSLATORS: "%" is the line that ends a fortune cookie; strfile is a program's name.
        // xgettext:no-c-format
        return Tr("not fortune text (no line of a single % in it, and no strfile index beside it)");
    return "";
}

}  // namespace

std::string NotACollection(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "";  // missing: an error, not a skip
    if (S_ISDIR(st.st_mode)) return Tr("a folder (its files are collections of their own)");
    if (!S_ISREG(st.st_mode)) return Tr("not a regular file");
    if (EndsWith(path, ".dat") && fs::Exists(path.substr(0, path.size() - 4)))
        // TRANSLATORS: %s is a fortune file's name; strfile is a program's name.
        return Format(TrF("the strfile index of %s"),
                      fs::BaseName(path.substr(0, path.size() - 4)));
    return NotFortuneText(Head(path), fs::Exists(path + ".dat"), true);
}

format::TagInfo TagTexts::Over(format::TagInfo base) const {
    if (title) base.title = *title;
    if (description) base.description = *description;
    if (version) base.version = *version;
    if (comment) base.comment = *comment;
    return base;
}

std::string FitTagField(std::string text, std::size_t width) {
    if (text.size() < width) return text;
    std::size_t n = width - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    text.resize(n);
    return text;
}

std::string CollectionName(const std::string& path) {
    std::string name = fs::BaseName(path);
    for (std::string_view ext : {".u8", ".txt"})
        if (EndsWith(name, ext)) return name.substr(0, name.size() - ext.size());
    return name;
}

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

std::string UnfitReason(const FortuneCookie& cookie) {
    std::string why;
    auto add = [&](const std::string& reason) { why += (why.empty() ? "" : "; ") + reason; };
    const std::string& t = cookie.text;
    std::size_t lineNo = cookie.line;
    for (std::size_t pos = 0; pos < t.size(); ++lineNo) {
        const std::size_t nl = t.find('\n', pos);
        const std::size_t end = nl == std::string::npos ? t.size() : nl;
        const std::string_view line(t.data() + pos, end - pos);
        const auto at = static_cast<unsigned long>(lineNo);
        // TRANSLATORS: %lu is a line number; "%%%%" is shown as "%%", the line that ends a
        // cookie in a Dev file.
        if (line == "%%")
            add(Format(TrF("line %lu holds only %%%%, which ends a cookie in a Dev file"), at));
        if (line.size() >= kDevLinePiece)
            // TRANSLATORS: a line number, then the line's length and the compiler's longest
            // line, both written with digit groups ("1,999").
            add(Format(TrNF("line %lu is %s bytes long; the compiler cuts lines at %s bytes",
                            "line %lu is %s bytes long; the compiler cuts lines at %s bytes",
                            line.size()),
                       at, Grouped(line.size()), Grouped(kDevLinePiece)));
        if (!line.empty() && line.back() == '\r')
            add(Format(TrF("line %lu ends in a carriage return, which the Dev file's CR LF line end "
                           "takes in"),
                       at));
        if (line.find('\0') != std::string_view::npos)
            add(Format(TrF("line %lu holds a zero byte, where the compiler cuts the line"), at));
        if (line.find(kCtrlZ) != std::string_view::npos)
            add(Format(TrF("line %lu holds a Ctrl-Z byte (0x1A), where the compiler ends the Dev "
                           "file"),
                       at));
        pos = end + 1;
    }
    if (t.empty()) return why;
    std::size_t shown = t.size();
    for (char c : t) shown += c == '\n';
    if (t.back() != '\n') shown += 2;  // the compiler gives the last line its line end
    if (shown > format::kMaxDisplayText)
        // TRANSLATORS: both numbers are written with digit groups ("1,999").
        add(Format(TrNF("it is %s bytes long with CR LF line ends; a cookie is cut at %s bytes "
                        "when shown",
                        "it is %s bytes long with CR LF line ends; a cookie is cut at %s bytes "
                        "when shown",
                        shown),
                   Grouped(shown), Grouped(format::kMaxDisplayText)));
    return why;
}

void AppendDevForm(std::string& dev, const std::string& text) {
    dev.reserve(dev.size() + text.size() + text.size() / 16 + 8);
    for (char c : text) {
        if (c == '\n') dev += '\r';
        dev += c;
    }
    if (text.empty() || text.back() != '\n') dev += "\r\n";
    dev += "%%\r\n";
}

TagTexts ImportedTagTexts(const std::vector<std::string>& paths) {
    TagTexts texts;
    if (paths.empty()) return texts;
    std::vector<std::string> names;
    for (const std::string& p : paths) names.push_back(CollectionName(p));
    texts.title = NameList(names, format::kTitleSize - 1);
    std::string d = "Fortune cookies imported from " + paths[0];
    if (paths.size() > 1) {
        d = "Fortune cookies imported from " + std::to_string(paths.size()) + " fortune files: ";
        d += NameList(names, format::kDescriptionSize - 1 - d.size());
    } else if (d.size() >= format::kDescriptionSize) {
        d = "Fortune cookies imported from the fortune file " + names[0];
    }
    texts.description = FitTagField(d, format::kDescriptionSize);
    return texts;
}

Result CompileWithTags(CCookieEngine& engine, const std::string& devPath,
                       const std::string& datPath, const TagTexts& tags, IProgress* progress) {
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
    r = engine.CompileDevFile(devPath, scratch->path(),
                              progress ? *progress : *engine.seam().progress);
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

Result CompileFortuneCookies(CCookieEngine& engine,
                             const std::vector<const std::vector<FortuneCookie>*>& parts,
                             const std::string& datPath, const TagTexts& tags,
                             IProgress* progress) {
    Result r;
    auto dev = fs::TempFile::Create(fs::TempFolder(), "quiplark-import.dev", &r.error);
    if (!dev) {
        r.status = Status::TempFolder;
        return r;
    }
    std::string text;
    for (const std::vector<FortuneCookie>* part : parts) {
        for (const FortuneCookie& c : *part) AppendDevForm(text, c.text);
        if (std::fwrite(text.data(), 1, text.size(), dev->stream()) != text.size()) break;
        text.clear();
    }
    if (!text.empty() || std::fflush(dev->stream()) != 0) {
        r.status = Status::TempFolder;
        r.error = errno;
        return r;
    }
    return CompileWithTags(engine, dev->path(), datPath, tags, progress);
}

namespace {

// The bytes a cookie takes in the decoded text of its block: its lines with LF ends, then the
// delimiter line.
std::size_t BlockBytes(const FortuneCookie& c) {
    return c.text.size() + (c.text.empty() || c.text.back() != '\n' ? 1 : 0) + 3;
}

std::string BlockReason(std::size_t bytes) {
    // TRANSLATORS: both numbers are written with digit groups ("1,999").
    return Format(TrNF("it is %s bytes in its block, the longest of 100 cookies that together "
                       "hold more than a block's %s bytes",
                       "it is %s bytes in its block, the longest of 100 cookies that together "
                       "hold more than a block's %s bytes",
                       bytes),
                  Grouped(bytes), Grouped(format::kMaxPlainBlock));
}

// Takes the cookies at the flat positions `drop` (ascending) out of `parts`.
void TakeOut(const std::vector<std::vector<FortuneCookie>*>& parts, std::vector<std::size_t> drop) {
    std::sort(drop.begin(), drop.end());
    std::size_t base = 0, d = 0;
    for (std::vector<FortuneCookie>* part : parts) {
        std::vector<FortuneCookie> kept;
        kept.reserve(part->size());
        for (std::size_t i = 0; i < part->size(); ++i) {
            if (d < drop.size() && drop[d] == base + i) {
                ++d;
                continue;
            }
            kept.push_back(std::move((*part)[i]));
        }
        base += part->size();
        *part = std::move(kept);
    }
}

}  // namespace

std::vector<LeftOutCookie> FitCookiesToBlocks(const std::vector<std::vector<FortuneCookie>*>& parts) {
    struct Ref {
        std::size_t part, index, flat, bytes;
    };
    std::vector<LeftOutCookie> out;
    std::vector<std::size_t> drop;
    std::vector<Ref> block;  // the block being filled
    std::size_t bytes = 0, flat = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        for (std::size_t i = 0; i < parts[p]->size(); ++i, ++flat) {
            const Ref r{p, i, flat, BlockBytes((*parts[p])[i])};
            block.push_back(r);
            bytes += r.bytes;
            while (bytes > format::kMaxPlainBlock) {
                auto longest = std::max_element(block.begin(), block.end(),
                                                [](const Ref& a, const Ref& b) { return a.bytes < b.bytes; });
                out.push_back({longest->part, (*parts[longest->part])[longest->index],
                               BlockReason(longest->bytes)});
                drop.push_back(longest->flat);
                bytes -= longest->bytes;
                block.erase(longest);
            }
            if (block.size() == format::kCookiesPerBlock) {
                block.clear();
                bytes = 0;
            }
        }
    }
    if (!drop.empty()) TakeOut(parts, drop);
    return out;
}

Result CompileFittingCookies(CCookieEngine& engine,
                             const std::vector<std::vector<FortuneCookie>*>& parts,
                             const std::string& datPath, const TagTexts& tags,
                             std::vector<LeftOutCookie>& leftOut, IProgress* progress) {
    for (LeftOutCookie& c : FitCookiesToBlocks(parts)) leftOut.push_back(std::move(c));
    const std::vector<const std::vector<FortuneCookie>*> readOnly(parts.begin(), parts.end());
    for (;;) {
        const Result r = CompileFortuneCookies(engine, readOnly, datPath, tags, progress);
        if (r.status != Status::TooLarge) return r;
        // A block of text that fits but does not compress into a block: its longest cookie goes.
        const std::size_t first = static_cast<std::size_t>(r.failedBlock) * format::kCookiesPerBlock;
        std::size_t flat = 0, best = 0, bestBytes = 0, bestPart = 0, bestIndex = 0;
        for (std::size_t p = 0; p < parts.size(); ++p)
            for (std::size_t i = 0; i < parts[p]->size(); ++i, ++flat)
                if (flat >= first && flat < first + format::kCookiesPerBlock &&
                    BlockBytes((*parts[p])[i]) > bestBytes) {
                    best = flat;
                    bestBytes = BlockBytes((*parts[p])[i]);
                    bestPart = p;
                    bestIndex = i;
                }
        if (bestBytes == 0) return r;
        leftOut.push_back({bestPart, (*parts[bestPart])[bestIndex],
                           Format(TrNF("it is %s bytes in its block, the longest of 100 cookies "
                                       "that do not compress into one block",
                                       "it is %s bytes in its block, the longest of 100 cookies "
                                       "that do not compress into one block",
                                       bestBytes),
                                  Grouped(bestBytes))});
        TakeOut(parts, {best});
    }
}

// --- The fortune collections of a folder ----------------------------------------------------

std::string SystemFortuneFolder() {
    if (const char* value = std::getenv(kFortuneFolderVariable)) return value;
    return kSystemFortuneFolder;
}

std::vector<std::string> ListFortuneCollections(const std::string& folder) {
    struct Entry {
        std::string name, path;
        bool link = false;
        dev_t device = 0;
        ino_t inode = 0;
    };
    std::vector<Entry> entries;
    std::set<std::string> names;  // every name in the folder, for telling index files
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        Entry e;
        e.name = it->path().filename().string();
        names.insert(e.name);
        if (e.name.empty() || e.name[0] == '.') continue;
        e.path = fs::Join(folder, e.name);
        struct stat st {}, lst{};
        if (::stat(e.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) continue;
        e.link = ::lstat(e.path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
        e.device = st.st_dev;
        e.inode = st.st_ino;
        entries.push_back(std::move(e));
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });

    // Files first, links after, so that a link never stands for the file it leads to.
    std::set<std::pair<dev_t, ino_t>> taken;
    std::set<std::string> collections;
    std::vector<std::string> out;
    for (const bool links : {false, true}) {
        for (const Entry& e : entries) {
            if (e.link != links) continue;
            if (EndsWith(e.name, ".dat") && names.count(e.name.substr(0, e.name.size() - 4)))
                continue;  // strfile's index of the file beside it
            if (taken.count({e.device, e.inode}) || collections.count(CollectionName(e.name)))
                continue;
            if (!NotFortuneText(Head(e.path), names.count(e.name + ".dat") > 0, false).empty())
                continue;
            taken.insert({e.device, e.inode});
            collections.insert(CollectionName(e.name));
            out.push_back(e.path);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string ImportedCollectionsFolder(const std::string& installFolder) {
    return fs::Join(installFolder, kImportedCollectionsFolder);
}

std::string ImportedCollectionPath(const std::string& folder, const std::string& source) {
    return fs::Join(folder, CollectionName(source) + ".dat");
}

std::vector<std::string> AlreadyImported(const std::vector<std::string>& sources,
                                         const std::string& folder) {
    std::vector<std::string> out;
    for (const std::string& s : sources)
        if (fs::Exists(ImportedCollectionPath(folder, s))) out.push_back(s);
    return out;
}

std::vector<std::string> FortuneImportResult::Listable() const {
    std::vector<std::string> out;
    for (const CollectionImport& c : collections)
        if (c.outcome == ImportOutcome::Made || c.outcome == ImportOutcome::Kept)
            out.push_back(c.target);
    return out;
}

std::size_t FortuneImportResult::Count(ImportOutcome outcome) const {
    return static_cast<std::size_t>(
        std::count_if(collections.begin(), collections.end(),
                      [outcome](const CollectionImport& c) { return c.outcome == outcome; }));
}

FortuneImportResult ImportFortuneCollections(CCookieEngine& engine,
                                             const std::vector<std::string>& sources,
                                             const std::string& folder, bool replaceExisting,
                                             const std::string& comment) {
    FortuneImportResult result;
    if (sources.empty()) return result;
    // The system's files stay as they are: no cookie file goes beside a fortune file or into
    // the program's shared data.
    bool systemFolder = layout::IsSharedDataFolder(folder);
    for (const std::string& s : sources)
        if (fs::IsDirectory(folder) && fs::SameFile(fs::DirName(s), folder)) systemFolder = true;
    if (systemFolder) {
        result.problem = Format(TrF("The fortune collections cannot be imported into\r\n%s\r\n"
                                    "which holds the system's own files."),
                                folder);
        return result;
    }
    if (!fs::MakeFolders(folder)) {
        const int why = errno == EEXIST ? ENOTDIR : errno;
        // TRANSLATORS: the folder's path, then the system's reason in brackets.
        result.problem = Format(TrF("Couldn't make the folder\r\n%s\r\n(%s).\r\nNo fortune "
                                    "collection was imported."),
                                folder, std::strerror(why));
        return result;
    }

    std::uint64_t total = 0;
    std::vector<std::uint64_t> sizes;
    for (const std::string& s : sources) {
        const auto status = fs::Status(s);
        sizes.push_back(status ? status->size : 0);
        total += sizes.back();
    }
    IProgress& window = *engine.seam().progress;
    window.Open(Tr(kProgressTitle));
    window.SetRange(0, 100);
    window.SetStep(1);
    ImportProgress progress(window, total);

    for (std::size_t i = 0; i < sources.size(); ++i) {
        progress.Begin(sizes[i], 0);
        if (window.Stopped()) {
            result.stopped = true;
            break;
        }
        CollectionImport c;
        c.source = sources[i];
        c.target = ImportedCollectionPath(folder, sources[i]);
        if (!replaceExisting && fs::Exists(c.target)) {
            c.outcome = ImportOutcome::Kept;
            result.collections.push_back(std::move(c));
            progress.Finish();
            continue;
        }
        const std::optional<std::string> bytes = fs::ReadFile(c.source);
        if (!bytes) {
            c.problem = Tr("it cannot be read");
            result.collections.push_back(std::move(c));
            progress.Finish();
            continue;
        }
        std::vector<FortuneCookie> cookies;
        for (FortuneCookie& cookie : SplitFortuneFile(*bytes)) {
            if (UnfitReason(cookie).empty())
                cookies.push_back(std::move(cookie));
            else
                ++c.leftOut;
        }
        if (cookies.empty()) {
            c.outcome = ImportOutcome::Empty;
            c.problem = c.leftOut ? Tr("none of its cookies fits a cookie file")
                                  : Tr("it holds no cookies");
            result.collections.push_back(std::move(c));
            progress.Finish();
            continue;
        }
        TagTexts texts = ImportedTagTexts({c.source});
        texts.comment = comment;
        progress.Begin(sizes[i], cookies.size());
        std::vector<LeftOutCookie> fitted;
        const Result r =
            CompileFittingCookies(engine, {&cookies}, c.target, texts, fitted, &progress);
        c.leftOut += fitted.size();
        c.leftOutToFit = fitted.size();
        if (r.status == Status::Stopped) {
            result.stopped = true;
            break;
        }
        if (r.status == Status::Ok) {
            c.outcome = ImportOutcome::Made;
            c.cookies = r.cookies;
        } else {
            c.problem = CCookieEngine::CompileProblem(r, c.source, c.target);
        }
        const bool fatal = r.status != Status::Ok && r.status != Status::TooLarge;
        result.collections.push_back(std::move(c));
        progress.Finish();
        // The folder or the temporary folder will refuse the next file as well.
        if (fatal) {
            result.problem = result.collections.back().problem;
            break;
        }
    }
    window.Close();
    return result;
}

}  // namespace qp
