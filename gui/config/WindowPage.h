// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "gui/config/ConfigDlg.h"

class QLineEdit;

namespace qp {

// The Window page: auto close and coffee breaks with their lengths, where the main window
// goes, whether it shows in the task bar, the tray or both, and always on top. Choosing a
// tray mode adds or removes the tray icon at once; the rest is applied by the main window
// when the dialog has ended.
class CWindowPage : public QWidget {
    Q_OBJECT
public:
    CWindowPage(CCookieEngine& engine, const ConfigServices& services, QWidget* parent = nullptr);

private:
    CCookieEngine& engine_;
    const ConfigServices& services_;
    QLineEdit* seconds_ = nullptr;
    QLineEdit* minutes_ = nullptr;
};

}  // namespace qp
