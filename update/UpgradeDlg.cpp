// SPDX-License-Identifier: MIT
#include "update/UpgradeDlg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGroupBox>
#include <QMouseEvent>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include "controls/Pictures.h"
#include "platform/QtSeam.h"
#include "res/resource.h"
#include "shell/ControlFont.h"
#include "update/UpdateCheck.h"
#include "update/UpdateIds.h"

namespace qp {

namespace {

// The dialog is 240 by 207 dialog units; its description 200 by 71. At the control font's
// dialog units (1.5 by 1.625 pixels) that is:
constexpr int kDialogWidth = 360;
// 207 units by 1.625 is 336.375, cut to 336, and the description's 71 units give 115.375, cut to
// 115. The widths come out whole: 240 by 1.5 is 360 and 200 by 1.5 is 300.
constexpr int kDialogHeight = 336;
constexpr int kDescriptionWidth = 300;
constexpr int kDescriptionHeight = 115;
const QColor kClickedColour(0, 0, 128);

QString FromReply(const std::string& line) {
    return FromCookieBytes(line);
}

}  // namespace

CUpgradeLink::CUpgradeLink(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The colour members already hold their defaults here, so a link is underlined and coloured
    // before SetLink or SetColours is called.
    Recolour();
}

// The visited flag is left as it was, so a label given a new target keeps its present colour until
// SetVisited or a click changes it.
void CUpgradeLink::SetLink(const QString& caption, const QString& target) {
    setText(caption);
    target_ = target;
    // Plain text: a target holding markup is shown as it is written.
    setToolTip(Qt::convertFromPlainText(target, Qt::WhiteSpaceNormal));
    // The click test uses rect(), so the label is shrunk or grown to its caption.
    adjustSize();
}

void CUpgradeLink::SetColours(const QColor& link, const QColor& visited) {
    link_ = link;
    visited_colour_ = visited;
    Recolour();
}

void CUpgradeLink::SetVisited(bool visited) {
    visited_ = visited;
    Recolour();
}

// Starts from the label's current palette and font and changes only the text colour and the
// underline, so the family and size set elsewhere survive. It can be run any number of times.
void CUpgradeLink::Recolour() {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, visited_ ? visited_colour_ : link_);
    setPalette(p);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    update();
}

void CUpgradeLink::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Qt sends the release to the label that took the press, even when the pointer has since moved
    // off it. Dragging away before letting go therefore cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // Only web and ftp addresses: a reply must not make us run or open anything else.
    if (!IsOpenableLink(target_.toStdString())) return;
    const bool ok = QDesktopServices::openUrl(QUrl(target_, QUrl::TolerantMode));
    // A failed open also clears the mark left by an earlier success. The flag is set before Opened
    // is emitted, so a slot that reads Visited() sees the new state.
    SetVisited(ok);
    if (!ok) QApplication::beep();
    emit Opened(ok);
}

CUpgradeDlg::CUpgradeDlg(QWidget* parent, const std::string& text) : QDialog(parent) {
    setObjectName("IDD_UPGRADE");
    setWindowTitle("Quiplark Upgrade Found...");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(kDialogWidth, kDialogHeight);

    auto* banner = new QLabel(this);
    banner->setObjectName("IDB_BANNER");
    banner->setPixmap(QPixmap::fromImage(LoadPicture(res::IDB_BANNER)));
    banner->setAlignment(Qt::AlignCenter);

    auto* group = new QGroupBox(" Upgrade Available ", this);
    group->setObjectName("IDC_UPGRADE_GROUP");
    auto* description = new QLabel(group);
    description->setObjectName("IDC_UPGRADE_TEXT");
    description->setTextFormat(Qt::PlainText);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The size is fixed, so a long description wraps at 300 pixels and does not stretch the
    // dialog.
    description->setFixedSize(kDescriptionWidth, kDescriptionHeight);
    auto* link1 = new CUpgradeLink(group);
    link1->setObjectName("IDC_UPGRADE_LINK1");
    auto* link2 = new CUpgradeLink(group);
    link2->setObjectName("IDC_UPGRADE_LINK2");

    auto* inner = new QVBoxLayout(group);
    inner->setContentsMargins(16, 14, 16, 12);
    inner->setSpacing(8);
    inner->addWidget(description, 0, Qt::AlignHCenter);
    inner->addWidget(link1, 0, Qt::AlignHCenter);
    inner->addWidget(link2, 0, Qt::AlignHCenter);
    inner->addStretch();

    auto* outer = new QVBoxLayout(this);
    // Side margins of 14 here and 16 in the group take 60 from the 360 pixel width, leaving the
    // description's 300, apart from any frame the group box adds.
    outer->setContentsMargins(14, 12, 14, 14);
    outer->setSpacing(10);
    outer->addWidget(banner, 0, Qt::AlignHCenter);
    outer->addWidget(group, 1);

    ApplyControlFont(this);
    // These captions stand until a parsed version file replaces them.
    link1->setText("file1");
    link2->setText("file2");

    const std::optional<VersionFile> file = ParseVersionFile(text);
    if (!file) return;
    showable_ = true;
    description->setText(FromReply(file->description));
    link1->SetLink(FromReply(file->caption1), FromReply(file->target1));
    link2->SetLink(FromReply(file->caption2), FromReply(file->target2));
    // SetColours runs Recolour again, which underlines whatever font ApplyControlFont left on the
    // links. It also replaces the class's default visited colour with kClickedColour.
    for (CUpgradeLink* link : {link1, link2}) link->SetColours(QColor(0, 0, 238), kClickedColour);
}

// Only this entry point tests showable_, so a caller using show() or open() must ask Showable()
// first.
int CUpgradeDlg::exec() {
    if (!showable_) return Rejected;
    return QDialog::exec();
}

}  // namespace qp
