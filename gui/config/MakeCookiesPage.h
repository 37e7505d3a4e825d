// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

namespace qp {

// The Make Cookies page: how to bake a cookie file of one's own, as a fixed text that never
// shows selected.
class CMakeCookiesPage : public QWidget {
    Q_OBJECT
public:
    explicit CMakeCookiesPage(QWidget* parent = nullptr);
};

// The text the page shows, in English; the page shows it translated.
extern const char* const kMakeCookiesText;

}  // namespace qp
