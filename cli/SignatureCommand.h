// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "core/platform/ConsoleSeam.h"
#include "core/platform/Translate.h"

// quiplark-cli signature: a mail signature with a fresh cookie, as the program writes it.

namespace qp::cli {

// Carries the usage and help texts of the signature command and declares the function that runs
// it. The texts are marked with TrNoop and translated where they are printed: both by main for
// --help, and the usage line also by RunSignatureCommand when the options are wrong.
inline constexpr const char* kSignatureUsage =
    TrNoop("signature [--format plain|rtf|html|fancy] [--out FILE] [--install-folder DIR]");
// The order of folders and the default output told here mirror the choices in RunSignatureCommand,
// so the two must change together. The mutt example gives --out - on purpose: without it a stored
// file name would be used and the pipe would stay empty.
inline constexpr const char* kSignatureHelp = TrNoop(
    "Makes a mail signature with a fresh random cookie, the personal lines and the made-by\n"
    "line, exactly as Quiplark makes it, from the settings Quiplark stored (format, file,\n"
    "personal lines, order, word exclusions). The options replace the stored format and\n"
    "file. --out - writes the signature to standard output (with LF line ends; a file gets\n"
    "CR LF), and so does a run without --out when no settings are stored. So a mail program\n"
    "that takes its signature from a command can use it without the desktop program, e.g.\n"
    "in mutt (the signature brings its own \"-- \" line):\n"
    "    set sig_dashes=no\n"
    "    set signature=\"quiplark-cli signature --format plain --out -|\"\n"
    "and so can a timer job that renews a signature file. A file is replaced whole: a reader\n"
    "sees the old signature or the new one. The cookies come from the files listed in\n"
    "Cookies.ini of the install folder (default: for the installed program your data folder,\n"
    "else the stored install folder, else the current folder), which also holds the RTF and HTML "
    "templates (tmplSign.rtf,\n"
    "tmplSign.htm; made from the built-in ones when missing) and Exclude.ini. The cookie\n"
    "history is not touched.\n"
    "Exit status: 0 written, 1 nothing written (the reason goes to standard error), 2 usage\n"
    "error.");

// Runs the command with the arguments after "signature". Returns the exit status.
int RunSignatureCommand(const std::vector<std::string>& args, AnswerPolicy policy, bool quiet);

}  // namespace qp::cli
