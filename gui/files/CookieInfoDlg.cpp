// SPDX-License-Identifier: MIT
#include "gui/files/CookieInfoDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/controls/ControlFont.h"
#include "gui/platform/Translate.h"

namespace qp {

namespace {

// Builds a fixed-size window once, then copies the engine's current state into it on each fill.
// The constructor creates the widgets and ends by calling Fill, which reads the file's header from
// disk, has the engine convert an old file if necessary, and only then writes to the widgets.
// Escape and the close box reach Fill again through reject, while OK goes through accept.
constexpr int kFieldWidth = 330;  // wide enough for a title of 49 characters

}  // namespace

CCookieInfoDlg::CCookieInfoDlg(CCookieEngine& engine, QWidget* parent) : QDialog(parent), engine_(engine) {
    setObjectName("IDD_COOKIE_INFO");
    setWindowTitle(QTr("Information about current cookie shown - Quiplark"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* info = new QGroupBox(QTr(" Cookie file info "), this);
    info->setObjectName("IDC_INFO_GROUP");
    fields_ = TagInfoFields::Make(info, kFieldWidth);
    auto* infoLayout = new QVBoxLayout(info);
    infoLayout->setContentsMargins(12, 12, 12, 10);
    infoLayout->setSpacing(10);
    infoLayout->addLayout(fields_.form);
    infoLayout->addWidget(fields_.count);

    auto* currentBox = new QGroupBox(this);
    currentBox->setObjectName("IDC_CURRENT_GROUP");
    current_ = new QLabel(currentBox);
    current_->setObjectName("IDC_CURRENT_COOKIE");
    current_->setAlignment(Qt::AlignCenter);
    auto* currentLayout = new QVBoxLayout(currentBox);
    currentLayout->setContentsMargins(12, 8, 12, 8);
    currentLayout->addWidget(current_);

    auto* ok = new QPushButton(QTr("&OK"), this);
    ok->setObjectName("IDOK");
    ok->setDefault(true);
    ok->setAutoDefault(true);
    ok->setMinimumWidth(88);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Command 2, which Escape and the close box send too.
    auto* refresh = new QPushButton(QTr("&Refresh"), this);
    refresh->setObjectName("IDCANCEL");
    // Keeps Enter from pressing this button when it has the focus.
    refresh->setAutoDefault(false);
    refresh->hide();
    connect(refresh, &QPushButton::clicked, this, &CCookieInfoDlg::Fill);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(refresh);
    buttons->addWidget(ok);

    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    right->addWidget(info);
    right->addWidget(currentBox);
    right->addLayout(buttons);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(14, 14, 14, 14);
    outer->setSpacing(14);
    outer->addWidget(MakeCookieFilePicture(this), 0, Qt::AlignTop);
    outer->addLayout(right, 1);
    // The window follows its layout's size hint, so it resizes itself when a refill changes the
    // texts, and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    ApplyControlFont(this);
    ok->setFocus();  // the dialog only reads: Enter closes it
    Fill();
}

// The base reject is deliberately not called: it would hide the dialog and end exec().
void CCookieInfoDlg::reject() { Fill(); }

void CCookieInfoDlg::Fill() {
    const std::string path = engine_.current.currentPath;
    format::Header h;
    // A second pass happens only after a successful conversion: the header is read again from the
    // same path and must now carry the current format to leave the loop.
    for (;;) {
        const format::HeaderStatus status = format::ReadHeader(path, h);
        if (status != format::HeaderStatus::Ok) engine_.FatalError(kFatalIdentify);
        if (h.format == format::kFormat && h.revision == format::kRevision) break;
        // Returning here leaves the widgets untouched; on the constructor's first fill that means
        // the current cookie label stays blank.
        if (h.format != format::kOldFormat || h.revision != format::kOldRevision) return;
        // The conversion decides on the header the engine read last.
        engine_.current.formatNumber = h.format;
        engine_.current.formatRevision = h.revision;
        if (engine_.ConvertCookieFile(path) == 0 || !engine_.LastConversionSucceeded()) return;
    }
    fields_.Show(h, path);
    // cookieNumber counts from zero, so 0 is shown as #1.
    current_->setText(QTr("Currently showing cookie number #%1")
                          .arg(static_cast<long>(engine_.current.cookieNumber) + 1));
}

}  // namespace qp
