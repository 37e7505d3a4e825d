// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include <QDialog>

#include "core/engine/CookieEngine.h"
#include "core/settings/Settings.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;

// The configuration dialog: seven pages on a tab sheet. The pages edit the engine's settings
// in place, each control the moment it is used; there is no Apply and no Cancel. The caller
// stores and applies the settings when the dialog has ended, by whichever way it ended.

namespace qp {

class ISignatureView;
class CAppearancePage;

// Template, control and picture numbers of the dialog and its pages. Every control also
// carries its symbolic name as its objectName.
namespace res::config {
inline constexpr int IDD_CONFIG = 246;
inline constexpr int IDC_CONFIG_CLOSE = 1;
inline constexpr int IDC_CONFIG_ABOUT = 1017;
inline constexpr int IDC_SHEET_FRAME = 1083;
inline constexpr int IDD_APPEARANCE = 219;
inline constexpr int IDC_CHANGE_FONT = 1006;
inline constexpr int IDC_SELECT_SKIN = 1071;
inline constexpr int IDC_RANDOM_SKIN = 1102;
inline constexpr int IDD_WINDOW = 247;
inline constexpr int IDC_UPPER_RIGHT = 1011;
inline constexpr int IDC_LOWER_LEFT = 1012;
inline constexpr int IDC_CENTER = 1013;
inline constexpr int IDC_AUTO_CLOSE_SECONDS = 1014;
inline constexpr int IDC_AUTO_CLOSE = 1015;
inline constexpr int IDC_TASK_BAR_ONLY = 1016;
inline constexpr int IDC_TRAY_ONLY = 1017;
inline constexpr int IDC_AUTO_BREAKS = 1018;
inline constexpr int IDC_BREAK_MINUTES = 1019;
inline constexpr int IDC_TRAY_AND_TASK_BAR = 1020;
inline constexpr int IDC_ON_TOP = 1048;
inline constexpr int IDC_LAST_POSITION = 1078;
inline constexpr int IDD_MISC = 248;
inline constexpr int IDC_SPEEDUP_AGE = 1021;
inline constexpr int IDC_CHECK_COOKIES = 1041;
inline constexpr int IDC_CHECK_DELETE = 1042;
inline constexpr int IDC_OVERWRITE_CLIPBOARD = 1044;
inline constexpr int IDC_NO_DELIMITER = 1045;
inline constexpr int IDC_LAUNCH_AT_STARTUP = 1046;
inline constexpr int IDC_MINIMIZE_STARTUP = 1047;
inline constexpr int IDC_CHECK_UPDATES = 1048;
inline constexpr int IDD_SHORTCUTS = 249;
inline constexpr int IDC_SHORTCUTS_TEXT = 1082;
inline constexpr int IDD_MAKE_COOKIES = 250;
inline constexpr int IDC_MAKE_COOKIES_TEXT = 1081;
}  // namespace res::config

// What the pages need from the main window. Every member may be left empty.
struct ConfigServices {
    ISettingsStore* store = nullptr;  // where the update check's time is reset
    // The font chooser: false when cancelled; the chosen font goes into the argument.
    std::function<bool(FontStructure&)> chooseFont;
    // Loads and shows the skin CurrentSkinName names (the skin-reload command).
    std::function<void()> reloadSkin;
    // The tray icon, added and removed at once by the Window page.
    std::function<void()> addTrayIcon;
    std::function<void()> removeTrayIcon;
    ISignatureView* signatureView = nullptr;  // shows the cookie of a signature made now
};

class CIconButton;

// The parts the pages are made of.
namespace page {

// The texts the helpers take are shown as given: the caller passes them translated.

// An icon button with its 16 by 16 picture at the standard place.
CIconButton* MakeIconButton(QWidget* page, const QString& caption, const char* name, int picture,
                            const QString& tip);
// A check box that shows `setting` and flips it as (value + 1) modulo 2 when clicked, then
// shows the new value; `after` runs after each flip.
QCheckBox* MakeCheckBox(QWidget* page, const QString& caption, const char* name,
                        const QString& tip, std::uint8_t& setting,
                        std::function<void()> after = {});
// A radio button that is checked when `setting` is `value` and stores `value` when clicked;
// `before` runs first (with the old value still in `setting`).
QRadioButton* MakeRadio(QWidget* page, const QString& caption, const char* name,
                        const QString& tip, std::uint8_t& setting, std::uint8_t value,
                        std::function<void()> before = {});
// A digits-only field showing `setting` in decimal; each edit stores the field's number
// brought into [low, high] (see ReadFieldNumber). The text stays as typed.
QLineEdit* MakeNumberField(QWidget* page, const char* name, const QString& tip,
                           const QString& accessibleName, std::int32_t& setting, std::int32_t low,
                           std::int32_t high);
// The unit after a number field ("days"), in the plural form for the number the field shows
// now, made again whenever the field's text changes: `unit` gives the text for a number.
QLabel* MakeUnitLabel(QWidget* parent, QLineEdit* field,
                      std::function<QString(std::int64_t)> unit);
// A wrapped explanation text.
QLabel* MakeExplanation(QWidget* page, const QString& text);
// A read-only text filling a page, which never shows a selection: any selection is taken
// away as soon as it is made (by the selection's own change signal, not a timer). Its line
// ends may be CR LF.
QPlainTextEdit* MakeFixedText(QWidget* page, const char* name, const QString& tip,
                              const QString& accessibleName, const QString& text);
// A group box or tab caption with the blanks it is shown with on each side (" Font ").
QString Padded(const QString& caption, int blanks);

// Gives Tab the order of `controls`: Qt otherwise goes by the order the controls were made
// in, which the layout code need not keep (a field made before its check box).
void SetTabOrder(std::initializer_list<QWidget*> controls);

// Tab takes a group of radio buttons as one stop; this makes it the checked button of
// `group`, where the user's choice is, rather than the first.
void TabToCheckedRadio(QButtonGroup* group);

// The leading decimal number of a field's first 8 characters; 0 when there is none.
std::int32_t ReadFieldNumber(const QString& text);

}  // namespace page

class CConfigDlg : public QDialog {
    Q_OBJECT
public:
    // The page numbers in their tab order.
    enum Page {
        kAppearance,
        kWindow,
        kSignatures,
        kMisc,
        kShortcuts,
        kMakeCookies,
        kExclusions,
        kPageCount
    };

    CConfigDlg(CCookieEngine& engine, ConfigServices services, QWidget* parent = nullptr);
    ~CConfigDlg() override;

    // Set when the font chooser of the Appearance page was last confirmed in this dialog,
    // cleared when it was last cancelled: the main window then applies the new font.
    bool FontChanged() const;

    QTabWidget* Sheet() const { return sheet_; }
    // The page of tab `page` once it has been shown; null before.
    QWidget* PageWidget(Page page) const { return pages_[page]; }

private:
    // Creates the page of tab `index` the first time it is shown; its start steps run then.
    void EnsurePage(int index);
    // Takes the dialog's buttons off the underlined letters that the page of tab `index`
    // shows, and gives them back the rest.
    void ShareUnderlinedLetters(int index);

    CCookieEngine& engine_;
    ConfigServices services_;
    bool aboutRunning_ = false;  // the About dialog is open
    QTabWidget* sheet_ = nullptr;
    std::array<QWidget*, kPageCount> hosts_{};
    std::array<QWidget*, kPageCount> pages_{};
    CAppearancePage* appearance_ = nullptr;
    QAbstractButton* about_ = nullptr;
    QAbstractButton* close_ = nullptr;
};

}  // namespace qp
