// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QFont>
#include <QtMath>
#include <QWidget>

#include "core/shell/MainLayout.h"
#include "core/settings/Settings.h"
#include "core/platform/Translate.h"

class QPlainTextEdit;

// The one font every dialog gives its controls, the conversions between the stored font
// description and Qt fonts, and how the cookie font is measured for the main window.

namespace qp {

// Makes the control font (Tahoma at 11 pixels, 13 on a 120 dpi display); afterwards
// ApplyControlFont gives it to windows.
void MakeControlFont();
const std::optional<QFont>& ControlFont();
// Gives the control font, when it was made, to `window` and all its children.
void ApplyControlFont(QWidget* window);

// Dialog units of `font`, the measure dialog templates are laid out in: a quarter of the
// font's mean character width across, an eighth of its height down.
struct DialogUnits {
    double x, y;
    explicit DialogUnits(const QFont& font);
    int X(int du) const { return qRound(du * x); }
    int Y(int du) const { return qRound(du * y); }
};

// True when the primary screen has exactly 120 logical dots per inch.
bool LargeFonts();

// The largest pixel size a stored font description can ask for; larger (or absurd) heights
// from a hand-edited store are cut to it.
inline constexpr int kMaxFontPixels = 1000;

// Stored font description <-> Qt font. A negative height is the character height in pixels
// (the cell height less the internal leading), which is Qt's pixel size; a positive one is
// the cell height (ascent + descent), turned into the pixel size whose cell it is; 0 keeps
// the default size. StructureFromFont stores the pixel size the font resolves to on the
// screen, so a font chosen in points comes back at the same points.
QFont FontFromStructure(const FontStructure& f);
FontStructure StructureFromFont(const QFont& font);

// What the first start's font chooser says above its buttons (the chooser translates it).
inline constexpr const char* kFirstFontReason =
    TrNoop("Welcome to Quiplark! Choose the font your cookies are shown in: the window takes its "
           "size from it. You can change it later on the Appearance page of the configuration.");

// The font chooser ("Font - Quiplark") over `parent`, starting from `font`; on OK the chosen
// font goes into `font` and the result is true. Confirming the font it started from gives
// back the same description. A `reason` (an English text, shown translated) is shown above
// the buttons (object name "IDC_FONT_REASON").
bool ChooseCookieFont(FontStructure& font, QWidget* parent, const char* reason = nullptr);

// Makes `text` the main window's cookie text control: read-only, no frame, no scroll bars,
// no wrapping, no document margin.
void SetUpCookieText(QPlainTextEdit* text);
// The distance in pixels between two lines of `text` as the control lays them out.
int TextLinePitch(const QPlainTextEdit& text);
// The same for a cookie text control showing `font`.
int CookieLinePitch(const QFont& font);
// The font fit test for `font`: the sample sentence's width, the cookie text control's line
// pitch as the line height.
FontFit MeasureCookieFont(const QFont& font, const Rect& workArea);

}  // namespace qp
