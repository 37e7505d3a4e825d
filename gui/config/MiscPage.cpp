// SPDX-License-Identifier: MIT
#include "gui/config/MiscPage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/settings/Autostart.h"
#include "gui/controls/ControlFont.h"

namespace qp {

namespace {

constexpr std::int32_t kMinSpeedupDays = 1, kMaxSpeedupDays = 999;

}  // namespace

CMiscPage::CMiscPage(CCookieEngine& engine, const ConfigServices& services, QWidget* parent)
    : QWidget(parent), engine_(engine), services_(services) {
    setObjectName("IDD_MISC");
    auto& s = engine_.settings;

    auto* checkCookies =
        page::MakeCheckBox(this, "Check cookies for errors once per month", "IDC_CHECK_COOKIES",
                           "Perform routine check to detect CRC errors in files.", s.CheckCookies);
    days_ = page::MakeNumberField(this, "IDC_SPEEDUP_AGE", "", "Speedup file age in days",
                                  s.SpeedupAge, kMinSpeedupDays, kMaxSpeedupDays);
    // The field starts enabled whatever the setting holds; only a click on its box sets it.
    auto* checkDelete =
        page::MakeCheckBox(this, "Unused speedup files deleted after", "IDC_CHECK_DELETE",
                           "Clean disk space not used for a while.", s.CheckDelete,
                           [this] { days_->setEnabled(engine_.settings.CheckDelete == 1); });
    auto* overwrite = page::MakeCheckBox(
        this, "Always overwrite clipboard", "IDC_OVERWRITE_CLIPBOARD",
        "Annoyed by answering \"Yes, overwrite\" when placing a cookie in the clipboard?",
        s.OverwriteClipboard);
    auto* noDelimiter =
        page::MakeCheckBox(this, "Copy without %% delimiter", "IDC_NO_DELIMITER",
                           "Enable this one to remove the \"%%\" delimiter between each cookie.",
                           s.CopyWithoutDelimiter);

    // The box shows whether the log-on entry that starts this program exists, so that it
    // tells the truth after a restart too.
    engine_.flags.runAtStartup = LaunchEntryPresent(engine_.installFolder);
    launch_ = new QCheckBox("Launch Quiplark at startup", this);
    launch_->setObjectName("IDC_LAUNCH_AT_STARTUP");
    launch_->setToolTip("Start the day fresh with a cookie! Enable this one for success.");
    launch_->setChecked(engine_.flags.runAtStartup);
    connect(launch_, &QCheckBox::clicked, this, &CMiscPage::OnLaunch);

    auto* minimized = page::MakeCheckBox(this, "Start Quiplark minimized", "IDC_MINIMIZE_STARTUP",
                                         "Useful when Quiplark produces signatures in the tray.",
                                         s.MinimizeStartup);
    auto* updates =
        page::MakeCheckBox(this, "Automatically check for Quiplark updates", "IDC_CHECK_UPDATES",
                           "If enabled, Quiplark will check for updates on the web every 2nd week",
                           s.CheckForUpdates, [this] { OnUpdates(); });

    page::SetTabOrder({checkCookies, checkDelete, days_, overwrite, noDelimiter, launch_,
                       minimized, updates});

    auto* flags = new QGroupBox(" Miscellaneous Flags ", this);
    auto* flagsLayout = new QVBoxLayout(flags);
    flagsLayout->addWidget(checkCookies);
    auto* deleteRow = new QHBoxLayout;
    deleteRow->addWidget(checkDelete);
    deleteRow->addWidget(days_);
    deleteRow->addWidget(new QLabel("days", flags));
    deleteRow->addStretch(1);
    flagsLayout->addLayout(deleteRow);
    for (QWidget* w : {static_cast<QWidget*>(overwrite), static_cast<QWidget*>(noDelimiter),
                       static_cast<QWidget*>(launch_), static_cast<QWidget*>(minimized),
                       static_cast<QWidget*>(updates)})
        flagsLayout->addWidget(w);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(flags);
    layout->addStretch(1);
    ApplyControlFont(this);
}

void CMiscPage::OnLaunch() {
    engine_.flags.runAtStartup = !engine_.flags.runAtStartup;
    launch_->setChecked(engine_.flags.runAtStartup);
    ApplyLaunchFlag(engine_.flags.runAtStartup, engine_.installFolder, *engine_.seam().messages);
}

void CMiscPage::OnUpdates() {
    // Either way the next start with the check on asks at once.
    ISettingsStore* store = services_.store;
    if (!store || store->Open(RegistryRoot::CurrentUser, kSettingsSubkey, false) != kStoreOk)
        return;
    store->WriteDword(kTimestampUpdatesCheckValue, 0);
    store->Close();
}

}  // namespace qp
