// SPDX-License-Identifier: MIT
// The progress dialog as an operation and a user meet it: the percentage text, Stop and the
// close box, Escape, the owner window disabled and enabled again, events let through in
// SetPos, and a fresh Stop flag at every opening.

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QThread>
#include <QtTest>

#include "gui/controls/IconButton.h"
#include "core/engine/CookieEngine.h"
#include "gui/engine/ProgressDlg.h"

using qp::CIconButton;
using qp::CProgressDlg;

namespace {

QLabel* Percent(CProgressDlg& d) {
    return d.findChild<QLabel*>(QStringLiteral("IDC_PERCENT"));
}
CIconButton* Stop(CProgressDlg& d) {
    return d.findChild<CIconButton*>(QStringLiteral("IDC_STOP"));
}

// A click as the window system would deliver it: queued, not yet handled.
void PostClick(QWidget* w) {
    const QPointF at = QPointF(w->rect().center());
    const QPointF global = QPointF(w->mapToGlobal(w->rect().center()));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// A click on Stop as the user makes it, through the window system: a disabled or blocked
// window would not get it.
void ClickStop(CProgressDlg& d) {
    QTest::mouseClick(d.windowHandle(), Qt::LeftButton, {},
                      Stop(d)->mapTo(&d, Stop(d)->rect().center()));
}

// What a widget last put on the screen: the label's text or the bar's value at its last
// paint. The bar repaints at once when its value changes, so the text must too.
class PaintRecorder : public QObject {
public:
    QString text;
    int value = -1;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (auto* label = qobject_cast<QLabel*>(watched)) text = label->text();
            if (auto* bar = qobject_cast<QProgressBar*>(watched)) value = bar->value();
        }
        return false;
    }
};

// Counts what reaches the screen: title changes of the window, paints of its bar and text.
class UpdateCounter : public QObject {
public:
    int titles = 0, paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowTitleChange && qobject_cast<CProgressDlg*>(watched))
            ++titles;
        if (event->type() == QEvent::Paint &&
            (qobject_cast<QLabel*>(watched) || qobject_cast<QProgressBar*>(watched)))
            ++paints;
        return false;
    }
    void Watch(CProgressDlg& d) {
        d.installEventFilter(this);
        Percent(d)->installEventFilter(this);
        d.findChild<QProgressBar*>(QStringLiteral("IDC_PROGRESS_BAR"))->installEventFilter(this);
    }
};

std::string HitTitle(int hits) {
    return "Searching the whole archive 1/1 (" + std::to_string(hits) + " found)...";
}

// Lets the pump interval pass without handling events, as a busy operation would.
void Busy() {
    QThread::msleep(CProgressDlg::kPumpIntervalMs + 5);
}

}  // namespace

class ProgressDlgTest : public QObject {
    Q_OBJECT
private:
    QWidget* owner_ = nullptr;

private slots:
    void init() {
        owner_ = new QWidget;
        owner_->resize(400, 300);
        owner_->show();
        QVERIFY(QTest::qWaitForWindowExposed(owner_));
    }
    void cleanup() {
        CProgressDlg::SetMainWindow(nullptr);
        CProgressDlg::SetControlFont(std::nullopt);
        delete owner_;
    }

    void percentageText_data() {
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("upper");
        QTest::addColumn<QString>("text");
        QTest::newRow("42") << 42 << 0 << 100 << "42 %";
        QTest::newRow("full") << 100 << 0 << 100 << "100 %";
        QTest::newRow("above the range") << 120 << 0 << 100 << "20 %";
        QTest::newRow("twice the range") << 200 << 0 << 100 << "0 %";
        QTest::newRow("start") << 0 << 0 << 100 << "0 %";
        QTest::newRow("other range") << 150 << 100 << 200 << "50 %";
        QTest::newRow("rounds down") << 2 << 0 << 3 << "66 %";
        QTest::newRow("huge range, no overflow") << 2000000000 << 0 << 2100000000 << "95 %";
        QTest::newRow("empty range") << 5 << 7 << 7 << "0 %";
    }
    void percentageText() {
        QFETCH(int, pos);
        QFETCH(int, lower);
        QFETCH(int, upper);
        QFETCH(QString, text);
        QCOMPARE(CProgressDlg::PercentText(pos, lower, upper), text);
    }

    void showsPositionsAsTheUserSeesThem() {
        CProgressDlg d(owner_);
        QCOMPARE(Percent(d)->text(), QStringLiteral(" 0 %"));
        d.Open(qp::kProgressTitle);
        QVERIFY(d.isVisible());
        QCOMPARE(d.windowTitle(), QString::fromLatin1(qp::kProgressTitle));
        QCOMPARE(Percent(d)->text(), QStringLiteral("0 %"));
        d.SetRange(0, 100);
        d.SetPos(42);
        QCOMPARE(Percent(d)->text(), QStringLiteral("42 %"));
        auto* bar = d.findChild<QProgressBar*>(QStringLiteral("IDC_PROGRESS_BAR"));
        QCOMPARE(bar->value(), 42);
        d.SetPos(120);
        QCOMPARE(Percent(d)->text(), QStringLiteral("20 %"));
        QCOMPARE(bar->value(), 100);
        d.SetStep(5);
        d.SetPos(95);
        d.StepIt();
        QCOMPARE(d.Pos(), 100);
        QCOMPARE(Percent(d)->text(), QStringLiteral("100 %"));
        d.SetTitle(qp::kChecksumTitle);
        QCOMPARE(d.windowTitle(), QString::fromLatin1(qp::kChecksumTitle));
        // Its Stop button is the icon button with the stop picture.
        QVERIFY(Stop(d)->HasPicture());
        QCOMPARE(Stop(d)->text(), QStringLiteral("&Stop"));
        // A window of its own, so it gets a task bar button.
        QCOMPARE(d.windowType(), Qt::Window);
        d.Close();
        QVERIFY(!d.isVisible());
    }

    // An operation that sets a position and then works without letting events through
    // (Update Info sets 50 % and rewrites the file) must not leave the text behind the bar.
    void textOnScreenFollowsTheBarWithoutTheEventLoop() {
        CProgressDlg d(owner_);
        d.Open(qp::kProgressTitle);
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto* bar = d.findChild<QProgressBar*>(QStringLiteral("IDC_PROGRESS_BAR"));
        PaintRecorder painted;
        Percent(d)->installEventFilter(&painted);
        bar->installEventFilter(&painted);
        d.SetRange(0, 100);
        // Right after the opening's pump, and later ones inside the pump interval.
        const int positions[] = {50, 75, 100};
        for (const int pos : positions) {
            d.SetPos(pos);
            QCOMPARE(painted.value, pos);
            QCOMPARE(painted.text, CProgressDlg::PercentText(pos, 0, 100));
        }
        d.Close();
    }

    // A Find All sets the title for every hit: the window shows about 30 changes a second,
    // never one per hit, and the latest title, bar and text once their turn has come.
    void aFloodOfChangesIsShownAboutThirtyTimesASecond() {
        std::int64_t now = 0;
        CProgressDlg d(owner_);
        d.SetClock([&now] { return now; });
        d.Open(qp::kProgressTitle);
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        UpdateCounter counted;
        counted.Watch(d);
        // One second of ten hits a millisecond, the bar moving all the while.
        int hits = 0;
        for (; now < 1000; ++now) {
            for (int i = 0; i < 10; ++i) {
                d.SetTitle(HitTitle(++hits));
                d.SetPos(hits / 100);
            }
        }
        QVERIFY2(counted.titles <= CProgressDlg::kUpdatesPerSecond + CProgressDlg::kUpdateBurst + 1,
                 qPrintable(QString::number(counted.titles)));
        QVERIFY(counted.titles >= CProgressDlg::kUpdatesPerSecond - 1);
        QVERIFY(counted.paints <= 2 * (CProgressDlg::kUpdatesPerSecond + CProgressDlg::kUpdateBurst + 1));
        // The operation reads back what it set, shown or not.
        QCOMPARE(d.Title(), QString::fromStdString(HitTitle(hits)));
        QCOMPARE(d.Pos(), hits / 100);
        // Once its turn has come the latest state is shown: by the next call ...
        now += 100;
        d.SetPos(hits / 100);
        QCOMPARE(d.windowTitle(), QString::fromStdString(HitTitle(hits)));
        QCOMPARE(Percent(d)->text(), QStringLiteral("100 %"));
        // ... or, when the operation calls no more, when events are let through.
        d.SetTitle(HitTitle(++hits));
        d.SetTitle(HitTitle(++hits));
        now += 100;
        QTRY_COMPARE(d.windowTitle(), QString::fromStdString(HitTitle(hits)));
        d.Close();
    }

    // The same on the real clock, with a click on Stop waiting: it gets through, and the
    // window was not changed for every hit meanwhile.
    void stopGetsThroughAFloodOfTitles() {
        CProgressDlg d(owner_);
        d.Open(qp::kProgressTitle);
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        UpdateCounter counted;
        counted.Watch(d);
        PostClick(Stop(d));
        QElapsedTimer clock;
        clock.start();
        int hits = 0;
        while (!d.Stopped() && clock.elapsed() < 2000) {
            for (int i = 0; i < 50; ++i) d.SetTitle(HitTitle(++hits));
            d.SetPos(hits % 100);
        }
        QVERIFY(d.Stopped());
        const double seconds = clock.elapsed() / 1000.0;
        QVERIFY2(counted.titles <= CProgressDlg::kUpdateBurst + 1 +
                                       static_cast<int>(seconds * CProgressDlg::kUpdatesPerSecond + 1),
                 qPrintable(QString("%1 titles for %2 hits in %3 s")
                                .arg(counted.titles)
                                .arg(hits)
                                .arg(seconds)));
        d.Close();
    }

    void ownerIsDisabledWhileOpenAndEnabledAfterwards() {
        CProgressDlg d(owner_);
        d.Open("");
        QVERIFY(!owner_->isEnabled());
        QCOMPARE(d.OwnerWindow(), owner_);
        QVERIFY(d.isEnabled());
        QVERIFY(Stop(d)->isEnabled());
        d.Close();
        QVERIFY(owner_->isEnabled());

        // An owner that was already disabled stays so: the dialog did not disable it.
        owner_->setEnabled(false);
        d.Open("");
        QVERIFY(d.isEnabled());
        d.Close();
        QVERIFY(!owner_->isEnabled());
        owner_->setEnabled(true);

        // Destroying an open dialog closes it first.
        {
            CProgressDlg gone(owner_);
            gone.Open("");
            QVERIFY(!owner_->isEnabled());
        }
        QVERIFY(owner_->isEnabled());
    }

    void stopSetsTheFlagUntilTheNextOpening() {
        CProgressDlg d(owner_);
        d.Open("");
        QVERIFY(!d.Stopped());
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        ClickStop(d);
        QVERIFY(d.Stopped());
        // The dialog stays until the operation closes it.
        QVERIFY(d.isVisible());
        d.SetPos(10);
        QVERIFY(d.Stopped());
        d.Close();
        // The aborted run leaves the owner usable and the flag readable.
        QVERIFY(owner_->isEnabled());
        QVERIFY(d.Stopped());
        d.Open("");
        QVERIFY(!d.Stopped());
        for (int p = 0; p <= 100; p += 10) d.SetPos(p);
        QVERIFY(!d.Stopped());
        d.Close();
    }

    void closeBoxActsAsStopAndEscapeDoesNothing() {
        CProgressDlg d(owner_);
        d.Open("");
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QTest::keyClick(&d, Qt::Key_Escape);
        QTest::keyClick(&d, Qt::Key_Return);
        QVERIFY(d.isVisible());
        QVERIFY(!d.Stopped());

        QVERIFY(!d.close());  // the close box asks the window to close
        QVERIFY(d.isVisible());
        QVERIFY(d.Stopped());
        d.Close();
        QVERIFY(owner_->isEnabled());
    }

    void setPosLetsAPendingClickOnStopThrough() {
        CProgressDlg d(owner_);
        d.Open("");
        PostClick(Stop(d));
        QVERIFY(!d.Stopped());
        Busy();
        d.SetPos(1);
        QVERIFY(d.Stopped());
        d.Close();

        // Reporting progress faster than the pump interval still lets the click through
        // within the interval.
        d.Open("");
        PostClick(Stop(d));
        QElapsedTimer clock;
        clock.start();
        for (int p = 0; !d.Stopped() && clock.elapsed() < 1000; ++p) d.SetPos(p % 100);
        QVERIFY(d.Stopped());
        QVERIFY(clock.elapsed() < 200);
        d.Close();
    }

    void withoutOwnerTheRunningModalDialogIsDisabledAndStopStillWorks() {
        CProgressDlg::SetMainWindow(owner_);
        QDialog modal(owner_);
        modal.setWindowModality(Qt::ApplicationModal);
        modal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&modal));
        QCOMPARE(QApplication::activeModalWidget(), &modal);

        CProgressDlg d;
        d.Open("");
        QCOMPARE(d.OwnerWindow(), &modal);
        QVERIFY(!modal.isEnabled());
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        ClickStop(d);
        QVERIFY(d.Stopped());
        d.Close();
        QVERIFY(modal.isEnabled());
        modal.hide();

        // With no modal dialog it is the main window.
        d.Open("");
        QCOMPARE(d.OwnerWindow(), owner_);
        QVERIFY(!owner_->isEnabled());
        d.Close();
        QVERIFY(owner_->isEnabled());
    }

    void ownerGoneWhileOpenIsNoCrash() {
        auto* owner = new QWidget;
        owner->show();
        auto* d = new CProgressDlg(owner);
        d->Open("");
        delete d;  // closes first
        delete owner;

        auto* owner2 = new QWidget;
        owner2->show();
        CProgressDlg d2(owner2);
        d2.Open("");
        d2.Close();
        delete owner2;  // the closed dialog is no child of it
        d2.Open("");
        d2.Close();
    }

    void controlFontIsAppliedAtOpening() {
        QFont big = QApplication::font();
        big.setPixelSize(22);
        CProgressDlg::SetControlFont(big);
        CProgressDlg d(owner_);
        d.Open("");
        QCOMPARE(Stop(d)->font().pixelSize(), 22);
        QCOMPARE(Percent(d)->font().pixelSize(), 22);
        // The dialog grows with its font.
        const QSize bigSize = d.size();
        d.Close();
        CProgressDlg::SetControlFont(std::nullopt);
        d.Open("");
        QCOMPARE(Stop(d)->font(), QApplication::font());
        QVERIFY(d.width() < bigSize.width());
        d.Close();
    }
};

QTEST_MAIN(ProgressDlgTest)
#include "ProgressDlgTest.moc"
