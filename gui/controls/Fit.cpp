// SPDX-License-Identifier: MIT
#include "gui/controls/Fit.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSet>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>

namespace qp {

void FitWrappedLabels(QWidget* window) {
    // A label's height follows its width, and its width may change as the window grows for
    // another label: each round takes the heights at the widths of the last one, until they
    // hold (a label once grown keeps the height of its current width, no more).
    QSet<QLabel*> grown;
    for (int round = 0; round < 4; ++round) {
        if (QLayout* layout = window->layout()) {
            // A window not shown yet is laid out only when it shows; its controls take their
            // places now, at the size it will show in.
            layout->activate();
            const QSize size = window->testAttribute(Qt::WA_Resized) || window->isVisible()
                                   ? window->size()
                                   : window->sizeHint();
            layout->setGeometry(QRect(QPoint(0, 0), size));
            // Without a resize event, each inner layout lays out its own control: parents
            // come before their children here.
            for (QWidget* w : window->findChildren<QWidget*>())
                if (w->layout() && !w->isWindow()) w->layout()->setGeometry(w->rect());
        }
        bool changed = false;
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (!label->wordWrap() || label->isHidden() || label->text().isEmpty()) continue;
            const int need = label->heightForWidth(label->width());
            if (!grown.contains(label) && need <= label->height()) continue;
            if (need == label->minimumHeight()) continue;
            label->setMinimumHeight(need);
            grown.insert(label);
            changed = true;
        }
        if (!changed) return;
    }
}

int LineEditWidthFor(const QLineEdit* edit, const QString& text) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = QRect(0, 0, 1000, edit->height());
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    // A line edit keeps two pixels free on either side of its text, and room for the cursor.
    return edit->fontMetrics().horizontalAdvance(text) + (option.rect.width() - contents.width()) +
           margins.left() + margins.right() + 4 + 1;
}

}  // namespace qp
