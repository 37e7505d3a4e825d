// SPDX-License-Identifier: MIT
#pragma once

#include "core/platform/HttpTransport.h"

// The exchange on Qt Network: QHostInfo finds the address, QTcpSocket carries the bytes.
// It waits in an event loop of its own, so the program's windows keep painting and moving
// meanwhile; the deadline is a timer in that loop.

namespace qp {

class QtHttpTransport : public IHttpTransport {
public:
    TransportReply Exchange(const std::string& host, std::uint16_t port, const std::string& request,
                            std::size_t maxReceive, std::chrono::milliseconds deadline) override;
};

}  // namespace qp
