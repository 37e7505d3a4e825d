// SPDX-License-Identifier: MIT
#include "gui/update/UpgradeDlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/controls/LinkText.h"
#include "gui/controls/Pictures.h"
#include "gui/platform/QtSeam.h"
#include "gui/platform/Translate.h"
#include "res/resource.h"
#include "gui/controls/ControlFont.h"
#include "core/update/UpdateCheck.h"
#include "res/UpdateIds.h"

namespace qp {

namespace {

// The dialog is 240 by 207 dialog units; its description 200 by 71. At the control font's
// dialog units (1.5 by 1.625 pixels) that is:
constexpr int kDialogWidth = 360;
constexpr int kDialogHeight = 336;
constexpr int kDescriptionWidth = 300;
constexpr int kDescriptionHeight = 115;
const QColor kClickedColour(0, 0, 128);

QString FromReply(const std::string& line) {
    // Each text taken from the version file passes through here, descriptions, captions and
    // targets alike, so they are all decoded in the same way.
    return FromCookieBytes(line);
}

// Both links of the dialog are made here, so each has its filter before it is given a target. A
// link added later should come from here too. The link belongs to `parent`, which deletes it.
CLinkText* Link(const char* name, const QString& caption, QWidget* parent) {
    auto* link = new CLinkText(caption, parent);
    link->setObjectName(name);
    link->setAlignment(Qt::AlignCenter);
    // Web and ftp addresses only: a reply must not make us open a mail, a file or a script.
    link->SetTargetFilter(
        [](const QString& target) { return IsOpenableLink(target.toStdString()); });
    return link;
}

}  // namespace

CUpgradeDlg::CUpgradeDlg(QWidget* parent, const std::string& text) : QDialog(parent) {
    setObjectName("IDD_UPGRADE");
    setWindowTitle(QTr("Quiplark Upgrade Found..."));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(kDialogWidth, kDialogHeight);

    auto* banner = new QLabel(this);
    banner->setObjectName("IDB_BANNER");
    banner->setPixmap(QPixmap::fromImage(LoadPicture(res::IDB_BANNER)));
    banner->setAlignment(Qt::AlignCenter);

    auto* group =
        new QGroupBox(QLatin1Char(' ') + QTr("Upgrade Available") + QLatin1Char(' '), this);
    group->setObjectName("IDC_UPGRADE_GROUP");
    auto* description = new QLabel(group);
    description->setObjectName("IDC_UPGRADE_TEXT");
    // The text comes from the server. Left to itself a QLabel guesses the format and would render
    // markup found in it; plain text shows it as written.
    description->setTextFormat(Qt::PlainText);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A fixed size keeps a long description from pushing the links out of the dialog, whose own
    // size is fixed too. Text beyond it is cut off.
    description->setFixedSize(kDescriptionWidth, kDescriptionHeight);
    // The two captions only hold the place until the version file has been parsed; the file's
    // captions replace them below.
    CLinkText* link1 = Link("IDC_UPGRADE_LINK1", "file1", group);
    CLinkText* link2 = Link("IDC_UPGRADE_LINK2", "file2", group);

    auto* inner = new QVBoxLayout(group);
    inner->setContentsMargins(16, 14, 16, 12);
    inner->setSpacing(8);
    inner->addWidget(description, 0, Qt::AlignHCenter);
    inner->addWidget(link1, 0, Qt::AlignHCenter);
    inner->addWidget(link2, 0, Qt::AlignHCenter);
    inner->addStretch();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 12, 14, 14);
    outer->setSpacing(10);
    outer->addWidget(banner, 0, Qt::AlignHCenter);
    outer->addWidget(group, 1);

    ApplyControlFont(this);
    for (CLinkText* link : {link1, link2}) link->TakeOver();

    const std::optional<VersionFile> file = ParseVersionFile(text);
    // The widgets exist but still hold their placeholders. `showable_` stays false, which keeps
    // exec() from showing them.
    if (!file) return;
    showable_ = true;
    description->setText(FromReply(file->description));
    // Caption first, then the target: setting the target fits the link to its caption.
    link1->setText(FromReply(file->caption1));
    link1->SetTarget(FromReply(file->target1));
    link2->setText(FromReply(file->caption2));
    link2->SetTarget(FromReply(file->target2));
    for (CLinkText* link : {link1, link2}) link->SetColours(CLinkText::kLinkColour, kClickedColour);
}

// Only exec() makes this test. A caller that uses show() or open() has to ask Showable() first.
int CUpgradeDlg::exec() {
    if (!showable_) return Rejected;
    return QDialog::exec();
}

}  // namespace qp
