// SPDX-License-Identifier: MIT
#include "core/files/TagInfoUpdate.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/engine/CookieFormat.h"
#include "core/platform/FileSystem.h"
#include "tests/support/EngineFixture.h"

namespace qp {
namespace {

using test::EngineTest;

// The trailing 0 fills the created field. An update is expected to keep the file's own value
// there, so no test passes a real one.
format::TagInfo Texts(std::string title, std::string description = "A description",
                      std::string version = "2.5", std::string comment = "hand made") {
    return format::TagInfo{std::move(title), std::move(description), std::move(version), std::move(comment), 0};
}

// Lets no file grow beyond `bytes` while it lives: the one way to make a write fail that
// also works for root, who may write into read-only folders.
class FileSizeLimit {
public:
    // Only the soft limit is lowered, so the destructor may raise it again without privileges.
    // SIGXFSZ is ignored first, because its default action would kill the process. With it
    // ignored, a write past the limit fails with an error the caller can see. Both settings hold
    // for the whole process, so keep the object's scope small.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse: the limit goes back first, so the signal's old handling
    // never meets the lowered limit.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

// The names directly in `folder`, not below it. Directory iteration has no fixed order, so they
// are sorted to let two listings be compared with ==.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class TagInfoUpdate : public EngineTest {
protected:
    // Every cookie of the file at `path`, by number, read through the engine.
    std::vector<std::string> AllCookies(const std::string& path, std::uint32_t count) {
        std::vector<std::string> out;
        // The table holds this one file, which is why searchFile is 0 below.
        engine.SetFileTable({path});
        engine.search.searchCycle = true;
        engine.search.searchFile = 0;
        engine.fetchRequest = kFetchSearchHit;
        for (std::uint32_t n = 0; n < count; ++n) {
            engine.search.searchCookie = n;
            // EXPECT, not ASSERT, since ASSERT_* returns without a value and cannot stand in a
            // function that returns one. After a failed fetch the loop goes on, and the result
            // still has `count` entries.
            EXPECT_TRUE(engine.FetchCookie());
            out.push_back(engine.DisplayText());
        }
        return out;
    }
};

// Compares the file byte by byte around the tag texts, then reads it back through the header and
// the engine. The offsets come from the field widths: the texts start at byte 34 and take 50 + 128
// + 20 + 64 = 262 bytes, so they end at 296.
TEST_F(TagInfoUpdate, NewTextsKeepTheRestAndGetAMatchingChecksum) {
    const std::string dat = MakeCookieFile("c.dat", Numbered(130));
    const std::string before = dir.read("c.dat");
    format::Header old;
    ASSERT_EQ(format::ReadHeader(dat, old), format::HeaderStatus::Ok);
    const std::vector<std::string> cookies = AllCookies(dat, 130);

    const std::string sixty(60, 'T');
    ASSERT_EQ(UpdateTagInfo(dat, Texts(sixty, "Caf\xe9 d\xe9j\xe0 vu")), TagUpdateStatus::Ok);

    const std::string after = dir.read("c.dat");
    // The substr calls below rely on equal lengths, so a mismatch ends the test here.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, 34), before.substr(0, 34));
    // Starting at 296 and taking size - 300 bytes stops four short of the end, which leaves out
    // the checksum, as that has to change.
    EXPECT_EQ(after.substr(296, after.size() - 300), before.substr(296, before.size() - 300));
    format::Header h;
    ASSERT_EQ(format::ReadHeader(dat, h), format::HeaderStatus::Ok);
    EXPECT_EQ(h.tag.title, std::string(49, 'T'));  // one byte short of its field
    EXPECT_EQ(h.tag.description, "Caf\xe9 d\xe9j\xe0 vu");
    EXPECT_EQ(h.tag.version, "2.5");
    EXPECT_EQ(h.tag.comment, "hand made");
    EXPECT_EQ(h.tag.created, old.tag.created);
    // Byte 83 is the last of the title's 50, and stays a NUL even though 60 characters were given.
    EXPECT_EQ(after[34 + 49], '\0');
    // The checksum is the sum of the bytes before it, so the check passes without a question.
    const auto* tail = reinterpret_cast<const std::uint8_t*>(after.data() + after.size() - 4);
    EXPECT_EQ(format::GetBE32(tail), format::ByteSum(std::string_view(after).substr(0, after.size() - 4)));
    engine.current.currentPath = dat;
    // Drops messages from earlier steps, so that the list shows only what the check itself raises.
    scripted.messages.shown.clear();
    EXPECT_TRUE(engine.CheckCookieFile(true));
    EXPECT_TRUE(scripted.messages.shown.empty());
    EXPECT_EQ(AllCookies(dat, 130), cookies);
}

// The title fits exactly at 49. The comment, at 64, is one too long and loses a single character.
TEST_F(TagInfoUpdate, FieldsAreCutToTheirWidthsLessOne) {
    const std::string dat = MakeCookieFile("c.dat", Numbered(3));
    ASSERT_EQ(UpdateTagInfo(dat, Texts(std::string(49, 'a'), std::string(200, 'b'), std::string(30, 'c'),
                                       std::string(64, 'd'))),
              TagUpdateStatus::Ok);
    format::Header h;
    ASSERT_EQ(format::ReadHeader(dat, h), format::HeaderStatus::Ok);
    EXPECT_EQ(h.tag.title, std::string(49, 'a'));
    EXPECT_EQ(h.tag.description, std::string(127, 'b'));
    EXPECT_EQ(h.tag.version, std::string(19, 'c'));
    EXPECT_EQ(h.tag.comment, std::string(63, 'd'));
}

TEST_F(TagInfoUpdate, ReadOnlyFileIsUpdatedAndLeftWritable) {
    const std::string dat = MakeCookieFile("c.dat", Numbered(3));
    ASSERT_EQ(::chmod(dat.c_str(), 0444), 0);
    ASSERT_EQ(UpdateTagInfo(dat, Texts("Read only no more")), TagUpdateStatus::Ok);
    format::Header h;
    ASSERT_EQ(format::ReadHeader(dat, h), format::HeaderStatus::Ok);
    EXPECT_EQ(h.tag.title, "Read only no more");
    // The status is dereferenced on the next line, so its absence must end the test first.
    ASSERT_TRUE(fs::Status(dat));
    EXPECT_FALSE(fs::Status(dat)->readOnly);
}

TEST_F(TagInfoUpdate, SymbolicLinkUpdatesTheFileItNames) {
    const std::string dat = MakeCookieFile("real.dat", Numbered(3));
    const std::string link = dir.file("link.dat");
    ASSERT_EQ(::symlink(dat.c_str(), link.c_str()), 0);
    ASSERT_EQ(UpdateTagInfo(link, Texts("Through the link")), TagUpdateStatus::Ok);
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it. Had the update put a new file in
    // the link's place, S_ISLNK would be false.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    format::Header h;
    // Read by the real file's name, to show that the link's target has changed.
    ASSERT_EQ(format::ReadHeader(dat, h), format::HeaderStatus::Ok);
    EXPECT_EQ(h.tag.title, "Through the link");
}

TEST_F(TagInfoUpdate, FilesThatCannotBeUpdatedAreLeftAsTheyWere) {
    const std::string good = dir.read(fs::BaseName(MakeCookieFile("good.dat", Numbered(3))));
    std::string oldFormat = good;
    oldFormat[25] = 5;  // format number 5 in the otherwise good file
    std::string wrongId = good;
    wrongId[20] = 'E';
    struct Case {
        const char* what;
        std::string bytes;
        TagUpdateStatus want;
    } cases[] = {
        {"not a cookie file", std::string(400, 'x'), TagUpdateStatus::NotCookieFile},
        {"wrong identification", wrongId, TagUpdateStatus::NotCookieFile},
        {"other format", oldFormat, TagUpdateStatus::NotCookieFile},
        {"too short for tag info and checksum", good.substr(0, 300), TagUpdateStatus::NotCookieFile},
        {"empty", "", TagUpdateStatus::NotCookieFile},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same file, and the bytes are compared after the refusal to show
        // that nothing was written.
        dir.write("case.dat", c.bytes);
        EXPECT_EQ(UpdateTagInfo(dir.file("case.dat"), Texts("x")), c.want) << c.what;
        EXPECT_EQ(dir.read("case.dat"), c.bytes) << c.what;
    }
    // A path that is missing or is a folder gives CannotRead, unlike a readable file with the
    // wrong content. The update must not create the missing file either.
    EXPECT_EQ(UpdateTagInfo(dir.file("missing.dat"), Texts("x")), TagUpdateStatus::CannotRead);
    EXPECT_FALSE(fs::Exists(dir.file("missing.dat")));
    EXPECT_EQ(UpdateTagInfo(dir.path(), Texts("x")), TagUpdateStatus::CannotRead);
}

TEST_F(TagInfoUpdate, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const std::string dat = MakeCookieFile("c.dat", Numbered(3));
    const std::string before = dir.read("c.dat");
    const std::vector<std::string> entries = FolderEntries(dir.path());
    {
        // Half the old size is too little for a full-length copy, so writing one fails partway.
        // The inner block lifts the limit before the checks below run.
        FileSizeLimit limit(before.size() / 2);
        EXPECT_EQ(UpdateTagInfo(dat, Texts("Never written")), TagUpdateStatus::CannotWrite);
    }
    EXPECT_EQ(dir.read("c.dat"), before);
    // The same listing as before means that no partly written file stayed behind under another
    // name.
    EXPECT_EQ(FolderEntries(dir.path()), entries);
}

}  // namespace
}  // namespace qp
