// SPDX-License-Identifier: MIT
// The Upgrade Found dialog with version files good and bad: what it shows, that its links
// open web and ftp targets only (though the same control opens mail elsewhere), their
// colours, and that a short file shows nothing.

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "gui/controls/LinkText.h"
#include "gui/controls/Pictures.h"
#include "res/resource.h"
#include "gui/controls/ControlFont.h"
#include "gui/update/UpgradeDlg.h"

using qp::CLinkText;
using qp::CUpgradeDlg;

namespace {

// Builds CUpgradeDlg straight from version text held in memory and checks it through its child
// widgets, which are found by resource names used as object names. Clicks are real mouse events
// sent to the links. What they open travels through QDesktopServices to one shared recorder,
// opened_, which is registered once for the whole run and emptied before each test function and
// data row. A version text is seven lines that each end in LF: version numbers, title,
// description, then a caption and a target for each of the two links.
const char kVersionFile[] =
    "1 2 7 0\n"
    "Quiplark 2.70\n"
    "Quiplark 2.70 is here: a faster search, two new skins and a hundred new cookies.\r\n"
    "Download Quiplark 2.70\n"
    "http://www.nookware.example/quiplark/download.html\n"
    "What is new in 2.70\n"
    "https://www.nookware.example/quiplark/news.html\n";

std::string WithLinks(const std::string& target1, const std::string& target2,
                      const std::string& caption1 = "first") {
    return "1 2 7 0\n\nnews\n" + caption1 + "\n" + target1 + "\nsecond\n" + target2 + "\n";
}

}  // namespace

// Records the addresses the desktop was asked to open, instead of starting a browser.
class Opened : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by the name "open" given in initTestCase, so it has to stay an
    // invokable slot that takes a QUrl. A rename here must be made there too, as the compiler does
    // not check the string.
    void open(const QUrl& url) { urls << url; }
};

class UpgradeDlgTest : public QObject {
    Q_OBJECT
    Opened opened_;

    // findChild needs both the type and the object name to match. The warning puts the missing
    // name in the test log, and the result is then null.
    static CLinkText* Link(QWidget* dlg, const char* name) {
        auto* l = dlg->findChild<CLinkText*>(name);
        if (!l) qWarning("no link %s", name);
        return l;
    }
    static QColor TextColour(QWidget* w) { return w->palette().color(QPalette::WindowText); }
    static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

private slots:
    void initTestCase() {
        qp::MakeControlFont();
        // Every scheme a link could name is caught here, so a test that opens one wrongly
        // shows up in the list instead of starting a program.
        for (const char* scheme : {"http", "https", "ftp", "file", "mailto", "javascript", "smb"})
            QDesktopServices::setUrlHandler(scheme, &opened_, "open");
    }
    // Takes back every scheme that initTestCase registered, so the two lists must stay the same.
    void cleanupTestCase() {
        for (const char* scheme : {"http", "https", "ftp", "file", "mailto", "javascript", "smb"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // QtTest runs this before every test function and every data row, so the counts of opened
    // addresses start from zero each time.
    void init() { opened_.urls.clear(); }

    void showsBannerDescriptionAndLinks() {
        CUpgradeDlg dlg(nullptr, kVersionFile);
        QVERIFY(dlg.Showable());
        QCOMPARE(dlg.objectName(), QString("IDD_UPGRADE"));
        QCOMPARE(dlg.windowTitle(), QString("Quiplark Upgrade Found..."));
        auto* banner = dlg.findChild<QLabel*>("IDB_BANNER");
        QVERIFY(banner);
        QCOMPARE(banner->pixmap().size(), QSize(300, 92));
        // QImage's comparison also takes the pixel format into account, so both sides are brought
        // to RGB32 first. Otherwise equal pictures could differ merely by how they are stored.
        QCOMPARE(banner->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
                 qp::LoadPicture(qp::res::IDB_BANNER).convertToFormat(QImage::Format_RGB32));
        auto* group = dlg.findChild<QGroupBox*>("IDC_UPGRADE_GROUP");
        QVERIFY(group);
        QCOMPARE(group->title(), QString(" Upgrade Available "));
        auto* text = dlg.findChild<QLabel*>("IDC_UPGRADE_TEXT");
        QVERIFY(text);
        QCOMPARE(text->text(), QString("Quiplark 2.70 is here: a faster search, two new skins and "
                                       "a hundred new cookies."));
        QVERIFY(text->wordWrap());
        CLinkText* l1 = Link(&dlg, "IDC_UPGRADE_LINK1");
        CLinkText* l2 = Link(&dlg, "IDC_UPGRADE_LINK2");
        QCOMPARE(l1->text(), QString("Download Quiplark 2.70"));
        QCOMPARE(l1->Target(), QString("http://www.nookware.example/quiplark/download.html"));
        QCOMPARE(l2->text(), QString("What is new in 2.70"));
        QCOMPARE(l2->Target(), QString("https://www.nookware.example/quiplark/news.html"));
        // The tooltip shows the target, not the caption.
        QVERIFY(l1->toolTip().contains("http://www.nookware.example/quiplark/download.html"));
        QVERIFY(!l1->toolTip().contains("Download"));
        QVERIFY(l1->font().underline());
        QCOMPARE(TextColour(l1), QColor(0, 0, 238));
        QCOMPARE(TextColour(l2), QColor(0, 0, 238));
        QCOMPARE(l1->cursor().shape(), Qt::PointingHandCursor);
        // No buttons: the close box and Escape end it.
        QVERIFY(dlg.findChildren<QAbstractButton*>().isEmpty());

        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Each link is fitted to its caption and centred in the dialog.
        QCOMPARE(l1->width(), QFontMetrics(l1->font()).horizontalAdvance(l1->text()));
        // geometry() is in the coordinates of the link's parent, so half the group's width is the
        // right middle only while that parent is the group or starts at the same left edge. The 2
        // pixels allow for halving odd widths.
        QVERIFY(qAbs(l1->geometry().center().x() - group->width() / 2) <= 2);
        QVERIFY(qAbs(l2->geometry().center().x() - group->width() / 2) <= 2);
        QVERIFY(l1->geometry().bottom() < l2->geometry().top());
        // Only with QUIPLARK_SHOTS set is a picture saved, into the folder it names. This comes
        // before Escape, while the dialog is still up.
        if (const QByteArray shots = qgetenv("QUIPLARK_SHOTS"); !shots.isEmpty())
            dlg.grab().save(QString::fromLocal8Bit(shots) + "/upgrade-dialog.png");
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
    }

    void clickOpensWebTargetsAndTurnsVisited() {
        CUpgradeDlg dlg(nullptr, WithLinks("http://a.example/get", "ftp://b.example/pub/q.tgz"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        CLinkText* l1 = Link(&dlg, "IDC_UPGRADE_LINK1");
        CLinkText* l2 = Link(&dlg, "IDC_UPGRADE_LINK2");
        Click(l1);
        QCOMPARE(opened_.urls, QList<QUrl>{QUrl("http://a.example/get")});
        QVERIFY(l1->Visited());
        QCOMPARE(TextColour(l1), QColor(0, 0, 128));
        QCOMPARE(TextColour(l2), QColor(0, 0, 238));
        Click(l1);  // stays visited
        QVERIFY(l1->Visited());
        Click(l2);
        // Two clicks on the first link and one on the second make 3: a visited link opens its
        // target again.
        QCOMPARE(opened_.urls.size(), 3);
        QCOMPARE(opened_.urls.last(), QUrl("ftp://b.example/pub/q.tgz"));
        // A press that ends outside the link is no click.
        opened_.urls.clear();
        QTest::mousePress(l2, Qt::LeftButton, {}, l2->rect().center());
        // The point is relative to l2, so (-20, -20) lies above and to the left of it.
        QTest::mouseRelease(l2, Qt::LeftButton, {}, QPoint(-20, -20));
        QVERIFY(opened_.urls.isEmpty());
    }

    void otherTargetsAreNeverOpened_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("mail") << "mailto:someone@example.org";
        QTest::newRow("script") << "javascript:alert(1)";
        QTest::newRow("program") << "/usr/bin/xterm";
        QTest::newRow("share") << "smb://server/share";
        // Apart from the blank this is a web address that would open, so the row shows that the
        // target is not trimmed first.
        QTest::newRow("leading blank") << " http://a.example/";
        QTest::newRow("empty") << "";
    }
    void otherTargetsAreNeverOpened() {
        QFETCH(QString, target);
        CUpgradeDlg dlg(nullptr, WithLinks(target.toStdString(), target.toStdString()));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        CLinkText* l1 = Link(&dlg, "IDC_UPGRADE_LINK1");
        // The spy must exist before the click, since it records only what is emitted after its
        // creation. It watches l1 alone, so one signal is expected although both links are
        // clicked. A refused target still emits Opened, with false. For "/usr/bin/xterm", which
        // has no scheme and so reaches no handler, this false is what tells.
        QSignalSpy tried(l1, &CLinkText::Opened);
        Click(l1);
        Click(Link(&dlg, "IDC_UPGRADE_LINK2"));
        QVERIFY(opened_.urls.isEmpty());
        QCOMPARE(tried.size(), 1);
        QCOMPARE(tried.at(0).at(0).toBool(), false);
        QVERIFY(!l1->Visited());
        QCOMPARE(TextColour(l1), QColor(0, 0, 238));
    }

    void markupInTheReplyIsShownAsWritten() {
        CUpgradeDlg dlg(nullptr,
                        "1 2 7 0\n\n<b>bold</b> & <img src=x>\n<a href='file:///'>x</a>\n"
                        "http://a/<b>\ns\nhttp://b/\n");
        auto* text = dlg.findChild<QLabel*>("IDC_UPGRADE_TEXT");
        QCOMPARE(text->textFormat(), Qt::PlainText);
        QCOMPARE(text->text(), QString("<b>bold</b> & <img src=x>"));
        CLinkText* l1 = Link(&dlg, "IDC_UPGRADE_LINK1");
        QCOMPARE(l1->textFormat(), Qt::PlainText);
        QCOMPARE(l1->text(), QString("<a href='file:///'>x</a>"));
        QVERIFY(l1->toolTip().contains("http://a/&lt;b&gt;"));
    }

    void fewerThanSevenLinesShowNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("six lines") << "1 2 7 0\na\nb\nc\nd\ne\n";
        // Six LFs only: the "f" after the last one does not count as a seventh line, as it would
        // in a plain split.
        QTest::newRow("line 7 without its LF") << "1 2 7 0\na\nb\nc\nd\ne\nf";
        QTest::newRow("empty") << "";
    }
    void fewerThanSevenLinesShowNothing() {
        QFETCH(QString, text);
        CUpgradeDlg dlg(nullptr, text.toStdString());
        QVERIFY(!dlg.Showable());
        bool sawDialog = false;
        QTimer::singleShot(200, [&] {
            if (QApplication::activeModalWidget()) {
                sawDialog = true;
                QApplication::activeModalWidget()->close();
            }
        });
        QElapsedTimer t;
        t.start();
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        // exec has to come back by itself, sooner than the 200 ms after which the timer would look
        // for a modal window.
        QVERIFY(t.elapsed() < 200);
        QVERIFY(!sawDialog);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(Link(&dlg, "IDC_UPGRADE_LINK1")->text(), QString("file1"));
        QCOMPARE(Link(&dlg, "IDC_UPGRADE_LINK2")->text(), QString("file2"));
    }

    // The first text is not valid UTF-8, as \xef is followed by a plain "v", so its bytes are read
    // as Windows-1252: \xef is ï, \xe9 is é and \x80 is the euro sign, which ISO 8859-1 does not
    // have there. The second is valid UTF-8, so \xc3\xaf becomes one ï and not two characters.
    // When changing these strings, mind that a hex escape swallows any hex digits that follow it.
    void textBytesAreWindows1252OrUtf8() {
        CUpgradeDlg latin(nullptr,
                          "1 2 7 0\n\nNa\xefve caf\xe9 \x80 5\n1\nhttp://a/\n2\nhttp://b/\n");
        QCOMPARE(latin.findChild<QLabel*>("IDC_UPGRADE_TEXT")->text(),
                 QString::fromUtf8("Na\xc3\xafve caf\xc3\xa9 \xe2\x82\xac 5"));
        CUpgradeDlg utf8(nullptr, "1 2 7 0\n\nNa\xc3\xafve\n1\nhttp://a/\n2\nhttp://b/\n");
        QCOMPARE(utf8.findChild<QLabel*>("IDC_UPGRADE_TEXT")->text(),
                 QString::fromUtf8("Na\xc3\xafve"));
    }
};

// Makes the main function with a QApplication, which widgets need. The Q_OBJECT classes are
// defined in this .cpp, so moc's output for them has to be included after them.
QTEST_MAIN(UpgradeDlgTest)
#include "UpgradeDlgTest.moc"
