// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>

#include <QWidget>

#include "core/update/UpdateCheck.h"

namespace qp {

class CCookieEngine;
class ISettingsStore;

// The update check as the main window runs it at the end of its start-up: the network
// through `transport` (Qt Network in the program), the Upgrade Found dialog over `owner`.
UpdateCheckOutcome RunStartupUpdateCheck(CCookieEngine& engine, ISettingsStore& store,
                                         IHttpTransport& transport, QWidget* owner,
                                         std::function<void()> armDeselect,
                                         std::chrono::milliseconds deadline = kWebGetDeadline);

}  // namespace qp
