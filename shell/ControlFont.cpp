// SPDX-License-Identifier: MIT
#include "shell/ControlFont.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

namespace qp {

namespace {

// Keeps one optional font for the whole process and converts between stored font descriptions and
// QFont. MakeControlFont fills the slot, with LargeFonts choosing the size; until it has run,
// ControlFont returns an empty optional and ApplyControlFont does nothing. The two conversion
// functions don't touch the slot.
std::optional<QFont>& Font() {
    static std::optional<QFont> font;
    return font;
}

}  // namespace

bool LargeFonts() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Rounding lets 119.6 count as 120, while 144 still gets the small size. Without a screen the
    // answer is false.
    return screen && qRound(screen->logicalDotsPerInch()) == 120;
}

void MakeControlFont() {
    QFont f("Tahoma");
    f.setPixelSize(LargeFonts() ? 13 : 11);
    f.setWeight(QFont::Normal);
    f.setStyleHint(QFont::SansSerif);
    Font() = f;
}

const std::optional<QFont>& ControlFont() { return Font(); }

void ApplyControlFont(QWidget* window) {
    if (!Font() || !window) return;
    window->setFont(*Font());
    // findChildren searches the whole tree below the window, but only as it stands now: controls
    // created later are not reached by this loop.
    for (QWidget* child : window->findChildren<QWidget*>()) child->setFont(*Font());
}

QFont FontFromStructure(const FontStructure& s) {
    QFont f(QString::fromLatin1(s.Face().c_str()));
    if (s.height < 0) {
        f.setPixelSize(-s.height);
    } else if (s.height > 0) {
        // A cell height includes the internal leading; the characters take about 80 % of it.
        f.setPixelSize(qMax(1, s.height * 4 / 5));
    }
    if (s.weight > 0) f.setWeight(static_cast<QFont::Weight>(qBound(100, static_cast<int>(s.weight), 900)));
    f.setItalic(s.italic != 0);
    f.setUnderline(s.underline != 0);
    f.setStrikeOut(s.strikeOut != 0);
    f.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    return f;
}

FontStructure StructureFromFont(const QFont& font) {
    FontStructure s;
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).ascent() + QFontMetrics(font).descent();
    s.height = -pixels;
    s.weight = font.weight();
    s.italic = font.italic() ? 1 : 0;
    s.underline = font.underline() ? 1 : 0;
    s.strikeOut = font.strikeOut() ? 1 : 0;
    s.SetFace(font.family().toLatin1().toStdString());
    return s;
}

}  // namespace qp
