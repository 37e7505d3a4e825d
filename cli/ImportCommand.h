// SPDX-License-Identifier: MIT
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/CookieEngine.h"
#include "core/files/FortuneImport.h"
#include "core/platform/Seam.h"
#include "core/platform/Translate.h"

// quiplark-cli import: fortune files (cookies between lines that hold a single '%', as the
// fortune program reads them) made into cookie files through a Dev file and the engine's
// compiler; and the tag options that compile shares with it.

namespace qp::cli {

inline constexpr const char* kImportUsage =
    TrNoop("import [--skip-unfit] [tag options] [--threads N] FORTUNEFILE... {DAT | --each DIR}");
extern const char* const kImportHelp;
inline constexpr const char* kTagOptionsHelp = TrNoop(
    "Tag options: --title, --description, --version and --comment set the tag info of the\n"
    "new file (at most 49, 127, 19 and 63 bytes); fields not given keep the compiler's texts.\n"
    "When SOURCE_DATE_EPOCH is set, its value (seconds since 1970) is the creation date written.");

// Tag texts given on the command line; a field not given keeps the compiler's text.
using TagOptions = TagTexts;

// Takes --title, --description, --version and --comment with their values out of `args`.
// False, with `problem` set, when an option lacks its value or a text does not fit its field
// (a text is never cut).
bool TakeTagOptions(std::vector<std::string>& args, TagOptions& tags, std::string& problem);

// Compiling with tag texts is the core's (core/files/FortuneImport.h).
using qp::CompileWithTags;

// The clock of the commands that write a creation date: SOURCE_DATE_EPOCH when the build
// fixes one, so that the same input gives the same file, the system's time otherwise.
class CreationClock : public IClock {
public:
    std::time_t Now() const override { return fixed_ ? *fixed_ : std::time(nullptr); }
    // Takes SOURCE_DATE_EPOCH from the environment; false, with `problem` set, when it is set
    // but is not a number of seconds that the 32-bit creation date can hold.
    bool UseSourceDateEpoch(std::string& problem);

private:
    std::optional<std::time_t> fixed_;
};

// Runs "quiplark-cli import ARGS" on `engine`; returns the exit status (0 written, 1 refused
// or failed, 2 usage). Problems, notes and the result go to standard error; `quiet` leaves out
// all but the problems.
int RunImport(CCookieEngine& engine, std::vector<std::string> args, bool quiet);

}  // namespace qp::cli
