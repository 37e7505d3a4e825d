// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include <QWidget>

#include "core/platform/Seam.h"

// The program's file dialog for opening and saving cookie and Dev files: the platform's
// dialog with a default extension and a "Name|*.ext|Other|*.*||" filter, opened taller than
// usual so that more of a folder's files show at once. The program hands it to the engine as
// the seam's file dialogs.

namespace qp {

class CMyFileDialog : public IFileDialogs {
public:
    static constexpr int kExtraHeight = 150;  // beyond the dialog's ordinary height

    // Asks for an existing file. `defaultExt` (without the dot) is added to a name typed
    // without an extension; nullopt when the user cancels.
    std::optional<std::string> OpenFile(const std::string& defaultExt, const std::string& filter) override;
    // Asks for a file name to write, confirming the overwrite of an existing file.
    std::optional<std::string> SaveFile(const std::string& defaultExt, const std::string& filter) override;

    // The window the dialog is centred over; none: the active window.
    QWidget* parent = nullptr;
};

}  // namespace qp
