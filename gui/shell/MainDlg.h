// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QPixmap>

#include "core/engine/CookieEngine.h"
#include "core/shell/MainLayout.h"
#include "core/settings/Settings.h"
#include "core/signatures/SignatureMaker.h"
#include "core/skins/SkinLoader.h"

class QMenu;
class QPlainTextEdit;
class QSystemTrayIcon;

namespace qp {

class CHoverButton;
class CMainTimers;
class IClock;
class ITimers;
class QtTimers;
struct LoadedSkin;
struct SearchSession;

// What the main window needs from the rest of the program, so tests can replace any part.
struct MainDlgServices {
    ISettingsStore* store = nullptr;
    // Runs the Composer; `firstStart` shows its Quit! button. Returns false when the user
    // chose Quit! (the program then ends).
    std::function<bool(bool firstStart)> runComposer;
    // Runs the cookie information dialog.
    std::function<void()> runInfo;
    // Asks for a cookie font (false when cancelled); the chosen font goes into FontStructure.
    std::function<bool(FontStructure&)> chooseFont;
    // The same at the first start, saying why it asks; null: chooseFont.
    std::function<bool(FontStructure&)> chooseFirstFont;
    // The update check, the last step of the start-up, given the window's arm-deselect step.
    std::function<void(const std::function<void()>& armDeselect)> updateCheck;
    // The window's timers and the clock the coffee break reads; null: Qt's timers and the
    // engine's clock.
    ITimers* timers = nullptr;
    IClock* clock = nullptr;
};

// The skinned main window: one cookie in a read-only text area, eleven image buttons, a
// size that follows the cookie font and the number of lines of the cookie, the tray icon and
// its menu. Every command runs on the one engine.
class CMainDlg : public QDialog, public ISignatureView {
    Q_OBJECT
public:
    CMainDlg(CCookieEngine& engine, MainDlgServices services, QWidget* parent = nullptr);
    ~CMainDlg() override;

    // The start-up sequence up to the first cookie. False when the program must end (no
    // install folder, Quit! in the first Composer).
    bool Initialise();

    // Fetches a cookie as the engine's fetch request says and shows it.
    void ShowNewCookie();
    // Shows `text` (CR LF line ends) and lays the window out.
    void ShowCookieText(const std::string& text) override;

    // Commands of the buttons, the keys and the tray menu.
    void OnNew();
    void OnNext();
    void OnPrev();
    void OnCopy();
    void OnComposer();
    void OnInfo();
    // The find command: the search cycle of the search dialog.
    void OnFind();
    // The show-search-hit request of the search results dialog: shows the cookie at the
    // search position, then sets the position's cookie number to 0 and the fetch request
    // to random.
    void OnShowSearchHit();
    void OnMinimize();
    void OnRestore();
    void OnHelp();
    // The tray's "&Quiplark..." entry: the About dialog.
    void OnAbout();

    // The auto close, coffee break, deselect and regular signature timers. The configuration
    // command brackets its dialog with ConfigurationOpens() and ConfigurationClosed().
    CMainTimers& Timers() { return *timers_; }
    // The configuration dialog; afterwards the settings are applied and stored.
    void OnConfig();
    // Select Skin from the tray menu: the skin dialog, then the chosen skin at once.
    void OnSelectSkin();
    // The skin-reload request: loads and shows the skin CurrentSkinName names.
    void ReloadSkin();
    const LoadedSkin* Skin() const { return skin_.get(); }

    // Task bar and tray as the TrayMode `mode` says.
    void ApplyTaskBarMode(int mode);
    void AddTrayIcon();
    void RemoveTrayIcon();
    QSystemTrayIcon* TrayIcon() const { return tray_; }
    QMenu* TrayMenu() const { return trayMenu_.get(); }
    void ShowTrayMenu(const QPoint& at);
    // The tray menu opened by the Menu key or Shift+F10: at the window, its first entry active.
    void ShowTrayMenuFromKeyboard();

    // Saves the window's position and every setting; also run when the session ends.
    void SaveState();
    // Whether the start-up sequence has run to its end (the window's commands work).
    bool Started() const { return started_; }

    // What the search keeps between its dialogs: the query, the mode, the dialog's place.
    SearchSession& Search() { return *search_; }

    int CoordX() const { return coordX_; }
    int CoordY() const { return coordY_; }
    // True while Minimize has the window put away (minimized, or hidden behind the tray
    // icon) and it has not been shown again.
    bool Parked() const { return parked_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    bool FirstRun();
    bool LoadSkinNow(SkinLoadFlags flags);
    // The font chosen in the configuration dialog, while `changed`: tested against the
    // screen (the chooser again until one fits), then shown.
    void ApplyFontChange(bool changed);
    void CreateButtons();
    void MakeTrayMenu();
    void PlaceSmallButtons();
    void UpdateHistoryButtons();
    void Layout();
    void RecordPosition();
    bool TrayCanRestore() const;
    void TellNoTray();
    void SetToolWindow(bool tool);
    // Always-on-top as WindowsOnTop says (`restore`), or dropped for a modal dialog.
    void SetOnTop(bool restore);
    // Runs the Composer unless one is open already (then true at once); false when there
    // is no Composer to run or the user chose Quit! in it.
    bool RunComposer(bool firstStart);
    void RunFirstStartComposer();
    // Shows `shown` with `title`, lays the window out and sets the buttons.
    void ShowText(const QString& shown, const QString& title);
    // Says in the text area why no cookie is shown; `numbered` puts the chosen cookie's
    // number into the title.
    void ShowNoCookie(const QString& notice, bool numbered);
    // The line count the layout uses: the cookie's, or that of a one-line notice.
    int ShownLineCount() const;
    void MeasureWithoutFont();
    void ArmDeselect();
    void BreakStarts();
    void BreakEnds();
    void TraceState();
    Rect WorkArea() const;
    template <typename F>
    void Guarded(F&& action);

    CCookieEngine& engine_;
    MainDlgServices services_;
    QPlainTextEdit* text_ = nullptr;
    std::array<CHoverButton*, 11> buttons_{};
    std::unique_ptr<LoadedSkin> skin_;
    std::unique_ptr<SearchSession> search_;
    QFont cookieFont_;
    QIcon programIcon_, trayIconImage_;
    QSystemTrayIcon* tray_ = nullptr;
    std::unique_ptr<QMenu> trayMenu_;
    int coordX_ = 15, coordY_ = 15;
    bool firstPlacement_ = true;
    // Put away by Minimize (minimized, or hidden behind the tray icon) and not shown since;
    // its position is then not recorded.
    bool parked_ = false;
    bool noTrayTold_ = false;  // the missing notification area is told once per run
    bool saved_ = false;
    bool cookieShown_ = true;  // the text area shows a cookie, not a notice
    bool started_ = false;     // Initialise has run to its end
    bool composerOpen_ = false;
    std::unique_ptr<QtTimers> ownTimers_;  // when the services bring no timers
    std::unique_ptr<CMainTimers> timers_;
};

}  // namespace qp
