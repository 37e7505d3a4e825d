// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

namespace qp {

// The Shortcuts page: the keyboard shortcuts of the main window, as a fixed text that never
// shows selected.
class CShortcutsPage : public QWidget {
    Q_OBJECT
public:
    explicit CShortcutsPage(QWidget* parent = nullptr);
};

// The text the page shows, in English; the page shows it translated.
extern const char* const kShortcutsText;

}  // namespace qp
