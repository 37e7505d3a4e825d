// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "gui/config/ConfigDlg.h"

class QCheckBox;

namespace qp {

class CIconButton;

// The Appearance page: the cookie font, the skin, and a random skin at every start.
class CAppearancePage : public QWidget {
    Q_OBJECT
public:
    CAppearancePage(CCookieEngine& engine, const ConfigServices& services,
                    QWidget* parent = nullptr);

    // Change Font: runs the font chooser on FontStructure; a confirmed font sets the
    // font-changed flag, a cancelled chooser clears it.
    void OnChangeFont();
    // Select Skin: runs the skin dialog; a confirmed skin becomes CurrentSkinName and is
    // loaded and shown at once.
    void OnSelectSkin();

    bool FontChanged() const { return fontChanged_; }

private:
    CCookieEngine& engine_;
    const ConfigServices& services_;
    QCheckBox* random_ = nullptr;
    bool fontChanged_ = false;
};

}  // namespace qp
