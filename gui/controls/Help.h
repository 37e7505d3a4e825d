// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QUrl>

#include "core/platform/Seam.h"

namespace qp {

class CHelpViewer;

// Hands a help page to the user's web browser: true when a browser took it.
using HelpBrowser = std::function<bool(const QUrl& page)>;

// Whether the desktop names an installed program for HTML pages. Asks `xdg-mime query
// default text/html` (xdg-utils, the same tool that QDesktopServices starts pages with:
// xdg-open), which answers from the desktop's own associations; the answer counts when it
// names a .desktop file found in an applications folder of the XDG data folders. nullopt
// when xdg-mime is not there to ask (or does not answer within a few seconds).
std::optional<bool> HtmlHandlerRegistered();

// The program's browser: QDesktopServices::openUrl, unless the desktop names no program for
// HTML pages. xdg-open starts in the background and reports nothing back, so openUrl says
// true even where nothing can show the page; asking first is what tells the two apart.
bool OpenInWebBrowser(const QUrl& page);

// Puts `browser` in the place of OpenInWebBrowser (for tests); an empty one puts it back.
void SetHelpBrowser(HelpBrowser browser);

// Opens the first help topic, help/index.html in the install folder: in the user's web
// browser, or in the program's own help window (CHelpViewer) when no browser takes it.
// "Could not find the help file." when the page is missing or cannot be read.
void OpenHelp(const std::string& installFolder, IMessageBox& messages);

// The help window, while one is open.
CHelpViewer* OpenHelpViewer();

}  // namespace qp
