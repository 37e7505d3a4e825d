// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "gui/config/ConfigDlg.h"

class QCheckBox;
class QLineEdit;

namespace qp {

// The Miscellaneous page: the monthly cookie check, ageing of speedup files, the clipboard
// flags, launching at log-on, starting minimized and the update check.
class CMiscPage : public QWidget {
    Q_OBJECT
public:
    CMiscPage(CCookieEngine& engine, const ConfigServices& services, QWidget* parent = nullptr);

private:
    void OnLaunch();
    void OnUpdates();

    CCookieEngine& engine_;
    const ConfigServices& services_;
    QLineEdit* days_ = nullptr;
    QCheckBox* launch_ = nullptr;
};

}  // namespace qp
