// SPDX-License-Identifier: MIT
#include "core/engine/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

#include <sched.h>

#include "core/platform/FileSystem.h"

namespace qp {

namespace {
// Works out how many CPUs the process may use and runs queued tasks on a bounded set of threads.
// ReadCpuLimits gathers the hardware count, the affinity mask and the cgroup quota, and
// ThreadsForLimits reduces them to one number. In the pool, Submit and the Run loops share the
// queue, the idle count and the closing flag under one mutex, which is released while a task runs.
// The counter here spans all pools, so it is atomic instead of relying on a pool's mutex.
std::atomic<std::size_t> g_liveWorkers{0};
}  // namespace

std::size_t WorkerPool::LiveWorkers() {
    return g_liveWorkers.load();
}

unsigned ThreadsForLimits(const CpuLimits& limits) {
    // Affinity 4 on a machine with 16 CPUs and a quota of 1.5 gives min(4, ceil(1.5)) = 2. With
    // both counts unknown the start value is 1.
    double n = limits.affinity != 0 ? limits.affinity : limits.hardware;
    if (n <= 0) n = 1;
    // A quota of 1.5 CPUs keeps two threads busy part of the time: round up.
    if (limits.quotaCpus > 0) n = std::min(n, std::ceil(limits.quotaCpus));
    return static_cast<unsigned>(std::clamp(n, 1.0, 4096.0));
}

std::optional<std::string> CgroupV2Path(std::string_view text) {
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        const std::string_view line = text.substr(0, lf);
        if (line.substr(0, 3) == "0::" && line.size() > 3 && line[3] == '/')
            return std::string(line.substr(3));
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return std::nullopt;
}

double CpuMaxLimit(std::string_view text) {
    const std::string s(text.substr(0, 64));
    char quota[32] = {};
    unsigned long long period = 0;
    // The width of 31 leaves room for the terminating NUL in the buffer. A zero period is refused
    // before it can become a divisor.
    if (std::sscanf(s.c_str(), "%31s %llu", quota, &period) != 2 || period == 0) return 0;
    if (std::string_view(quota) == "max") return 0;
    char* end = nullptr;
    const unsigned long long q = std::strtoull(quota, &end, 10);
    // strtoull stops at the first non-digit and accepts a leading minus by wrapping around, so
    // both are checked: "150000 100000" gives 1.5, "12x 100000" gives 0.
    if (*end != '\0' || quota[0] == '-' || q == 0) return 0;
    return static_cast<double>(q) / static_cast<double>(period);
}

namespace {

constexpr std::size_t kLimitFileBytes = 256;

std::optional<std::string> SmallFile(const std::string& path) {
    auto text = fs::ReadFileBounded(path, kLimitFileBytes);
    if (text.result != fs::BoundedReadResult::Ok) return std::nullopt;
    return std::move(text.data);
}

// The tightest of `limitAt` (CPUs, 0 for none) over the cgroup folder at `path` and those
// above it, up to the root of the hierarchy mounted at `mount`: a limit set on a parent holds
// for its children too.
template <typename LimitAt>
double TightestOnTheWayUp(const std::string& mount, const std::string& path, LimitAt limitAt) {
    double tightest = 0;
    // The root is held as an empty string so that mount + at names the mount folder itself. "/a/b"
    // is tried as "/a/b", "/a" and "", and limits of 0, 2 and 1.5 on the way give 1.5.
    std::string at = path == "/" ? "" : path;
    for (;;) {
        // ".." would leave the hierarchy: such a path is not one the kernel gives.
        if (at.find("/..") != std::string::npos) return 0;
        const double cpus = limitAt(mount + at);
        if (cpus > 0 && (tightest == 0 || cpus < tightest)) tightest = cpus;
        if (at.empty()) break;
        const std::size_t slash = at.find_last_of('/');
        at = slash == 0 || slash == std::string::npos ? std::string() : at.substr(0, slash);
    }
    return tightest;
}

// The fields of a /proc/self/mountinfo line, split at spaces.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    while (!line.empty()) {
        const std::size_t space = line.find(' ');
        // A space at the front means an empty field, which is dropped, so a run of spaces counts
        // as one separator.
        if (space != 0) out.push_back(line.substr(0, space));
        if (space == std::string_view::npos) break;
        line.remove_prefix(space + 1);
    }
    return out;
}

bool ListHas(std::string_view list, std::string_view item) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        // Whole items are compared, so "cpuset" or "cpuacct" does not pass for "cpu".
        if (list.substr(0, comma) == item) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

double CgroupQuotaCpus(const std::string& mount, const std::string& path) {
    return TightestOnTheWayUp(mount, path, [](const std::string& folder) {
        const auto text = SmallFile(folder + "/cpu.max");
        return text ? CpuMaxLimit(*text) : 0.0;
    });
}

double CfsQuotaLimit(std::string_view quota, std::string_view period) {
    const std::string q(quota.substr(0, 32)), p(period.substr(0, 32));
    char* end = nullptr;
    const long long us = std::strtoll(q.c_str(), &end, 10);
    // A line feed after the number is accepted because the texts come straight from files.
    // "50000\n" over "100000\n" gives 0.5.
    if (end == q.c_str() || (*end != '\0' && *end != '\n') || us <= 0) return 0;  // -1: none
    const unsigned long long per = std::strtoull(p.c_str(), &end, 10);
    if (end == p.c_str() || (*end != '\0' && *end != '\n') || p[0] == '-' || per == 0) return 0;
    return static_cast<double>(us) / static_cast<double>(per);
}

double CgroupV1QuotaCpus(const std::string& mount, const std::string& path) {
    return TightestOnTheWayUp(mount, path, [](const std::string& folder) {
        const auto quota = SmallFile(folder + "/cpu.cfs_quota_us");
        const auto period = quota ? SmallFile(folder + "/cpu.cfs_period_us") : std::nullopt;
        return quota && period ? CfsQuotaLimit(*quota, *period) : 0.0;
    });
}

std::optional<std::string> CgroupV1CpuPath(std::string_view text) {
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        const std::string_view line = text.substr(0, lf);
        const std::size_t first = line.find(':');
        const std::size_t second =
            first == std::string_view::npos ? first : line.find(':', first + 1);
        // In "4:cpu,cpuacct:/x" the colons are at 1 and 13, so the list is "cpu,cpuacct" and the
        // path "/x". A v2 line "0::/x" has an empty list and never matches.
        if (second != std::string_view::npos && second + 1 < line.size() &&
            line[second + 1] == '/' && ListHas(line.substr(first + 1, second - first - 1), "cpu"))
            return std::string(line.substr(second + 1));
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return std::nullopt;
}

std::optional<CgroupMount> CgroupV1CpuMount(std::string_view text) {
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        const std::vector<std::string_view> f = Fields(text.substr(0, lf));
        // ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPEROPTIONS
        const auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
        // The number of optional fields varies, so the type and super options are found from the
        // dash, which must have exactly three fields after it. Root and mount point come before
        // the optional fields and have fixed places.
        if (f.size() >= 5 && dash != f.end() && f.end() - dash == 4 && dash[1] == "cgroup" &&
            ListHas(dash[3], "cpu") && f[3][0] == '/' && f[4][0] == '/')
            return CgroupMount{std::string(f[3]), std::string(f[4])};
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return std::nullopt;
}

double CgroupLimitCpus(std::string_view selfCgroup, std::string_view mountinfo,
                       const std::string& root) {
    double tightest = 0;
    auto take = [&](double cpus) {
        if (cpus > 0 && (tightest == 0 || cpus < tightest)) tightest = cpus;
    };
    if (const auto path = CgroupV2Path(selfCgroup))
        take(CgroupQuotaCpus(root + "/sys/fs/cgroup", *path == "/" ? "" : *path));
    // cgroup v1 (or the hybrid layout, where the cpu controller stays on v1): its path is
    // relative to the root of the hierarchy, which a container may have mounted as its own.
    const auto path = CgroupV1CpuPath(selfCgroup);
    const auto mount = path ? CgroupV1CpuMount(mountinfo) : std::nullopt;
    if (path && mount) {
        std::string within = *path;
        const std::string& top = mount->root;
        if (top != "/") {
            // Strips the mounted root from the path: "/docker/ab" under root "/docker" becomes
            // "/ab", and under root "/docker/ab" it becomes empty, the mount folder itself. The
            // check for a slash keeps "/dockerx" from counting as a child of "/docker".
            if (within.compare(0, top.size(), top) == 0 &&
                (within.size() == top.size() || within[top.size()] == '/'))
                within = within.substr(top.size());
            else
                within = "/";  // outside the mounted part: its own folder is the mount's root
        }
        take(CgroupV1QuotaCpus(root + mount->mountPoint, within));
    }
    return tightest;
}

CpuLimits ReadCpuLimits() {
    CpuLimits limits;
    limits.hardware = std::thread::hardware_concurrency();
    cpu_set_t set;
    CPU_ZERO(&set);
    // If the call fails, affinity stays 0 and ThreadsForLimits falls back to the hardware count.
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        limits.affinity = static_cast<unsigned>(CPU_COUNT(&set));
    const auto self = fs::ReadFileBounded("/proc/self/cgroup", 1 << 16);
    if (self.result == fs::BoundedReadResult::Ok) {
        const auto mounts = fs::ReadFileBounded("/proc/self/mountinfo", 1 << 20);
        // Without mountinfo no v1 mount can be found, but the v2 limit is still read.
        limits.quotaCpus = CgroupLimitCpus(
            self.data, mounts.result == fs::BoundedReadResult::Ok ? mounts.data : "");
    }
    return limits;
}

unsigned WorkerPool::DefaultThreads() {
    // Initialised once, even when several threads call at the same time; limits changed later have
    // no effect on the result.
    static const unsigned threads = ThreadsForLimits(ReadCpuLimits());
    return threads;
}

WorkerPool::WorkerPool(unsigned threads) : limit_(Resolve(threads)) {}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so that a worker cannot test its wait condition, miss the change and
        // then sleep through the notification.
        closing_ = true;
    }
    wake_.notify_all();
    // The mutex must be free by now, since the workers need it to drain the queue before they
    // return.
    for (auto& t : workers_) t.join();
}

std::size_t WorkerPool::Started() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return workers_.size();
}

void WorkerPool::Submit(Task task) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The new task is counted before the comparison: three queued tasks and two idle workers start
    // one more thread. A notified worker stays in idle_ until it holds the mutex again, and its
    // task stays in the queue as long, so the two counts keep in step.
    queue_.push_back(std::move(task));
    // Every idle worker will take one queued task; start another only for the rest.
    if (queue_.size() > idle_ && workers_.size() < limit_) {
        const auto worker = static_cast<unsigned>(workers_.size());
        try {
            // Counted before the thread exists, so that its own decrement cannot come first and
            // wrap the unsigned counter. The catch block takes the count back when no thread was
            // started.
            ++g_liveWorkers;
            workers_.emplace_back([this, worker] {
                Run(worker);
                --g_liveWorkers;
            });
        } catch (const std::system_error&) {
            --g_liveWorkers;
            // The system has no thread to give: the workers there are take the task, or, when
            // there are none, the caller runs it.
            if (workers_.empty()) {
                // The mutex has been held since the push, so the last entry is still this call's
                // task. It is released before the task runs, which lets the task call Submit
                // itself.
                Task t = std::move(queue_.back());
                queue_.pop_back();
                lock.unlock();
                t(0);
                return;
            }
        }
    }
    lock.unlock();
    wake_.notify_one();
}

void WorkerPool::Run(unsigned worker) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // The queue is looked at before closing_, so a closing pool still runs what was submitted
        // and a worker leaves only when nothing is queued.
        if (queue_.empty()) {
            if (closing_) return;
            ++idle_;
            wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            --idle_;
            continue;
        }
        Task task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        task(worker);
        // Done before the mutex is taken again, so destructors of captured objects do not run
        // under it.
        task = nullptr;  // whatever the task held goes before the next one starts
        lock.lock();
    }
}

}  // namespace qp
