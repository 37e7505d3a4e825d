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
    for (const auto& c : paths) EXPECT_EQ(CgroupV2Path(c.text), c.path) << c.text;

    const struct {
        const char* text;
        double cpus;
    } limits[] = {
        {"max 100000\n", 0},   {"200000 100000\n", 2.0}, {"150000 100000", 1.5},
        {"50000 100000\n", 0.5}, {"", 0},                  {"100000 0\n", 0},
        {"-1 100000\n", 0},    {"garbage\n", 0},         {"12x 100000\n", 0},
    };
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
    EXPECT_DOUBLE_EQ(CgroupQuotaCpus(mount, "/kube/pod/box"), 1.5) << "the pod's limit";
    EXPECT_DOUBLE_EQ(CgroupQuotaCpus(mount, "/kube"), 4.0);
    EXPECT_DOUBLE_EQ(CgroupQuotaCpus(mount, ""), 0) << "the root: no limit";
    EXPECT_DOUBLE_EQ(CgroupQuotaCpus(mount, "/missing/group"), 0);
    EXPECT_DOUBLE_EQ(CgroupQuotaCpus(mount, "/kube/../.."), 0);
}

TEST(CpuLimits, TheDefaultPoolFitsThisProcess) {
    const CpuLimits here = ReadCpuLimits();
    EXPECT_GE(WorkerPool::DefaultThreads(), 1u);
    if (here.affinity > 0) {
        EXPECT_LE(WorkerPool::DefaultThreads(), here.affinity);
    }
}

}  // namespace
}  // namespace qp
