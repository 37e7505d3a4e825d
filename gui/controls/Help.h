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

// The help page `page` ("index.html", "tray.html#breaks") in the user's language: for each of
// the user's languages (i18n::UiLanguages(), "de_DE" before "de"), help/<language>/<page> in the
// data folders, else the English help/<page>. The anchor after '#' is kept. Empty when not even
// the English page is there to be read.
QUrl FindHelpPage(const std::string& installFolder, const std::string& page = "index.html");

// Opens a help topic, the first one (index.html) unless told otherwise, in the user's language
// where it has been translated: in the user's web browser, or in the program's own help window
// (CHelpViewer) when no browser takes it. "Could not find the help file." when the page is
// missing or cannot be read.
void OpenHelp(const std::string& installFolder, IMessageBox& messages,
              const std::string& page = "index.html");

// The help window, while one is open.
CHelpViewer* OpenHelpViewer();

}  // namespace qp
