// SPDX-License-Identifier: MIT
#include "gui/controls/HelpViewer.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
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
    // The folder must exist before the pages are written into it. The link to the second page
    // carries an anchor, so the tests can see whether the fragment survives a click.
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

// The environment that names the user's language, set for one test and put back after.
struct Language {
    Language(const char* lcAll, const char* lang, const char* language) {
        env.Set("LC_ALL", lcAll);
        // LC_MESSAGES ranks between LC_ALL and LANG. A value inherited from the machine running
        // the tests would override the language chosen here, so it is cleared.
        env.Set("LC_MESSAGES", nullptr);
        env.Set("LANG", lang);
        env.Set("LANGUAGE", language);
    }
    test::ScopedEnv env;
};

// The path of `url` below the install folder `dir`, with its anchor: "help/de/index.html#keys".
QString Relative(const test::TempDir& dir, const QUrl& url) {
    // FindHelpPage answers with an empty URL when there is no page; it is kept as "" here, the
    // value that the "no such page" row expects.
    if (url.isEmpty()) return "";
    QString path = QDir(QString::fromStdString(dir.path())).relativeFilePath(url.toLocalFile());
    // toLocalFile() leaves the fragment out, so it is put back by hand.
    if (url.hasFragment()) path += "#" + url.fragment();
    return path;
}

// What a help page holds that links rely on: its anchors and where its links go.
struct PageLinks {
    // Kept as a set because each link and each translated page asks whether a given anchor is in
    // it.
    QSet<QString> ids;
    QStringList targets;  // relative links only: the web and mail are not ours
};

// Collects anchors and links by pattern, without a full HTML parser, so only attributes written
// with double quotes are found. A file that cannot be opened gives empty results, the same as a
// page without links.
PageLinks ReadLinks(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString html = QString::fromUtf8(f.readAll());
    PageLinks links;
    static const QRegularExpression id(R"re(\bid="([^"]+)")re"),
        target(R"re(\b(?:href|src)="([^"]*)")re");
    for (auto m = id.globalMatch(html); m.hasNext();) links.ids.insert(m.next().captured(1));
    for (auto m = target.globalMatch(html); m.hasNext();) {
        const QString t = m.next().captured(1);
        // A colon marks a target with a scheme, such as https: or mailto:. What remains can be
        // checked on disk.
        if (!t.contains(':')) links.targets << t;
    }
    return links;
}

// Warns with the name of the button that was not found and still returns null, so the log tells
// which one it was.
QAbstractButton* Button(QWidget* viewer, const char* name) {
    auto* b = viewer->findChild<QAbstractButton*>(name);
    if (!b) qWarning("no button %s", name);
    return b;
}

// Clicks the link whose text is `text`, as the user does.
void ClickLink(CHelpViewer* viewer, const QString& text) {
    QTextBrowser* page = viewer->Browser();
    // The search starts at the top of the document and takes the first match, so the text must not
    // occur earlier on the page outside the link.
    QTextCursor found = page->document()->find(text);
    QVERIFY2(!found.isNull(), qPrintable(text));
    QTextCursor inside(page->document());
    // Two characters into the match, the click lands well inside the link and not on its edge.
    inside.setPosition(found.selectionStart() + 2);
    // cursorRect() answers in the coordinates of the viewport, so the click has to be sent to the
    // viewport and not to the browser widget.
    const QPoint at = page->cursorRect(inside).center();
    QTest::mouseClick(page->viewport(), Qt::LeftButton, {}, at);
}

// Drops the folder and the fragment: ".../help/second.html#part" gives "second.html".
QString File(const QUrl& url) {
    return QFileInfo(url.toLocalFile()).fileName();
}

// A fake xdg-mime that prints `answer` and ends with `status`.
void FakeXdgMime(const test::TempDir& bin, const std::string& answer, int status) {
    // The script names its shell by full path and uses only what the shell has built in, so it
    // still runs when PATH holds nothing but its own folder. The answer stands in single quotes
    // and so must not contain one.
    bin.write("xdg-mime",
              "#!/bin/sh\necho '" + answer + "'\nexit " + std::to_string(status) + "\n");
    ::chmod(bin.file("xdg-mime").c_str(), 0755);
}

}  // namespace

// The tests reach the help code by two ways: some build a CHelpViewer directly, others call
// OpenHelp with a scripted browser and then ask OpenHelpViewer which window came up. The browser
// function and the open window are shared by the whole program, so cleanup() resets both between
// tests.
class HelpViewerTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this after each test and each data row, also after a failure. The scripted
    // browser refers to local variables of the finished test and must not stay installed; a window
    // left open would be taken up by the next OpenHelp.
    void cleanup() {
        SetHelpBrowser({});
        if (CHelpViewer* v = OpenHelpViewer()) delete v;
    }

    void linksBackForwardAndHome() {
        Pages pages;
        CHelpViewer viewer(pages.Url("help/index.html"));
        // This viewer lives on the stack. With delete-on-close set, the Escape at the end would
        // delete an object that was never allocated with new.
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
        // The click may be handled a little later, so this check is repeated until it holds or
        // times out.
        QTRY_COMPARE(File(viewer.Source()), QString("second.html"));
        QCOMPARE(viewer.Source().fragment(), QString("part"));
        QCOMPARE(viewer.windowTitle(), QString("Second page"));
        QVERIFY(back->isEnabled());
        QVERIFY(!forward->isEnabled());

        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(File(viewer.Source()), QString("index.html"));
        QVERIFY(!back->isEnabled());
        QVERIFY(forward->isEnabled());
        // Alt+Right and Alt+Left must do the same as the two buttons, so the keys are used for one
        // step in each direction.
        QTest::keyClick(&viewer, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(File(viewer.Source()), QString("second.html"));

        ClickLink(&viewer, "the start");
        QTRY_COMPARE(File(viewer.Source()), QString("index.html"));
        ClickLink(&viewer, "the second page");
        QTRY_COMPARE(File(viewer.Source()), QString("second.html"));
        // Home is one more step in the history, not a jump back through it: the visits are now
        // index, second, index, second, index. The Alt+Left below therefore leads to second.html.
        QTest::mouseClick(home, Qt::LeftButton);
        QCOMPARE(File(viewer.Source()), QString("index.html"));
        QCOMPARE(viewer.windowTitle(), QString("Start page"));
        QTest::keyClick(&viewer, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(File(viewer.Source()), QString("second.html"));

        QTest::keyClick(&viewer, Qt::Key_Escape);
        // Escape only hides the viewer here, so it can still be asked whether it is visible.
        QVERIFY(!viewer.isVisible());
    }

    // Help goes to the web browser when one takes the page; otherwise the program shows the
    // pages itself. Only a page that is not there gives the message.
    void openHelpFindsAWayToShowThePages_data() {
        // The first two columns set the scene and the last two hold the expected outcome. The
        // window and the message never come together, and with a browser that takes the page
        // neither appears.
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
        // Just the first page is removed; the help folder and the second page stay, so it is the
        // missing page itself that brings the message.
        if (!pagesThere) fs::Remove(pages.dir.file("help/index.html"));
        std::vector<QUrl> asked;
        // Notes each page offered and answers as the row demands. Returning false plays a system
        // in which no browser takes the page.
        SetHelpBrowser([&](const QUrl& page) {
            asked.push_back(page);
            return browserTakes;
        });
        test::ScriptedMessages messages;
        OpenHelp(pages.dir.path(), messages);
        QCOMPARE(messages.Saw("Could not find the help file."), message);
        // A missing page is noticed before the browser is tried, so in that row the browser is
        // never asked.
        QCOMPARE(asked.size(), std::size_t(pagesThere ? 1 : 0));
        if (pagesThere) QCOMPARE(asked.front(), pages.Url("help/index.html"));
        QCOMPARE(OpenHelpViewer() != nullptr, viewer);
        // From here on only the "no browser" row continues.
        if (!viewer) return;
        CHelpViewer* shown = OpenHelpViewer();
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->Source(), pages.Url("help/index.html"));
        // Asked again: the same window, back at the first page.
        ClickLink(shown, "the second page");
        QTRY_COMPARE(File(shown->Source()), QString("second.html"));
        OpenHelp(pages.dir.path(), messages);
        // The pointers are compared, so a second window opened in place of the first would fail
        // even if it showed the right page.
        QCOMPARE(OpenHelpViewer(), shown);
        QCOMPARE(File(shown->Source()), QString("index.html"));
        QVERIFY(messages.shown.empty());
    }

    // The page in the user's language where it has been translated, else the English one;
    // a C locale reads English whatever LANGUAGE says, as gettext does.
    void helpPageFollowsTheUserLanguage_data() {
        QTest::addColumn<QString>("lcAll");  // "-": unset
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("expected");
        // The rows share one set of pages: German and Russian have only index.html, while French
        // has a folder by that name. English has both pages.
        QTest::newRow("German page there") << "-" << "de_DE.UTF-8" << "de" << "index.html"
                                           << "help/de/index.html";
        QTest::newRow("German from LANG alone") << "-" << "de_DE.UTF-8" << "-" << "index.html"
                                                << "help/de/index.html";
        // There is no folder for de_AT, so the territory is dropped and help/de is tried.
        QTest::newRow("territory falls back to the language")
            << "-" << "de_AT.UTF-8" << "de_AT" << "index.html" << "help/de/index.html";
        // The choice is made for each page: German has a first page but no second one, so this one
        // comes in English.
        QTest::newRow("page not translated") << "-" << "de_DE.UTF-8" << "de" << "second.html"
                                             << "help/second.html";
        QTest::newRow("language without pages") << "-" << "fr_FR.UTF-8" << "fr" << "index.html"
                                                << "help/index.html";
        // The list is tried from left to right. French offers only a folder in place of the page,
        // so it is passed over, and Russian wins because it stands before German.
        QTest::newRow("second language on the list")
            << "-" << "fr_FR.UTF-8" << "fr:ru:de" << "index.html" << "help/ru/index.html";
        QTest::newRow("LC_ALL before LANG") << "ru_RU.UTF-8" << "de_DE.UTF-8" << "-"
                                            << "index.html" << "help/ru/index.html";
        QTest::newRow("C locale") << "-" << "C" << "de" << "index.html" << "help/index.html";
        QTest::newRow("LC_ALL=C over a German LANG")
            << "C" << "de_DE.UTF-8" << "de" << "index.html" << "help/index.html";
        // The anchor is no part of the file name: the page has to be looked up without it and the
        // anchor added to the result.
        QTest::newRow("anchor kept") << "-" << "de_DE.UTF-8" << "de" << "index.html#keys"
                                     << "help/de/index.html#keys";
        QTest::newRow("anchor kept in English") << "-" << "de_DE.UTF-8" << "de"
                                                << "second.html#part" << "help/second.html#part";
        // When the page exists in no language the URL is empty, not a path to a file that is not
        // there.
        QTest::newRow("no such page") << "-" << "de_DE.UTF-8" << "de" << "missing.html" << "";
    }
    void helpPageFollowsTheUserLanguage() {
        QFETCH(QString, lcAll);
        QFETCH(QString, lang);
        QFETCH(QString, language);
        QFETCH(QString, page);
        QFETCH(QString, expected);
        Pages pages;
        for (const char* folder : {"help/de", "help/ru", "help/fr"})
            ::mkdir(pages.dir.file(folder).c_str(), 0755);
        pages.dir.write("help/de/index.html",
                        "<html><head><title>Startseite</title></head><body>Hallo</body></html>");
        pages.dir.write("help/ru/index.html", "<html><body>Привет</body></html>");
        // A folder of that name is no page: the English one is shown.
        ::mkdir(pages.dir.file("help/fr/index.html").c_str(), 0755);
        // Turns the "-" of the table into no value, which unsets the variable. An empty string
        // could not stand for that, since a variable can also be set and empty.
        const auto value = [](const QString& v) {
            return v == "-" ? std::optional<std::string>() : v.toStdString();
        };
        // Restores the variables when the row ends, also when the comparison below fails and
        // returns early.
        test::ScopedEnv env;
        env.Set("LC_ALL", value(lcAll));
        env.Set("LC_MESSAGES", nullptr);
        env.Set("LANG", value(lang));
        env.Set("LANGUAGE", value(language));
        QCOMPARE(Relative(pages.dir, FindHelpPage(pages.dir.path(), page.toStdString())), expected);
    }

    // Help opens the translated first page, in the browser and in the help window, whose Home
    // comes back to it; with no page in any language the message is the same as ever.
    void openHelpShowsTheTranslatedPage() {
        Pages pages;
        ::mkdir(pages.dir.file("help/de").c_str(), 0755);
        pages.dir.write("help/de/index.html",
                        "<html><head><title>Startseite</title></head><body>"
                        "<p>Weiter zur <a href=\"second.html\">zweiten Seite</a>.</p></body></html>");
        pages.dir.write("help/de/second.html",
                        "<html><head><title>Zweite Seite</title></head><body>Zweite</body></html>");
        // Must live to the end of the test, because the second OpenHelp below looks up the
        // language again.
        Language german(nullptr, "de_DE.UTF-8", "de");
        std::vector<QUrl> asked;
        SetHelpBrowser([&](const QUrl& page) {
            asked.push_back(page);
            // The browser is offered the page and refuses it, so one call shows both which page
            // the browser would get and which one the window falls back to.
            return false;
        });
        test::ScriptedMessages messages;
        OpenHelp(pages.dir.path(), messages);
        QCOMPARE(asked.size(), std::size_t(1));
        QCOMPARE(Relative(pages.dir, asked.front()), QString("help/de/index.html"));
        CHelpViewer* shown = OpenHelpViewer();
        QVERIFY(shown);
        QCOMPARE(shown->windowTitle(), QString("Startseite"));
        ClickLink(shown, "zweiten Seite");
        QTRY_COMPARE(Relative(pages.dir, shown->Source()), QString("help/de/second.html"));
        // Home must return to the German page the window was opened with, not to help/index.html.
        QTest::mouseClick(shown->findChild<QAbstractButton*>("IDC_HELP_HOME"), Qt::LeftButton);
        QCOMPARE(Relative(pages.dir, shown->Source()), QString("help/de/index.html"));
        QVERIFY(messages.shown.empty());

        // Both first pages have to go: with either one left, help would still find something to
        // show.
        fs::Remove(pages.dir.file("help/de/index.html"));
        fs::Remove(pages.dir.file("help/index.html"));
        OpenHelp(pages.dir.path(), messages);
        QVERIFY(messages.Saw("Could not find the help file."));
        // Still one request in all: without a page the browser was not asked a second time.
        QCOMPARE(asked.size(), std::size_t(1));
    }

    // The program's own pages: every link of every page, English or translated, leads to a
    // file that is there and to an anchor that page has; a translation has every page and every
    // anchor of the English one, so a link into the help finds its place in each language.
    void helpPagesLinkWithinEveryLanguage() {
        const QDir help(qEnvironmentVariable("QUIPLARK_SOURCE_DIR") + "/res/help");
        // Stops here when the folder is wrong. Otherwise the lists below would be empty and the
        // loops would pass without having checked a single link.
        QVERIFY2(help.exists("index.html"), qPrintable(help.path()));
        // Both this list and that of each translation are sorted by name, so they are equal
        // exactly when the same files are there.
        const QStringList english = help.entryList({"*.html"}, QDir::Files, QDir::Name);
        QStringList folders = help.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        // The "." stands for the English pages themselves. Their links are checked by the same
        // loop, but they are not compared with themselves. Each subfolder counts as a language, so
        // any folder placed here has to hold the full set of pages.
        folders.prepend(".");
        for (const QString& folder : folders) {
            const QDir dir(help.filePath(folder));
            if (folder != ".")
                QCOMPARE(dir.entryList({"*.html"}, QDir::Files, QDir::Name), english);
            for (const QString& name : english) {
                const QString file = dir.filePath(name);
                const PageLinks links = ReadLinks(file);
                if (folder != ".") {
                    // The check runs one way: a translation may have anchors of its own but must
                    // have every English one.
                    const QSet<QString> want = ReadLinks(help.filePath(name)).ids;
                    for (const QString& id : want)
                        QVERIFY2(links.ids.contains(id), qPrintable(file + " lacks #" + id));
                }
                for (const QString& target : links.targets) {
                    // "second.html#part" splits into "second.html" and "part". A bare "#part" has
                    // an empty path and means the page it stands on.
                    const QString path = target.section('#', 0, 0),
                                  anchor = target.section('#', 1);
                    // Paths are resolved from the folder of the page that holds the link, so a
                    // translated page reaches its own neighbours. Picture sources go through here
                    // as well, since ReadLinks also collects src.
                    const QString goal = path.isEmpty() ? file : dir.absoluteFilePath(path);
                    QVERIFY2(QFileInfo(goal).isFile(), qPrintable(file + " -> " + target));
                    if (!anchor.isEmpty())
                        QVERIFY2(ReadLinks(goal).ids.contains(anchor),
                                 qPrintable(file + " -> " + target));
                }
            }
        }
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
            // exec() blocks, so the whole visit to the help window happens in this callback,
            // inside the dialog's own event loop. It only records what it sees: a failing check in
            // here would return from the callback before accept() and leave the dialog open.
            QTimer::singleShot(0, &dialog, [&] {
                OpenHelp(pages.dir.path(), messages);
                CHelpViewer* viewer = OpenHelpViewer();
                if (viewer && QTest::qWaitForWindowExposed(viewer)) {
                    // Qt blocks input to windows outside a modal dialog's own family, so the help
                    // window must have the dialog as its parent to be usable.
                    owner = viewer->parentWidget();
                    QTextBrowser* page = viewer->Browser();
                    QTextCursor found = page->document()->find("the second page");
                    QTextCursor inside(page->document());
                    inside.setPosition(found.selectionStart() + 2);
                    QTest::mouseClick(page->viewport(), Qt::LeftButton, {},
                                      page->cursorRect(inside).center());
                    // Lets the click be handled before the page is read. A link that was not
                    // followed leaves "index.html" in followed, and a window that never came
                    // leaves it empty.
                    QTest::qWait(50);
                    followed = File(viewer->Source());
                }
                // Stands outside the condition, so exec() returns even if no help window appeared.
                dialog.accept();
            });
            dialog.exec();
            QCOMPARE(owner, &dialog);
            QCOMPARE(followed, QString("second.html"));
        }
        // The dialog was destroyed at the end of the block and took its child window along;
        // OpenHelpViewer must then answer null and not a stale pointer.
        QVERIFY(!OpenHelpViewer());  // gone with its dialog
    }

    // What xdg-mime says decides whether a browser is there to take the page.
    void htmlHandlerFollowsXdgMime_data() {
        // The rows differ in what xdg-mime prints, in its exit status and in whether the named
        // desktop file exists.
        QTest::addColumn<QString>("answer");  // "-": no xdg-mime at all
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("registered");  // 1 yes, 0 no, -1 unknown
        QTest::newRow("installed browser") << "browser.desktop" << 0 << 1;
        QTest::newRow("installed browser, system folder") << "system-browser.desktop" << 0 << 1;
        QTest::newRow("named but not installed") << "ghost.desktop" << 0 << 0;
        QTest::newRow("nothing named") << "" << 0 << 0;
        // The named browser is installed, but a failing exit status outweighs the printed answer.
        QTest::newRow("xdg-mime fails") << "browser.desktop" << 4 << 0;
        // Without the tool nothing is known, which is kept apart from a clear no.
        QTest::newRow("no xdg-mime") << "-" << 0 << -1;
    }
    void htmlHandlerFollowsXdgMime() {
        QFETCH(QString, answer);
        QFETCH(int, status);
        QFETCH(int, registered);
        // One folder serves as the whole PATH and the other holds the desktop files, in a user
        // part and a system part, so both places are searched.
        test::TempDir bin, data;
        ::mkdir(data.file("home").c_str(), 0755);
        ::mkdir(data.file("home/applications").c_str(), 0755);
        ::mkdir(data.file("system").c_str(), 0755);
        ::mkdir(data.file("system/applications").c_str(), 0755);
        data.write("home/applications/browser.desktop",
                   "[Desktop Entry]\nType=Application\nExec=browser %u\n");
        data.write("system/applications/system-browser.desktop",
                   "[Desktop Entry]\nType=Application\nExec=b %u\n");
        // For "-" the bin folder stays empty, so no xdg-mime can be found.
        if (answer != "-") FakeXdgMime(bin, answer.toStdString(), status);
        const QByteArray path = qgetenv("PATH"), home = qgetenv("XDG_DATA_HOME"),
                         dirs = qgetenv("XDG_DATA_DIRS");
        // PATH is replaced, not extended, so that the xdg-mime of the machine running the tests
        // cannot answer instead.
        qputenv("PATH", QByteArray::fromStdString(bin.path()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.file("home")));
        qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(data.file("system")));
        const std::optional<bool> found = HtmlHandlerRegistered();
        // The comparison comes first and short-circuits: the URL is tried only in rows where no
        // handler is expected. In the other rows the call could start a real browser.
        const bool takenWithout =
            registered == 0 && !OpenInWebBrowser(QUrl("file:///nowhere/index.html"));
        // The variables are put back before the first QCOMPARE, because a failing one returns at
        // once and would leave the changed PATH to later tests.
        qputenv("PATH", path);
        qputenv("XDG_DATA_HOME", home);
        qputenv("XDG_DATA_DIRS", dirs);
        // Folds the three states into one number: 1 for yes, 0 for no and -1 for no value.
        QCOMPARE(found.has_value() ? int(*found) : -1, registered);
        if (registered == 0) QVERIFY(takenWithout);  // no program for HTML: openUrl is not tried
    }
};

}  // namespace qp

// Supplies main() with a QApplication. The .moc include below is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_MAIN(qp::HelpViewerTest)
#include "HelpViewerTest.moc"
