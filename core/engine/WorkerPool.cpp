// SPDX-License-Identifier: MIT
#include "core/engine/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include <sched.h>

#include "core/platform/FileSystem.h"

namespace qp {

namespace {
std::atomic<std::size_t> g_liveWorkers{0};
}  // namespace

std::size_t WorkerPool::LiveWorkers() {
    return g_liveWorkers.load();
}

unsigned ThreadsForLimits(const CpuLimits& limits) {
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
    if (std::sscanf(s.c_str(), "%31s %llu", quota, &period) != 2 || period == 0) return 0;
    if (std::string_view(quota) == "max") return 0;
    char* end = nullptr;
    const unsigned long long q = std::strtoull(quota, &end, 10);
    if (*end != '\0' || quota[0] == '-' || q == 0) return 0;
    return static_cast<double>(q) / static_cast<double>(period);
}

double CgroupQuotaCpus(const std::string& mount, const std::string& path) {
    double tightest = 0;
    std::string at = path;
    for (;;) {
        // ".." would leave the hierarchy: such a path is not one the kernel gives.
        if (at.find("/..") != std::string::npos) return 0;
        if (const auto text = fs::ReadFileBounded(mount + at + "/cpu.max", 256);
            text.result == fs::BoundedReadResult::Ok) {
            const double cpus = CpuMaxLimit(text.data);
            if (cpus > 0 && (tightest == 0 || cpus < tightest)) tightest = cpus;
        }
        if (at.empty() || at == "/") break;
        const std::size_t slash = at.find_last_of('/');
        at = slash == 0 || slash == std::string::npos ? std::string("/") : at.substr(0, slash);
    }
    return tightest;
}

CpuLimits ReadCpuLimits() {
    CpuLimits limits;
    limits.hardware = std::thread::hardware_concurrency();
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        limits.affinity = static_cast<unsigned>(CPU_COUNT(&set));
    const auto self = fs::ReadFileBounded("/proc/self/cgroup", 1 << 16);
    if (self.result == fs::BoundedReadResult::Ok)
        if (const auto path = CgroupV2Path(self.data))
            limits.quotaCpus = CgroupQuotaCpus("/sys/fs/cgroup", *path == "/" ? "" : *path);
    return limits;
}

unsigned WorkerPool::DefaultThreads() {
    static const unsigned threads = ThreadsForLimits(ReadCpuLimits());
    return threads;
}

WorkerPool::WorkerPool(unsigned threads) : limit_(Resolve(threads)) {}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
}

std::size_t WorkerPool::Started() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return workers_.size();
}

void WorkerPool::Submit(Task task) {
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.push_back(std::move(task));
    // Every idle worker will take one queued task; start another only for the rest.
    if (queue_.size() > idle_ && workers_.size() < limit_) {
        const auto worker = static_cast<unsigned>(workers_.size());
        try {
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
        task = nullptr;  // whatever the task held goes before the next one starts
        lock.lock();
    }
}

}  // namespace qp
