// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <memory>

#include "core/engine/CookieEngine.h"
#include "core/skins/SkinLoader.h"
#include "gui/skins/SkinPainter.h"

class QPlainTextEdit;

namespace qp {

class CHoverButton;

// Loads the skin named by the settings for the main window as `flags` say, with `chooser`
// as the skin dialog. A name chosen in the dialog is saved with all settings to `store`
// (when there is one) once its skin has loaded.
SkinLoadResult LoadSkinForWindow(CCookieEngine& engine, SkinLoadFlags flags, const SkinChooser& chooser,
                                 ISettingsStore* store);

// Gives each of the eleven buttons (in the skin's button order) its three pictures.
void ApplySkinToButtons(const LoadedSkin& skin, const std::array<CHoverButton*, 11>& buttons);
// Gives the cookie text its colours.
void ApplySkinToText(const LoadedSkin& skin, QPlainTextEdit* text);

}  // namespace qp
