// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The temporary files this process has open right now, kept where a signal handler can reach
// them: a fixed table of paths that registering and unregistering fill and clear without
// allocating, and that the handler reads with nothing but async-signal-safe calls.

namespace qp::fs {

// Room for this many live temporaries at once; a program that writes one file at a time
// needs two or three.
inline constexpr int kMaxLiveTemporaries = 16;

// Records `path` as a live temporary. Returns its slot, or -1 when the path is too long or
// the table is full (the file then works as usual, it is only not removed on a signal).
int RegisterTemporary(const std::string& path);
// Forgets the temporary in `slot` (a slot of -1 is ignored).
void UnregisterTemporary(int slot);

// Removes every live temporary from the disk, leaving the table as it is. Async-signal-safe;
// also called on the way out of the process, where destructors no longer run.
void RemoveLiveTemporaries() noexcept;

// Makes SIGTERM, SIGHUP and SIGINT end the process cleanly: the handler removes the live
// temporaries, restores the default action and raises the signal again, so the process ends
// with the status the signal gives. Install once, early in main.
void InstallTerminationCleanup();

}  // namespace qp::fs
