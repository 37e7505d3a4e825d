// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// One request and its reply over a TCP connection: the part of the update check that needs
// the network. The core composes the request and reads the reply; the program plugs in Qt
// Network, the tests a scripted exchange.

namespace qp {

enum class TransportStatus {
    Complete,       // the peer closed, a receive failed, or the receive limit was reached
    ResolveFailed,  // the host name has no IPv4 address
    ConnectFailed,  // no connection to that address and port
    TimedOut,       // the deadline passed before the exchange was over
    Interrupted,    // the program is ending (its event loop was told to quit)
};

struct TransportReply {
    TransportStatus status = TransportStatus::Complete;
    std::string received;  // the bytes received, at most the limit; meaningful when Complete
};

class IHttpTransport {
public:
    virtual ~IHttpTransport() = default;
    // Resolves `host` (a name or a dotted IPv4 address) to an IPv4 address, connects to it
    // on `port`, sends `request` whole, then receives until the peer closes the connection,
    // a receive fails or `maxReceive` bytes have come. The connection is closed on every
    // path. Resolution, connecting, sending and receiving together take at most `deadline`;
    // when it passes, the result is TimedOut whatever has been received.
    virtual TransportReply Exchange(const std::string& host, std::uint16_t port,
                                    const std::string& request, std::size_t maxReceive,
                                    std::chrono::milliseconds deadline) = 0;
};

}  // namespace qp
