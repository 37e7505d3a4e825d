// SPDX-License-Identifier: MIT
#include "gui/controls/Help.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include "core/platform/FileSystem.h"
#include "core/platform/Layout.h"
#include "core/platform/Translate.h"
#include "gui/controls/HelpViewer.h"
#include "gui/platform/Translate.h"

namespace qp {

namespace {

// Finds a help page on disk in the user's language and shows it. OpenHelp turns the page name into
// a file URL, offers it to the browser function, and falls back to the program's own window when
// that returns false. Two function-local statics carry state between calls: the replacement
// browser, empty when none is set, and a guarded pointer to the help window, which turns null when
// the window is deleted.
constexpr int kAskMs = 3000;  // xdg-mime is a shell script; it answers at once or not at all

HelpBrowser& Browser() {
    static HelpBrowser browser;
    return browser;
}

QPointer<CHelpViewer>& Viewer() {
    static QPointer<CHelpViewer> viewer;
    return viewer;
}

// Shows `page` in the program's help window. The window belongs to the modal dialog that
// asked for help, if any, so that the dialog's modality does not lock it; a window left
// over from elsewhere would be locked, so it makes way.
void ShowInViewer(const QUrl& page) {
    QWidget* modal = QApplication::activeModalWidget();
    QPointer<CHelpViewer>& viewer = Viewer();
    if (viewer && viewer->parentWidget() != modal) {
        viewer->close();
        // The closed window is deleted only later, from the event loop, so the pointer is cleared
        // by hand; otherwise the test below would reuse the dying window.
        viewer = nullptr;
    }
    if (!viewer)
        viewer = new CHelpViewer(page, modal);
    else
        viewer->GoHome();
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

}  // namespace

std::optional<bool> HtmlHandlerRegistered() {
    const QString tool = QStandardPaths::findExecutable("xdg-mime");
    if (tool.isEmpty()) return std::nullopt;
    QProcess ask;
    ask.start(tool, {"query", "default", "text/html"});
    if (!ask.waitForFinished(kAskMs) || ask.exitStatus() != QProcess::NormalExit) {
        // Reached on a timeout, a crash or a failed start. The second wait lets the killed process
        // end before ask is destroyed, so the call can block for up to 3000 + 3000 ms.
        ask.kill();
        ask.waitForFinished(kAskMs);
        return std::nullopt;
    }
    // Only the first name counts: "a.desktop;b.desktop" gives "a.desktop".
    const QString desktopFile =
        QString::fromLocal8Bit(ask.readAllStandardOutput()).trimmed().section(';', 0, 0);
    if (ask.exitCode() != 0 || desktopFile.isEmpty()) return false;
    return !QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopFile).isEmpty();
}

bool OpenInWebBrowser(const QUrl& page) {
    // True only for a definite no; nullopt does not equal false, so an unknown answer still tries
    // the browser.
    if (HtmlHandlerRegistered() == false) return false;
    return QDesktopServices::openUrl(page);
}

void SetHelpBrowser(HelpBrowser browser) {
    Browser() = std::move(browser);
}

QUrl FindHelpPage(const std::string& installFolder, const std::string& page) {
    // For "tray.html#breaks" hash is 9, which gives the file "tray.html" and the anchor "breaks";
    // without '#' the whole string is the file.
    const std::size_t hash = page.find('#');
    const std::string file = page.substr(0, hash);
    const auto readable = [&](const std::string& relative) -> std::optional<QFileInfo> {
        const QFileInfo info(QString::fromStdString(layout::FindData(installFolder, relative)));
        if (info.isFile() && info.isReadable()) return info;
        return std::nullopt;
    };
    std::optional<QFileInfo> found;
    for (const std::string& language : i18n::UiLanguages())
        if ((found = readable("help/" + language + "/" + file))) break;
    if (!found) found = readable("help/" + file);
    if (!found) return {};
    QUrl url = QUrl::fromLocalFile(found->absoluteFilePath());
    // Set separately because fromLocalFile would take a '#' as part of the file name.
    if (hash != std::string::npos) url.setFragment(QString::fromStdString(page.substr(hash + 1)));
    return url;
}

void OpenHelp(const std::string& installFolder, IMessageBox& messages, const std::string& page) {
    const QUrl url = FindHelpPage(installFolder, page);
    if (url.isEmpty()) {
        messages.Show(Tr("Could not find the help file."), "Quiplark", MsgButtons::Ok,
                      MsgIcon::None, true);
        return;
    }
    const HelpBrowser& browser = Browser();
    if (browser ? browser(url) : OpenInWebBrowser(url)) return;
    ShowInViewer(url);
}

CHelpViewer* OpenHelpViewer() {
    return Viewer().data();
}

}  // namespace qp
