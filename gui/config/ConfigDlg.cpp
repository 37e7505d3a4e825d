// SPDX-License-Identifier: MIT
#include "gui/config/ConfigDlg.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>

#include "gui/config/AppearancePage.h"
#include "gui/config/ExclusionsPage.h"
#include "gui/config/MakeCookiesPage.h"
#include "gui/config/MiscPage.h"
#include "gui/config/ShortcutsPage.h"
#include "gui/config/SignaturesPage.h"
#include "gui/config/WindowPage.h"
#include "gui/controls/AboutDlg.h"
#include "gui/controls/IconButton.h"
#include "gui/controls/ControlFont.h"
#include "gui/controls/Mnemonics.h"
#include "gui/controls/Placement.h"
#include "gui/controls/Help.h"
#include "gui/platform/Translate.h"

namespace qp {

namespace {

// The dialog's template size in dialog units (a quarter of the font's mean character width
// across, an eighth of its height down).
constexpr int kWidthDu = 251, kHeightDu = 210;
constexpr int kFieldChars = 8;  // a number field is read from its first 8 characters


// The tab captions in their order; the tabs show them with two blanks on each side.
constexpr const char* kCaptions[CConfigDlg::kPageCount] = {
    // TRANSLATORS: the captions of the configuration dialog's tabs; all seven tabs share one
    // row, so keep them short.
    TrNoop("Appearance"), TrNoop("Window"),       TrNoop("Signatures"), TrNoop("Miscellaneous"),
    TrNoop("Shortcuts"),  TrNoop("Make Cookies"), TrNoop("Exclusions"),
};

}  // namespace

namespace page {

CIconButton* MakeIconButton(QWidget* page, const QString& caption, const char* name, int picture,
                            const QString& tip) {
    auto* b = new CIconButton(caption, page);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->SetUpStandard(picture);
    b->setAutoDefault(false);
    // Room for the picture, the caption after it and a margin.
    b->setMinimumWidth(b->sizeHint().width());
    ReachByEveryUnderlinedLetter(b);
    return b;
}

QCheckBox* MakeCheckBox(QWidget* page, const QString& caption, const char* name,
                        const QString& tip, std::uint8_t& setting, std::function<void()> after) {
    auto* box = new QCheckBox(caption, page);
    box->setObjectName(name);
    if (!tip.isEmpty()) box->setToolTip(tip);
    box->setChecked(setting == 1);
    QObject::connect(box, &QCheckBox::clicked, page, [box, &setting, after = std::move(after)] {
        setting = static_cast<std::uint8_t>((setting + 1) % 2);
        box->setChecked(setting == 1);
        if (after) after();
    });
    ReachByEveryUnderlinedLetter(box);
    return box;
}

QRadioButton* MakeRadio(QWidget* page, const QString& caption, const char* name,
                        const QString& tip, std::uint8_t& setting, std::uint8_t value,
                        std::function<void()> before) {
    auto* radio = new QRadioButton(caption, page);
    radio->setObjectName(name);
    radio->setToolTip(tip);
    radio->setChecked(setting == value);
    QObject::connect(radio, &QRadioButton::clicked, page,
                     [&setting, value, before = std::move(before)] {
                         if (before) before();
                         setting = value;
                     });
    ReachByEveryUnderlinedLetter(radio);
    return radio;
}

void SetTabOrder(std::initializer_list<QWidget*> controls) {
    QWidget* previous = nullptr;
    for (QWidget* w : controls) {
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void TabToCheckedRadio(QButtonGroup* group) {
    // Only the checked button (the first while none is) takes Tab; the others still take a
    // click, and the arrow keys move between them all.
    const auto update = [group] {
        QAbstractButton* stop = group->checkedButton();
        const QList<QAbstractButton*> buttons = group->buttons();
        if (!stop && !buttons.isEmpty()) stop = buttons.front();
        for (QAbstractButton* b : buttons)
            b->setFocusPolicy(b == stop ? Qt::StrongFocus : Qt::ClickFocus);
    };
    update();
    QObject::connect(group, &QButtonGroup::buttonToggled, group, update);
}

std::int32_t ReadFieldNumber(const QString& text) {
    const QString head = text.left(kFieldChars);
    std::int64_t number = 0;
    for (const QChar c : head) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        number = number * 10 + (c.unicode() - '0');
    }
    return static_cast<std::int32_t>(number);  // 8 digits fit
}

QLineEdit* MakeNumberField(QWidget* page, const char* name, const QString& tip,
                           const QString& accessibleName, std::int32_t& setting, std::int32_t low,
                           std::int32_t high) {
    auto* field = new QLineEdit(QString::number(setting), page);
    field->setObjectName(name);
    if (!tip.isEmpty()) field->setToolTip(tip);
    field->setAccessibleName(accessibleName);
    field->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), field));
    field->setAlignment(Qt::AlignRight);
    const QFontMetrics fm(field->font());
    field->setFixedWidth(fm.horizontalAdvance(QStringLiteral("00000")) + 16);
    QObject::connect(field, &QLineEdit::textChanged, page,
                     [&setting, low, high](const QString& text) {
                         setting = std::clamp(ReadFieldNumber(text), low, high);
                     });
    return field;
}

QLabel* MakeUnitLabel(QWidget* parent, QLineEdit* field,
                      std::function<QString(std::int64_t)> unit) {
    auto* label = new QLabel(unit(ReadFieldNumber(field->text())), parent);
    QObject::connect(field, &QLineEdit::textChanged, label,
                     [label, unit = std::move(unit)](const QString& text) {
                         label->setText(unit(ReadFieldNumber(text)));
                     });
    return label;
}

QLabel* MakeExplanation(QWidget* page, const QString& text) {
    auto* label = new QLabel(text, page);
    label->setWordWrap(true);
    return label;
}

QPlainTextEdit* MakeFixedText(QWidget* page, const char* name, const QString& tip,
                              const QString& accessibleName, const QString& text) {
    auto* edit = new QPlainTextEdit(page);
    edit->setObjectName(name);
    edit->setToolTip(tip);
    edit->setAccessibleName(accessibleName);
    edit->setReadOnly(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Tab stops every 32 dialog units, as an edit control has them.
    edit->setTabStopDistance(DialogUnits(edit->font()).X(32));
    // The selection goes the moment it appears, whatever made it (mouse, keys, Select All).
    QObject::connect(edit, &QPlainTextEdit::selectionChanged, edit, [edit] {
        QTextCursor cursor = edit->textCursor();
        if (!cursor.hasSelection()) return;
        cursor.clearSelection();
        edit->setTextCursor(cursor);
    });
    return edit;
}

QString Padded(const QString& caption, int blanks) {
    const QString pad(blanks, QLatin1Char(' '));
    return pad + caption + pad;
}

}  // namespace page

CConfigDlg::CConfigDlg(CCookieEngine& engine, ConfigServices services, QWidget* parent)
    : QDialog(parent), engine_(engine), services_(std::move(services)) {
    setObjectName("IDD_CONFIG");
    setWindowTitle(QTr("Configuration - Quiplark"));
    setWindowFlags((windowFlags() | Qt::WindowCloseButtonHint) & ~Qt::WindowContextHelpButtonHint);
    if (ControlFont()) setFont(*ControlFont());
    const DialogUnits du(font());

    sheet_ = new QTabWidget(this);
    sheet_->setObjectName("IDC_SHEET_FRAME");
    sheet_->setUsesScrollButtons(false);
    for (int i = 0; i < kPageCount; ++i) {
        auto* host = new QWidget;
        host->setObjectName(QStringLiteral("page-host-%1").arg(i));
        auto* hostLayout = new QVBoxLayout(host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        hosts_[static_cast<std::size_t>(i)] = host;
        sheet_->addTab(host, page::Padded(QTr(kCaptions[i]), 2));
    }

    // TRANSLATORS: the button closing the configuration dialog; its underlined letter must
    // differ from those of the dialog's pages where it can.
    auto* close = new QPushButton(QTr("&Close"), this);
    close_ = close;
    close->setObjectName("IDC_CONFIG_CLOSE");
    close->setToolTip(QTr("Click here to close this window."));
    close->setDefault(true);
    close->setMinimumWidth(du.X(50));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // The About dialog runs modally; a second click while it runs does nothing.
    auto* about =
        page::MakeIconButton(this, QTr("&About Quiplark..."), "IDC_CONFIG_ABOUT", 252,
                             QTr("Click here to read more about the people that did this."));
    about_ = about;
    connect(about, &QAbstractButton::clicked, this, [this] {
        if (aboutRunning_) return;
        aboutRunning_ = true;
        CAboutDlg dialog(engine_, this);
        dialog.exec();
        aboutRunning_ = false;
    });

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName("buttonRow");
    buttons->addWidget(about);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(du.X(5), du.Y(5), du.X(5), du.Y(5));
    outer->setSpacing(du.Y(5));
    outer->addWidget(sheet_, 1);
    outer->addLayout(buttons);

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this,
            [this] { OpenHelp(engine_.installFolder, *engine_.seam().messages); });
    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages round from any control: a drop-down list or
    // a list box would otherwise take the key for a letter to search for.
    for (const int step : {1, -1}) {
        auto* turn = new QShortcut(step > 0 ? QKeySequence(Qt::CTRL | Qt::Key_Tab)
                                            : QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                   this);
        connect(turn, &QShortcut::activated, this, [this, step] {
            const int count = sheet_->count();
            sheet_->setCurrentIndex((sheet_->currentIndex() + step + count) % count);
        });
    }

    ApplyControlFont(this);
    // In a longer language the tabs lose their blanks before their row makes the dialog
    // wider than the smallest screen.
    for (int blanks = 1; blanks >= 0 && sheet_->tabBar()->sizeHint().width() + 2 * du.X(5) + 8 >
                                            kSmallestScreen.width();
         --blanks)
        for (int i = 0; i < kPageCount; ++i)
            sheet_->setTabText(i, page::Padded(QTr(kCaptions[i]), blanks));
    // The first page starts with the dialog; every other one when its tab is first shown.
    EnsurePage(kAppearance);
    ShareUnderlinedLetters(kAppearance);
    connect(sheet_, &QTabWidget::currentChanged, this, [this](int index) {
        EnsurePage(index);
        ShareUnderlinedLetters(index);
    });
    resize(std::max(du.X(kWidthDu), sizeHint().width()),
           std::max(du.Y(kHeightDu), sizeHint().height()));
    // Beside the main window, which shows a newly selected skin at once.
    PlaceDialog(this, true);
}

CConfigDlg::~CConfigDlg() = default;

bool CConfigDlg::FontChanged() const {
    return appearance_ && appearance_->FontChanged();
}

void CConfigDlg::EnsurePage(int index) {
    if (index < 0 || index >= kPageCount || pages_[static_cast<std::size_t>(index)]) return;
    QWidget* host = hosts_[static_cast<std::size_t>(index)];
    QWidget* made = nullptr;
    switch (index) {
        case kAppearance:
            made = appearance_ = new CAppearancePage(engine_, services_, host);
            break;
        case kWindow:
            made = new CWindowPage(engine_, services_, host);
            break;
        case kSignatures:
            made = new CSignaturesPage(engine_, services_.signatureView, host);
            break;
        case kMisc:
            made = new CMiscPage(engine_, services_, host);
            break;
        case kShortcuts:
            made = new CShortcutsPage(host);
            break;
        case kMakeCookies:
            made = new CMakeCookiesPage(host);
            break;
        case kExclusions:
            made = new CExclusionsPage(engine_, host);
            break;
        default:
            return;
    }
    pages_[static_cast<std::size_t>(index)] = made;
    ApplyControlFont(made);
    host->layout()->addWidget(made);
    made->show();
}

void CConfigDlg::ShareUnderlinedLetters(int index) {
    if (index < 0 || index >= kPageCount || !pages_[static_cast<std::size_t>(index)]) return;
    // A letter the page shows belongs to the page's control ("&Add Word" over "&About
    // Quiplark...", "&Center" over "&Close"); the dialog's buttons keep theirs elsewhere.
    const QString taken = UnderlinedLettersUnder(pages_[static_cast<std::size_t>(index)]);
    for (QAbstractButton* b : {about_, close_}) YieldUnderlinedLetter(b, taken);
}

}  // namespace qp
