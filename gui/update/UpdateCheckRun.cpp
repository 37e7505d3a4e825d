// SPDX-License-Identifier: MIT
#include "gui/update/UpdateCheckRun.h"

#include "gui/update/UpgradeDlg.h"
#include "gui/controls/Placement.h"

namespace qp {

// Fills in the hooks and leaves the check to RunUpdateCheck, whose outcome is returned unchanged.
// The dialog is built only if the showUpgrade hook is called, and the hook returns when the user
// has closed it. CUpgradeDlg parses the text itself, and its exec() returns at once for a text it
// cannot use.
UpdateCheckOutcome RunStartupUpdateCheck(CCookieEngine& engine, ISettingsStore& store,
                                         IHttpTransport& transport, QWidget* owner,
                                         std::function<void()> armDeselect,
                                         std::chrono::milliseconds deadline) {
    UpdateCheckHooks hooks;
    hooks.transport = &transport;
    hooks.store = &store;
    hooks.armDeselect = std::move(armDeselect);
    hooks.deadline = deadline;
    hooks.showUpgrade = [owner](const std::string& text) {
        CUpgradeDlg dialog(owner, text);
        PlaceDialog(&dialog);
        dialog.exec();
    };
    return RunUpdateCheck(engine, hooks);
}

}  // namespace qp
