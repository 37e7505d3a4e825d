// SPDX-License-Identifier: MIT
#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace qp {

// The program's own window for its help pages, for a desktop where no web browser takes
// them: the pages with their links, and Back, Forward and Home (the first page). Links to
// the web and to mail go to the desktop as usual.
class CHelpViewer : public QWidget {
    Q_OBJECT
public:
    // Shows `home` once the window is shown; Home comes back to it.
    explicit CHelpViewer(const QUrl& home, QWidget* parent = nullptr);

    // Goes to the first page, as a new step of the history.
    void GoHome();
    QUrl Source() const;
    QTextBrowser* Browser() const { return browser_; }

private:
    void UpdateButtons();

    QUrl home_;
    QTextBrowser* browser_ = nullptr;
    QToolButton* back_ = nullptr;
    QToolButton* forward_ = nullptr;
    QToolButton* homeButton_ = nullptr;
};

}  // namespace qp
