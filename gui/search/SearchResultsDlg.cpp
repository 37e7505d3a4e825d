// SPDX-License-Identifier: MIT
#include "gui/search/SearchResultsDlg.h"

#include <algorithm>
#include <new>
#include <utility>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "gui/controls/IconButton.h"
#include "core/engine/CookieFormat.h"
#include "core/engine/TerminalCodes.h"
#include "gui/platform/QtSeam.h"
#include "res/resource.h"
#include "gui/controls/ClipboardDlg.h"
#include "core/shell/ClipboardText.h"
#include "gui/controls/ControlFont.h"
#include "gui/controls/Fit.h"
#include "gui/platform/Translate.h"

namespace qp {

namespace {

constexpr const char* kTitle = TrNoop("Search Results - Quiplark");
constexpr const char* kTooManyText =
    TrNoop("This search engine cannot show more than\r\n32768 hits.\r\n\r\nWould you like to\r\nopen the "
           "composer to unpack the\r\ncookie file(s)?");
constexpr const char* kPlacingText = TrNoop("Placing all cookies in the clipboard...");
constexpr const char* kLowOnResources = TrNoop("Low on resources. Aborting!");

// The dialog's template size in dialog units (a quarter of the font's mean character width
// across, an eighth of its height down).
constexpr int kWidthDu = 311, kHeightDu = 116;

constexpr int kTabStopDu = 32;  // a list box's tab stops

// Draws the list's entries with their tabs at the list box's tab stops: each field after a
// tab starts at the next stop, the last one is cut off with "..." where the row ends.
class TabStopDelegate : public QStyledItemDelegate {
public:
    TabStopDelegate(int tabStop, QObject* parent)
        : QStyledItemDelegate(parent), tabStop_(tabStop) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget)
                            .adjusted(kTextMargin, 0, -kTextMargin, 0);
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active)
                                               ? QPalette::Active
                                               : QPalette::Inactive;
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected)
                                                     ? QPalette::HighlightedText
                                                     : QPalette::Text));
        const QFontMetrics fm(opt.font);
        const QStringList fields = text.split('\t');
        int x = r.left();
        for (qsizetype i = 0; i < fields.size() && x < r.right(); ++i) {
            const QRect cell(x, r.top(), r.right() - x + 1, r.height());
            const QString shown = fm.elidedText(fields[i], Qt::ElideRight, cell.width());
            painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
            const int end = x - r.left() + fm.horizontalAdvance(fields[i]);
            x = r.left() + (end / tabStop_ + 1) * tabStop_;
        }
        painter->restore();
    }

private:
    static constexpr int kTextMargin = 2;
    int tabStop_;
};

}  // namespace

// ---- HitCookieReader --------------------------------------------------------------------

namespace {

// The blocks that hold the hits, file by file.
std::vector<ReadAheadBlockSource::FilePlan> BlocksOf(const std::vector<SearchHit>& hits,
                                                     std::size_t files) {
    std::vector<ReadAheadBlockSource::FilePlan> plan;
    for (const SearchHit& h : hits) {
        if (h.file < 0 || static_cast<std::size_t>(h.file) >= files || h.cookie < 0) continue;
        const auto block = static_cast<std::uint32_t>(h.cookie) / format::kCookiesPerBlock;
        if (plan.empty() || plan.back().file != h.file) plan.push_back({h.file, {}});
        plan.back().blocks.push_back(block);
    }
    // Hits in search order come file by file; any other order is put into file order here.
    std::stable_sort(plan.begin(), plan.end(),
                     [](const auto& a, const auto& b) { return a.file < b.file; });
    std::vector<ReadAheadBlockSource::FilePlan> merged;
    for (auto& p : plan) {
        if (!merged.empty() && merged.back().file == p.file)
            merged.back().blocks.insert(merged.back().blocks.end(), p.blocks.begin(),
                                        p.blocks.end());
        else
            merged.push_back(std::move(p));
    }
    return merged;
}

}  // namespace

HitCookieReader::HitCookieReader(CCookieEngine& engine, const std::vector<SearchHit>* hits)
    : engine_(engine),
      engineBlocks_(engine),
      ahead_(hits && WorkerPool::Resolve(engine.work.workerThreads) > 1
                 ? std::make_unique<ReadAheadBlockSource>(engine)
                 : nullptr),
      blocks_(ahead_ ? static_cast<IBlockSource&>(*ahead_) : engineBlocks_),
      savedKeepOpen_(engine.keepOpen),
      savedRequest_(engine.fetchRequest) {
    if (ahead_) ahead_->PlanFiles(BlocksOf(*hits, engine.FileTable().size()));
}

HitCookieReader::~HitCookieReader() {
    blocks_.Close();
    engine_.keepOpen = savedKeepOpen_;
    engine_.fetchRequest = savedRequest_;
}

void HitCookieReader::OpenFile(std::int32_t file) {
    const IBlockSource::OpenedFile opened = blocks_.Open(file);
    file_ = file;
    fileOk_ = opened.opened;
    fileCookies_ = opened.cookies;
    block_ = -1;
    text_ = {};
}

void HitCookieReader::CloseFile() {
    // The read-ahead of the blocks still to come stays.
    if (ahead_)
        ahead_->CloseFile();
    else
        engineBlocks_.Close();
    file_ = -1;
    block_ = -1;
    text_ = {};
}

std::optional<std::string> HitCookieReader::Fetch(const SearchHit& hit) {
    // The fetch opens, decodes and closes on its own.
    CloseFile();
    engine_.keepOpen = false;
    engine_.search.searchFile = hit.file;
    engine_.search.searchCookie = static_cast<std::uint32_t>(hit.cookie);
    engine_.fetchRequest = kFetchSearchHit;
    // The hit's file, not one drawn at random.
    const bool savedCycle = engine_.search.searchCycle;
    engine_.search.searchCycle = true;
    ++fetched_;
    const bool ok = engine_.FetchCookie();
    engine_.search.searchCycle = savedCycle;
    engine_.fetchRequest = savedRequest_;
    if (!ok) return std::nullopt;
    return engine_.DisplayText();
}

std::optional<std::string> HitCookieReader::Read(const SearchHit& hit, const SearchHit* next) {
    if (hit.file < 0 || static_cast<std::size_t>(hit.file) >= engine_.FileTable().size() ||
        hit.cookie < 0)
        return std::nullopt;
    const auto cookie = static_cast<std::uint32_t>(hit.cookie);
    const std::int64_t block = cookie / format::kCookiesPerBlock;
    const bool inBad = hit.file == badFile_ && (badBlock_ < 0 || badBlock_ == block);
    if (inBad) {
        // The engine has told the user about the first of them that it could not read
        // either; the rest of the place is not tried again.
        if (badFailed_) return std::nullopt;
        std::optional<std::string> text = Fetch(hit);
        badFailed_ = !text;
        return text;
    }
    const auto markBad = [&](std::int64_t where) {
        badFile_ = hit.file;
        badBlock_ = where;
        badFailed_ = false;
        return Read(hit, next);
    };
    if (hit.file != file_) OpenFile(hit.file);
    if (!fileOk_) return markBad(-1);
    if (cookie >= fileCookies_) {
        // The file has fewer cookies than when it was searched (the list of cookie files or
        // the file itself changed since). The engine's fetch says so once, and would show its
        // last cookie instead; that is not the hit, and no cookie of this file is taken now.
        Fetch(hit);
        badFile_ = hit.file;
        badBlock_ = -1;
        badFailed_ = true;
        return std::nullopt;
    }
    if (block != block_) {
        const bool alone = !next || next->file != hit.file || next->cookie < 0 ||
                           next->cookie / std::int64_t{format::kCookiesPerBlock} != block;
        // On this thread a lone hit costs less through the fetch, which decodes only up to it.
        if (alone && !ahead_) return Fetch(hit);
        ++decoded_;
        const IBlockSource::Block decoded = blocks_.Decode(static_cast<std::uint32_t>(block));
        if (decoded.status != IBlockSource::BlockStatus::Ok) return markBad(block);
        block_ = block;
        text_ = decoded.text;
    }
    bool whole = false;
    const std::string_view raw =
        CCookieEngine::CutCookie(text_, cookie % format::kCookiesPerBlock, whole);
    // A cookie without its delimiter line lies beyond what the block holds.
    if (!whole) return Fetch(hit);
    // As if fetched: every copied cookie goes on the history, however it was read.
    engine_.PushHistory(cookie, hit.file);
    int lines = 0;
    return CCookieEngine::DisplayForm(raw, lines);
}

// ---- CSearchResultsDlg ------------------------------------------------------------------

CSearchResultsDlg::CSearchResultsDlg(CCookieEngine& engine, CSearchEngine& search,
                                     SearchServices services, QWidget* parent)
    : QDialog(parent), engine_(engine), search_(search), services_(std::move(services)) {
    setObjectName("IDD_SEARCH_RESULTS");
    setWindowTitle(QTr(kTitle));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    BuildControls();
    ApplyControlFont(this);
    // Like the search dialog, out of the way of the main window that shows the hits.
    if (parent && parent->isVisible() && !parent->isMinimized()) {
        if (const QScreen* screen = parent->screen())
            move(CSearchDlg::FirstPlacement(parent->frameGeometry(), size(),
                                            screen->availableGeometry()));
    }
    // The main window sizes itself for each hit it shows: this dialog keeps out of its way.
    if (parent) new OwnerClearance(this, parent);

    const std::vector<SearchHit>& hits = search_.Hits();
    const std::size_t listed = std::min<std::size_t>(hits.size(), kMaxListed);
    QStringList entries;
    entries.reserve(static_cast<qsizetype>(listed));
    for (std::size_t i = 0; i < listed; ++i) entries << EntryText(hits[i]);
    list_->addItems(entries);

    if (search_.HitCount() > static_cast<std::size_t>(kMaxListed) &&
        engine_.seam().messages->Show(Tr(kTooManyText), kProductCaption, MsgButtons::YesNo,
                                      MsgIcon::Question, true) == MsgResult::Yes &&
        services_.runComposer)
        services_.runComposer(true);
    count_->setText(CountText(search_.HitCount()));
    // The count whole, however long the language makes it.
    count_->setMinimumWidth(LineEditWidthFor(count_, count_->text()));

    connect(list_, &QListWidget::currentRowChanged, this, &CSearchResultsDlg::OnSelectionChanged);
    if (list_->count() > 0) {
        SelectEntry(0);
        ShowHit(0);
        // The hits are what the user came for: the arrow keys step through them at once.
        list_->setFocus();
    }
}

CSearchResultsDlg::~CSearchResultsDlg() = default;

void CSearchResultsDlg::BuildControls() {
    const DialogUnits du(ControlFont() ? *ControlFont() : font());

    list_ = new QListWidget(this);
    list_->setObjectName("IDC_HIT_LIST");
    list_->setAccessibleName(QTr("Search hits"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(true);
    list_->setTextElideMode(Qt::ElideRight);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setItemDelegate(new TabStopDelegate(du.X(kTabStopDu), list_));

    auto makeButton = [this](const QString& caption, const char* name, int picture, const QString& tip) {
        auto* b = new CIconButton(caption, this);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->SetUpStandard(picture);
        b->setAutoDefault(false);
        return b;
    };
    previous_ = makeButton(QString(), "IDC_PREVIOUS_HIT", res::IDB_PREVIOUS, QTr("Previous hit"));
    next_ = makeButton(QString(), "IDC_NEXT_HIT", res::IDB_NEXT, QTr("Next hit"));
    copy_ = makeButton(QTr("C&opy to clipboard"), "IDC_RESULTS_COPY", res::IDB_COPY, QString());
    for (CIconButton* b : {previous_, next_}) b->setFixedWidth(du.X(20));
    connect(previous_, &QPushButton::clicked, this, &CSearchResultsDlg::OnPrevious);
    connect(next_, &QPushButton::clicked, this, &CSearchResultsDlg::OnNext);
    connect(copy_, &QPushButton::clicked, this, &CSearchResultsDlg::OnCopy);

    count_ = new QLineEdit(this);
    count_->setObjectName("IDC_HIT_COUNT");
    count_->setAccessibleName(QTr("Hit count"));
    count_->setReadOnly(true);
    count_->setAlignment(Qt::AlignCenter);
    count_->setFocusPolicy(Qt::ClickFocus);

    auto* close = new QPushButton(QTr("&Close"), this);
    close->setObjectName("IDC_RESULTS_CLOSE");
    close->setDefault(true);
    close->setMinimumWidth(du.X(50));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(du.X(4));
    buttons->addWidget(previous_);
    buttons->addWidget(next_);
    buttons->addSpacing(du.X(4));
    buttons->addWidget(count_, 1);
    buttons->addSpacing(du.X(4));
    buttons->addWidget(copy_);
    buttons->addWidget(close);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(du.X(7), du.Y(7), du.X(7), du.Y(7));
    outer->setSpacing(du.Y(5));
    outer->addWidget(list_, 1);
    outer->addLayout(buttons);
    resize(du.X(kWidthDu), du.Y(kHeightDu));
    close->setFocus();
}

QString CSearchResultsDlg::EntryText(const SearchHit& hit) {
    return QString("%1\t%2\t%3")
        .arg(static_cast<long long>(hit.file) + 1)
        .arg(static_cast<long long>(hit.cookie) + 1)
        .arg(FromCookieBytes(WithoutTerminalCodes(hit.preview)));
}

QString CSearchResultsDlg::CountText(std::size_t hits) {
    // TRANSLATORS: more hits than the list can show.
    if (hits > static_cast<std::size_t>(kMaxListed)) return QTr("Found 32768+ cookies");
    // TRANSLATORS: %1 is the number of cookies found.
    return QTrN("Found %1 cookie(s)", "Found %1 cookie(s)", static_cast<qint64>(hits))
        .arg(static_cast<qulonglong>(hits));
}

int CSearchResultsDlg::Selected() const {
    const int row = list_->currentRow();
    if (row < 0 || !list_->item(row) || !list_->item(row)->isSelected()) return -1;
    return row;
}

void CSearchResultsDlg::SelectEntry(int index) {
    selecting_ = true;
    list_->setCurrentRow(index);
    selecting_ = false;
}

void CSearchResultsDlg::ShowHit(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= search_.Hits().size()) return;
    search_.SelectHit(static_cast<std::size_t>(index));
    const SearchHit& hit = search_.Hit(static_cast<std::size_t>(index));
    // TRANSLATORS: %1 is the number of a cookie file in the list, %2 a cookie's number in it.
    setWindowTitle(QTr("Search Results - File #%1, Cookie #%2 - Quiplark")
                       .arg(static_cast<long long>(hit.file) + 1)
                       .arg(static_cast<long long>(hit.cookie) + 1));
    // Sent at once: the main window shows the hit before anything else happens here.
    if (services_.showHit) services_.showHit();
}

void CSearchResultsDlg::OnSelectionChanged(int index) {
    if (selecting_ || index < 0 || index > kLastSelectable) return;
    ShowHit(index);
}

void CSearchResultsDlg::OnPrevious() {
    const int selected = Selected();
    if (selected <= 0) return;
    SelectEntry(selected - 1);
    ShowHit(selected - 1);
}

void CSearchResultsDlg::OnNext() {
    const int selected = Selected();
    if (selected < 0 || static_cast<std::size_t>(selected) + 1 >= search_.HitCount() ||
        selected == kLastSelectable || selected + 1 >= list_->count())
        return;
    SelectEntry(selected + 1);
    ShowHit(selected + 1);
}

bool CSearchResultsDlg::CollectAll(std::vector<std::string>& cookies,
                                   std::size_t delimiterBytes) {
    IProgress& progress = *engine_.seam().progress;
    progress.Open(Tr(kProgressTitle));
    progress.SetRange(0, 100);
    progress.SetStep(1);
    progress.SetTitle(Tr(kPlacingText));
    progress.SetPos(0);
    const std::vector<SearchHit>& hits = search_.Hits();
    const std::size_t total = std::max<std::size_t>(search_.HitCount(), 1);
    bool enough = true;
    // Thousands of hits of long cookies can take more memory than there is: the standard
    // containers report that with std::bad_alloc, which ends the collection here.
    try {
        HitCookieReader reader(engine_, &hits);
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < hits.size() && enough; ++i) {
            const SearchHit* next = i + 1 < hits.size() ? &hits[i + 1] : nullptr;
            if (std::optional<std::string> text = reader.Read(hits[i], next)) {
                bytes += text->size() + delimiterBytes;
                enough = !growthCheck_ || growthCheck_(bytes);
                if (enough) cookies.push_back(std::move(*text));
            }
            const std::size_t done = i + 1;
            if (enough && done % kProgressEvery == 0) {
                progress.SetPos(static_cast<int>(done * 100 / total));
                if (progress.Stopped()) break;
            }
        }
    } catch (const std::bad_alloc&) {
        enough = false;
    }
    if (!enough) {
        cookies.clear();
        cookies.shrink_to_fit();
        engine_.seam().messages->Show(Tr(kLowOnResources), kProductCaption, MsgButtons::Ok,
                                      MsgIcon::Exclamation, true);
    }
    progress.Close();
    return enough;
}

void CSearchResultsDlg::OnCopy() {
    const int selected = Selected();
    if (selected < 0) return;
    // The main window and the engine's current cookie are the selected hit.
    ShowHit(selected);
    const Settings& s = engine_.settings;
    const std::uint8_t method = ChooseClipboardMethod(
        CopyCaller::SearchResults, s.OverwriteClipboard != 0, engine_.flags.copiedThisRun, this);
    engine_.flags.clipboardMethod = method;
    if (method == kClipCancel) return;
    // The clipboard's text stays Unicode; only the cookies' bytes are decoded.
    const QString existing = KeepsExistingText(method) ? ClipboardText() : QString();
    const bool all = method == kClipAppendAll || method == kClipOverwriteAll;
    const bool withoutDelimiter = s.CopyWithoutDelimiter != 0;
    std::vector<std::string> cookies;
    if (all) {
        const bool collected = CollectAll(
            cookies,
            ClipboardDelimiter(CopyCaller::SearchResults, method, withoutDelimiter).size());
        // Reading the hits took the engine's file elsewhere: the selected hit is its
        // current cookie again, as the main window shows it.
        ShowHit(selected);
        if (!collected) return;
    } else {
        cookies.push_back(engine_.DisplayText());
    }
    QString text;
    try {
        text = ComposeClipboardUnicode(CopyCaller::SearchResults, method, cookies, existing,
                                       withoutDelimiter);
    } catch (const std::bad_alloc&) {
        // The whole text did not fit in memory after all: for all hits the user hears why,
        // for one cookie nothing is copied without a word, as with no clipboard.
        if (all)
            engine_.seam().messages->Show(Tr(kLowOnResources), kProductCaption, MsgButtons::Ok,
                                          MsgIcon::Exclamation, true);
        return;
    }
    if (PutTextOnClipboard(text)) engine_.flags.copiedThisRun = true;
}

}  // namespace qp
