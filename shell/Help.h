// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/Seam.h"

namespace qp {

// Opens the first help topic, help/index.html in the install folder, in the user's browser;
// "Could not find the help file." when the page is missing or cannot be opened.
void OpenHelp(const std::string& installFolder, IMessageBox& messages);

}  // namespace qp
