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
#include "gui/controls/HelpViewer.h"

namespace qp {

namespace {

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
        ask.kill();
        ask.waitForFinished(kAskMs);
        return std::nullopt;
    }
    const QString desktopFile =
        QString::fromLocal8Bit(ask.readAllStandardOutput()).trimmed().section(';', 0, 0);
    if (ask.exitCode() != 0 || desktopFile.isEmpty()) return false;
    return !QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopFile).isEmpty();
}

bool OpenInWebBrowser(const QUrl& page) {
    if (HtmlHandlerRegistered() == false) return false;
    return QDesktopServices::openUrl(page);
}

void SetHelpBrowser(HelpBrowser browser) {
    Browser() = std::move(browser);
}

void OpenHelp(const std::string& installFolder, IMessageBox& messages) {
    const QFileInfo page(
        QString::fromStdString(layout::FindData(installFolder, "help/index.html")));
    if (!page.isFile() || !page.isReadable()) {
        messages.Show("Could not find the help file.", "Quiplark", MsgButtons::Ok, MsgIcon::None, true);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(page.absoluteFilePath());
    const HelpBrowser& browser = Browser();
    if (browser ? browser(url) : OpenInWebBrowser(url)) return;
    ShowInViewer(url);
}

CHelpViewer* OpenHelpViewer() {
    return Viewer().data();
}

}  // namespace qp
