// SPDX-License-Identifier: MIT
#include "gui/config/SignaturesPage.h"

#include <algorithm>
#include <cstdlib>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/config/ConfigDlg.h"
#include "gui/controls/IconButton.h"
#include "gui/platform/QtSeam.h"
#include "gui/controls/ControlFont.h"
#include "gui/platform/Translate.h"

namespace qp {

namespace {

namespace ids = res::signatures;

constexpr int kMinutesDigitsRead = 63;

QCheckBox* MakeCheck(QWidget* parent, const QString& caption, const char* name,
                     const QString& tip) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    c->setToolTip(tip);
    return c;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& tip) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setToolTip(tip);
    return e;
}

void Flip(std::uint8_t& flag) {
    flag = static_cast<std::uint8_t>((flag + 1) % 2);
}

// A path as the file system takes it, and back.
std::string PathBytes(const QString& text, std::size_t maxBytes) {
    QByteArray bytes = QFile::encodeName(text);
    std::string out(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (out.size() > maxBytes) {
        std::size_t cut = maxBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}
QString PathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

std::string SettingTextBytes(const QString& text, std::size_t maxBytes) {
    std::string bytes = ToCookieBytes(text);
    // ToCookieBytes writes '?' for characters the code page lacks; such a text goes as UTF-8.
    const bool lossless = FromCookieBytes(bytes) == text;
    if (!lossless) bytes = text.toStdString();
    if (bytes.size() <= maxBytes) return bytes;
    std::size_t cut = maxBytes;
    if (!lossless)
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    bytes.resize(cut);
    return bytes;
}

CSignaturesPage::CSignaturesPage(CCookieEngine& engine, ISignatureView* view, QWidget* parent)
    : CConfigPage(parent), engine_(engine), view_(view) {
    setObjectName("IDD_SIGNATURES");
    setWindowTitle(page::Padded(QTr("Signatures"), 2));
    BuildControls();
}

CSignaturesPage::~CSignaturesPage() { EndIfStarted(); }

void CSignaturesPage::BuildControls() {
    // TRANSLATORS: a check box followed by a number field and "minute(s)": "Generate new
    // signature every [5] minute(s)".
    regularly_ = MakeCheck(this, QTr("Generate new signature every"), "IDC_SIGNATURES_REGULARLY",
                           QTr("Select this to get fresh mail signatures."));
    minutes_ = MakeEdit(this, "IDC_SIGNATURE_MINUTES",
                        QTr("Selec the interval here in minutes. Use the up and down buttons."));
    minutes_->setAlignment(Qt::AlignRight);
    minutes_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), minutes_));
    minutes_->setFixedWidth(minutes_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) +
                            12);

    // The up-down control beside the interval: two small arrow buttons, one above the other.
    auto* spin = new QWidget(this);
    spin->setObjectName("IDC_SIGNATURE_SPIN");
    auto* spinLayout = new QVBoxLayout(spin);
    spinLayout->setContentsMargins(0, 0, 0, 0);
    spinLayout->setSpacing(0);
    up_ = new QToolButton(spin);
    up_->setObjectName("IDC_SIGNATURE_SPIN_UP");
    up_->setAccessibleName(QTr("One minute more"));
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(spin);
    down_->setObjectName("IDC_SIGNATURE_SPIN_DOWN");
    down_->setAccessibleName(QTr("One minute less"));
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
        b->setFocusPolicy(Qt::NoFocus);
        spinLayout->addWidget(b);
    }
    connect(up_, &QToolButton::clicked, this, [this] { StepMinutes(1); });
    connect(down_, &QToolButton::clicked, this, [this] { StepMinutes(-1); });
    // English says "minute(s)" for every number.
    QLabel* minutesLabel = page::MakeUnitLabel(this, minutes_, [](std::int64_t n) {
        // TRANSLATORS: after the number field of "Generate new signature every [5] minute(s)".
        return QTrN("minute(s)", "minute(s)", n);
    });

    onStartup_ =
        MakeCheck(this, QTr("Make a new signature on startup"), "IDC_SIGNATURE_ON_STARTUP",
                  QTr("Want to make a new signature on startup only? This is the one."));
    madeBy_ = MakeCheck(this, QTr("\"Made by Quiplark\" enabled"), "IDC_SIGNATURE_MADE_BY",
                        QTr("Want to append each signature with \"Made By Quiplark\" ?"));
    makeNow_ = new CIconButton(QTr("Make Now"), this);
    makeNow_->setObjectName("IDC_MAKE_NOW");
    makeNow_->SetUpStandard(ids::IDB_MAKE_NOW);
    makeNow_->setToolTip(QTr("Come with a fine cookie in my signature right now!"));
    makeNow_->setAutoDefault(false);
    makeNow_->setMinimumWidth(96);

    auto* line = new QFrame(this);
    line->setObjectName("IDC_SIGNATURE_LINE");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* group = new QGroupBox(page::Padded(QTr("Format and paths"), 1), this);
    group->setObjectName("IDC_SIGNATURE_GROUP");
    file_ = MakeEdit(group, "IDC_SIGNATURE_FILE",
                     QTr("This is the file path of the generated signatures."));
    browse_ = new CIconButton("", group);
    browse_->setObjectName("IDC_BROWSE_SIGNATURE");
    browse_->SetUpStandard(ids::IDB_BROWSE);
    browse_->setToolTip(QTr("Click here to browse to a target signature file."));
    browse_->setAutoDefault(false);
    browse_->setFixedSize(24, 22);
    format_ = new QComboBox(group);
    format_->setObjectName("IDC_SIGNATURE_FORMAT");
    format_->setToolTip(QTr("Select the format of the signature to generate."));
    // In the order of the stored format number.
    format_->addItems({QTr("Plain Text (.txt)"), QTr("Rich Text Format (.rtf)"),
                       QTr("HTML Format (.htm)"), QTr("Fancy Text (.txt)")});
    bottomText_ = MakeCheck(
        group, QTr("Personal text after cookie"), "IDC_BOTTOM_TEXT",
        QTr("Enable this option to move the two personal lines to the bottom after cookie."));
    personal1_ =
        MakeEdit(group, "IDC_PERSONAL1",
                 QTr("Enter the first line of your personal signature prepends the cookie."));
    personal2_ =
        MakeEdit(group, "IDC_PERSONAL2",
                 QTr("Enter the second line of your personal signature prepends the cookie."));
    for (QLineEdit* e : {file_, personal1_, personal2_}) e->setMaxLength(kTextLimit);
    // Names for a screen reader where the labels do not say enough.
    minutes_->setAccessibleName(QTr("Minutes between new signatures"));
    file_->setAccessibleName(QTr("Signature file location"));
    browse_->setAccessibleName(QTr("Browse for the signature file"));
    personal1_->setAccessibleName(QTr("First personal line"));
    personal2_->setAccessibleName(QTr("Second personal line"));

    auto* locationLabel = new QLabel(QTr("Location:"), group);
    auto* formatLabel = new QLabel(QTr("Format:"), group);
    // TRANSLATORS: before the two fields of the personal lines of a signature.
    auto* personalLabel = new QLabel(QTr("Personal:"), group);
    locationLabel->setBuddy(file_);
    formatLabel->setBuddy(format_);
    personalLabel->setBuddy(personal1_);

    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(6);
    grid->addWidget(locationLabel, 0, 0);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse_);
    grid->addLayout(fileRow, 0, 1, 1, 2);
    grid->addWidget(formatLabel, 1, 0);
    grid->addWidget(format_, 1, 1);
    grid->addWidget(personalLabel, 2, 0);
    grid->addWidget(personal1_, 2, 1);
    grid->addWidget(personal2_, 2, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    auto* timing = new QGridLayout;
    auto* everyRow = new QHBoxLayout;
    everyRow->setSpacing(4);
    everyRow->addWidget(regularly_);
    everyRow->addWidget(minutes_);
    everyRow->addWidget(spin);
    everyRow->addWidget(minutesLabel);
    everyRow->addStretch(1);
    timing->addLayout(everyRow, 0, 0);
    timing->addWidget(onStartup_, 1, 0);
    timing->addWidget(madeBy_, 2, 0);
    timing->addWidget(makeNow_, 2, 1, Qt::AlignRight | Qt::AlignBottom);
    timing->addWidget(bottomText_, 3, 0);
    timing->setColumnStretch(0, 1);

    page::SetTabOrder({regularly_, minutes_, onStartup_, madeBy_, makeNow_, bottomText_, file_,
                       browse_, format_, personal1_, personal2_});

    auto* page = new QVBoxLayout(this);
    page->addLayout(timing);
    page->addWidget(line);
    page->addWidget(group);
    page->addStretch(1);

    connect(regularly_, &QCheckBox::clicked, this,
            [this] { Flip(engine_.settings.SignaturesRegularly); });
    connect(onStartup_, &QCheckBox::clicked, this,
            [this] { Flip(engine_.settings.SignatureOnStartup); });
    connect(madeBy_, &QCheckBox::clicked, this,
            [this] { Flip(engine_.settings.SignatureSignMadeBy); });
    connect(bottomText_, &QCheckBox::clicked, this, [this] {
        Flip(engine_.settings.SignatureBottomText);
        // The templates hold the order; the next signature makes them anew in the new one.
        DeleteSignatureTemplates(engine_.installFolder);
    });
    connect(makeNow_, &QPushButton::clicked, this, &CSignaturesPage::OnMakeNow);
    connect(browse_, &QPushButton::clicked, this, &CSignaturesPage::OnBrowse);
}

void CSignaturesPage::PageStart() {
    ApplyControlFont(this);
    Settings& s = engine_.settings;
    // The boxes show their bytes; the format list is filled before it is listened to, so
    // showing the stored format changes no path.
    disconnect(format_, nullptr, this, nullptr);
    regularly_->setChecked(s.SignaturesRegularly != 0);
    onStartup_->setChecked(s.SignatureOnStartup != 0);
    madeBy_->setChecked(s.SignatureSignMadeBy != 0);
    bottomText_->setChecked(s.SignatureBottomText != 0);
    if (s.SignatureMinutesMakeNew <= 0) s.SignatureMinutesMakeNew = 1;
    minutes_->setText(QString::number(s.SignatureMinutesMakeNew));
    file_->setText(PathText(s.SignatureDumpFilename.str()));
    personal1_->setText(FromCookieBytes(s.SignaturePersonal1.str()));
    personal2_->setText(FromCookieBytes(s.SignaturePersonal2.str()));
    // Long texts show from their beginning.
    for (QLineEdit* e : {file_, personal1_, personal2_}) e->setCursorPosition(0);
    format_->setCurrentIndex(s.SignatureDumpFormat < format_->count() ? s.SignatureDumpFormat : -1);
    connect(format_, &QComboBox::currentIndexChanged, this, &CSignaturesPage::OnFormatChanged);
}

void CSignaturesPage::PageEnd() {
    ReadFields();
}

void CSignaturesPage::ReadFields() {
    Settings& s = engine_.settings;
    const QString minutes = minutes_->text().left(kMinutesDigitsRead);
    if (!minutes.isEmpty()) {
        // Digits only; a number too large for the field counts as the largest.
        bool ok = false;
        const long long n = minutes.toLongLong(&ok);
        s.SignatureMinutesMakeNew =
            static_cast<std::int32_t>(std::clamp<long long>(ok ? n : INT32_MAX, 1, INT32_MAX));
    }
    if (format_->currentIndex() >= 0)
        s.SignatureDumpFormat = static_cast<std::uint8_t>(format_->currentIndex());
    if (!file_->text().isEmpty()) s.SignatureDumpFilename.set(PathBytes(file_->text(), 1023));
    s.SignaturePersonal1.set(SettingTextBytes(personal1_->text(), 1023));
    s.SignaturePersonal2.set(SettingTextBytes(personal2_->text(), 1023));
}

void CSignaturesPage::StepMinutes(int delta) {
    // The up-down keeps to its range whatever was typed.
    const int now = std::clamp(minutes_->text().left(9).toInt(), 1, kMinutesUpDownMax);
    minutes_->setText(QString::number(std::clamp(now + delta, 1, kMinutesUpDownMax)));
}

void CSignaturesPage::OnFormatChanged(int index) {
    const QString path = file_->text();
    if (path.isEmpty() || index < 0) return;
    const std::string bytes = PathBytes(path, static_cast<std::size_t>(kTextLimit) * 4);
    const std::string adjusted = AdjustSignatureExtension(bytes, index);
    if (adjusted != bytes) file_->setText(PathText(adjusted));
}

void CSignaturesPage::OnBrowse() {
    IFileDialogs* files = engine_.seam().files;
    if (!files) return;
    // The file chooser's filter: its entries' names with their patterns, each followed by the
    // patterns it takes, parted by '|'. Only the names are translated.
    // TRANSLATORS: names of entries in the file chooser's list of file types.
    const std::string filter = std::string(Tr("All signature files")) + " (*.*)|*.*|" +
                               Tr("All Files") + "(*.*)|*.*||";
    if (auto chosen = files->OpenFile("*.*", filter)) file_->setText(PathText(*chosen));
}

void CSignaturesPage::OnMakeNow() {
    ReadFields();
    MakeSignature(engine_, view_);
}

}  // namespace qp
