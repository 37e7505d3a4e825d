// SPDX-License-Identifier: MIT
#include "gui/shell/CookieApp.h"

#include "core/engine/CookieEngine.h"
#include "core/files/FortuneImport.h"
#include "gui/engine/ProgressDlg.h"
#include "gui/files/MyFileDialog.h"
#include "gui/platform/QtHttpTransport.h"
#include "gui/platform/QtSeam.h"
#include "gui/controls/ControlFont.h"
#include "gui/controls/Pictures.h"
#include "gui/shell/FolderBrowser.h"
#include "gui/shell/MainDlg.h"
#include "gui/shell/MainWindows.h"
#include "core/settings/RegistryKey.h"
#include "core/shell/StartupData.h"
#include "gui/update/UpdateCheckRun.h"
#include "res/resource.h"

namespace qp {

CCookieApp::CCookieApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Quiplark");
    setOrganizationName("Nookware");
    setQuitOnLastWindowClosed(false);
    // The menu entry's id: Wayland compositors and task bars find the program's name and icon
    // through it.
    setDesktopFileName(QString::fromLatin1(kThemeIconName));
    setWindowIcon(ThemedProgramIcon(res::IDI_PROGRAM));
}

int CCookieApp::InitInstance() {
    QtMessageBox messages;
    CProgressDlg progress;
    CMyFileDialog files;
    QtProcess process;
    QtClock clock;
    CCookieEngine engine(Seam{&messages, &progress, &files, &process, &clock});
    CRegistryKey store;

    const std::string programFolder = applicationDirPath().toStdString();
    auto browse = []() -> std::optional<std::string> {
        CFolderBrowser browser;
        browser.caption = "Choose Quiplark Directory";
        browser.prompt = "Browse your way to the Quiplark.exe directory...";
        if (!browser.Browse(nullptr)) return std::nullopt;
        return browser.result.toStdString();
    };
    if (!InitStartupData(engine, store, programFolder, browse)) return 0;
    engine.fortuneFolder = SystemFortuneFolder();

    MainDlgServices services;
    services.store = &store;
    CMainDlg* main = nullptr;
    services.runComposer = [&engine, &main](bool firstStart) { return RunComposer(engine, main, firstStart); };
    services.runInfo = [&engine, &main] { RunCookieInfo(engine, main); };
    services.chooseFont = [&main](FontStructure& font) { return ChooseCookieFont(font, main); };
    services.chooseFirstFont = [&main](FontStructure& font) {
        return ChooseCookieFont(font, main, kFirstFontReason);
    };
    QtHttpTransport transport;
    services.updateCheck = [&](const std::function<void()>& armDeselect) {
        RunStartupUpdateCheck(engine, store, transport, main, armDeselect);
    };
    CMainDlg window(engine, services);
    main = &window;
    CProgressDlg::SetMainWindow(&window);
    MakeControlFont();
    CProgressDlg::SetControlFont(ControlFont());
    messages.parent = &window;
    files.parent = &window;
    process.beforeExit = [&window] { window.RemoveTrayIcon(); };
    // Log-off or shutdown: save now, then end.
    connect(this, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager&) { window.SaveState(); });
    if (!window.Initialise()) return 0;
    // Not QDialog::exec(): hiding the window into the tray would end that loop.
    connect(&window, &QDialog::finished, this, &QCoreApplication::quit);
    // Initialise has shown the window, or left it minimized or in the tray as the settings say.
    exec();
    return 0;
}

}  // namespace qp
