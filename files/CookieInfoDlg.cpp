// SPDX-License-Identifier: MIT
#include "files/CookieInfoDlg.h"

#include <ctime>

#include <QBitmap>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>

#include "controls/Pictures.h"
#include "engine/CookieFormat.h"
#include "files/FileIds.h"
#include "platform/QtSeam.h"
#include "shell/ControlFont.h"

namespace qp {

namespace {

constexpr int kFieldWidth = 330;  // wide enough for a title of 49 characters

QLineEdit* MakeEdit(QWidget* parent, const char* name, bool readOnly) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    edit->setMinimumWidth(kFieldWidth);
    return edit;
}

QFormLayout* MakeFieldForm() {
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(6);
    return form;
}

}  // namespace

// `created` counts seconds since 1970 in UTC, while the text gives the local day: 86400 in a UTC
// zone with English names reads "Friday, January 02, 1970". The result is empty when the time
// cannot be converted or the text does not fit the buffer, as strftime then returns 0.
QString CreationDateText(std::uint32_t created) {
    const std::time_t t = static_cast<std::time_t>(created);
    std::tm local{};
    if (!::localtime_r(&t, &local)) return {};
    char text[128];
    const std::size_t n = std::strftime(text, sizeof text, "%A, %B %d, %Y", &local);
    return QString::fromLocal8Bit(text, static_cast<qsizetype>(n));
}

// Pixels of exactly cyan (0, 255, 255) become transparent; a shade even one step off stays
// visible. If the picture cannot be loaded, the label is returned empty, so callers can place it
// in a layout without a check.
QLabel* MakeCookieFilePicture(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName("IDC_PICTURE");
    const QImage image = LoadPicture(res::files::IDB_COOKIE_FILE);
    if (!image.isNull()) {
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(qRgb(0, 255, 255), Qt::MaskInColor)));
        label->setPixmap(pixmap);
    }
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return label;
}

// Builds all widgets first and calls Fill last, because Fill writes to every field and label
// created here. It may also ask about converting an old cookie file before the dialog is on
// screen.
CCookieInfoDlg::CCookieInfoDlg(CCookieEngine& engine, QWidget* parent) : QDialog(parent), engine_(engine) {
    setObjectName("IDD_COOKIE_INFO");
    setWindowTitle("Information about current cookie shown - Quiplark");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* info = new QGroupBox(" Cookie file info ", this);
    info->setObjectName("IDC_INFO_GROUP");
    // These four accept typing, but the text goes no further than the field: the next Fill
    // overwrites it from the file's header.
    title_ = MakeEdit(info, "IDC_TITLE", false);
    description_ = MakeEdit(info, "IDC_DESCRIPTION", false);
    version_ = MakeEdit(info, "IDC_VERSION", false);
    comment_ = MakeEdit(info, "IDC_COMMENT", false);
    fileName_ = MakeEdit(info, "IDC_FILE_NAME", true);
    created_ = MakeEdit(info, "IDC_CREATION_DATE", true);
    count_ = new QLabel(info);
    count_->setObjectName("IDC_COOKIE_COUNT");
    count_->setAlignment(Qt::AlignCenter);

    QFormLayout* form = MakeFieldForm();
    form->addRow("Title:", title_);
    form->addRow("Description:", description_);
    form->addRow("Version:", version_);
    form->addRow("Comment:", comment_);
    form->addRow("File name:", fileName_);
    form->addRow("Creation date:", created_);
    auto* infoLayout = new QVBoxLayout(info);
    infoLayout->setContentsMargins(12, 12, 12, 10);
    infoLayout->setSpacing(10);
    infoLayout->addLayout(form);
    infoLayout->addWidget(count_);

    auto* currentBox = new QGroupBox(this);
    currentBox->setObjectName("IDC_CURRENT_GROUP");
    current_ = new QLabel(currentBox);
    current_->setObjectName("IDC_CURRENT_COOKIE");
    current_->setAlignment(Qt::AlignCenter);
    auto* currentLayout = new QVBoxLayout(currentBox);
    currentLayout->setContentsMargins(12, 8, 12, 8);
    currentLayout->addWidget(current_);

    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("IDOK");
    ok->setDefault(true);
    ok->setAutoDefault(true);
    ok->setMinimumWidth(88);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Command 2, which Escape and the close box send too.
    auto* refresh = new QPushButton("&Refresh", this);
    refresh->setObjectName("IDCANCEL");
    refresh->setAutoDefault(false);
    // Hidden explicitly, so showing the dialog does not bring it up, and the button row keeps no
    // space for it.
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
    // Ties the window to its layout's size hint: the user cannot resize it, and it adapts by
    // itself when a label's text gets longer.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    ApplyControlFont(this);
    ok->setFocus();  // the dialog only reads: Enter closes it
    Fill();
}

// QDialog calls this for Escape and for the close box. Since the base method is not called, the
// dialog stays open and just reads the file again; OK is the way to close it.
void CCookieInfoDlg::reject() { Fill(); }

// Shows the header of the engine's current file. A header in the current format is displayed at
// once. One in the old format is offered for conversion and then read again from the disk, so the
// fields show what the converted file really holds. With any other format, or a conversion that is
// declined or fails, the fields keep their earlier contents, which are empty on the first call.
void CCookieInfoDlg::Fill() {
    const std::string path = engine_.currentPath;
    format::Header h;
    for (;;) {
        const format::HeaderStatus status = format::ReadHeader(path, h);
        if (status != format::HeaderStatus::Ok) engine_.FatalError(kFatalIdentify);
        if (h.format == format::kFormat && h.revision == format::kRevision) break;
        if (h.format != format::kOldFormat || h.revision != format::kOldRevision) return;
        // The conversion decides on the header the engine read last.
        engine_.formatNumber = h.format;
        engine_.formatRevision = h.revision;
        // Both checks are needed: ConvertCookieFile returns 0 when the user declines, but 1 even
        // when the new file could not be written. Without the second check a failed write would
        // lead back to the same old header and the same question.
        if (engine_.ConvertCookieFile(path) == 0 || !engine_.LastConversionSucceeded()) return;
    }
    count_->setText(QString::asprintf("No. of cookies: %ld", static_cast<long>(h.count)));
    // The engine counts cookies from zero, so number 0 is shown as #1.
    current_->setText(QString::asprintf("Currently showing cookie number #%ld",
                                        static_cast<long>(engine_.cookieNumber) + 1));
    title_->setText(FromCookieBytes(h.tag.title));
    description_->setText(FromCookieBytes(h.tag.description));
    version_->setText(FromCookieBytes(h.tag.version));
    comment_->setText(FromCookieBytes(h.tag.comment));
    created_->setText(CreationDateText(h.tag.created));
    // The path is in the system's own encoding, unlike the tag texts above, which go through
    // FromCookieBytes.
    fileName_->setText(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
    // Long texts are shown from their start.
    for (QLineEdit* edit : {title_, description_, version_, comment_, fileName_, created_}) edit->setCursorPosition(0);
}

}  // namespace qp
