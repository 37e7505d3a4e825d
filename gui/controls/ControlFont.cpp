// SPDX-License-Identifier: MIT
#include "gui/controls/ControlFont.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QComboBox>
#include <QCoreApplication>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>

#include "gui/platform/Translate.h"

namespace qp {

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics fm(font);
    x = fm.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
        52.0 / 4.0;
    y = fm.height() / 8.0;
}

namespace {

std::optional<QFont>& Font() {
    static std::optional<QFont> font;
    return font;
}

// The pixel size of `font` whose ascent + descent is `cell`, from the font's own
// proportions measured at a large size.
int PixelSizeForCell(QFont font, std::int64_t cell) {
    constexpr int kReference = 256;
    font.setPixelSize(kReference);
    const QFontMetricsF m(font);
    const qreal reference = m.ascent() + m.descent();
    const qreal pixels = reference > 0 ? static_cast<qreal>(cell) * kReference / reference
                                       : static_cast<qreal>(cell);
    return static_cast<int>(std::clamp<qreal>(std::round(pixels), 1, kMaxFontPixels));
}

}  // namespace

bool LargeFonts() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && qRound(screen->logicalDotsPerInch()) == 120;
}

void MakeControlFont() {
    QFont f("Tahoma");
    f.setPixelSize(LargeFonts() ? 13 : 11);
    f.setWeight(QFont::Normal);
    f.setStyleHint(QFont::SansSerif);
    Font() = f;
}

const std::optional<QFont>& ControlFont() {
    return Font();
}

void ApplyControlFont(QWidget* window) {
    if (!Font() || !window) return;
    window->setFont(*Font());
    for (QWidget* child : window->findChildren<QWidget*>()) child->setFont(*Font());
}

QFont FontFromStructure(const FontStructure& s) {
    QFont f(QString::fromLatin1(s.Face().c_str()));
    f.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    if (s.weight > 0)
        f.setWeight(static_cast<QFont::Weight>(std::clamp(static_cast<int>(s.weight), 100, 900)));
    f.setItalic(s.italic != 0);
    f.setUnderline(s.underline != 0);
    f.setStrikeOut(s.strikeOut != 0);
    // 64 bits: the height of a hand-edited store may be INT32_MIN.
    const std::int64_t height = s.height;
    if (height < 0) {
        f.setPixelSize(static_cast<int>(std::min<std::int64_t>(-height, kMaxFontPixels)));
    } else if (height > 0) {
        f.setPixelSize(PixelSizeForCell(f, height));
    }
    return f;
}

FontStructure StructureFromFont(const QFont& font) {
    FontStructure s;
    // The pixel size the font resolves to is its character height; a font given in points
    // (as the font chooser gives it) resolves at the screen's resolution.
    s.height = -std::max(1, QFontInfo(font).pixelSize());
    s.weight = font.weight();
    s.italic = font.italic() ? 1 : 0;
    s.underline = font.underline() ? 1 : 0;
    s.strikeOut = font.strikeOut() ? 1 : 0;
    s.SetFace(font.family().toLatin1().toStdString());
    return s;
}

bool ChooseCookieFont(FontStructure& font, QWidget* parent, const char* reason) {
    bool ok = false;
    // Start from the family the font really resolves to ("Courier New" is usually a metric
    // twin such as Liberation Mono here), so the chooser shows it selected; the chooser
    // shows the pixel size in points at the screen's resolution.
    QFont initial = FontFromStructure(font);
    initial.setFamily(QFontInfo(initial).family());
    QFontDialog dialog(initial, parent);
    dialog.setWindowTitle(QTr("Font - Quiplark"));
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    // Face, style and size only: no effects and no writing system to choose.
    // The sample keeps the room the effects had beside it.
    QGroupBox* effects = nullptr;
    QGroupBox* sample = nullptr;
    // The boxes are known by their titles, in the language Qt's own translation gives them.
    const QString effectsTitle = QCoreApplication::translate("QFontDialog", "Effects").remove('&');
    const QString sampleTitle = QCoreApplication::translate("QFontDialog", "Sample").remove('&');
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) {
        const QString title = box->title().remove('&');
        if (title == effectsTitle) effects = box;
        if (title == sampleTitle) sample = box;
    }
    if (effects) {
        if (sample) sample->setMinimumHeight(effects->sizeHint().height());
        effects->hide();
    }
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (auto* combo = qobject_cast<QComboBox*>(label->buddy())) {
            label->hide();
            combo->hide();
        }
    }
    if (reason) {
        // Where the hidden effects were, beside the sample; else in the row above the
        // buttons, across the dialog.
        auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
        auto* why = new QLabel(QTr(reason), &dialog);
        why->setObjectName("IDC_FONT_REASON");
        why->setWordWrap(true);
        why->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        int row = 0, column = 0, rows = 1, columns = 1;
        const int at = grid && effects ? grid->indexOf(effects) : -1;
        if (at >= 0) {
            grid->getItemPosition(at, &row, &column, &rows, &columns);
            grid->addWidget(why, row, column, rows, columns);
        } else if (grid) {
            grid->addWidget(why, grid->rowCount() - 2, 0, 1, grid->columnCount());
        }
    }
    ok = dialog.exec() == QDialog::Accepted;
    if (ok) font = StructureFromFont(dialog.selectedFont());
    return ok;
}

void SetUpCookieText(QPlainTextEdit* text) {
    text->setReadOnly(true);
    text->setFrameStyle(QFrame::NoFrame);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->document()->setDocumentMargin(0);
}

int TextLinePitch(const QPlainTextEdit& text) {
    // The control stacks its blocks (one per line, as it does not wrap) by the height of each
    // block's bounding rectangle; that, not the font's rounded line spacing, is the pitch.
    const auto* layout =
        qobject_cast<const QPlainTextDocumentLayout*>(text.document()->documentLayout());
    const QTextBlock block = text.document()->firstBlock();
    qreal height = layout && block.isValid() ? layout->blockBoundingRect(block).height() : 0;
    if (height <= 0) height = QFontMetricsF(text.font()).lineSpacing();
    return std::max(1, static_cast<int>(std::ceil(height)));
}

int CookieLinePitch(const QFont& font) {
    QPlainTextEdit text;
    SetUpCookieText(&text);
    text.setFont(font);
    text.setPlainText(QString::fromLatin1(kHeightSample));
    return TextLinePitch(text);
}

FontFit MeasureCookieFont(const QFont& font, const Rect& workArea) {
    const QFontMetrics m(font);
    return MeasureFontFit(m.horizontalAdvance(QString::fromLatin1(kSampleSentence, kSampleLength)),
                          CookieLinePitch(font), workArea);
}

}  // namespace qp
