// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A small pool of worker threads for whole-file work on independent cookie blocks. Workers
// run tasks that touch only their own block and buffers; the thread that submits them takes
// the results in block order, so everything the user sees happens on that one thread.

namespace qp {

class WorkerPool {
public:
    // One thread per core (std::thread::hardware_concurrency), at least 1.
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
