// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include <QLocalServer>
#include <QObject>

// One running copy of the desktop program per user. The first copy listens on a local
// socket in the user's runtime folder, $XDG_RUNTIME_DIR/quiplark.socket; a second start
// connects to it, asks the first to show its window, and ends. A socket left by a copy
// that crashed answers no one and is taken over. Where there is no such folder, or the
// path is taken by something that is not a socket, or the socket cannot be made, the
// program runs as it always did, on its own, and says why on standard error.

namespace qp {

class CRunningCopy : public QObject {
    Q_OBJECT
public:
    enum class Start {
        First,    // this copy listens: later starts come to it
        Running,  // another copy runs and was asked to show its window: end this one
        Alone,    // no socket to be had; runs on its own (`why` says so, "" when not asked)
    };

    // $XDG_RUNTIME_DIR/quiplark.socket; "" when XDG_RUNTIME_DIR is unset or not absolute.
    static std::string SocketPath();

    // Claims `path` for this copy, or asks the copy that holds it to show its window.
    Start Claim(const std::string& path, std::string& why);

signals:
    // A later start asked for the window.
    void showRequested();

private:
    // Connects to `path` and asks for the window; true when a running copy took the
    // request (it answered, or at least accepted the connection).
    static bool AskRunningCopy(const std::string& path);
    void OnConnection();

    QLocalServer server_;
};

}  // namespace qp
