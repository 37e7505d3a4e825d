// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "core/platform/ConsoleSeam.h"

// quiplark-cli search: the program's word search from the command line.

namespace qp::cli {

inline constexpr char kSearchUsage[] =
    "search [--any] [--full] [--threads N] [--install-folder DIR] [--exclude-file FILE] WORDS -- "
    "[DAT...]";
inline constexpr char kSearchHelp[] =
    "Prints the cookies that hold all the WORDS (with --any: any of them), one line each:\n"
    "FILE<TAB>COOKIE<TAB>PREVIEW, where COOKIE counts from 1 and PREVIEW is the cookie's\n"
    "beginning. --full prints the whole cookies instead, each followed by a %% line, so the\n"
    "output is a Dev file. Searches the cookie files named after --, or else those listed in\n"
    "Cookies.ini of the install folder (default: the current folder; for the installed\n"
    "program, your data folder), through their speedup\n"
    "files where they have one. Words are compared whole and regardless of ASCII case; the\n"
    "digits, punctuation and accented letters that end a word of the text are not compared.\n"
    "--exclude-file names a word exclusion list (Exclude.ini form); cookies holding a listed\n"
    "word are left out.\n"
    "--threads N decodes cookie blocks on N threads (default 0: one per core; 1: all on one).\n"
    "Exit status: 0 when a cookie was found, 1 when none was, 2 for a usage error or a file\n"
    "that could not be searched, 130 when interrupted.";

// Runs the command with the arguments after "search". Returns the exit status.
int RunSearchCommand(const std::vector<std::string>& args, AnswerPolicy policy, bool quiet);

}  // namespace qp::cli
