// SPDX-License-Identifier: MIT
#include "gui/controls/AboutDlg.h"

#include <string>
#include <vector>

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "gui/controls/LinkText.h"
#include "gui/controls/PopupText.h"
#include "core/engine/CookieEngine.h"
#include "core/signatures/SignatureMaker.h"
#include "tests/support/TestSupport.h"

namespace qp {

namespace {

// Collects the notices that are still counting down, found among the application's top-level
// widgets because a notice outlives the dialog that opened it. The pointers are borrowed and hold
// only until a notice closes. Their order is whatever Qt returns, so callers must not read a
// sequence into it.
std::vector<CPopupText*> Notices() {
    std::vector<CPopupText*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<CPopupText*>(w); p && p->TimerRunning()) out.push_back(p);
    return out;
}

// Lets every open notice slide away at once, so each test starts with none.
void ClearNotices() {
    // The range is evaluated once, so ticking a notice to its end doesn't disturb the list being
    // walked. Each pointer is read again after its Tick, so a notice must not be destroyed inside
    // that call.
    for (CPopupText* p : Notices())
        while (p->TimerRunning()) p->Tick();
    // QTRY_COMPARE keeps the event loop running while it waits, which lets closing work that was
    // put off until later finish before the count is judged.
    QTRY_COMPARE(CPopupText::OpenCount(), 0);
}

// A missing label gives "<no NAME>" instead of a null dereference, so the failing comparison
// itself tells which control is absent.
QString Text(QWidget* dlg, const char* name) {
    auto* label = dlg->findChild<QLabel*>(name);
    return label ? label->text() : QString("<no %1>").arg(name);
}

}  // namespace

// Checks the About box on two levels: the ticker alone, driven by direct Tick calls with no window
// or clock, and the dialog, which shows the ticker's lines and opens a notice when first shown.
// The dialog tests build seam, engine and dialog in that order, so the dialog is destroyed before
// the engine it refers to. Notices are shared by the whole process, so the tests that count them
// rely on the clearing around each test.
class AboutDlgTest : public QObject {
    Q_OBJECT
private slots:
    void init() { ClearNotices(); }
    void cleanup() { ClearNotices(); }

    // ---- The tip and marquee sequence, tick by tick ----

    void tipsComeEvery61TicksInTheirOrder() {
        CAboutTicker t;
        QCOMPARE(t.Tip(), std::string(CAboutTicker::InitialTip()));
        for (int i = 0; i < 60; ++i) QVERIFY(!t.Tick().tip);
        QVERIFY(t.Tick().tip);  // tick 61: 3.05 seconds
        QCOMPARE(t.Tip(), CAboutTicker::Tips()[0]);
        QVERIFY(QString::fromStdString(t.Tip()).contains(QString::fromStdString("> " + WebSiteShown() + " <")));
        std::vector<std::string> seen{t.Tip()};
        // 61 * 18 = 1098 further ticks bring 18 more tips, which makes 19 with the one already
        // stored. That is one full round of 18 and the first tip of the next.
        for (int tick = 0; tick < 61 * 18; ++tick)
            if (t.Tick().tip) seen.push_back(t.Tip());
        QCOMPARE(seen.size(), std::size_t{19});
        for (std::size_t i = 0; i < 18; ++i) QCOMPARE(seen[i], CAboutTicker::Tips()[i]);
        QCOMPARE(seen[17], std::string(" "));         // the 18th is a blank
        QCOMPARE(seen[18], CAboutTicker::Tips()[0]);  // and the list starts again
        QCOMPARE(CAboutTicker::Tips()[11],
                 std::string("Over 13 MB compressed fun to 1/3 of original size!"));
        QCOMPARE(CAboutTicker::Tips()[12],
                 std::string("Carefully checked for \"near duplicate\" cookies."));
    }

    void marqueeWaitsErasesAndTypesTheNextSlogan() {
        // The tick counts below all rest on this length: a slogan of another size would shift the
        // erasing and typing phases.
        for (const std::string& s : CAboutTicker::Slogans()) QCOMPARE(s.size(), std::size_t{70});
        CAboutTicker t;
        const std::string caption = CAboutTicker::InitialMarquee();
        // 71 ticks of the template's caption (about 3.5 seconds).
        for (int i = 0; i < 71; ++i) {
            QVERIFY(!t.Tick().marquee);
            QCOMPARE(t.Marquee(), caption);
        }
        // 66 ticks erasing from the right: 69 characters of slogan 0 down to 4.
        std::vector<std::size_t> lengths;
        // 69 down to 4 characters is 66 steps. The phase is read before each tick, so the last
        // waiting tick must already have switched to Erasing, just as the last erasing tick
        // switches to Typing.
        for (int i = 0; i < 66; ++i) {
            QCOMPARE(t.MarqueePhase(), CAboutTicker::Phase::Erasing);
            QVERIFY(t.Tick().marquee);
            lengths.push_back(t.Marquee().size());
            QCOMPARE(t.Marquee(), CAboutTicker::Slogans()[0].substr(0, lengths.back()));
        }
        QCOMPARE(lengths.front(), std::size_t{69});
        QCOMPARE(lengths.back(), std::size_t{4});
        QCOMPARE(t.MarqueePhase(), CAboutTicker::Phase::Typing);
        // 71 ticks typing slogan 1 from the left, then it waits again.
        const std::string& next = CAboutTicker::Slogans()[1];
        for (int i = 0; i < 71; ++i) {
            t.Tick();
            const std::string shown = t.Marquee();
            // Four characters survive the erasing, so the expected length never falls below 4:
            // ticks i = 0, 1 and 2 all expect characters 1 to 3 of the new slogan. From i = 68 on
            // the length stays at 70. The first character is left out of the comparisons.
            const std::size_t typed = std::min<std::size_t>(static_cast<std::size_t>(i) + 2, 70);
            if (i < 70)
                QCOMPARE(shown.substr(1), next.substr(1, std::max<std::size_t>(typed, 4) - 1));
        }
        QCOMPARE(t.Marquee().substr(1), next.substr(1));
        QCOMPARE(t.MarqueePhase(), CAboutTicker::Phase::Waiting);
        // A whole cycle is 208 ticks; the slogans follow 0, 1, 2, 0.
        std::vector<std::string> typed;
        // 71 waiting, 66 erasing and 71 typing ticks make 208. Slogan 1 is on show when this loop
        // starts, so the three cycles finish typing 2, 0 and 1. The change from Typing to Waiting
        // marks each finished slogan.
        for (int i = 0; i < 3 * 208; ++i) {
            const auto before = t.MarqueePhase();
            t.Tick();
            if (before == CAboutTicker::Phase::Typing &&
                t.MarqueePhase() == CAboutTicker::Phase::Waiting)
                typed.push_back(t.Marquee().substr(1));
        }
        QCOMPARE(typed, (std::vector<std::string>{CAboutTicker::Slogans()[2].substr(1),
                                                  CAboutTicker::Slogans()[0].substr(1),
                                                  CAboutTicker::Slogans()[1].substr(1)}));
    }

    // ---- The dialog ----

    void showsBannerVersionLinksAndThanks() {
        test::ScriptedSeam seam;
        CCookieEngine engine(seam.seam());
        CAboutDlg dlg(engine);
        QCOMPARE(dlg.windowTitle(), QString("About Quiplark..."));
        QCOMPARE(dlg.objectName(), QString("IDD_ABOUT"));
        // Building the dialog must start nothing: the timer and the notice both come with the
        // first show.
        QVERIFY(!dlg.TimerRunning());
        QCOMPARE(CPopupText::OpenCount(), 0);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.TimerRunning());

        auto* banner = dlg.findChild<QLabel*>("IDB_BANNER");
        QVERIFY(banner);
        QCOMPARE(banner->pixmap().size(), QSize(300, 92));
        QCOMPARE(Text(&dlg, "IDC_ABOUT_VERSION"),
                 QString("Version 2.60 (build 181) - Windows Family"));
        QCOMPARE(Text(&dlg, "IDC_ABOUT_MARQUEE"), QString(CAboutTicker::InitialMarquee()));
        QCOMPARE(Text(&dlg, "IDC_ABOUT_TIP"), QString(CAboutTicker::InitialTip()));
        QCOMPARE(Text(&dlg, "IDC_ABOUT_MOTTO"), QString("Humor wants to be free !"));
        QCOMPARE(dlg.findChild<QPushButton*>("IDOK")->text(), QString("&OK"));

        const struct {
            const char* name;
            QString caption, target;
        } links[] = {{"IDC_ABOUT_MAIL1", kContactMail1, QString("mailto:") + kContactMail1},
                     {"IDC_ABOUT_MAIL2", kContactMail2, QString("mailto:") + kContactMail2},
                     {"IDC_ABOUT_WEB", "www.nookware.example/quiplark", kProductWebSite}};
        for (const auto& l : links) {
            auto* link = dlg.findChild<CLinkText*>(l.name);
            QVERIFY2(link, l.name);
            QCOMPARE(link->text(), l.caption);
            QCOMPARE(link->Target(), l.target);
            QCOMPARE(link->toolTip(), l.target);
            QCOMPARE(link->LinkColour(), QColor(0, 0, 238));
            QCOMPARE(link->VisitedColour(), QColor(0, 0, 128));
            QVERIFY(OpenableTarget(link->Target()));
        }

        // The thank-you notice: 160 by 100, 8 seconds.
        QCOMPARE(CPopupText::OpenCount(), 1);
        const auto notices = Notices();
        QCOMPARE(notices.size(), std::size_t{1});
        QCOMPARE(notices[0]->Text(), QString("Thank you so much\nfor sending many happy\nemails to "
                                             "us!\nEnjoy Quiplark and Smile!"));
        QCOMPARE(notices[0]->DisplayTimeMs(), 8000u);
        QCOMPARE(notices[0]->Right() - notices[0]->Left(), 160);
    }

    // The web site has one address: the one the About link opens, its caption and the first
    // tip show, and every made-by line of a signature names, as text and as link target.
    void oneWebAddressForTheLinkAndTheSignatures() {
        test::ScriptedSeam scripted;
        CCookieEngine engine(scripted.seam());
        CAboutDlg dlg(engine);
        auto* web = dlg.findChild<CLinkText*>("IDC_ABOUT_WEB");
        QVERIFY(web);
        // The expected texts are built from the link's own target, so the test fails if the
        // caption, the tip or a signature line stops agreeing with it.
        const std::string site = web->Target().toStdString();
        QVERIFY(OpenableTarget(web->Target()));
        QVERIFY(site.find(web->text().toStdString()) != std::string::npos);
        QVERIFY(CAboutTicker::Tips()[0].find(web->text().toStdString()) != std::string::npos);
        QCOMPARE(MadeByLine(), "(Get Witty Auto-Generated Signatures from " + site + ")\r\n");
        QCOMPARE(MadeByHtmlLine(), "(Get Witty Auto-Generated Signatures from <A HREF=\"" + site +
                                       "\">" + site + "</A>)\r\n");
    }

    void ticksChangeTheLinesButNotTheDialogSize() {
        test::ScriptedSeam seam;
        CCookieEngine engine(seam.seam());
        CAboutDlg dlg(engine);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QSize size = dlg.size();
        QStringList marquees, tips;
        // 634 ticks hold ten tips, at 61, 122 and so on up to 610. The dialog's own timer may have
        // ticked while the window was being exposed; up to 36 such ticks do no harm, as an
        // eleventh tip needs 671 in all.
        for (int i = 0; i < 208 * 3 + 10; ++i) {
            dlg.Tick();
            const QString m = Text(&dlg, "IDC_ABOUT_MARQUEE"), tip = Text(&dlg, "IDC_ABOUT_TIP");
            if (marquees.isEmpty() || marquees.back() != m) marquees << m;
            if (tips.isEmpty() || tips.back() != tip) tips << tip;
            QCOMPARE(QString::fromStdString(dlg.Ticker().Marquee()), m);
        }
        // Runs pending layout work first, since a resize caused by a longer line could otherwise
        // come after the comparison.
        QApplication::processEvents();
        QCOMPARE(dlg.size(), size);
        // Erasing gives only 3 * 66 = 198 changes, so passing 300 needs the typing steps to reach
        // the label too.
        QVERIFY(marquees.size() > 300);
        QCOMPARE(tips.size(), 1 + 10);  // the caption, then a tip every 61 ticks
        QCOMPARE(tips[1], QString::fromStdString(CAboutTicker::Tips()[0]));
    }

    void theTimerRunsWhileOpenAndStopsWhenTheDialogCloses() {
        test::ScriptedSeam seam;
        CCookieEngine engine(seam.seam());
        // On the heap, so the test can delete the dialog itself and then look at the notice left
        // behind.
        QPointer<CAboutDlg> dlg = new CAboutDlg(engine);
        QString tipShown;
        // OK as soon as the first tip has come: its own timer has ticked 61 times by then.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, dlg, [&] {
            const QString tip = Text(dlg, "IDC_ABOUT_TIP");
            if (tip == CAboutTicker::InitialTip()) return;
            tipShown = tip;
            // Stopped before the click, so that no later timeout presses OK a second time.
            watch.stop();
            QTest::mouseClick(dlg->findChild<QPushButton*>("IDOK"), Qt::LeftButton);
        });
        watch.start(20);
        // Rejecting makes exec return something other than Accepted, so a tip that never comes
        // fails the test. With the dialog as context, the pending call is dropped when the dialog
        // is deleted, before the captured variable goes out of scope.
        QTimer::singleShot(20000, dlg, [&] { dlg->reject(); });  // never hangs
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(dlg->exec(), int(QDialog::Accepted));
        // With ticks of 50 ms this is 61 * 50 * 9 / 10 = 2745 ms, against a nominal 3050.
        QVERIFY(clock.elapsed() >=
                61 * CAboutDlg::kTickMs * 9 / 10);  // coarse timers may be early by 5 %
        QCOMPARE(tipShown, QString::fromStdString(CAboutTicker::Tips()[0]));
        // The index is already one past the tip on show, which is Tips()[0].
        QCOMPARE(dlg->Ticker().TipIndex(), 1);
        QVERIFY(!dlg->TimerRunning());
        const QString marquee = Text(dlg, "IDC_ABOUT_MARQUEE");
        QTest::qWait(300);
        QCOMPARE(Text(dlg, "IDC_ABOUT_MARQUEE"), marquee);  // nothing moves once closed
        delete dlg;
        // The notice lives on by itself after the dialog has gone.
        QCOMPARE(CPopupText::OpenCount(), 1);
    }

    void twoDialogsInARowShowTwoNoticesSideBySide() {
        test::ScriptedSeam seam;
        CCookieEngine engine(seam.seam());
        for (int i = 0; i < 2; ++i) {
            CAboutDlg dlg(engine);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            dlg.accept();
        }
        const auto notices = Notices();
        QCOMPARE(notices.size(), std::size_t{2});
        // The absolute difference is taken because Notices() promises no order: either notice may
        // be the one further right.
        QCOMPARE(qAbs(notices[0]->Right() - notices[1]->Right()), 10);
    }

    void showingAgainGreetsOnce() {
        test::ScriptedSeam seam;
        CCookieEngine engine(seam.seam());
        CAboutDlg dlg(engine);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.hide();
        // Hiding must stop the timer and showing must start it again, while the notice belongs to
        // the first show only.
        QVERIFY(!dlg.TimerRunning());
        dlg.show();
        QVERIFY(dlg.TimerRunning());
        QCOMPARE(CPopupText::OpenCount(), 1);
    }
};

}  // namespace qp

// Supplies a main that creates the QApplication the widgets need and runs the private slots as
// tests. The moc file is included below because the Q_OBJECT class is declared in this source
// file.
QTEST_MAIN(qp::AboutDlgTest)
#include "AboutDlgTest.moc"
