// SPDX-License-Identifier: MIT
#include "gui/shell/MainDlg.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

#include "core/settings/Autostart.h"
#include "core/engine/CookieEngine.h"
#include "core/files/CookieFileList.h"
#include "core/platform/FileSystem.h"
#include "gui/platform/QtSeam.h"
#include "gui/controls/ControlFont.h"
#include "core/shell/MainLayout.h"
#include "core/settings/RegistryKey.h"
#include "core/settings/Settings.h"
#include "core/shell/StartupData.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

namespace stdfs = std::filesystem;

constexpr char kDelimiter[] = "\n%%\n";
constexpr int kStoredX = 40, kStoredY = 50;

std::string Stage() {
    return qgetenv("QUIPLARK_STAGE").toStdString();
}

bool StageReady() {
    const std::string stage = Stage();
    return !stage.empty() && fs::Exists(fs::Join(stage, kDefaultCookieFileName)) &&
           fs::Exists(fs::Join(stage, "Skins/-Default-/ColorA.txt"));
}

FontStructure CookieFont(int height) {
    FontStructure f;
    f.SetFace("Courier New");
    f.height = height;
    f.weight = 400;
    return f;
}

Rect WorkArea() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    return Rect{area.left(), area.top(), area.width(), area.height()};
}

// WinSizeX and WinSizeY as the font fit test gives them for `font`.
FontFit FitOf(const FontStructure& font) {
    return MeasureCookieFont(FontFromStructure(font), WorkArea());
}

// What the clipboard holds after copying `cookie` (display bytes, CR LF) with `delimiter`:
// LF line ends, as a terminal or an editor wants them.
QString Copied(const std::string& cookie, const std::string& delimiter = kDelimiter) {
    std::string lf;
    for (std::size_t i = 0; i < cookie.size(); ++i)
        if (!(cookie[i] == '\r' && i + 1 < cookie.size() && cookie[i + 1] == '\n')) lf += cookie[i];
    return FromCookieBytes(lf + delimiter);
}

// Answers the modal dialog that comes up while it lives by clicking its button `button`;
// a dialog without that button is rejected, so no test can hang on it.
class ModalAnswer {
public:
    explicit ModalAnswer(const char* button) : button_(button) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            timer_.stop();
            seen = modal->objectName();
            if (auto* b = modal->findChild<QAbstractButton*>(button_))
                QTest::mouseClick(b, Qt::LeftButton);
            if (modal->isVisible()) modal->close();
        });
        timer_.start(10);
    }

    QString seen;  // objectName of the dialog that came up, "" when none did

private:
    QString button_;
    QTimer timer_;
};

// A private install folder with the default skin, the default cookie file and a Cookies.ini
// listing it; a private settings store; the real main window on a scripted seam with
// recording stand-ins for the Composer, the information dialog and the font chooser.
struct Env {
    Env() : engine(scripted.seam()) {
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        if (::getcwd(cwd_, sizeof cwd_) == nullptr) cwd_[0] = '\0';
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
        services.runInfo = [this] { ++infoRuns; };
        services.chooseFont = [this](FontStructure& font) {
            chooserGot.push_back(font);
            if (fonts.empty()) return false;
            const std::optional<FontStructure> next = fonts.front();
            fonts.erase(fonts.begin());
            if (next) font = *next;
            return next.has_value();
        };
    }
    ~Env() {
        if (cwd_[0] && ::chdir(cwd_) != 0) qWarning("cannot go back to %s", cwd_);
    }

    std::string DefaultFile() const { return install.file(kDefaultCookieFileName); }
    // Every skin the program ships, beside -Default-.
    void AllSkins() const {
        for (const auto& skin : stdfs::directory_iterator(fs::Join(Stage(), "Skins"))) {
            const stdfs::path to = install.file("Skins/" + skin.path().filename().string());
            if (!stdfs::exists(to)) stdfs::copy(skin.path(), to, stdfs::copy_options::recursive);
        }
    }
    // A cookie file of `cookies`, the only one listed.
    void OnlyCookies(const std::vector<std::string>& cookies) {
        install.write("only.dev", test::DevText(cookies));
        if (engine.CompileDevFile(install.file("only.dev"), install.file("only.dat")).status !=
            CCookieEngine::CompileStatus::Ok)
            qWarning("only.dev does not compile");
        List({install.file("only.dat")});
    }
    void List(const std::vector<std::string>& paths) const {
        std::string ini;
        for (const auto& p : paths) ini += p + " =1\r\n";
        install.write(kCookieListFileName, ini);
    }

    // Settings as a user who has run the program before has them: the cookie font with its
    // measured sizes, placement 8 at the stored coordinates; `tweak` changes the rest.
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

    // The program's start: the start-up routine, the window, its initialisation. Null when
    // the initialisation says the program ends.
    // `programFolder`: where the program file lies ("" for a portable install folder).
    std::unique_ptr<CMainDlg> Start(const std::string& programFolder = std::string()) {
        if (!InitStartupData(engine, store, programFolder, FolderBrowser())) return nullptr;
        engine.random.Seed(7);
        auto dlg = std::make_unique<CMainDlg>(engine, services);
        if (!dlg->Initialise()) return nullptr;
        dlg->show();
        dlg->activateWindow();
        if (!QTest::qWaitForWindowActive(dlg.get())) qWarning("main window not active");
        return dlg;
    }

    Settings Stored() {
        Settings s;
        if (!LoadSettings(s, store)) qWarning("no settings stored");
        return s;
    }

    test::TempDir install, config;
    test::ScriptedSeam scripted;
    CCookieEngine engine;
    CRegistryKey store;
    MainDlgServices services;
    std::function<bool(bool)> composer;  // what the Composer stand-in does; null: nothing
    std::vector<bool> composerRuns;      // firstStart of each Composer run
    int infoRuns = 0;
    std::vector<std::optional<FontStructure>> fonts;  // the chooser's answers; nullopt cancels
    std::vector<FontStructure> chooserGot;            // the font the chooser started from, per call

private:
    char cwd_[4096] = {};
};

template <class T = QWidget>
T* Child(QWidget* root, const char* name) {
    T* w = root->findChild<T*>(name);
    if (!w) qWarning("no control %s", name);
    return w;
}

bool Enabled(QWidget* root, const char* name) {
    QWidget* w = Child(root, name);
    return w && w->isEnabled();
}

QString Shown(QWidget* dlg) {
    return Child<QPlainTextEdit>(dlg, "IDC_COOKIE_TEXT")->toPlainText();
}

// The cookie text as the engine delivered it, as the text area should show it.
QString Expected(const CCookieEngine& engine) {
    return FromCookieBytes(engine.DisplayText()).replace("\r\n", "\n");
}

QString Title(const CCookieEngine& engine) {
    return QString("Quiplark v2.60 (#%1)").arg(engine.current.cookieNumber + 1);
}

// A cookie of `lines` lines, with ascenders and descenders in every line, stored with its
// final line feed.
std::string LinesCookie(int lines) {
    std::string cookie;
    for (int i = 1; i <= lines; ++i)
        cookie += "Line " + std::to_string(i) + " of " + std::to_string(lines) +
                  ": jumpy quips, (bdfghk)\n";
    return cookie;
}

// For each row of `image`: does it hold anything but the background (the colour at the
// row's right end, which no cookie line reaches)?
std::vector<bool> InkRows(const QImage& image) {
    std::vector<bool> ink(static_cast<std::size_t>(image.height()), false);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb background = image.pixel(image.width() - 1, y);
        for (int x = 0; x < image.width() && !ink[static_cast<std::size_t>(y)]; ++x)
            ink[static_cast<std::size_t>(y)] = image.pixel(x, y) != background;
    }
    return ink;
}

// Answers the font chooser that comes up while it lives: notes the size it shows, chooses
// `points` when that is not 0, and confirms.
class FontChooserAnswer {
public:
    explicit FontChooserAnswer(int points = 0) {
        QObject::connect(&timer_, &QTimer::timeout, [this, points] {
            auto* chooser = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            if (!chooser) return;
            shownPoints.push_back(chooser->currentFont().pointSize());
            auto* why = chooser->findChild<QLabel*>("IDC_FONT_REASON");
            reasons.push_back(why && why->isVisible() ? why->text() : QString());
            if (points > 0) {
                QFont f = chooser->currentFont();
                f.setPointSize(points);
                chooser->setCurrentFont(f);
            }
            chooser->accept();
        });
        timer_.start(10);
    }
    std::vector<int> shownPoints;  // the size the chooser showed, each time it came up
    QStringList reasons;           // the reason it gave each time ("" for none)

private:
    QTimer timer_;
};

struct Seen {
    QString title, text;
    bool operator==(const Seen&) const = default;
};
Seen Look(QWidget* dlg) {
    return {dlg->windowTitle(), Shown(dlg)};
}

}  // namespace

class MainDlgTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        if (!StageReady()) QSKIP("QUIPLARK_STAGE does not hold a staged install folder");
        QGuiApplication::clipboard()->clear();
    }

    void storedSettingsShowTheFirstCookie() {
        Env env;
        env.StoreSettings();
        auto dlg = env.Start();
        QVERIFY(dlg);
        const Settings& s = env.engine.settings;
        QCOMPARE(env.engine.FileTable(), std::vector<std::string>{env.DefaultFile()});
        QVERIFY(!Shown(dlg.get()).isEmpty());
        QCOMPARE(Shown(dlg.get()), Expected(env.engine));
        QCOMPARE(dlg->windowTitle(), Title(env.engine));
        auto* text = Child<QPlainTextEdit>(dlg.get(), "IDC_COOKIE_TEXT");
        QCOMPARE(text->geometry(),
                 QRect(12, 63, s.WinSizeX - 26, (env.engine.LineCount() - 1) * s.WinSizeY));
        QCOMPARE(dlg->size(), QSize(s.WinSizeX, (env.engine.LineCount() - 1) * s.WinSizeY + 74));
        QCOMPARE(dlg->pos(), QPoint(kStoredX, kStoredY));  // placement 8 uses the stored place
        QCOMPARE(Child(dlg.get(), "IDC_EXIT")->geometry(), QRect(s.WinSizeX - 19, 5, 12, 12));
        QCOMPARE(Child(dlg.get(), "IDC_OK")->geometry(), QRect(375, 22, 32, 32));
        QVERIFY(!Enabled(dlg.get(), "IDC_NEXT"));
        QVERIFY(!Enabled(dlg.get(), "IDC_PREV"));
        QVERIFY(env.composerRuns.empty());
        QVERIFY(env.chooserGot.empty());
        QVERIFY(env.scripted.messages.shown.empty());
    }

    // A cookie stored with its final line feed: one line gives one line of height.
    void textAreaFollowsTheLineCount_data() {
        QTest::addColumn<QString>("cookie");
        QTest::addColumn<int>("lines");
        QTest::newRow("one line") << "Only one line here\n" << 1;
        QTest::newRow("five lines") << "First\nSecond\nThird\nFourth\nFifth\n" << 5;
    }
    void textAreaFollowsTheLineCount() {
        QFETCH(QString, cookie);
        QFETCH(int, lines);
        Env env;
        env.StoreSettings();
        env.install.write("one.dev", test::DevText({cookie.toStdString()}));
        QCOMPARE(env.engine.CompileDevFile(env.install.file("one.dev"), env.install.file("one.dat"))
                     .status,
                 CCookieEngine::CompileStatus::Ok);
        env.List({env.install.file("one.dat")});
        auto dlg = env.Start();
        QVERIFY(dlg);
        const int y = env.engine.settings.WinSizeY;
        QCOMPARE(dlg->windowTitle(), QString("Quiplark v2.60 (#1)"));
        QCOMPARE(Shown(dlg.get()), cookie.chopped(1));
        QCOMPARE(Child(dlg.get(), "IDC_COOKIE_TEXT")->height(), lines * y);
        QCOMPARE(dlg->height(), lines * y + 74);
    }

    void keysStepThroughTheHistory() {
        Env env;
        env.StoreSettings();
        auto dlg = env.Start();
        QVERIFY(dlg);
        QWidget* w = dlg.get();
        const Seen first = Look(w);

        QTest::keyClick(w, Qt::Key_N);
        const Seen second = Look(w);
        QCOMPARE(second.title, Title(env.engine));
        QCOMPARE(second.text, Expected(env.engine));
        QVERIFY(Enabled(w, "IDC_PREV"));
        QVERIFY(!Enabled(w, "IDC_NEXT"));

        QTest::keyClick(w, Qt::Key_P);
        QCOMPARE(Look(w), first);
        QVERIFY(!Enabled(w, "IDC_PREV"));
        QVERIFY(Enabled(w, "IDC_NEXT"));
        QTest::keyClick(w, Qt::Key_P);  // disabled: nothing happens
        QCOMPARE(Look(w), first);

        QTest::keyClick(w, Qt::Key_X);
        QCOMPARE(Look(w), second);
        QVERIFY(Enabled(w, "IDC_PREV"));  // prev is back at once after Next
        QVERIFY(!Enabled(w, "IDC_NEXT"));
        QTest::keyClick(w, Qt::Key_X);
        QCOMPARE(Look(w), second);
        QVERIFY(env.composerRuns.empty());
    }

    // Fifty cookies are kept: after more, prev walks back 49 steps and Next all the way again.
    void historyKeepsFiftyCookies() {
        Env env;
        env.StoreSettings();
        auto dlg = env.Start();
        QVERIFY(dlg);
        QWidget* w = dlg.get();
        std::vector<Seen> seen;
        for (int i = 0; i < 55; ++i) {
            QTest::keyClick(w, Qt::Key_N);
            seen.push_back(Look(w));
        }
        int back = 0;
        while (Enabled(w, "IDC_PREV") && back < 60) {
            QTest::keyClick(w, Qt::Key_P);
            ++back;
            QCOMPARE(Look(w), seen[seen.size() - 1 - static_cast<std::size_t>(back)]);
        }
        QCOMPARE(back, 49);
        int forward = 0;
        while (Enabled(w, "IDC_NEXT") && forward < 60) {
            QTest::keyClick(w, Qt::Key_X);
            ++forward;
        }
        QCOMPARE(forward, 49);
        QCOMPARE(Look(w), seen.back());
        QCOMPARE(env.engine.history.backCount, 50u);
    }

    void busyFlagStopsGuardedCommands() {
        Env env;
        env.StoreSettings();
        auto dlg = env.Start();
        QVERIFY(dlg);
        QWidget* w = dlg.get();
        QTest::keyClick(w, Qt::Key_N);
        QTest::keyClick(w, Qt::Key_P);
        QVERIFY(Enabled(w, "IDC_NEXT"));
        QGuiApplication::clipboard()->setText("kept");
        const Seen before = Look(w);
        const auto position = env.engine.history.position;

        env.engine.flags.busy = true;  // as during a search
        QTest::keyClick(w, Qt::Key_X);
        QTest::keyClick(w, Qt::Key_O, Qt::AltModifier);
        // The information dialog is not guarded. Its mnemonic clicks after the copy's, as
        // both buttons show the click for a moment first.
        QTest::keyClick(w, Qt::Key_I, Qt::AltModifier);
        QTRY_COMPARE(env.infoRuns, 1);
        QCOMPARE(Look(w), before);
        QCOMPARE(env.engine.history.position, position);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("kept"));
        QVERIFY(env.engine.flags.busy);

        QTest::keyClick(w, Qt::Key_N);  // "&new" does not test the flag
        QCOMPARE(env.engine.history.position, position + 1);
        QCOMPARE(dlg->windowTitle(), Title(env.engine));
        QVERIFY(!env.engine.flags.busy);

        // The Composer command runs the Composer and then a new cookie.
        QTest::keyClick(w, Qt::Key_M);
        QCOMPARE(env.composerRuns, std::vector<bool>{false});
        QCOMPARE(env.engine.history.position, position + 2);

        env.engine.flags.busy = true;
        QTest::keyClick(w, Qt::Key_M);
        QCOMPARE(env.composerRuns, std::vector<bool>{false});
        QCOMPARE(env.engine.history.position, position + 2);
        QVERIFY(env.engine.flags.busy);
    }

    void firstRunChoosesAFontAndAsks() {
        Env env;  // the store holds only InstallFolder
        FontStructure huge = CookieFont(-40);
        FontStructure fitting = CookieFont(-13);
        QVERIFY(!FitOf(huge).fits);
        QVERIFY(FitOf(fitting).fits);
        env.fonts = {std::nullopt, huge, fitting};
        env.scripted.messages.answers = {MsgResult::Ok, MsgResult::No, MsgResult::No};
        auto dlg = env.Start();
        QVERIFY(dlg);

        QCOMPARE(env.chooserGot.size(), std::size_t(3));  // cancelling shows the chooser again
        QCOMPARE(env.chooserGot.front().Face(), std::string("Courier New"));
        QCOMPARE(env.chooserGot.front().height, 12);
        const auto& shown = env.scripted.messages.shown;
        QCOMPARE(shown.size(), std::size_t(3));
        QCOMPARE(shown[0].text, std::string("Your display is not configured\r\nfor this kind of "
                                            "font size!\r\nTry a smaller font..."));
        QVERIFY(shown[1].text.find("Enable this checking every 2nd week?") != std::string::npos);
        QCOMPARE(shown[1].buttons, MsgButtons::YesNo);
        QCOMPARE(shown[1].icon, MsgIcon::Question);
        QCOMPARE(shown[2].text, std::string("Would you like to run Quiplark on startup?"));
        QCOMPARE(shown[2].buttons, MsgButtons::YesNo);

        const Settings stored = env.Stored();
        QCOMPARE(stored.CheckForUpdates, std::uint8_t(0));
        QCOMPARE(stored.FontStructure, fitting);
        QCOMPARE(stored.WinSizeX, FitOf(fitting).winSizeX);
        QCOMPARE(stored.WinSizeY, FitOf(fitting).winSizeY);
        QCOMPARE(stored.WinPosition, std::uint8_t(8));
        QCOMPARE(stored.AutoBreakMinutes, 5);
        QVERIFY(!fs::Exists(AutostartEntryPath()));  // No registers nothing
        QCOMPARE(Shown(dlg.get()), Expected(env.engine));
    }

    // A system install is updated by its package manager: its first start asks for the font,
    // saying why, and whether to start at log-on, but nothing about the update check, which
    // stays off until the user switches it on.
    void firstRunOfASystemInstallLeavesTheUpdateCheckOff() {
        Env env;
        test::TempDir prefix;
        stdfs::create_directories(prefix.file("bin"));
        stdfs::create_directories(prefix.file("share/quiplark/Skins"));
        stdfs::copy(fs::Join(Stage(), "Skins/-Default-"), prefix.file("share/quiplark/Skins/-Default-"),
                    stdfs::copy_options::recursive);
        stdfs::copy_file(fs::Join(Stage(), kDefaultCookieFileName),
                         prefix.file("share/quiplark/" + std::string(kDefaultCookieFileName)));
        test::ScopedEnv vars("XDG_DATA_HOME", prefix.file("data"));
        vars.Set("XDG_DATA_DIRS", prefix.file("share"));
        const std::string user = prefix.file("data/quiplark");
        stdfs::create_directories(user);
        fs::WriteFileAtomic(CookieListPath(user),
                            prefix.file("share/quiplark/" + std::string(kDefaultCookieFileName)) + " =1\r\n");
        int firstFonts = 0;
        env.services.chooseFirstFont = [&](FontStructure& font) {
            ++firstFonts;
            font = CookieFont(-13);
            return true;
        };
        env.scripted.messages.answers = {MsgResult::No};
        auto dlg = env.Start(prefix.file("bin"));
        QVERIFY(dlg);
        QCOMPARE(env.engine.installFolder, user);
        QCOMPARE(firstFonts, 1);
        QVERIFY(env.chooserGot.empty());  // the configuration's chooser is not the one used
        const auto& shown = env.scripted.messages.shown;
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(shown[0].text, std::string("Would you like to run Quiplark on startup?"));
        QCOMPARE(env.Stored().CheckForUpdates, std::uint8_t(0));
        QCOMPARE(env.engine.settings.CheckForUpdates, std::uint8_t(0));
    }

    // Without a usable list the Composer runs in its first-start mode until one exists.
    void missingCookieListRunsTheComposer_data() {
        QTest::addColumn<QString>("ini");  // "-" for no Cookies.ini at all
        QTest::addColumn<bool>("quit");
        QTest::newRow("no Cookies.ini") << "-" << false;
        QTest::newRow("empty Cookies.ini") << "" << false;
        QTest::newRow("listed file gone") << "gone.dat" << false;
        QTest::newRow("Quit! in the Composer") << "-" << true;
    }
    void missingCookieListRunsTheComposer() {
        QFETCH(QString, ini);
        QFETCH(bool, quit);
        Env env;
        env.StoreSettings();
        if (ini == "-")
            fs::Remove(env.install.file(kCookieListFileName));
        else
            env.List(ini.isEmpty() ? std::vector<std::string>{}
                                   : std::vector{env.install.file(ini.toStdString())});
        env.composer = [&env, quit](bool) {
            if (quit) return false;
            env.List({env.DefaultFile()});
            return true;
        };
        auto dlg = env.Start();
        QCOMPARE(env.composerRuns, std::vector<bool>{true});
        // A listed file that is gone (moved, or uninstalled with its package) is named before
        // the Composer opens, so the user knows why it came and which row went.
        const std::string gone = env.install.file("gone.dat");
        QCOMPARE(env.scripted.messages.Saw(gone + "\r\nlisted in Cookies.ini cannot be read (no such file)"),
                 ini == "gone.dat");
        if (quit) {
            QVERIFY(!dlg);
            return;
        }
        QVERIFY(dlg);
        QCOMPARE(env.engine.FileTable(), std::vector<std::string>{env.DefaultFile()});
        QVERIFY(!Shown(dlg.get()).isEmpty());
        QCOMPARE(Shown(dlg.get()), Expected(env.engine));
        QCOMPARE(dlg->windowTitle(), Title(env.engine));
    }

    void copyAsksFromTheSecondTimeOn() {
        Env env;
        env.StoreSettings();
        auto dlg = env.Start();
        QVERIFY(dlg);
        const std::string cookie = env.engine.DisplayText();
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText("older text");
        {
            ModalAnswer answer("IDC_CLIP_CANCEL");
            QTest::keyClick(dlg.get(), Qt::Key_O, Qt::AltModifier);
            QTRY_COMPARE(clipboard->text(), Copied(cookie));
            QCOMPARE(answer.seen, QString());  // the first copy of a run replaces without asking
        }
        auto* copy = Child<QAbstractButton>(dlg.get(), "IDC_COPY");
        const struct {
            const char* button;
            std::uint8_t method;
            QString after;
        } steps[] = {
            {"IDC_CLIP_APPEND", 1, Copied(cookie) + Copied(cookie)},
            {"IDC_CLIP_CANCEL", 255, Copied(cookie) + Copied(cookie)},
            {"IDC_CLIP_OVERWRITE", 0, Copied(cookie)},
        };
        for (const auto& step : steps) {
            ModalAnswer answer(step.button);
            QTest::mouseClick(copy, Qt::LeftButton);
            QCOMPARE(answer.seen, QString("IDD_CLIPBOARD_METHOD"));
            QCOMPARE(env.engine.flags.clipboardMethod, step.method);
            QCOMPARE(clipboard->text(), step.after);
            QVERIFY(!env.engine.flags.busy);
        }
    }

    void copySettings_data() {
        QTest::addColumn<int>("overwrite");    // OverwriteClipboard
        QTest::addColumn<int>("noDelimiter");  // CopyWithoutDelimiter
        QTest::addColumn<QString>("button");   // answer to the second copy's question
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<int>("copies");  // cookies on the clipboard at the end
        QTest::newRow("always overwrite") << 1 << 0 << "IDC_CLIP_APPEND"
                                          << "" << kDelimiter << 1;
        QTest::newRow("overwrite, no delimiter") << 1 << 1 << "IDC_CLIP_APPEND"
                                                 << ""
                                                 << "\n"
                                                 << 1;
        QTest::newRow("append, no delimiter") << 0 << 1 << "IDC_CLIP_APPEND"
                                              << "IDD_CLIPBOARD_METHOD"
                                              << "\n"
                                              << 2;
    }
    void copySettings() {
        QFETCH(int, overwrite);
        QFETCH(int, noDelimiter);
        QFETCH(QString, button);
        QFETCH(QString, asked);
        QFETCH(QString, delimiter);
        QFETCH(int, copies);
        Env env;
        env.StoreSettings([&](Settings& s) {
            s.OverwriteClipboard = static_cast<std::uint8_t>(overwrite);
            s.CopyWithoutDelimiter = static_cast<std::uint8_t>(noDelimiter);
        });
        auto dlg = env.Start();
        QVERIFY(dlg);
        auto* copy = Child<QAbstractButton>(dlg.get(), "IDC_COPY");
        QTest::mouseClick(copy, Qt::LeftButton);
        ModalAnswer answer(button.toLatin1().constData());
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(answer.seen, asked);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 Copied(env.engine.DisplayText(), delimiter.toStdString()).repeated(copies));
    }

    // Minimize puts the window away without moving it; closing it then keeps the last real
    // place, wherever a window manager has pulled the minimized window meanwhile.
    void minimizedWindowKeepsItsPlace_data() {
        QTest::addColumn<int>("tray");  // TrayPosition
        QTest::newRow("task bar") << 1;
        QTest::newRow("task bar and tray") << 4;
        QTest::newRow("tray only, no notification area") << 2;
    }
    void minimizedWindowKeepsItsPlace() {
        QFETCH(int, tray);
        if (QSystemTrayIcon::isSystemTrayAvailable()) QSKIP("a notification area exists here");
        Env env;
        env.StoreSettings(
            [tray](Settings& s) { s.TrayPosition = static_cast<std::uint8_t>(tray); });
        auto dlg = env.Start();
        QVERIFY(dlg);
        QCOMPARE(dlg->pos(), QPoint(kStoredX, kStoredY));
        // Without a notification area nothing could bring back a window that has no task
        // bar button.
        QVERIFY(dlg->windowType() != Qt::Tool);
        dlg->move(100, 120);  // the user drags it
        QTest::keyClick(dlg.get(), Qt::Key_N);
        QCOMPARE(dlg->pos(), QPoint(100, 120));  // later layouts keep the dragged place
        QTest::keyClick(dlg.get(), Qt::Key_Z);
        QVERIFY(dlg->Parked());
        QVERIFY(dlg->isMinimized());
        QVERIFY(dlg->isVisible());  // in the task bar, whatever TrayPosition says
        QCOMPARE(dlg->pos(), QPoint(100, 120));
        const auto& shown = env.scripted.messages.shown;
        QCOMPARE(shown.size(), std::size_t(tray == 2 ? 1 : 0));
        if (tray == 2) {
            QVERIFY(shown[0].text.find("no notification area") != std::string::npos);
            QCOMPARE(shown[0].icon, MsgIcon::Information);
        }

        // Restored and minimized again: the user has been told already.
        dlg->OnRestore();
        QVERIFY(!dlg->Parked());
        QVERIFY(!dlg->isMinimized());
        QCOMPARE(dlg->pos(), QPoint(100, 120));
        QTest::keyClick(dlg.get(), Qt::Key_Z);
        QVERIFY(dlg->Parked());
        QCOMPARE(shown.size(), std::size_t(tray == 2 ? 1 : 0));
        dlg->move(700, 580);  // what a window manager does with a window it minimizes

        env.engine.settings.AutoCloseSeconds = 77;  // changed meanwhile, saved at the end
        QSignalSpy finished(dlg.get(), &QDialog::finished);
        dlg->accept();  // what the tray menu's Exit does
        QCOMPARE(finished.count(), 1);
        std::uint32_t x = 0, y = 0;
        QCOMPARE(env.store.Open(RegistryRoot::CurrentUser, kSettingsSubkey, true), kStoreOk);
        QCOMPARE(env.store.ReadDword(kCoordMainXValue, x), kStoreOk);
        QCOMPARE(env.store.ReadDword(kCoordMainYValue, y), kStoreOk);
        env.store.Close();
        QCOMPARE(QPoint(int(x), int(y)), QPoint(100, 120));
        QCOMPARE(env.Stored().AutoCloseSeconds, 77);
    }

    // Started minimized: it stays minimized through the start-up, and its stored place is
    // kept until the user has seen it.
    void startMinimizedStaysAway() {
        Env env;
        env.StoreSettings([](Settings& s) { s.MinimizeStartup = 1; });
        if (!InitStartupData(env.engine, env.store, std::string(), FolderBrowser()))
            QFAIL("no start-up");
        CMainDlg dlg(env.engine, env.services);
        QVERIFY(dlg.Initialise());
        QVERIFY(dlg.Parked());
        QVERIFY(dlg.isMinimized());
        QVERIFY(dlg.isVisible());
        dlg.accept();
        QCOMPARE(env.Stored().MinimizeStartup, std::uint8_t(1));
        std::uint32_t x = 0;
        env.store.Open(RegistryRoot::CurrentUser, kSettingsSubkey, true);
        env.store.ReadDword(kCoordMainXValue, x);
        env.store.Close();
        QCOMPARE(int(x), kStoredX);
    }

    // Every line of a cookie shows whole, the last one with its descenders, in every skin and
    // font size: the window's picture of the text area holds exactly what the text control
    // draws when it has all the room it wants, and that drawing has nothing below the area.
    // Only a cookie taller than the screen is cut, and then between two lines.
    void cookieLinesShowWhole_data() {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<int>("height");   // FontStructure height
        QTest::addColumn<int>("storedY");  // WinSizeY in the store; 0: as the fit test measures
        for (const char* skin : {"-Default-", "Midnight", "Walnut"})
            for (int height : {-9, -10, -11, -13, -16, -24})
                QTest::addRow("%s %d", skin, height) << skin << height << 0;
        // A store written when the line height was the font's rounded line spacing.
        QTest::newRow("-Default- -11, older store") << "-Default-" << -11 << 12;
        QTest::newRow("-Default- cell 12") << "-Default-" << 12 << 0;
    }
    void cookieLinesShowWhole() {
        QFETCH(QString, skin);
        QFETCH(int, height);
        QFETCH(int, storedY);
        Env env;
        env.AllSkins();
        const std::vector<int> counts = {1, 3, 4, 6, 30};
        std::vector<std::string> cookies;
        for (int n : counts) cookies.push_back(LinesCookie(n));
        env.OnlyCookies(cookies);
        env.StoreSettings([&](Settings& s) {
            s.FontStructure = CookieFont(height);
            const FontFit fit = FitOf(s.FontStructure);
            s.WinSizeX = fit.winSizeX;
            s.WinSizeY = storedY ? storedY : fit.winSizeY;
            s.CurrentSkinName.set(skin.toStdString());
        });
        auto dlg = env.Start();
        QVERIFY(dlg);
        QCOMPARE(QString::fromStdString(env.engine.settings.CurrentSkinName.str()), skin);
        auto* text = Child<QPlainTextEdit>(dlg.get(), "IDC_COOKIE_TEXT");

        std::vector<int> checked;
        for (int press = 0; press < 200 && checked.size() < counts.size(); ++press) {
            if (press > 0) QTest::keyClick(dlg.get(), Qt::Key_N);
            const int lines = env.engine.LineCount() - 1;
            if (std::find(checked.begin(), checked.end(), lines) != checked.end()) continue;
            checked.push_back(lines);

            const QRect area = text->geometry();
            QVERIFY(dlg->rect().contains(area));
            const QImage shot =
                dlg->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(area);
            // The same control with room to spare.
            QPlainTextEdit roomy;
            SetUpCookieText(&roomy);
            roomy.setFont(text->font());
            roomy.setPalette(text->palette());
            roomy.viewport()->setPalette(text->viewport()->palette());
            roomy.setPlainText(text->toPlainText());
            const int pitch = TextLinePitch(roomy);
            roomy.resize(area.width(), std::max(area.height(), lines * pitch) + 200);
            const QImage full = roomy.grab().toImage().convertToFormat(QImage::Format_RGB32);

            // The lines as the roomy control draws them: each has ink in its own band.
            QCOMPARE(roomy.document()->blockCount(), lines);
            const std::vector<bool> ink = InkRows(full);
            const int room =
                (QGuiApplication::primaryScreen()->availableGeometry().height() - 74) / pitch;
            const int expected = std::min(lines, room);
            int shownLines = 0;
            for (int i = 0; i < lines; ++i) {
                const int top =
                    roomy.cursorRect(QTextCursor(roomy.document()->findBlockByNumber(i))).top();
                const int bottom =
                    i + 1 < lines
                        ? roomy.cursorRect(QTextCursor(roomy.document()->findBlockByNumber(i + 1)))
                              .top()
                        : full.height();
                // Shown whole: it has ink, and all of it lies inside the text area.
                int first = -1, lastRow = -1;
                for (int y = std::max(top, 0); y < std::min(bottom, full.height()); ++y) {
                    if (!ink[std::size_t(y)]) continue;
                    if (first < 0) first = y;
                    lastRow = y;
                }
                QVERIFY2(first >= 0,
                         qPrintable(QString("%1 lines: line %2 has no ink").arg(lines).arg(i + 1)));
                QVERIFY2(
                    lastRow < area.height() || first >= area.height(),
                    qPrintable(
                        QString(
                            "%1 lines: line %2 has ink in rows %3 to %4, the text area is %5 high")
                            .arg(lines)
                            .arg(i + 1)
                            .arg(first)
                            .arg(lastRow)
                            .arg(area.height())));
                if (lastRow < area.height()) ++shownLines;
            }
            QCOMPARE(shownLines, expected);
            for (int y = 0; y < area.height(); ++y)
                QVERIFY2(std::equal(shot.constScanLine(y), shot.constScanLine(y) + area.width() * 4,
                                    full.constScanLine(y)),
                         qPrintable(QString("%1 lines: row %2 differs").arg(lines).arg(y)));
        }
        QCOMPARE(checked.size(), counts.size());
    }

    // Sizes and places in the store that no screen can show: the window still shows, whole,
    // on the work area, with its buttons inside it.
    void storedSizesStayOnTheScreen_data() {
        QTest::addColumn<int>("winSizeX");
        QTest::addColumn<int>("winSizeY");
        QTest::addColumn<int>("coordX");
        QTest::addColumn<int>("coordY");
        QTest::addColumn<int>("fontHeight");
        QTest::addColumn<int>("position");
        QTest::newRow("tallest line height")
            << 600 << INT32_MAX << kStoredX << kStoredY << -13 << 8;
        QTest::newRow("wider than any screen") << 100000 << 15 << kStoredX << kStoredY << -13 << 8;
        QTest::newRow("both, centred") << 100000 << INT32_MAX << kStoredX << kStoredY << -13 << 1;
        QTest::newRow("both, lower left")
            << 100000 << INT32_MAX << kStoredX << kStoredY << -13 << 2;
        QTest::newRow("negative sizes") << -100000 << INT32_MIN << kStoredX << kStoredY << -13 << 8;
        QTest::newRow("far away") << 600 << 15 << 100000 << -100000 << -13 << 8;
        QTest::newRow("the corner a window manager left") << 600 << 15 << 795 << 595 << -13 << 8;
        QTest::newRow("absurd font height") << 600 << 15 << kStoredX << kStoredY << INT32_MIN << 8;
    }
    void storedSizesStayOnTheScreen() {
        QFETCH(int, winSizeX);
        QFETCH(int, winSizeY);
        QFETCH(int, coordX);
        QFETCH(int, coordY);
        QFETCH(int, fontHeight);
        QFETCH(int, position);
        Env env;
        env.OnlyCookies({LinesCookie(3), LinesCookie(30)});
        env.StoreSettings([&](Settings& s) {
            s.WinSizeX = winSizeX;
            s.WinSizeY = winSizeY;
            s.FontStructure.height = fontHeight;
            s.WinPosition = static_cast<std::uint8_t>(position);
            s.TrayPosition = 1;  // nothing but the window itself to reach the program by
        });
        env.store.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false);
        env.store.WriteDword(kCoordMainXValue, static_cast<std::uint32_t>(coordX));
        env.store.WriteDword(kCoordMainYValue, static_cast<std::uint32_t>(coordY));
        env.store.Close();
        auto dlg = env.Start();
        QVERIFY(dlg);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        auto* text = Child<QPlainTextEdit>(dlg.get(), "IDC_COOKIE_TEXT");
        for (int i = 0; i < 4; ++i) {
            QVERIFY(dlg->isVisible());
            QVERIFY(dlg->width() > 0 && dlg->height() >= 74);
            QVERIFY2(screen.contains(dlg->geometry()), qPrintable(QString("window at %1,%2 %3x%4")
                                                                      .arg(dlg->x())
                                                                      .arg(dlg->y())
                                                                      .arg(dlg->width())
                                                                      .arg(dlg->height())));
            QVERIFY(dlg->rect().contains(text->geometry()) || text->geometry().isEmpty());
            for (const char* small : {"IDC_INFO", "IDC_MINIMIZE", "IDC_EXIT"})
                QVERIFY(dlg->rect().contains(Child(dlg.get(), small)->geometry()));
            // At least one whole line, unless the font itself is taller than the screen.
            if (fontHeight > INT32_MIN) QVERIFY(text->height() >= TextLinePitch(*text));
            QTest::keyClick(dlg.get(), Qt::Key_N);
        }
        QSignalSpy finished(dlg.get(), &QDialog::finished);
        QTest::mouseClick(Child<QAbstractButton>(dlg.get(), "IDC_EXIT"), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
    }

    // A font chosen in points is stored as its character height in pixels and comes back at
    // the same points, in the chooser too.
    void chosenFontComesBackTheSame_data() {
        QTest::addColumn<int>("points");
        for (int points : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 36, 72})
            QTest::addRow("%d pt", points) << points;
    }
    void chosenFontComesBackTheSame() {
        QFETCH(int, points);
        const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
        QFont chosen("Courier New");
        chosen.setPointSize(points);
        const FontStructure stored = StructureFromFont(chosen);
        QCOMPARE(stored.height, -qRound(points * dpi / 72));
        const QFont loaded = FontFromStructure(stored);
        QCOMPARE(QFontInfo(loaded).pointSize(), points);
        QCOMPARE(loaded.pixelSize(), -stored.height);

        FontStructure again = stored;
        FontChooserAnswer answer;  // the user confirms what the chooser shows
        QVERIFY(ChooseCookieFont(again, nullptr));
        QCOMPARE(answer.shownPoints, std::vector<int>{points});
        QCOMPARE(again.height, stored.height);
        QCOMPARE(StructureFromFont(FontFromStructure(again)), again);
    }

    // The first start's chooser says why it comes; the configuration's needs no reason.
    void firstStartsChooserSaysWhy() {
        FontStructure font = CookieFont(12);
        {
            FontChooserAnswer answer;
            QVERIFY(ChooseCookieFont(font, nullptr, kFirstFontReason));
            QCOMPARE(answer.reasons, QStringList{QString(kFirstFontReason)});
        }
        FontChooserAnswer answer;
        QVERIFY(ChooseCookieFont(font, nullptr));
        QCOMPARE(answer.reasons, QStringList{QString()});
    }

    // A positive height is the cell height: ascent and descent together.
    void cellHeightGivesThatCell() {
        for (int cell : {10, 12, 16, 24, 40}) {
            FontStructure f = CookieFont(cell);
            const QFontMetricsF m(FontFromStructure(f));
            QVERIFY2(std::abs(m.ascent() + m.descent() - cell) <= 0.6,
                     qPrintable(QString("cell %1: %2").arg(cell).arg(m.ascent() + m.descent())));
        }
        QCOMPARE(FontFromStructure(CookieFont(INT32_MIN)).pixelSize(), kMaxFontPixels);
        QCOMPARE(FontFromStructure(CookieFont(INT32_MAX)).pixelSize(), kMaxFontPixels);
    }

    // The first run's chooser starts at "Courier New" with cell height 12; confirming it
    // stores what it showed, measured as that font.
    void firstRunStoresTheFontTheChooserShowed() {
        Env env;
        env.services.chooseFont = [](FontStructure& font) {
            return ChooseCookieFont(font, nullptr);
        };
        env.scripted.messages.answers = {MsgResult::No, MsgResult::No};
        FontChooserAnswer answer;
        auto dlg = env.Start();
        QVERIFY(dlg);
        const QFont first = FontFromStructure(CookieFont(12));
        const int pixels = QFontInfo(first).pixelSize();
        const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
        QCOMPARE(answer.shownPoints, std::vector<int>{qRound(pixels * 72 / dpi)});
        const Settings stored = env.Stored();
        QCOMPARE(stored.FontStructure.height, -pixels);
        const FontFit fit = MeasureCookieFont(FontFromStructure(stored.FontStructure), WorkArea());
        QCOMPARE(stored.WinSizeX, fit.winSizeX);
        QCOMPARE(stored.WinSizeY, fit.winSizeY);
        QCOMPARE(stored.WinSizeY, CookieLinePitch(FontFromStructure(stored.FontStructure)));
        QVERIFY(env.scripted.messages.shown.size() == 2);  // no fit message
    }

    // Without a notification area (as offscreen) the right mouse button still opens the menu.
    void rightButtonOpensTheTrayMenu() {
        Env env;
        env.StoreSettings();
        auto dlg = env.Start();
        QVERIFY(dlg);
        if (QSystemTrayIcon::isSystemTrayAvailable()) QSKIP("a notification area exists here");
        QTest::mouseClick(dlg.get(), Qt::RightButton, {}, QPoint(200, 10));
        QVERIFY(dlg->TrayMenu());
        QMenu* menu = dlg->TrayMenu();
        QTRY_VERIFY(menu->isVisible());
        QStringList entries;
        for (QAction* a : menu->actions()) entries << (a->isSeparator() ? QString("-") : a->text());
        QCOMPARE(entries,
                 QStringList({"&Quiplark...", "&Restore", "-", "&Help", "-", "Select S&kin...",
                              "&Configuration...", "C&omposer...", "-", "E&xit"}));
        QAction* help = menu->actions().at(3);
        QCOMPARE(menu->defaultAction(), help);
        QVERIFY(help->font().bold());
        QVERIFY(!menu->actions().at(1)->font().bold());

        QSignalSpy finished(dlg.get(), &QDialog::finished);
        menu->hide();
        menu->actions().last()->trigger();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    }

    // The tray icon's menu cannot be reached by keyboard: the Menu key and Shift+F10 in the
    // main window open the same menu at the window, ready for the arrow keys.
    void menuKeyAndShiftF10OpenTheTrayMenuAtTheWindow_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void menuKeyAndShiftF10OpenTheTrayMenuAtTheWindow() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Env env;
        env.StoreSettings();
        auto dlg = env.Start();
        QVERIFY(dlg);
        // Through the window system, to whichever control has the focus.
        QTest::keyClick(dlg->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QMenu* menu = dlg->TrayMenu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->actions().size(), 10);
        QVERIFY(dlg->frameGeometry().adjusted(-2, -2, 2, 2).contains(menu->pos()));
        QCOMPARE(menu->activeAction(), menu->actions().first());
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
        QVERIFY(dlg->isVisible());
    }
};

}  // namespace qp

QTEST_MAIN(qp::MainDlgTest)
#include "MainDlgTest.moc"
