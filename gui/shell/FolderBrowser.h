// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QWidget;

namespace qp {

// Asks the user for a folder of the file system.
class CFolderBrowser {
public:
    QString caption;    // window title
    QString prompt;     // shown above the folders
    QString root;       // where browsing starts when there is no initial selection (empty: home)
    QString initial;    // the folder selected at first (a trailing separator is dropped)
    QString result;     // the chosen folder's full path, after a successful Browse

    // True when the user chose a folder.
    bool Browse(QWidget* owner);
};

}  // namespace qp
