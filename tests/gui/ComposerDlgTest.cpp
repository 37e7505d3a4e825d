// SPDX-License-Identifier: MIT
#include "gui/files/ComposerDlg.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QContextMenuEvent>
#include <QProcess>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "gui/controls/PopupText.h"
#include "core/engine/CookieEngine.h"
#include "core/engine/CookieFormat.h"
#include "core/files/CookieFileList.h"
#include "core/search/WordIndex.h"
#include "gui/files/TagInfoFields.h"
#include "gui/files/MyFileDialog.h"
#include "core/platform/FileSystem.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

using Mode = CComposerDlg::Mode;
using Paths = std::vector<std::string>;

// Names the environment variable that carries the parent's folder to the child process of the quit
// test. That test sets it only in the child's environment, and finding it set is how the test
// knows that it is the child.
constexpr char kChildDirVariable[] = "QUIPLARK_COMPOSER_CHILD_DIR";

// A fresh install folder, doubling as the system's temporary folder, with an engine on a
// scripted seam.
struct Env {
    // Redirects TMPDIR and XDG_CACHE_HOME for the whole process, not just for this object, and
    // does not undo it; the test class restores both in cleanup(). The body runs after the members
    // are built, so dir itself is created before TMPDIR points into it.
    Env() : engine(scripted.seam()) {
        ::setenv("TMPDIR", dir.path().c_str(), 1);
        ::setenv("XDG_CACHE_HOME", dir.file("cache").c_str(), 1);
        engine.installFolder = dir.path();
        // A fixed seed makes the engine's random choices repeat from run to run.
        engine.random.Seed(7);
    }
    // Compiles cookies into dir/name and returns its path.
    std::string Cookies(const std::string& name, int count, const std::string& word = "Cookie") {
        // With the default word the cookies read "Cookie number 0", "Cookie number 1" and so on up
        // to count - 1. The tests rely on both the count and the numbering.
        std::vector<std::string> cookies;
        for (int i = 0; i < count; ++i) cookies.push_back(word + " number " + std::to_string(i) + "\n");
        dir.write(name + ".dev", test::DevText(cookies));
        const std::string dat = dir.file(name);
        engine.CompileDevFile(dir.file(name + ".dev"), dat);
        // The source text goes again, so that only the compiled file is left in the folder.
        fs::Remove(dir.file(name + ".dev"));
        return dat;
    }
    // Writes the list as the dialog itself does, one "path =1" line with CR LF for each file,
    // which is why tests can compare the whole of Cookies.ini. An empty list still creates the
    // file, so the dialog finds a list that exists.
    void List(const Paths& paths) {
        std::string ini;
        for (const auto& p : paths) ini += p + " =1\r\n";
        dir.write("Cookies.ini", ini);
    }
    bool Saw(const std::string& text) const { return scripted.messages.Saw(text); }

    // The order of these members matters: the engine is built on scripted's seam, so scripted has
    // to be constructed before it and destroyed after it.
    test::TempDir dir;
    test::ScriptedSeam scripted;
    CCookieEngine engine;
};

// The bytes of a format 5 file with the cookies of the format 6 file `v6`.
std::string AsFormat5(const std::string& v6) {
    // The first 22 bytes stay. The two big-endian words 5 and 2001 fill bytes 22 to 29, so the
    // four bytes copied from offset 30 keep their place, and the cookies follow at offset 34
    // instead of 300. A file of 1000 bytes becomes 22 + 8 + 4 + 696 + 4 = 734.
    std::string old = v6.substr(0, 22);
    format::PutBE32(old, 5);
    format::PutBE32(old, 2001);
    old += v6.substr(30, 4);
    // Leaves out the 300 bytes of header and the four bytes at the end. The input must be at least
    // 304 bytes long, since the subtraction is unsigned and would wrap around below that.
    old += v6.substr(300, v6.size() - 304);
    // The sum covers everything put together so far, so it has to be computed and added last.
    format::PutBE32(old, format::ByteSum(old));
    return old;
}

// Finds a control by object name and type at any depth. One with the right name but another type
// counts as missing: the result is null, with a warning. T need not be a widget; the import tests
// look up a QAction with it.
template <class T = QWidget>
T* Child(QWidget* root, const char* name) {
    T* w = root->findChild<T*>(name);
    if (!w) qWarning("no control %s", name);
    return w;
}

// Reads a line edit, a label or a button alike. A missing control, or one of another kind, gives a
// marker text with its name, so the comparison in the test fails readably instead of following a
// null pointer.
QString Text(QWidget* root, const char* name) {
    QWidget* w = Child(root, name);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    return "<missing " + QString(name) + ">";
}

// A missing control counts as disabled; only the warning from Child tells the two apart.
bool Enabled(QWidget* root, const char* name) {
    QWidget* w = Child(root, name);
    return w && w->isEnabled();
}

// A mouse click on a hidden or disabled button would simply do nothing, so the state is checked
// first and a failure names the control. As in the other helpers, a failed check returns from here
// and not from the test.
void Click(QWidget* root, const char* name) {
    auto* b = Child<QAbstractButton>(root, name);
    QVERIFY2(b && b->isVisible() && b->isEnabled(), name);
    QTest::mouseClick(b, Qt::LeftButton);
}

QTreeWidget* List(QWidget* dlg) { return Child<QTreeWidget>(dlg, "IDC_FILE_LIST"); }

// Selects a row as a user would, with a click, so that everything the dialog does on selection
// happens too.
void SelectRow(QWidget* dlg, int row) {
    QTreeWidget* list = List(dlg);
    QVERIFY(list && row < list->topLevelItemCount());
    QTreeWidgetItem* item = list->topLevelItem(row);
    // The path is copied before the click because the click may make the dialog drop the row, and
    // the item pointer must not be used after that.
    const QString name = item->text(0);
    // The click goes to the item's rectangle in viewport coordinates, which lies outside the
    // viewport as long as the row is scrolled out of view.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    // The row is selected now, unless selecting it made the Composer drop it.
    const auto found = list->findItems(name, Qt::MatchExactly);
    // The row is looked up again by its path. Finding none is accepted, because declining the
    // conversion of an old file removes its row during the click.
    QVERIFY(found.isEmpty() || found.first()->isSelected());
}

// Column 1 holds the size text; column 0 holds the path.
QStringList Sizes(QWidget* dlg) {
    QStringList out;
    for (int i = 0; i < List(dlg)->topLevelItemCount(); ++i) out << List(dlg)->topLevelItem(i)->text(1);
    return out;
}

// The dialog works on env.engine, so env has to outlive it; the tests declare env first for that
// reason. A window that is not exposed only gives a warning, because QVERIFY returns without a
// value and cannot be used in a function that returns one.
std::unique_ptr<CComposerDlg> Open(Env& env, Mode mode = Mode::Normal) {
    auto dlg = std::make_unique<CComposerDlg>(env.engine, mode);
    dlg->show();
    if (!QTest::qWaitForWindowExposed(dlg.get())) qWarning("Composer not exposed");
    return dlg;
}

// The list polling, stopped so that a test decides when the dialog looks at the disk.
void StopPolling(QWidget* dlg) {
    // Without this, a file changed by the test could be noticed by the timer before the step under
    // test runs.
    if (auto* t = dlg->findChild<QTimer*>("ID_TIMER_COMPOSER")) t->stop();
}

// A folder of fortune collections as fortune-mod installs them: two collections, strfile's
// index of one, a UTF-8 link, an empty file. "news" holds a cookie no cookie file can take.
std::string FortuneFolder(Env& env) {
    const std::string sys = env.dir.file("sys");
    std::filesystem::create_directories(sys);
    env.dir.write("sys/law", "First law.\n%\nSecond law.\n%\n");
    // The explicit length of 8 is needed: the text begins with a NUL byte, and without the length
    // the string would be empty.
    env.dir.write("sys/law.dat", std::string("\0\0\0\2\0\0\0\2", 8));
    // The target is relative and resolves within the link's own folder, so the link leads to
    // sys/law.
    std::filesystem::create_symlink("law", sys + "/law.u8");
    // A single "%" ends a cookie here, so this file has two. The second contains a line "%%",
    // which is the separator in the text form of cookie files. It is left out on import, so law
    // and news together give 2 + 1 = 3 cookies.
    env.dir.write("sys/news", "Old news.\n%\nabove\n%%\nbelow\n%\n");
    env.dir.write("sys/empty", "");
    return sys;
}

// Notices are top-level windows and not children of the dialog, so they are looked for across the
// whole application. One left over from an earlier test would be counted as well, which is why
// init() deletes them.
std::vector<CPopupText*> Notices() {
    std::vector<CPopupText*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<CPopupText*>(w)) out.push_back(p);
    return out;
}

// Lets no file grow beyond `bytes` while it lives; the one way to make a write fail that also
// holds for root, who may write into read-only folders.
class FileSizeLimit {
public:
    // The limit applies to the whole process and to every file it writes, so an object of this
    // class should live only around the one step that is meant to fail.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write fails with an error instead, and that error is what the test needs.
        // It has to be ignored before the limit is lowered.
        old_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit changes. The hard limit stays, so the destructor can raise the soft
        // one again without special rights.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back first and the signal handler second, so there is no moment in which the
    // low limit meets a handler that ends the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_);
    }

private:
    rlimit saved_{};
    void (*old_)(int) = nullptr;
};

}  // namespace

// Drives the real Composer dialog against files in a temporary folder. A test builds an Env,
// writes cookie files and a list, queues the answers for message boxes and file dialogs, and then
// opens the dialog with Open. It clicks controls by object name and compares the rows, the
// details, the recorded messages, Cookies.ini and the engine's file table. Answers must be queued
// before the click that uses them up. Env changes process-wide variables, which cleanup() restores
// after each test.
class ComposerDlgTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. A test that fails midway never reaches the
    // line that deletes its own notice.
    void init() {
        // Notices of an earlier test must not be taken for this one's.
        for (CPopupText* p : Notices()) delete p;
    }
    // Runs after each test, failed ones included, when the test's local Env is already gone. A
    // variable that was empty at the start is treated like one that was not set.
    void cleanup() {
        if (cache_.isEmpty()) ::unsetenv("XDG_CACHE_HOME");
        else ::setenv("XDG_CACHE_HOME", cache_.constData(), 1);
        if (tmp_.isEmpty()) ::unsetenv("TMPDIR");
        else ::setenv("TMPDIR", tmp_.constData(), 1);
    }
    // Saves the values before the first Env overwrites them; cleanup() depends on that.
    void initTestCase() {
        tmp_ = qgetenv("TMPDIR");
        cache_ = qgetenv("XDG_CACHE_HOME");
    }

    void firstStartWritesTheDefaultListAndGreets() {
        Env env;
        // The name matters: this is the file that a first start puts on the list it writes by
        // itself.
        const std::string dat = env.Cookies("DedUzed.dat", 3);
        auto dlg = Open(env, Mode::FirstStart);
        QCOMPARE(dlg->windowTitle(), QString("Composer - Quiplark"));
        QCOMPARE(env.dir.read("Cookies.ini"), env.dir.path() + "/DedUzed.dat =1\r\n");
        QCOMPARE(dlg->Rows(), Paths{dat});
        QCOMPARE(Text(dlg.get(), "IDC_TOTAL_COOKIES"), QString("Total cookies: 3"));
        QVERIFY(Child(dlg.get(), "IDC_QUIT")->isVisible());

        const auto notices = Notices();
        QCOMPARE(notices.size(), std::size_t{1});
        CPopupText* welcome = notices.front();
        QCOMPARE(welcome->Text(), QString("Welcome! If you don't know\nwhat to click here, then\nplease click \"Continue\" !"));
        QCOMPARE(welcome->Right() - welcome->Left(), 160);
        QCOMPARE(welcome->DisplayTimeMs(), 15000u);
        QVERIFY(welcome->TimerRunning());
        // The notice exists and its timer runs before it can be seen, so visibility is polled for
        // and not checked once.
        QTRY_VERIFY(welcome->isVisible());  // it rises on its own timer

        Click(dlg.get(), "IDC_CONTINUE");
        QVERIFY(!dlg->isVisible());
        // Continue both writes the list and loads it into the engine, so the file and the engine's
        // table are checked together.
        QCOMPARE(env.dir.read("Cookies.ini"), dat + " =1\r\n");
        QCOMPARE(env.engine.FileTable(), Paths{dat});
        delete welcome;
    }

    // A new user on a machine with fortune collections is asked whether to import them; the
    // welcome says what happened.
    void firstStartOffersTheSystemsFortunes_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void firstStartOffersTheSystemsFortunes() {
        QFETCH(bool, yes);
        Env env;
        const std::string dat = env.Cookies("DedUzed.dat", 3);
        const std::string sys = FortuneFolder(env);
        env.engine.folders.fortunes = sys;
        // Answers the import question. With No it is the only box; with Yes a summary follows,
        // which gives the two messages expected below.
        env.scripted.messages.answers = {yes ? MsgResult::Yes : MsgResult::No};
        // Only the difference is compared later, so progress windows opened before this point do
        // not count.
        const int opens = env.scripted.progress.opens;
        auto dlg = Open(env, Mode::FirstStart);

        // A cookie of the collections cannot go into a cookie file: after the import a
        // summary names the collection and why, which the welcome alone could not.
        QTRY_COMPARE(env.scripted.messages.shown.size(), std::size_t{yes ? 2u : 1u});
        if (yes)
            QVERIFY(env.Saw(": 1 cookie left out (1 that a cookie file cannot hold as written)"));
        const test::ShownMessage& asked = env.scripted.messages.shown.front();
        // The folder has five entries but two collections: law and news. The index law.dat, the
        // link law.u8 and the empty file are not counted.
        QCOMPARE(asked.text, "There are 2 fortune collections on this computer, in\r\n" + sys +
                                 "\r\n\r\nImport them into your list of cookie files?\r\nThey are copied into\r\n" +
                                 env.dir.file("fortunes") + "\r\nand the system's files stay as they are.");
        QCOMPARE(asked.buttons, MsgButtons::YesNo);
        QCOMPARE(asked.icon, MsgIcon::Question);
        const Paths imported = {env.dir.file("fortunes/law.dat"), env.dir.file("fortunes/news.dat")};
        QCOMPARE(dlg->Rows(), yes ? (Paths{dat, imported[0], imported[1]}) : Paths{dat});
        QCOMPARE(env.scripted.progress.opens - opens, yes ? 1 : 0);
        QCOMPARE(fs::IsDirectory(env.dir.file("fortunes")), yes);
        // With the import it is 3 of its own, 2 from law and 1 from news; without it the 3 stay
        // alone.
        QCOMPARE(Text(dlg.get(), "IDC_TOTAL_COOKIES"), QString(yes ? "Total cookies: 6" : "Total cookies: 3"));

        const auto notices = Notices();
        QCOMPARE(notices.size(), std::size_t{1});
        QCOMPARE(notices.front()->Text(),
                 yes ? QString("Welcome! 2 fortune collections were added to your list.\nIf you don't know\n"
                               "what to click here, then\nplease click \"Continue\" !")
                     : QString("Welcome! If you don't know\nwhat to click here, then\nplease click \"Continue\" !"));
        // The balloon tells the rest; no other box.
        QCOMPARE(env.scripted.messages.shown.size(), std::size_t{yes ? 2u : 1u});

        Click(dlg.get(), "IDC_CONTINUE");
        QCOMPARE(env.dir.read("Cookies.ini"),
                 yes ? dat + " =1\r\n" + imported[0] + " =1\r\n" + imported[1] + " =1\r\n" : dat + " =1\r\n");
        delete notices.front();
    }

    // Later the list's context menu offers the import; a second import lists nothing twice
    // and replaces the files made before only when the user says so.
    void contextMenuImportsAgainWithoutTwins() {
        Env env;
        const std::string dat = env.Cookies("mine.dat", 2);
        env.List({dat});
        env.engine.folders.fortunes = FortuneFolder(env);
        auto dlg = Open(env);
        StopPolling(dlg.get());
        // The first-start question may come only after the dialog is shown, so checking at once
        // could pass too early. The short wait lets pending events run before the absence of a
        // question is checked.
        QTest::qWait(50);
        QVERIFY(env.scripted.messages.shown.empty());  // a returning user is not asked
        QVERIFY(Notices().empty());

        // The entry is on the list's context menu, and its underlined letter picks it.
        QTreeWidget* list = List(dlg.get());
        QString entry;
        // The menu blocks inside sendEvent below until it is closed, so the code that reads it and
        // presses the key has to be scheduled beforehand and runs from the menu's own event loop.
        // If no menu is open, entry stays empty and the comparison after it fails.
        QTimer::singleShot(200, [&entry] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            // The texts are joined with semicolons, so an additional menu entry would show up in
            // the comparison too.
            for (QAction* a : menu->actions()) entry += a->text() + ";";
            QTest::keyClick(menu, Qt::Key_I);
        });
        const QPoint at = list->viewport()->rect().center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &menuEvent);
        QCOMPARE(entry, QString("&Import Fortune Collections...;"));
        const Paths imported = {env.dir.file("fortunes/law.dat"), env.dir.file("fortunes/news.dat")};
        QTRY_COMPARE(dlg->Rows(), (Paths{dat, imported[0], imported[1]}));
        QVERIFY(env.Saw("Imported 2 fortune collections into\r\n" + env.dir.file("fortunes")));
        QVERIFY(env.Saw("Imported without some cookies:"));
        QVERIFY(env.Saw(": 1 cookie left out (1 that a cookie file cannot hold as written)"));
        QVERIFY(Notices().empty());

        // Again, keeping what is there: the same rows, the same files.
        auto* action = Child<QAction>(dlg.get(), "ID_IMPORT_FORTUNES");
        QVERIFY(action);
        const std::string before = env.dir.read("fortunes/law.dat");
        env.scripted.messages.shown.clear();
        // Three boxes in order: yes to importing, no to replacing the earlier files, and Ok for
        // the closing message.
        env.scripted.messages.answers = {MsgResult::Yes, MsgResult::No, MsgResult::Ok};
        action->trigger();
        QVERIFY(env.Saw("2 of these collections were imported before and are in\r\n" + env.dir.file("fortunes")));
        QVERIFY(env.Saw("The 2 fortune collections were imported before;\r\nthey are kept as they were, in\r\n" +
                        env.dir.file("fortunes")));
        QCOMPARE(dlg->Rows(), (Paths{dat, imported[0], imported[1]}));
        // The rows alone would not show whether the file was written again, so its bytes are
        // compared as well.
        QCOMPARE(env.dir.read("fortunes/law.dat"), before);

        // And once more, replacing them.
        env.scripted.messages.answers = {MsgResult::Yes, MsgResult::Yes, MsgResult::Ok};
        env.scripted.messages.shown.clear();
        // With Yes to replacing, the files are made anew, but their paths are already listed, so
        // the rows must stay at three.
        action->trigger();
        QVERIFY(env.Saw("Imported 2 fortune collections into"));
        QCOMPARE(dlg->Rows(), (Paths{dat, imported[0], imported[1]}));

        // No: nothing at all happens.
        env.scripted.messages.answers = {MsgResult::No};
        env.scripted.messages.shown.clear();
        const int opens = env.scripted.progress.opens;
        action->trigger();
        // One message means that only the question was shown; the unchanged count of progress
        // windows shows that no work was begun.
        QCOMPARE(env.scripted.messages.shown.size(), std::size_t{1});
        QCOMPARE(env.scripted.progress.opens, opens);

        Click(dlg.get(), "IDC_CONTINUE");
        QCOMPARE(env.dir.read("Cookies.ini"), dat + " =1\r\n" + imported[0] + " =1\r\n" + imported[1] + " =1\r\n");

        // Without collections the command says so.
        Env bare;
        bare.List({});
        bare.engine.folders.fortunes = bare.dir.file("none");
        auto other = Open(bare);
        Child<QAction>(other.get(), "ID_IMPORT_FORTUNES")->trigger();
        QVERIFY(bare.Saw("No fortune collections were found in\r\n" + bare.dir.file("none")));
        QCOMPARE(bare.scripted.messages.shown.back().buttons, MsgButtons::Ok);
    }

    void existingListGetsNoWelcomeAndNormalModeHidesQuit() {
        Env env;
        const std::string dat = env.Cookies("mine.dat", 2);
        env.List({dat});
        auto dlg = Open(env, Mode::Normal);
        QVERIFY(Notices().empty());
        // The dialog itself is visible here, so a false result means that the button was hidden
        // and not that its window is closed.
        QVERIFY(!Child(dlg.get(), "IDC_QUIT")->isVisible());
        QCOMPARE(dlg->Rows(), Paths{dat});
    }

    void firstStartWithoutDefaultFileEndsWithNoList() {
        Env env;
        auto dlg = Open(env, Mode::FirstStart);
        QVERIFY(fs::Exists(env.dir.file("Cookies.ini")));  // the default list was written ...
        QVERIFY(dlg->Rows().empty());                        // ... and its missing file dropped
        QCOMPARE(Text(dlg.get(), "IDC_TOTAL_COOKIES"), QString("Total cookies: 0"));
        Click(dlg.get(), "IDC_CONTINUE");
        // An empty list is not kept as an empty file: closing removes the Cookies.ini that opening
        // had written.
        QVERIFY(!fs::Exists(env.dir.file("Cookies.ini")));
        QVERIFY(env.engine.FileTable().empty());
    }

    // Escape is not a cancel in this dialog. The removal made before it is written to the list and
    // reaches the engine, just as with Continue.
    void escapeClosesAndWritesTheListToo() {
        Env env;
        const std::string a = env.Cookies("a.dat", 2), b = env.Cookies("b.dat", 2);
        env.List({a, b});
        auto dlg = Open(env);
        SelectRow(dlg.get(), 0);
        Click(dlg.get(), "IDC_REMOVE");
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(env.dir.read("Cookies.ini"), b + " =1\r\n");
        QCOMPARE(env.engine.FileTable(), Paths{b});
    }

    // Quit! ends the process at once; it runs in a child copy of this test program.
    void quitEndsTheProgramWithoutWritingTheList() {
        const QByteArray childDir = qgetenv(kChildDirVariable);
        // The same slot plays both parts. The child works on the parent's folder and so builds no
        // Env, which would create a folder of its own and leave the parent nothing to check.
        if (!childDir.isEmpty()) {
            test::ScriptedSeam scripted;
            CCookieEngine engine(scripted.seam());
            engine.installFolder = childDir.toStdString();
            CComposerDlg dlg(engine, Mode::FirstStart);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            // Removing a row gives the child an unsaved change. If Quit! wrote the list, the
            // parent would see it in Cookies.ini.
            SelectRow(&dlg, 0);
            Click(&dlg, "IDC_REMOVE");
            // Proves to the parent that the child got as far as the click.
            if (std::FILE* f = std::fopen((engine.installFolder + "/about-to-quit").c_str(), "wb")) std::fclose(f);
            Click(&dlg, "IDC_QUIT");
            // _Exit skips destructors and Qt Test's own summary, so the status 3 arrives unchanged
            // and cannot be taken for the 0 that the parent expects.
            std::_Exit(3);  // Quit! came back: the parent sees the wrong status
        }
        Env env;
        const std::string dat = env.Cookies("a.dat", 2);
        env.List({dat});
        const std::string before = env.dir.read("Cookies.ini");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kChildDirVariable, QString::fromStdString(env.dir.path()));
        // The offscreen platform lets the child show its dialog without a display.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(environment);
        // Starts this same program with the slot's name as argument, so the child runs this one
        // test and no other.
        child.start(QCoreApplication::applicationFilePath(), {"quitEndsTheProgramWithoutWritingTheList"});
        QVERIFY(child.waitForFinished(60000));
        // Checked before the exit status: without the marker file, a status of 0 would not show
        // that Quit! was ever clicked. On failure the child's output becomes the message.
        QVERIFY2(fs::Exists(env.dir.file("about-to-quit")), child.readAllStandardOutput().constData());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(env.dir.read("Cookies.ini"), before);
    }

    void addAppendsEachFileOnceAndRejectsWhatIsNoCookieFile() {
        Env env;
        const std::string a = env.Cookies("a.dat", 3), b = env.Cookies("b.dat", 120);
        env.dir.write("notes.dat", std::string(3000, 'n'));
        env.List({a});
        auto dlg = Open(env);
        // Nothing is selected yet, and these four buttons act on the selected file.
        QVERIFY(!Enabled(dlg.get(), "IDC_SPEEDUP"));
        QVERIFY(!Enabled(dlg.get(), "IDC_DELETE_FILE"));
        QVERIFY(!Enabled(dlg.get(), "IDC_DECOMPRESS"));
        QVERIFY(!Enabled(dlg.get(), "IDC_UPDATE_INFO"));

        // One entry for each of the five clicks on Add, in order: a new file, the same file again,
        // a missing one, one that is no cookie file, and a cancelled dialog.
        env.scripted.files.opens = {b, b, env.dir.file("missing.dat"), env.dir.file("notes.dat"), std::nullopt};
        Click(dlg.get(), "IDC_ADD");
        QCOMPARE(dlg->Rows(), (Paths{a, b}));
        // Sizes are whole kilobytes rounded down, which is why the small file with three cookies
        // shows "0 KB".
        const auto size = QString::asprintf("%d KB", static_cast<int>(fs::Status(b)->size / 1024));
        QCOMPARE(Sizes(dlg.get()), (QStringList{"0 KB", size}));
        // The added file is selected and its details shown; the file buttons come alive.
        QCOMPARE(Text(dlg.get(), "IDC_FILE_NAME"), QString::fromStdString(b));
        QCOMPARE(Text(dlg.get(), "IDC_COOKIE_COUNT"), QString("No. of cookies: 120"));
        QCOMPARE(Text(dlg.get(), "IDC_TOTAL_COOKIES"), QString("Total cookies: 123"));
        QVERIFY(Enabled(dlg.get(), "IDC_SPEEDUP"));
        QVERIFY(Enabled(dlg.get(), "IDC_UPDATE_INFO"));

        Click(dlg.get(), "IDC_ADD");  // the same path text again
        QCOMPARE(dlg->Rows(), (Paths{a, b}));
        Click(dlg.get(), "IDC_ADD");  // a file that is not there
        QCOMPARE(dlg->Rows(), (Paths{a, b}));
        // Cleared so that the message found next must come from this click.
        env.scripted.messages.shown.clear();
        Click(dlg.get(), "IDC_ADD");  // not a cookie file: said so and dropped, the Composer stays
        QVERIFY(env.Saw("Couldn't identify data file."));
        QCOMPARE(dlg->Rows(), (Paths{a, b}));
        QVERIFY(dlg->isVisible());
        Click(dlg.get(), "IDC_ADD");  // cancelled
        QCOMPARE(dlg->Rows(), (Paths{a, b}));

        Click(dlg.get(), "IDC_CONTINUE");
        QCOMPARE(env.dir.read("Cookies.ini"), a + " =1\r\n" + b + " =1\r\n");
        QCOMPARE(env.engine.FileTable(), (Paths{a, b}));
    }

    // Another Composer (or program) writes a newer list while this one is open: closing this
    // one keeps what the other added and applies only its own changes.
    void closingKeepsAListWrittenMeanwhile() {
        Env env;
        const std::string a = env.Cookies("a.dat", 3), b = env.Cookies("b.dat", 4),
                          c = env.Cookies("c.dat", 5);
        env.List({a, b});
        auto dlg = Open(env);
        StopPolling(dlg.get());
        // Written after the dialog has read {a, b}. With the polling stopped, the dialog's rows
        // still show the older list.
        env.List({a, b, c});  // written by someone else meanwhile
        SelectRow(dlg.get(), 1);
        Click(dlg.get(), "IDC_REMOVE");
        QCOMPARE(dlg->Rows(), (Paths{a}));
        Click(dlg.get(), "IDC_CONTINUE");
        // Closing applies this dialog's own change, the removal of b, to the list now on disk: {a,
        // b, c} becomes {a, c}. Writing the rows as shown would have lost c.
        QCOMPARE(env.dir.read("Cookies.ini"), a + " =1\r\n" + c + " =1\r\n");
        QCOMPARE(env.engine.FileTable(), (Paths{a, c}));
    }

    // A path whose Cookies.ini line would not read back is refused when it is added, with the
    // reason; a path of the longest length that reads back is taken.
    void pathsTheListCannotHoldAreRefused_data() {
        QTest::addColumn<bool>("byNew");      // compiled with New, else chosen with Add
        QTest::addColumn<QString>("kind");    // "=", "LF", "CR", "long", "longest"
        QTest::addColumn<QString>("reason");  // "" for a path that is taken
        // Two ways of adding times five kinds of path make ten rows; the expected reason is the
        // same for both ways.
        for (const bool byNew : {false, true}) {
            const char* how = byNew ? "New: " : "Add: ";
            QTest::newRow(qPrintable(QString(how) + "equals sign"))
                << byNew << "="
                << "The cookie file's path holds a \"=\" character, which the cookie file list "
                   "cannot store. Please rename the file or its folder.";
            QTest::newRow(qPrintable(QString(how) + "LF"))
                << byNew << "LF"
                << "The cookie file's path holds a line break, which the cookie file list "
                   "cannot store. Please rename the file or its folder.";
            // A CR on its own reads back unchanged, so it is taken.
            QTest::newRow(qPrintable(QString(how) + "CR")) << byNew << "CR" << "";
            QTest::newRow(qPrintable(QString(how) + "510 bytes"))
                << byNew << "long"
                << "The cookie file's path is 510 bytes long, but the cookie file list can store "
                   "paths of at most 509 bytes. Please move the file to a folder with a shorter "
                   "path, or give it a shorter name.";
            QTest::newRow(qPrintable(QString(how) + "509 bytes")) << byNew << "longest"
                                                                  << "";
        }
    }
    void pathsTheListCannotHoldAreRefused() {
        QFETCH(bool, byNew);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        Env env;
        const std::string a = env.Cookies("a.dat", 2);
        env.List({a});
        std::string path;
        if (kind == "=") path = env.dir.file("a=b.dat");
        if (kind == "LF") path = env.dir.file("two\nlines.dat");
        if (kind == "CR") path = env.dir.file("two\rlines.dat");
        // Lengths are counted in bytes. "longest" builds a path of exactly kMaxListedPathLength,
        // 509, and "long" one byte more, so the two rows sit on either side of the limit.
        if (kind == "long" || kind == "longest") {
            // Folders of up to 100 bytes, then a file name that makes up the length.
            const std::size_t want = kMaxListedPathLength + (kind == "long" ? 1 : 0);
            std::string folder = env.dir.path();
            // Each pass adds 100 bytes, a slash and 99 letters, until at most 120 are left for the
            // file name. From a folder of 30 bytes and a goal of 509, four passes reach 430.
            while (want - folder.size() > 120) {
                folder += "/" + std::string(99, 'f');
                QVERIFY(std::filesystem::create_directory(folder) || fs::Exists(folder));
            }
            // The 5 stands for the slash and ".dat". In the example 509 - 430 - 5 = 74 letters,
            // and 430 + 1 + 74 + 4 = 509.
            path = folder + "/" + std::string(want - folder.size() - 5, 'c') + ".dat";
            QCOMPARE(path.size(), want);
        }
        env.dir.write("made.dev", test::DevText({"One\n", "Two\n"}));
        // New asks for a source file and a place to save, so the bad path arrives as the save
        // name. Add needs a finished file, so the engine compiles one to that path first.
        if (byNew) {
            env.scripted.files.opens = {env.dir.file("made.dev")};
            env.scripted.files.saves = {path};
        } else {
            QCOMPARE(env.engine.CompileDevFile(env.dir.file("made.dev"), path).status,
                     CCookieEngine::CompileStatus::Ok);
            env.scripted.files.opens = {path};
        }
        auto dlg = Open(env);
        Click(dlg.get(), byNew ? "IDC_NEW" : "IDC_ADD");
        QVERIFY(fs::Exists(path));  // New has compiled the file all the same
        if (reason.isEmpty()) {
            // Both kinds of refusal contain this fragment, "cannot store" as well as "can store",
            // so one search rules out either.
            QVERIFY(!env.Saw("cookie file list can"));
            QCOMPARE(dlg->Rows(), (Paths{a, path}));
            Click(dlg.get(), "IDC_CONTINUE");
            // Read back through the list reader and not compared as text, because the rule under
            // test is that an accepted path survives being written and read.
            QCOMPARE(ReadCookieList(env.dir.file("Cookies.ini")), (Paths{a, path}));
            return;
        }
        const auto& shown = env.scripted.messages.shown;
        QVERIFY(!shown.empty());
        QCOMPARE(shown.back().text, reason.toStdString() + "\r\n\r\n" + path);
        QCOMPARE(shown.back().icon, MsgIcon::Exclamation);
        QCOMPARE(dlg->Rows(), Paths{a});
        Click(dlg.get(), "IDC_CONTINUE");
        QCOMPARE(env.dir.read("Cookies.ini"), a + " =1\r\n");
    }

    void removeTakesTheRowAndLeavesTheFile() {
        Env env;
        const std::string a = env.Cookies("a.dat", 3), b = env.Cookies("b.dat", 4);
        env.List({a, b});
        auto dlg = Open(env);
        // Nothing is selected right after opening, so Remove has no row to act on and must leave
        // the list alone.
        Click(dlg.get(), "IDC_REMOVE");  // nothing selected: nothing happens
        QCOMPARE(dlg->Rows(), (Paths{a, b}));
        SelectRow(dlg.get(), 0);
        QCOMPARE(Text(dlg.get(), "IDC_FILE_NAME"), QString::fromStdString(a));
        Click(dlg.get(), "IDC_REMOVE");
        QCOMPARE(dlg->Rows(), Paths{b});
        QVERIFY(fs::Exists(a));
        // The details never show a file that is no longer listed: they follow the row that
        // took the selection over, or stay empty.
        const auto selected = List(dlg.get())->selectedItems();
        QCOMPARE(Text(dlg.get(), "IDC_FILE_NAME"), selected.isEmpty() ? QString() : selected.first()->text(0));
        QCOMPARE(Text(dlg.get(), "IDC_TOTAL_COOKIES"), QString("Total cookies: 4"));
    }

    void newCompilesADevFileAndListsIt() {
        Env env;
        const std::string a = env.Cookies("a.dat", 2);
        env.List({a});
        env.dir.write("mine.dev", test::DevText({"First\n", "Second\n", "Third\n"}));
        const std::string made = env.dir.file("mine.dat");
        auto dlg = Open(env);

        // An empty optional is how the scripted file dialog reports a cancel. New must then stop
        // without a message and without asking for a place to save.
        env.scripted.files.opens = {std::nullopt};  // cancelled at the Dev file
        Click(dlg.get(), "IDC_NEW");
        QVERIFY(env.scripted.messages.shown.empty());
        QCOMPARE(dlg->Rows(), Paths{a});

        env.scripted.files.opens = {env.dir.file("mine.dev")};
        env.scripted.files.saves = {made};
        Click(dlg.get(), "IDC_NEW");
        QVERIFY(env.Saw("Ascii file compressed.\r\n3 cookies found.\r\nData file saved as\r\n" + made));
        QCOMPARE(dlg->Rows(), (Paths{a, made}));
        // The new file's row is selected after compiling, so the details show the title that
        // compiling puts in.
        QCOMPARE(Text(dlg.get(), "IDC_TITLE"), QString("Insert an informative title here"));
        // The 2 cookies of the listed file and the 3 just compiled.
        QCOMPARE(Text(dlg.get(), "IDC_TOTAL_COOKIES"), QString("Total cookies: 5"));

        // Stopped: the row of the file that was never written goes again.
        env.scripted.files.opens = {env.dir.file("mine.dev")};
        env.scripted.files.saves = {env.dir.file("stopped.dat")};
        env.scripted.progress.stopAtCall = 0;
        Click(dlg.get(), "IDC_NEW");
        QVERIFY(env.Saw("Aborted cookie composing..."));
        QCOMPARE(dlg->Rows(), (Paths{a, made}));
    }

    void newMakesTheWordIndexOfTheFileItCompiled() {
        Env env;
        env.List({});
        // Cookies of many words that come back, as in real collections (a file of a few tiny
        // cookies is read whole and gets no index).
        const char* words[] = {"the", "cat", "sleeps", "under", "old", "moon", "and", "river",
                               "never", "sings", "quietly", "when", "rain", "falls", "green"};
        std::vector<std::string> cookies;
        // The four formulas spread the 15 words over the whole file. "rain" is words[12] and turns
        // up in every run of 15 cookies, where i % 15 is 6, 9 or 12: for i = 6, 6 * 7 = 42 and 42
        // % 15 = 12.
        for (int i = 0; i < 300; ++i)
            cookies.push_back(std::string(words[i % 15]) + " " + words[(i * 7) % 15] + " " +
                              words[(i * 11 + 3) % 15] + " " + words[(i / 15) % 15] + "\n");
        env.dir.write("mine.dev", test::DevText(cookies));
        const std::string made = env.dir.file("mine.dat");
        auto dlg = Open(env);
        env.scripted.files.opens = {env.dir.file("mine.dev")};
        env.scripted.files.saves = {made};
        Click(dlg.get(), "IDC_NEW");
        QVERIFY(env.Saw("Ascii file compressed.\r\n300 cookies found.\r\nData file saved as\r\n" + made));
        // The index is stored under a name made from the file's path and its identity, so both are
        // needed to find it. The folder lies under the XDG_CACHE_HOME that Env has set.
        const auto id = IdentityOf(made);
        QVERIFY(id.has_value());
        WordIndex index;
        QCOMPARE(index.Load(WordIndexPath(env.dir.file("cache/quiplark"), AbsolutePath(made), *id),
                            AbsolutePath(made), *id),
                 WordIndex::LoadStatus::Ok);
        QCOMPARE(index.Blocks("rain").size(), std::size_t{3});
    }

    void decompressWritesTheSelectedFileAsDevText() {
        Env env;
        const std::string a = env.Cookies("a.dat", 3);
        env.List({a});
        auto dlg = Open(env);
        SelectRow(dlg.get(), 0);
        env.scripted.files.saves = {env.dir.file("out.dev")};
        Click(dlg.get(), "IDC_DECOMPRESS");
        // The text is written with CR LF although the cookies were compiled with plain line feeds,
        // and the separator also follows the last cookie.
        QCOMPARE(env.dir.read("out.dev"),
                 std::string("Cookie number 0\r\n%%\r\nCookie number 1\r\n%%\r\nCookie number 2\r\n%%\r\n"));
        QVERIFY(env.Saw("Data file extracted and ascii file saved."));
        QCOMPARE(dlg->Rows(), Paths{a});
    }

    void speedupIsBuiltAndFreedAgain() {
        Env env;
        const std::string a = env.Cookies("a.dat", 150);
        const std::string idx = fs::CompanionPath(a, ".idx");
        env.List({a});
        // Building and freeing the speedup file must leave the engine's current file as it was. A
        // path that belongs to no listed file makes a change visible in the comparisons below.
        env.engine.current.currentPath = "/elsewhere/current.dat";
        auto dlg = Open(env);
        auto* timer = dlg->findChild<QTimer*>("ID_TIMER_COMPOSER");
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 300);
        // The comparison is case-sensitive: the caption has a capital "Search" until a file is
        // selected, and a small one from then on.
        QCOMPARE(Text(dlg.get(), "IDC_SPEEDUP"), QString("&Speedup Search"));
        SelectRow(dlg.get(), 0);
        QCOMPARE(Text(dlg.get(), "IDC_SPEEDUP"), QString("&Speedup search"));

        Click(dlg.get(), "IDC_SPEEDUP");
        QVERIFY(env.Saw("Estimated file size = 0.02 MB"));
        QVERIFY(env.Saw("Temporary speedup file created."));
        QVERIFY(fs::Exists(idx));
        // Numbering starts at 0, so number 149 is the last of 150 cookies; finding it shows that
        // the file was written to its end.
        QVERIFY(env.dir.read("a.idx").find("Cookie number 149\r\n%%\r\n") != std::string::npos);
        QCOMPARE(Text(dlg.get(), "IDC_SPEEDUP"), QString("&Free speedup"));
        // The dialog looks at the disk every 300 ms at first and less often, every 1100 ms, once
        // the speedup file has been built.
        QCOMPARE(timer->interval(), 1100);
        QCOMPARE(env.engine.current.currentPath, std::string("/elsewhere/current.dat"));

        // Set by hand so that clearing it is seen to be the work of the Free command.
        env.engine.current.speedupExists = true;
        Click(dlg.get(), "IDC_SPEEDUP");
        QVERIFY(env.Saw("The file\r\n" + idx +
                        "\r\n\r\nwill be deleted next (temporary search speedup file).\r\nQuiplark would have "
                        "done this by itself if file hasn't been used for a while."));
        QVERIFY(!fs::Exists(idx));
        QVERIFY(!env.engine.current.speedupExists);
        QCOMPARE(Text(dlg.get(), "IDC_SPEEDUP"), QString("&Speedup search"));
        QCOMPARE(env.engine.current.currentPath, std::string("/elsewhere/current.dat"));

        // Cancelled at the size estimate: nothing is built.
        env.scripted.messages.answers = {MsgResult::Cancel};
        Click(dlg.get(), "IDC_SPEEDUP");
        QVERIFY(!fs::Exists(idx));
        QCOMPARE(Text(dlg.get(), "IDC_SPEEDUP"), QString("&Speedup search"));
    }

    void deleteFileAsksThenRemovesFileMarkerAndSpeedupFile() {
        Env env;
        const std::string a = env.Cookies("a.dat", 3), b = env.Cookies("b.dat", 3);
        env.dir.write("a.chk", "[6,2500]\r\n");
        // The loop adds 15 bytes at a time and stops at 2010. Both .idx files are thus about the
        // same size, and only a.idx has cookie text with separators, so the content and not the
        // size must decide which one is deleted.
        std::string speedup;
        while (speedup.size() < 2000) speedup += "A cookie.\r\n%%\r\n";
        env.dir.write("a.idx", speedup);
        env.dir.write("b.idx", std::string(2000, 'i'));  // a file of the user's by that name
        env.List({a, b});
        auto dlg = Open(env);
        SelectRow(dlg.get(), 0);

        // The queue holds one No, which the first click uses up; the later clicks are answered
        // with Yes.
        env.scripted.messages.answers = {MsgResult::No};
        Click(dlg.get(), "IDC_DELETE_FILE");
        QCOMPARE(env.scripted.messages.shown.back().text,
                 "Are you sure you want to permanently remove\r\n" + a + " ?");
        QCOMPARE(env.scripted.messages.shown.back().buttons, MsgButtons::YesNo);
        QCOMPARE(env.scripted.messages.shown.back().icon, MsgIcon::Question);
        QVERIFY(fs::Exists(a));
        QCOMPARE(dlg->Rows(), (Paths{a, b}));

        Click(dlg.get(), "IDC_DELETE_FILE");  // Yes
        QVERIFY(!fs::Exists(a));
        QVERIFY(!fs::Exists(env.dir.file("a.chk")));
        QVERIFY(!fs::Exists(env.dir.file("a.idx")));
        QCOMPARE(dlg->Rows(), Paths{b});

        // With a gone, b has moved up to row 0.
        SelectRow(dlg.get(), 0);
        Click(dlg.get(), "IDC_DELETE_FILE");  // Yes
        QVERIFY(!fs::Exists(b));
        QVERIFY2(fs::Exists(env.dir.file("b.idx")), "not a speedup file: left alone");
    }

    void updateInfoRewritesTagInfoWithAMatchingChecksum() {
        Env env;
        const std::string a = env.Cookies("a.dat", 130);
        ::chmod(a.c_str(), 0444);
        env.List({a});
        // Kept to show that No leaves every byte alone, and later that the update does not change
        // the file's length.
        const std::string before = env.dir.read("a.dat");
        auto dlg = Open(env);
        SelectRow(dlg.get(), 0);
        // Longer than the field on purpose: of these 60 letters the file keeps 49, and the line
        // edit must show the shortened title afterwards.
        Child<QLineEdit>(dlg.get(), "IDC_TITLE")->setText(QString(60, 'T'));
        Child<QLineEdit>(dlg.get(), "IDC_DESCRIPTION")->setText(QString::fromUtf8("Caf\u00e9 \u20ac"));
        Child<QLineEdit>(dlg.get(), "IDC_VERSION")->setText("2.0");
        Child<QLineEdit>(dlg.get(), "IDC_COMMENT")->setText("By hand");

        env.scripted.messages.answers = {MsgResult::No};
        Click(dlg.get(), "IDC_UPDATE_INFO");
        QCOMPARE(env.scripted.messages.shown.back().text, "Update tag info for\r\n" + a + " ?");
        QCOMPARE(env.dir.read("a.dat"), before);

        Click(dlg.get(), "IDC_UPDATE_INFO");
        QVERIFY(env.Saw("Finished updating file and CRC."));
        QCOMPARE(env.scripted.progress.positions.back(), 50);
        const std::string after = env.dir.read("a.dat");
        QCOMPARE(after.size(), before.size());
        format::Header h;
        QCOMPARE(format::ReadHeader(a, h), format::HeaderStatus::Ok);
        QCOMPARE(h.tag.title, std::string(49, 'T'));
        QCOMPARE(h.tag.description, std::string("Caf\xe9 \x80"));  // Windows-1252 bytes
        QCOMPARE(h.tag.version, std::string("2.0"));
        QCOMPARE(h.tag.comment, std::string("By hand"));
        // The file was made read-only above. The update has to succeed all the same, and it leaves
        // the file writable.
        QVERIFY(!fs::Status(a)->readOnly);
        // The fields show what the file now holds.
        QCOMPARE(Text(dlg.get(), "IDC_TITLE"), QString(49, 'T'));
        QCOMPARE(Text(dlg.get(), "IDC_DESCRIPTION"), QString::fromUtf8("Caf\u00e9 \u20ac"));
        // CheckCookieFile works on the engine's current file, so that is set first. The messages
        // are cleared so that silence can be taken as proof that the stored checksum matches the
        // new contents.
        env.engine.current.currentPath = a;
        env.scripted.messages.shown.clear();
        QVERIFY(env.engine.CheckCookieFile(true));
        QVERIFY(env.scripted.messages.shown.empty());  // no checksum complaint
    }

    void updateInfoThatCannotWriteKeepsTheOldFile() {
        Env env;
        const std::string a = env.Cookies("a.dat", 3);
        env.List({a});
        const std::string before = env.dir.read("a.dat");
        auto dlg = Open(env);
        SelectRow(dlg.get(), 0);
        StopPolling(dlg.get());
        Child<QLineEdit>(dlg.get(), "IDC_TITLE")->setText("Never stored");
        {
            // Half the file's size makes a full rewrite impossible. The block ends right after the
            // click, so the limit is lifted before the checks.
            FileSizeLimit limit(before.size() / 2);
            Click(dlg.get(), "IDC_UPDATE_INFO");
        }
        QVERIFY(env.Saw("Couldn't update the tag info of\r\n" + a + "\r\nThe file was left as it was."));
        QVERIFY(!env.Saw("Finished updating file and CRC."));
        QCOMPARE(env.dir.read("a.dat"), before);

        // The file vanishes behind the Composer's back.
        env.scripted.messages.shown.clear();
        // The polling is stopped, so the row stays listed and selected although its file is gone.
        // The update must report the failure and must not create the file anew.
        fs::Remove(a);
        Click(dlg.get(), "IDC_UPDATE_INFO");
        QVERIFY(env.Saw("Couldn't update the tag info of\r\n" + a));
        QVERIFY(!fs::Exists(a));
    }

    void refreshFollowsTheDisk() {
        Env env;
        const std::string a = env.Cookies("a.dat", 3), b = env.Cookies("b.dat", 5);
        env.dir.write("junk.dat", std::string(5000, 'j'));
        env.List({env.dir.file("junk.dat"), a, b});
        auto dlg = Open(env);
        // A file that is no cookie file counts for nothing in the total.
        QCOMPARE(Text(dlg.get(), "IDC_TOTAL_COOKIES"), QString("Total cookies: 8"));
        // 5000 bytes divided by 1024 give 4 whole kilobytes; the 9000 bytes written later give 8.
        QCOMPARE(Sizes(dlg.get())[0], QString("4 KB"));

        // The timer does the looking: a grown file, a vanished one.
        env.dir.write("junk.dat", std::string(9000, 'j'));
        fs::Remove(a);
        // Polled, because the change arrives with the dialog's timer. Afterwards only the 5
        // cookies of b are left to count.
        QTRY_COMPARE(dlg->Rows(), (Paths{env.dir.file("junk.dat"), b}));
        QTRY_COMPARE(Sizes(dlg.get())[0], QString("8 KB"));
        QTRY_COMPARE(Text(dlg.get(), "IDC_TOTAL_COOKIES"), QString("Total cookies: 5"));

        // A click on the dialog's own surface looks at once.
        StopPolling(dlg.get());
        env.Cookies("c.dat", 2);
        // Puts a file with 2 cookies in the place of b's 5 under the same name. The timer is
        // stopped, so only the click that follows can bring the total to 2.
        fs::Move(env.dir.file("c.dat"), b);
        // A point this close to the corner lies on the dialog itself and not on one of its
        // controls.
        QTest::mouseClick(dlg.get(), Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(Text(dlg.get(), "IDC_TOTAL_COOKIES"), QString("Total cookies: 2"));
    }

    void oldFormatFileIsConvertedOnSelectionOrDropped() {
        Env env;
        const std::string a = env.Cookies("a.dat", 3), b = env.Cookies("b.dat", 4);
        env.dir.write("a.dat", AsFormat5(env.dir.read("a.dat")));
        env.dir.write("b.dat", AsFormat5(env.dir.read("b.dat")));
        env.List({a, b});
        auto dlg = Open(env);
        // Files of the old format are counted, 3 + 4, without being converted; the question comes
        // only when one is selected.
        QCOMPARE(Text(dlg.get(), "IDC_TOTAL_COOKIES"), QString("Total cookies: 7"));

        SelectRow(dlg.get(), 0);  // Yes to the conversion
        QVERIFY(env.Saw("Do you want to convert your Version 5.x of\r\nof the cookie to the new Version 6.0?"));
        QVERIFY(env.Saw("Finished converting cookie file :-)"));
        QCOMPARE(Text(dlg.get(), "IDC_TITLE"), QString("Replace with informative title for cookie file"));
        QCOMPARE(Text(dlg.get(), "IDC_COOKIE_COUNT"), QString("No. of cookies: 3"));
        format::Header h;
        QCOMPARE(format::ReadHeader(a, h), format::HeaderStatus::Ok);
        QCOMPARE(h.format, 6u);

        // Queued before the click because selecting the row asks at once. SelectRow accepts that
        // the row is gone afterwards.
        env.scripted.messages.answers = {MsgResult::No};
        SelectRow(dlg.get(), 1);  // declined: the row goes, the file stays as it was
        QCOMPARE(dlg->Rows(), Paths{a});
        QCOMPARE(format::ReadHeader(b, h), format::HeaderStatus::Ok);
        QCOMPARE(h.format, 5u);
    }

    // Commands report progress while they run, and a real progress window handles events
    // meanwhile, so a click can arrive in the middle of a command. The test makes such clicks from
    // within SetPos and expects them to have no effect.
    void clicksWhileACommandRunsAreIgnored() {
        // Progress that, like a real progress window, lets the user click meanwhile.
        struct ClickingProgress : test::ScriptedProgress {
            QWidget* dlg = nullptr;
            void SetPos(int pos) override {
                // The base class still records the position, and the test later uses that record
                // to show that SetPos was called and the clicks were made.
                test::ScriptedProgress::SetPos(pos);
                for (const char* name : {"IDC_DELETE_FILE", "IDC_REMOVE", "IDC_CONTINUE"})
                    if (auto* b = dlg->findChild<QAbstractButton*>(name)) b->click();
            }
        } progress;
        Env env;
        // Takes Env's seam and replaces only the progress part. The dialog therefore needs an
        // engine of its own, while messages and file choices still go through env.
        Seam seam = env.scripted.seam();
        seam.progress = &progress;
        CCookieEngine engine(seam);
        engine.installFolder = env.dir.path();
        const std::string a = env.Cookies("a.dat", 3);
        env.List({a});
        CComposerDlg dlg(engine, Mode::Normal);
        // Has to be set before the first command runs, since SetPos follows this pointer without
        // checking it.
        progress.dlg = &dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        SelectRow(&dlg, 0);
        env.scripted.files.saves = {env.dir.file("out.dev")};
        Click(&dlg, "IDC_DECOMPRESS");
        QVERIFY(!progress.positions.empty());
        QVERIFY(env.Saw("Data file extracted and ascii file saved."));
        // Of the three clicks, Delete would have asked this question, Continue would have closed
        // the window and Remove would have emptied the list; the checks here cover each of them.
        QVERIFY(!env.Saw("Are you sure"));
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.Rows(), Paths{a});
        QVERIFY(fs::Exists(a));
    }

    void f1OpensTheHelp() {
        Env env;
        env.List({});
        auto dlg = Open(env);
        QTest::keyClick(dlg.get(), Qt::Key_F1);  // the install folder has no help pages
        QVERIFY(env.Saw("Could not find the help file."));
    }

    void fileDialogIsTallerAndUsesTheFilterAndExtension() {
        CMyFileDialog dialogs;
        QSize shown, usual;
        QStringList filters;
        QString suffix, name;
        // OpenFile does not return until its dialog is closed, so the inspection is scheduled
        // first and runs inside the dialog's event loop. The captured locals are still alive then,
        // because this function is waiting in OpenFile.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            name = d->objectName();
            shown = d->size();
            usual = d->sizeHint();
            filters = d->nameFilters();
            suffix = d->defaultSuffix();
            // Closes the dialog so that OpenFile can return; a rejected dialog gives the empty
            // optional compared below.
            d->reject();
        });
        QCOMPARE(dialogs.OpenFile("dat", kDatFilter), std::optional<std::string>());
        QCOMPARE(name, QString("IDD_OPEN_FILE"));
        // The height is measured against the dialog's own size hint, so the check does not depend
        // on the font or the style.
        QCOMPARE(shown.height(), usual.height() + CMyFileDialog::kExtraHeight);
        QCOMPARE(filters, (QStringList{"Quiplark Dat File (*.dat)", "All Files (*)"}));
        QCOMPARE(suffix, QString("dat"));
    }

    void detailsShowTheSelectedFile() {
        Env env;
        const std::string a = env.Cookies("a.dat", 3), b = env.Cookies("b.dat", 4);
        env.List({a, b});
        auto dlg = Open(env);
        SelectRow(dlg.get(), 1);
        // The header is read from the file only to obtain its creation time, which differs from
        // run to run; the other details are fixed texts.
        format::Header h;
        QCOMPARE(format::ReadHeader(b, h), format::HeaderStatus::Ok);
        QCOMPARE(Text(dlg.get(), "IDC_TITLE"), QString("Insert an informative title here"));
        QCOMPARE(Text(dlg.get(), "IDC_DESCRIPTION"), QString("Insert a description here"));
        QCOMPARE(Text(dlg.get(), "IDC_VERSION"), QString("1.00"));
        QCOMPARE(Text(dlg.get(), "IDC_COMMENT"), QString("Quiplark generated"));
        QCOMPARE(Text(dlg.get(), "IDC_CREATION_DATE"), CreationDateText(h.tag.created));
        QCOMPARE(Text(dlg.get(), "IDC_FILE_NAME"), QString::fromStdString(b));
        QCOMPARE(Text(dlg.get(), "IDC_COOKIE_COUNT"), QString("No. of cookies: 4"));
        QVERIFY(Child<QLineEdit>(dlg.get(), "IDC_FILE_NAME")->isReadOnly());
        QVERIFY(Child<QLineEdit>(dlg.get(), "IDC_CREATION_DATE")->isReadOnly());
        QVERIFY(!Child<QLineEdit>(dlg.get(), "IDC_TITLE")->isReadOnly());

        // Edits survive the polling as long as the selection stays.
        Child<QLineEdit>(dlg.get(), "IDC_TITLE")->setText("Being edited");
        // Does by hand what the timer does, so the test need not wait for it. The selection is
        // unchanged, so the typed title must not be overwritten from the file.
        dlg->Refresh();
        QCOMPARE(Text(dlg.get(), "IDC_TITLE"), QString("Being edited"));
        // Selecting another row loads that file's details, and the unsaved title is gone.
        SelectRow(dlg.get(), 0);
        QCOMPARE(Text(dlg.get(), "IDC_FILE_NAME"), QString::fromStdString(a));
        QCOMPARE(Text(dlg.get(), "IDC_TITLE"), QString("Insert an informative title here"));
    }

private:
    QByteArray tmp_;    // TMPDIR as the test program found it
    QByteArray cache_;  // and XDG_CACHE_HOME
};

}  // namespace qp

// The quit test starts this program again with a slot name as argument; the main() supplied here
// understands that and runs only the named slot.
QTEST_MAIN(qp::ComposerDlgTest)
#include "ComposerDlgTest.moc"
