// SPDX-License-Identifier: MIT
#include "gui/shell/MainWindows.h"

#include <QWidget>

#include "gui/files/ComposerDlg.h"
#include "gui/files/CookieInfoDlg.h"
#include "gui/controls/Placement.h"

namespace qp {

namespace {

// Modal dialogs run below an always-on-top main window otherwise.
class DropOnTop {
public:
    // A null `w` turns `onTop_` off as well, so neither the constructor nor the destructor touches
    // the pointer then.
    DropOnTop(QWidget* w, bool onTop) : w_(w), onTop_(onTop && w) {
        if (onTop_) SetTop(false);
    }
    ~DropOnTop() {
        if (onTop_) SetTop(true);
    }
    DropOnTop(const DropOnTop&) = delete;
    DropOnTop& operator=(const DropOnTop&) = delete;

private:
    void SetTop(bool top) {
        // Changing a window flag hides a shown window in Qt, so the visibility is read first and
        // the window shown again after. One that was hidden stays hidden.
        const bool visible = w_->isVisible();
        w_->setWindowFlag(Qt::WindowStaysOnTopHint, top);
        if (visible) w_->show();
    }
    QWidget* w_;
    bool onTop_;
};

}  // namespace

bool RunComposer(CCookieEngine& engine, QWidget* parent, bool firstStart) {
    // Declared before the dialog and so destroyed after it: the flag comes back only once the
    // dialog is gone.
    DropOnTop drop(parent, engine.settings.WindowsOnTop == 1);
    CComposerDlg dialog(engine, firstStart ? CComposerDlg::Mode::FirstStart : CComposerDlg::Mode::Normal, parent);
    PlaceDialog(&dialog);
    dialog.exec();
    return true;
}

void RunCookieInfo(CCookieEngine& engine, QWidget* parent) {
    DropOnTop drop(parent, engine.settings.WindowsOnTop == 1);
    CCookieInfoDlg dialog(engine, parent);
    PlaceDialog(&dialog);
    dialog.exec();
}

}  // namespace qp
