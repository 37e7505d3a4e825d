// SPDX-License-Identifier: MIT
// Quiplark: a fortune cookie at a time, in a small skinned window.
#include "core/platform/TempRegistry.h"
#include "gui/shell/CookieApp.h"

int main(int argc, char** argv) {
    qp::fs::InstallTerminationCleanup();  // SIGTERM at log-off leaves no temporary files behind
    qp::CCookieApp app(argc, argv);
    return app.InitInstance();
}
