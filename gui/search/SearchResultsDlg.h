// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDialog>

#include "core/engine/CookieEngine.h"
#include "core/search/BlockSource.h"
#include "gui/search/SearchDlg.h"
#include "core/search/SearchEngine.h"

class QLineEdit;
class QListWidget;

// The results of a Find All: one list entry per hit (its file number, cookie number and the
// beginning of the cookie), stepped through with previous and next while the main window
// shows each hit, and copied to the clipboard one hit or all of them at a time.

namespace qp {

class CIconButton;

// Reads the texts of search hits for copying them all at once. Hits come in search order, so
// the hits of one block follow each other: a block is decoded once for all its hits, and each
// cookie is cut out of it as the engine's fetch cuts it. Given the list of hits to be read,
// with more than one worker thread (CCookieEngine::workerThreads), the blocks of all of them
// are decoded ahead on the workers, each once and whole. Otherwise they are decoded here, and
// the only hit of a block is left to the engine's fetch, which decodes the block only up to
// that cookie. Every hit read goes on the cookie history, as a fetch puts it there. A hit that cannot be read from its block
// (its file is gone, its block is damaged) is fetched by the engine itself, which tells the
// user what is wrong; once that fails too, the rest of that file or block is left out. The
// texts are the same either way, byte for byte. Reading takes the engine's open file and its
// record of the current cookie file; the caller shows a cookie afterwards to set them again.
class HitCookieReader {
public:
    // `hits`, when given, are the hits that will be read, in that order; it must outlive
    // this object.
    explicit HitCookieReader(CCookieEngine& engine, const std::vector<SearchHit>* hits = nullptr);
    ~HitCookieReader();
    HitCookieReader(const HitCookieReader&) = delete;
    HitCookieReader& operator=(const HitCookieReader&) = delete;

    // The cookie of `hit` as the engine's fetch shows it (CR LF line ends); none when it
    // cannot be read, or when its file is not in the engine's file table. `next` is the hit
    // read after it, if any.
    std::optional<std::string> Read(const SearchHit& hit, const SearchHit* next);
    // How many hits were left to the engine's fetch so far, and how many blocks were decoded
    // whole.
    std::size_t Fetched() const { return fetched_; }
    std::size_t BlocksDecoded() const { return decoded_; }
    // Whether the blocks are decoded ahead on the worker threads.
    bool ReadsAhead() const { return ahead_ != nullptr; }

private:
    void OpenFile(std::int32_t file);
    void CloseFile();
    std::optional<std::string> Fetch(const SearchHit& hit);

    CCookieEngine& engine_;
    EngineBlockSource engineBlocks_;
    std::unique_ptr<ReadAheadBlockSource> ahead_;
    IBlockSource& blocks_;
    const bool savedKeepOpen_;
    const std::int32_t savedRequest_;
    std::int32_t file_ = -1;          // the open file, -1 none
    bool fileOk_ = false;             // it could be opened
    std::uint32_t fileCookies_ = 0;   // its cookie count
    std::int64_t block_ = -1;         // the decoded block, -1 none
    std::string_view text_;           // its text
    // What could not be read this way: a file (block -1) or one block of it, and whether
    // the engine's fetch failed there too.
    std::int32_t badFile_ = -1;
    std::int64_t badBlock_ = -1;
    bool badFailed_ = false;
    std::size_t fetched_ = 0, decoded_ = 0;
};

class CSearchResultsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxListed = 32768;       // the list holds at most this many hits
    static constexpr int kLastSelectable = 32765;  // no hit above this index is shown
    static constexpr int kProgressEvery = 4;       // cookies between two progress reports

    // Fills the list from the hit list of `search`'s last Find All (asking about the
    // Composer when there are more hits than the list can hold), selects the first entry and
    // has the main window show that hit. Run it with exec().
    CSearchResultsDlg(CCookieEngine& engine, CSearchEngine& search, SearchServices services,
                      QWidget* parent = nullptr);
    ~CSearchResultsDlg() override;

    // The commands of the buttons.
    void OnPrevious();
    void OnNext();
    void OnCopy();

    // Asked each time the cookies collected for a copy of all hits are about to grow, with
    // the size in bytes they grow to; false makes that growth fail as an allocation that
    // finds no memory does. Unset, only the allocator decides.
    using GrowthCheck = std::function<bool(std::size_t bytes)>;
    void SetGrowthCheck(GrowthCheck check) { growthCheck_ = std::move(check); }

    // The entry of `hit`: file number + 1, tab, cookie number + 1, tab, preview.
    static QString EntryText(const SearchHit& hit);
    // "Found %d cookie(s)", or "Found 32768+ cookies" above the list's limit.
    static QString CountText(std::size_t hits);

private:
    void BuildControls();
    void ShowHit(int index);
    void SelectEntry(int index);
    int Selected() const;
    void OnSelectionChanged(int index);
    // The cookies of the hits in list order, with the progress window, until Stop; each is
    // followed by `delimiterBytes` on the clipboard. False when memory for them ran out: the
    // user has been told, and `cookies` is to be dropped.
    bool CollectAll(std::vector<std::string>& cookies, std::size_t delimiterBytes);

    CCookieEngine& engine_;
    CSearchEngine& search_;
    SearchServices services_;
    QListWidget* list_ = nullptr;
    QLineEdit* count_ = nullptr;
    CIconButton* previous_ = nullptr;
    CIconButton* next_ = nullptr;
    CIconButton* copy_ = nullptr;
    bool selecting_ = false;  // the dialog moves the selection itself
    GrowthCheck growthCheck_;
};

}  // namespace qp
