// SPDX-License-Identifier: MIT
#include "gui/shell/EndSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "core/platform/TempRegistry.h"

namespace qp {

namespace {

// Turns the first termination signal into a Qt signal and lets a second one end the process.
// Install connects handler and notifier to one socket pair, OnEndSignal sends a byte, and
// OnReadable collects it in the event loop. The pair and the pending flag are process-wide, since
// a signal handler receives no object.
int g_pipe[2] = {-1, -1};
// Not reset once set, so a SIGINT followed by a SIGTERM already counts as the second request.
std::atomic<bool> g_pending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

extern "C" void OnEndSignal(int sig) {
    // The write below may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    if (g_pending.exchange(true)) {
        // Asked twice: end now, as the plain handler would.
        fs::RemoveLiveTemporaries();
        ::signal(sig, SIG_DFL);
        ::raise(sig);
    } else {
        const unsigned char number = static_cast<unsigned char>(sig);
        (void)!::write(g_pipe[1], &number, 1);
    }
    errno = savedErrno;
}

}  // namespace

CEndSignals::CEndSignals(QObject* parent) : QObject(parent) {}

CEndSignals::~CEndSignals() {
    // The handlers must not write into a closed pipe: the plain end comes back.
    if (notifier_) fs::InstallTerminationCleanup();
}

bool CEndSignals::Install() {
    // Non-blocking ends let the read loop in OnReadable stop once the pipe is empty, instead of
    // hanging the GUI thread.
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &CEndSignals::OnReadable);
    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &sa, nullptr);
    }
    return true;
}

void CEndSignals::OnReadable() {
    unsigned char number = 0;
    int last = 0;
    while (::read(g_pipe[0], &number, 1) == 1) last = number;
    if (last) emit endRequested(last);
}

}  // namespace qp
