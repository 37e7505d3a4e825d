// SPDX-License-Identifier: MIT
#include "gui/files/ComposerDlg.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QVBoxLayout>

#include "gui/controls/IconButton.h"
#include "gui/controls/PopupText.h"
#include "core/engine/CookieFormat.h"
#include "core/files/CookieFileList.h"
#include "core/platform/Format.h"
#include "core/files/FortuneImport.h"
#include "gui/files/TagInfoFields.h"
#include "res/FileIds.h"
#include "core/files/TagInfoUpdate.h"
#include "core/platform/FileSystem.h"
#include "core/search/WordIndex.h"
#include "gui/platform/QtSeam.h"
#include "gui/platform/Translate.h"
#include "gui/controls/ControlFont.h"
#include "gui/controls/Help.h"

namespace qp {

namespace {

namespace ids = res::files;

// TRANSLATORS: a small balloon (about 25 letters a line); "Continue" is the Composer's
// &Continue button.
constexpr const char* kWelcomeText =
    TrNoop("Welcome! If you don't know\r\nwhat to click here, then\r\nplease click \"Continue\" !");
// TRANSLATORS: the Composer's button that makes or deletes a file's search speedup; its
// underlined letter must stay unique in the Composer.
constexpr const char* kSpeedupSearch = TrNoop("&Speedup search");
constexpr const char* kFreeSpeedup = TrNoop("&Free speedup");

constexpr int kNameColumn = 0, kSizeColumn = 1;
constexpr int kNameColumnWidth = 380, kNameColumnWidthLarge = 400, kSizeColumnWidth = 78;
constexpr int kPathRole = Qt::UserRole;  // the path's bytes, exactly as listed

std::string RowPath(const QTreeWidgetItem* row) {
    const QByteArray bytes = row->data(kNameColumn, kPathRole).toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A regular file that can be opened for reading.
bool Readable(const std::string& path) {
    if (!fs::Status(path)) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool Countable(const format::Header& h) {
    return (h.format == format::kFormat && h.revision == format::kRevision) ||
           (h.format == format::kOldFormat && h.revision == format::kOldRevision);
}

// The bytes of an edited tag text, at most `maxBytes` long. Windows-1252 when the text can
// be written in it (the form every cookie file uses), UTF-8 otherwise, cut on a character
// boundary so that the field still reads back as the text's beginning.
std::string FieldBytes(const QString& text, std::size_t maxBytes) {
    std::string bytes = ToCookieBytes(text);
    if (FromCookieBytes(bytes) == text) return bytes.substr(0, maxBytes);
    const QByteArray utf8 = text.toUtf8();
    std::size_t n = std::min(maxBytes, static_cast<std::size_t>(utf8.size()));
    while (n > 0 && n < static_cast<std::size_t>(utf8.size()) &&
           (static_cast<unsigned char>(utf8[static_cast<qsizetype>(n)]) & 0xC0) == 0x80)
        --n;
    return std::string(utf8.constData(), n);
}

void SetTextIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

void ShowWelcome(const std::string& text) {
    auto* welcome = new CPopupText(CComposerDlg::kWelcomeWidth, CComposerDlg::kWelcomeHeight);
    welcome->SetText(QString::fromStdString(text));
    welcome->SetDisplayTime(CComposerDlg::kWelcomeSeconds);
    welcome->Show();
}

// A message's lines joined into one.
std::string OneLine(std::string text) {
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " ");
    return text;
}

// The welcome of a new user who let the system's collections be imported.
std::string WelcomeAfterImport(const FortuneImportResult& r) {
    const std::size_t added = r.Listable().size();
    std::string news;
    if (r.stopped)
        news = Format(TrNF("Welcome! The import was stopped after %zu fortune collection.",
                           "Welcome! The import was stopped after %zu fortune collections.", added),
                      added);
    else if (added == 0)
        news = Tr("Welcome! No fortune collection could be added.");
    else
        news = Format(TrNF("Welcome! %zu fortune collection was added to your list.",
                           "Welcome! %zu fortune collections were added to your list.", added),
                      added);
    // TRANSLATORS: the end of a small balloon (about 25 letters a line); "Continue" is the
    // Composer's &Continue button.
    return news + "\r\n" + Tr("If you don't know\r\nwhat to click here, then\r\nplease click \"Continue\" !");
}

// What an import asked for later did, for a message box.
std::string ImportSummary(const FortuneImportResult& r, const std::string& folder) {
    const std::size_t made = r.Count(ImportOutcome::Made), kept = r.Count(ImportOutcome::Kept);
    std::string text;
    // TRANSLATORS: %zu is a number of collections, %s the folder they are in.
    if (made == 0 && kept > 0)
        text = Format(TrNF("The %zu fortune collection was imported before;\r\nit is kept as it was, in\r\n%s\r\n",
                           "The %zu fortune collections were imported before;\r\nthey are kept as they were, "
                           "in\r\n%s\r\n",
                           kept),
                      kept, folder);
    else
        // TRANSLATORS: %zu is a number of collections, %s the folder they were copied into.
        text = Format(TrNF("Imported %zu fortune collection into\r\n%s\r\n",
                           "Imported %zu fortune collections into\r\n%s\r\n", made),
                      made, folder);
    if (made > 0 && kept > 0)
        // TRANSLATORS: %zu is a number of fortune collections.
        text += Format(TrNF("%zu was there already and kept as before.\r\n",
                            "%zu were there already and kept as before.\r\n", kept),
                       kept);
    std::string skipped, shortened;
    for (const CollectionImport& c : r.collections) {
        if (c.outcome == ImportOutcome::Empty || c.outcome == ImportOutcome::Failed)
            skipped += "\r\n" + fs::BaseName(c.source) + ": " + OneLine(c.problem);
        else if (c.outcome == ImportOutcome::Made && c.leftOut > 0) {
            const std::size_t unfit = c.leftOut - c.leftOutToFit;
            // "fortunes: 3 cookies left out (1 that ..., 2 of the longest, ...)"
            shortened += "\r\n" + fs::BaseName(c.source) + ": " +
                         Format(TrNF("%zu cookie left out", "%zu cookies left out", c.leftOut), c.leftOut) +
                         " (";
            if (unfit)
                // TRANSLATORS: %zu is a number of cookies (inside "3 cookies left out (...)").
                shortened += Format(TrNF("%zu that a cookie file cannot hold as written",
                                         "%zu that a cookie file cannot hold as written", unfit),
                                    unfit);
            if (unfit && c.leftOutToFit) shortened += ", ";
            if (c.leftOutToFit)
                // TRANSLATORS: %zu is a number of cookies (inside "3 cookies left out (...)").
                shortened += Format(TrNF("%zu of the longest, so that each block of 100 cookies fits",
                                         "%zu of the longest, so that each block of 100 cookies fits",
                                         c.leftOutToFit),
                                    c.leftOutToFit);
            shortened += ")";
        }
    }
    // TRANSLATORS: a list of cookie files and what was left out of each follows.
    if (!shortened.empty()) text += "\r\n" + std::string(Tr("Imported without some cookies:")) + shortened + "\r\n";
    // TRANSLATORS: a list of cookie files and why each was not imported follows.
    if (!skipped.empty()) text += "\r\n" + std::string(Tr("Not imported:")) + skipped + "\r\n";
    if (r.stopped)
        text += "\r\n" + std::string(Tr("The import was stopped; the collection at hand was not written.")) + "\r\n";
    return text;
}

// Marks a command of the dialog as running, so the list polling keeps out of the way while
// the engine's progress window lets timer messages through.
class CommandScope {
public:
    explicit CommandScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
    ~CommandScope() { flag_ = saved_; }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

private:
    bool& flag_;
    bool saved_;
};

}  // namespace

CComposerDlg::CComposerDlg(CCookieEngine& engine, Mode mode, QWidget* parent)
    : QDialog(parent), engine_(engine), mode_(mode) {
    setObjectName("IDD_COMPOSER");
    setWindowTitle(QTr("Composer - Quiplark"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    BuildControls();
    ApplyControlFont(this);

    read_ = ReadCookieListForComposer(engine_.installFolder);
    for (const std::string& path : read_.rows) AddRow(path);
    if (read_.createdDefault) {
        // A new user: the system's fortune collections are offered first, once the Composer
        // is on the screen, and the welcome then says what became of them.
        if (!ListFortuneCollections(engine_.folders.fortunes).empty())
            QTimer::singleShot(0, this, [this] { OfferFortuneImport(true); });
        else
            ShowWelcome(Tr(kWelcomeText));
    }

    quitButton_->setVisible(mode_ == Mode::FirstStart);

    refreshTimer_ = new QTimer(this);
    refreshTimer_->setObjectName("ID_TIMER_COMPOSER");
    connect(refreshTimer_, &QTimer::timeout, this, &CComposerDlg::Refresh);
    refreshTimer_->start(kRefreshMs);
    // The sizes and the total are there from the start, not a tick later.
    Refresh();
}

CComposerDlg::~CComposerDlg() = default;

void CComposerDlg::BuildControls() {
    list_ = new QTreeWidget(this);
    list_->setObjectName("IDC_FILE_LIST");
    list_->setAccessibleName(QTr("Cookie files"));
    list_->setColumnCount(2);
    // TRANSLATORS: the Composer's list's column titles; the size is right-aligned.
    list_->setHeaderLabels({QTr("File name"), QTr("  Size")});
    list_->headerItem()->setTextAlignment(kSizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSortingEnabled(false);
    list_->setTextElideMode(Qt::ElideMiddle);
    QHeaderView* header = list_->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    const int nameWidth = LargeFonts() ? kNameColumnWidthLarge : kNameColumnWidth;
    // The name column takes what the list has beyond the size column, never less than its
    // own width.
    header->setMinimumSectionSize(kSizeColumnWidth);
    header->resizeSection(kNameColumn, nameWidth);
    header->resizeSection(kSizeColumn, kSizeColumnWidth);
    header->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(kSizeColumn, QHeaderView::Fixed);
    list_->setMinimumSize(nameWidth + kSizeColumnWidth + 2 * list_->frameWidth() + 18, 150);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &CComposerDlg::Refresh);
    importFortunes_ = new QAction(QTr("&Import Fortune Collections..."), list_);
    importFortunes_->setObjectName("ID_IMPORT_FORTUNES");
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    list_->addAction(importFortunes_);
    connect(importFortunes_, &QAction::triggered, this, [this] { OfferFortuneImport(false); });

    total_ = new QLabel(this);
    total_->setObjectName("IDC_TOTAL_COOKIES");

    auto makeButton = [this](const char* caption, const char* name, int picture, void (CComposerDlg::*slot)()) {
        auto* b = new CIconButton(QTr(caption), this);
        b->setObjectName(name);
        b->SetPicture(picture, 16, 16);
        b->UseStandardLayout();
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    newButton_ = makeButton(TrNoop("&New"), "IDC_NEW", ids::IDB_NEW, &CComposerDlg::OnNew);
    addButton_ = makeButton(TrNoop("&Add"), "IDC_ADD", ids::IDB_ADD, &CComposerDlg::OnAdd);
    removeButton_ = makeButton(TrNoop("&Remove"), "IDC_REMOVE", ids::IDB_REMOVE, &CComposerDlg::OnRemove);
    speedupButton_ = makeButton(TrNoop("&Speedup Search"), "IDC_SPEEDUP", ids::IDB_SPEEDUP, &CComposerDlg::OnSpeedup);
    deleteButton_ = makeButton(TrNoop("D&elete File"), "IDC_DELETE_FILE", ids::IDB_DELETE_FILE, &CComposerDlg::OnDeleteFile);
    decompressButton_ =
        makeButton(TrNoop("&Decompress..."), "IDC_DECOMPRESS", ids::IDB_DECOMPRESS, &CComposerDlg::OnDecompress);
    updateButton_ = makeButton(TrNoop("&Update Info"), "IDC_UPDATE_INFO", ids::IDB_UPDATE_INFO, &CComposerDlg::OnUpdateInfo);
    for (CIconButton* b : {speedupButton_, deleteButton_, decompressButton_, updateButton_}) b->setEnabled(false);

    auto* fileButtons = new QVBoxLayout;
    fileButtons->setSpacing(6);
    fileButtons->addWidget(newButton_);
    fileButtons->addWidget(addButton_);
    fileButtons->addWidget(removeButton_);
    fileButtons->addSpacing(12);
    fileButtons->addWidget(speedupButton_);
    fileButtons->addWidget(decompressButton_);
    fileButtons->addWidget(deleteButton_);
    fileButtons->addStretch();

    auto* listRow = new QHBoxLayout;
    listRow->setSpacing(10);
    listRow->addWidget(list_, 1);
    listRow->addLayout(fileButtons);

    auto* details = new QGroupBox(QTr(" Cookie File Details "), this);
    details->setObjectName("IDC_DETAILS_GROUP");
    fields_ = TagInfoFields::Make(details);

    auto* detailsFoot = new QHBoxLayout;
    detailsFoot->addWidget(fields_.count, 1);
    detailsFoot->addWidget(updateButton_);
    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(12, 12, 12, 10);
    detailsLayout->setSpacing(10);
    detailsLayout->addLayout(fields_.form);
    detailsLayout->addLayout(detailsFoot);

    continueButton_ = new QPushButton(QTr("&Continue"), this);
    continueButton_->setObjectName("IDC_CONTINUE");
    continueButton_->setDefault(true);
    continueButton_->setMinimumWidth(96);
    connect(continueButton_, &QPushButton::clicked, this, &QDialog::accept);
    quitButton_ = new QPushButton(QTr("&Quit!"), this);
    quitButton_->setObjectName("IDC_QUIT");
    quitButton_->setAutoDefault(false);
    quitButton_->setMinimumWidth(96);
    connect(quitButton_, &QPushButton::clicked, this, &CComposerDlg::OnQuit);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(quitButton_);
    closeRow->addWidget(continueButton_);

    auto* main = new QVBoxLayout;
    main->setSpacing(10);
    main->addLayout(listRow, 1);
    main->addWidget(total_);
    main->addWidget(details);
    main->addLayout(closeRow);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(14, 14, 14, 14);
    outer->setSpacing(14);
    outer->addWidget(MakeCookieFilePicture(this), 0, Qt::AlignTop);
    outer->addLayout(main, 1);

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this,
            [this] { OpenHelp(engine_.installFolder, *engine_.seam().messages); });
}

std::vector<std::string> CComposerDlg::Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) rows.push_back(RowPath(list_->topLevelItem(i)));
    return rows;
}

QTreeWidgetItem* CComposerDlg::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

QTreeWidgetItem* CComposerDlg::AddRow(const std::string& path) {
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (RowPath(list_->topLevelItem(i)) == path) return list_->topLevelItem(i);
    auto* row = new QTreeWidgetItem;
    row->setText(kNameColumn, PathText(path));
    row->setToolTip(kNameColumn, PathText(path));
    row->setData(kNameColumn, kPathRole, QByteArray(path.data(), static_cast<qsizetype>(path.size())));
    row->setTextAlignment(kSizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    list_->addTopLevelItem(row);
    return row;
}

void CComposerDlg::RemoveRow(QTreeWidgetItem* row) {
    if (row == shown_) {
        shown_ = nullptr;
        ClearDetails();
    }
    delete row;
}

void CComposerDlg::SetSizeText(QTreeWidgetItem* row, std::uint64_t bytes) {
    // TRANSLATORS: a file's size in the Composer's list, in kilobytes.
    const QString text = QTr("%1 KB").arg(static_cast<int>(bytes / 1024));
    if (row->text(kSizeColumn) != text) row->setText(kSizeColumn, text);
}

void CComposerDlg::UpdateSpeedupCaption(const std::string& cookiePath) {
    speedupAbsent_ = !Readable(fs::CompanionPath(cookiePath, ".idx"));
    const QString caption = QTr(speedupAbsent_ ? kSpeedupSearch : kFreeSpeedup);
    if (speedupButton_->text() != caption) speedupButton_->setText(caption);
}

void CComposerDlg::Refresh() {
    if (refreshing_ || commandRunning_ || closed_) return;
    QScopedValueRollback<bool> guard(refreshing_, true);

    long total = 0;
    for (const std::string& path : Rows()) {
        format::Header h;
        if (format::ReadHeader(path, h) == format::HeaderStatus::Ok && Countable(h)) total += h.count;
    }
    if (total != lastTotal_) {
        lastTotal_ = total;
        SetTextIfChanged(total_, QTr("Total cookies: %1").arg(static_cast<int>(total)));
    }

    if (QTreeWidgetItem* selected = SelectedRow()) UpdateSpeedupCaption(RowPath(selected));

    for (int i = 0; i < list_->topLevelItemCount();) {
        QTreeWidgetItem* row = list_->topLevelItem(i);
        const std::string path = RowPath(row);
        const auto status = fs::Status(path);
        if (!status || !Readable(path)) {
            RemoveRow(row);
            continue;
        }
        SetSizeText(row, status->size);
        if (row->isSelected() && row != shown_) {
            UpdateSpeedupCaption(path);
            shown_ = row;
            if (!ShowDetails(row)) {
                RemoveRow(row);
                continue;
            }
            if (!buttonsEnabled_) {
                buttonsEnabled_ = true;
                for (CIconButton* b : {speedupButton_, deleteButton_, updateButton_, decompressButton_})
                    b->setEnabled(true);
            }
        }
        ++i;
    }
}

bool CComposerDlg::ShowDetails(QTreeWidgetItem* row) {
    const std::string path = RowPath(row);
    format::Header h;
    for (;;) {
        const format::HeaderStatus status = format::ReadHeader(path, h);
        if (status == format::HeaderStatus::CannotOpen) return false;
        if (status == format::HeaderStatus::NotCookieFile) {
            // Not fatal here: the file is dropped from the list, and the user keeps the
            // Composer and every change made in it.
            Ask(FatalErrorMessage(kFatalIdentify) + "\r\n" + path, MsgButtons::Ok, MsgIcon::Exclamation);
            return false;
        }
        if (h.format == format::kFormat && h.revision == format::kRevision) break;
        if (h.format != format::kOldFormat || h.revision != format::kOldRevision) return false;
        // The conversion decides on the header the engine read last.
        engine_.current.formatNumber = h.format;
        engine_.current.formatRevision = h.revision;
        // A conversion that could not replace the file would only ask again.
        if (engine_.ConvertCookieFile(path) == 0 || !engine_.LastConversionSucceeded()) return false;
    }
    shownCount_ = h.count;
    fields_.Show(h, path);
    return true;
}

void CComposerDlg::ClearDetails() {
    fields_.Clear();
}

MsgResult CComposerDlg::Ask(const std::string& text, MsgButtons buttons, MsgIcon icon) {
    return engine_.seam().messages->Show(text, kProductCaption, buttons, icon, true);
}

bool CComposerDlg::CanBeListed(const std::string& path) {
    // Cookies.ini is written in the short form, so that is the text that must read back.
    const std::optional<std::string> reason = WhyNotListable(fs::ShortPath(path));
    if (!reason) return true;
    Ask(*reason + "\r\n\r\n" + path, MsgButtons::Ok, MsgIcon::Exclamation);
    return false;
}

void CComposerDlg::OnNew() {
    if (commandRunning_) return;  // one command at a time, even while progress lets clicks through
    std::string made;
    {
        CommandScope running(commandRunning_);
        engine_.work.outputPath.clear();
        // The new file's word index, so that its first search is as quick as the next ones
        // (an accelerator only: when it cannot be made, nothing is said).
        if (engine_.Compose()) MakeWordIndex(engine_.work.outputPath, engine_.work.workerThreads);
        made = engine_.work.outputPath;
    }
    // Listed even when the compile was cancelled or stopped: the refresh drops a row whose
    // file does not exist.
    if (!made.empty() && CanBeListed(made)) list_->setCurrentItem(AddRow(made));
    Refresh();
}

void CComposerDlg::OnAdd() {
    if (commandRunning_) return;
    std::optional<std::string> chosen;
    {
        CommandScope running(commandRunning_);
        chosen = engine_.seam().files->OpenFile("dat", Tr(kDatFilter));
    }
    if (chosen && !chosen->empty() && CanBeListed(*chosen)) {
        QTreeWidgetItem* row = AddRow(*chosen);
        if (auto status = fs::Status(*chosen); status && Readable(*chosen)) {
            SetSizeText(row, status->size);
            list_->setCurrentItem(row);
        } else {
            RemoveRow(row);
        }
    }
    Refresh();
}

void CComposerDlg::OnRemove() {
    if (commandRunning_) return;
    if (QTreeWidgetItem* row = SelectedRow()) RemoveRow(row);
    Refresh();
}

void CComposerDlg::OnDeleteFile() {
    if (commandRunning_) return;
    QTreeWidgetItem* row = SelectedRow();
    if (!row) return;
    const std::string path = RowPath(row);
    {
        CommandScope running(commandRunning_);
        if (Ask(Format(TrF("Are you sure you want to permanently remove\r\n%s ?"), path), MsgButtons::YesNo,
                MsgIcon::Question) == MsgResult::Yes) {
            fs::Remove(path);
            fs::Remove(fs::CompanionPath(path, ".chk"));
            CCookieEngine::RemoveSpeedupFile(path);
        }
    }
    Refresh();
}

void CComposerDlg::OnDecompress() {
    if (commandRunning_) return;
    QTreeWidgetItem* row = SelectedRow();
    if (!row) return;
    {
        CommandScope running(commandRunning_);
        engine_.DecompressToDevFile(RowPath(row));
    }
    Refresh();
}

void CComposerDlg::OnUpdateInfo() {
    if (commandRunning_) return;
    QTreeWidgetItem* row = SelectedRow();
    if (!row) return;
    if (row != shown_) {
        // The fields still hold another file's details; show this one's first.
        Refresh();
        return;
    }
    const std::string path = RowPath(row);
    {
        CommandScope running(commandRunning_);
        if (Ask(Format(TrF("Update tag info for\r\n%s ?"), path), MsgButtons::YesNo, MsgIcon::Question) ==
            MsgResult::Yes) {
            format::TagInfo texts;
            texts.title = FieldBytes(fields_.title->text(), format::kTitleSize - 1);
            texts.description = FieldBytes(fields_.description->text(), format::kDescriptionSize - 1);
            texts.version = FieldBytes(fields_.version->text(), format::kVersionSize - 1);
            texts.comment = FieldBytes(fields_.comment->text(), format::kCommentSize - 1);
            IProgress& progress = *engine_.seam().progress;
            progress.Open(Tr(kProgressTitle));
            progress.SetRange(0, 100);
            progress.SetStep(1);
            progress.SetPos(50);
            const TagUpdateStatus status = UpdateTagInfo(path, texts);
            progress.Close();
            if (status == TagUpdateStatus::Ok) {
                Ask(Tr("Finished updating file and CRC."), MsgButtons::Ok, MsgIcon::None);
            } else {
                Ask(Format(TrF("Couldn't update the tag info of\r\n%s\r\nThe file was left as it was."), path),
                    MsgButtons::Ok, MsgIcon::Exclamation);
            }
            // Show what the file holds now (texts cut to their fields).
            shown_ = nullptr;
        }
    }
    Refresh();
}

void CComposerDlg::OnSpeedup() {
    if (commandRunning_) return;
    QTreeWidgetItem* row = SelectedRow();
    if (!row) return;
    if (row != shown_) {
        Refresh();
        return;
    }
    const std::string path = RowPath(row);
    const std::string speedup = fs::CompanionPath(path, ".idx");
    {
        CommandScope running(commandRunning_);
        const std::string saved = engine_.current.currentPath;
        engine_.current.currentPath = path;
        if (speedupAbsent_) {
            engine_.work.outputPath = speedup;
            engine_.BuildSpeedupFile(shownCount_);
        } else {
            Ask(Format(TrF("The file\r\n%s\r\n\r\nwill be deleted next (temporary search speedup file).\r\n"
                           "Quiplark would have done this by itself if file hasn't been used for a while."),
                       speedup),
                MsgButtons::Ok, MsgIcon::None);
            fs::Remove(speedup);
            engine_.current.speedupExists = false;
        }
        engine_.current.currentPath = saved;
    }
    UpdateSpeedupCaption(path);
    refreshTimer_->start(kRefreshAfterSpeedupMs);
    Refresh();
}

void CComposerDlg::OfferFortuneImport(bool firstStart) {
    if (commandRunning_ || closed_) return;
    const std::string from = engine_.folders.fortunes;
    const std::vector<std::string> sources = ListFortuneCollections(from);
    std::string welcome = Tr(kWelcomeText);
    if (sources.empty()) {
        if (!firstStart)
            // TRANSLATORS: %s is a folder, or "(no folder set)".
            Ask(Format(TrF("No fortune collections were found in\r\n%s"),
                       from.empty() ? std::string(Tr("(no folder set)")) : from),
                MsgButtons::Ok, MsgIcon::Information);
    } else {
        CommandScope running(commandRunning_);
        const std::string into = ImportedCollectionsFolder(engine_.installFolder);
        // TRANSLATORS: %zu is a number of collections, the first %s the system's folder of
        // them, the second the folder they are copied into.
        if (Ask(Format(TrNF("There is %zu fortune collection on this computer, in\r\n%s\r\n\r\nImport them into "
                            "your list of cookie files?\r\nThey are copied into\r\n%s\r\nand the system's files "
                            "stay as they are.",
                            "There are %zu fortune collections on this computer, in\r\n%s\r\n\r\nImport them "
                            "into your list of cookie files?\r\nThey are copied into\r\n%s\r\nand the system's "
                            "files stay as they are.",
                            sources.size()),
                       sources.size(), from, into),
                MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes) {
            const std::size_t before = AlreadyImported(sources, into).size();
            const bool replace =
                before > 0 &&
                // TRANSLATORS: %zu is a number of collections, %s the folder they are in; "No" is
                // the message box's No button.
                Ask(Format(TrNF("%zu of these collections was imported before and is in\r\n%s\r\n\r\nReplace "
                                "them with fresh imports?\r\n(No keeps them as they are.)",
                                "%zu of these collections were imported before and are in\r\n%s\r\n\r\nReplace "
                                "them with fresh imports?\r\n(No keeps them as they are.)",
                                before),
                           before, into),
                    MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes;
            const FortuneImportResult r = ImportFortuneCollections(engine_, sources, into, replace);
            for (const std::string& made : r.Listable()) {
                // As the list reads back from Cookies.ini, so that a second import adds no twin.
                const std::string path = fs::LongPath(made);
                if (CanBeListed(path)) AddRow(path);
            }
            if (!r.problem.empty()) Ask(r.problem, MsgButtons::Ok, MsgIcon::Exclamation);
            // A first start names what was left out too: the welcome alone cannot say why.
            const bool leftSomethingOut =
                r.Count(ImportOutcome::Empty) + r.Count(ImportOutcome::Failed) > 0 ||
                std::any_of(r.collections.begin(), r.collections.end(),
                            [](const CollectionImport& c) { return c.leftOut > 0; });
            if (firstStart)
                welcome = WelcomeAfterImport(r);
            if ((!firstStart || leftSomethingOut) && (r.problem.empty() || !r.Listable().empty()))
                Ask(ImportSummary(r, into), MsgButtons::Ok, MsgIcon::Information);
        }
    }
    if (firstStart) ShowWelcome(welcome);
    Refresh();
}

void CComposerDlg::OnQuit() {
    closed_ = true;
    refreshTimer_->stop();
    // The program's process seam removes the tray icon before it ends the process.
    engine_.seam().process->Exit(0);
}

void CComposerDlg::WriteList() {
    // Never an older list over a newer one: what another Composer or program wrote while
    // this one was open is kept, with this one's changes applied to it.
    const std::optional<std::vector<std::string>> table =
        WriteComposerCookieList(engine_.installFolder, read_, Rows());
    if (table) {
        engine_.SetFileTable(*table);
        return;
    }
    Ask(Format(TrF("Couldn't save the list of cookie files in\r\n%s"), CookieListPath(engine_.installFolder)),
        MsgButtons::Ok, MsgIcon::Exclamation);
}

void CComposerDlg::done(int result) {
    // A close while a command runs (the progress window lets clicks through) would write
    // the list and end the dialog under the command's feet.
    if (commandRunning_) return;
    if (!closed_) {
        closed_ = true;
        refreshTimer_->stop();
        WriteList();
    }
    QDialog::done(result);
}

void CComposerDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Refresh();
    QDialog::mouseReleaseEvent(event);
}

}  // namespace qp
