// SPDX-License-Identifier: MIT
// Quiplark: a fortune cookie at a time, in a small skinned window.
#include "shell/CookieApp.h"

int main(int argc, char** argv) {
    qp::CCookieApp app(argc, argv);
    return app.InitInstance();
}
