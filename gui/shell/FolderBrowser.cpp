// SPDX-License-Identifier: MIT
#include "gui/shell/FolderBrowser.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>

namespace qp {

// Runs a modal folder dialog and stores the pick in result as a clean absolute path. A cancelled
// dialog or a pick that is not an existing folder returns false and leaves result unchanged.
bool CFolderBrowser::Browse(QWidget* owner) {
    QFileDialog dialog(owner, caption);
    dialog.setObjectName("IDD_FOLDER_BROWSER");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // The prompt label is added to the dialog's own layout, which a native dialog would not
    // display.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Trailing separators are cut down to one character at least: "/home/" becomes "/home", while
    // "/" stays the file system's root.
    QString start = initial;
    while (start.size() > 1 && (start.endsWith('/') || start.endsWith('\\'))) start.chop(1);
    if (start.isEmpty()) start = root.isEmpty() ? QDir::homePath() : root;
    dialog.setDirectory(start);
    if (!prompt.isEmpty()) {
        if (auto* grid = dialog.layout()) {
            auto* label = new QLabel(prompt, &dialog);
            label->setObjectName("IDC_BROWSE_PROMPT");
            label->setWordWrap(true);
            if (auto* box = qobject_cast<QBoxLayout*>(grid)) box->insertWidget(0, label);
            else if (auto* g = qobject_cast<QGridLayout*>(grid)) g->addWidget(label, g->rowCount(), 0, 1, g->columnCount());
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QString chosen = dialog.selectedFiles().first();
    if (!QFileInfo(chosen).isDir()) return false;
    result = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    return true;
}

}  // namespace qp
