// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "core/platform/ConsoleSeam.h"
#include "core/platform/Translate.h"

// quiplark-cli search: the program's word search from the command line.

namespace qp::cli {

// Holds the usage and help texts of the search and index commands and declares the functions that
// run them. The texts are only marked with TrNoop here and go through Tr where main prints them,
// so the constants need no translation to be loaded first. main passes both functions the
// arguments after the command name and the quiet flag; search also gets the answer policy. What
// they return becomes the exit status of the process.
inline constexpr const char* kSearchUsage = TrNoop(
    "search [--any] [--full] [--no-index] [--threads N] [--install-folder DIR] [--exclude-file "
    "FILE] "
    "WORDS -- [DAT...]");
// main prints this as the argument of a "%s" format, not as the format itself, so the %% in it
// reaches the user as two percent signs, which is the line a Dev file needs. Doubling it here
// would show four.
inline constexpr const char* kSearchHelp = TrNoop(
    "Prints the cookies that hold all the WORDS (with --any: any of them), one line each:\n"
    "FILE<TAB>COOKIE<TAB>PREVIEW, where COOKIE counts from 1 and PREVIEW is the cookie's\n"
    "beginning. --full prints the whole cookies instead, each followed by a %% line, so the\n"
    "output is a Dev file. Searches the cookie files named after --, or else those listed in\n"
    "Cookies.ini of the install folder (default: the current folder; for the installed\n"
    "program, your data folder), through their speedup\n"
    "files where they have one. Words are compared whole and regardless of case, in every\n"
    "script (Unicode's case folding: \"Über\" finds \"über\", \"GRÖSSE\" finds \"größe\");\n"
    "the digits, punctuation and symbols that end a word of the text are not compared, its\n"
    "letters are. Chinese, Japanese and Thai text is cut into words by Unicode's word\n"
    "breaking. WORDS are UTF-8; cookie text is read as it is shown (UTF-8, or Windows-1252).\n"
    "--exclude-file names a word exclusion list (Exclude.ini form); cookies holding a listed\n"
    "word are left out.\n"
    "Files without a speedup file are searched through their word index in the user's cache\n"
    "folder when it is fresh, and a search that reads a whole file without one makes it (see\n"
    "'quiplark-cli index --help'); --no-index reads every block and makes no index. The\n"
    "results are the same either way.\n"
    "--threads N decodes cookie blocks on N threads (default 0: one per core; 1: all on one).\n"
    "Exit status: 0 when a cookie was found, 1 when none was, 2 for a usage error or a file\n"
    "that could not be searched, 130 when interrupted.");

// DAT... stands without brackets because at least one file must be named, while search can fall
// back on the list in Cookies.ini.
inline constexpr const char* kIndexUsage = TrNoop("index [--threads N] DAT...");
// main prints this before RunIndexCommand is called, so the help comes even when the other
// arguments are wrong. Status 1 means a failure here, but for search it means that no cookie was
// found.
inline constexpr const char* kIndexHelp = TrNoop(
    "Makes the word index of each cookie file DAT now, so that even the first search of it\n"
    "decodes only the blocks that can hold the words it looks for (a search that reads a file\n"
    "without one makes it too). Indexes live in $XDG_CACHE_HOME/quiplark, or ~/.cache/quiplark\n"
    "when XDG_CACHE_HOME is not set, one file words-HASH.qwi per cookie file; each is about a\n"
    "quarter of the size of its cookie file. An index is used only while its cookie file is\n"
    "unchanged; searches make a stale one anew. Indexes of cookie files that are gone are\n"
    "removed after SpeedupAge days (31 by default) while CheckDelete is on. Deleting them is\n"
    "always safe. Prints each index's path and size.\n"
    "--threads N decodes cookie blocks on N threads (default 0: one per core; 1: all on one).\n"
    "Exit status: 0 when every index was made, 1 when one could not be, 2 for a usage error.");

// Runs the command with the arguments after "search". Returns the exit status.
int RunSearchCommand(const std::vector<std::string>& args, AnswerPolicy policy, bool quiet);
// Runs the command with the arguments after "index". Returns the exit status.
int RunIndexCommand(const std::vector<std::string>& args, bool quiet);

}  // namespace qp::cli
