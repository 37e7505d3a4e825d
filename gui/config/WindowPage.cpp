// SPDX-License-Identifier: MIT
#include "gui/config/WindowPage.h"

#include <climits>
#include <vector>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/controls/ControlFont.h"

namespace qp {

namespace {

constexpr std::int32_t kMinAutoCloseSeconds = 2;
constexpr std::int32_t kMinBreakMinutes = 1, kMaxBreakMinutes = 45;

}  // namespace

CWindowPage::CWindowPage(CCookieEngine& engine, const ConfigServices& services, QWidget* parent)
    : QWidget(parent), engine_(engine), services_(services) {
    setObjectName("IDD_WINDOW");
    auto& s = engine_.settings;

    seconds_ = page::MakeNumberField(
        this, "IDC_AUTO_CLOSE_SECONDS", "Specify seconds till shutdown when inactive at startup.",
        "Auto close seconds", s.AutoCloseSeconds, kMinAutoCloseSeconds, INT32_MAX);
    minutes_ = page::MakeNumberField(
        this, "IDC_BREAK_MINUTES",
        "Specify the length of every break in minutes (for window to go away).",
        "Coffee break minutes", s.AutoBreakMinutes, kMinBreakMinutes, kMaxBreakMinutes);
    auto* autoClose = page::MakeCheckBox(
        this, "Auto close &enabled after", "IDC_AUTO_CLOSE",
        "Shutdown Quiplark if no user interaction at startup after given seconds.", s.AutoClose,
        [this] { seconds_->setEnabled(engine_.settings.AutoClose == 1); });
    auto* breaks =
        page::MakeCheckBox(this, "&Auto c&offee break every hour for", "IDC_AUTO_BREAKS",
                           "Pop up on next full hour to notify you to take a break.", s.AutoBreaks,
                           [this] { minutes_->setEnabled(engine_.settings.AutoBreaks == 1); });
    breaks->setAccessibleName("Auto coffee break every hour for");
    seconds_->setEnabled(s.AutoClose == 1);
    minutes_->setEnabled(s.AutoBreaks == 1);

    auto* management = new QGroupBox(" Auto Window Management ", this);
    auto* grid = new QGridLayout(management);
    grid->addWidget(autoClose, 0, 0);
    grid->addWidget(seconds_, 0, 1);
    grid->addWidget(new QLabel("seconds", management), 0, 2);
    grid->addWidget(breaks, 1, 0);
    grid->addWidget(minutes_, 1, 1);
    grid->addWidget(new QLabel("minutes", management), 1, 2);
    grid->setColumnStretch(3, 1);

    auto* placement = new QGroupBox(" Window Placement ", this);
    auto* placementLayout = new QVBoxLayout(placement);
    auto* placementGroup = new QButtonGroup(this);
    std::vector<QWidget*> placementRadios, showInRadios;
    const struct {
        const char* caption;
        const char* name;
        const char* tip;
        std::uint8_t value;
    } places[] = {
        {"&Upper right", "IDC_UPPER_RIGHT", "Main window positioning is in the upper right corner.",
         kPlaceUpperRight},
        {"&Lower left", "IDC_LOWER_LEFT", "Main window positioning is in the lower left corner.",
         kPlaceLowerLeft},
        {"&Center", "IDC_CENTER", "Main window positioning is centered.", kPlaceCentre},
        {"Last &position", "IDC_LAST_POSITION", "Main window positioning is remembered.",
         kPlaceLast},
    };
    for (const auto& p : places) {
        QRadioButton* radio =
            page::MakeRadio(this, p.caption, p.name, p.tip, s.WinPosition, p.value);
        placementGroup->addButton(radio);
        placementLayout->addWidget(radio);
        placementRadios.push_back(radio);
    }
    placementLayout->addStretch(1);

    // The tray icon counts as shown whenever the mode is not task bar only.
    auto removeIcon = [this] {
        if (engine_.settings.TrayPosition != kTaskBarOnly && services_.removeTrayIcon)
            services_.removeTrayIcon();
    };
    auto addIcon = [this] {
        if (engine_.settings.TrayPosition == kTaskBarOnly && services_.addTrayIcon)
            services_.addTrayIcon();
    };
    auto* showIn = new QGroupBox(" Show Window In ", this);
    auto* showInLayout = new QVBoxLayout(showIn);
    auto* showInGroup = new QButtonGroup(this);
    for (QRadioButton* radio : {
             page::MakeRadio(this, "Task &bar only (normal)", "IDC_TASK_BAR_ONLY",
                             "Behave as normal Windows programs.", s.TrayPosition, kTaskBarOnly,
                             removeIcon),
             page::MakeRadio(this, "Syste&m tray only", "IDC_TRAY_ONLY",
                             "Reside only in the system tray (tiny icon).", s.TrayPosition, kTrayOnly,
                             addIcon),
             page::MakeRadio(this, "Bot&h", "IDC_TRAY_AND_TASK_BAR",
                             "Reside both in the system tray and task bar.", s.TrayPosition, kTrayAndTaskBar,
                             addIcon),
         }) {
        showInGroup->addButton(radio);
        showInLayout->addWidget(radio);
        showInRadios.push_back(radio);
    }
    showInLayout->addStretch(1);

    auto* onTop =
        page::MakeCheckBox(this, "Always on top", "IDC_ON_TOP",
                           "Enable Window placement on top of other windows.", s.WindowsOnTop);

    page::TabToCheckedRadio(placementGroup);
    page::TabToCheckedRadio(showInGroup);
    // Each number field right after its box, the radio groups from top to bottom.
    page::SetTabOrder({autoClose, seconds_, breaks, minutes_, placementRadios[0],
                       placementRadios[1], placementRadios[2], placementRadios[3],
                       showInRadios[0], showInRadios[1], showInRadios[2], onTop});

    auto* row = new QHBoxLayout;
    row->addWidget(placement, 1);
    row->addWidget(showIn, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(management);
    layout->addLayout(row);
    layout->addWidget(onTop);
    layout->addStretch(1);
    ApplyControlFont(this);
}

}  // namespace qp
