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
#include "gui/platform/Translate.h"

namespace qp {

namespace {

constexpr std::int32_t kMinSpeedupDays = 1, kMaxSpeedupDays = 999;

}  // namespace

CMiscPage::CMiscPage(CCookieEngine& engine, const ConfigServices& services, QWidget* parent)
    : QWidget(parent), engine_(engine), services_(services) {
    setObjectName("IDD_MISC");
    auto& s = engine_.settings;

    auto* checkCookies = page::MakeCheckBox(
        this, QTr("Check cookies for errors once per month"), "IDC_CHECK_COOKIES",
        QTr("Perform routine check to detect CRC errors in files."), s.CheckCookies);
    days_ = page::MakeNumberField(this, "IDC_SPEEDUP_AGE", QString(),
                                  QTr("Speedup file age in days"), s.SpeedupAge, kMinSpeedupDays,
                                  kMaxSpeedupDays);
    // The field starts enabled whatever the setting holds; only a click on its box sets it.
    // TRANSLATORS: a check box followed by a number field and "days": "Unused speedup files
    // deleted after [30] days".
    auto* checkDelete =
        page::MakeCheckBox(this, QTr("Unused speedup files deleted after"), "IDC_CHECK_DELETE",
                           QTr("Clean disk space not used for a while."), s.CheckDelete,
                           [this] { days_->setEnabled(engine_.settings.CheckDelete == 1); });
    auto* overwrite = page::MakeCheckBox(
        this, QTr("Always overwrite clipboard"), "IDC_OVERWRITE_CLIPBOARD",
        QTr("Annoyed by answering \"Yes, overwrite\" when placing a cookie in the clipboard?"),
        s.OverwriteClipboard);
    // TRANSLATORS: "%%" is the delimiter between the cookies of a file, shown as it is.
    // xgettext:no-c-format
    const QString noDelimiterText = QTr("Copy without %% delimiter");
    const QString noDelimiterTip =
        // xgettext:no-c-format
        QTr("Enable this one to remove the \"%%\" delimiter between each cookie.");
    auto* noDelimiter = page::MakeCheckBox(this, noDelimiterText, "IDC_NO_DELIMITER",
                                           noDelimiterTip, s.CopyWithoutDelimiter);

    // The box shows whether the log-on entry that starts this program exists, so that it
    // tells the truth after a restart too.
    engine_.flags.runAtStartup = LaunchEntryPresent(engine_.installFolder);
    launch_ = new QCheckBox(QTr("Launch Quiplark at startup"), this);
    launch_->setObjectName("IDC_LAUNCH_AT_STARTUP");
    launch_->setToolTip(QTr("Start the day fresh with a cookie! Enable this one for success."));
    launch_->setChecked(engine_.flags.runAtStartup);
    connect(launch_, &QCheckBox::clicked, this, &CMiscPage::OnLaunch);

    auto* minimized = page::MakeCheckBox(
        this, QTr("Start Quiplark minimized"), "IDC_MINIMIZE_STARTUP",
        QTr("Useful when Quiplark produces signatures in the tray."), s.MinimizeStartup);
    auto* updates = page::MakeCheckBox(
        this, QTr("Automatically check for Quiplark updates"), "IDC_CHECK_UPDATES",
        QTr("If enabled, Quiplark will check for updates on the web every 2nd week"),
        s.CheckForUpdates, [this] { OnUpdates(); });

    page::SetTabOrder({checkCookies, checkDelete, days_, overwrite, noDelimiter, launch_,
                       minimized, updates});

    auto* flags = new QGroupBox(page::Padded(QTr("Miscellaneous Flags"), 1), this);
    auto* flagsLayout = new QVBoxLayout(flags);
    flagsLayout->addWidget(checkCookies);
    auto* deleteRow = new QHBoxLayout;
    deleteRow->addWidget(checkDelete);
    deleteRow->addWidget(days_);
    // English says "days" for every number.
    deleteRow->addWidget(page::MakeUnitLabel(flags, days_, [](std::int64_t n) {
        // TRANSLATORS: after the number field of "Unused speedup files deleted after [30] days".
        return QTrN("days", "days", n);
    }));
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
