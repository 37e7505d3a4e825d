// SPDX-License-Identifier: MIT
#include "core/engine/WorkerPool.h"

#include <atomic>
#include <system_error>
#include <utility>

namespace qp {

namespace {
std::atomic<std::size_t> g_liveWorkers{0};
}  // namespace

std::size_t WorkerPool::LiveWorkers() {
    return g_liveWorkers.load();
}

unsigned WorkerPool::DefaultThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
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
