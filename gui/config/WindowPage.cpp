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
#include "gui/platform/Translate.h"

namespace qp {

namespace {

// Builds the whole window page in one constructor: number fields, check boxes and radio buttons
// are made first, then placed in three group boxes and given a tab order. Each control is tied to
// a field of the engine's settings, which the page shares by reference with the rest of the
// program. After construction only the small callbacks run: two enable or disable a number field,
// and two add or remove the tray icon.
constexpr std::int32_t kMinAutoCloseSeconds = 2;
// Breaks come on the full hour, so the longest one, 45 minutes, still leaves 15 before the next.
constexpr std::int32_t kMinBreakMinutes = 1, kMaxBreakMinutes = 45;

}  // namespace

// Both references are kept and read again by the callbacks, so the engine and the services must
// outlive the page.
CWindowPage::CWindowPage(CCookieEngine& engine, const ConfigServices& services, QWidget* parent)
    : QWidget(parent), engine_(engine), services_(services) {
    setObjectName("IDD_WINDOW");
    auto& s = engine_.settings;

    // Made before the check boxes, because their callbacks use seconds_ and minutes_, which are
    // null until these calls return. There is no practical upper limit here, only that of a 32-bit
    // integer.
    seconds_ = page::MakeNumberField(
        this, "IDC_AUTO_CLOSE_SECONDS",
        QTr("Specify seconds till shutdown when inactive at startup."), QTr("Auto close seconds"),
        s.AutoCloseSeconds, kMinAutoCloseSeconds, INT32_MAX);
    minutes_ = page::MakeNumberField(
        this, "IDC_BREAK_MINUTES",
        QTr("Specify the length of every break in minutes (for window to go away)."),
        QTr("Coffee break minutes"), s.AutoBreakMinutes, kMinBreakMinutes, kMaxBreakMinutes);
    // TRANSLATORS: a check box followed by a number field and "seconds": "Auto close enabled
    // after [10] seconds".
    auto* autoClose = page::MakeCheckBox(
        this, QTr("Auto close &enabled after"), "IDC_AUTO_CLOSE",
        QTr("Shutdown Quiplark if no user interaction at startup after given seconds."),
        s.AutoClose, [this] { seconds_->setEnabled(engine_.settings.AutoClose == 1); });
    // TRANSLATORS: a check box followed by a number field and "minutes": "Auto coffee break
    // every hour for [5] minutes". Either "&" may underline a letter (both keys reach it).
    auto* breaks = page::MakeCheckBox(
        this, QTr("&Auto c&offee break every hour for"), "IDC_AUTO_BREAKS",
        QTr("Pop up on next full hour to notify you to take a break."), s.AutoBreaks,
        [this] { minutes_->setEnabled(engine_.settings.AutoBreaks == 1); });
    // The caption carries two "&" marks for its keys; the accessible name is the same text without
    // them.
    breaks->setAccessibleName(QTr("Auto coffee break every hour for"));
    // Callbacks cover later clicks, so the starting state is set here with the same test: exactly
    // 1 enables the field, and any other value leaves it disabled.
    seconds_->setEnabled(s.AutoClose == 1);
    minutes_->setEnabled(s.AutoBreaks == 1);

    auto* management = new QGroupBox(page::Padded(QTr("Auto Window Management"), 1), this);
    auto* grid = new QGridLayout(management);
    // The controls were created as children of the page; adding them to this layout moves them
    // into the group box.
    grid->addWidget(autoClose, 0, 0);
    grid->addWidget(seconds_, 0, 1);
    // English says "seconds" and "minutes" for every number.
    grid->addWidget(page::MakeUnitLabel(management, seconds_,
                                        [](std::int64_t n) {
                                            // TRANSLATORS: after "Auto close enabled after [10]".
                                            return QTrN("seconds", "seconds", n);
                                        }),
                    0, 2);
    grid->addWidget(breaks, 1, 0);
    grid->addWidget(minutes_, 1, 1);
    // The callback gets the number so that a translation can choose its plural form, for instance
    // one for 1 and another for 5.
    grid->addWidget(page::MakeUnitLabel(management, minutes_,
                                        [](std::int64_t n) {
                                            // TRANSLATORS: after "Auto coffee break every hour
                                            // for [5]".
                                            return QTrN("minutes", "minutes", n);
                                        }),
                    1, 2);
    // The empty fourth column takes the spare width, which keeps box, field and unit close
    // together at the left.
    grid->setColumnStretch(3, 1);

    auto* placement = new QGroupBox(page::Padded(QTr("Window Placement"), 1), this);
    auto* placementLayout = new QVBoxLayout(placement);
    // Radio buttons with the same parent exclude each other by default, and both sets start out as
    // children of the page. Separate button groups keep a choice in one set from clearing the
    // other.
    auto* placementGroup = new QButtonGroup(this);
    std::vector<QWidget*> placementRadios, showInRadios;
    const struct {
        const char* caption;
        const char* name;
        const char* tip;
        std::uint8_t value;
    } places[] = {
        // TRANSLATORS: where the main window goes when the program starts.
        {TrNoop("&Upper right"), "IDC_UPPER_RIGHT",
         TrNoop("Main window positioning is in the upper right corner."), kPlaceUpperRight},
        {TrNoop("&Lower left"), "IDC_LOWER_LEFT",
         TrNoop("Main window positioning is in the lower left corner."), kPlaceLowerLeft},
        {TrNoop("&Center"), "IDC_CENTER", TrNoop("Main window positioning is centered."),
         kPlaceCentre},
        {TrNoop("Last &position"), "IDC_LAST_POSITION",
         TrNoop("Main window positioning is remembered."), kPlaceLast},
    };
    // The table holds untranslated texts, which are translated here. Its order is also the order
    // on screen and in placementRadios, which the tab order below indexes from 0 to 3.
    for (const auto& p : places) {
        QRadioButton* radio =
            page::MakeRadio(this, QTr(p.caption), p.name, QTr(p.tip), s.WinPosition, p.value);
        placementGroup->addButton(radio);
        placementLayout->addWidget(radio);
        placementRadios.push_back(radio);
    }
    placementLayout->addStretch(1);

    // The tray icon counts as shown whenever the mode is not task bar only.
    auto removeIcon = [this] {
        // Both callbacks test the mode being left, so they must run while TrayPosition still holds
        // the old value. Going from tray only to task bar only removes the icon; going from tray
        // only to both adds nothing, as the icon is already there. An unset service is skipped.
        if (engine_.settings.TrayPosition != kTaskBarOnly && services_.removeTrayIcon)
            services_.removeTrayIcon();
    };
    auto addIcon = [this] {
        if (engine_.settings.TrayPosition == kTaskBarOnly && services_.addTrayIcon)
            services_.addTrayIcon();
    };
    auto* showIn = new QGroupBox(page::Padded(QTr("Show Window In"), 1), this);
    auto* showInLayout = new QVBoxLayout(showIn);
    auto* showInGroup = new QButtonGroup(this);
    // A braced list is evaluated from left to right, so the three radios are created in the order
    // shown, and all exist before the first is added.
    for (QRadioButton* radio : {
             page::MakeRadio(this, QTr("Task &bar only (normal)"), "IDC_TASK_BAR_ONLY",
                             QTr("Behave as normal Windows programs."), s.TrayPosition,
                             kTaskBarOnly, removeIcon),
             page::MakeRadio(this, QTr("Syste&m tray only"), "IDC_TRAY_ONLY",
                             QTr("Reside only in the system tray (tiny icon)."), s.TrayPosition,
                             kTrayOnly, addIcon),
             // TRANSLATORS: both the system tray and the task bar.
             page::MakeRadio(this, QTr("Bot&h"), "IDC_TRAY_AND_TASK_BAR",
                             QTr("Reside both in the system tray and task bar."), s.TrayPosition,
                             kTrayAndTaskBar, addIcon),
         }) {
        showInGroup->addButton(radio);
        showInLayout->addWidget(radio);
        showInRadios.push_back(radio);
    }
    showInLayout->addStretch(1);

    auto* onTop =
        page::MakeCheckBox(this, QTr("Always on top"), "IDC_ON_TOP",
                           QTr("Enable Window placement on top of other windows."), s.WindowsOnTop);

    page::TabToCheckedRadio(placementGroup);
    page::TabToCheckedRadio(showInGroup);
    // Each number field right after its box, the radio groups from top to bottom.
    page::SetTabOrder({autoClose, seconds_, breaks, minutes_, placementRadios[0],
                       placementRadios[1], placementRadios[2], placementRadios[3],
                       showInRadios[0], showInRadios[1], showInRadios[2], onTop});

    // Equal stretch factors give the two radio groups the same share of the width.
    auto* row = new QHBoxLayout;
    row->addWidget(placement, 1);
    row->addWidget(showIn, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(management);
    layout->addLayout(row);
    layout->addWidget(onTop);
    layout->addStretch(1);
    // Comes last, when every control has been created and placed under the page.
    ApplyControlFont(this);
}

}  // namespace qp
