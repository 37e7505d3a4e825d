// SPDX-License-Identifier: MIT
#include "gui/shell/CookieApp.h"

#include <cstdio>
#include <cstdlib>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include "core/engine/CookieEngine.h"
#include "core/files/FortuneImport.h"
#include "gui/engine/ProgressDlg.h"
#include "gui/files/MyFileDialog.h"
#include "gui/platform/QtHttpTransport.h"
#include "gui/platform/QtSeam.h"
#include "gui/controls/ControlFont.h"
#include "gui/controls/Pictures.h"
#include "gui/shell/EndSignals.h"
#include "gui/shell/FolderBrowser.h"
#include "gui/shell/MainDlg.h"
#include "gui/shell/MainWindows.h"
#include "gui/shell/RunningCopy.h"
#include "core/platform/TempRegistry.h"
#include "core/settings/RegistryKey.h"
#include "core/shell/StartupData.h"
#include "gui/platform/Translate.h"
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
    InstallTranslations();
}

namespace {

// Closes the modal window on top as its Escape would (a question gets its No).
void CloseModal(QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        QAbstractButton* no = box->escapeButton();
        if (!no) no = box->button(QMessageBox::No);
        if (!no) no = box->button(QMessageBox::Cancel);
        if (!no) no = box->button(QMessageBox::Ok);
        if (no) no->click();
        else box->done(QMessageBox::No);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    } else {
        modal->close();
    }
}

// How often the end asked by a signal looks whether it may go on, and how long it waits at
// most for open windows and a long operation to close before it saves and ends directly.
constexpr int kEndStepMs = 20;
constexpr qint64 kEndPatienceMs = 700;

}  // namespace

int CCookieApp::InitInstance() {
    // One running copy per user: a second start shows the first copy's window and ends.
    CRunningCopy running;
    std::string why;
    switch (running.Claim(CRunningCopy::SocketPath(), why)) {
        case CRunningCopy::Start::Running:
            std::fprintf(stderr, "quiplark: %s\n", Tr("Quiplark is running already; its window is shown."));
            return 0;
        case CRunningCopy::Start::Alone:
            if (!why.empty()) std::fprintf(stderr, "quiplark: %s\n", why.c_str());
            break;
        case CRunningCopy::Start::First: break;
    }
    // SIGTERM, SIGHUP and SIGINT end the program as its Exit does (below).
    CEndSignals endSignals;
    endSignals.Install();
    bool windowMade = false;
    // Before the main window exists (the folder browser of a portable first start) there is
    // nothing to save: the end comes at once.
    connect(&endSignals, &CEndSignals::endRequested, this, [&windowMade](int) {
        if (windowMade) return;
        fs::RemoveLiveTemporaries();
        std::fflush(nullptr);
        std::exit(0);
    });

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
        browser.caption = QTr("Choose Quiplark Directory");
        browser.prompt = QTr("Browse your way to the Quiplark.exe directory...");
        if (!browser.Browse(nullptr)) return std::nullopt;
        return browser.result.toStdString();
    };
    if (!InitStartupData(engine, store, programFolder, browse)) return 0;
    engine.folders.fortunes = SystemFortuneFolder();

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
    windowMade = true;
    CProgressDlg::SetMainWindow(&window);
    MakeControlFont();
    CProgressDlg::SetControlFont(ControlFont());
    messages.parent = &window;
    files.parent = &window;
    process.beforeExit = [&window] { window.RemoveTrayIcon(); };
    // Log-off or shutdown: save now, then end.
    connect(this, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager&) { window.SaveState(); });
    connect(&running, &CRunningCopy::showRequested, &window, [&window] {
        if (window.Started()) window.OnRestore();
        // A question or dialog the program waits on comes up above the window.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->show();
            modal->raise();
            modal->activateWindow();
        }
    });
    // A signal ends the program as the tray's Exit does: a long operation is stopped at its
    // own safe point (its progress window's Stop) and the open dialogs are closed as Escape
    // closes them, then the main window ends and saves. Before the start-up is through
    // there is nothing of the user's to save: it ends as Quit! does.
    QTimer endTimer;
    endTimer.setInterval(kEndStepMs);
    QElapsedTimer endClock;
    connect(&endTimer, &QTimer::timeout, &window, [&] {
        if (!window.Started()) {
            fs::RemoveLiveTemporaries();
            process.Exit(0);
        }
        if (endClock.elapsed() > kEndPatienceMs) {
            // Something would not close in time: save and end without it.
            window.SaveState();
            fs::RemoveLiveTemporaries();
            process.Exit(0);
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* working = qobject_cast<CProgressDlg*>(w);
            if (working && working->isVisible()) {
                working->close();  // its close box is Stop
                return;
            }
        }
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &window) {
            CloseModal(modal);
            return;
        }
        if (engine.flags.busy) return;  // a command still winds down
        endTimer.stop();
        window.accept();  // the tray's E&xit
    });
    connect(&endSignals, &CEndSignals::endRequested, &window, [&](int) {
        if (endTimer.isActive()) return;
        endClock.start();
        endTimer.start();
    });
    if (!window.Initialise()) return 0;
    // Not QDialog::exec(): hiding the window into the tray would end that loop.
    connect(&window, &QDialog::finished, this, &QCoreApplication::quit);
    // Initialise has shown the window, or left it minimized or in the tray as the settings say.
    exec();
    return 0;
}

}  // namespace qp
