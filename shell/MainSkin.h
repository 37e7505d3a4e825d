// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <memory>

#include "engine/CookieEngine.h"
#include "skins/SkinPainter.h"

class QPlainTextEdit;

namespace qp {

class CHoverButton;

// Loads the skin named by the settings for the main window. `randomAllowed` lets
// RandomSkinAtStartup choose one. Null when the user cancelled the skin dialog that follows
// a failed load: the program then ends.
std::unique_ptr<LoadedSkin> LoadSkinForWindow(CCookieEngine& engine, bool randomAllowed);

// Gives each of the eleven buttons (in the skin's button order) its three pictures.
void ApplySkinToButtons(const LoadedSkin& skin, const std::array<CHoverButton*, 11>& buttons);
// Gives the cookie text its colours.
void ApplySkinToText(const LoadedSkin& skin, QPlainTextEdit* text);

}  // namespace qp
