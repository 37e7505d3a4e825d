// SPDX-License-Identifier: MIT
// The configuration dialog: its seven pages in their order, each made when its tab is first
// shown, every way of closing it keeping the changes; and the main window's configuration
// command, which stores and applies the settings afterwards, the new font included.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include "gui/config/ConfigDlg.h"
#include "gui/config/ExclusionsPage.h"
#include "gui/config/SignaturesPage.h"
#include "gui/shell/MainDlg.h"
#include "tests/gui/support/MainWindowEnv.h"
#include "tests/gui/support/ModalSteps.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

using namespace guitest;

// Each test builds the dialog, either on its own over an engine fed by a ScriptedSeam or through a
// main window started from FontEnv, and drives it by object name as a user would. A modal dialog
// blocks its caller, so its clicks are handed to a ModalSteps before it is opened, and AllDone()
// and strays are checked once it has closed. Results are read from the engine's settings in
// memory, from the settings loaded back out of the store and from the live widgets. The tests that
// start the main window need a staged install folder and skip without one.
constexpr char kFontTooLarge[] =
    "Your display is not configured\r\nfor this kind of font size!\r\nTry a smaller font...";

// The search covers all descendants, but a button on a page that has not been shown yet does not
// exist, so callers switch to its tab first. A missing button gives a warning and no click, which
// leaves the later comparison to fail instead of crashing here.
void Press(QWidget* root, const char* name) {
    auto* b = root->findChild<QAbstractButton*>(name);
    if (!b) qWarning("no button %s", name);
    if (b) b->click();
}

// Steps get the dialog as a plain QWidget, so the tab widget is looked up by name here instead of
// through CConfigDlg::Sheet().
QTabWidget* SheetOf(QWidget* d) {
    return d->findChild<QTabWidget*>("IDC_SHEET_FRAME");
}

// A main window environment whose font chooser answers from a list (nullopt cancels).
struct FontEnv : MainEnv {
    // The chooser captures this, so it works on the lists of the object it was built in; a copied
    // FontEnv would still use the lists of the first.
    FontEnv() {
        services.chooseFont = [this](FontStructure& f) {
            // Recorded before anything is decided, so cancelled calls count too and each entry is
            // the font the chooser was opened with.
            chooserGot.push_back(f);
            // A used-up list answers as a cancel, so a caller that asks again until a font fits
            // still comes to an end.
            if (fonts.empty()) return false;
            // Taken as a copy, because the erase below would invalidate a reference to the front
            // element.
            const auto next = fonts.front();
            fonts.erase(fonts.begin());
            // The caller's font is written only on a confirm; a cancel leaves it as it was passed
            // in.
            if (next) f = *next;
            return next.has_value();
        };
    }
    // Reads back from the store, not from engine.settings, so a comparison with it proves that the
    // command saved. When loading fails it warns and still returns s.
    Settings Stored() {
        Settings s;
        if (!LoadSettings(s, store)) qWarning("no settings stored");
        return s;
    }
    // Used up from the front, one entry per call: {CookieFont(-15), std::nullopt} confirms once
    // and then cancels.
    std::vector<std::optional<FontStructure>> fonts;
    std::vector<FontStructure> chooserGot;
};

// QFontInfo gives the pixel size of the font in use, where QFont::pixelSize() would return -1 for
// a font set in points.
int TextPixels(CMainDlg& dlg) {
    return QFontInfo(dlg.findChild<QPlainTextEdit*>("IDC_COOKIE_TEXT")->font()).pixelSize();
}

}  // namespace

// QtTest runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the one it is named after. Each test builds its own engine or environment, so none
// depends on what another left behind.
class ConfigDlgTest : public QObject {
    Q_OBJECT
private slots:
    void sevenPagesInTheirOrderMadeWhenFirstShown() {
        test::ScriptedSeam scripted;
        CCookieEngine engine(scripted.seam());
        CConfigDlg d(engine, {});
        QCOMPARE(d.windowTitle(), QString("Configuration - Quiplark"));
        QCOMPARE(d.objectName(), QString("IDD_CONFIG"));
        QTabWidget* sheet = d.Sheet();
        // The spaces around each caption are part of the text and are compared exactly.
        const QStringList captions = {"  Appearance  ",    "  Window  ",    "  Signatures  ",
                                      "  Miscellaneous  ", "  Shortcuts  ", "  Make Cookies  ",
                                      "  Exclusions  "};
        // Checked before the loop, so that captions[i] stays in range.
        QCOMPARE(sheet->count(), captions.size());
        for (int i = 0; i < sheet->count(); ++i) QCOMPARE(sheet->tabText(i), captions[i]);
        auto* close = d.findChild<QPushButton*>("IDC_CONFIG_CLOSE");
        QVERIFY(close && close->isDefault());
        QCOMPARE(close->text(), QString("&Close"));
        QCOMPARE(close->toolTip(), QString("Click here to close this window."));

        d.show();
        QVERIFY(d.PageWidget(CConfigDlg::kAppearance));
        // Starts at 1 because showing the dialog has already made page 0; for the others
        // PageWidget must still return null.
        for (int i = 1; i < CConfigDlg::kPageCount; ++i)
            QVERIFY(!d.PageWidget(static_cast<CConfigDlg::Page>(i)));
        // Indexed by page number. The null entries at 2 and 6 are Signatures and Exclusions, which
        // are checked by class after the loop.
        const char* names[] = {"IDD_APPEARANCE", "IDD_WINDOW",       nullptr, "IDD_MISC",
                               "IDD_SHORTCUTS",  "IDD_MAKE_COOKIES", nullptr};
        for (int i = 1; i < CConfigDlg::kPageCount; ++i) {
            // Changing the tab is what makes the page, so it has to come before PageWidget.
            sheet->setCurrentIndex(i);
            QWidget* page = d.PageWidget(static_cast<CConfigDlg::Page>(i));
            QVERIFY(page);
            QVERIFY(page->isVisible());
            if (names[i]) QCOMPARE(page->objectName(), QString(names[i]));
        }
        QVERIFY(qobject_cast<CSignaturesPage*>(d.PageWidget(CConfigDlg::kSignatures)));
        QVERIFY(qobject_cast<CExclusionsPage*>(d.PageWidget(CConfigDlg::kExclusions)));
        // Every control of the pages is named for a screen reader.
        for (QWidget* w : d.findChildren<QWidget*>()) {
            // Runs after the loop above, when all pages exist. Subclasses pass the casts too, so
            // check boxes and radio buttons count as buttons; other widgets are skipped.
            if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) &&
                !qobject_cast<QPlainTextEdit*>(w))
                continue;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
            QVERIFY2(iface && !iface->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(w->objectName()));
        }
        // Shown again, a page is the same one: its start ran once.
        QWidget* window = d.PageWidget(CConfigDlg::kWindow);
        sheet->setCurrentIndex(0);
        sheet->setCurrentIndex(1);
        QCOMPARE(d.PageWidget(CConfigDlg::kWindow), window);
    }

    // Close, Escape and the close box all end the dialog the same way: nothing is undone.
    void everyWayOutKeepsTheChanges_data() {
        // The test runs once per row, and the string picks the way out inside the step.
        QTest::addColumn<QString>("how");
        QTest::newRow("Close") << "close";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close box") << "box";
    }
    void everyWayOutKeepsTheChanges() {
        QFETCH(QString, how);
        test::ScriptedSeam scripted;
        CCookieEngine engine(scripted.seam());
        // Both start at 0 so that one press each must end at 1. They sit on two different pages,
        // so a change on a page no longer in front is covered as well.
        engine.settings.RandomSkinAtStartup = 0;
        engine.settings.WindowsOnTop = 0;
        CConfigDlg d(engine, {});
        ModalSteps steps({{"IDD_CONFIG",
                           [how](QWidget* w) {
                               Press(w, "IDC_RANDOM_SKIN");
                               // The on-top button exists only once the Window page has been
                               // shown.
                               SheetOf(w)->setCurrentIndex(CConfigDlg::kWindow);
                               Press(w, "IDC_ON_TOP");
                               if (how == "close") Press(w, "IDC_CONFIG_CLOSE");
                               if (how == "escape") QTest::keyClick(w, Qt::Key_Escape);
                               if (how == "box") w->close();
                           }}},
                         5000);
        d.exec();
        QVERIFY(steps.AllDone());
        QVERIFY(steps.strays.isEmpty());
        QCOMPARE(int(engine.settings.RandomSkinAtStartup), 1);
        QCOMPARE(int(engine.settings.WindowsOnTop), 1);
    }

    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages round from whichever control has the focus,
    // the lists that search by typed letters included.
    void ctrlTabTurnsThePagesFromAnyControl() {
        test::ScriptedSeam scripted;
        CCookieEngine engine(scripted.seam());
        CConfigDlg d(engine, {});
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTabWidget* sheet = d.Sheet();
        const struct {
            // An int, as it serves both as a tab index and in the wrap-round sum below. A null
            // control means that the tab bar itself takes the focus.
            int page;
            const char* control;
        } from[] = {{CConfigDlg::kSignatures, "IDC_SIGNATURE_FORMAT"},
                    {CConfigDlg::kSignatures, "IDC_SIGNATURE_FILE"},
                    {CConfigDlg::kExclusions, "IDC_EXCLUSION_LIST"},
                    {CConfigDlg::kShortcuts, nullptr}};
        for (const auto& f : from) {
            sheet->setCurrentIndex(f.page);
            QWidget* focus = sheet->tabBar();
            if (f.control)
                focus = d.PageWidget(CConfigDlg::Page(f.page))->findChild<QWidget*>(f.control);
            QVERIFY2(focus, f.control);
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
            // With seven pages, Signatures at 2 leads to 3, while Exclusions at 6 gives (6 + 1) %
            // 7 = 0, the first page.
            QCOMPARE(sheet->currentIndex(), (f.page + 1) % CConfigDlg::kPageCount);
            // Turning the page can move the focus, so the way back is typed into whichever widget
            // holds it now.
            focus = QApplication::focusWidget();
            // Qt reports Shift+Tab as Key_Backtab, not as Key_Tab with Shift.
            QTest::keyClick(focus, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(sheet->currentIndex(), f.page);
        }
        // The wrap in the other direction: back from page 0 to the last, 7 - 1 = 6.
        sheet->setCurrentIndex(0);
        QTest::keyClick(sheet->tabBar(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(sheet->currentIndex(), CConfigDlg::kPageCount - 1);
    }

    // About runs modally over the sheet; a second click while it runs opens no second one.
    void aboutRunsOnceAtATime() {
        test::ScriptedSeam scripted;
        CCookieEngine engine(scripted.seam());
        CConfigDlg d(engine, {});
        ModalSteps steps({{"IDD_CONFIG", [](QWidget* w) { Press(w, "IDC_CONFIG_ABOUT"); }},
                          {"IDD_ABOUT",
                           [&d](QWidget* about) {
                               // click() reaches the button even though About is modal above it. A
                               // second About would have no step left and would turn up in strays.
                               Press(&d, "IDC_CONFIG_ABOUT");
                               about->close();
                               // Put off so that About can finish closing before the dialog
                               // beneath it does. With d as the context object, the call is
                               // dropped if d is gone by then.
                               QTimer::singleShot(50, &d, [&d] { d.close(); });
                           }}},
                         5000);
        d.exec();
        QVERIFY(steps.AllDone());
        QVERIFY2(steps.strays.isEmpty(), qPrintable(steps.strays.join(", ")));
    }

    // The c key and the tray menu open the dialog; afterwards every setting is stored and
    // the window takes on-top at once.
    void configCommandStoresAndApplies() {
        if (!StageReady()) QSKIP("QUIPLARK_STAGE does not hold a staged install folder");
        FontEnv env;
        // Stored before Start(), so the window comes up with these values. AutoBreaks is not set
        // here, so the 1 expected after one press rests on the value StoreSettings starts from.
        env.StoreSettings([](Settings& s) {
            s.WindowsOnTop = 0;
            s.MinimizeStartup = 0;
            s.AutoBreakMinutes = 5;
        });
        auto dlg = env.Start();
        QVERIFY(dlg);
        bool busyInside = false;
        {
            // The inner block ends this ModalSteps before the next one is made, so two never watch
            // for dialogs at once.
            ModalSteps steps({{"IDD_CONFIG",
                               [&env, &busyInside](QWidget* w) {
                                   // Only noted here and checked later, since a failing QVERIFY
                                   // would return from the lambda and not from the test.
                                   busyInside = env.engine.flags.busy;
                                   SheetOf(w)->setCurrentIndex(CConfigDlg::kWindow);
                                   Press(w, "IDC_ON_TOP");
                                   Press(w, "IDC_AUTO_BREAKS");
                                   auto* minutes = w->findChild<QLineEdit*>("IDC_BREAK_MINUTES");
                                   minutes->setText("60");
                                   SheetOf(w)->setCurrentIndex(CConfigDlg::kMisc);
                                   Press(w, "IDC_MINIMIZE_STARTUP");
                                   QTest::keyClick(w, Qt::Key_Escape);
                               }}},
                             5000);
            // The dialog runs inside this key press, so the call returns only when it has closed
            // and the steps can be checked at once.
            QTest::keyClick(dlg.get(), Qt::Key_C);
            QVERIFY(steps.AllDone());
            QVERIFY(steps.strays.isEmpty());
        }
        QVERIFY(busyInside);
        QVERIFY(!env.engine.flags.busy);
        const Settings stored = env.Stored();
        QCOMPARE(int(stored.WindowsOnTop), 1);
        QCOMPARE(int(stored.MinimizeStartup), 1);
        QCOMPARE(int(stored.AutoBreaks), 1);
        // The 60 typed in is stored as 45, the upper limit. The starting value of 5 rules out that
        // 45 was merely left over.
        QCOMPARE(stored.AutoBreakMinutes, 45);
        // Read from the live window, which shows that the setting was applied and not just saved.
        QVERIFY(dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        // The tray menu's entry runs the same command, and not while another one runs.
        dlg->ShowTrayMenu(QPoint(10, 10));
        dlg->TrayMenu()->close();
        QAction* entry = dlg->TrayMenu()->findChild<QAction*>("ID_TRAY_CONFIG");
        QVERIFY(entry);
        {
            ModalSteps steps({{"IDD_CONFIG", [](QWidget* w) { Press(w, "IDC_CONFIG_CLOSE"); }}},
                             5000);
            entry->trigger();
            QVERIFY(steps.AllDone());
        }
        // Set by hand to stand for another running command; the tray entry and the C key must then
        // both do nothing.
        env.engine.flags.busy = true;
        {
            // With no steps expected, any dialog that opens is a stray. The wait below runs the
            // event loop, so one opened with a delay is caught too.
            ModalSteps steps({}, 300);
            entry->trigger();
            QTest::keyClick(dlg.get(), Qt::Key_C);
            QTest::qWait(50);
            QVERIFY(steps.strays.isEmpty());  // no dialog came up
        }
        env.engine.flags.busy = false;
    }

    // A font confirmed in the dialog is measured and shown when the dialog has closed.
    void chosenFontIsAppliedAfterwards() {
        if (!StageReady()) QSKIP("QUIPLARK_STAGE does not hold a staged install folder");
        FontEnv env;
        env.StoreSettings();
        auto dlg = env.Start();
        QVERIFY(dlg);
        const FontStructure big = CookieFont(-15);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The expected size is measured on the screen at hand instead of being written as fixed
        // numbers, so the test does not depend on one display.
        const FontFit fit = MeasureCookieFont(
            FontFromStructure(big), Rect{area.left(), area.top(), area.width(), area.height()});
        // Were the font too large it would be refused, and the checks below would mean nothing.
        QVERIFY(fit.fits);
        env.fonts = {big};
        ModalSteps steps({{"IDD_CONFIG",
                           [](QWidget* w) {
                               Press(w, "IDC_CHANGE_FONT");
                               Press(w, "IDC_CONFIG_CLOSE");
                           }}},
                         5000);
        QTest::keyClick(dlg.get(), Qt::Key_C);
        QVERIFY(steps.AllDone());
        QCOMPARE(TextPixels(*dlg), 15);
        QCOMPARE(env.engine.settings.WinSizeX, fit.winSizeX);
        QCOMPARE(env.engine.settings.WinSizeY, fit.winSizeY);
        QCOMPARE(dlg->width(), fit.winSizeX);
        QCOMPARE(env.Stored().FontStructure, big);
        QVERIFY(env.scripted.messages.shown.empty());
    }

    // Confirmed once and cancelled the next time: the font stays chosen, but the flag is
    // clear, so the window does not take it now.
    void confirmThenCancelLeavesTheWindowsFont() {
        if (!StageReady()) QSKIP("QUIPLARK_STAGE does not hold a staged install folder");
        FontEnv env;
        env.StoreSettings();
        auto dlg = env.Start();
        QVERIFY(dlg);
        // Taken before the dialog opens, as the size the window must still have afterwards.
        const int pixels = TextPixels(*dlg);
        env.fonts = {CookieFont(-15), std::nullopt};
        ModalSteps steps({{"IDD_CONFIG",
                           [](QWidget* w) {
                               Press(w, "IDC_CHANGE_FONT");
                               Press(w, "IDC_CHANGE_FONT");
                               Press(w, "IDC_CONFIG_CLOSE");
                           }}},
                         5000);
        QTest::keyClick(dlg.get(), Qt::Key_C);
        QVERIFY(steps.AllDone());
        QCOMPARE(env.chooserGot.size(), std::size_t(2));
        QCOMPARE(TextPixels(*dlg), pixels);
        // The cancelled second call left the font untouched, so the one confirmed first is still
        // in the settings.
        QCOMPARE(env.engine.settings.FontStructure, CookieFont(-15));
    }

    // A font too large for the screen is refused with the message, and the chooser comes
    // again until one fits.
    void tooLargeFontAsksAgain() {
        if (!StageReady()) QSKIP("QUIPLARK_STAGE does not hold a staged install folder");
        FontEnv env;
        env.StoreSettings();
        auto dlg = env.Start();
        QVERIFY(dlg);
        // One press uses up both entries: -400 is refused, the chooser opens again, and -14 is
        // accepted.
        env.fonts = {CookieFont(-400), CookieFont(-14)};
        ModalSteps steps({{"IDD_CONFIG",
                           [](QWidget* w) {
                               Press(w, "IDC_CHANGE_FONT");
                               Press(w, "IDC_CONFIG_CLOSE");
                           }}},
                         5000);
        QTest::keyClick(dlg.get(), Qt::Key_C);
        QVERIFY(steps.AllDone());
        // One message for two choices: the refused font brings it up, the accepted one does not.
        QCOMPARE(env.scripted.messages.shown.size(), std::size_t(1));
        QCOMPARE(env.scripted.messages.shown[0].text, std::string(kFontTooLarge));
        QCOMPARE(env.chooserGot.size(), std::size_t(2));
        QCOMPARE(env.chooserGot[1], CookieFont(-400));  // the chooser starts from the refused font
        QCOMPARE(TextPixels(*dlg), 14);
        QCOMPARE(env.Stored().FontStructure, CookieFont(-14));
    }
};

}  // namespace qp

// Supplies main() with the application object that widgets need. The moc include after it is
// required because a Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(qp::ConfigDlgTest)
#include "ConfigDlgTest.moc"
