// SPDX-License-Identifier: MIT
#pragma once

// What the tests of the real main window share: a private install folder copied from the
// staged one, a private settings store, the window on a scripted seam with recording
// stand-ins for the Composer, the information dialog and the font chooser.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include "core/engine/CookieEngine.h"
#include "core/files/CookieFileList.h"
#include "core/platform/FileSystem.h"
#include "gui/platform/QtSeam.h"
#include "gui/controls/ControlFont.h"
#include "gui/shell/MainDlg.h"
#include "core/shell/MainLayout.h"
#include "core/settings/RegistryKey.h"
#include "core/settings/Settings.h"
#include "core/shell/StartupData.h"
#include "tests/support/TestSupport.h"

namespace qp::guitest {

inline std::string Stage() {
    return qgetenv("QUIPLARK_STAGE").toStdString();
}

inline bool StageReady() {
    const std::string stage = Stage();
    return !stage.empty() && fs::Exists(fs::Join(stage, kDefaultCookieFileName)) &&
           fs::Exists(fs::Join(stage, "Skins/-Default-/ColorA.txt"));
}

inline FontStructure CookieFont(int height) {
    FontStructure f;
    f.SetFace("Courier New");
    f.height = height;
    f.weight = 400;
    return f;
}

// WinSizeX and WinSizeY as the font fit test gives them for `font`.
inline FontFit FitOf(const FontStructure& font) {
    const QFontMetrics m(FontFromStructure(font));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    return MeasureFontFit(m.horizontalAdvance(QString::fromLatin1(kSampleSentence, kSampleLength)),
                          m.lineSpacing(),
                          Rect{area.left(), area.top(), area.width(), area.height()});
}

// Answers the modal dialog that comes up while it lives by clicking its button `button`;
// a dialog without that button is closed, so no test can hang on it. `look` runs first,
// with the dialog, while it is up.
class ModalAnswer {
public:
    explicit ModalAnswer(const char* button, std::function<void(QWidget*)> look = {})
        : button_(button), look_(std::move(look)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            timer_.stop();
            seen = modal->objectName();
            if (look_) look_(modal);
            if (auto* b = modal->findChild<QAbstractButton*>(button_))
                QTest::mouseClick(b, Qt::LeftButton);
            if (modal->isVisible()) modal->close();
        });
        timer_.start(10);
    }

    QString seen;  // objectName of the dialog that came up, "" when none did

private:
    QString button_;
    std::function<void(QWidget*)> look_;
    QTimer timer_;
};

struct MainEnv {
    static constexpr int kStoredX = 40, kStoredY = 50;

    MainEnv() : engine(scripted.seam()) {
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        if (::getcwd(cwd_, sizeof cwd_) == nullptr) cwd_[0] = '\0';
        namespace stdfs = std::filesystem;
        stdfs::create_directories(install.file("Skins"));
        stdfs::copy(fs::Join(Stage(), "Skins/-Default-"), install.file("Skins/-Default-"),
                    stdfs::copy_options::recursive);
        stdfs::copy_file(fs::Join(Stage(), kDefaultCookieFileName), DefaultFile());
        List({DefaultFile()});
        CRegistryKey key;
        key.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false);
        key.WriteString(kInstallFolderValue, install.path());
        key.Close();

        services.store = &store;
        services.runComposer = [this](bool firstStart) {
            composerRuns.push_back(firstStart);
            return composer ? composer(firstStart) : true;
        };
        services.runInfo = [this] {
            ++infoRuns;
            if (info) info();
        };
        services.chooseFont = [](FontStructure&) { return false; };
    }
    ~MainEnv() {
        if (cwd_[0] && ::chdir(cwd_) != 0) qWarning("cannot go back to %s", cwd_);
    }
    MainEnv(const MainEnv&) = delete;
    MainEnv& operator=(const MainEnv&) = delete;

    std::string DefaultFile() const { return install.file(kDefaultCookieFileName); }
    void List(const std::vector<std::string>& paths) const {
        std::string ini;
        for (const auto& p : paths) ini += p + " =1\r\n";
        install.write(kCookieListFileName, ini);
    }
    // Compiles `cookies` into the install folder's `name` and returns its path.
    std::string Cookies(const std::string& name, const std::vector<std::string>& cookies) {
        install.write(name + ".dev", test::DevText(cookies));
        const std::string dat = install.file(name);
        if (engine.CompileDevFile(install.file(name + ".dev"), dat).status !=
            CCookieEngine::CompileStatus::Ok)
            qWarning("could not compile %s", name.c_str());
        return dat;
    }

    // Settings of a user who has run the program before: the cookie font with its measured
    // sizes, placement 8 at the stored coordinates; `tweak` changes the rest.
    void StoreSettings(const std::function<void(Settings&)>& tweak = {}) {
        Settings s;
        SetInitialValues(s, install.path());
        SetFirstRunValues(s);
        s.FontStructure = CookieFont(-13);
        const FontFit fit = FitOf(s.FontStructure);
        s.WinSizeX = fit.winSizeX;
        s.WinSizeY = fit.winSizeY;
        s.CheckForUpdates = 0;
        if (tweak) tweak(s);
        SaveSettings(s, store);
        store.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false);
        store.WriteDword(kCoordMainXValue, kStoredX);
        store.WriteDword(kCoordMainYValue, kStoredY);
        store.Close();
    }

    // The program's start up to the first cookie. Null when the program ends.
    std::unique_ptr<CMainDlg> Start() {
        if (!InitStartupData(engine, store, std::string(), FolderBrowser())) return nullptr;
        engine.random.Seed(7);
        auto dlg = std::make_unique<CMainDlg>(engine, services);
        if (!dlg->Initialise()) return nullptr;
        dlg->show();
        dlg->activateWindow();
        if (!QTest::qWaitForWindowActive(dlg.get())) qWarning("main window not active");
        return dlg;
    }

    test::TempDir install, config;
    test::ScriptedSeam scripted;
    CCookieEngine engine;
    CRegistryKey store;
    MainDlgServices services;
    std::function<bool(bool)> composer;  // what the Composer stand-in does; null: nothing
    std::vector<bool> composerRuns;      // firstStart of each Composer run
    std::function<void()> info;          // what the information stand-in does
    int infoRuns = 0;

private:
    char cwd_[4096] = {};
};

template <class T = QWidget>
T* Child(QWidget* root, const char* name) {
    T* w = root->findChild<T*>(name);
    if (!w) qWarning("no control %s", name);
    return w;
}

inline bool Enabled(QWidget* root, const char* name) {
    QWidget* w = Child(root, name);
    return w && w->isEnabled();
}

inline QString Shown(QWidget* dlg) {
    return Child<QPlainTextEdit>(dlg, "IDC_COOKIE_TEXT")->toPlainText();
}

// The cookie text as the engine delivered it, as the text area should show it.
inline QString Expected(const CCookieEngine& engine) {
    return FromCookieBytes(engine.DisplayText()).replace("\r\n", "\n");
}

inline QString Title(const CCookieEngine& engine) {
    return QString("Quiplark v2.60 (#%1)").arg(engine.current.cookieNumber + 1);
}

}  // namespace qp::guitest
