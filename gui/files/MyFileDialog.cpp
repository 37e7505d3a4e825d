// SPDX-License-Identifier: MIT
#include "gui/files/MyFileDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QStringList>

#include "gui/platform/QtSeam.h"

namespace qp {

namespace {

std::optional<std::string> Run(QWidget* parent, bool save, const std::string& defaultExt,
                               const std::string& filter) {
    QFileDialog dialog(parent ? parent : QApplication::activeWindow());
    dialog.setObjectName(save ? "IDD_SAVE_FILE" : "IDD_OPEN_FILE");
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QtFilterFromPipes(filter));
    dialog.setDefaultSuffix(QString::fromStdString(defaultExt));
    // Qt's dialogs have no read-only check box to hide; taller is what is left to do. A
    // native dialog of the desktop ignores the size and keeps its own.
    const QSize usual = dialog.sizeHint();
    dialog.resize(usual.width(), usual.height() + CMyFileDialog::kExtraHeight);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
    return QFile::encodeName(chosen.first()).toStdString();
}

}  // namespace

std::optional<std::string> CMyFileDialog::OpenFile(const std::string& defaultExt, const std::string& filter) {
    return Run(parent, false, defaultExt, filter);
}

std::optional<std::string> CMyFileDialog::SaveFile(const std::string& defaultExt, const std::string& filter) {
    return Run(parent, true, defaultExt, filter);
}

}  // namespace qp
