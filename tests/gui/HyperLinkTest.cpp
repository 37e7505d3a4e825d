// SPDX-License-Identifier: MIT
#include "gui/controls/LinkText.h"

#include <QDesktopServices>
#include <QDialog>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

namespace qp {

// Stands in for the desktop's browser and mailer: records every address handed to it.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Grows in call order, one entry per call of open(), so a test can check both how often an
    // address was handed over and which one it was.
    QList<QUrl> opened;
public slots:
    // QDesktopServices invokes this slot by its name, "open", so renaming it, changing its QUrl
    // parameter or taking it out of the slots section breaks the registration in initTestCase()
    // without a compile error.
    void open(const QUrl& url) { opened << url; }
};

// Clicks real link controls and checks what reaches the desktop. The handlers set up once in
// initTestCase() divert the opened addresses into catcher_, and init() empties it before each test
// and each data row. The tests can therefore compare its size with 0, 1 or 2 directly, whatever
// ran before.
class HyperLinkTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test. Only these four schemes are diverted to catcher_; for
    // other targets the tests also look at the returned bool or the argument of Opened, since an
    // empty catcher_ alone says nothing about them.
    void initTestCase() {
        for (const char* scheme : {"http", "https", "ftp", "mailto"})
            QDesktopServices::setUrlHandler(scheme, &catcher_, "open");
    }
    // The handlers are global to the process and point at a member of this object, so they are
    // removed before the object goes away. The list of schemes has to match the one in
    // initTestCase().
    void cleanupTestCase() {
        for (const char* scheme : {"http", "https", "ftp", "mailto"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // QtTest calls this before every test function and again before every row of a data-driven
    // one.
    void init() { catcher_.opened.clear(); }

    // The expected rectangles belong to the first fit in the test, the one that shrinks the
    // control. Each row names the edge or centre that must stay put on either axis.
    void fitKeepsTheAlignedEdge_data() {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QRect>("fitted");
        // The control is (100, 50, 200, 40), its centre (200, 70); the text 60 by 16.
        QTest::newRow("left, top") << int(Qt::AlignLeft | Qt::AlignTop) << QRect(100, 50, 60, 16);
        // The centre (200, 70) is kept: 200 - 60 / 2 = 170 across and 70 - 16 / 2 = 62 down.
        QTest::newRow("centred both ways") << int(Qt::AlignCenter) << QRect(170, 62, 60, 16);
        // The right edge stays at 100 + 200, so the text starts at 300 - 60 = 240.
        QTest::newRow("right, vertically centred")
            << int(Qt::AlignRight | Qt::AlignVCenter) << QRect(240, 62, 60, 16);
        QTest::newRow("centred, top")
            << int(Qt::AlignHCenter | Qt::AlignTop) << QRect(170, 50, 60, 16);
        // Bottom alignment is not honoured: keeping the lower edge would give y = 50 + 40 - 16 =
        // 74, but 50 is expected, the same as for top.
        QTest::newRow("left, bottom keeps the top")
            << int(Qt::AlignLeft | Qt::AlignBottom) << QRect(100, 50, 60, 16);
    }
    void fitKeepsTheAlignedEdge() {
        QFETCH(int, alignment);
        QFETCH(QRect, fitted);
        QCOMPARE(FitRectToText(QRect(100, 50, 200, 40), QSize(60, 16), Qt::Alignment(alignment)),
                 fitted);
        // Growing works the same way: a text wider than the control.
        const QRect grown =
            FitRectToText(QRect(100, 50, 20, 10), QSize(60, 16), Qt::Alignment(alignment));
        // Only the size is compared here, because the positions in the rows were worked out for
        // the 200 by 40 control and not for this 20 by 10 one.
        QCOMPARE(grown.size(), QSize(60, 16));
    }

    // Each row is a target and whether it may open. A scheme from the accepted list is not enough:
    // the web and mail rows without a host or an address are refused too.
    void onlyWebAndMailTargetsOpen_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://www.nookware.example/quiplark/" << true;
        QTest::newRow("http") << "http://nookware.example" << true;
        QTest::newRow("ftp") << "ftp://ftp.nookware.example/pub/" << true;
        QTest::newRow("mailto") << "mailto:quiplark@nookware.example" << true;
        // Schemes are case-insensitive, and QUrl stores them in lower case, so this row has to
        // behave like the "https" one.
        QTest::newRow("upper-case scheme") << "HTTPS://nookware.example" << true;
        QTest::newRow("a file") << "file:///etc/passwd" << false;
        QTest::newRow("a plain path") << "/usr/bin/xterm" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        // A bare host name is refused and not completed to a web address, although it is a common
        // form for a caption.
        QTest::newRow("no scheme") << "www.nookware.example" << false;
        QTest::newRow("web without host") << "http://" << false;
        QTest::newRow("mailto without address") << "mailto:" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("another program's scheme") << "ssh://nookware.example" << false;
    }
    // Asks the same question three ways: the predicate, the result of the static OpenTarget(), and
    // what actually arrived in catcher_. All three must agree, so a target can't be reported as
    // refused and still be handed on.
    void onlyWebAndMailTargetsOpen() {
        QFETCH(QString, target);
        QFETCH(bool, opens);
        QCOMPARE(OpenableTarget(target), opens);
        QCOMPARE(CLinkText::OpenTarget(target), opens);
        QCOMPARE(catcher_.opened.size(), opens ? 1 : 0);
    }

    // Follows one link through its life: its look before a click, the first click that turns it
    // visited, a second click, and two gestures that must not open anything.
    void clickOpensAndTurnsVisited() {
        QDialog dialog;
        CLinkText link("quiplark@nookware.example", &dialog);
        link.TakeOver();
        link.SetTarget("mailto:quiplark@nookware.example");
        // The second colour is the one for a visited link; the palette check after the first click
        // expects exactly this (0, 0, 128).
        link.SetColours(CLinkText::kLinkColour, QColor(0, 0, 128));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(link.toolTip(),
                 QString("mailto:quiplark@nookware.example"));  // the target, not the caption
        QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(link.font().underline());
        QCOMPARE(link.TextColour(), QColor(0, 0, 238));
        QCOMPARE(link.palette().color(QPalette::WindowText), QColor(0, 0, 238));
        QVERIFY(!link.autoFillBackground());

        // The spy has to exist before the first click, since it records only signals emitted after
        // its construction.
        QSignalSpy opened(&link, &CLinkText::Opened);
        QTest::mouseClick(&link, Qt::LeftButton, {}, link.rect().center());
        QCOMPARE(catcher_.opened, QList<QUrl>{QUrl("mailto:quiplark@nookware.example")});
        QVERIFY(link.Visited());
        QCOMPARE(link.palette().color(QPalette::WindowText), QColor(0, 0, 128));
        // A visited link still opens. The flag stays set and Opened is emitted again, which makes
        // two signals and two entries in catcher_.
        QTest::mouseClick(&link, Qt::LeftButton, {}, link.rect().center());
        QVERIFY(link.Visited());
        QCOMPARE(opened.size(), 2);

        // A press that leaves the link before it is let go is no click.
        QTest::mousePress(&link, Qt::LeftButton, {}, link.rect().center());
        // The release point lies 20 pixels right of and below the link's corner, so it is outside
        // whatever size the text has. The count stays at the 2 left by the earlier clicks.
        QTest::mouseRelease(&link, Qt::LeftButton, {}, link.rect().bottomRight() + QPoint(20, 20));
        QCOMPARE(catcher_.opened.size(), 2);
        // Nor is another button.
        QTest::mouseClick(&link, Qt::RightButton, {}, link.rect().center());
        QCOMPARE(catcher_.opened.size(), 2);
    }

    void captionIsTheTargetWhenNoneIsSet() {
        QDialog dialog;
        CLinkText link("https://www.nookware.example/quiplark/", &dialog);
        link.TakeOver();
        // SetTarget() is not called in this test, so after TakeOver() the caption itself serves as
        // target, as tooltip and as the address that opens.
        QCOMPARE(link.Target(), QString("https://www.nookware.example/quiplark/"));
        QCOMPARE(link.toolTip(), link.Target());
        dialog.show();
        QTest::mouseClick(&link, Qt::LeftButton, {}, link.rect().center());
        QCOMPARE(catcher_.opened, QList<QUrl>{QUrl("https://www.nookware.example/quiplark/")});
    }

    void failedOpenLeavesTheLinkColour() {
        QDialog dialog;
        CLinkText link("Local file", &dialog);
        link.TakeOver();
        link.SetTarget("file:///etc/passwd");
        // Marked visited by hand first, so that the check after the click proves that a failed
        // open takes the mark back and doesn't merely leave it unset.
        link.SetVisited(true);
        dialog.show();
        QSignalSpy opened(&link, &CLinkText::Opened);
        QTest::mouseClick(&link, Qt::LeftButton, {}, link.rect().center());
        QCOMPARE(opened.size(), 1);
        // First emission, first argument: the bool that tells whether the target was opened. The
        // signal comes for a failed attempt too.
        QCOMPARE(opened.at(0).at(0).toBool(), false);
        QVERIFY(!link.Visited());
        QCOMPARE(link.palette().color(QPalette::WindowText), QColor(0, 0, 238));
        QVERIFY(catcher_.opened.isEmpty());
    }

    // A filter takes kinds of target away; one that lets everything through adds none.
    void filterOnlyNarrowsWhatOpens_data() {
        // "web" and "all" are just keys, from which the test picks one of two filter functions.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("opens");
        QTest::newRow("web only: https") << "web"
                                         << "https://nookware.example/" << true;
        // The "web" filter rejects mailto: and nothing else, so ftp passes it and the control's
        // own rule accepts it as well.
        QTest::newRow("web only: ftp") << "web"
                                       << "ftp://ftp.nookware.example/" << true;
        QTest::newRow("web only: mailto") << "web"
                                          << "mailto:quiplark@nookware.example" << false;
        QTest::newRow("web only: file") << "web"
                                        << "file:///etc/passwd" << false;
        QTest::newRow("anything: mailto") << "all"
                                          << "mailto:quiplark@nookware.example" << true;
        // The filter answers true here, yet the target stays shut because the control's own rule
        // must also agree.
        QTest::newRow("anything: file") << "all"
                                        << "file:///etc/passwd" << false;
        QTest::newRow("anything: script") << "all"
                                          << "javascript:alert(1)" << false;
    }
    void filterOnlyNarrowsWhatOpens() {
        QFETCH(QString, filter);
        QFETCH(QString, target);
        QFETCH(bool, opens);
        QDialog dialog;
        CLinkText link("Quiplark", &dialog);
        link.TakeOver();
        link.SetTarget(target);
        if (filter == "web")
            link.SetTargetFilter([](const QString& t) { return !t.startsWith("mailto:"); });
        else
            link.SetTargetFilter([](const QString&) { return true; });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // MayOpen() only answers the question. The click below then has to give the same answer in
        // catcher_, in the signal's argument and in the visited flag.
        QCOMPARE(link.MayOpen(target), opens);
        QSignalSpy tried(&link, &CLinkText::Opened);
        QTest::mouseClick(&link, Qt::LeftButton, {}, link.rect().center());
        QCOMPARE(catcher_.opened.size(), opens ? 1 : 0);
        // One click gives one signal even when the filter or the rule refuses the target.
        QCOMPARE(tried.size(), 1);
        QCOMPARE(tried.at(0).at(0).toBool(), opens);
        QCOMPARE(link.Visited(), opens);
        // An empty filter is the control's own rule again.
        link.SetTargetFilter({});
        // The row "web only: mailto" shows the change: MayOpen() was false under the filter and
        // must be true now, as OpenableTarget() accepts that address.
        QCOMPARE(link.MayOpen(target), OpenableTarget(target));
    }

    void tooltipShowsMarkupAsWritten() {
        QDialog dialog;
        CLinkText link("Quiplark", &dialog);
        link.TakeOver();
        link.SetTarget("https://nookware.example/<b>x</b>");
        // Qt renders a tooltip that looks like markup as rich text, which would hide the tags and
        // make the x bold. The escaped form must be in there; contains() leaves room for text
        // around it.
        QVERIFY(link.toolTip().contains("https://nookware.example/&lt;b&gt;x&lt;/b&gt;"));
        link.SetTarget("https://nookware.example/?a=1&b=2");
        // Without tags the target has to appear exactly as set. Escaping it regardless would show
        // &amp; in place of the ampersand.
        QCOMPARE(link.toolTip(), QString("https://nookware.example/?a=1&b=2"));
    }

    void controlIsFittedToItsText_data() {
        QTest::addColumn<int>("alignment");
        QTest::newRow("left") << int(Qt::AlignLeft | Qt::AlignTop);
        QTest::newRow("centred") << int(Qt::AlignCenter);
        QTest::newRow("right") << int(Qt::AlignRight | Qt::AlignVCenter);
    }
    void controlIsFittedToItsText() {
        QFETCH(int, alignment);
        QDialog dialog;
        dialog.resize(500, 200);
        CLinkText link("www.nookware.example", &dialog);
        link.setAlignment(Qt::Alignment(alignment));
        // Far wider and taller than the caption needs, so the fit has to shrink the control and
        // each alignment ends in a different place.
        const QRect before(50, 40, 400, 60);
        link.setGeometry(before);
        link.TakeOver();
        // Measured with the font the link has after TakeOver(), because that is the font the size
        // was fitted to.
        const QFontMetrics m(link.font());
        QCOMPARE(link.size(), QSize(m.horizontalAdvance(link.text()), m.height()));
        const QRect after = link.geometry();
        // AlignCenter contains both AlignHCenter and AlignVCenter, so the "centred" row takes the
        // first branch here and again in the vertical check. One pixel is allowed because an odd
        // remainder can't be split evenly: 400 - 133 leaves 267.
        if (alignment & Qt::AlignHCenter)
            QVERIFY(qAbs(after.center().x() - before.center().x()) <= 1);
        else if (alignment & Qt::AlignRight)
            QCOMPARE(after.right(), before.right());
        else
            QCOMPARE(after.left(), before.left());
        if (alignment & Qt::AlignVCenter)
            QVERIFY(qAbs(after.center().y() - before.center().y()) <= 1);
        else
            QCOMPARE(after.top(), before.top());

        // A new caption and target fit it again.
        link.setText("www.nookware.example/quiplark/cookies");
        link.SetTarget("https://www.nookware.example/quiplark/cookies");
        // The width is read after both calls, the caption and the target. The metrics taken
        // earlier still apply, since the font hasn't been changed.
        QCOMPARE(link.width(), m.horizontalAdvance(link.text()));
        QCOMPARE(link.toolTip(), QString("https://www.nookware.example/quiplark/cookies"));
    }

    // Checked straight after construction, without TakeOver(). With QLabel's default automatic
    // format, a caption holding tags would be rendered as markup.
    void captionIsPlainText() {
        CLinkText link("<b>bold</b>", nullptr);
        QCOMPARE(link.textFormat(), Qt::PlainText);
    }

private:
    // The registered handlers keep a pointer to this object, so it is a member that lasts for the
    // whole run and not a local of one test.
    UrlCatcher catcher_;
};

}  // namespace qp

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(qp::HyperLinkTest)
#include "HyperLinkTest.moc"
