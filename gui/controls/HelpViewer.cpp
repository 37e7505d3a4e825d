// SPDX-License-Identifier: MIT
#include "gui/controls/HelpViewer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/controls/ControlFont.h"
#include "gui/platform/Translate.h"

namespace qp {

namespace {

constexpr int kWidth = 760, kHeight = 620;
constexpr int kPageMargin = 14;

// The pages' own stylesheet is for web browsers: Qt's rich text neither loads it (it takes
// only links that say type="text/css") nor reads its custom properties and flex boxes. The
// same look in the terms it does read.
constexpr char kPageStyle[] = R"css(
body { color: #2d241b; background-color: #fbf6ee; }
h1, h2, h3 { font-family: "DejaVu Serif", "Liberation Serif", serif; font-weight: normal; }
h1 { font-size: 20pt; }
h2 { font-size: 15pt; color: #a9521a; margin-top: 18px; }
h3 { font-weight: bold; }
a { color: #a9521a; }
a.brand { font-weight: bold; text-decoration: none; font-family: "DejaVu Serif", serif; }
.dot { color: #6d5d4c; }
.lead, p.meta, footer, .toc p { color: #6d5d4c; }
code, kbd, samp, pre { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; background-color: #f4ebdf; }
pre { padding: 6px; }
.ui, dt, strong { font-weight: bold; }
.note, .msg { background-color: #fdf0dc; }
.warn { background-color: #fbe4dc; }
table { border-color: #e4d5c1; border-style: solid; }
th { background-color: #f3e3cf; }
th, td { padding: 3px; }
)css";

QToolButton* MakeButton(QWidget* parent, const QString& caption, const char* name,
                        QStyle::StandardPixmap icon, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

}  // namespace

CHelpViewer::CHelpViewer(const QUrl& home, QWidget* parent)
    : QWidget(parent, Qt::Window), home_(home) {
    setObjectName("IDD_HELP_VIEWER");
    // TRANSLATORS: the title of the help window until a page gives its own
    setWindowTitle(QTr("Quiplark Help"));
    setAttribute(Qt::WA_DeleteOnClose);

    // TRANSLATORS: the help window's three buttons; their underlined letters must differ
    back_ = MakeButton(this, QTr("&Back"), "IDC_HELP_BACK", QStyle::SP_ArrowBack,
                       // TRANSLATORS: keep the key names Alt+Left as they are
                       QTr("Back to the page before (Alt+Left)"));
    forward_ = MakeButton(this, QTr("&Forward"), "IDC_HELP_FORWARD", QStyle::SP_ArrowForward,
                          // TRANSLATORS: keep the key names Alt+Right as they are
                          QTr("Forward to the next page (Alt+Right)"));
    homeButton_ = MakeButton(this, QTr("&Home"), "IDC_HELP_HOME", QStyle::SP_DirHomeIcon,
                             QTr("The first page of the help"));

    browser_ = new QTextBrowser(this);
    browser_->document()->setDefaultStyleSheet(QString::fromUtf8(kPageStyle));
    browser_->document()->setDocumentMargin(kPageMargin);
    browser_->setObjectName("IDC_HELP_PAGE");
    browser_->setAccessibleName(QTr("Help page"));
    browser_->setOpenExternalLinks(true);  // the web and mail go to the desktop
    browser_->setFrameStyle(QFrame::NoFrame);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 6, 4);
    bar->setSpacing(2);
    bar->addWidget(back_);
    bar->addWidget(forward_);
    bar->addWidget(homeButton_);
    bar->addStretch();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(bar);
    outer->addWidget(browser_, 1);

    connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(homeButton_, &QToolButton::clicked, this, &CHelpViewer::GoHome);
    connect(browser_, &QTextBrowser::historyChanged, this, &CHelpViewer::UpdateButtons);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser_->documentTitle();
        setWindowTitle(title.isEmpty() ? QTr("Quiplark Help") : title);
    });
    for (const auto& [keys, slot] :
         {std::pair{QKeySequence(QKeySequence::Back), &QTextBrowser::backward},
          std::pair{QKeySequence(QKeySequence::Forward), &QTextBrowser::forward}}) {
        auto* s = new QShortcut(keys, this);
        connect(s, &QShortcut::activated, browser_, slot);
    }
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    ApplyControlFont(this);
    browser_->setFont(QApplication::font());  // the pages are read, not a row of controls
    resize(kWidth, kHeight);
    browser_->setSource(home_);
    browser_->setFocus();  // the keys scroll the page and Tab walks its links at once
    UpdateButtons();
}

void CHelpViewer::GoHome() {
    browser_->setSource(home_);
}

QUrl CHelpViewer::Source() const {
    return browser_->source();
}

void CHelpViewer::UpdateButtons() {
    back_->setEnabled(browser_->isBackwardAvailable());
    forward_->setEnabled(browser_->isForwardAvailable());
}

}  // namespace qp
