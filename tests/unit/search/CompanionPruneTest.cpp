// SPDX-License-Identifier: MIT
// The speedup files and checksum markers kept in the cache for cookie files in folders the user
// may not write: those of files that are gone go after their days, with the folders they leave
// empty; the companions of files that are there, young ones, files that are not ours and
// whatever a symbolic link leads to stay.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/platform/FileSystem.h"
#include "core/search/CompanionPrune.h"
#include "tests/unit/search/SearchFixture.h"

namespace qp {
namespace {

namespace sfs = std::filesystem;

constexpr std::time_t kDay = 86400;
constexpr int kDays = 31;
const std::string kSpeedup = "First cookie\r\n%%\r\nSecond cookie\r\n%%\r\n";
const std::string kMarker = "[6,2500]\r\n";

class CachedCompanions : public test::SearchTest {
protected:
    std::string Companions() const { return dir.path() + "/cache/quiplark/companions"; }
    // Where the companion `name` of a cookie file in `folder` is kept in the cache.
    std::string CachedIn(const std::string& folder, const std::string& name) const {
        return Companions() + folder + "/" + name;
    }

    void Put(const std::string& path, const std::string& bytes) {
        sfs::create_directories(sfs::path(path).parent_path());
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f) << path;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    // Gives `path` (the link itself, for a symbolic link) the modification time `days` ago.
    void Age(const std::string& path, double days) {
        const timespec times[2] = {{now - static_cast<std::time_t>(days * kDay), 0},
                                   {now - static_cast<std::time_t>(days * kDay), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    }

    // Ages every folder from `folder` up to the companions folder, deepest first, as folders
    // written long ago are.
    void AgeFolders(std::string folder, double days) {
        for (; folder.size() > Companions().size(); folder = fs::DirName(folder)) Age(folder, days);
    }

    static bool There(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    }

    const std::time_t now = std::time(nullptr);
};

TEST_F(CachedCompanions, ThoseOfGoneFilesGoAfterTheirDaysAndNothingElse) {
    // The cookie files that are there: a file, one without an extension, a link to a file,
    // and a folder that only has a cookie file's name.
    const std::string cookies = dir.path() + "/cookies";
    Put(cookies + "/here.dat", "cookie file");
    Put(cookies + "/plain", "cookie file");
    sfs::create_symlink(cookies + "/here.dat", cookies + "/linked.dat");
    sfs::create_directories(cookies + "/afolder.dat");

    struct Case {
        const char* what;
        std::string name;  // the companion, kept for a cookie file in `cookies`
        std::string bytes;
        double ageDays;
        bool removed;
    };
    const Case cases[] = {
        {"gone and old: speedup file", "gone.idx", kSpeedup, 40, true},
        {"gone and old: marker", "gone.chk", kMarker, 40, true},
        {"gone, exactly its days old", "edge.chk", kMarker, kDays, true},
        {"gone, an empty speedup file (a stopped build)", "stopped.idx", "", 40, true},
        {"gone, only a folder of its name", "afolder.idx", kSpeedup, 40, true},
        {"gone and young: speedup file", "young.idx", kSpeedup, 10, false},
        {"gone and young: marker", "young.chk", kMarker, kDays - 0.5, false},
        {"present: speedup file", "here.idx", kSpeedup, 40, false},
        {"present: marker", "here.chk", kMarker, 40, false},
        {"present without an extension", "plain.idx", kSpeedup, 40, false},
        {"present as a link to a file", "linked.chk", kMarker, 40, false},
        {"foreign: not a speedup file", "notes.idx", "my notes\nmore notes\n", 40, false},
        {"foreign: binary", "data.idx", std::string("%%\r\n\0\0", 6), 40, false},
        {"foreign: marker with a bare LF", "lf.chk", "[6,2500]\n", 40, false},
        {"foreign: marker with more after it", "more.chk", kMarker + "x", 40, false},
        {"foreign: empty marker", "empty.chk", "", 40, false},
        {"foreign: no companion's name", "gone.txt", kMarker, 40, false},
    };
    for (const Case& c : cases) {
        Put(CachedIn(cookies, c.name), c.bytes);
        Age(CachedIn(cookies, c.name), c.ageDays);
    }

    // Companions of a whole folder that is gone, in folders of their own.
    const std::string vanished = dir.path() + "/vanished/deep";
    Put(CachedIn(vanished, "x.idx"), kSpeedup);
    Put(CachedIn(vanished, "x.chk"), kMarker);
    Age(CachedIn(vanished, "x.idx"), 40);
    Age(CachedIn(vanished, "x.chk"), 40);
    // A folder just made for a companion about to be written stays, empty as it is.
    const std::string fresh = CachedIn(dir.path() + "/fresh", "");
    sfs::create_directories(fresh);

    // Symbolic links in the tree are neither followed nor removed: a link to a folder that
    // looks like a tree of gone companions, and a link by a companion's name to one.
    const std::string outside = dir.path() + "/outside";
    Put(outside + "/gone.idx", kSpeedup);
    Put(outside + "/gone.chk", kMarker);
    Age(outside + "/gone.idx", 40);
    Age(outside + "/gone.chk", 40);
    Age(outside, 40);
    sfs::create_symlink(outside, CachedIn(cookies, "sub"));
    sfs::create_symlink(outside + "/gone.idx", CachedIn(cookies, "link.idx"));
    Age(CachedIn(cookies, "sub"), 40);
    Age(CachedIn(cookies, "link.idx"), 40);

    AgeFolders(CachedIn(cookies, ""), 40);
    AgeFolders(CachedIn(vanished, ""), 40);

    int expected = 2;  // the two of the vanished folder
    for (const Case& c : cases) expected += c.removed;
    EXPECT_EQ(PruneCachedCompanions(Companions(), kDays, now), expected);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(There(CachedIn(cookies, c.name)), !c.removed) << c.name;
    }
    EXPECT_FALSE(There(CachedIn(vanished, ""))) << "a folder left empty";
    EXPECT_FALSE(There(Companions() + dir.path() + "/vanished")) << "its folder, left empty";
    EXPECT_TRUE(There(fresh)) << "a folder made just now";
    EXPECT_TRUE(There(CachedIn(cookies, ""))) << "a folder that still holds companions";
    EXPECT_TRUE(There(CachedIn(cookies, "sub")));
    EXPECT_TRUE(There(CachedIn(cookies, "link.idx")));
    EXPECT_TRUE(There(outside + "/gone.idx")) << "reached through a link";
    EXPECT_TRUE(There(outside + "/gone.chk")) << "reached through a link";
    for (const char* name : {"here.dat", "plain", "linked.dat", "afolder.dat"})
        EXPECT_TRUE(There(cookies + "/" + name)) << "a cookie file";
}

TEST_F(CachedCompanions, TheCompanionsFolderStaysAndIsNeverALink) {
    const std::string gone = dir.path() + "/gone";
    Put(CachedIn(gone, "a.idx"), kSpeedup);
    Age(CachedIn(gone, "a.idx"), 40);
    AgeFolders(CachedIn(gone, ""), 40);
    Age(Companions(), 40);
    EXPECT_EQ(PruneCachedCompanions(Companions(), kDays, now), 1);
    EXPECT_TRUE(sfs::is_directory(Companions()));
    EXPECT_TRUE(sfs::is_empty(Companions()));

    // A companions folder that is a link to somewhere else is not walked at all.
    const std::string elsewhere = dir.path() + "/elsewhere";
    Put(elsewhere + gone + "/a.idx", kSpeedup);
    Age(elsewhere + gone + "/a.idx", 40);
    sfs::remove(Companions());
    sfs::create_symlink(elsewhere, Companions());
    EXPECT_EQ(PruneCachedCompanions(Companions(), kDays, now), 0);
    EXPECT_TRUE(There(elsewhere + gone + "/a.idx"));
}

// A search clears them as it clears word indexes: once a run, while CheckDelete is on.
TEST_F(CachedCompanions, ASearchClearsThemWhileCheckDeleteIsOn) {
    const std::string dat = Make("a.dat", {"a target here\n", "nothing\n"});
    const std::string gone = dir.path() + "/gone";
    for (const std::uint8_t checkDelete : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(checkDelete));
        Put(CachedIn(gone, "old.idx"), kSpeedup);
        Put(CachedIn(gone, "old.chk"), kMarker);
        Age(CachedIn(gone, "old.idx"), 40);
        Age(CachedIn(gone, "old.chk"), 40);
        AgeFolders(CachedIn(gone, ""), 40);
        engine.settings.CheckDelete = checkDelete;
        engine.settings.SpeedupAge = kDays;
        scripted.clock.now = now;
        CSearchEngine run(engine);
        engine.SetFileTable({dat});
        run.SetQueryText("target");
        run.FindAll();
        ASSERT_EQ(run.Hits().size(), 1u);
        EXPECT_EQ(There(CachedIn(gone, "old.idx")), checkDelete == 0);
        EXPECT_EQ(There(CachedIn(gone, "old.chk")), checkDelete == 0);
        EXPECT_EQ(There(Companions() + gone), checkDelete == 0) << "the folder left empty";
    }
}

}  // namespace
}  // namespace qp
