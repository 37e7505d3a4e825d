// SPDX-License-Identifier: MIT
// Replaces the global operator new and delete of the test program (its own file, so that no
// caller sees the malloc behind them).
#include "tests/unit/signatures/FailingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

std::atomic<std::size_t> gFailAbove{std::numeric_limits<std::size_t>::max()};

}  // namespace

void* operator new(std::size_t size) {
    if (size > gFailAbove.load()) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace qp::test {

FailAllocationsAbove::FailAllocationsAbove(std::size_t bytes) {
    gFailAbove = bytes;
}
FailAllocationsAbove::~FailAllocationsAbove() {
    gFailAbove = std::numeric_limits<std::size_t>::max();
}

}  // namespace qp::test
