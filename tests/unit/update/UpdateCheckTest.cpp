// SPDX-License-Identifier: MIT
#include "core/update/UpdateCheck.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine/CookieEngine.h"
#include "core/settings/Settings.h"
#include "tests/support/TestSupport.h"
#include "tests/unit/update/ScriptedTransport.h"

namespace qp {
namespace {

using namespace std::string_literals;

// Exercises the update check from its small steps to a whole run: reading version numbers,
// deciding whether a check is due, splitting the version file and filtering links come first. The
// fixture then gives RunUpdateCheck a fixed clock, an in-memory store, scripted message answers
// and a scripted reply. Results are read back from the outcome, the messages shown, the stored
// timestamp and the number of deselect calls. Runs inside one test share the engine and the store,
// so a timestamp written or a setting switched off by one run decides how far the next one gets,
// and the loops reset both where needed.
TEST(ReleaseTest, NewerOnlyWhenMajorMinorBuildExceedOursUnsigned) {
    // The last three numbers compare in order against 2 6 181, and the first difference decides:
    // "1 3 0 0" is newer by its 3 although zeros follow, and "1 1 99 99" is older by its 1
    // whatever follows. Text without four readable numbers counts as not newer instead of raising
    // an error.
    struct Case {
        std::string body;
        bool newer;
    } cases[] = {
        {"1 2 6 181", false},
        {"1 2 6 182", true},
        {"1 2 7 0", true},
        {"1 3 0 0", true},
        {"1 2 5 999", false},
        {"1 1 99 99", false},
        {"1 2 -1 0", true},  // -1 is 4294967295
        {"1 -1 0 0", true},
        {"1 2 6 -1", true},
        {"-5 2 6 182", true},  // the identifier is not compared
        {"99 2 6 181", false},
        {"1\n2\r\n6\t182\nline 2\n", true},  // blanks in the pattern match line ends too
        {"  1 2 6 182", true},
        {"1 2 6", false},  // fewer than four numbers
        {"1 2 6 x182", false},
        {"1 2 6\0 182"s, false},  // a C string ends at NUL
        {"Version 2.70", false},
        {"", false},
        {"1 +2 +7 +0", true},
        {"1 2 6 181.5", false},
        {"1 2 6 4294967296", false},  // 2^32 is 0 in 32 bits
        {"1 2 6 4294967477", false},  // 2^32 + 181 is 181
        {"1 2 6 4294967478", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsNewerRelease(c.body), c.newer) << c.body;
}

// The identifier stays signed while the other three are unsigned, so -1 in the third place comes
// back as 0xFFFFFFFF. That is why a negative number in a version file ranks above our own.
TEST(ReleaseTest, NumbersKeepTheirBitsAndTheIdentifier) {
    const auto v = ReadVersionNumbers("17 2 -1 181\n");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->id, 17);
    EXPECT_EQ(v->major, 2u);
    EXPECT_EQ(v->minor, 0xFFFFFFFFu);
    EXPECT_EQ(v->build, 181u);
}

// The limit is exclusive: an age of exactly kUpdateInterval is not yet due, one second more is. A
// stored time of 0 is due simply because it is so old, and a time later than now is due by a rule
// of its own, since its age would be negative.
TEST(DueTest, FourteenDaysToTheSecond) {
    const std::int64_t now = 1'800'000'000;
    struct Case {
        std::uint32_t stored;
        bool due;
    } cases[] = {
        {0, true},
        {static_cast<std::uint32_t>(now - kUpdateInterval), false},
        {static_cast<std::uint32_t>(now - kUpdateInterval - 1), true},
        {static_cast<std::uint32_t>(now), false},
        {static_cast<std::uint32_t>(now - 1), false},
        {1, true},
        // A clock that once ran ahead must not silence the check until its date comes.
        {static_cast<std::uint32_t>(now + 1), true},
        {static_cast<std::uint32_t>(now + 86'400), true},
        {1'956'528'000, true},  // 2032-01-01
        {0xFFFFFFFFu, true},
    };
    for (const Case& c : cases) EXPECT_EQ(UpdateCheckDue(c.stored, now), c.due) << c.stored;
}

const char kSevenLines[] =
    "1 2 7 0\n"
    "unused\n"
    "Quiplark 2.70 is out: faster search.\r\n"
    "Download Quiplark 2.70\n"
    "http://www.nookware.example/quiplark/download.html\n"
    "What is new\n"
    "https://www.nookware.example/quiplark/news.html\r\n";

TEST(VersionFileTest, LinesThreeToSevenCutAtCr) {
    const auto f = ParseVersionFile(kSevenLines);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->description, "Quiplark 2.70 is out: faster search.");
    EXPECT_EQ(f->caption1, "Download Quiplark 2.70");
    EXPECT_EQ(f->target1, "http://www.nookware.example/quiplark/download.html");
    EXPECT_EQ(f->caption2, "What is new");
    EXPECT_EQ(f->target2, "https://www.nookware.example/quiplark/news.html");
}

TEST(VersionFileTest, NeedsSevenLineFeeds) {
    // The array's sizeof counts the closing NUL, so taking 2 off removes that NUL and the last
    // line feed. A seventh line without its line feed is thus refused, while empty lines and
    // further lines after the seventh are accepted.
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {kSevenLines, true},
        {std::string(kSevenLines) + "line 8\nline 9", true},
        {std::string(kSevenLines, sizeof kSevenLines - 2), false},  // line 7 without its LF
        {"1 2 7 0\n\n\n\n\n\n", false},                             // six
        {"1 2 7 0\n\n\n\n\n\n\n", true},                            // seven empty lines
        {"1\r2\r3\r4\r5\r6\r7\r", false},                           // CR is not a line end
        {"1 2 7 0\n\n\n\0\n\n\n\n"s, false},                        // a C string ends at NUL
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseVersionFile(c.text).has_value(), c.ok);
}

// An overlong line shortens the field but does not fail the parse: of 40,000 characters the first
// 32,767 are kept.
TEST(VersionFileTest, LongLinesAreKeptToTheirBuffer) {
    const std::string longLine(40'000, 'd');
    const auto f = ParseVersionFile("1 2 7 0\n\n" + longLine + "\na\nb\nc\nd\n");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->description.size(), 32'767u);
}

TEST(LinkTest, OnlyWebAndFtpTargetsOpen) {
    // Accepted targets start with http, https or ftp followed by "://", in either letter case, and
    // have something after it. The match is made at the very first character, so a leading blank
    // is refused. A blank further on is allowed, but a line feed is not, which keeps a second
    // target from riding along behind a good one.
    struct Case {
        std::string target;
        bool open;
    } cases[] = {
        {"http://www.nookware.example/", true},
        {"https://www.nookware.example/x?a=1&b=2", true},
        {"ftp://ftp.nookware.example/pub/quiplark.tar.gz", true},
        {"HTTPS://WWW.NOOKWARE.EXAMPLE/", true},
        {"http://host/with space", true},
        {"http://", false},
        {"https:", false},
        {"file:///etc/passwd", false},
        {"mailto:someone@example.org", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"xterm -e rm -rf ~", false},
        {"smb://server/share", false},
        {" http://host/", false},
        {"http://host/\nfile:///etc/passwd", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsOpenableLink(c.target), c.open) << c.target;
}

// Named values in memory, double words as numbers.
class MemoryStore : public ISettingsStore {
public:
    // The root and the path are ignored, so one MemoryStore stands for a single key. With failOpen
    // set, the caller gets the access error and the open flag is left as it was.
    int Open(RegistryRoot, const std::string&, bool) override {
        if (failOpen) return kStoreAccessDenied;
        open = true;
        return kStoreOk;
    }
    int Close() override {
        open = false;
        return kStoreOk;
    }
    // Copies at most `size` bytes and reports success even when the value was longer or shorter,
    // without telling the length. A reader therefore has to bound the text itself. Reading
    // requires an open store; the write methods do not check this, so tests can fill the maps
    // directly or through a writer.
    int ReadValue(const std::string& name, void* dest, std::size_t size) override {
        auto it = values.find(name);
        if (!open || it == values.end()) return kStoreNotFound;
        std::memcpy(dest, it->second.data(), std::min(size, it->second.size()));
        return kStoreOk;
    }
    // Looks in a map of its own, so a name held as text or bytes in `values` is not found here,
    // just as if it had the wrong type.
    int ReadDword(const std::string& name, std::uint32_t& dest) override {
        auto it = dwords.find(name);
        if (!open || it == dwords.end()) return kStoreNotFound;
        dest = it->second;
        return kStoreOk;
    }
    int WriteDword(const std::string& name, std::uint32_t value) override {
        dwords[name] = value;
        ++dwordWrites;
        return kStoreOk;
    }
    int WriteString(const std::string& name, const std::string& text) override {
        // The closing NUL is stored as part of the value, so a reader that stops at NUL finds the
        // end of the text. WriteBinary adds none.
        values[name] = text + '\0';
        return kStoreOk;
    }
    int WriteBinary(const std::string& name, const void* src, std::size_t size) override {
        values[name] = std::string(static_cast<const char*>(src), size);
        return kStoreOk;
    }
    std::map<std::string, std::string> values;
    std::map<std::string, std::uint32_t> dwords;
    // Lets a test tell "nothing written" from "the same number written again", which the map alone
    // cannot show.
    int dwordWrites = 0;
    bool open = false, failOpen = false;
};

// Sets up a run that is enabled, has no stored timestamp and is therefore due. Each test changes
// only what it is about before calling Run.
class RunUpdateCheckTest : public ::testing::Test {
protected:
    static constexpr std::time_t kNow = 1'800'000'000;
    // The body after the blank line has seven line feeds, so it is a complete version file as well
    // as a newer version number.
    static constexpr const char* kNewer =
        "HTTP/1.0 200 OK\r\n\r\n1 2 7 0\n\nnews\na\nhttp://a/\nb\nhttp://b/\n";

    RunUpdateCheckTest() : engine(seam.seam()) {
        seam.clock.now = kNow;
        engine.settings.CheckForUpdates = 1;
        engine.settings.UpdateAddress =
            "http://updates.example:8080/quiplark/AutoUpdate/AutoUpdateID.txt";
        // The hooks hold plain pointers and lambdas that capture `this`; they stay valid because
        // everything they refer to is a member of the same fixture.
        hooks.transport = &transport;
        hooks.store = &store;
        hooks.armDeselect = [this] { ++deselects; };
        hooks.showUpgrade = [this](const std::string& text) { upgrades.push_back(text); };
        // Samples the flag in the middle of the exchange. After Run returns it is cleared again,
        // so a look from outside could not show that it was ever set.
        transport.during = [this] { busyDuringFetch = engine.flags.busy; };
    }
    UpdateCheckOutcome Run() { return RunUpdateCheck(engine, hooks); }
    // An empty result means no timestamp was written, which differs from a stored 0.
    std::optional<std::uint32_t> Stored() const {
        auto it = store.dwords.find(kTimestampUpdatesCheckValue);
        if (it == store.dwords.end()) return std::nullopt;
        return it->second;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const auto& m : seam.messages.shown) t.push_back(m.text);
        return t;
    }

    // Must stay declared before `engine`: members are initialised in the order of declaration, and
    // the engine is built from this seam.
    test::ScriptedSeam seam;
    CCookieEngine engine;
    MemoryStore store;
    test::ScriptedTransport transport;
    UpdateCheckHooks hooks;
    int deselects = 0;
    std::vector<std::string> upgrades;
    bool busyDuringFetch = false;
};

// The setting is tested before anything else happens: even the deselect hook, which a run that is
// not due calls once, is not called.
TEST_F(RunUpdateCheckTest, DisabledDoesNothingAtAll) {
    engine.settings.CheckForUpdates = 0;
    EXPECT_EQ(Run(), UpdateCheckOutcome::Disabled);
    EXPECT_TRUE(seam.messages.shown.empty());
    EXPECT_TRUE(transport.calls.empty());
    EXPECT_EQ(deselects, 0);
    EXPECT_FALSE(Stored());
}

TEST_F(RunUpdateCheckTest, NotDueWithinFourteenDaysDueOneSecondLater) {
    store.dwords[kTimestampUpdatesCheckValue] = static_cast<std::uint32_t>(kNow - kUpdateInterval);
    EXPECT_EQ(Run(), UpdateCheckOutcome::NotDue);
    EXPECT_TRUE(seam.messages.shown.empty());
    EXPECT_EQ(deselects, 1);
    EXPECT_EQ(store.dwordWrites, 0);

    // Moves the timestamp back by one second and runs again in the same fixture. The question now
    // appears, which shows that the first run stopped because of the time alone.
    store.dwords[kTimestampUpdatesCheckValue] =
        static_cast<std::uint32_t>(kNow - kUpdateInterval - 1);
    seam.messages.answers = {MsgResult::No};
    EXPECT_EQ(Run(), UpdateCheckOutcome::Declined);
    EXPECT_EQ(Texts(), std::vector<std::string>{kUpdateAskText});
}

// No is an answer, not a failure, so the time is stored and the question rests for a full
// interval.
TEST_F(RunUpdateCheckTest, DeclinedStoresNowAndGoesNowhere) {
    seam.messages.answers = {MsgResult::No};
    EXPECT_EQ(Run(), UpdateCheckOutcome::Declined);
    ASSERT_EQ(seam.messages.shown.size(), 1u);
    EXPECT_EQ(seam.messages.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(seam.messages.shown[0].icon, MsgIcon::Question);
    EXPECT_EQ(seam.messages.shown[0].caption, "Quiplark");
    EXPECT_TRUE(transport.calls.empty());
    EXPECT_EQ(Stored(), static_cast<std::uint32_t>(kNow));
    EXPECT_EQ(deselects, 2);  // before and after the question
}

TEST_F(RunUpdateCheckTest, AnUnreadableTimestampCountsAsNeverChecked) {
    store.values[kTimestampUpdatesCheckValue] = "x";  // not a double word to the store
    seam.messages.answers = {MsgResult::No};
    EXPECT_EQ(Run(), UpdateCheckOutcome::Declined);
    // The first run stored the current time, so with a readable store this second run would end as
    // NotDue. Refusing to open hides that timestamp, and the check falls back to asking. The count
    // of two messages covers both runs.
    store.failOpen = true;  // nothing to read, nothing to store, still asked
    seam.messages.answers = {MsgResult::No};
    EXPECT_EQ(Run(), UpdateCheckOutcome::Declined);
    EXPECT_EQ(seam.messages.shown.size(), 2u);
}

// A refused status and an empty reply count as failures just like a lost connection, and the newer
// numbers in the body of the 404 are not looked at. The second question offers to switch the check
// off, so Yes there sets CheckForUpdates to 0.
TEST_F(RunUpdateCheckTest, FailureAsksAndYesSwitchesTheCheckOff) {
    struct Case {
        TransportReply reply;
        MsgResult answer;
    } cases[] = {
        {{TransportStatus::ConnectFailed, ""}, MsgResult::Yes},
        {{TransportStatus::TimedOut, ""}, MsgResult::No},
        {{TransportStatus::Complete, "HTTP/1.0 404 Not Found\r\n\r\n1 3 0 0\n"}, MsgResult::Yes},
        {{TransportStatus::Complete, ""}, MsgResult::No},
    };
    for (const Case& c : cases) {
        // A Yes in the case before left this at 0, and the next run would end as Disabled. The
        // timestamp needs no reset, because a failed run stores none.
        engine.settings.CheckForUpdates = 1;
        seam.messages.shown.clear();
        // The first answer lets the check go ahead, the second is the reply to the failure
        // message.
        seam.messages.answers = {MsgResult::Yes, c.answer};
        transport.reply = c.reply;
        deselects = 0;
        EXPECT_EQ(Run(), UpdateCheckOutcome::Failed);
        EXPECT_EQ(Texts(), (std::vector<std::string>{kUpdateAskText, kUpdateFailedText}));
        EXPECT_EQ(seam.messages.shown[1].icon, MsgIcon::Exclamation);
        EXPECT_EQ(seam.messages.shown[1].buttons, MsgButtons::YesNo);
        EXPECT_EQ(engine.settings.CheckForUpdates, c.answer == MsgResult::Yes ? 0 : 1);
        EXPECT_FALSE(Stored());  // asked again at the next start
        EXPECT_EQ(deselects, 3);
    }
}

// No answer is scripted here, and the run goes on as after a Yes. The dialog receives the body
// without the reply header but with its version line, so it can be parsed again as a version file.
TEST_F(RunUpdateCheckTest, NewerReleaseShowsTheDialogWithTheBody) {
    transport.reply = {TransportStatus::Complete, kNewer};
    EXPECT_EQ(Run(), UpdateCheckOutcome::UpgradeFound);
    EXPECT_EQ(Texts(), std::vector<std::string>{kUpdateAskText});
    ASSERT_EQ(upgrades.size(), 1u);
    EXPECT_EQ(upgrades[0], "1 2 7 0\n\nnews\na\nhttp://a/\nb\nhttp://b/\n");
    EXPECT_EQ(Stored(), static_cast<std::uint32_t>(kNow));
    EXPECT_EQ(deselects, 3);
    ASSERT_EQ(transport.calls.size(), 1u);
    EXPECT_EQ(transport.calls[0].host, "updates.example");
    EXPECT_EQ(transport.calls[0].port, 8080);
    // The leading CR LF in the search text makes sure that From starts a line of its own.
    EXPECT_NE(transport.calls[0].request.find("\r\nFrom: updates@nookware.example\r\n"),
              std::string::npos);
}

// A good reply whose body has no usable numbers is treated like an equal version: the user is told
// there is no upgrade and the next question waits a full interval. This differs from a failed
// exchange, which stores nothing.
TEST_F(RunUpdateCheckTest, NotNewerOrUnreadableTellsNoUpgradeAndStoresTheTime) {
    for (const char* body : {"1 2 6 181\n", "no numbers here", "1 2 6"}) {
        seam.messages.shown.clear();
        // Each pass stores the current time, which would make the next pass end as NotDue.
        store.dwords.clear();
        transport.reply = {TransportStatus::Complete,
                           std::string("HTTP/1.0 200 OK\r\n\r\n") + body};
        EXPECT_EQ(Run(), UpdateCheckOutcome::NoUpgrade) << body;
        EXPECT_EQ(Texts(), (std::vector<std::string>{kUpdateAskText, kNoUpgradeText}));
        EXPECT_EQ(seam.messages.shown[1].icon, MsgIcon::Information);
        EXPECT_EQ(seam.messages.shown[1].buttons, MsgButtons::Ok);
        EXPECT_EQ(Stored(), static_cast<std::uint32_t>(kNow));
    }
    EXPECT_TRUE(upgrades.empty());
}

TEST_F(RunUpdateCheckTest, BusyWhileWaitingAndNotAfter) {
    transport.reply = {TransportStatus::Complete, kNewer};
    Run();
    EXPECT_TRUE(busyDuringFetch);
    EXPECT_FALSE(engine.flags.busy);
}

// Unlike a failure, this shows no second message and leaves the setting at 1. With no time stored
// either, the check is still due at the next start.
TEST_F(RunUpdateCheckTest, InterruptedByTheEndOfTheProgramTellsAndStoresNothing) {
    transport.reply = {TransportStatus::Interrupted, ""};
    EXPECT_EQ(Run(), UpdateCheckOutcome::Interrupted);
    EXPECT_EQ(Texts(), std::vector<std::string>{kUpdateAskText});
    EXPECT_FALSE(Stored());
    EXPECT_EQ(engine.settings.CheckForUpdates, 1);
}

TEST_F(RunUpdateCheckTest, UsesTheStoredAddressAndContact) {
    // Kept apart from the store behind the hooks, so that the saved settings do not mix with the
    // timestamp that decides whether the run is due.
    MemoryStore settingsStore;
    Settings saved = engine.settings;
    saved.UpdateAddress = "http://10.1.2.3:9999/v.txt";
    saved.UpdateContact = "ops@example.org";
    ASSERT_TRUE(SaveSettings(saved, settingsStore));
    Settings loaded;
    ASSERT_TRUE(LoadSettings(loaded, settingsStore));
    engine.settings = loaded;
    transport.reply = {TransportStatus::Complete, kNewer};
    Run();
    ASSERT_EQ(transport.calls.size(), 1u);
    EXPECT_EQ(transport.calls[0].host, "10.1.2.3");
    EXPECT_EQ(transport.calls[0].port, 9999);
    // The request line is 41 bytes long: 4 for "GET ", 26 for the address, 9 for " HTTP/1.0" and 2
    // for CR LF.
    EXPECT_EQ(transport.calls[0].request.substr(0, 41),
              "GET http://10.1.2.3:9999/v.txt HTTP/1.0\r\n");
    EXPECT_NE(transport.calls[0].request.find("From: ops@example.org\r\n"), std::string::npos);
}

TEST(UpdateSettingsTest, StoredAddressIsReadUpToItsNulAndKeptToItsLimit) {
    MemoryStore store;
    Settings s;
    // Saving first gives the store a full set of values; the two under test are then overwritten
    // with contents that WriteString would not produce.
    ASSERT_TRUE(SaveSettings(s, store));
    store.values["UpdateAddress"] = "http://a/b\0junk"s;
    store.values["UpdateContact"] = std::string(5000, 'c');  // no NUL at all
    Settings loaded;
    // Cleared so that the expected address can come from the store alone and not from a default.
    loaded.UpdateAddress.clear();
    ASSERT_TRUE(LoadSettings(loaded, store));
    EXPECT_EQ(loaded.UpdateAddress, "http://a/b");
    // Without a NUL the text fills the whole read buffer, and one byte is kept back for the
    // terminator, hence the limit less one.
    EXPECT_EQ(loaded.UpdateContact, std::string(kMaxStoredAddress - 1, 'c'));
}

}  // namespace
}  // namespace qp
