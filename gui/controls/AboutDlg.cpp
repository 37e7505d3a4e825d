// SPDX-License-Identifier: MIT
#include "gui/controls/AboutDlg.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "gui/controls/LinkText.h"
#include "gui/controls/Pictures.h"
#include "gui/controls/Placement.h"
#include "gui/controls/PopupText.h"
#include "res/resource.h"
#include "gui/controls/ControlFont.h"
#include "gui/controls/Fit.h"
#include "core/settings/Settings.h"
#include "core/platform/Format.h"
#include "core/platform/UnicodeText.h"
#include "gui/platform/Translate.h"

namespace qp {

namespace {

const QColor kAboutVisited(0, 0, 128);

// TRANSLATORS: a small balloon (about 20 letters a line) that greets the About window.
constexpr const char* kThankYou =
    TrNoop("Thank you so much\r\nfor sending many happy\r\nemails to us!\r\nEnjoy Quiplark and Smile!");

QLabel* Static(const QString& text, const char* name, Qt::Alignment alignment, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    return label;
}

CLinkText* Link(int id, const char* name, QWidget* parent) {
    auto* link = new CLinkText(parent);
    link->setObjectName(name);
    link->setAlignment(Qt::AlignCenter);
    link->setProperty("controlId", id);
    return link;
}

}  // namespace

std::string WebSiteShown() {
    std::string_view site = kProductWebSite;
    if (const auto scheme = site.find("://"); scheme != std::string_view::npos)
        site.remove_prefix(scheme + 3);
    if (!site.empty() && site.back() == '/') site.remove_suffix(1);
    return std::string(site);
}

// ---- The tip and marquee lines ------------------------------------------------------------

const std::array<std::string, CAboutTicker::kTipCount>& CAboutTicker::Tips() {
    static const std::array<std::string, kTipCount> tips = {
        // TRANSLATORS: a tip line of the About window; %s is the web site's address.
        Format(TrF("Visit us at > %s <"), WebSiteShown()),
        // TRANSLATORS: the About window's tip lines, one shown at a time; keep them short.
        Tr("Thank you for showing interest in Quiplark!"),
        "",
        Tr("Browse cookies? Try hitting N in main window!"),
        Tr("Search for the cookies you need right now..."),
        Tr("Store all your cookies in the clipboard..."),
        Tr("Paste cookies in your favorite mailer!"),
        Tr("Decompress cookie file to read in text editor!"),
        Tr("Auto-generate email signatures!"),
        Tr("Make your own perfect set of cookies!"),
        Tr("Auto coffee break helps you take regular breaks!"),
        Tr("Over 13 MB compressed fun to 1/3 of original size!"),
        Tr("Carefully checked for \"near duplicate\" cookies."),
        Tr("Supports a wide range of platforms. Portability!"),
        Tr("Enjoy Quiplark and have a wonderful time..."),
        Tr("Greetings from the authors:"),
        Tr("The Quiplark crew at Nookware"),
        " ",
    };
    return tips;
}

const std::array<std::string, CAboutTicker::kSloganCount>& CAboutTicker::Slogans() {
    static const std::array<std::string, kSloganCount> slogans = {
        // TRANSLATORS: the About window's marquee, typed in and erased a letter at a time.
        // Each line has room for 70 characters: centre it with spaces as the English is.
        Tr("       The best things in life are for free - Distribute Quiplark!    "),
        Tr("      Murphy's laws, the devil's dictionary, lots of jokes, mimics,   "),
        Tr("    stories, hacker tests, quotes from famous people and more...      "),
    };
    return slogans;
}

const char* CAboutTicker::InitialMarquee() {
    // TRANSLATORS: the marquee's first line, the first of its lines without the spaces after it.
    return Tr("       The best things in life are for free - Distribute Quiplark!");
}

const char* CAboutTicker::InitialTip() {
    return Tr("Come and see the Quiplark web site!");
}

CAboutTicker::CAboutTicker() : tip_(InitialTip()) {
    const std::u32string first = text::Decode(InitialMarquee());
    std::copy_n(first.begin(), std::min(first.size(), buffer_.size() - 1), buffer_.begin());
}

std::string CAboutTicker::Marquee() const {
    const auto end = std::find(buffer_.begin(), buffer_.end(), U'\0');
    return text::EncodeUtf8(std::u32string_view(buffer_.data(), static_cast<std::size_t>(end - buffer_.begin())));
}

CAboutTicker::Changes CAboutTicker::Tick() {
    Changes changes;
    switch (phase_) {
        case Phase::Waiting:
            if (position_ == kSloganLength) {
                position_ = 0;
                phase_ = Phase::Erasing;
            } else {
                ++position_;
            }
            break;
        case Phase::Erasing:
            if (position_ == 0) {
                // By characters: a translated line erases and types a letter a tick as well.
                const std::u32string slogan = text::Decode(Slogans()[static_cast<std::size_t>(slogan_)]);
                std::fill(buffer_.begin(), buffer_.end(), U'\0');
                std::copy_n(slogan.begin(), std::min(slogan.size(), buffer_.size() - 1), buffer_.begin());
                slogan_ = (slogan_ + 1) % kSloganCount;
                position_ = kSloganLength - 1;
            }
            // The line shrinks from the right, one character a tick, down to four.
            buffer_[static_cast<std::size_t>(position_)] = U'\0';
            --position_;
            if (position_ == 3) {
                phase_ = Phase::Typing;
                position_ = 0;
            }
            changes.marquee = true;
            break;
        case Phase::Typing:
            // And grows from the left into the next slogan; position 70 copies its end.
            ++position_;
            if (position_ <= kSloganLength) {
                const std::u32string slogan = text::Decode(Slogans()[static_cast<std::size_t>(slogan_)]);
                buffer_[static_cast<std::size_t>(position_)] =
                    position_ < static_cast<int>(slogan.size())
                        ? slogan[static_cast<std::size_t>(position_)]
                        : U'\0';
            } else {
                phase_ = Phase::Waiting;
                position_ = 0;
            }
            changes.marquee = true;
            break;
    }
    if (tipTicks_ == kTicksPerTip) {
        tip_ = Tips()[static_cast<std::size_t>(tipIndex_)];
        tipIndex_ = (tipIndex_ + 1) % kTipCount;
        tipTicks_ = 0;
        changes.tip = true;
    } else {
        ++tipTicks_;
    }
    return changes;
}

// ---- The dialog ---------------------------------------------------------------------------

CAboutDlg::CAboutDlg(CCookieEngine& /*engine*/, QWidget* parent) : QDialog(parent) {
    setObjectName("IDD_ABOUT");
    setWindowTitle(QTr("About Quiplark..."));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    auto* banner = new QLabel(this);
    banner->setObjectName("IDB_BANNER");
    banner->setPixmap(QPixmap::fromImage(LoadPicture(res::IDB_BANNER)));
    banner->setFixedSize(300, 92);
    banner->setAccessibleName("Quiplark");

    auto* version = Static(QTr("Version 2.60 (build 181) - Windows Family"), "IDC_ABOUT_VERSION",
                           Qt::AlignCenter, this);

    // The left half: the marquee, the platforms and the tip line.
    auto* about = new QGroupBox(QTr(" About our program "), this);
    about->setObjectName("IDC_ABOUT_GROUP");
    marquee_ = Static(CAboutTicker::InitialMarquee(), "IDC_ABOUT_MARQUEE",
                      Qt::AlignLeft | Qt::AlignVCenter, about);
    auto* platforms1 = Static("- Windows - DOS - HP Unix - Linux - Digital Unix - Solaris -",
                              "IDC_ABOUT_PLATFORMS1", Qt::AlignCenter, about);
    auto* platforms2 = Static("- SunOS - Java - Amiga - BeOS - Perl -", "IDC_ABOUT_PLATFORMS2",
                              Qt::AlignCenter, about);
    tip_ = Static(CAboutTicker::InitialTip(), "IDC_ABOUT_TIP", Qt::AlignCenter, about);
    tip_->setFrameShape(QFrame::Panel);
    tip_->setFrameShadow(QFrame::Sunken);
    tip_->setMargin(3);
    auto* aboutLayout = new QVBoxLayout(about);
    aboutLayout->setContentsMargins(10, 14, 10, 10);
    aboutLayout->setSpacing(6);
    aboutLayout->addWidget(marquee_, 0, Qt::AlignHCenter);
    aboutLayout->addSpacing(4);
    aboutLayout->addWidget(platforms1);
    aboutLayout->addWidget(platforms2);
    aboutLayout->addStretch();
    aboutLayout->addWidget(tip_, 0, Qt::AlignHCenter);

    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    left->addWidget(banner, 0, Qt::AlignHCenter);
    left->addWidget(version);
    left->addWidget(about, 1);

    // The right half: the contacts, the web site and the motto.
    auto* contacts = new QGroupBox(this);
    contacts->setObjectName("IDC_CONTACT_GROUP");
    // TRANSLATORS: two e-mail addresses follow this text.
    QString problems = QTr(
        "\r\n\r\nIf there should be any problems, please direct an email with a description to "
        "both addresses:");
    problems.replace("\r\n", "\n");
    auto* problemText =
        Static(problems.trimmed(), "IDC_ABOUT_PROBLEMS", Qt::AlignLeft | Qt::AlignTop, contacts);
    problemText->setWordWrap(true);
    auto* mail1 = Link(res::IDC_ABOUT_MAIL1, "IDC_ABOUT_MAIL1", contacts);
    auto* mail2 = Link(res::IDC_ABOUT_MAIL2, "IDC_ABOUT_MAIL2", contacts);
    auto* visit = Static(
        QTr("Please visit the Quiplark web page for cookie files, skins and updates of this free "
            "program."),
        "IDC_ABOUT_VISIT", Qt::AlignLeft | Qt::AlignTop, contacts);
    visit->setWordWrap(true);
    auto* web = Link(res::IDC_ABOUT_WEB, "IDC_ABOUT_WEB", contacts);
    auto* motto = Static(QTr("Humor wants to be free !"), "IDC_ABOUT_MOTTO", Qt::AlignCenter, contacts);
    auto* contactLayout = new QVBoxLayout(contacts);
    contactLayout->setContentsMargins(12, 12, 12, 12);
    contactLayout->setSpacing(6);
    contactLayout->addSpacing(6);  // where the text's two leading blank lines stood
    contactLayout->addWidget(problemText);
    contactLayout->addWidget(mail1, 0, Qt::AlignHCenter);
    contactLayout->addWidget(mail2, 0, Qt::AlignHCenter);
    contactLayout->addSpacing(8);
    contactLayout->addWidget(visit);
    contactLayout->addWidget(web, 0, Qt::AlignHCenter);
    contactLayout->addStretch();
    contactLayout->addWidget(motto);

    auto* ok = new QPushButton(QTr("&OK"), this);
    ok->setObjectName("IDOK");
    ok->setDefault(true);
    ok->setMinimumWidth(88);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* right = new QVBoxLayout;
    right->setSpacing(8);
    right->addWidget(contacts, 1);
    right->addWidget(ok, 0, Qt::AlignRight);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(12);
    outer->addLayout(left, 0);
    outer->addLayout(right, 1);

    ApplyControlFont(this);
    QFont mottoFont = motto->font();
    mottoFont.setItalic(true);
    motto->setFont(mottoFont);

    // The marquee and tip lines are as wide as their widest texts and fixed in size: the dialog
    // keeps its size as they change, and a new text repaints the line without laying the
    // dialog out again.
    const QFontMetrics metrics(marquee_->font());
    int widest = metrics.horizontalAdvance(QString::fromUtf8(CAboutTicker::InitialMarquee()));
    for (const std::string& s : CAboutTicker::Slogans())
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(s)));
    marquee_->setFixedSize(widest, marquee_->sizeHint().height());
    int tipWidest = metrics.horizontalAdvance(QString::fromUtf8(CAboutTicker::InitialTip()));
    for (const std::string& s : CAboutTicker::Tips())
        tipWidest = std::max(tipWidest, metrics.horizontalAdvance(QString::fromStdString(s)));
    tip_->setFixedSize(tipWidest + 2 * tip_->margin() + 12,
                       metrics.height() + 2 * tip_->margin() + 4);
    // As wide as the addresses need, or the motto (on one line) in a longer language.
    const int mottoWidth = QFontMetrics(mottoFont).horizontalAdvance(motto->text()) +
                           contactLayout->contentsMargins().left() +
                           contactLayout->contentsMargins().right() + 8;
    contacts->setFixedWidth(
        std::max({220, metrics.horizontalAdvance(kContactMail1) + 60, mottoWidth}));

    // The links: caption, then target, then colours (the visited colour a dark blue).
    const struct {
        CLinkText* link;
        QString caption, target;
    } links[] = {{mail1, kContactMail1, QString("mailto:") + kContactMail1},
                 {mail2, kContactMail2, QString("mailto:") + kContactMail2},
                 {web, QString::fromStdString(WebSiteShown()), kProductWebSite}};
    for (const auto& l : links) {
        l.link->setText(l.caption);
        l.link->TakeOver();
        l.link->SetTarget(l.target);
        l.link->SetColours(CLinkText::kLinkColour, kAboutVisited);
    }

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    FitWrappedLabels(this);
    ok->setFocus();
    adjustSize();
    PlaceDialog(this);
}

CAboutDlg::~CAboutDlg() {
    timer_.stop();
}

void CAboutDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!timer_.isActive()) timer_.start(kTickMs, this);
    if (greeted_) return;
    greeted_ = true;
    auto* notice = new CPopupText(kNoticeWidth, kNoticeHeight);
    notice->SetText(QTr(kThankYou));
    notice->SetDisplayTime(kNoticeSeconds);
    notice->Show();  // it frees itself once it has slid down
}

void CAboutDlg::hideEvent(QHideEvent* event) {
    timer_.stop();
    QDialog::hideEvent(event);
}

void CAboutDlg::done(int result) {
    timer_.stop();
    QDialog::done(result);
}

void CAboutDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_.timerId())
        Tick();
    else
        QDialog::timerEvent(event);
}

void CAboutDlg::Tick() {
    const CAboutTicker::Changes changes = ticker_.Tick();
    // Only what changed is set: a label repaints itself on every new text.
    if (changes.marquee) marquee_->setText(QString::fromStdString(ticker_.Marquee()));
    if (changes.tip) tip_->setText(QString::fromStdString(ticker_.Tip()));
}

}  // namespace qp
