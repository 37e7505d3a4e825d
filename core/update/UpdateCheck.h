// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/platform/HttpTransport.h"
#include "core/platform/Translate.h"
#include "core/update/WebGet.h"

// The update check of the start-up: every second week, with the user's leave, fetch the
// version file, compare its release with ours, and tell the user.

namespace qp {

class CCookieEngine;
class ISettingsStore;

struct Release {
    std::uint32_t major = 0, minor = 0, build = 0;
};
// This program: version 2.60, build 181.
inline constexpr Release kOwnRelease{2, 6, 181};
// A check is due when more than this many seconds (14 days) have passed since the last one.
inline constexpr std::int64_t kUpdateInterval = 1'209'600;

// The update check's questions and notice, translated where they are shown: Tr(kNoUpgradeText).
inline constexpr const char* kUpdateAskText =
    TrNoop("Quiplark is about to check for updates on the web.\r\n\r\nDo you want to do this "
           "now?");
inline constexpr const char* kUpdateFailedText =
    TrNoop("Checking for updates failed.\r\n\r\nDisable future checks?");
inline constexpr const char* kNoUpgradeText = TrNoop("No upgrades found.");

// The four numbers at the start of a version file, read as "%d %d %d %d" reads them
// (white space, line ends included, before each). Nothing unless all four are there.
struct VersionNumbers {
    std::int32_t id = 0;
    std::uint32_t major = 0, minor = 0, build = 0;  // the numbers' 32 bits, compared unsigned
};
std::optional<VersionNumbers> ReadVersionNumbers(std::string_view text);

// True when `text` starts with four numbers whose major, minor and build, compared in that
// order as unsigned 32-bit numbers, exceed `own`. A text without them is not newer.
bool IsNewerRelease(std::string_view text, Release own = kOwnRelease);

// False when a check ran at `stored` (0: never) and `now` is at most kUpdateInterval
// seconds later; otherwise true. A stored time after `now` (a clock that once ran ahead)
// counts as due.
bool UpdateCheckDue(std::uint32_t stored, std::int64_t now);

// Lines 3 to 7 of a version file: lines end at LF, each is cut at its first CR.
struct VersionFile {
    std::string description;
    std::string caption1, target1;
    std::string caption2, target2;
};
// Nothing when the text holds fewer than seven LF characters. Lines past the seventh are
// ignored; a line is kept to 32,767 bytes.
std::optional<VersionFile> ParseVersionFile(std::string_view text);

// True for a target a link may open: an http://, https:// or ftp:// address (any letter
// case) with something after the scheme and no control characters. Anything
// else (a file, a mail or script address, a program) is not opened.
bool IsOpenableLink(std::string_view target);

// How one run of the check ended.
enum class UpdateCheckOutcome {
    Disabled,      // CheckForUpdates is 0
    NotDue,        // the last check is at most 14 days old
    Declined,      // the user said No to going on line; the time is stored
    Failed,        // the fetch failed; no time stored, perhaps disabled
    Interrupted,   // the program began to end while the fetch waited; nothing stored or told
    NoUpgrade,     // the time is stored, "No upgrades found." was shown
    UpgradeFound,  // the time is stored, the Upgrade Found dialog ran
};

// What the check needs besides the engine (settings, busy flag, message boxes, clock).
struct UpdateCheckHooks {
    IHttpTransport* transport = nullptr;
    ISettingsStore* store = nullptr;
    // The main window's arm-deselect step, so the cookie text is not left selected.
    std::function<void()> armDeselect;
    // Runs the Upgrade Found dialog with the fetched text.
    std::function<void(const std::string& text)> showUpgrade;
    std::chrono::milliseconds deadline = kWebGetDeadline;
};

// The check of the start-up. Reads and writes TimestampUpdatesCheck in the store, may set
// CheckForUpdates to 0, asks and tells the user through the engine's message boxes, and
// holds the busy flag while it waits for the network, so that the main window's guarded
// commands keep still meanwhile.
UpdateCheckOutcome RunUpdateCheck(CCookieEngine& engine, const UpdateCheckHooks& hooks);

}  // namespace qp
