// SPDX-License-Identifier: MIT
// The pages of the configuration dialog on their own: every control writes its setting at
// once, the number fields keep their settings in range, the immediate actions (tray icon,
// skin reload, log-on entry, update check time) happen at the click, and the two fixed
// texts never show a selection.
#include <climits>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/stat.h>

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "gui/config/AppearancePage.h"
#include "core/settings/Autostart.h"
#include "gui/config/ConfigDlg.h"
#include "gui/config/MakeCookiesPage.h"
#include "gui/config/MiscPage.h"
#include "gui/config/ShortcutsPage.h"
#include "gui/config/WindowPage.h"
#include "core/engine/CookieEngine.h"
#include "core/platform/FileSystem.h"
#include "core/settings/RegistryKey.h"
#include "core/settings/Settings.h"
#include "gui/skins/SkinSelectDlg.h"
#include "tests/gui/support/ModalSteps.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

using guitest::ModalStep;
using guitest::ModalSteps;
namespace stdfs = std::filesystem;

// An engine on a scripted seam with an install folder and a settings store of its own, and
// services that count what the pages ask of the main window.
struct PageEnv {
    // Settings and folders are made ready here, before a test builds its page. XDG_CONFIG_HOME,
    // under which the desktop standard places autostart entries, is pointed at this object's own
    // temporary folder. The variable belongs to the whole process and is not put back afterwards,
    // so the latest PageEnv decides it; keep one alive at a time.
    PageEnv() : engine(scripted.seam()) {
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        SetInitialValues(engine.settings, install.path());
        SetFirstRunValues(engine.settings);
        // Skins() and ProgramFile() write below this same folder, so what they create is what the
        // engine's install folder holds.
        engine.installFolder = install.path();
        // Stands for settings that were already set up. chooserStartsFromCourierBeforeSetUp turns
        // it off again to reach the other case.
        engine.flags.initialised = true;
        // The services hold a plain pointer to the member store, so a page must not outlive its
        // PageEnv. The tests declare the page after the environment, which destroys it first.
        services.store = &store;
        // Plays the font dialog from a queue. The font handed in is recorded before it is changed,
        // so chooserGot tells what the dialog would have opened with. The next answer is then
        // taken off the front: a font is written to f and returns true, nullopt leaves f alone and
        // returns false. An empty queue also counts as a cancel.
        services.chooseFont = [this](FontStructure& f) {
            chooserGot.push_back(f);
            if (fonts.empty()) return false;
            const auto next = fonts.front();
            fonts.erase(fonts.begin());
            if (next) f = *next;
            return next.has_value();
        };
        // Copies the skin name at the moment of the request, so a page that asked for the reload
        // before storing the new name would leave the old one in the list.
        services.reloadSkin = [this] { reloads.push_back(engine.settings.CurrentSkinName.str()); };
        services.addTrayIcon = [this] { ++adds; };
        services.removeTrayIcon = [this] { ++removes; };
    }

    // A skin is no more than a folder under Skins here; the folders stay empty.
    void Skins(std::initializer_list<const char*> names) const {
        for (const char* n : names)
            stdfs::create_directories(install.file(std::string("Skins/") + n));
    }
    // Needed by a test that expects a log-on entry to be written: without this file a click on the
    // launch box removes the entry instead and shows a message.
    void ProgramFile() const {
        install.write(kProgramFileName, "#!/bin/sh\n");
        ::chmod(install.file(kProgramFileName).c_str(), 0755);
    }
    // A missing entry reads as an empty text, so a search in it fails in the ordinary way and the
    // test can print what it got.
    std::string Entry() const { return fs::ReadFile(AutostartEntryPath()).value_or(""); }
    bool EntryExists() const { return fs::Exists(AutostartEntryPath()); }

    // The order of these members matters. They are constructed from top to bottom and destroyed in
    // reverse: the folders exist before the constructor body uses their paths, and scripted must
    // come before engine, which is built from its seam.
    test::TempDir install, config;
    test::ScriptedSeam scripted;
    CCookieEngine engine;
    CRegistryKey store;
    ConfigServices services;
    // Consumed from the front, one for each call of the chooser.
    std::vector<std::optional<FontStructure>> fonts;  // the chooser's answers; nullopt cancels
    std::vector<FontStructure> chooserGot;
    std::vector<std::string> reloads;  // CurrentSkinName at each reload request
    // Counted apart, so that a test can tell an icon added twice from one added and then removed.
    int adds = 0, removes = 0;
};

// Looks through all descendants of root for the object name and the type T. With no match it warns
// with the name and returns null, which Click and Type turn into a failure and Checked reads as
// not checked.
template <class T = QWidget>
T* Child(QWidget* root, const char* name) {
    T* w = root->findChild<T*>(name);
    if (!w) qWarning("no control %s", name);
    return w;
}

// The click lands 8 pixels from the left edge at half height, on the box or its caption. The
// default would be the middle of the widget, and a check box stretched wider than its caption does
// not react there. A failed QVERIFY leaves only this helper: the failure is recorded, but the
// calling test goes on.
void Click(QWidget* root, const char* name) {
    auto* b = Child<QAbstractButton>(root, name);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

// Replaces the text as a user would, by selecting all, deleting and typing key by key, so the
// field's validator and change handling take part. An empty text still does something: the
// Backspace clears what the page had put there.
void Type(QWidget* root, const char* name, const QString& text) {
    auto* field = Child<QLineEdit>(root, name);
    QVERIFY(field);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

bool Checked(QWidget* root, const char* name) {
    auto* b = Child<QAbstractButton>(root, name);
    return b && b->isChecked();
}

// Gives the chooser's answer and the expected value from the same recipe, so the two compare equal
// in every member, including those left at their defaults.
FontStructure Font(const char* face, int height) {
    FontStructure f;
    f.SetFace(face);
    f.height = height;
    f.weight = 400;
    return f;
}

}  // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data first fills the
// table for the slot of the same name. Tests that need an engine build a fresh PageEnv, so no
// setting carries over from one to the next.
class ConfigPagesTest : public QObject {
    Q_OBJECT
private slots:
    // Every check box shows its byte when the page starts and flips it as (value + 1) mod 2.
    void checkBoxesFlipTheirSetting_data() {
        // The table carries an index instead of the pointer to member, which is not a type Qt's
        // test columns know. The test body looks the pointer up in fields_.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("field");
        // The page numbers are private to this test and are matched by the three ifs in its body:
        // 0 is the Appearance page, 1 the Window page and 2 the Misc page.
        const struct {
            int page;
            const char* box;
            std::uint8_t Settings::*field;
        } boxes[] = {
            {0, "IDC_RANDOM_SKIN", &Settings::RandomSkinAtStartup},
            {1, "IDC_AUTO_CLOSE", &Settings::AutoClose},
            {1, "IDC_AUTO_BREAKS", &Settings::AutoBreaks},
            {1, "IDC_ON_TOP", &Settings::WindowsOnTop},
            {2, "IDC_CHECK_COOKIES", &Settings::CheckCookies},
            {2, "IDC_CHECK_DELETE", &Settings::CheckDelete},
            {2, "IDC_OVERWRITE_CLIPBOARD", &Settings::OverwriteClipboard},
            {2, "IDC_NO_DELIMITER", &Settings::CopyWithoutDelimiter},
            {2, "IDC_MINIMIZE_STARTUP", &Settings::MinimizeStartup},
            {2, "IDC_CHECK_UPDATES", &Settings::CheckForUpdates},
        };
        // Each row is named after its box, so a failure names the control. The index i must equal
        // the position of the same box in fields_, which is why both loops walk the one array.
        for (std::size_t i = 0; i < std::size(boxes); ++i)
            QTest::addRow("%s", boxes[i].box)
                << boxes[i].page << boxes[i].box << static_cast<int>(i);
        // Emptied first, so that filling the table again would not append a second set behind the
        // first.
        fields_.clear();
        for (const auto& b : boxes) fields_.push_back(b.field);
    }
    void checkBoxesFlipTheirSetting() {
        QFETCH(int, page);
        QFETCH(QString, box);
        QFETCH(int, field);
        const QByteArray name = box.toLatin1();
        // Both starting values are tried, because one alone would not tell a flip from a fixed
        // store. From 0 the byte goes 0, 1, 0 and from 1 it goes 1, 0, 1, with the tick following
        // at each step.
        for (const std::uint8_t start : {0, 1}) {
            PageEnv env;
            // A reference into the engine's live settings: after a click it shows what the page
            // wrote, without being fetched again.
            std::uint8_t& value = env.engine.settings.*fields_[static_cast<std::size_t>(field)];
            // Has to be set before the page is built, since the page takes the state of its boxes
            // from the settings when it starts.
            value = start;
            // Declared after env, so the page is gone before the engine and services it was given.
            std::unique_ptr<QWidget> w;
            if (page == 0) w = std::make_unique<CAppearancePage>(env.engine, env.services);
            if (page == 1) w = std::make_unique<CWindowPage>(env.engine, env.services);
            if (page == 2) w = std::make_unique<CMiscPage>(env.engine, env.services);
            w->show();
            QCOMPARE(Checked(w.get(), name.constData()), start == 1);
            Click(w.get(), name.constData());
            // The cast makes both sides int, as QCOMPARE wants equal types, and lets a failure
            // print a number where a byte could print as a character.
            QCOMPARE(int(value), (start + 1) % 2);
            QCOMPARE(Checked(w.get(), name.constData()), value == 1);
            Click(w.get(), name.constData());
            QCOMPARE(int(value), int(start));
            QCOMPARE(Checked(w.get(), name.constData()), start == 1);
        }
    }

    // The number fields: the leading number of the first 8 characters, brought into range;
    // the text stays as typed.
    void numberFieldsKeepTheirRange_data() {
        // The rows sit on and around the limits: seconds have a lower limit of 2, minutes run from
        // 1 to 45, and days from 1 to 999.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("seconds 1") << 1 << "IDC_AUTO_CLOSE_SECONDS"
                                   << "1" << 2;
        // A field without a number stores the lowest allowed value, here 2, and stays empty on the
        // screen.
        QTest::newRow("seconds empty") << 1 << "IDC_AUTO_CLOSE_SECONDS"
                                       << "" << 2;
        QTest::newRow("seconds 2") << 1 << "IDC_AUTO_CLOSE_SECONDS"
                                   << "2" << 2;
        QTest::newRow("seconds 3600") << 1 << "IDC_AUTO_CLOSE_SECONDS"
                                      << "3600" << 3600;
        // Only the first 8 characters count, so 1234567890 gives 12345678. That is stored
        // unchanged, while all ten digits stay in the field.
        QTest::newRow("seconds 8 of 10 digits") << 1 << "IDC_AUTO_CLOSE_SECONDS"
                                                << "1234567890" << 12345678;
        QTest::newRow("minutes 0") << 1 << "IDC_BREAK_MINUTES"
                                   << "0" << 1;
        // Above the upper limit the value is lowered to it: 60 stores 45, and the field goes on
        // showing 60.
        QTest::newRow("minutes 60") << 1 << "IDC_BREAK_MINUTES"
                                    << "60" << 45;
        QTest::newRow("minutes 45") << 1 << "IDC_BREAK_MINUTES"
                                    << "45" << 45;
        QTest::newRow("minutes 7") << 1 << "IDC_BREAK_MINUTES"
                                   << "7" << 7;
        QTest::newRow("days 1000") << 2 << "IDC_SPEEDUP_AGE"
                                   << "1000" << 999;
        QTest::newRow("days empty") << 2 << "IDC_SPEEDUP_AGE"
                                    << "" << 1;
        QTest::newRow("days 0") << 2 << "IDC_SPEEDUP_AGE"
                                << "0" << 1;
        // Eight digits are all read, giving 99999999, and only the range brings that down to 999.
        // This tells the limit on length from the limit on value.
        QTest::newRow("days 99999999") << 2 << "IDC_SPEEDUP_AGE"
                                       << "99999999" << 999;
        QTest::newRow("days 12") << 2 << "IDC_SPEEDUP_AGE"
                                 << "12" << 12;
    }
    void numberFieldsKeepTheirRange() {
        QFETCH(int, page);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        PageEnv env;
        auto& s = env.engine.settings;
        // Must come before the page is built: the Window page disables a number field whose box is
        // clear. The days field on the Misc page needs no such help, as it starts enabled.
        s.AutoClose = s.AutoBreaks = 1;  // so that their fields take keys
        std::unique_ptr<QWidget> w;
        if (page == 1) w = std::make_unique<CWindowPage>(env.engine, env.services);
        if (page == 2) w = std::make_unique<CMiscPage>(env.engine, env.services);
        w->show();
        const QByteArray name = field.toLatin1();
        Type(w.get(), name.constData(), typed);
        // Picks the setting that belongs to the field under test; whatever is neither the seconds
        // nor the minutes is the days field.
        const std::int32_t value = field == "IDC_AUTO_CLOSE_SECONDS" ? s.AutoCloseSeconds
                                   : field == "IDC_BREAK_MINUTES"    ? s.AutoBreakMinutes
                                                                     : s.SpeedupAge;
        QCOMPARE(value, stored);
        // The correction goes to the setting only. Writing it back into the field would get in the
        // way of typing: a 1 on the way to 15 seconds would turn into 2 under the user's hands.
        QCOMPARE(Child<QLineEdit>(w.get(), name.constData())->text(), typed);
    }

    void numberFieldsTakeDigitsOnly() {
        PageEnv env;
        env.engine.settings.AutoClose = 1;
        CWindowPage w(env.engine, env.services);
        w.show();
        // The x and the minus sign are refused key by key and the digits around them are kept, so
        // the field holds 45 and not 4.
        Type(&w, "IDC_AUTO_CLOSE_SECONDS", "4x-5");
        QCOMPARE(Child<QLineEdit>(&w, "IDC_AUTO_CLOSE_SECONDS")->text(), QString("45"));
        QCOMPARE(env.engine.settings.AutoCloseSeconds, 45);
        // The reader is also tried directly, with text the field would not let through. It stops
        // at the first character that is no digit, gives 0 when there is no leading digit, and
        // drops the ninth of nine nines. No range is applied at this stage, hence the bare 0.
        QCOMPARE(page::ReadFieldNumber("12ab"), 12);
        QCOMPARE(page::ReadFieldNumber("abc"), 0);
        QCOMPARE(page::ReadFieldNumber("999999999"), 99999999);
    }

    void windowPageFieldsFollowTheirBoxes() {
        PageEnv env;
        auto& s = env.engine.settings;
        // One box starts clear and the other set, so a field tied to the wrong box would show at
        // once. The two clicks then swap the states.
        s.AutoClose = 0;
        s.AutoBreaks = 1;
        s.AutoCloseSeconds = 17;
        s.AutoBreakMinutes = 9;
        CWindowPage w(env.engine, env.services);
        w.show();
        QCOMPARE(Child<QLineEdit>(&w, "IDC_AUTO_CLOSE_SECONDS")->text(), QString("17"));
        QCOMPARE(Child<QLineEdit>(&w, "IDC_BREAK_MINUTES")->text(), QString("9"));
        QVERIFY(!Child(&w, "IDC_AUTO_CLOSE_SECONDS")->isEnabled());
        QVERIFY(Child(&w, "IDC_BREAK_MINUTES")->isEnabled());
        Click(&w, "IDC_AUTO_CLOSE");
        Click(&w, "IDC_AUTO_BREAKS");
        QVERIFY(Child(&w, "IDC_AUTO_CLOSE_SECONDS")->isEnabled());
        QVERIFY(!Child(&w, "IDC_BREAK_MINUTES")->isEnabled());
    }

    void placementButtonsStoreTheirValue() {
        PageEnv env;
        auto& s = env.engine.settings;
        // Starts at the value the list below tries last, so each click has to move the choice to
        // another button.
        s.WinPosition = 8;
        CWindowPage w(env.engine, env.services);
        w.show();
        QVERIFY(Checked(&w, "IDC_LAST_POSITION"));
        const struct {
            const char* name;
            int value;
        } places[] = {{"IDC_UPPER_RIGHT", 4},
                      {"IDC_LOWER_LEFT", 2},
                      {"IDC_CENTER", 1},
                      {"IDC_LAST_POSITION", 8}};
        for (const auto& p : places) {
            Click(&w, p.name);
            QCOMPARE(int(s.WinPosition), p.value);
            QVERIFY(Checked(&w, p.name));
        }
        // Placement and tray mode share the page, but choosing a place must not ask for the tray
        // icon to be added or removed.
        QCOMPARE(env.adds + env.removes, 0);
    }

    // The icon counts as shown whenever the mode is not task bar only; it is added and
    // removed at the click, and moving between the two tray modes touches nothing.
    void trayModesAddAndRemoveTheIconAtOnce() {
        PageEnv env;
        auto& s = env.engine.settings;
        // Mode 1 is the only one without an icon. The steps below run 1, 1, 2, 4, 2, 1, 4: an icon
        // is added on leaving 1 and removed on returning to it, which makes two adds and one
        // removal in all.
        s.TrayPosition = 1;
        CWindowPage w(env.engine, env.services);
        w.show();
        QVERIFY(Checked(&w, "IDC_TASK_BAR_ONLY"));
        // A radio button reports a click even when it is already checked, so the page has to
        // compare the new mode with the old one before it asks for a removal.
        Click(&w, "IDC_TASK_BAR_ONLY");
        QCOMPARE(env.removes, 0);  // already task bar only
        Click(&w, "IDC_TRAY_ONLY");
        QCOMPARE(int(s.TrayPosition), 2);
        QCOMPARE(env.adds, 1);
        Click(&w, "IDC_TRAY_AND_TASK_BAR");
        QCOMPARE(int(s.TrayPosition), 4);
        QCOMPARE(env.adds, 1);
        Click(&w, "IDC_TRAY_ONLY");
        QCOMPARE(env.adds, 1);
        Click(&w, "IDC_TASK_BAR_ONLY");
        QCOMPARE(int(s.TrayPosition), 1);
        QCOMPARE(env.removes, 1);
        // Leaving the task bar only mode straight for mode 4 adds the icon just as going to mode 2
        // did.
        Click(&w, "IDC_TRAY_AND_TASK_BAR");
        QCOMPARE(env.adds, 2);
    }

    // The days field starts enabled whatever CheckDelete holds; only a click sets it.
    void daysFieldIsSetOnlyByItsBox() {
        PageEnv env;
        env.engine.settings.CheckDelete = 0;
        CMiscPage w(env.engine, env.services);
        w.show();
        QVERIFY(Child(&w, "IDC_SPEEDUP_AGE")->isEnabled());
        // This click takes CheckDelete from 0 to 1, which agrees with the enabled field, so
        // nothing visible changes. Only the next one, from 1 to 0, disables it.
        Click(&w, "IDC_CHECK_DELETE");
        QVERIFY(Child(&w, "IDC_SPEEDUP_AGE")->isEnabled());
        Click(&w, "IDC_CHECK_DELETE");
        QVERIFY(!Child(&w, "IDC_SPEEDUP_AGE")->isEnabled());
    }

    // Either way, the update check box resets the time of the last check.
    void updateBoxResetsTheLastCheck() {
        PageEnv env;
        CMiscPage w(env.engine, env.services);
        w.show();
        // Two rounds, so that the box is clicked once in each direction. A nonzero time is written
        // before each click to give it something to reset.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(env.store.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false), kStoreOk);
            env.store.WriteDword(kTimestampUpdatesCheckValue, 1'700'000'000);
            // The page works on this same store object through services.store, so it is closed
            // here before the click and opened afresh afterwards.
            env.store.Close();
            Click(&w, "IDC_CHECK_UPDATES");
            // Starts at 1 so that the 0 expected below can only come from the store, not from a
            // variable the read left alone.
            std::uint32_t stamp = 1;
            QCOMPARE(env.store.Open(RegistryRoot::CurrentUser, kSettingsSubkey, true), kStoreOk);
            QCOMPARE(env.store.ReadDword(kTimestampUpdatesCheckValue, stamp), kStoreOk);
            env.store.Close();
            QCOMPARE(stamp, 0u);
        }
    }

    // The launch box writes and removes the log-on entry, and shows whether it exists, also
    // on a page started after a restart.
    void launchBoxFollowsTheLogOnEntry() {
        PageEnv env;
        env.ProgramFile();
        {
            // The page lives only in this block; the next one is built anew and has to find the
            // state for itself.
            CMiscPage w(env.engine, env.services);
            w.show();
            QVERIFY(!Checked(&w, "IDC_LAUNCH_AT_STARTUP"));
            Click(&w, "IDC_LAUNCH_AT_STARTUP");
            QVERIFY(Checked(&w, "IDC_LAUNCH_AT_STARTUP"));
            QVERIFY(env.engine.flags.runAtStartup);
            const std::string entry = env.Entry();
            // The whole value is compared, from the opening quote to the end of the line, so
            // neither a longer path nor an added argument would match.
            QVERIFY2(entry.find("Exec=\"" + env.install.file(kProgramFileName) + "\"\n") !=
                         std::string::npos,
                     entry.c_str());
            // Searching backwards from position 0 can match only at the very start, so this asks
            // whether the entry begins with its group header.
            QVERIFY(entry.rfind("[Desktop Entry]\n", 0) == 0);
            QVERIFY2(entry.find("\nTryExec=" + env.install.file(kProgramFileName) + "\n") !=
                         std::string::npos,
                     entry.c_str());
        }
        env.engine.flags.runAtStartup = false;  // a new run knows nothing of it
        {
            CMiscPage w(env.engine, env.services);
            w.show();
            // The flag was cleared above, so the tick can only come from the entry on disk.
            QVERIFY(Checked(&w, "IDC_LAUNCH_AT_STARTUP"));
            Click(&w, "IDC_LAUNCH_AT_STARTUP");
            QVERIFY(!Checked(&w, "IDC_LAUNCH_AT_STARTUP"));
            QVERIFY(!env.EntryExists());
            // Once more in the other direction: a page that started out ticked must also be able
            // to write the entry back.
            Click(&w, "IDC_LAUNCH_AT_STARTUP");
            QVERIFY(env.EntryExists());
        }
        // With the program file in place, none of the clicks has a reason to show a message.
        QVERIFY(env.scripted.messages.shown.empty());
    }

    // An entry left by another install starts another file: the box shows clear, and a
    // click makes the entry start this program.
    void entryOfAnotherProgramShowsClear() {
        PageEnv env;
        env.ProgramFile();
        // The configuration folder is new and empty, so the folder for the entry has to be made
        // before the file is planted.
        stdfs::create_directories(fs::DirName(AutostartEntryPath()));
        // Made by the program's own text function, so the entry is well formed and differs only in
        // the path it starts.
        fs::WriteFileAtomic(AutostartEntryPath(), AutostartEntryText("/elsewhere/Quiplark"));
        CMiscPage w(env.engine, env.services);
        w.show();
        QVERIFY(!Checked(&w, "IDC_LAUNCH_AT_STARTUP"));
        Click(&w, "IDC_LAUNCH_AT_STARTUP");
        // Checks the entry on disk and not just the tick: it must now name the program file in
        // this install folder.
        QVERIFY(LaunchEntryPresent(env.install.path()));
    }

    // Without the program file, a click either way removes the entry and names the file.
    void missingProgramFileRemovesTheEntry() {
        PageEnv env;
        env.ProgramFile();
        // The entry is made while the program file still exists, and the file is renamed
        // afterwards. In the other order there would be no entry to begin with.
        ApplyLaunchFlag(true, env.install.path(), env.scripted.messages);
        QVERIFY(env.EntryExists());
        stdfs::rename(env.install.file(kProgramFileName), env.install.file("Quiplark.old"));
        CMiscPage w(env.engine, env.services);
        w.show();
        QVERIFY(Checked(&w, "IDC_LAUNCH_AT_STARTUP"));  // the entry is there, starting nothing
        // The first click clears the box and the second sets it again. Both find no program file,
        // so both leave no entry behind and add exactly one message.
        for (int click = 1; click <= 2; ++click) {
            Click(&w, "IDC_LAUNCH_AT_STARTUP");
            QVERIFY(!env.EntryExists());
            QCOMPARE(env.scripted.messages.shown.size(), std::size_t(click));
            const test::ShownMessage& m = env.scripted.messages.shown.back();
            QCOMPARE(
                QString::fromStdString(m.text),
                QString(
                    "For the autorun to work, there should be a file named\r\n%1\r\n\r\nPerhaps "
                    "Quiplark is renamed to something else?")
                    .arg(QString::fromStdString(env.install.file(kProgramFileName))));
            QCOMPARE(int(m.icon), int(MsgIcon::Information));
        }
        QVERIFY(Checked(&w, "IDC_LAUNCH_AT_STARTUP"));  // the flag keeps its new value
        // A folder of the program's name is no program file either.
        stdfs::create_directories(env.install.file(kProgramFileName));
        // Again one click in each direction. The second asks for the entry, and must not get one
        // just because something of the right name exists.
        Click(&w, "IDC_LAUNCH_AT_STARTUP");
        Click(&w, "IDC_LAUNCH_AT_STARTUP");
        QVERIFY(!env.EntryExists());
    }

    // The entry quotes the program file for the desktop, and reads back as this program's.
    void entryQuotesUnusualFolders() {
        PageEnv env;
        // Holds the characters that need care in an entry: a space, double quotes, a dollar sign,
        // a percent sign and a backslash.
        const std::string odd = env.install.file("a \"b\" $c %d\\e");
        stdfs::create_directories(odd);
        fs::WriteFileAtomic(fs::Join(odd, kProgramFileName), "#!/bin/sh\n");
        ApplyLaunchFlag(true, odd, env.scripted.messages);
        const std::string entry = env.Entry();
        // Two layers of escaping meet in Exec. Quoting the argument puts a backslash before a
        // quote, dollar sign or backslash, and the entry's string format then doubles each
        // backslash. A quote thus ends up with two in front of it, and one backslash becomes four.
        // The percent sign is doubled because a single one starts a field code.
        QVERIFY2(
            entry.find("Exec=\"" + env.install.path() +
                       "/a \\\\\"b\\\\\" \\\\$c %%d\\\\\\\\e/Quiplark\"\n") != std::string::npos,
            entry.c_str());
        // TryExec is a plain string value: only the desktop entry's own escapes.
        QVERIFY2(entry.find("TryExec=" + env.install.path() + "/a \"b\" $c %d\\\\e/Quiplark\n") !=
                     std::string::npos,
                 entry.c_str());
        // Reading back has to undo both layers to arrive at the same path. The next check makes
        // sure that the parent folder, whose path is only the beginning of the odd one, is not
        // taken for a match.
        QVERIFY(LaunchEntryPresent(odd));
        QVERIFY(!LaunchEntryPresent(env.install.path()));
        // A relative install folder is named absolutely.
        QVERIFY(ProgramFilePath("rel").front() == '/');
    }

    // A confirmed font sets the flag; a later cancel clears it and keeps the confirmed font.
    void changeFontSetsAndClearsTheFlag() {
        PageEnv env;
        const FontStructure before = env.engine.settings.FontStructure;
        // Two answers for two clicks: the first confirms a font, the second cancels.
        env.fonts = {Font("DejaVu Sans", -20), std::nullopt};
        CAppearancePage w(env.engine, env.services);
        w.show();
        QVERIFY(!w.FontChanged());
        Click(&w, "IDC_CHANGE_FONT");
        QVERIFY(w.FontChanged());
        QCOMPARE(env.engine.settings.FontStructure, Font("DejaVu Sans", -20));
        // The chooser opened with the font in force before the click. The last check of this test
        // shows that the second opening starts from the font just confirmed.
        QCOMPARE(env.chooserGot.front(), before);
        Click(&w, "IDC_CHANGE_FONT");
        // The flag reports how the last chooser ended, not whether the font differs from the one
        // at the start: the confirmed font is still in the settings.
        QVERIFY(!w.FontChanged());
        QCOMPARE(env.engine.settings.FontStructure, Font("DejaVu Sans", -20));
        QCOMPARE(env.chooserGot.back(), Font("DejaVu Sans", -20));
    }

    // Before any settings were loaded or made, the chooser starts from Courier New, 12.
    void chooserStartsFromCourierBeforeSetUp() {
        PageEnv env;
        // The environment has already filled in a font, so this shows that the page goes by the
        // flag and not by what the settings happen to hold.
        env.engine.flags.initialised = false;
        CAppearancePage w(env.engine, env.services);
        w.show();
        Click(&w, "IDC_CHANGE_FONT");
        QCOMPARE(env.chooserGot.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(env.chooserGot[0].Face()), QString("Courier New"));
        QCOMPARE(env.chooserGot[0].height, 12);
        // No answers were queued, so the chooser was cancelled, and the settings count as set up
        // all the same.
        QVERIFY(env.engine.flags.initialised);
    }

    // Select Skin: the dialog starts at the current skin; a chosen one becomes the setting
    // and is reloaded at once; Cancel changes nothing.
    void selectSkinReloadsTheChosenSkin() {
        PageEnv env;
        env.Skins({"-Default-", "Midnight", "Walnut"});
        env.engine.settings.CurrentSkinName.set("-Default-");
        CAppearancePage w(env.engine, env.services);
        w.show();
        QString preselected;
        {
            // The step has to be in place before the click, because the click does not return
            // until the modal dialog is closed, and it is the step that closes it.
            ModalSteps steps({{"IDD_SKIN_SELECT", [&preselected](QWidget* d) {
                                   auto* list = d->findChild<QListWidget*>("IDC_SKIN_LIST");
                                   preselected = list->currentItem()->text();
                                   // Rows count from 0, so this is the third skin, Walnut.
                                   list->setCurrentRow(2);
                                   d->findChild<QPushButton*>("IDC_SKIN_OK")->click();
                               }}});
            Click(&w, "IDC_SELECT_SKIN");
            QVERIFY(steps.AllDone());
            QVERIFY(steps.strays.isEmpty());
        }
        QCOMPARE(preselected, QString("-Default-"));
        QCOMPARE(QString::fromStdString(env.engine.settings.CurrentSkinName.str()),
                 QString("Walnut"));
        // The recorded name proves the order: the setting already held Walnut when the reload was
        // requested.
        QCOMPARE(env.reloads, std::vector<std::string>{"Walnut"});
        {
            ModalSteps steps({{"IDD_SKIN_SELECT", [](QWidget* d) {
                                   auto* list = d->findChild<QListWidget*>("IDC_SKIN_LIST");
                                   // Moves to Midnight before cancelling, so that a dialog which
                                   // passed on its selection regardless would be noticed.
                                   list->setCurrentRow(1);
                                   d->findChild<QPushButton*>("IDC_SKIN_CANCEL")->click();
                               }}});
            Click(&w, "IDC_SELECT_SKIN");
            QVERIFY(steps.AllDone());
        }
        QCOMPARE(QString::fromStdString(env.engine.settings.CurrentSkinName.str()),
                 QString("Walnut"));
        QCOMPARE(env.reloads.size(), std::size_t(1));
    }

    // The two fixed texts: exactly their words, and no selection survives its making.
    void fixedTextsNeverShowSelected_data() {
        QTest::addColumn<bool>("shortcuts");
        QTest::newRow("Shortcuts") << true;
        QTest::newRow("Make Cookies") << false;
    }
    void fixedTextsNeverShowSelected() {
        QFETCH(bool, shortcuts);
        std::unique_ptr<QWidget> w;
        if (shortcuts)
            w = std::make_unique<CShortcutsPage>();
        else
            w = std::make_unique<CMakeCookiesPage>();
        w->resize(400, 300);
        w->show();
        // The mouse steps below use positions inside the view, so the page has to be on the screen
        // with its layout done.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto* edit = Child<QPlainTextEdit>(
            w.get(), shortcuts ? "IDC_SHORTCUTS_TEXT" : "IDC_MAKE_COOKIES_TEXT");
        QVERIFY(edit);
        QVERIFY(edit->isReadOnly());
        // The constants hold Windows line ends while the edit gives back plain newlines, so the
        // expected text is converted before comparing.
        QCOMPARE(edit->toPlainText(),
                 QString::fromLatin1(shortcuts ? kShortcutsText : kMakeCookiesText)
                     .replace("\r\n", "\n"));
        QCOMPARE(edit->toolTip(),
                 QString(shortcuts ? "Use these hints to make your day simpler!"
                                   : "Bake a lot of cookies for everyone. Yummi!"));
        // Selections are tried by every route in turn: from code, with Ctrl+A, by dragging and by
        // double click, which would normally select a word.
        edit->selectAll();
        QVERIFY(!edit->textCursor().hasSelection());
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(!edit->textCursor().hasSelection());
        // A drag with the mouse across the first line.
        QWidget* view = edit->viewport();
        // Mouse events go to the viewport, the child widget that shows the text and receives the
        // mouse in a scrolling edit.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(5, 8));
        QTest::mouseMove(view, QPoint(150, 8));
        // Checked with the button still down, since a selection cleared only on release would show
        // during the drag.
        QVERIFY(!edit->textCursor().hasSelection());
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(150, 8));
        QVERIFY(!edit->textCursor().hasSelection());
        QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(10, 8));
        QVERIFY(!edit->textCursor().hasSelection());
        // Without a timer of its own: nothing wakes the program while the page is shown.
        auto* dispatcher = QAbstractEventDispatcher::instance();
        // The dispatcher answers for one object at a time, so the page, the edit and its viewport
        // are each asked. A page that cleared selections by polling would show up here.
        QVERIFY(dispatcher->registeredTimers(w.get()).isEmpty());
        QVERIFY(dispatcher->registeredTimers(edit).isEmpty());
        QVERIFY(dispatcher->registeredTimers(view).isEmpty());
    }

    void tooltipsSayWhatTheControlsDo() {
        PageEnv env;
        CAppearancePage a(env.engine, env.services);
        CWindowPage w(env.engine, env.services);
        CMiscPage m(env.engine, env.services);
        // Each row names its page because three pages are alive at once and a name is looked up
        // only below its own page. An empty tip is a requirement too: the days field must have
        // none.
        const struct {
            QWidget* page;
            const char* name;
            const char* tip;
        } tips[] = {
            {&a, "IDC_CHANGE_FONT",
             "Change the font used for displaying the cookie in the main window."},
            {&a, "IDC_SELECT_SKIN", "Tired of the appearance? Design a new skin!"},
            {&a, "IDC_RANDOM_SKIN", "Exciting new skins for every startup!"},
            {&w, "IDC_AUTO_CLOSE",
             "Shutdown Quiplark if no user interaction at startup after given seconds."},
            {&w, "IDC_AUTO_CLOSE_SECONDS",
             "Specify seconds till shutdown when inactive at startup."},
            {&w, "IDC_AUTO_BREAKS", "Pop up on next full hour to notify you to take a break."},
            {&w, "IDC_BREAK_MINUTES",
             "Specify the length of every break in minutes (for window to go away)."},
            {&w, "IDC_UPPER_RIGHT", "Main window positioning is in the upper right corner."},
            {&w, "IDC_LOWER_LEFT", "Main window positioning is in the lower left corner."},
            {&w, "IDC_CENTER", "Main window positioning is centered."},
            {&w, "IDC_LAST_POSITION", "Main window positioning is remembered."},
            {&w, "IDC_TASK_BAR_ONLY", "Behave as normal Windows programs."},
            {&w, "IDC_TRAY_ONLY", "Reside only in the system tray (tiny icon)."},
            {&w, "IDC_TRAY_AND_TASK_BAR", "Reside both in the system tray and task bar."},
            {&w, "IDC_ON_TOP", "Enable Window placement on top of other windows."},
            {&m, "IDC_CHECK_COOKIES", "Perform routine check to detect CRC errors in files."},
            {&m, "IDC_CHECK_DELETE", "Clean disk space not used for a while."},
            {&m, "IDC_SPEEDUP_AGE", ""},
            {&m, "IDC_OVERWRITE_CLIPBOARD",
             "Annoyed by answering \"Yes, overwrite\" when placing a cookie in the clipboard?"},
            {&m, "IDC_NO_DELIMITER",
             "Enable this one to remove the \"%%\" delimiter between each cookie."},
            {&m, "IDC_LAUNCH_AT_STARTUP",
             "Start the day fresh with a cookie! Enable this one for success."},
            {&m, "IDC_MINIMIZE_STARTUP", "Useful when Quiplark produces signatures in the tray."},
            {&m, "IDC_CHECK_UPDATES",
             "If enabled, Quiplark will check for updates on the web every 2nd week"},
        };
        for (const auto& t : tips) {
            QWidget* c = Child(t.page, t.name);
            // The control's name is the failure message, as the rows of this table are not
            // separate test rows.
            QVERIFY2(c, t.name);
            QCOMPARE(c->toolTip(), QString(t.tip));
        }
    }

private:
    // Filled by checkBoxesFlipTheirSetting_data and read by the test of that name through its
    // "field" column. It is kept in the test object because it has to last from the filling of the
    // table through the last row.
    std::vector<std::uint8_t Settings::*> fields_;
};

}  // namespace qp

// Supplies the main function with a QApplication, which widgets need. The moc file is included
// below it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(qp::ConfigPagesTest)
#include "ConfigPagesTest.moc"
