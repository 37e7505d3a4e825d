// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/CookieEngine.h"
#include "core/engine/CookieFormat.h"
#include "core/platform/Seam.h"

// Fortune files, the collections the fortune program reads (cookies between lines that hold a
// single '%'), made into cookie files: split as strfile splits them, checked cookie for cookie
// against what a cookie file can hold, written as a Dev file and compiled by the engine. Used
// by "quiplark-cli import" and by the Composer's import of the system's collections.

namespace qp {

// Where Debian's fortune packages put their collections.
inline constexpr char kSystemFortuneFolder[] = "/usr/share/games/fortunes";
// Names another folder of fortune collections for the Composer to offer ("" offers none).
inline constexpr char kFortuneFolderVariable[] = "QUIPLARK_FORTUNE_FOLDER";
// The folder, inside the install folder, that imported collections go into.
inline constexpr char kImportedCollectionsFolder[] = "fortunes";
// The comment of a cookie file the program imported.
inline constexpr char kProgramImportComment[] = "Imported by Quiplark";

// Tag texts for a new cookie file; a field not given keeps the compiler's text.
struct TagTexts {
    std::optional<std::string> title, description, version, comment;
    bool Any() const { return title || description || version || comment; }
    // The compiler's texts with these laid over them.
    format::TagInfo Over(format::TagInfo base) const;
};

// One cookie of a fortune file.
struct FortuneCookie {
    std::string text;        // as in the file; ends with LF unless the file ends without one
    std::size_t number = 0;  // 1-based, as fortune counts them
    std::size_t line = 0;    // the file's line where it starts, 1-based
};

// Splits the bytes of a fortune file as strfile does: a line of exactly "%" ends a cookie,
// text after the last such line is a cookie too, and cookies with no text at all are not
// counted. Any bytes are accepted.
std::vector<FortuneCookie> SplitFortuneFile(const std::string& bytes);

// Why `cookie` would not come out of a cookie file as it went in: what the compiler would
// split, cut or end, and what the reader would cut when it shows the cookie, naming the lines
// of the fortune file. Empty when it fits.
std::string UnfitReason(const FortuneCookie& cookie);

// Appends the Dev form of one cookie's text to `dev`: its lines with CR LF ends, then the
// delimiter line. `text` must not be empty.
void AppendDevForm(std::string& dev, const std::string& text);

// A collection's name: the file's own name without the ".u8" of fortune-mod's UTF-8 links or
// a ".txt".
std::string CollectionName(const std::string& path);

// `text` cut to fit a tag field of `width` bytes (one is kept for the zero), never inside a
// UTF-8 sequence.
std::string FitTagField(std::string text, std::size_t width);

// The title and description of a cookie file imported from the fortune files `paths`, in
// order: the collection names ("a, b and 5 more" when they do not all fit), and where the
// cookies came from; each fits its field.
TagTexts ImportedTagTexts(const std::vector<std::string>& paths);

// Compiles the Dev file `devPath` into the cookie file `datPath` with the tag texts of `tags`
// in place of the compiler's, reporting to `progress` (the seam's when null). The file
// appears at `datPath` only when complete, with the tag info and a checksum that matches it,
// and keeps the mode of the file it replaces; on any other status (Stop among them)
// `datPath` is untouched. A Dev file that is `datPath` itself is SameFile.
CCookieEngine::CompileResult CompileWithTags(CCookieEngine& engine, const std::string& devPath,
                                             const std::string& datPath, const TagTexts& tags,
                                             IProgress* progress = nullptr);

// Compiles the cookies of `parts`, one after the other, into the cookie file `datPath`
// through a Dev file of their own in the temporary folder, as CompileWithTags does. Every
// cookie must have text (SplitFortuneFile gives no empty ones).
CCookieEngine::CompileResult CompileFortuneCookies(
    CCookieEngine& engine, const std::vector<const std::vector<FortuneCookie>*>& parts,
    const std::string& datPath, const TagTexts& tags, IProgress* progress = nullptr);

// A cookie left out of a cookie file so that the others fit.
struct LeftOutCookie {
    std::size_t part = 0;  // which of the parts it came from
    FortuneCookie cookie;
    std::string why;
};

// Leaves out of `parts` (their cookies in order making one cookie file) the fewest cookies that
// keep every block of 100 consecutive cookies within the text a block can hold
// (format::kMaxPlainBlock): while a block being filled holds too much, the longest cookie of
// it is left out and the next one moves up. Returns those left out, in the order left out.
std::vector<LeftOutCookie> FitCookiesToBlocks(const std::vector<std::vector<FortuneCookie>*>& parts);

// CompileFortuneCookies after FitCookiesToBlocks; and should a block still not fit (text that
// does not compress), its longest cookie is left out too and the file compiled again, until
// it fits. The cookies left out are added to `leftOut`, and taken out of `parts`.
CCookieEngine::CompileResult CompileFittingCookies(
    CCookieEngine& engine, const std::vector<std::vector<FortuneCookie>*>& parts,
    const std::string& datPath, const TagTexts& tags, std::vector<LeftOutCookie>& leftOut,
    IProgress* progress = nullptr);

// --- The fortune collections of a folder ----------------------------------------------------

// The folder of fortune collections the program offers: $QUIPLARK_FORTUNE_FOLDER when it is
// set (also when empty, which offers none), else kSystemFortuneFolder.
std::string SystemFortuneFolder();

// Why the file at `path` is no fortune collection, in words for a note ("a folder ...", "not
// fortune text ..."): a folder, anything but a regular file, strfile's index of the file
// beside it, an empty file, or one whose first 64 KB hold no line of a single "%" and either a
// zero byte or no strfile index beside it. (The listing of a folder below also leaves out any
// file with a zero byte in its first 64 KB.) "" when it is one, and when there is
// nothing at `path` (which is an error to report, not a file to pass by).
std::string NotACollection(const std::string& path);

// The fortune collections in `folder`, as paths, in name order, by the rule of NotACollection: regular files (links
// followed) that are fortune text, that is not empty, no zero byte in their first 64 KB, and
// either a line of a single "%" in them or strfile's index beside them. Left out: hidden
// files, strfile's index files (NAME.dat beside NAME, or any file with a zero byte near its
// start), a link to a file already listed (fortune-mod's NAME.u8 links to NAME), a second file
// of a collection name already listed, and subfolders (such as the off/ of offensive
// collections). Empty when the folder is missing or cannot be read.
std::vector<std::string> ListFortuneCollections(const std::string& folder);

// Where the Composer's import keeps its cookie files: kImportedCollectionsFolder inside the
// install folder (the user's data folder in a system install).
std::string ImportedCollectionsFolder(const std::string& installFolder);
// The cookie file that the collection `source` is imported into: `folder`/NAME.dat.
std::string ImportedCollectionPath(const std::string& folder, const std::string& source);
// The collections of `sources` whose cookie file exists in `folder` already.
std::vector<std::string> AlreadyImported(const std::vector<std::string>& sources,
                                         const std::string& folder);

// How one collection of an import ended.
enum class ImportOutcome {
    Made,    // its cookie file was written
    Kept,    // its cookie file was there already and was left as it was
    Empty,   // no cookie of it could go into a cookie file; nothing was written
    Failed,  // it could not be read or compiled; nothing was written
};

struct CollectionImport {
    std::string source;  // the fortune file
    std::string target;  // its cookie file
    ImportOutcome outcome = ImportOutcome::Failed;
    std::uint32_t cookies = 0;  // cookies in the cookie file (Made)
    std::size_t leftOut = 0;    // cookies a cookie file cannot hold as they are, left out
    std::size_t leftOutToFit = 0;  // of those, the ones left out so that their block fits
    std::string problem;        // why, for Empty and Failed, in words for the user
};

struct FortuneImportResult {
    std::vector<CollectionImport> collections;  // in the order given, as far as the run got
    bool stopped = false;  // the user pressed Stop; the collection at hand was not written
    std::string problem;   // why the run broke off early (the folder, the temporary folder)
    // The cookie files of the collections that were made or kept, in order: what the list
    // of installed cookie files should hold.
    std::vector<std::string> Listable() const;
    std::size_t Count(ImportOutcome outcome) const;
};

// Imports each fortune file of `sources` into a cookie file of its own in `folder` (made
// when missing): ImportedCollectionPath, titled with the collection's name, described as
// imported from the fortune file, with `comment`. Cookies a cookie file cannot hold as they
// are (UnfitReason) are left out, and so are the fewest that let every block fit
// (CompileFittingCookies). A cookie file that exists already is replaced when
// `replaceExisting`, else kept as it is. One progress window of the engine's seam runs over
// the whole import; Stop ends it after the collections already made, leaving no part of the
// one at hand. Nothing is written outside `folder` and the temporary folder: a `folder` that
// is one of the sources' folders or a shared data folder of a system install is refused
// (problem set, nothing done). A source that cannot be read or compiled is reported and the
// rest go on; a cookie file that cannot be written ends the run.
FortuneImportResult ImportFortuneCollections(CCookieEngine& engine,
                                             const std::vector<std::string>& sources,
                                             const std::string& folder, bool replaceExisting,
                                             const std::string& comment = kProgramImportComment);

}  // namespace qp
