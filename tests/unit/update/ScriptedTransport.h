// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/platform/HttpTransport.h"

namespace qp::test {

// An exchange that records what it was asked and gives a prepared reply.
class ScriptedTransport : public IHttpTransport {
public:
    struct Call {
        std::string host;
        std::uint16_t port;
        std::string request;
        std::size_t maxReceive;
        std::chrono::milliseconds deadline;
    };
    TransportReply Exchange(const std::string& host, std::uint16_t port, const std::string& request,
                            std::size_t maxReceive, std::chrono::milliseconds deadline) override {
        calls.push_back({host, port, request, maxReceive, deadline});
        if (during) during();
        return reply;
    }
    TransportReply reply;
    std::vector<Call> calls;
    std::function<void()> during;  // runs inside the exchange
};

}  // namespace qp::test
