// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace qp::test {

// The test program's allocator can fail the way the standard one does when memory runs out:
// while set, every request above `bytes` throws std::bad_alloc. Lifted when the object goes.
class FailAllocationsAbove {
public:
    explicit FailAllocationsAbove(std::size_t bytes);
    ~FailAllocationsAbove();
    FailAllocationsAbove(const FailAllocationsAbove&) = delete;
    FailAllocationsAbove& operator=(const FailAllocationsAbove&) = delete;
};

}  // namespace qp::test
