// SPDX-License-Identifier: MIT
// The main window's timers on simulated time: a whole coffee break hour, a break extended by a
// running command, the auto close and what cancels it, the deselection after a command, the
// regular signature timer, and the About dialog from the tray menu.
#include "core/shell/MainTimers.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include "gui/controls/PopupText.h"
#include "gui/shell/MainDlg.h"
#include "gui/shell/MainWindows.h"
#include "tests/gui/support/MainWindowEnv.h"
#include "tests/gui/support/ModalSteps.h"
#include "tests/support/SimulatedTime.h"

namespace qp {

using guitest::MainEnv;
using test::LocalTime;

namespace {

// The main window's set-up with its timers and clock on simulated time.
struct TimedEnv : MainEnv {
    // One object serves as both timer source and clock, so a single Advance() moves the ticks and
    // the time of day together. The member below is already constructed when this body runs, and a
    // test calls Start() only afterwards, so the window never sees other timers.
    TimedEnv() {
        services.timers = &time;
        services.clock = &time;
    }
    // One minute before a full hour: Advance(60000) lands exactly on 10:00:00, and the coffee
    // break tests count from there.
    test::SimulatedTime time{LocalTime(2026, 12, 18, 9, 59, 0)};
};

// Lists the popups whose timer still runs. One that has finished but is not yet deleted is left
// out, though OpenCount() may still include it. The pointers don't own the widgets.
std::vector<CPopupText*> Balloons() {
    std::vector<CPopupText*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<CPopupText*>(w); p && p->TimerRunning()) out.push_back(p);
    return out;
}

// Ticks each balloon by hand until its timer stops, then lets the event loop run until the open
// count has dropped to 0. A failed QTRY_COMPARE only leaves this function; the caller goes on,
// with the test marked as failed.
void ClearBalloons() {
    for (CPopupText* p : Balloons())
        while (p->TimerRunning()) p->Tick();
    QTRY_COMPARE(CPopupText::OpenCount(), 0);
}

// Hidden and minimized both count, so the tests don't depend on which way the window leaves the
// screen.
bool Away(const QWidget* w) {
    return !w->isVisible() || w->isMinimized();
}

}  // namespace

// Each test slot builds its own TimedEnv and window, so settings, clock and engine flags start
// afresh. Balloons are application-wide, which is why init() and cleanup() clear them around every
// test.
class MainTimersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // A skip in initTestCase() skips all the tests of the class, not just this function.
        if (!guitest::StageReady()) QSKIP("needs the staged install folder (QUIPLARK_STAGE)");
    }
    void init() { ClearBalloons(); }
    void cleanup() { ClearBalloons(); }

    void aWholeCoffeeBreakHour() {
        TimedEnv env;
        env.StoreSettings([](Settings& s) {
            s.AutoBreaks = 1;
            s.AutoBreakMinutes = 5;
        });
        // Declared after env, so the window is destroyed first, while the timers, clock and engine
        // it uses still exist.
        auto dlg = env.Start();
        QVERIFY(dlg);
        QVERIFY(env.time.Running(CMainTimers::kCoffeeBreakId));
        // The hour is polled every 2 seconds, so the steps below are multiples of 2000 ms: 58000
        // ms gives 29 ticks, and the 30th falls on 10:00:00.
        QCOMPARE(env.time.Period(CMainTimers::kCoffeeBreakId), 2000u);
        // Taken after the start, so that only the moves made by breaks are counted.
        const auto first = env.engine.history.position;

        env.time.Advance(58000);  // 9:59:58: still waiting
        QCOMPARE(CPopupText::OpenCount(), 0);
        QVERIFY(!env.engine.flags.coffeeBreak);
        env.time.Advance(2000);  // 10:00:00
        QVERIFY(env.engine.flags.coffeeBreak);
        QCOMPARE(env.engine.history.position, first + 1);  // a new cookie ...
        QCOMPARE(guitest::Shown(dlg.get()), guitest::Expected(env.engine));
        QCOMPARE(dlg->windowTitle(), guitest::Title(env.engine));
        const auto balloons = Balloons();  // ... and the balloon
        QCOMPARE(balloons.size(), std::size_t{1});
        QCOMPARE(balloons[0]->Text(), QString("Hi! It's me, Quiplark...\nWhy should you work so "
                                              "hard? Please - \nTake a break now!"));
        QCOMPARE(balloons[0]->DisplayTimeMs(), 15000u);
        QCOMPARE(balloons[0]->Right() - balloons[0]->Left(), 160);
        QVERIFY(dlg->isVisible() && !dlg->isMinimized());

        env.time.Advance(5 * 60000 - 2000);  // 10:04:58
        QVERIFY(!Away(dlg.get()));
        env.time.Advance(2000);  // 10:05:00: five minutes on
        QVERIFY(Away(dlg.get()));
        QVERIFY(!env.engine.flags.coffeeBreak);

        // Needed for the next check: with the first balloon gone, an open count of 0 shows that no
        // new one came during the rest of the hour.
        ClearBalloons();
        // 3298000 ms from 10:05:00 gives 10:59:58, the last tick before the next full hour.
        env.time.Advance(55 * 60000 - 2000);  // the rest of the hour: quiet
        QCOMPARE(CPopupText::OpenCount(), 0);
        QCOMPARE(env.engine.history.position, first + 1);
        env.time.Advance(2000);  // 11:00:00 brings the window back with a new cookie
        QVERIFY(env.engine.flags.coffeeBreak);
        QCOMPARE(CPopupText::OpenCount(), 1);
        QCOMPARE(env.engine.history.position, first + 2);
        QVERIFY(!Away(dlg.get()));
    }

    void aBreakBringsBackAMinimizedWindow() {
        TimedEnv env;
        env.StoreSettings([](Settings& s) { s.AutoBreaks = 1; });
        auto dlg = env.Start();
        QVERIFY(dlg);
        // Parks the window by its key, so that the break has to undo the parking as well as show
        // the window.
        QTest::keyClick(dlg.get(), Qt::Key_Z);
        QVERIFY(dlg->Parked());
        QVERIFY(Away(dlg.get()));
        env.time.Advance(60000);
        QVERIFY(env.engine.flags.coffeeBreak);
        QVERIFY(!Away(dlg.get()));
        QVERIFY(!dlg->Parked());
    }

    // A break that runs out while a command is busy gets another full minute, not just the time
    // until the command ends. Here it would end at 10:01:00, is extended, still holds at 10:01:58
    // with the busy flag long cleared, and ends at 10:02:00.
    void aBreakEndingDuringASearchIsExtended() {
        TimedEnv env;
        env.StoreSettings([](Settings& s) {
            s.AutoBreaks = 1;
            s.AutoBreakMinutes = 1;
        });
        auto dlg = env.Start();
        QVERIFY(dlg);
        env.time.Advance(60000);  // 10:00:00
        QVERIFY(env.engine.flags.coffeeBreak);
        env.engine.flags.busy = true;  // as while a search runs
        env.time.Advance(60000);
        QVERIFY(env.engine.flags.coffeeBreak);
        QVERIFY(!Away(dlg.get()));
        env.engine.flags.busy = false;
        env.time.Advance(58000);
        QVERIFY(!Away(dlg.get()));
        env.time.Advance(2000);
        QVERIFY(Away(dlg.get()));
        QVERIFY(!env.engine.flags.coffeeBreak);
    }

    // The first start: no Cookies.ini, so the Composer comes, and the full hour strikes while
    // the user works in it. The break must open no second Composer over it, and every file
    // the user adds must end up in Cookies.ini.
    void aBreakDuringTheFirstStartComposerOpensNoSecondOne() {
        TimedEnv env;
        env.StoreSettings([](Settings& s) { s.AutoBreaks = 1; });
        const std::string a = env.Cookies("a.dat", {"Added in the first Composer.\n"});
        const std::string b = env.Cookies("b.dat", {"Added in a second Composer.\n"});
        // Without this list the program takes the start for a first one and brings up the
        // Composer.
        QVERIFY(fs::Remove(env.install.file(kCookieListFileName)));
        int open = 0, most = 0;
        // Wraps the real Composer to track nesting: open is the current depth and most its peak,
        // so a Composer started on top of another would make most 2.
        env.composer = [&](bool firstStart) {
            most = std::max(most, ++open);
            RunComposer(env.engine, nullptr, firstStart);
            --open;
            return true;
        };
        std::vector<std::string> added;
        // The path is noted before the clicks, so the check at the end covers each file the user
        // tried to add, in whichever Composer. It is queued as the file dialog's answer before Add
        // is clicked, since the click asks for it.
        auto addAndContinue = [&env, &added](QWidget* composer, const std::string& path) {
            added.push_back(path);
            env.scripted.files.opens = {path};
            QTest::mouseClick(guitest::Child<QAbstractButton>(composer, "IDC_ADD"), Qt::LeftButton);
            QTest::mouseClick(guitest::Child<QAbstractButton>(composer, "IDC_CONTINUE"),
                              Qt::LeftButton);
        };
        guitest::ModalSteps steps({
            {"IDD_COMPOSER",
             [&](QWidget* composer) {
                 // Simulated time moves while the Composer is still running inside Start(), so a
                 // tick would meet it open.
                 env.time.Advance(60000);  // 10:00:00 with the Composer up
                 addAndContinue(composer, a);
             }},
            // Only if a second Composer comes: the user adds a file there too.
            {"IDD_COMPOSER", [&](QWidget* composer) { addAndContinue(composer, b); }},
        });
        auto dlg = env.Start();
        QVERIFY(dlg);
        QVERIFY(steps.strays.isEmpty());
        // Read back from disk, so that an entry lost when the list was written would show.
        const std::vector<std::string> listed = ReadCookieList(env.install.file(kCookieListFileName));
        for (const std::string& path : added)
            QVERIFY2(std::find(listed.begin(), listed.end(), path) != listed.end(), path.c_str());
        // The break was held while the Composer was up; it comes in the same minute.
        env.time.Advance(2000);
        // The clock now stands at 10:00:02: a break held back may still begin after the exact full
        // hour.
        QVERIFY(env.engine.flags.coffeeBreak);
        // A peak of 1 rules out only nested Composers; the next two checks rule out a second one
        // after the first.
        QCOMPARE(most, 1);
        QCOMPARE(steps.seen, QStringList{"IDD_COMPOSER"});
        QCOMPARE(env.composerRuns, std::vector<bool>{true});
    }

    void autoCloseEndsAnUntouchedProgram() {
        TimedEnv env;
        env.StoreSettings([](Settings& s) {
            s.AutoClose = 1;
            s.AutoCloseSeconds = 30;
        });
        auto dlg = env.Start();
        QVERIFY(dlg);
        QSignalSpy finished(dlg.get(), &QDialog::finished);
        // Moving the window is no command, so the 30 seconds keep running; the odd position is
        // looked for in the store below.
        dlg->move(123, 77);  // dragged by the user, who then leaves it alone
        env.time.Advance(29000);
        QCOMPARE(finished.size(), 0);
        env.time.Advance(1000);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!dlg->isVisible());
        // Ended as a close request does: the place and the settings are stored.
        std::uint32_t x = 0;
        env.store.Open(RegistryRoot::CurrentUser, kSettingsSubkey, true);
        // x starts at 0, so 123 can only come from a stored value.
        env.store.ReadDword(kCoordMainXValue, x);
        env.store.Close();
        QCOMPARE(x, 123u);
    }

    void commandsAndMinimizeCancelTheAutoClose_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<bool>("cancels");
        QTest::newRow("new") << int(Qt::Key_N) << false << true;
        QTest::newRow("minimize") << int(Qt::Key_Z) << false << true;
        QTest::newRow("composer") << int(Qt::Key_M) << false << true;
        QTest::newRow("copy") << int(Qt::Key_O) << true << true;
        // The counterexample: a key press as such doesn't stop the countdown.
        QTest::newRow("information (does not cancel)") << int(Qt::Key_I) << true << false;
    }
    void commandsAndMinimizeCancelTheAutoClose() {
        QFETCH(int, key);
        QFETCH(bool, alt);
        QFETCH(bool, cancels);
        TimedEnv env;
        env.StoreSettings([](Settings& s) {
            s.AutoClose = 1;
            s.AutoCloseSeconds = 10;
        });
        auto dlg = env.Start();
        QVERIFY(dlg);
        QSignalSpy finished(dlg.get(), &QDialog::finished);
        env.time.Advance(5000);
        // Pressed at 5 of the 10 seconds, while the countdown is still running.
        QTest::keyClick(dlg.get(), Qt::Key(key), alt ? Qt::AltModifier : Qt::NoModifier);
        // This waits in real time; the simulated clock stays at 5 seconds meanwhile.
        QTest::qWait(400);  // a mnemonic shows its click for a moment first
        // Far beyond the 10 seconds, so a countdown that was merely restarted would also end the
        // program and fail the rows that cancel.
        env.time.Advance(60000);
        QCOMPARE(finished.size(), cancels ? 0 : 1);
    }

    // Minimizing by the user cancels the auto close, as the "minimize" row above shows; the
    // minimize done by the start itself must not.
    void startupMinimizeKeepsTheAutoClose() {
        TimedEnv env;
        env.StoreSettings([](Settings& s) {
            s.AutoClose = 1;
            s.AutoCloseSeconds = 10;
            s.MinimizeStartup = 1;
        });
        auto dlg = env.Start();
        QVERIFY(dlg);
        QSignalSpy finished(dlg.get(), &QDialog::finished);
        env.time.Advance(10000);
        QCOMPARE(finished.size(), 1);
    }

    void refusedTimersAreToldAtStartup() {
        TimedEnv env;
        env.StoreSettings([](Settings& s) {
            s.AutoClose = 1;
            s.AutoBreaks = 1;
        });
        // Starting these two timers fails. The window must still come up, with one message for
        // each.
        env.time.refused = {CMainTimers::kAutoCloseId, CMainTimers::kCoffeeBreakId};
        auto dlg = env.Start();
        QVERIFY(dlg);
        int told = 0;
        for (const auto& m : env.scripted.messages.shown)
            told += m.text == "Low on timer resources.";
        QCOMPARE(told, 2);
        QSignalSpy finished(dlg.get(), &QDialog::finished);
        // A whole hour passes, and the refused auto close must not end the program.
        env.time.Advance(3600000);
        QCOMPARE(finished.size(), 0);
    }

    void aCommandRemovesTheSelectionRightAfter() {
        TimedEnv env;
        env.StoreSettings();
        auto dlg = env.Start();
        QVERIFY(dlg);
        // Lets short timers from the start run out, so the one seen below belongs to the key
        // press.
        env.time.Advance(10);
        auto* text = guitest::Child<QPlainTextEdit>(dlg.get(), "IDC_COOKIE_TEXT");
        QTest::keyClick(dlg.get(), Qt::Key_N);
        // Selected after the command but before its timer fires, so only the timer can remove the
        // selection. It fires once and stops.
        text->selectAll();
        QVERIFY(text->textCursor().hasSelection());
        QVERIFY(env.time.Running(CMainTimers::kDeselectId));
        env.time.Advance(5);
        QVERIFY(!text->textCursor().hasSelection());
        QVERIFY(!env.time.Running(CMainTimers::kDeselectId));
    }

    void regularSignatureRunsAtItsInterval() {
        TimedEnv env;
        env.StoreSettings([](Settings& s) {
            s.SignaturesRegularly = 1;
            s.SignatureMinutesMakeNew = 3;
        });
        auto dlg = env.Start();
        QVERIFY(dlg);
        QCOMPARE(env.time.Period(CMainTimers::kSignatureId), 3u * 60000);
        env.time.Advance(9 * 60000);
        // 9 minutes at an interval of 3 give exactly 3 runs.
        QCOMPARE(env.time.fired[CMainTimers::kSignatureId], 3);
        // Destroys the window while env lives on, so the timers can still be asked.
        dlg.reset();
        QVERIFY(!env.time.Running(CMainTimers::kSignatureId));  // the timers end with the window
    }

    void trayMenuOpensTheAboutDialog() {
        TimedEnv env;
        env.StoreSettings();
        auto dlg = env.Start();
        QVERIFY(dlg);
        dlg->ShowTrayMenu(QPoint(10, 10));
        QMenu* menu = dlg->TrayMenu();
        QVERIFY(menu);
        menu->hide();
        QAction* about = menu->findChild<QAction*>("ID_TRAY_ABOUT");
        QVERIFY(about);
        QCOMPARE(about->text(), QString("&Quiplark..."));
        QString title;
        // Set up before the trigger, because the modal dialog must be answered while trigger() is
        // still running.
        guitest::ModalAnswer answer("IDOK", [&](QWidget* w) { title = w->windowTitle(); });
        about->trigger();
        QCOMPARE(answer.seen, QString("IDD_ABOUT"));
        QCOMPARE(title, QString("About Quiplark..."));
        QVERIFY(!env.engine.flags.busy);
        QVERIFY(env.time.Running(CMainTimers::kDeselectId));

        // Guarded: nothing while a command runs.
        env.engine.flags.busy = true;
        // Should the dialog open after all, this closes it and records its name, so the test fails
        // instead of hanging.
        guitest::ModalAnswer none("IDOK");
        about->trigger();
        QTest::qWait(100);
        QCOMPARE(none.seen, QString());
        env.engine.flags.busy = false;
    }
};

}  // namespace qp

// Supplies main() with the QApplication that widgets need. The include after it is required
// because a Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(qp::MainTimersTest)
#include "MainTimersTest.moc"
