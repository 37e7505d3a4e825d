// SPDX-License-Identifier: MIT
#include "gui/engine/ProgressDlg.h"

#include <algorithm>
#include <cstdint>

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>

#include "res/ControlIds.h"
#include "gui/controls/IconButton.h"
#include "gui/controls/Pictures.h"
#include "core/engine/CookieEngine.h"
#include "res/resource.h"
#include "gui/controls/ControlFont.h"
#include "gui/platform/Translate.h"

namespace qp {

namespace {

std::optional<QFont>& SharedControlFont() {
    static std::optional<QFont> font;
    return font;
}

QPointer<QWidget>& MainWindow() {
    static QPointer<QWidget> window;
    return window;
}

// The dialog's template size and its controls, in dialog units (a quarter of the font's
// average character width across, an eighth of its height down).
constexpr int kWidthDu = 344, kHeightDu = 55;
constexpr int kMarginDu = 7;
constexpr int kBarTopDu = 7, kBarHeightDu = 11;
constexpr int kPercentTopDu = 21, kPercentHeightDu = 10;
constexpr int kStopTopDu = 34, kStopWidthDu = 50, kStopHeightDu = 14;


// True when `w` is `ancestor` or lies inside it, across windows.
bool Within(const QWidget* w, const QWidget* ancestor) {
    for (; w; w = w->parentWidget())
        if (w == ancestor) return true;
    return false;
}

// The number the percentage text shows: the percentage itself when it is exactly 100,
// else the percentage modulo 100. Worked out in 64 bits, so no range overflows.
int ShownPercent(int pos, int lower, int upper) {
    const std::int64_t span = static_cast<std::int64_t>(upper) - lower;
    const std::int64_t pct = span == 0 ? 0 : (static_cast<std::int64_t>(pos) - lower) * 100 / span;
    return static_cast<int>(pct == 100 ? 100 : pct % 100);
}

}  // namespace

CProgressDlg::CProgressDlg(QWidget* owner) : QDialog(nullptr), givenOwner_(owner) {
    setObjectName(QStringLiteral("IDD_PROGRESS"));
    // A window of its own (with its own task bar button) that has a close box but no
    // maximize box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QTr(kProgressTitle));
    setWindowIcon(ThemedProgramIcon(res::IDI_PROGRAM));
    setModal(false);

    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("IDC_PROGRESS_BAR"));
    bar_->setAccessibleName(QTr("Progress"));
    bar_->setRange(lower_, upper_);
    bar_->setValue(0);
    bar_->setTextVisible(false);

    percent_ = new QLabel(QLatin1Char(' ') + PercentText(0, 0, 100), this);
    percent_->setObjectName(QStringLiteral("IDC_PERCENT"));
    percent_->setAlignment(Qt::AlignCenter);

    // TRANSLATORS: the button that stops a long operation (a search, a compile).
    stop_ = new CIconButton(QTr("&Stop"), this);
    stop_->setObjectName(QStringLiteral("IDC_STOP"));
    stop_->setAutoDefault(false);
    connect(stop_, &QPushButton::clicked, this, [this] { stopped_ = true; });
    title_ = QTr(kProgressTitle);
    monotonic_.start();
    showLater_.setSingleShot(true);
    connect(&showLater_, &QTimer::timeout, this, [this] {
        if (open_) Refresh();
    });
    LayOut();
}

CProgressDlg::~CProgressDlg() {
    if (open_) Close();
}

void CProgressDlg::LayOut() {
    const DialogUnits du(font());
    // The Stop button as wide as its caption needs in the user's language, and the window
    // wide enough for it.
    const int stopW = std::max(du.X(kStopWidthDu), stop_->sizeHint().width());
    const int w = std::max(du.X(kWidthDu), stopW + 2 * du.X(kMarginDu)), h = du.Y(kHeightDu);
    bar_->setGeometry(du.X(kMarginDu), du.Y(kBarTopDu), w - 2 * du.X(kMarginDu),
                      du.Y(kBarHeightDu));
    percent_->setGeometry(du.X(kMarginDu), du.Y(kPercentTopDu), w - 2 * du.X(kMarginDu),
                          du.Y(kPercentHeightDu));
    const int stopH = std::max(du.Y(kStopHeightDu), 23);
    stop_->setGeometry((w - stopW) / 2, std::min(du.Y(kStopTopDu), h - stopH - 4), stopW, stopH);
    setFixedSize(w, h);
}

QWidget* CProgressDlg::FindOwner() const {
    QWidget* owner = givenOwner_ ? givenOwner_->window() : nullptr;
    // A window outside the running modal dialog is blocked, and so would be this dialog
    // and its Stop button: the modal dialog is the window the user works in.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == this) modal = nullptr;
    if (modal && (!owner || !Within(owner, modal))) owner = modal;
    if (!owner && MainWindow()) owner = MainWindow()->window();
    if (!owner) {
        QWidget* active = QApplication::activeWindow();
        if (active != this) owner = active;
    }
    return owner;
}

void CProgressDlg::Open(const std::string& title) {
    stopped_ = false;
    if (!open_) {
        QWidget* owner = FindOwner();
        // Parented to the owner while open, so it stays above it and is not blocked by the
        // modal dialog it belongs to; parentless again once closed.
        if (parentWidget() != owner) setParent(owner, windowFlags());
        owner_ = owner;
        ownerDisabled_ = false;
        if (owner && owner->isEnabled()) {
            owner->setEnabled(false);
            ownerDisabled_ = true;
        }
        // Disabling the owner disables its child windows too; this one must stay usable.
        setEnabled(true);
        setFont(SharedControlFont() ? *SharedControlFont() : QFont());
        stop_->SetPicture(res::IDB_STOP, 16, 16, qRgb(0, 255, 255));
        stop_->UseStandardLayout();
        LayOut();
        if (owner) {
            const QRect o = owner->frameGeometry();
            move(o.center() - QPoint(width() / 2, height() / 2));
        }
        open_ = true;
    }
    title_ = title.empty() ? QTr(kProgressTitle) : QString::fromStdString(title);
    setWindowTitle(title_);
    show();
    raise();
    activateWindow();
    sincePump_.invalidate();
    shownPercent_ = kNoPercent;
    due_ = Now();
    SetPos(0);
    // The opening's own picture takes nothing from the burst that follows.
    due_ = Now();
}

void CProgressDlg::SetTitle(const std::string& title) {
    title_ = QString::fromStdString(title);
    if (open_)
        Refresh();
    else
        ShowPending();
}

void CProgressDlg::SetRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    bar_->setRange(lower, std::max(lower, upper));
}

void CProgressDlg::SetStep(int step) {
    step_ = step;
}

void CProgressDlg::StepIt() {
    const std::int64_t next = static_cast<std::int64_t>(pos_) + step_;
    SetPos(static_cast<int>(std::clamp<std::int64_t>(next, INT32_MIN, INT32_MAX)));
}

void CProgressDlg::SetPos(int pos) {
    if (open_ && (!sincePump_.isValid() || sincePump_.elapsed() >= kPumpIntervalMs)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        sincePump_.start();
    }
    pos_ = pos;
    if (open_)
        Refresh();
    else
        ShowPending();
}

std::int64_t CProgressDlg::Now() const {
    return clock_ ? clock_() : monotonic_.elapsed();
}

bool CProgressDlg::Pending() const {
    return windowTitle() != title_ ||
           bar_->value() != std::clamp(pos_, bar_->minimum(), bar_->maximum()) ||
           ShownPercent(pos_, lower_, upper_) != shownPercent_;
}

void CProgressDlg::Refresh() {
    if (!Pending()) return;
    constexpr std::int64_t interval = 1000 / kUpdatesPerSecond;
    constexpr std::int64_t ahead = (kUpdateBurst - 1) * interval;
    const std::int64_t now = Now();
    if (due_ - now <= ahead) {
        ShowPending();
    } else if (!showLater_.isActive()) {
        showLater_.start(static_cast<int>(std::min<std::int64_t>(due_ - ahead - now, interval)));
    }
}

void CProgressDlg::ShowPending() {
    showLater_.stop();
    constexpr std::int64_t interval = 1000 / kUpdatesPerSecond;
    due_ = std::max(due_, Now()) + interval;
    if (windowTitle() != title_) setWindowTitle(title_);
    // The bar shows positions outside its range at its ends; the text tells the rest.
    const int barValue = std::clamp(pos_, bar_->minimum(), bar_->maximum());
    if (bar_->value() != barValue) bar_->setValue(barValue);
    // The text is made only when the number it shows changes, and set only when it differs
    // from what is shown.
    const int shown = ShownPercent(pos_, lower_, upper_);
    if (shown == shownPercent_) return;
    shownPercent_ = shown;
    const QString text = PercentText(pos_, lower_, upper_);
    if (percent_->text() == text) return;
    percent_->setText(text);
    // The bar repaints at once when its value changes; the text would wait for the next
    // pump, which an operation that works on after setting its position (Update Info at
    // 50 %) never gives, so it would say "0 %" beside a half-full bar.
    if (percent_->isVisible()) percent_->repaint();
}

void CProgressDlg::Close() {
    if (!open_) return;
    open_ = false;
    showLater_.stop();
    if (ownerDisabled_ && owner_) owner_->setEnabled(true);
    ownerDisabled_ = false;
    hide();
    // Not left as the owner's child: the owner may go away before this object does.
    if (parentWidget()) setParent(nullptr, windowFlags());
    owner_ = nullptr;
}

QString CProgressDlg::PercentText(int pos, int lower, int upper) {
    // TRANSLATORS: the progress of a long operation in per cent ("42 %"); %1 is the number.
    return QTr("%1 %").arg(ShownPercent(pos, lower, upper));
}

void CProgressDlg::SetControlFont(const std::optional<QFont>& font) {
    SharedControlFont() = font;
}

void CProgressDlg::SetMainWindow(QWidget* window) {
    MainWindow() = window;
}

void CProgressDlg::accept() {}

void CProgressDlg::reject() {}

void CProgressDlg::closeEvent(QCloseEvent* event) {
    // The window stays until the operation has wound down and closes it.
    stopped_ = true;
    event->ignore();
}

}  // namespace qp
