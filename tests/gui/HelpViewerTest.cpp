// SPDX-License-Identifier: MIT
#include "gui/controls/HelpViewer.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include "core/platform/FileSystem.h"
#include "gui/controls/Help.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

// Two help pages that link to each other.
struct Pages {
    Pages() {
        ::mkdir(dir.file("help").c_str(), 0755);
        dir.write(
            "help/index.html",
            "<html><head><title>Start page</title></head><body><h1>Start</h1>"
            "<p>Read <a href=\"second.html#part\">the second page</a> next.</p></body></html>");
        dir.write("help/second.html",
                  "<html><head><title>Second page</title></head><body><h1>Second</h1>"
                  "<p id=\"part\">Back to <a href=\"index.html\">the start</a>.</p></body></html>");
    }
    QUrl Url(const char* page) const {
        return QUrl::fromLocalFile(QString::fromStdString(dir.file(page)));
    }
    test::TempDir dir;
};

QAbstractButton* Button(QWidget* viewer, const char* name) {
    auto* b = viewer->findChild<QAbstractButton*>(name);
    if (!b) qWarning("no button %s", name);
    return b;
}

// Clicks the link whose text is `text`, as the user does.
void ClickLink(CHelpViewer* viewer, const QString& text) {
    QTextBrowser* page = viewer->Browser();
    QTextCursor found = page->document()->find(text);
    QVERIFY2(!found.isNull(), qPrintable(text));
    QTextCursor inside(page->document());
    inside.setPosition(found.selectionStart() + 2);
    const QPoint at = page->cursorRect(inside).center();
    QTest::mouseClick(page->viewport(), Qt::LeftButton, {}, at);
}

QString File(const QUrl& url) {
    return QFileInfo(url.toLocalFile()).fileName();
}

// A fake xdg-mime that prints `answer` and ends with `status`.
void FakeXdgMime(const test::TempDir& bin, const std::string& answer, int status) {
    bin.write("xdg-mime",
              "#!/bin/sh\necho '" + answer + "'\nexit " + std::to_string(status) + "\n");
    ::chmod(bin.file("xdg-mime").c_str(), 0755);
}

}  // namespace

class HelpViewerTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        SetHelpBrowser({});
        if (CHelpViewer* v = OpenHelpViewer()) delete v;
    }

    void linksBackForwardAndHome() {
        Pages pages;
        CHelpViewer viewer(pages.Url("help/index.html"));
        viewer.setAttribute(Qt::WA_DeleteOnClose, false);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QAbstractButton* back = Button(&viewer, "IDC_HELP_BACK");
        QAbstractButton* forward = Button(&viewer, "IDC_HELP_FORWARD");
        QAbstractButton* home = Button(&viewer, "IDC_HELP_HOME");
        QCOMPARE(viewer.windowTitle(), QString("Start page"));
        QVERIFY(!back->isEnabled());
        QVERIFY(!forward->isEnabled());

        ClickLink(&viewer, "the second page");
        QTRY_COMPARE(File(viewer.Source()), QString("second.html"));
        QCOMPARE(viewer.Source().fragment(), QString("part"));
        QCOMPARE(viewer.windowTitle(), QString("Second page"));
        QVERIFY(back->isEnabled());
        QVERIFY(!forward->isEnabled());

        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(File(viewer.Source()), QString("index.html"));
        QVERIFY(!back->isEnabled());
        QVERIFY(forward->isEnabled());
        QTest::keyClick(&viewer, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(File(viewer.Source()), QString("second.html"));

        ClickLink(&viewer, "the start");
        QTRY_COMPARE(File(viewer.Source()), QString("index.html"));
        ClickLink(&viewer, "the second page");
        QTRY_COMPARE(File(viewer.Source()), QString("second.html"));
        QTest::mouseClick(home, Qt::LeftButton);
        QCOMPARE(File(viewer.Source()), QString("index.html"));
        QCOMPARE(viewer.windowTitle(), QString("Start page"));
        QTest::keyClick(&viewer, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(File(viewer.Source()), QString("second.html"));

        QTest::keyClick(&viewer, Qt::Key_Escape);
        QVERIFY(!viewer.isVisible());
    }

    // Help goes to the web browser when one takes the page; otherwise the program shows the
    // pages itself. Only a page that is not there gives the message.
    void openHelpFindsAWayToShowThePages_data() {
        QTest::addColumn<bool>("pagesThere");
        QTest::addColumn<bool>("browserTakes");
        QTest::addColumn<bool>("viewer");
        QTest::addColumn<bool>("message");
        QTest::newRow("a browser takes them") << true << true << false << false;
        QTest::newRow("no browser") << true << false << true << false;
        QTest::newRow("pages missing") << false << true << false << true;
    }
    void openHelpFindsAWayToShowThePages() {
        QFETCH(bool, pagesThere);
        QFETCH(bool, browserTakes);
        QFETCH(bool, viewer);
        QFETCH(bool, message);
        Pages pages;
        if (!pagesThere) fs::Remove(pages.dir.file("help/index.html"));
        std::vector<QUrl> asked;
        SetHelpBrowser([&](const QUrl& page) {
            asked.push_back(page);
            return browserTakes;
        });
        test::ScriptedMessages messages;
        OpenHelp(pages.dir.path(), messages);
        QCOMPARE(messages.Saw("Could not find the help file."), message);
        QCOMPARE(asked.size(), std::size_t(pagesThere ? 1 : 0));
        if (pagesThere) QCOMPARE(asked.front(), pages.Url("help/index.html"));
        QCOMPARE(OpenHelpViewer() != nullptr, viewer);
        if (!viewer) return;
        CHelpViewer* shown = OpenHelpViewer();
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->Source(), pages.Url("help/index.html"));
        // Asked again: the same window, back at the first page.
        ClickLink(shown, "the second page");
        QTRY_COMPARE(File(shown->Source()), QString("second.html"));
        OpenHelp(pages.dir.path(), messages);
        QCOMPARE(OpenHelpViewer(), shown);
        QCOMPARE(File(shown->Source()), QString("index.html"));
        QVERIFY(messages.shown.empty());
    }

    // F1 in a modal dialog (the Composer): the help window belongs to it, so it can be used
    // while the dialog is up.
    void helpFromAModalDialogCanBeUsed() {
        Pages pages;
        SetHelpBrowser([](const QUrl&) { return false; });
        test::ScriptedMessages messages;
        QString followed;
        {
            QDialog dialog;
            QWidget* owner = nullptr;
            QTimer::singleShot(0, &dialog, [&] {
                OpenHelp(pages.dir.path(), messages);
                CHelpViewer* viewer = OpenHelpViewer();
                if (viewer && QTest::qWaitForWindowExposed(viewer)) {
                    owner = viewer->parentWidget();
                    QTextBrowser* page = viewer->Browser();
                    QTextCursor found = page->document()->find("the second page");
                    QTextCursor inside(page->document());
                    inside.setPosition(found.selectionStart() + 2);
                    QTest::mouseClick(page->viewport(), Qt::LeftButton, {},
                                      page->cursorRect(inside).center());
                    QTest::qWait(50);
                    followed = File(viewer->Source());
                }
                dialog.accept();
            });
            dialog.exec();
            QCOMPARE(owner, &dialog);
            QCOMPARE(followed, QString("second.html"));
        }
        QVERIFY(!OpenHelpViewer());  // gone with its dialog
    }

    // What xdg-mime says decides whether a browser is there to take the page.
    void htmlHandlerFollowsXdgMime_data() {
        QTest::addColumn<QString>("answer");  // "-": no xdg-mime at all
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("registered");  // 1 yes, 0 no, -1 unknown
        QTest::newRow("installed browser") << "browser.desktop" << 0 << 1;
        QTest::newRow("installed browser, system folder") << "system-browser.desktop" << 0 << 1;
        QTest::newRow("named but not installed") << "ghost.desktop" << 0 << 0;
        QTest::newRow("nothing named") << "" << 0 << 0;
        QTest::newRow("xdg-mime fails") << "browser.desktop" << 4 << 0;
        QTest::newRow("no xdg-mime") << "-" << 0 << -1;
    }
    void htmlHandlerFollowsXdgMime() {
        QFETCH(QString, answer);
        QFETCH(int, status);
        QFETCH(int, registered);
        test::TempDir bin, data;
        ::mkdir(data.file("home").c_str(), 0755);
        ::mkdir(data.file("home/applications").c_str(), 0755);
        ::mkdir(data.file("system").c_str(), 0755);
        ::mkdir(data.file("system/applications").c_str(), 0755);
        data.write("home/applications/browser.desktop",
                   "[Desktop Entry]\nType=Application\nExec=browser %u\n");
        data.write("system/applications/system-browser.desktop",
                   "[Desktop Entry]\nType=Application\nExec=b %u\n");
        if (answer != "-") FakeXdgMime(bin, answer.toStdString(), status);
        const QByteArray path = qgetenv("PATH"), home = qgetenv("XDG_DATA_HOME"),
                         dirs = qgetenv("XDG_DATA_DIRS");
        qputenv("PATH", QByteArray::fromStdString(bin.path()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.file("home")));
        qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(data.file("system")));
        const std::optional<bool> found = HtmlHandlerRegistered();
        const bool takenWithout =
            registered == 0 && !OpenInWebBrowser(QUrl("file:///nowhere/index.html"));
        qputenv("PATH", path);
        qputenv("XDG_DATA_HOME", home);
        qputenv("XDG_DATA_DIRS", dirs);
        QCOMPARE(found.has_value() ? int(*found) : -1, registered);
        if (registered == 0) QVERIFY(takenWithout);  // no program for HTML: openUrl is not tried
    }
};

}  // namespace qp

QTEST_MAIN(qp::HelpViewerTest)
#include "HelpViewerTest.moc"
