// SPDX-License-Identifier: MIT
// The worker pool's size: the CPUs the process may run on, not the machine's.
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/engine/WorkerPool.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

// Checks how the worker pool's default thread count follows from the machine, the affinity mask
// and the cgroup CPU quota. Small parsers turn cgroup and mountinfo text into paths and quotas,
// the quota lookups take the smallest limit from a group up to the mount, and ThreadsForLimits
// combines the three numbers into a count. A limit of 0 means that none is known. The parsers get
// literal text and the lookups a fake tree in a temporary folder, so just the last test depends on
// the host.
TEST(CpuLimits, ThreadsFollowTheTightestLimit) {
    const struct {
        const char* what;
        CpuLimits limits;
        unsigned threads;
    } cases[] = {
        {"nothing known", {0, 0, 0}, 1},
        {"the machine only", {16, 0, 0}, 16},
        {"taskset -c 0,1 on 16", {16, 2, 0}, 2},
        {"a container of 2 CPUs", {16, 16, 2.0}, 2},
        {"a quota of 1.5 CPUs", {16, 16, 1.5}, 2},
        {"a quota below one CPU", {16, 16, 0.1}, 1},
        {"a quota above the mask", {16, 4, 8.0}, 4},
        {"a mask without the machine", {0, 3, 0}, 3},
        {"a mask larger than hardware_concurrency says", {8, 12, 0}, 12},
    };
    // The mask wins over the machine's count when it is known, even when larger (12 against 8). A
    // fractional quota is rounded up, so 1.5 gives 2 and 0.1 gives 1, and with nothing known the
    // result is still 1.
    for (const auto& c : cases) EXPECT_EQ(ThreadsForLimits(c.limits), c.threads) << c.what;
}

TEST(CpuLimits, CgroupFilesAreRead) {
    const struct {
        const char* text;
        std::optional<std::string> path;
    } paths[] = {
        {"0::/user.slice/user-1000.slice/session-2.scope\n",
         "/user.slice/user-1000.slice/session-2.scope"},
        {"12:cpu,cpuacct:/docker/abc\n0::/docker/abc\n", "/docker/abc"},
        {"0::/\n", "/"},
        {"12:cpu,cpuacct:/docker/abc\n", std::nullopt},  // cgroup v1 only
        {"", std::nullopt},
        {"0::", std::nullopt},
    };
    // The path is taken from the line starting with 0::, wherever it stands; an empty path there
    // counts as none.
    for (const auto& c : paths) EXPECT_EQ(CgroupV2Path(c.text), c.path) << c.text;

    const struct {
        const char* text;
        double cpus;
    } limits[] = {
        {"max 100000\n", 0},   {"200000 100000\n", 2.0}, {"150000 100000", 1.5},
        {"50000 100000\n", 0.5}, {"", 0},                  {"100000 0\n", 0},
        {"-1 100000\n", 0},    {"garbage\n", 0},         {"12x 100000\n", 0},
    };
    // The value is quota divided by period, so 150000 over 100000 is 1.5. A zero period, a
    // negative quota or trailing characters as in 12x give 0, the same as max.
    for (const auto& c : limits) EXPECT_DOUBLE_EQ(CpuMaxLimit(c.text), c.cpus) << c.text;
}

TEST(CpuLimits, TheTightestLimitOnTheWayUpHolds) {
    test::TempDir dir;
    const std::string mount = dir.path();
    std::filesystem::create_directories(mount + "/kube/pod/box");
    dir.write("cpu.max", "max 100000\n");
    dir.write("kube/cpu.max", "400000 100000\n");
    dir.write("kube/pod/cpu.max", "150000 100000\n");
    dir.write("kube/pod/box/cpu.max", "max 100000\n");
    // Going up from box the limits are none, 1.5, 4.0 and none, and the smallest holds.
    EXPECT_DOUBLE_EQ(CgroupQuotaCpus(mount, "/kube/pod/box"), 1.5) << "the pod's limit";
    EXPECT_DOUBLE_EQ(CgroupQuotaCpus(mount, "/kube"), 4.0);
    EXPECT_DOUBLE_EQ(CgroupQuotaCpus(mount, ""), 0) << "the root: no limit";
    EXPECT_DOUBLE_EQ(CgroupQuotaCpus(mount, "/missing/group"), 0);
    // A path with .. in it gives no limit, although kube itself has one of 4.0.
    EXPECT_DOUBLE_EQ(CgroupQuotaCpus(mount, "/kube/../.."), 0);
}

// cgroup v1: the cfs quota of the cpu hierarchy, wherever mountinfo says it is mounted, is
// honoured as cpu.max is (16 threads under a 2-CPU quota was the fault).
TEST(CpuLimits, CgroupV1QuotasAreHonouredLikeCpuMax) {
    const struct {
        const char *quota, *period;
        double cpus;
    } quotas[] = {{"200000\n", "100000\n", 2.0}, {"-1\n", "100000\n", 0},
                  {"50000\n", "100000\n", 0.5}, {"100000\n", "0\n", 0},
                  {"x\n", "100000\n", 0},       {"100000\n", "-5\n", 0}};
    for (const auto& c : quotas)
        EXPECT_DOUBLE_EQ(CfsQuotaLimit(c.quota, c.period), c.cpus) << c.quota << c.period;

    const struct {
        const char* text;
        std::optional<std::string> path;
    } paths[] = {{"12:pids:/a\n4:cpu,cpuacct:/user.slice/box\n1:name=systemd:/x\n", "/user.slice/box"},
                 {"3:cpuacct,cpu:/b\n", "/b"},
                 {"3:cpuset:/c\n0::/d\n", std::nullopt},
                 {"", std::nullopt}};
    for (const auto& c : paths) EXPECT_EQ(CgroupV1CpuPath(c.text), c.path) << c.text;

    const std::string mountinfo =
        "25 30 0:22 / /sys/fs/cgroup ro,nosuid - tmpfs tmpfs ro,mode=755\n"
        "31 25 0:27 / /sys/fs/cgroup/cpuset rw,nosuid shared:9 - cgroup cgroup rw,cpuset\n"
        "33 25 0:29 /docker/abc /sys/fs/cgroup/cpu,cpuacct rw,nosuid shared:11 - cgroup cgroup "
        "rw,cpu,cpuacct\n";
    const auto mount = CgroupV1CpuMount(mountinfo);
    ASSERT_TRUE(mount);
    EXPECT_EQ(mount->root, "/docker/abc");
    EXPECT_EQ(mount->mountPoint, "/sys/fs/cgroup/cpu,cpuacct");
    EXPECT_FALSE(CgroupV1CpuMount("31 25 0:27 / /x rw - cgroup cgroup rw,cpuset\n"));

    // A fake file system: the container's own part of the hierarchy mounted at the mount point.
    test::TempDir dir;
    const std::string at = dir.path() + "/sys/fs/cgroup/cpu,cpuacct";
    std::filesystem::create_directories(at + "/inner");
    dir.write("sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "200000\n");
    dir.write("sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n");
    dir.write("sys/fs/cgroup/cpu,cpuacct/inner/cpu.cfs_quota_us", "-1\n");
    dir.write("sys/fs/cgroup/cpu,cpuacct/inner/cpu.cfs_period_us", "100000\n");
    EXPECT_DOUBLE_EQ(CgroupV1QuotaCpus(at, "/inner"), 2.0) << "the parent's quota holds";
    // The mount shows the hierarchy from /docker/abc down, so that root is cut from the group's
    // path and /inner is looked up below the mount point. Using the full path would miss the
    // files.
    EXPECT_DOUBLE_EQ(CgroupLimitCpus("4:cpu,cpuacct:/docker/abc/inner\n", mountinfo, dir.path()),
                     2.0);
    EXPECT_DOUBLE_EQ(CgroupLimitCpus("4:cpu,cpuacct:/docker/abc\n", mountinfo, dir.path()), 2.0);
    EXPECT_DOUBLE_EQ(CgroupLimitCpus("4:cpu,cpuacct:/docker/abc\n", "", dir.path()), 0)
        << "no mount of the hierarchy: nothing to read";
    EXPECT_EQ(ThreadsForLimits({16, 16, CgroupLimitCpus("4:cpu,cpuacct:/docker/abc\n", mountinfo,
                                                        dir.path())}),
              2u);
    // The hybrid layout: a v2 line and the cpu controller on v1; the tighter one holds.
    std::filesystem::create_directories(dir.path() + "/sys/fs/cgroup/unified");
    // This gives 1.0 on the v2 side against the 2.0 that v1 still reports.
    dir.write("sys/fs/cgroup/cpu.max", "100000 100000\n");
    EXPECT_DOUBLE_EQ(CgroupLimitCpus("4:cpu,cpuacct:/docker/abc\n0::/\n", mountinfo, dir.path()),
                     1.0);
}

TEST(CpuLimits, TheDefaultPoolFitsThisProcess) {
    const CpuLimits here = ReadCpuLimits();
    EXPECT_GE(WorkerPool::DefaultThreads(), 1u);
    // Affinity 0 means that no mask is known, and then there is no bound to compare with.
    if (here.affinity > 0) {
        EXPECT_LE(WorkerPool::DefaultThreads(), here.affinity);
    }
}

}  // namespace
}  // namespace qp
