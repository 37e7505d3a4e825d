// SPDX-License-Identifier: MIT
#include "core/platform/TempRegistry.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace qp::fs {

namespace {

// A slot is free, being filled (the handler skips it) or in use.
enum : int { kFree = 0, kFilling = 1, kInUse = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free,
              "the signal handler reads slots without locks");

Slot g_slots[kMaxLiveTemporaries];

extern "C" void OnTerminationSignal(int sig) {
    const int savedErrno = errno;
    RemoveLiveTemporaries();
    // SA_RESETHAND has put the default action back; the raised signal is delivered as soon
    // as this handler returns (or at once), and ends the process with the usual status.
    ::raise(sig);
    errno = savedErrno;
}

}  // namespace

int RegisterTemporary(const std::string& path) {
    if (path.empty() || path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kMaxLiveTemporaries; ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
        g_slots[i].state.store(kInUse, std::memory_order_release);
        return i;
    }
    return -1;
}

void UnregisterTemporary(int slot) {
    if (slot < 0 || slot >= kMaxLiveTemporaries) return;
    g_slots[slot].state.store(kFree, std::memory_order_release);
}

void RemoveLiveTemporaries() noexcept {
    for (auto& s : g_slots)
        if (s.state.load(std::memory_order_acquire) == kInUse) ::unlink(s.path);
}

void InstallTerminationCleanup() {
    struct sigaction sa {};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        // A signal ignored by whoever started us (nohup, a background job) stays ignored.
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &sa, nullptr);
    }
}

}  // namespace qp::fs
