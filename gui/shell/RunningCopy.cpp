// SPDX-License-Identifier: MIT
#include "gui/shell/RunningCopy.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalSocket>

#include "core/platform/Format.h"
#include "core/platform/Translate.h"

namespace qp {

namespace {

constexpr char kSocketName[] = "quiplark.socket";
constexpr char kLockName[] = "quiplark.lock";
constexpr char kShowRequest[] = "show\n";
constexpr char kShowAnswer[] = "ok\n";
// How long a second start waits for the running copy: to connect, and for its answer. A
// copy busy with a long operation still answers (its progress window lets events through).
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 3000;
// Claims lost to another start at the same moment are tried again this often.
constexpr int kClaimAttempts = 3;

// Holds an exclusive lock on the runtime folder's lock file while a start looks at the
// socket and takes it over, so that two starts at the same moment cannot both remove a
// stale socket and listen. Without the lock (an unwritable folder) the claim goes on.
class ClaimLock {
public:
    explicit ClaimLock(const std::string& folder) {
        const std::string path = folder + "/" + kLockName;
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return;
        int r;
        while ((r = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
    }
    ~ClaimLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    ClaimLock(const ClaimLock&) = delete;
    ClaimLock& operator=(const ClaimLock&) = delete;

private:
    int fd_ = -1;
};

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string CRunningCopy::SocketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') return "";
    std::string folder = runtime;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + "/" + kSocketName;
}

bool CRunningCopy::AskRunningCopy(const std::string& path) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path));
    if (!socket.waitForConnected(kConnectMs)) return false;
    socket.write(kShowRequest);
    socket.waitForBytesWritten(kConnectMs);
    // Connected is enough to know a copy runs; its answer only says it has shown the window.
    socket.waitForReadyRead(kAnswerMs);
    socket.disconnectFromServer();
    return true;
}

CRunningCopy::Start CRunningCopy::Claim(const std::string& path, std::string& why) {
    why.clear();
    if (path.empty()) return Start::Alone;
    ClaimLock lock(FolderOf(path));
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) {
            if (!S_ISSOCK(st.st_mode)) {
                // TRANSLATORS: %s is the path of the socket file; a message in the terminal.
                why = Format(TrF("%s is not a socket. It is left as it is, and Quiplark runs without "
                                 "watching for a second start."),
                             path);
                return Start::Alone;
            }
            if (AskRunningCopy(path)) return Start::Running;
            // A copy that crashed left its socket behind: nobody answers there.
            ::unlink(path.c_str());
        } else if (errno != ENOENT) {
            const std::string reason = std::strerror(errno);  // before a catalogue lookup sets errno
            // TRANSLATORS: the first %s is the socket's path, the second the system's reason.
            why = Format(TrF("cannot use %s (%s); Quiplark runs without watching for a second start."), path,
                         reason);
            return Start::Alone;
        }
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        if (server_.listen(QString::fromStdString(path))) {
            connect(&server_, &QLocalServer::newConnection, this, &CRunningCopy::OnConnection);
            return Start::First;
        }
        if (server_.serverError() != QAbstractSocket::AddressInUseError) break;
    }
    // TRANSLATORS: the first %s is the socket's path, the second the system's reason.
    why = Format(TrF("cannot listen on %s (%s); Quiplark runs without watching for a second start."), path,
                 server_.errorString().toStdString());
    return Start::Alone;
}

void CRunningCopy::OnConnection() {
    while (QLocalSocket* client = server_.nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, this, [this, client] {
            if (!client->canReadLine()) {
                // Anything but a short request line is not ours to wait for.
                if (client->bytesAvailable() > 64) client->abort();
                return;
            }
            const QByteArray line = client->readLine(64);
            if (line == kShowRequest) {
                client->write(kShowAnswer);
                client->flush();
                emit showRequested();
            }
            client->disconnectFromServer();
        });
    }
}

}  // namespace qp
