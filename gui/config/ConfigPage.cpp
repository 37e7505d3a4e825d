// SPDX-License-Identifier: MIT
#include "gui/config/ConfigPage.h"

#include <QEvent>

namespace qp {

// Pairs the PageStart of a first show with one PageEnd when the top-level window is hidden, so
// turning tabs does not end the page.
void CConfigPage::EndIfStarted() {
    if (!started_) return;
    started_ = false;
    PageEnd();
}

void CConfigPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    if (window_ != window()) {
        if (window_) window_->removeEventFilter(this);
        window_ = window();
        if (window_ != this) window_->installEventFilter(this);
    }
    PageStart();
}

bool CConfigPage::eventFilter(QObject* watched, QEvent* event) {
    // A spontaneous hide comes from the window system, as on minimising, and leaves the page
    // started.
    if (watched == window_ && event->type() == QEvent::Hide && !event->spontaneous())
        EndIfStarted();
    return QWidget::eventFilter(watched, event);
}

}  // namespace qp
