// SPDX-License-Identifier: MIT
#include "shell/MainSkin.h"

#include <QPlainTextEdit>

#include "controls/HoverButton.h"
#include "shell/RegistryKey.h"

namespace qp {

// Loads a skin and hands it to the main window's buttons and cookie text. Settings that the loader
// marks as changed are stored before the skin is returned, and the caller owns the result.
std::unique_ptr<LoadedSkin> LoadSkinForWindow(CCookieEngine& engine, bool randomAllowed) {
    SkinLoadFlags flags;
    flags.allowRandom = randomAllowed;
    SkinLoadResult result = LoadSkin(engine, flags);
    if (result.outcome != SkinLoadOutcome::Loaded || !result.skin) return nullptr;
    if (result.saveSettings) {
        CRegistryKey store;
        SaveSettings(engine.settings, store);
    }
    return std::make_unique<LoadedSkin>(std::move(*result.skin));
}

void ApplySkinToButtons(const LoadedSkin& skin, const std::array<CHoverButton*, 11>& buttons) {
    const auto pixmaps = ButtonPixmaps(skin);
    // Buttons and pictures are paired by index, so a null button is skipped without shifting the
    // ones after it.
    for (std::size_t i = 0; i < buttons.size() && i < pixmaps.size(); ++i) {
        if (!buttons[i]) continue;
        buttons[i]->ReplacePictures(pixmaps[i].normal.toImage(), pixmaps[i].hover.toImage(),
                                    pixmaps[i].pressed.toImage());
    }
}

void ApplySkinToText(const LoadedSkin& skin, QPlainTextEdit* text) {
    if (!text) return;
    ApplySkinTextColors(*text, skin);
    // The viewport is a separate widget on which the text is drawn, so it needs the colours as
    // well as the frame around it.
    ApplySkinTextColors(*text->viewport(), skin);
}

}  // namespace qp
