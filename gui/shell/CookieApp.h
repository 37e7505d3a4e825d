// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

namespace qp {

// The application object: owns the one engine and the seam, runs the main window.
class CCookieApp : public QApplication {
    Q_OBJECT
public:
    CCookieApp(int& argc, char** argv);
    // Runs the program from start-up to the end of the main window; returns the exit code.
    int InitInstance();
};

}  // namespace qp
