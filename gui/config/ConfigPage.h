// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QWidget>

namespace qp {

// A configuration page that starts the first time it is shown and ends when the dialog
// holding it closes, whichever tab is showing then, or when it is destroyed; a page never
// shown neither starts nor ends. A minimized dialog (a hide the window system reports)
// leaves the page started.
class CConfigPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    bool Started() const { return started_; }

protected:
    // What the page does when it starts and ends.
    virtual void PageStart() = 0;
    virtual void PageEnd() = 0;
    // For the destructor of a page: ends it while it is still whole.
    void EndIfStarted();

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool started_ = false;
    QPointer<QWidget> window_;  // the dialog whose closing ends the page
};

}  // namespace qp
