// SPDX-License-Identifier: MIT
#include "gui/search/SearchDlg.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QShortcutEvent>
#include <QVBoxLayout>

#include "gui/controls/HoverButton.h"
#include "gui/controls/IconButton.h"
#include "gui/platform/QtSeam.h"
#include "res/resource.h"
#include "gui/search/SearchResultsDlg.h"
#include "gui/controls/ClipboardDlg.h"
#include "core/shell/ClipboardText.h"
#include "gui/controls/ControlFont.h"
#include "gui/platform/Translate.h"

namespace qp {

namespace {

namespace ids = res::search;

constexpr const char* kTitle = TrNoop("Search for cookies - Quiplark");
// The left strip, in dialog units (a quarter of the font's mean character width across, an
// eighth of its height down).
constexpr int kStripWidthDu = 41, kStripHeightDu = 67;
// Room under the strip's caption, and between its frame and the caption's sides.
constexpr int kStripCaptionRoom = 8;

CIconButton* MakeIconButton(QWidget* parent, const QString& caption, const char* name, int picture) {
    auto* b = new CIconButton(caption, parent);
    b->setObjectName(name);
    b->SetUpStandard(picture);
    return b;
}

// A button's Alt+letter clicks it at once, as a click does. Qt would first show the button
// pressed for 100 ms, and the search the user asked for would wait that long.
class ClickOnShortcut : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Shortcut) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // Two controls with the same letter: Qt moves the focus between them as before.
        if (!button || static_cast<QShortcutEvent*>(event)->isAmbiguous()) return false;
        if (button->isEnabled()) button->click();
        return true;
    }
};

}  // namespace

CSearchDlg::CSearchDlg(CCookieEngine& engine, SearchSession& session, SearchServices services,
                       QWidget* parent)
    : QDialog(parent), engine_(engine), session_(session), services_(std::move(services)) {
    setObjectName("IDD_SEARCH");
    setWindowTitle(QTr(kTitle));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    BuildControls();
    ApplyControlFont(this);

    CSearchEngine& search = session_.search;
    (search.Mode() == SearchMode::MatchAll ? matchAll_ : matchAny_)->setChecked(true);
    copy_->setEnabled(!search.AtStart());
    // The stored query is put in before the edits are listened to: putting it there is no
    // edit, and the search goes on where it stood.
    if (!search.QueryText().empty()) query_->setText(FromCookieBytes(search.QueryText()));
    EnableFind(!search.QueryText().empty());

    connect(query_, &QLineEdit::textChanged, this, &CSearchDlg::OnQueryEdited);
    connect(matchAll_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) session_.search.SetMode(SearchMode::MatchAll);
    });
    connect(matchAny_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) session_.search.SetMode(SearchMode::MatchAny);
    });

    // Each dialog of a cycle after the first stands where the one before was left.
    std::optional<QRect> placed;
    if (engine_.search.searchCycle && session_.rect) placed = PlacementFor(*session_.rect);
    if (placed) {
        // Sized first: a window moved before it has its size is placed by its client area
        // under some window managers, and would creep up by its title bar at every opening.
        adjustSize();
        QPoint at = placed->topLeft();
        // The main window has grown or moved since (for the cookie found) under where the
        // dialog was left clear of it: the dialog gives way.
        if (parent && parent->isVisible() && !parent->isMinimized() && session_.ownerRect &&
            !session_.rect->intersects(*session_.ownerRect))
            at = OwnerClearance::OutOfTheWay(*placed, parent->frameGeometry(),
                                             OwnerClearance::AreaOf(parent));
        move(at);
    } else if (parent && parent->isVisible() && !parent->isMinimized()) {
        const QScreen* screen =
            parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            adjustSize();
            move(FirstPlacement(parent->frameGeometry(), size(), screen->availableGeometry()));
        }
    }
    engine_.search.searchCycle = true;
    if (parent) new OwnerClearance(this, parent);  // owned by this dialog
    query_->setFocus();
}

CSearchDlg::~CSearchDlg() = default;

void CSearchDlg::BuildControls() {
    const DialogUnits du(ControlFont() ? *ControlFont() : font());

    query_ = new QLineEdit(this);
    query_->setObjectName("IDC_FIND_WORDS");
    query_->setMaxLength(static_cast<int>(CSearchEngine::kMaxQueryLength));
    auto* label = new QLabel(QTr("Fi&nd words:"), this);
    label->setObjectName("IDC_FIND_WORDS_LABEL");
    label->setBuddy(query_);

    matchAll_ = new QRadioButton(QTr("Matc&h all words (AND)"), this);
    matchAll_->setObjectName("IDC_MATCH_ALL");
    matchAny_ = new QRadioButton(QTr("&Match any of the words (OR)"), this);
    matchAny_->setObjectName("IDC_MATCH_ANY");

    findNext_ = MakeIconButton(this, QTr("&Find Next"), "IDC_FIND_NEXT", res::IDB_FIND);
    findNext_->setDefault(true);
    findAll_ = MakeIconButton(this, QTr("Find &All"), "IDC_FIND_ALL", res::IDB_FIND_ALL);
    copy_ = MakeIconButton(this, QTr("Copy to clipboar&d"), "IDC_SEARCH_COPY", res::IDB_COPY);
    speedup_ = MakeIconButton(this, QTr("&Speedup Search"), "IDC_SPEEDUP_SEARCH", res::IDB_SPEEDUP);
    auto* close = new QPushButton(QTr("&Close"), this);
    close->setObjectName("IDC_SEARCH_CLOSE");
    for (QPushButton* b : {static_cast<QPushButton*>(findAll_), static_cast<QPushButton*>(copy_),
                           static_cast<QPushButton*>(speedup_), close})
        b->setAutoDefault(false);
    auto* atOnce = new ClickOnShortcut(this);
    for (QPushButton* b : {static_cast<QPushButton*>(findNext_), static_cast<QPushButton*>(findAll_),
                           static_cast<QPushButton*>(copy_), static_cast<QPushButton*>(speedup_),
                           close})
        b->installEventFilter(atOnce);
    connect(findNext_, &QPushButton::clicked, this, &CSearchDlg::OnFindNext);
    connect(findAll_, &QPushButton::clicked, this, &CSearchDlg::OnFindAll);
    connect(copy_, &QPushButton::clicked, this, &CSearchDlg::OnCopy);
    connect(speedup_, &QPushButton::clicked, this, &CSearchDlg::OnSpeedup);
    connect(close, &QPushButton::clicked, this, &CSearchDlg::reject);

    // The left strip: the search picture with "Find" under it, a Find Next of its own.
    const QSize strip(du.X(kStripWidthDu), du.Y(kStripHeightDu));
    strip_ = new CHoverButton(this);
    strip_->setObjectName("IDC_FIND_STRIP");
    // TRANSLATORS: the caption under the search window's picture (a Find Next button of its own); keep it short.
    strip_->setText(QTr("Find"));
    strip_->setFocusPolicy(Qt::NoFocus);
    const int pictureHeight = CHoverButton::kCaptionDrop +
                              QFontMetrics(ControlFont() ? *ControlFont() : font()).height() +
                              kStripCaptionRoom;
    strip_->SetUp(ids::IDC_FIND_NEXT, res::IDB_FIND_STRIP, res::IDB_FIND_STRIP, 0,
                  QRect(QPoint(0, 0), QSize(strip.width(), pictureHeight)),
                  CHoverButton::kPictureMode);
    strip_->setFixedSize(strip.width(), pictureHeight);
    connect(strip_, &QAbstractButton::clicked, this, &CSearchDlg::OnFindNext);
    auto* stripPlace = new QWidget(this);
    stripPlace->setObjectName("IDC_FIND_STRIP_PLACE");
    stripPlace->setFixedSize(strip);
    auto* stripLayout = new QVBoxLayout(stripPlace);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(strip_, 0, Qt::AlignCenter);

    auto* queryRow = new QHBoxLayout;
    queryRow->setSpacing(du.X(4));
    queryRow->addWidget(label);
    queryRow->addWidget(query_, 1);

    auto* modes = new QVBoxLayout;
    modes->setSpacing(du.Y(3));
    modes->addWidget(matchAll_);
    modes->addWidget(matchAny_);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(du.X(4));
    tools->addWidget(copy_);
    tools->addWidget(speedup_);
    tools->addStretch();

    auto* middle = new QVBoxLayout;
    middle->setSpacing(du.Y(5));
    middle->addLayout(queryRow);
    middle->addLayout(modes);
    middle->addStretch();
    middle->addLayout(tools);

    auto* right = new QVBoxLayout;
    right->setSpacing(du.Y(3));
    right->addWidget(findNext_);
    right->addWidget(findAll_);
    right->addStretch();
    right->addWidget(close);
    int buttonWidth = du.X(58);
    for (QPushButton* b :
         {static_cast<QPushButton*>(findNext_), static_cast<QPushButton*>(findAll_), close})
        buttonWidth = std::max(buttonWidth, b->sizeHint().width());
    for (QPushButton* b :
         {static_cast<QPushButton*>(findNext_), static_cast<QPushButton*>(findAll_), close})
        b->setFixedWidth(buttonWidth);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(du.X(6), du.Y(7), du.X(7), du.Y(5));
    outer->setSpacing(du.X(7));
    outer->addWidget(stripPlace, 0, Qt::AlignTop);
    outer->addLayout(middle, 1);
    outer->addLayout(right);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    query_->setMinimumWidth(du.X(170));
}

void CSearchDlg::EnableFind(bool on) {
    findNext_->setEnabled(on);
    findAll_->setEnabled(on);
    strip_->setEnabled(on);
}

void CSearchDlg::OnQueryEdited(const QString& text) {
    // Queries are UTF-8, whatever the code page of the cookie files: words of every script
    // are compared as characters.
    session_.search.SetQueryText(text.toStdString());
    EnableFind(!text.isEmpty());
}

void CSearchDlg::OnFindNext() {
    if (running_ || !findNext_->isEnabled()) return;
    copy_->setEnabled(true);
    running_ = true;
    const FindOutcome result = session_.search.FindNext();
    running_ = false;
    switch (result) {
        case FindOutcome::Stopped:
            outcome_ = Outcome::Stopped;
            break;
        case FindOutcome::Found:
            SaveRect();
            outcome_ = Outcome::Found;
            break;
        case FindOutcome::Exhausted:
            // "Finished searching all the cookie files." has been shown.
            SaveRect();
            outcome_ = Outcome::Exhausted;
            break;
    }
    done(QDialog::Accepted);
}

void CSearchDlg::OnFindAll() {
    if (running_ || !findAll_->isEnabled()) return;
    CSearchEngine& search = session_.search;
    running_ = true;
    search.FindAll();
    running_ = false;
    copy_->setEnabled(true);
    if (search.HitCount() > 0) {
        outcome_ = Outcome::Closed;
        {
            // This dialog stays on the screen until the results have been looked at.
            QWidget* owner = services_.owner ? services_.owner : parentWidget();
            CSearchResultsDlg results(engine_, search, services_, owner);
            results.exec();
        }
        search.FreeHits();
    } else {
        if (!search.Stopped())
            engine_.seam().messages->Show(Tr(CSearchEngine::kFinishedText), kProductCaption,
                                          MsgButtons::Ok, MsgIcon::None, true);
        outcome_ = Outcome::NothingFound;
    }
    done(QDialog::Accepted);
}

void CSearchDlg::OnCopy() {
    const Settings& s = engine_.settings;
    const std::uint8_t method = ChooseClipboardMethod(
        CopyCaller::SearchDialog, s.OverwriteClipboard != 0, engine_.flags.copiedThisRun, this);
    engine_.flags.clipboardMethod = method;
    if (method == kClipCancel) return;
    // The clipboard's text stays Unicode; only the cookie's bytes are decoded.
    const QString existing = KeepsExistingText(method) ? ClipboardText() : QString();
    const QString text =
        ComposeClipboardUnicode(CopyCaller::SearchDialog, method, {engine_.DisplayText()}, existing,
                                s.CopyWithoutDelimiter != 0);
    if (PutTextOnClipboard(text)) engine_.flags.copiedThisRun = true;
}

void CSearchDlg::OnSpeedup() {
    if (services_.runComposer) services_.runComposer(false);
}

void CSearchDlg::SaveRect() {
    if (!isVisible()) return;
    session_.rect = frameGeometry();
    const QWidget* owner = parentWidget();
    if (owner && owner->isVisible() && !owner->isMinimized())
        session_.ownerRect = owner->frameGeometry();
    else
        session_.ownerRect.reset();
}

OwnerClearance::OwnerClearance(QWidget* dialog, QWidget* owner)
    : QObject(dialog), dialog_(dialog), owner_(owner), last_(owner->frameGeometry()) {
    owner_->installEventFilter(this);
}

QRect OwnerClearance::AreaOf(const QWidget* w) {
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QPoint OwnerClearance::OutOfTheWay(const QRect& dialog, const QRect& owner, const QRect& area) {
    constexpr int kGap = 8;  // as at the first placement
    if (!dialog.intersects(owner)) return dialog.topLeft();
    if (owner.bottom() + 1 + kGap + dialog.height() <= area.bottom() + 1)
        return {dialog.left(), owner.bottom() + 1 + kGap};
    if (owner.top() - kGap - dialog.height() >= area.top())
        return {dialog.left(), owner.top() - kGap - dialog.height()};
    return dialog.topLeft();
}

bool OwnerClearance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        const QRect now = owner_->frameGeometry();
        const QRect mine = dialog_->frameGeometry();
        if (dialog_->isVisible() && !owner_->isMinimized() && now != last_ &&
            !mine.intersects(last_) && mine.intersects(now))
            dialog_->move(OutOfTheWay(mine, now, AreaOf(owner_)));
        last_ = now;
    }
    return QObject::eventFilter(watched, event);
}

void CSearchDlg::reject() {
    if (running_) return;
    outcome_ = Outcome::Closed;
    QDialog::reject();
}

void CSearchDlg::done(int result) {
    SaveRect();
    QDialog::done(result);
}

std::optional<QRect> CSearchDlg::PlacementFor(const QRect& saved) {
    const QScreen* best = nullptr;
    long bestArea = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry() & saved;
        const long area = static_cast<long>(common.width()) * common.height();
        if (!common.isEmpty() && area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (!best) return std::nullopt;
    const QRect area = best->availableGeometry();
    QRect r = saved;
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    if (r.left() < area.left()) r.moveLeft(area.left());
    if (r.top() < area.top()) r.moveTop(area.top());
    return r;
}

QPoint CSearchDlg::FirstPlacement(const QRect& owner, const QSize& size, const QRect& area) {
    constexpr int kGap = 8;  // between the main window and the dialog
    const int x = std::clamp(owner.left() + (owner.width() - size.width()) / 2, area.left(),
                             std::max(area.left(), area.right() + 1 - size.width()));
    int y;
    if (owner.bottom() + 1 + kGap + size.height() <= area.bottom() + 1)
        y = owner.bottom() + 1 + kGap;
    else if (owner.top() - kGap - size.height() >= area.top())
        y = owner.top() - kGap - size.height();
    else
        y = area.top() + std::max(0, (area.height() - size.height()) / 2);
    return {x, y};
}

void RunSearchCycle(CCookieEngine& engine, SearchSession& session, const SearchServices& services,
                    QWidget* parent) {
    // On-top is dropped once for the whole cycle: restored between two openings, it would
    // only make the main window blink at every hit.
    if (services.setOnTop) services.setOnTop(false);
    for (;;) {
        CSearchDlg::Outcome outcome;
        {
            CSearchDlg dialog(engine, session, services, parent);
            dialog.exec();
            outcome = dialog.outcome();
        }
        switch (outcome) {
            case CSearchDlg::Outcome::Found:
                // The found cookie; the next Find Next starts with the cookie after it.
                if (services.showCookie) services.showCookie();
                session.search.AdvancePosition();
                continue;
            case CSearchDlg::Outcome::Exhausted:
                // A new random cookie, also after a hit shown earlier in this cycle.
                engine.fetchRequest = kFetchRandom;
                if (services.showCookie) services.showCookie();
                continue;
            case CSearchDlg::Outcome::Stopped:
            case CSearchDlg::Outcome::NothingFound:
                continue;
            case CSearchDlg::Outcome::Closed:
                break;
        }
        break;
    }
    if (services.setOnTop) services.setOnTop(true);
    session.search.EndCycle();
    // The next cycle searches from the first cookie of the first file again.
    session.search.ResetPosition();
}

}  // namespace qp
