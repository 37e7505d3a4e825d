// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

namespace qp {

// The cookies shown last: a ring of kSize (cookie, file) pairs that Prev and Next walk.
// `position` counts steps and is taken modulo kSize, so it may wrap freely; `newest` is the
// position of the newest entry (Next is possible while position differs from it);
// `backCount` is how far Prev may still go, raised and lowered by the main window as it
// steps. A fresh start clears position and backCount only.
class CookieHistory {
public:
    static constexpr std::uint32_t kSize = 50;
    struct Entry {
        std::uint32_t cookie = 0;
        std::int32_t file = 0;
    };

    // Puts (cookie, file) after the current position as the newest entry; the oldest entry
    // of a full ring gives way.
    void Push(std::uint32_t cookie, std::int32_t file) {
        ++position;
        ring[position % kSize] = Entry{cookie, file};
        if (backCount < kSize) ++backCount;
        newest = position;
    }
    // The entry one step back, or one step forward, of the current position.
    const Entry& Previous() const { return ring[(position - 1) % kSize]; }
    const Entry& Following() const { return ring[(position + 1) % kSize]; }
    // Moves one step back, or forward, and returns the entry there.
    const Entry& StepBack() { return ring[--position % kSize]; }
    const Entry& StepForward() { return ring[++position % kSize]; }
    // The entry at the current position.
    const Entry& Current() const { return ring[position % kSize]; }
    // Forgets where it stood, as a new run of the program does.
    void Restart() {
        position = 0;
        backCount = 0;
    }

    std::array<Entry, kSize> ring{};
    std::uint32_t position = 0;
    std::uint32_t backCount = 0;
    std::uint32_t newest = 0;
};

}  // namespace qp
