// SPDX-License-Identifier: MIT
// Quiplark: a fortune cookie at a time, in a small skinned window.
#include <cstdio>
#include <cstring>

#include "core/platform/TempRegistry.h"
#include "core/platform/Translate.h"
#include "gui/shell/CookieApp.h"

namespace {

// --help and --version are answered before Qt starts, so they work without a display; the
// program takes no other arguments.
constexpr char kUsage[] = "quiplark [--help | --version]";

int CommandLineAnswer(int argc, char** argv) {
    if (argc < 2) return -1;
    const auto is = [&](const char* a, const char* b) {
        return std::strcmp(argv[1], a) == 0 || std::strcmp(argv[1], b) == 0;
    };
    const bool version = is("--version", "--version"), help = is("--help", "-h");
    if (argc > 2 || (!version && !help)) {
        std::fprintf(stderr, qp::TrF("quiplark: unexpected argument %s\n"),
                     argv[version || help ? 2 : 1]);
        std::fprintf(stderr, qp::TrF("usage: %s\n"), kUsage);
        return 2;
    }
    if (version) {
        std::printf("quiplark %s\n", QUIPLARK_VERSION);
    } else {
        std::printf(qp::TrF("usage: %s\n"), kUsage);
        // TRANSLATORS: Configuration and Composer are the names of the program's windows;
        // quiplark-cli and quiplark(1) stay as they are.
        std::printf("\n%s",
                    qp::Tr("Quiplark shows one fortune cookie at a time in a small skinned window. "
                           "It\ntakes no arguments: it is set up in its Configuration window, and "
                           "its cookie\nfiles are listed in the Composer. quiplark-cli does the "
                           "engine's work from a\nterminal. See quiplark(1).\n"));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // --help and --version speak the user's language before Qt starts.
    qp::i18n::InitTranslations();
    if (const int answered = CommandLineAnswer(argc, argv); answered >= 0) return answered;
    // Until the program watches for them itself (it then ends as its Exit does), SIGTERM,
    // SIGHUP and SIGINT leave no temporary files behind.
    qp::fs::InstallTerminationCleanup();
    qp::CCookieApp app(argc, argv);
    return app.InitInstance();
}
