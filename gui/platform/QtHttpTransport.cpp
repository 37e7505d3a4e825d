// SPDX-License-Identifier: MIT
#include "gui/platform/QtHttpTransport.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

namespace qp {

namespace {

// Codes our waiting loop is left with. The application's quit() leaves every running loop
// with 0 (and a loop started after it with -1): the program is ending.
constexpr int kSomethingHappened = 1;

QHostAddress FirstIpv4(const QList<QHostAddress>& addresses) {
    for (const QHostAddress& a : addresses)
        if (a.protocol() == QAbstractSocket::IPv4Protocol) return a;
    return QHostAddress();
}

}  // namespace

TransportReply QtHttpTransport::Exchange(const std::string& host, std::uint16_t port,
                                         const std::string& request, std::size_t maxReceive,
                                         std::chrono::milliseconds deadline) {
    QEventLoop loop;
    // Receives the lookup's answer; gone with this call, so a late answer finds nobody.
    QObject context;
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5 % early
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.exit(kSomethingHappened);
    });
    timer.start(deadline);

    // Runs the loop until `done` holds. Every signal we wait for leaves the loop, and the
    // condition is tested again, so a signal that came before the loop ran is not missed.
    enum class Wait { Done, TimedOut, Interrupted };
    auto waitFor = [&](auto done) {
        while (!done()) {
            if (timedOut) return Wait::TimedOut;
            if (loop.exec() != kSomethingHappened) return Wait::Interrupted;
        }
        return timedOut ? Wait::TimedOut : Wait::Done;
    };
    auto failed = [](Wait w) {
        return TransportReply{
            w == Wait::TimedOut ? TransportStatus::TimedOut : TransportStatus::Interrupted, {}};
    };

    // The address: a dotted IPv4 address as it is, a name through the resolver.
    const QString name = QString::fromStdString(host);
    QHostAddress address;
    if (!address.setAddress(name) || address.protocol() != QAbstractSocket::IPv4Protocol) {
        address.clear();
        bool resolved = false;
        const int lookup = QHostInfo::lookupHost(name, &context, [&](const QHostInfo& info) {
            address = FirstIpv4(info.addresses());
            resolved = true;
            loop.exit(kSomethingHappened);
        });
        const Wait w = waitFor([&] { return resolved; });
        if (w != Wait::Done) {
            QHostInfo::abortHostLookup(lookup);
            return failed(w);
        }
        if (address.isNull()) return {TransportStatus::ResolveFailed, {}};
    }

    // Before the socket, so that the socket, whose handlers fill it, is destroyed first.
    std::string received;
    QTcpSocket socket;
    // Never more in Qt's buffer than we take.
    socket.setReadBufferSize(static_cast<qint64>(maxReceive));
    auto take = [&] {
        while (received.size() < maxReceive && socket.bytesAvailable() > 0) {
            const QByteArray bytes = socket.read(static_cast<qint64>(maxReceive - received.size()));
            if (bytes.isEmpty()) break;
            received.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        }
    };
    auto wake = [&] { loop.exit(kSomethingHappened); };
    QObject::connect(&socket, &QTcpSocket::connected, &loop, wake);
    QObject::connect(&socket, &QTcpSocket::stateChanged, &loop, wake);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, wake);
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        take();
        wake();
    });

    socket.connectToHost(address, port);
    Wait w = waitFor([&] {
        const auto state = socket.state();
        return state == QAbstractSocket::ConnectedState ||
               state == QAbstractSocket::UnconnectedState;
    });
    if (w != Wait::Done) {
        socket.abort();
        return failed(w);
    }
    if (socket.state() != QAbstractSocket::ConnectedState)
        return {TransportStatus::ConnectFailed, {}};

    // Qt sends what is written in the background; a send error ends the connection, and
    // what came before it is still read.
    socket.write(request.data(), static_cast<qint64>(request.size()));
    w = waitFor([&] {
        take();
        return received.size() >= maxReceive || socket.state() == QAbstractSocket::UnconnectedState;
    });
    take();
    socket.abort();
    if (w != Wait::Done) return failed(w);
    return {TransportStatus::Complete, std::move(received)};
}

}  // namespace qp
