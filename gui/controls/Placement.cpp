// SPDX-License-Identifier: MIT
#include "gui/controls/Placement.h"

#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace qp {

namespace {

constexpr int kGap = 8;  // between the main window and a dialog beside it

// The start on one axis of `length` centred on [ownerStart, ownerStart + ownerLength), kept
// within [areaStart, areaStart + areaLength).
int Centred(int ownerStart, int ownerLength, int length, int areaStart, int areaLength) {
    const int start = ownerStart + (ownerLength - length) / 2;
    return std::clamp(start, areaStart, std::max(areaStart, areaStart + areaLength - length));
}

}  // namespace

QPoint CentredPlacement(const QRect& owner, const QSize& size, const QRect& area) {
    const QRect around = owner.isEmpty() ? area : owner;
    return {Centred(around.left(), around.width(), size.width(), area.left(), area.width()),
            Centred(around.top(), around.height(), size.height(), area.top(), area.height())};
}

QPoint BesidePlacement(const QRect& owner, const QSize& size, const QRect& area) {
    if (owner.isEmpty()) return CentredPlacement(owner, size, area);
    const int x = Centred(owner.left(), owner.width(), size.width(), area.left(), area.width());
    int y;
    if (owner.bottom() + 1 + kGap + size.height() <= area.bottom() + 1)
        y = owner.bottom() + 1 + kGap;
    else if (owner.top() - kGap - size.height() >= area.top())
        y = owner.top() - kGap - size.height();
    else {
        // No room for it whole on either side: against the area's top or bottom edge,
        // whichever covers less of the owner.
        const int top = area.top();
        const int bottom = std::max(area.top(), area.bottom() + 1 - size.height());
        const auto covered = [&](int at) {
            return std::max(0, std::min(at + size.height(), owner.bottom() + 1) -
                                   std::max(at, owner.top()));
        };
        y = covered(bottom) <= covered(top) ? bottom : top;
    }
    return {x, y};
}

void PlaceDialog(QWidget* dialog, bool beside) {
    QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const bool ownerSeen = owner && owner->isVisible() && !owner->isMinimized();
    const QScreen* screen = ownerSeen ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    dialog->ensurePolished();
    if (!dialog->testAttribute(Qt::WA_Resized)) dialog->adjustSize();
    // The window manager adds a title bar and borders once the dialog is shown; the owner,
    // framed by the same manager, tells how much (a frameless owner: the style's title bar).
    QSize frame = dialog->size();
    const QSize ownerFrame = ownerSeen ? owner->frameGeometry().size() - owner->size() : QSize();
    if (ownerFrame.height() > 0)
        frame += ownerFrame;
    else
        frame += QSize(0, dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const QRect ownerRect = ownerSeen ? owner->frameGeometry() : QRect();
    const QRect area = screen->availableGeometry();
    dialog->move(beside ? BesidePlacement(ownerRect, frame, area)
                        : CentredPlacement(ownerRect, frame, area));
}

}  // namespace qp
