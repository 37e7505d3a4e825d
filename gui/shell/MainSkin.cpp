// SPDX-License-Identifier: MIT
#include "gui/shell/MainSkin.h"

#include <QPlainTextEdit>

#include "gui/controls/HoverButton.h"

namespace qp {

// Loads a skin through the engine and puts its pictures and text colours on the window's widgets.
// The apply functions take the skin that a successful load returns in its result.
SkinLoadResult LoadSkinForWindow(CCookieEngine& engine, SkinLoadFlags flags, const SkinChooser& chooser,
                                 ISettingsStore* store) {
    SkinLoadHooks hooks;
    hooks.chooseSkin = chooser;
    SkinLoadResult result = LoadSkin(engine, flags, hooks);
    // A null store skips only the saving; the caller still gets the result.
    if (result.outcome == SkinLoadOutcome::Loaded && result.skin && result.saveSettings && store)
        SaveSettings(engine.settings, *store);
    return result;
}

void ApplySkinToButtons(const LoadedSkin& skin, const std::array<CHoverButton*, 11>& buttons) {
    const auto pixmaps = ButtonPixmaps(skin);
    // Buttons and picture sets pair by index, so both must keep the same order; a null button
    // leaves its set unused.
    for (std::size_t i = 0; i < buttons.size() && i < pixmaps.size(); ++i) {
        if (!buttons[i]) continue;
        buttons[i]->ReplacePictures(pixmaps[i].normal.toImage(), pixmaps[i].hover.toImage(),
                                    pixmaps[i].pressed.toImage());
    }
}

void ApplySkinToText(const LoadedSkin& skin, QPlainTextEdit* text) {
    if (!text) return;
    ApplySkinTextColors(*text, skin);
    // The viewport is a separate child widget on which the text is painted, so it gets the colours
    // too.
    ApplySkinTextColors(*text->viewport(), skin);
}

}  // namespace qp
