// SPDX-License-Identifier: MIT
#include "shell/Help.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/FileSystem.h"

namespace qp {

// Looks for the page on disk first, so the desktop is asked to open it only when it exists; a
// missing page and a refused request both end in the same message.
void OpenHelp(const std::string& installFolder, IMessageBox& messages) {
    const std::string page = fs::Join(installFolder, "help/index.html");
    if (!fs::Exists(page) || !QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page))))
        messages.Show("Could not find the help file.", "Quiplark", MsgButtons::Ok, MsgIcon::None, true);
}

}  // namespace qp
