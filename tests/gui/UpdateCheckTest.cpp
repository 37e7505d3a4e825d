// SPDX-License-Identifier: MIT
// The update check against a real HTTP server of the test's own (tests/update_server.py),
// on Qt Network: well-formed replies and hostile servers. Every case must end within the
// deadline with the right message and the right stored values, and the program's event
// loop must keep running meanwhile (a timer in the test keeps ticking and the window keeps
// painting).

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include "core/engine/CookieEngine.h"
#include "gui/platform/QtHttpTransport.h"
#include "core/settings/RegistryKey.h"
#include "core/settings/Settings.h"
#include "tests/support/TestSupport.h"
#include "gui/update/UpdateCheckRun.h"
#include "gui/update/UpgradeDlg.h"

using qp::UpdateCheckOutcome;
// Declared at global scope, as the macro requires, so that addColumn and QFETCH can carry the enum
// through the data table as a meta-type value.
Q_DECLARE_METATYPE(UpdateCheckOutcome)

namespace {

// The fake clock's time. It fits in 32 bits, so the stored DWORD can be compared with it without
// loss.
constexpr std::time_t kNow = 1'800'000'000;
constexpr int kTickMs = 50;
// A short deadline for the hostile servers keeps the suite quick; one case waits out the
// program's own.
constexpr int kTestDeadlineMs = 2500;
// Slack for a loaded machine: what "ends within the deadline" and "keeps ticking" allow.
constexpr int kSlackMs = 1500;
// Twenty missed ticks of 50 ms. This must stay well under kTestDeadlineMs, or a check that blocked
// the loop until its deadline would pass unnoticed.
constexpr int kMaxGapMs = 1000;

// A window that counts how often it was painted.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    // Paint events are delivered by the event loop, so the count stands still whenever the loop
    // does.
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::darkRed);
    }
};

// What one run of the check looked like from outside.
struct Run {
    UpdateCheckOutcome outcome{};
    qint64 elapsedMs = 0;
    // Includes the stretches before the first tick and after the last one.
    qint64 maxGapMs = 0;  // the longest time the event loop went without a tick
    int paints = 0;
    bool busySeen = false;
    // Stays empty when no modal dialog was seen, which some cases expect.
    QString dialog;  // objectName of a modal dialog that came up
    QString description, link1, link2;
    int deselects = 0;
};

}  // namespace

// The fixture starts one Python server for the whole run, and each case picks the server's
// behaviour by the address it asks for. Check() does the common work: it runs the real check over
// the real transport with scripted answers, and a timer watches from inside the event loop. The
// cases then compare the returned Run, the messages shown and the stored time.
class UpdateCheckTest : public QObject {
    Q_OBJECT

    QProcess server_;
    // Zero until initTestCase has read the number the server prints; Address() is of use only
    // after that.
    quint16 port_ = 0;
    // Holds both the request log and, through XDG_CONFIG_HOME, the configuration directory, so a
    // run leaves the user's own alone.
    qp::test::TempDir config_;
    QString log_;

    // The mode becomes the first part of the path: "drip" asks for
    // /drip/quiplark/AutoUpdate/AutoUpdateID.txt. One server can thus play every part.
    QString Address(const QString& mode) const {
        return QString("http://127.0.0.1:%1/%2/quiplark/AutoUpdate/AutoUpdateID.txt")
            .arg(port_)
            .arg(mode);
    }

    // Runs the check once with the update address `address` and the message answers
    // `answers` (the first goes to "go on line?").
    Run Check(qp::CCookieEngine& engine, qp::test::ScriptedMessages& messages,
              const QString& address, std::chrono::milliseconds deadline,
              std::deque<qp::MsgResult> answers = {}) {
        engine.settings.UpdateAddress = address.toStdString();
        messages.answers = std::move(answers);
        PaintCounter window;
        window.resize(200, 80);
        window.show();
        // The window must be on screen before counting starts, since a hidden window gets no paint
        // events. A failure only warns here; the cases that wait for the deadline check the paint
        // count themselves.
        if (!QTest::qWaitForWindowExposed(&window)) qWarning("test window not exposed");
        // Drops the paints that came from showing the window, leaving those made while the check
        // runs.
        window.paints = 0;

        Run r;
        QElapsedTimer clock;
        // Zero is the moment the clock starts, so the first gap is measured from the start of the
        // check.
        qint64 lastTick = 0;
        QTimer tick;
        // The timer lives in the same thread as the check, so it fires only if the check lets
        // events through while it waits. The lambda holds references to r, clock and lastTick;
        // they are declared before the timer and so outlive it.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 t = clock.elapsed();
            r.maxGapMs = std::max(r.maxGapMs, t - lastTick);
            lastTick = t;
            // Latched, because the flag is down again by the time the check returns.
            r.busySeen = r.busySeen || engine.flags.busy;
            // Only asks for a repaint; the paint itself comes in a later pass of the event loop,
            // which is what makes the count evidence that the loop runs.
            window.update();
            // Nobody is there to press a button, so the tick that finds a modal dialog notes its
            // name and label texts and then closes it. The texts have to be read first.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                r.dialog = modal->objectName();
                if (auto* d = modal->findChild<QLabel*>("IDC_UPGRADE_TEXT"))
                    r.description = d->text();
                if (auto* l = modal->findChild<QLabel*>("IDC_UPGRADE_LINK1")) r.link1 = l->text();
                if (auto* l = modal->findChild<QLabel*>("IDC_UPGRADE_LINK2")) r.link2 = l->text();
                modal->close();
            }
        });
        qp::QtHttpTransport transport;
        qp::CRegistryKey store;
        // Started before the timer, since the tick handler reads the clock.
        clock.start();
        tick.start(kTickMs);
        r.outcome = qp::RunStartupUpdateCheck(
            engine, store, transport, &window, [&r] { ++r.deselects; }, deadline);
        r.elapsedMs = clock.elapsed();
        // Counts the time since the last tick. Without this a check that blocked throughout would
        // show no gap at all: with no tick in 2500 ms, lastTick is still 0 and the gap becomes
        // 2500, over the limit of 1000.
        r.maxGapMs = std::max(r.maxGapMs, r.elapsedMs - lastTick);
        r.paints = window.paints;
        return r;
    }

    // Gives nullopt when the key cannot be opened or the value cannot be read, so a missing value
    // is told apart from a stored 0.
    static std::optional<std::uint32_t> StoredTime() {
        qp::CRegistryKey key;
        std::optional<std::uint32_t> r;
        if (key.Open(qp::RegistryRoot::CurrentUser, qp::kSettingsSubkey, false) != qp::kStoreOk)
            return r;
        std::uint32_t v = 0;
        if (key.ReadDword(qp::kTimestampUpdatesCheckValue, v) == qp::kStoreOk) r = v;
        return r;
    }
    // Writes 0 rather than removing the value; the failing cases then expect to find exactly that
    // 0 untouched.
    static void ClearStoredTime() {
        qp::CRegistryKey key;
        key.Open(qp::RegistryRoot::CurrentUser, qp::kSettingsSubkey, false);
        key.WriteDword(qp::kTimestampUpdatesCheckValue, 0);
        key.Close();
    }

    // Keeps the order in which the messages were shown, so one comparison checks their wording,
    // number and order.
    static std::vector<std::string> Texts(const qp::test::ScriptedMessages& m) {
        std::vector<std::string> t;
        for (const auto& s : m.shown) t.push_back(s.text);
        return t;
    }

private slots:
    // Runs before the first init(), so the configuration directory is already redirected when
    // ClearStoredTime first writes. If a step fails here, Qt Test runs none of the cases.
    void initTestCase() {
        ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        log_ = QString::fromStdString(config_.file("requests.log"));
        const QString script =
            qEnvironmentVariable("QUIPLARK_SOURCE_DIR") + "/tests/update_server.py";
        QVERIFY2(QFile::exists(script), qPrintable(script));
        server_.start("python3", {script, "--log", log_});
        QVERIFY(server_.waitForStarted(5000));
        // The port is known only once the server has printed it, so the test waits for output and
        // not just for the process to start.
        QVERIFY(server_.waitForReadyRead(5000));
        // toUInt gives 0 for anything that is not a number, which the next check catches.
        port_ = static_cast<quint16>(server_.readLine().trimmed().toUInt());
        QVERIFY(port_ != 0);
    }
    void cleanupTestCase() {
        server_.kill();
        server_.waitForFinished(5000);
    }
    // Qt Test calls this before every data row too, so a row that expects kNow cannot pass on the
    // time an earlier row stored.
    void init() { ClearStoredTime(); }

    // The disable column matters only where the outcome is Failed, as only then is the second
    // question asked. The drip row shows that the deadline covers the whole exchange: a limit
    // restarted by each arriving byte would never end it.
    void replies_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<UpdateCheckOutcome>("outcome");
        QTest::addColumn<bool>("disable");  // the answer to "Disable future checks?"
        QTest::addColumn<bool>("waitsForDeadline");

        using O = UpdateCheckOutcome;
        QTest::newRow("newer release") << "newer" << O::UpgradeFound << false << false;
        QTest::newRow("our own release") << "same" << O::NoUpgrade << false << false;
        QTest::newRow("-1 as unsigned") << "minus1" << O::UpgradeFound << false << false;
        QTest::newRow("fewer than seven lines") << "short" << O::UpgradeFound << false << false;
        QTest::newRow("many pieces read whole") << "pieces" << O::UpgradeFound << false << false;
        QTest::newRow("accepts and never answers") << "silent" << O::Failed << false << true;
        QTest::newRow("drips a byte a second") << "drip" << O::Failed << true << true;
        QTest::newRow("closes at once") << "close" << O::Failed << false << false;
        QTest::newRow("404") << "notfound" << O::Failed << true << false;
        QTest::newRow("10 MB") << "huge" << O::NoUpgrade << false << false;
        QTest::newRow("binary junk") << "junk" << O::Failed << false << false;
        QTest::newRow("header without a blank line") << "noblank" << O::Failed << false << false;
    }
    void replies() {
        QFETCH(QString, mode);
        QFETCH(UpdateCheckOutcome, outcome);
        QFETCH(bool, disable);
        QFETCH(bool, waitsForDeadline);

        qp::test::ScriptedSeam seam;
        // Fixes the time, so a successful check must store exactly kNow.
        seam.clock.now = kNow;
        qp::CCookieEngine engine(seam.seam());
        engine.settings.CheckForUpdates = 1;
        const Run r =
            Check(engine, seam.messages, Address(mode), std::chrono::milliseconds(kTestDeadlineMs),
                  {qp::MsgResult::Yes, disable ? qp::MsgResult::Yes : qp::MsgResult::No});

        QCOMPARE(r.outcome, outcome);
        // At most 2500 + 1500 = 4000 ms.
        QVERIFY2(r.elapsedMs <= kTestDeadlineMs + kSlackMs,
                 qPrintable(QString::number(r.elapsedMs)));
        QVERIFY2(r.maxGapMs <= kMaxGapMs,
                 qPrintable(QString("the event loop stood still for %1 ms").arg(r.maxGapMs)));
        // The flag must be lowered on every way out, failures included.
        QVERIFY(!engine.flags.busy);
        const std::string ask = qp::kUpdateAskText;
        // The expected outcome can choose the branch because QCOMPARE above has already left the
        // function if the real one differs.
        switch (outcome) {
            case UpdateCheckOutcome::UpgradeFound:
                QCOMPARE(Texts(seam.messages), std::vector<std::string>{ask});
                QCOMPARE(StoredTime(), std::optional<std::uint32_t>(kNow));
                QCOMPARE(engine.settings.CheckForUpdates, std::uint8_t(1));
                // A reply cut short still counts as an upgrade and stores the time, but brings up
                // no dialog.
                if (mode == "short") {
                    QCOMPARE(r.dialog, QString());  // nothing to show
                } else {
                    QCOMPARE(r.dialog, QString("IDD_UPGRADE"));
                    QCOMPARE(r.description,
                             QString("Quiplark 2.70 is here: a faster search, two new skins and a "
                                     "hundred new cookies. Your settings and cookie files stay as "
                                     "they are."));
                    QCOMPARE(r.link1, QString("Download Quiplark 2.70"));
                    QCOMPARE(r.link2, QString("What is new in 2.70"));
                }
                break;
            case UpdateCheckOutcome::NoUpgrade:
                QCOMPARE(Texts(seam.messages), (std::vector<std::string>{ask, qp::kNoUpgradeText}));
                QCOMPARE(StoredTime(), std::optional<std::uint32_t>(kNow));
                QCOMPARE(r.dialog, QString());
                break;
            case UpdateCheckOutcome::Failed:
                QCOMPARE(Texts(seam.messages),
                         (std::vector<std::string>{ask, qp::kUpdateFailedText}));
                QCOMPARE(StoredTime(), std::optional<std::uint32_t>(0));  // asked again next time
                QCOMPARE(engine.settings.CheckForUpdates, std::uint8_t(disable ? 0 : 1));
                break;
            default:
                QFAIL("unexpected outcome");
        }
        if (waitsForDeadline) {
            // The lower bound of 2400 ms tells a real timeout from a failure that came early for
            // another reason.
            QVERIFY2(r.elapsedMs >= kTestDeadlineMs - 100,
                     qPrintable(QString::number(r.elapsedMs)));
            QVERIFY(r.busySeen);     // the main window's guarded commands keep still
            // About 50 ticks fit into the 2500 ms, so five paints leave ample room for a slow
            // machine.
            QVERIFY(r.paints >= 5);  // and the window keeps painting
        }
    }

    void requestOnTheWire() {
        // An empty log makes this case's request the first entry, which is the one cut out below
        // at the "----" mark.
        QFile::remove(log_);
        qp::test::ScriptedSeam seam;
        qp::CCookieEngine engine(seam.seam());
        engine.settings.UpdateContact = "tester@example.org";
        Check(engine, seam.messages, Address("same"), std::chrono::milliseconds(kTestDeadlineMs));
        QFile f(log_);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        const QByteArray request = all.left(all.indexOf("----\n"));
        // Splitting at the line feed leaves the carriage return on each line, hence the \r in the
        // comparisons.
        const QList<QByteArray> lines = request.split('\n');
        QCOMPARE(lines.size(), 9);  // eight lines ended by CR LF, then nothing
        const QString port = QString::number(port_);
        // The request line carries the whole address, not just the path.
        QCOMPARE(lines[0], QString("GET %1 HTTP/1.0\r").arg(Address("same")).toLatin1());
        QCOMPARE(lines[1], QString("Host: 127.0.0.1:%1\r").arg(port).toLatin1());
        QCOMPARE(lines[2], QByteArray("From: tester@example.org\r"));
        QCOMPARE(lines[3], QByteArray("Accept: */*\r"));
        // The date depends on the time, so only its form is checked: weekday, month, two-digit
        // day, time, year, as in "Thu Jan 01 00:00:00 1970".
        QVERIFY2(QRegularExpression("^Expires: (Sun|Mon|Tue|Wed|Thu|Fri|Sat) [A-Z][a-z]{2} \\d\\d "
                                    "\\d\\d:\\d\\d:\\d\\d \\d{4}\r$")
                     .match(QString::fromLatin1(lines[4]))
                     .hasMatch(),
                 lines[4].constData());
        QCOMPARE(lines[5], QByteArray("User-Agent: Quiplark\r"));
        QCOMPARE(lines[6], QByteArray("Connection: close\r"));
        QCOMPARE(lines[7], QByteArray("\r"));
    }

    void nobodyListensOrTheNameIsUnknown_data() {
        QTest::addColumn<QString>("address");
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        // Read before close(), after which the probe no longer reports a port. Letting the system
        // pick it avoids a fixed number that some other program might be using.
        const quint16 closed = probe.serverPort();
        probe.close();  // a port where nobody listens now
        QTest::newRow("stopped server")
            << QString("http://127.0.0.1:%1/AutoUpdateID.txt").arg(closed);
        // The .invalid domain is reserved and never resolves, so the lookup fails on any network.
        QTest::newRow("unknown name") << "http://quiplark-update.invalid/AutoUpdateID.txt";
        QTest::newRow("not http") << "https://127.0.0.1/AutoUpdateID.txt";
    }
    void nobodyListensOrTheNameIsUnknown() {
        QFETCH(QString, address);
        qp::test::ScriptedSeam seam;
        qp::CCookieEngine engine(seam.seam());
        const Run r =
            Check(engine, seam.messages, address, std::chrono::milliseconds(kTestDeadlineMs),
                  {qp::MsgResult::Yes, qp::MsgResult::No});
        QCOMPARE(r.outcome, UpdateCheckOutcome::Failed);
        // Only an upper bound: a refused connection may fail at once, while a name lookup may take
        // its time.
        QVERIFY(r.elapsedMs <= kTestDeadlineMs + kSlackMs);
        QCOMPARE(Texts(seam.messages),
                 (std::vector<std::string>{qp::kUpdateAskText, qp::kUpdateFailedText}));
        QCOMPARE(StoredTime(), std::optional<std::uint32_t>(0));
    }

    void theProgramsOwnDeadlineEndsASilentServer() {
        qp::test::ScriptedSeam seam;
        qp::CCookieEngine engine(seam.seam());
        const Run r = Check(engine, seam.messages, Address("silent"), qp::kWebGetDeadline,
                            {qp::MsgResult::Yes, qp::MsgResult::No});
        QCOMPARE(r.outcome, UpdateCheckOutcome::Failed);
        // The bare count is compared with milliseconds, so kWebGetDeadline has to stay in that
        // unit. As seconds it would still convert when passed to Check, but this comparison would
        // be wrong.
        const qint64 deadline = qp::kWebGetDeadline.count();
        QVERIFY2(r.elapsedMs >= deadline - 100 && r.elapsedMs <= deadline + kSlackMs,
                 qPrintable(QString::number(r.elapsedMs)));
        QVERIFY(r.maxGapMs <= kMaxGapMs);
        QCOMPARE(Texts(seam.messages),
                 (std::vector<std::string>{qp::kUpdateAskText, qp::kUpdateFailedText}));
    }

    // As in the program: the check runs inside the application's event loop, and the main
    // window ends (which quits that loop) while the check waits.
    void endingTheProgramWhileWaitingTellsNothing() {
        qp::test::ScriptedSeam seam;
        seam.clock.now = kNow;
        qp::CCookieEngine engine(seam.seam());
        Run r;
        // Preset to something other than the expected outcome, so the case cannot pass if the
        // check never runs.
        r.outcome = UpdateCheckOutcome::Disabled;
        QTimer::singleShot(
            0, [&] { r = Check(engine, seam.messages, Address("silent"), qp::kWebGetDeadline); });
        // Fires while the check is still waiting for the silent server, inside the callback of the
        // timer above.
        QTimer::singleShot(500, qApp, &QCoreApplication::quit);
        // Returns only after that callback has finished, so r is filled in by the time it is
        // compared.
        qApp->exec();
        QCOMPARE(r.outcome, UpdateCheckOutcome::Interrupted);
        QVERIFY(r.elapsedMs < 500 + kSlackMs);
        // Just the first question: an interrupted check reports no failure and does not offer to
        // disable future ones.
        QCOMPARE(Texts(seam.messages), std::vector<std::string>{qp::kUpdateAskText});
        // Still 0, as after a failure, so the interrupted check does not count as done.
        QCOMPARE(StoredTime(), std::optional<std::uint32_t>(0));
        QCOMPARE(engine.settings.CheckForUpdates, std::uint8_t(1));
        QVERIFY(!engine.flags.busy);
    }
};

// Creates the QApplication that the windows, timers and event loops above depend on.
QTEST_MAIN(UpdateCheckTest)
#include "UpdateCheckTest.moc"
