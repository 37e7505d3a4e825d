// SPDX-License-Identifier: MIT
// How the engine meets the file system: only regular files are read, no file is written over
// itself, replaced files keep their mode and owner, temporaries never outlive their run, and
// the companion files of a cookie file never hit an unrelated file.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine/CookieEngine.h"
#include "core/platform/FileSystem.h"
#include "core/platform/TempRegistry.h"
#include "tests/support/EngineFixture.h"

namespace qp {
namespace {

using test::DevText;
using test::EngineTest;

// Runs `body` in a child process that is killed after a few seconds, so that code which
// blocks fails the test instead of hanging it. The child exits 0 when `body` returns true.
template <typename Body>
void ExpectPromptly(Body body) {
    EXPECT_EXIT(
        {
            ::alarm(5);
            std::exit(body() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (auto* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Names of our temporaries (".STEM.quiplark-PID-XXXXXX") in a folder.
std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& n : Names(folder))
        if (n[0] == '.' && n.find(".quiplark-") != std::string::npos) found.push_back(n);
    return found;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// A process id that no process has now.
long DeadPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

class FileSafety : public EngineTest {};

TEST_F(FileSafety, CompanionPathsReplaceOnlyAFourCharacterExtension) {
    struct Case {
        std::string path, idx, chk;
    } cases[] = {
        {"/c/DedUzed.dat", "/c/DedUzed.idx", "/c/DedUzed.chk"},
        {"cookies", "cookies.idx", "cookies.chk"},  // once "coo.idx" and "coo.chk"
        {"a.b/cookies", "a.b/cookies.idx", "a.b/cookies.chk"},
        {"x.d/at", "x.d/at.idx", "x.d/at.chk"},
        {"x.gz", "x.gz.idx", "x.gz.chk"},
        {"x.d.t", "x.d.t.idx", "x.d.t.chk"},
        {"odd.DAT", "odd.idx", "odd.chk"},
        {"abc", "abc.idx", "abc.chk"},
        {"", ".idx", ".chk"},
        // A companion is never the file itself.
        {"search.idx", "search.idx.idx", "search.chk"},
        {"marks.chk", "marks.idx", "marks.chk.chk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fs::CompanionPath(c.path, ".idx"), c.idx);
        EXPECT_EQ(fs::CompanionPath(c.path, ".chk"), c.chk);
    }
}

TEST_F(FileSafety, ACookieFileWithoutExtensionLeavesItsNeighboursAlone) {
    const std::string dat = MakeCookieFile("cookies", Numbered(5));
    dir.write("coo.idx", "an unrelated small file");
    engine.SetFileTable({dat});
    engine.fetchRequest = kFetchRandom;
    ASSERT_TRUE(engine.FetchCookie());
    EXPECT_EQ(dir.read("coo.idx"), "an unrelated small file");
    EXPECT_FALSE(fs::Exists(dir.file("coo.chk")));
    EXPECT_EQ(dir.read("cookies.chk"), "[6,2500]\r\n");
}

TEST_F(FileSafety, OnlyRegularFilesAreRead) {
    const std::string fifo = dir.file("pipe.dat");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string sound = MakeCookieFile("sound.dat", Numbered(5));
    struct Case {
        const char* name;
        std::string path;
        fs::OpenError error;
    } cases[] = {
        {"FIFO", fifo, fs::OpenError::NotRegular},
        {"device", "/dev/null", fs::OpenError::NotRegular},
        {"folder", dir.path(), fs::OpenError::NotRegular},
        {"missing", dir.file("missing.dat"), fs::OpenError::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::CheckReadable(c.path), c.error);
        ExpectPromptly([&] {
            format::Header h;
            return format::ReadHeader(c.path, h) == format::HeaderStatus::CannotOpen &&
                   h.openError == c.error && !fs::ReadFile(c.path);
        });
        for (std::uint8_t check : {1, 0}) {
            ExpectPromptly([&] {
                engine.settings.CheckCookies = check;
                engine.SetFileTable({c.path});
                return !engine.FetchCookie() && engine.LastOpenError() == c.error;
            });
        }
    }
    // A FIFO in the marker's place is no marker: the check runs and puts a real one there.
    ASSERT_EQ(::mkfifo(dir.file("sound.chk").c_str(), 0600), 0);
    ExpectPromptly([&] {
        engine.current.currentPath = sound;
        return engine.CheckCookieFile() && fs::ReadFile(dir.file("sound.chk")) == "[6,2500]\r\n";
    });
    // A Dev file that is a FIFO is refused like an unreadable one.
    ExpectPromptly([&] {
        engine.CompileDevFile(fifo, dir.file("out.dat"));
        return false;  // fatal error 10 ends the child with status 0 before this
    });
}

TEST_F(FileSafety, TheCheckSumsTheFileItOpenedWhateverThePathBecomes) {
    const std::string path = MakeCookieFile("k.dat", Numbered(300));
    engine.current.currentPath = path;
    // Mid-check, another (longer, unsound) file takes the path.
    scripted.progress.onSetPos = [&](int call) {
        if (call == 0) {
            dir.write("other.dat", std::string(100000, 'z'));
            ASSERT_EQ(::rename(dir.file("other.dat").c_str(), path.c_str()), 0);
        }
    };
    EXPECT_TRUE(engine.CheckCookieFile(true));
    EXPECT_FALSE(scripted.messages.Saw("Checksum is"));

    // The status comes with the descriptor too.
    dir.write("a.txt", "12345");
    fs::FileStatus st;
    std::FILE* f = fs::OpenRegularFile(dir.file("a.txt"), nullptr, &st);
    ASSERT_TRUE(f);
    dir.write("b.txt", std::string(999, 'b'));
    ::rename(dir.file("b.txt").c_str(), dir.file("a.txt").c_str());
    EXPECT_EQ(st.size, 5u);
    std::fclose(f);
}

TEST_F(FileSafety, NoFileIsWrittenOverItself) {
    const std::string dev = dir.file("x.dev");
    dir.write("x.dev", "a\n%%\n");
    const std::string dat = MakeCookieFile("x.dat", Numbered(3));
    const std::string datBytes = dir.read("x.dat");
    ASSERT_EQ(::symlink(dev.c_str(), dir.file("devlink").c_str()), 0);
    ASSERT_EQ(::link(dev.c_str(), dir.file("devhard").c_str()), 0);
    ASSERT_EQ(::symlink(dat.c_str(), dir.file("datlink").c_str()), 0);
    ASSERT_EQ(::link(dat.c_str(), dir.file("dathard").c_str()), 0);
    for (const char* other : {"x.dev", "devlink", "devhard"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(engine.CompileDevFile(dev, dir.file(other)).status,
                  CCookieEngine::CompileStatus::SameFile);
        EXPECT_EQ(dir.read("x.dev"), "a\n%%\n");
    }
    for (const char* other : {"x.dat", "datlink", "dathard"}) {
        SCOPED_TRACE(other);
        scripted.messages.shown.clear();
        scripted.files.saves.push_back(dir.file(other));
        EXPECT_FALSE(engine.DecompressToDevFile(dat));
        EXPECT_TRUE(scripted.messages.Saw("are the same file. Nothing was written."));
        EXPECT_EQ(dir.read("x.dat"), datBytes);
    }
    // The Composer's compile says so and does not list the Dev file as a cookie file.
    scripted.messages.shown.clear();
    scripted.files.opens.push_back(dev);
    scripted.files.saves.push_back(dir.file("devhard"));
    engine.Compose();
    EXPECT_TRUE(scripted.messages.Saw("are the same file.\r\nNo cookie file was written."));
    EXPECT_TRUE(engine.work.outputPath.empty());
    EXPECT_EQ(dir.read("x.dev"), "a\n%%\n");
}

TEST_F(FileSafety, ReplacedFilesKeepTheirModeAndOwner) {
    const std::string dat = MakeCookieFile("m.dat", Numbered(120));
    dir.write("m.dev", DevText(Numbered(120)));
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        std::string target;
        std::function<void()> write;
    } cases[] = {
        {"compile", dir.file("out.dat"),
         [&] { engine.CompileDevFile(dir.file("m.dev"), dir.file("out.dat")); }},
        {"decompress", dir.file("out.dev"),
         [&] {
             scripted.files.saves.push_back(dir.file("out.dev"));
             engine.DecompressToDevFile(dat);
         }},
        {"speedup", dir.file("m.idx"),
         [&] {
             engine.current.currentPath = dat;
             engine.work.outputPath = dir.file("m.idx");
             engine.BuildSpeedupFile(120);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0664}}) {
            dir.write(fs::BaseName(c.target), "old\r\n%%\r\n" + std::string(2000, 'o'));
            ::chmod(c.target.c_str(), mode);
            if (root) {
                ASSERT_EQ(::chown(c.target.c_str(), 4321, 4322), 0);
            }
            c.write();
            EXPECT_NE(dir.read(fs::BaseName(c.target)).substr(0, 3), "old");
            EXPECT_EQ(ModeOf(c.target), mode);
            if (root) {
                struct stat st {};
                ::stat(c.target.c_str(), &st);
                EXPECT_EQ(st.st_uid, 4321u);
                EXPECT_EQ(st.st_gid, 4322u);
            }
        }
        // A new file gets the mode of any new file.
        fs::Remove(c.target);
        const mode_t mask = ::umask(022);
        c.write();
        ::umask(mask);
        EXPECT_EQ(ModeOf(c.target), 0644u);
        EXPECT_TRUE(Temporaries(dir.path()).empty());
    }
}

TEST_F(FileSafety, TemporaryNamesFitTheFolderWhateverTheTarget) {
    const std::string stem(300, 's');
    for (std::size_t max : {std::size_t{255}, std::size_t{64}, std::size_t{40}}) {
        const std::string name = fs::TemporaryName(stem, 4194304, max);
        EXPECT_LE(name.size(), max) << max;
        EXPECT_EQ(name.substr(name.size() - 7), "-XXXXXX");
    }
    // Cut between characters, never inside one.
    std::string accented;
    for (int i = 0; i < 200; ++i) accented += "\xc3\xa9";
    const std::string cut =
        fs::TemporaryName(accented, 777, 255);  // leaves an odd number of bytes for the stem
    const std::string kept = cut.substr(1, cut.find(".quiplark-777-") - 1);
    EXPECT_EQ(kept.size() % 2, 0u);
    EXPECT_EQ(kept, accented.substr(0, kept.size()));

    // A cookie file with the longest name the folder takes compiles.
    const std::string longName = std::string(NAME_MAX - 4, 'n') + ".dat";
    dir.write("l.dev", "long\n%%\n");
    EXPECT_EQ(engine.CompileDevFile(dir.file("l.dev"), dir.file(longName)).status,
              CCookieEngine::CompileStatus::Ok);
    EXPECT_TRUE(fs::Exists(dir.file(longName)));
}

TEST_F(FileSafety, TemporariesAreWrittenThroughTheirOwnDescriptor) {
    auto tmp = fs::TempFile::Beside(dir.file("t.txt"));
    ASSERT_TRUE(tmp);
    EXPECT_EQ(ModeOf(tmp->path()), 0600u);
    std::fputs("written", tmp->stream());
    // Something else takes the temporary's name: it is not what goes into place.
    dir.write("victim", "victim");
    ASSERT_EQ(::unlink(tmp->path().c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("victim").c_str(), tmp->path().c_str()), 0);
    EXPECT_FALSE(tmp->CommitAs(dir.file("t.txt")));
    EXPECT_FALSE(fs::Exists(dir.file("t.txt")));
    EXPECT_EQ(dir.read("victim"), "victim");
    ::unlink(tmp->path().c_str());

    // With durable writes off the file still arrives whole.
    fs::SetDurableWrites(false);
    EXPECT_TRUE(fs::WriteFileAtomic(dir.file("t.txt"), "quick"));
    fs::SetDurableWrites(true);
    EXPECT_EQ(dir.read("t.txt"), "quick");
    EXPECT_TRUE(Temporaries(dir.path()).empty());
}

TEST_F(FileSafety, StaleTemporariesOfOursAreRemovedAndNothingElse) {
    const std::time_t now = std::time(nullptr);
    const std::string dead = std::to_string(DeadPid());
    const std::string live = std::to_string(::getppid());
    struct Case {
        std::string name;
        std::time_t age;
        bool removed;
    } cases[] = {
        {".a.dat.quiplark-" + dead + "-Ab12Cd", 0, true},  // its process is gone
        {".a.dat.quiplark-" + live + "-Ab12Cd", 2 * 3600,
         true},  // alive, but untouched for two hours
        {".a.dat.quiplark-" + live + "-Zz99Yy", 60,
         false},                                   // alive and recent: perhaps another run's
        {"quiplark-data-Q1w2E3", 2 * 3600, true},  // the older forms
        {"quiplark-data-Q1w2E3x", 2 * 3600, false},
        {".quiplark-move-R4t5Y6", 2 * 3600, true},
        {".target.dat.U7i8O9", 2 * 3600, true},  // older form, beside the file it was for
        {".other.dat.U7i8O9", 2 * 3600, false},
        {".notes.qp12-backup", 2 * 3600, false},  // the user's, however close the name
        {"a.dat.quiplark-" + dead + "-Ab12Cd", 2 * 3600, false},
        {".a.dat.quiplark-" + dead + "-Ab12C", 2 * 3600, false},
        {".a.dat.quiplark--Ab12Cd", 2 * 3600, false},
    };
    for (const auto& c : cases) {
        dir.write(c.name, "x");
        test::SetFileTimes(dir.file(c.name), now - c.age, now - c.age);
    }
    ASSERT_EQ(::symlink("/nonexistent", dir.file(".l.quiplark-" + dead + "-Ab12Cd").c_str()), 0);
    // The first write into the folder clears it.
    ASSERT_TRUE(fs::WriteFileAtomic(dir.file("target.dat"), "new"));
    for (const auto& c : cases) EXPECT_EQ(fs::Exists(dir.file(c.name)), !c.removed) << c.name;
    struct stat st {};
    EXPECT_EQ(::lstat(dir.file(".l.quiplark-" + dead + "-Ab12Cd").c_str(), &st),
              0);  // links are not ours
}

TEST_F(FileSafety, TerminatingSignalsLeaveNoTemporaries) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            std::signal(sig, SIG_DFL);  // whatever the test runner was started with
            fs::InstallTerminationCleanup();
            auto a = fs::TempFile::Beside(dir.file("a.dat"));
            auto b = fs::TempFile::Create(dir.path(), "scratch");
            if (!a || !b || ::write(ready[1], "r", 1) != 1) ::_exit(3);
            for (;;) ::pause();
        }
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ASSERT_EQ(Temporaries(dir.path()).size(), 2u);
        ::kill(child, sig);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ready[0]);
        ::close(ready[1]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
        EXPECT_TRUE(Temporaries(dir.path()).empty());
    }
}

TEST_F(FileSafety, AFatalEndRemovesTheTemporariesOfTheRun) {
    const std::string dat = MakeCookieFile("f.dat", Numbered(5));
    EXPECT_EXIT(
        {
            auto tmp = fs::TempFile::Beside(dir.file("f.dev"));
            engine.FatalError(kFatalWriteDev);
        },
        ::testing::ExitedWithCode(0), "Couldn't write dev file.");
    EXPECT_TRUE(Temporaries(dir.path()).empty());
}

TEST_F(FileSafety, AMissingTemporaryFolderIsNamedAsSuch) {
    dir.write("t.dev", "a\n%%\n");
    ::setenv("TMPDIR", dir.file("no-such-folder").c_str(), 1);
    scripted.files.opens.push_back(dir.file("t.dev"));
    scripted.files.saves.push_back(dir.file("t.dat"));
    engine.Compose();
    EXPECT_TRUE(scripted.messages.Saw("Couldn't write to the temporary folder\r\n" +
                                      dir.file("no-such-folder") + " (the folder is missing)."));
    EXPECT_FALSE(fs::Exists(dir.file("t.dat")));
}

// Writes that the disk refuses part-way (a file size limit stands in for a full disk).
TEST_F(FileSafety, AFullDiskIsReportedForWhatCouldNotBeWritten) {
    const std::string dat = MakeCookieFile("big.dat", Numbered(3000));
    dir.write("big.dev", DevText(Numbered(3000)));
    format::Header h;
    ASSERT_EQ(format::ReadHeader(dat, h), format::HeaderStatus::Ok);
    const rlim_t blockData = h.fileSize - format::kIndexOffset - h.indexSize - 4;
    // Runs `body` in a child whose files may grow to `limit` bytes.
    auto limited = [](rlim_t limit, auto body) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &small);
        body();
        std::exit(0);
    };
    auto compile = [&] {
        auto r = engine.CompileDevFile(dir.file("big.dev"), dir.file("out.dat"));
        std::fprintf(stderr, "[message] %s\n",
                     CCookieEngine::CompileProblem(r, "big.dev", "out.dat").c_str());
    };
    EXPECT_EXIT(limited(8192,
                        [&] {
                            engine.current.currentPath = dat;
                            engine.work.outputPath = dir.file("big.idx");
                            engine.BuildSpeedupFile(3000);
                        }),
                ::testing::ExitedWithCode(0),
                "Couldn't write the speedup file\r\n" + dir.file("big.idx"));
    // Room for the block data but not for the whole cookie file, and the other way round.
    EXPECT_EXIT(limited(blockData + 100, compile), ::testing::ExitedWithCode(0),
                "Couldn't write the cookie file\r\nout.dat \\(File too large\\)");
    EXPECT_EXIT(limited(blockData / 2, compile), ::testing::ExitedWithCode(0),
                "Couldn't write to the temporary folder\r\n.* \\(File too large\\)");
    EXPECT_FALSE(fs::Exists(dir.file("big.idx")));
    EXPECT_FALSE(fs::Exists(dir.file("out.dat")));
    EXPECT_TRUE(Temporaries(dir.path()).empty());
}

}  // namespace
}  // namespace qp
