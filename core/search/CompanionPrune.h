// SPDX-License-Identifier: MIT
#pragma once

#include <ctime>
#include <string>

namespace qp {

// Removes the cached companions (speedup files and checksum markers) under `companions` (the
// companions folder of the user's cache, fs::kCompanionsFolder) whose cookie file is gone and
// that were made `maxAgeDays` or more days before `now`, then the folders under it that are
// left empty. A companion's cookie file is gone when its own folder (the path below
// `companions`) holds no regular file whose companion it would be (fs::CompanionBeside); a
// folder that cannot be read keeps its companions. Only regular files of the user's that look
// like our companions are removed (CCookieEngine::LooksLikeSpeedupFile, LooksLikeMarker);
// symbolic links are never followed nor removed, and nothing outside `companions`, nor that
// folder itself, is touched. A folder is removed only when it had not changed for
// `maxAgeDays` either, so one just made for a companion about to be written stays. Returns
// how many companions it removed.
int PruneCachedCompanions(const std::string& companions, int maxAgeDays, std::time_t now);

}  // namespace qp
