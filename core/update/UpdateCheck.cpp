// SPDX-License-Identifier: MIT
#include "core/update/UpdateCheck.h"

#include <tuple>

#include "core/engine/CookieEngine.h"
#include "core/settings/Settings.h"

namespace qp {

namespace {

// Each line of a version file had a buffer of this size, terminator included.
constexpr std::size_t kMaxVersionLine = 32'768 - 1;
// The dialog needs lines 1 to 7, each ended by LF.
constexpr int kVersionFileLines = 7;

// Plain ASCII, so the result does not depend on the locale; other bytes pass through unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only text is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != prefix[i]) return false;
    return true;
}

// A store that cannot be opened and a value that cannot be read both give 0, which UpdateCheckDue
// takes as no check yet. Close runs only after an Open that succeeded.
std::uint32_t StoredTimestamp(ISettingsStore& store) {
    std::uint32_t stored = 0;
    if (store.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false) == kStoreOk) {
        if (store.ReadDword(kTimestampUpdatesCheckValue, stored) != kStoreOk) stored = 0;
        store.Close();
    }
    return stored;
}

// Failures are not reported. If nothing is written the old time stands, and the next run finds the
// check due again.
void StoreTimestamp(ISettingsStore& store, std::uint32_t now) {
    if (store.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false) != kStoreOk) return;
    store.WriteDword(kTimestampUpdatesCheckValue, now);
    store.Close();
}

}  // namespace

std::optional<VersionNumbers> ReadVersionNumbers(std::string_view text) {
    // A C string ends at its first NUL.
    text = text.substr(0, text.find('\0'));
    std::size_t pos = 0;
    std::int32_t n[4];
    for (std::int32_t& v : n) {
        // pos carries over from one number to the next. "1 2 7 5" gives id 1 and release 2, 7, 5,
        // while "1 2.7 5" fails at the third number, because the scan stops at the point.
        const std::optional<std::int32_t> read = ScanDecimal(text, pos);
        if (!read) return std::nullopt;
        v = *read;
    }
    VersionNumbers r;
    r.id = n[0];
    // The cast keeps the bits, so -1 becomes 4294967295 and compares as a very high number.
    r.major = static_cast<std::uint32_t>(n[1]);
    r.minor = static_cast<std::uint32_t>(n[2]);
    r.build = static_cast<std::uint32_t>(n[3]);
    return r;
}

bool IsNewerRelease(std::string_view text, Release own) {
    const std::optional<VersionNumbers> v = ReadVersionNumbers(text);
    if (!v) return false;
    // Compares like a dictionary, the first difference deciding: 2, 7, 0 is above 2, 6, 181, and
    // an equal release is not newer.
    return std::tie(v->major, v->minor, v->build) > std::tie(own.major, own.minor, own.build);
}

bool UpdateCheckDue(std::uint32_t stored, std::int64_t now) {
    const std::int64_t since = now - static_cast<std::int64_t>(stored);
    // A time after now was stored by a clock that ran ahead (set to 2031 once, say): trusting
    // it would silence the check until that date, so it counts as no check at all.
    return stored == 0 || since < 0 || since > kUpdateInterval;
}

std::optional<VersionFile> ParseVersionFile(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::string lines[kVersionFileLines];
    std::size_t pos = 0;
    for (std::string& line : lines) {
        const std::size_t lf = text.find('\n', pos);
        // The seventh line needs its LF too: a text that stops right after its last word is
        // refused as a whole.
        if (lf == std::string_view::npos) return std::nullopt;
        std::string_view l = text.substr(pos, lf - pos);
        l = l.substr(0, l.find('\r'));
        line = std::string(l.substr(0, kMaxVersionLine));
        pos = lf + 1;
    }
    VersionFile f;
    // The first two lines are only required to be there; their text is not kept.
    f.description = lines[2];
    f.caption1 = lines[3];
    f.target1 = lines[4];
    f.caption2 = lines[5];
    f.target2 = lines[6];
    return f;
}

bool IsOpenableLink(std::string_view target) {
    std::size_t scheme = 0;
    for (std::string_view s : {"http://", "https://", "ftp://"})
        if (StartsWithNoCase(target, s)) scheme = s.size();
    if (scheme == 0 || target.size() == scheme) return false;
    for (char c : target) {
        // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed and
        // would be refused as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

// The order is setting, stored time, question, fetch, result, and each step can end the run. The
// engine's message box and clock are used without a null test, so both must be set; the hooks may
// be missing.
UpdateCheckOutcome RunUpdateCheck(CCookieEngine& engine, const UpdateCheckHooks& hooks) {
    Settings& s = engine.settings;
    if (s.CheckForUpdates == 0) return UpdateCheckOutcome::Disabled;
    IMessageBox& messages = *engine.seam().messages;
    auto deselect = [&hooks] {
        if (hooks.armDeselect) hooks.armDeselect();
    };
    const std::uint32_t stored = hooks.store ? StoredTimestamp(*hooks.store) : 0;
    // One moment for every time this run stores.
    const std::int64_t now = engine.seam().clock->Now();
    const auto nowStored = static_cast<std::uint32_t>(now);
    auto storeNow = [&] {
        if (hooks.store) StoreTimestamp(*hooks.store, nowStored);
    };
    if (!UpdateCheckDue(stored, now)) {
        deselect();
        return UpdateCheckOutcome::NotDue;
    }

    deselect();
    const MsgResult go =
        messages.Show(Tr(kUpdateAskText), kProductCaption, MsgButtons::YesNo, MsgIcon::Question,
                      true);
    deselect();
    if (go != MsgResult::Yes) {
        // A No counts as a check, so the question rests for the full interval. A failed fetch
        // stores nothing, so the question returns at the next run unless checks were disabled.
        storeNow();
        return UpdateCheckOutcome::Declined;
    }

    // Starts out as a failure, so a run without a transport takes the same path as a fetch that
    // failed.
    WebGetResult got{kWebGetError, false};
    if (hooks.transport) {
        const bool wasBusy = engine.flags.busy;
        engine.flags.busy = true;
        CWebGet web(*hooks.transport, *engine.seam().clock, s.UpdateContact, hooks.deadline);
        got = web.Fetch(s.UpdateAddress);
        // Puts back the earlier value instead of false, in case the flag was already set when the
        // run began.
        engine.flags.busy = wasBusy;
    }
    // Must come before the text test: an interrupted fetch also carries kWebGetError and would
    // otherwise bring up the failure question.
    if (got.interrupted) return UpdateCheckOutcome::Interrupted;
    if (got.text == kWebGetError) {
        if (messages.Show(Tr(kUpdateFailedText), kProductCaption, MsgButtons::YesNo,
                          MsgIcon::Exclamation, true) == MsgResult::Yes)
            s.CheckForUpdates = 0;
        deselect();
        return UpdateCheckOutcome::Failed;
    }

    const bool newer = IsNewerRelease(got.text);
    // Stored before the dialog opens, so the time does not depend on what happens there. A reply
    // without four leading numbers also gets here and ends as NoUpgrade.
    storeNow();
    if (newer) {
        if (hooks.showUpgrade) hooks.showUpgrade(got.text);
        deselect();
        return UpdateCheckOutcome::UpgradeFound;
    }
    messages.Show(Tr(kNoUpgradeText), kProductCaption, MsgButtons::Ok, MsgIcon::Information, true);
    deselect();
    return UpdateCheckOutcome::NoUpgrade;
}

}  // namespace qp
