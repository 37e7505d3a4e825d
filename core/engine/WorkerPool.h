// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A small pool of worker threads for whole-file work on independent cookie blocks. Workers
// run tasks that touch only their own block and buffers; the thread that submits them takes
// the results in block order, so everything the user sees happens on that one thread.

namespace qp {

// What bounds the CPUs this process may use.
struct CpuLimits {
    unsigned hardware = 0;      // CPUs of the machine (0: unknown)
    unsigned affinity = 0;      // CPUs in the process's affinity mask (0: unknown)
    double quotaCpus = 0;       // the tightest cgroup CPU bandwidth limit in CPUs (0: none)
};

// The worker count for these limits: the affinity mask's CPUs (else the machine's), no more
// than the cgroup quota rounded up, at least 1.
unsigned ThreadsForLimits(const CpuLimits& limits);

// The cgroup v2 path of the process from the text of /proc/self/cgroup (the "0::PATH" line);
// nullopt when there is none (cgroup v1 only, or unreadable).
std::optional<std::string> CgroupV2Path(std::string_view procSelfCgroup);
// The limit of a cpu.max file ("QUOTA PERIOD", both in microseconds) in CPUs; 0 for "max"
// (no limit) and for text it cannot read.
double CpuMaxLimit(std::string_view cpuMax);
// The tightest cpu.max limit (cgroup v2) from the cgroup at `path` up to the root of the
// hierarchy mounted at `mount` (a limit set on a parent holds for its children too); 0 when
// none is set.
double CgroupQuotaCpus(const std::string& mount, const std::string& path);

// cgroup v1's CPU bandwidth limit: cpu.cfs_quota_us over cpu.cfs_period_us (both in
// microseconds) in CPUs; 0 for a quota of -1 (no limit) and for text it cannot read.
double CfsQuotaLimit(std::string_view quota, std::string_view period);
// The tightest cgroup v1 quota from the cgroup folder at `path` up to the root of the cpu
// hierarchy mounted at `mount`; 0 when none is set.
double CgroupV1QuotaCpus(const std::string& mount, const std::string& path);
// The path of the process in the cgroup v1 hierarchy that holds the cpu controller, from the
// text of /proc/self/cgroup (a "N:cpu,cpuacct:/PATH" line); nullopt when there is none.
std::optional<std::string> CgroupV1CpuPath(std::string_view procSelfCgroup);
// Where the cgroup v1 hierarchy of the cpu controller is mounted, from the text of
// /proc/self/mountinfo: the hierarchy's folder that is mounted (its root) and the mount point.
struct CgroupMount {
    std::string root, mountPoint;
};
std::optional<CgroupMount> CgroupV1CpuMount(std::string_view mountinfo);
// The tightest CPU bandwidth limit of the process in CPUs (0: none), from the texts of
// /proc/self/cgroup and /proc/self/mountinfo: cpu.max of cgroup v2 under /sys/fs/cgroup and
// the cfs quota of cgroup v1 where its cpu hierarchy is mounted, both honoured. `root` is put
// before every folder read (a test's fake file system; "" for the real one).
double CgroupLimitCpus(std::string_view procSelfCgroup, std::string_view mountinfo,
                       const std::string& root = "");

// This process's limits: sched_getaffinity, and the cgroup limits (CgroupLimitCpus).
CpuLimits ReadCpuLimits();

class WorkerPool {
public:
    // One thread per CPU this process may use (ThreadsForLimits of ReadCpuLimits, read once),
    // at least 1.
    static unsigned DefaultThreads();
    // Resolves a thread count setting: 0 means DefaultThreads().
    static unsigned Resolve(unsigned threads) { return threads == 0 ? DefaultThreads() : threads; }

    // A pool of at most `threads` workers (0: DefaultThreads()). Workers are started when work
    // arrives and no idle one is there, so a pool that gets three tasks runs at most three.
    explicit WorkerPool(unsigned threads = 0);
    // Runs every task already submitted to its end, then joins the workers.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // A task gets the number of the worker that runs it (0 .. Threads() - 1); no two tasks
    // with the same number ever run at once, so per-worker state needs no lock.
    using Task = std::function<void(unsigned worker)>;
    // Queues `task` (first in, first out). When no worker can be started at all, the task runs
    // at once on the calling thread as worker 0.
    void Submit(Task task);

    unsigned Threads() const { return limit_; }
    // Workers started so far.
    std::size_t Started() const;
    // Workers of all pools whose thread is running (for tests: none once the work is done).
    static std::size_t LiveWorkers();

private:
    void Run(unsigned worker);

    const unsigned limit_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    std::vector<std::thread> workers_;
    unsigned idle_ = 0;
    bool closing_ = false;
};

}  // namespace qp
