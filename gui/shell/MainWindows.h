// SPDX-License-Identifier: MIT
#pragma once

#include "core/engine/CookieEngine.h"

class QWidget;

namespace qp {

// Runs the Composer over `parent`; `firstStart` shows its Quit! button, which ends the
// program. Always-on-top is dropped while it runs. True when the Composer was closed
// normally.
bool RunComposer(CCookieEngine& engine, QWidget* parent, bool firstStart);

// Runs the cookie information dialog over `parent`.
void RunCookieInfo(CCookieEngine& engine, QWidget* parent);

}  // namespace qp
