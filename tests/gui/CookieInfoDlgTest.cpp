// SPDX-License-Identifier: MIT
#include "gui/files/CookieInfoDlg.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "core/engine/CookieEngine.h"
#include "core/engine/CookieFormat.h"
#include "core/files/TagInfoUpdate.h"
#include "core/platform/FileSystem.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

// A non-empty value turns a run of missingCurrentFileIsFatal into the child, and the value is the
// path that child uses as its current file.
constexpr char kChildPathVariable[] = "QUIPLARK_INFO_CHILD_PATH";

// A temporary folder (also the system's temporary folder) and an engine on a scripted seam
// whose current cookie is cookie `number` of a freshly compiled file.
struct Env {
    // TMPDIR changes for the whole process and stays changed after an Env is gone, so the test
    // class puts it back in cleanup().
    Env() : engine(scripted.seam()) {
        ::setenv("TMPDIR", dir.path().c_str(), 1);
        engine.installFolder = dir.path();
    }
    // Writes `count` cookies, "Cookie 0" upwards, to a .dev source and compiles it to `name`; the
    // returned path is that of the compiled file.
    std::string Cookies(const std::string& name, int count) {
        std::vector<std::string> cookies;
        for (int i = 0; i < count; ++i) cookies.push_back("Cookie " + std::to_string(i) + "\n");
        dir.write(name + ".dev", test::DevText(cookies));
        const std::string dat = dir.file(name);
        engine.CompileDevFile(dir.file(name + ".dev"), dat);
        return dat;
    }
    // The number counts from zero while the dialog's text counts from one: 0 is shown as #1.
    void Current(const std::string& path, std::uint32_t number) {
        engine.current.currentPath = path;
        engine.current.cookieNumber = number;
    }
    // The order matters: the engine is built from scripted.seam(), so `scripted` has to be
    // constructed before it and destroyed after it.
    test::TempDir dir;
    test::ScriptedSeam scripted;
    CCookieEngine engine;
};

// A missing widget, or one that is neither a line edit nor a label, gives a text naming it, so the
// caller's comparison fails readably instead of dereferencing null.
QString Text(QWidget* root, const char* name) {
    QWidget* w = root->findChild<QWidget*>(name);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return "<missing " + QString(name) + ">";
}

// A failing QCOMPARE marks the test as failed but returns only from this helper; the calling test
// goes on.
void SetTitle(const std::string& path, const std::string& title) {
    format::TagInfo texts{title, "Described", "3.1", "A comment", 0};
    QCOMPARE(UpdateTagInfo(path, texts), TagUpdateStatus::Ok);
}

// Keeps bytes 0-21, puts 5 and 2001 in the next eight, keeps bytes 30-33, drops 34-299 and copies
// the rest except the last four, which a new sum over everything before it replaces. A 1000-byte
// input gives 30 + 4 + 696 + 4 = 734 bytes. The input needs at least 304 bytes, or the length
// subtraction wraps round.
std::string AsFormat5(const std::string& v6) {
    std::string old = v6.substr(0, 22);
    format::PutBE32(old, 5);
    format::PutBE32(old, 2001);
    old += v6.substr(30, 4);
    old += v6.substr(300, v6.size() - 304);
    format::PutBE32(old, format::ByteSum(old));
    return old;
}

}  // namespace

class CookieInfoDlgTest : public QObject {
    Q_OBJECT
private slots:
    // Has to be read before the first Env overwrites the variable.
    void initTestCase() { tmp_ = qgetenv("TMPDIR"); }
    // Runs after each test function, also after a failed one. An empty saved value counts as
    // unset.
    void cleanup() {
        if (tmp_.isEmpty()) ::unsetenv("TMPDIR");
        else ::setenv("TMPDIR", tmp_.constData(), 1);
    }

    void showsTheCurrentCookiesFileAndNumber() {
        Env env;
        const std::string dat = env.Cookies("a.dat", 130);
        SetTitle(dat, std::string(49, 'W'));
        env.Current(dat, 0);
        CCookieInfoDlg dlg(env.engine);
        QCOMPARE(dlg.windowTitle(), QString("Information about current cookie shown - Quiplark"));
        // The expected creation date is taken from the file's own header, since the file is
        // compiled during the test.
        format::Header h;
        QCOMPARE(format::ReadHeader(dat, h), format::HeaderStatus::Ok);
        QCOMPARE(Text(&dlg, "IDC_TITLE"), QString(49, 'W'));  // a full-width title shows whole
        QCOMPARE(Text(&dlg, "IDC_DESCRIPTION"), QString("Described"));
        QCOMPARE(Text(&dlg, "IDC_VERSION"), QString("3.1"));
        QCOMPARE(Text(&dlg, "IDC_COMMENT"), QString("A comment"));
        QCOMPARE(Text(&dlg, "IDC_FILE_NAME"), QString::fromStdString(dat));
        QCOMPARE(Text(&dlg, "IDC_CREATION_DATE"), CreationDateText(h.tag.created));
        QCOMPARE(Text(&dlg, "IDC_COOKIE_COUNT"), QString("No. of cookies: 130"));
        QCOMPARE(Text(&dlg, "IDC_CURRENT_COOKIE"), QString("Currently showing cookie number #1"));
        QVERIFY(dlg.findChild<QLineEdit*>("IDC_FILE_NAME")->isReadOnly());
        QVERIFY(dlg.findChild<QLineEdit*>("IDC_CREATION_DATE")->isReadOnly());
        QVERIFY(!dlg.findChild<QPushButton*>("IDCANCEL")->isVisible());
        QVERIFY(env.scripted.messages.shown.empty());
    }

    void escapeAndCloseBoxRefreshOnlyOkCloses() {
        Env env;
        const std::string dat = env.Cookies("a.dat", 5);
        env.Current(dat, 3);
        CCookieInfoDlg dlg(env.engine);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.findChild<QLineEdit*>("IDC_TITLE")->setText("typed and thrown away");

        // File and engine both change behind the open dialog, so the checks after Escape show that
        // it reads both again: number 4 appears as #5.
        SetTitle(dat, "Changed on disk");
        env.engine.current.cookieNumber = 4;
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        QCOMPARE(Text(&dlg, "IDC_TITLE"), QString("Changed on disk"));
        QCOMPARE(Text(&dlg, "IDC_CURRENT_COOKIE"), QString("Currently showing cookie number #5"));

        SetTitle(dat, "Changed again");
        dlg.close();
        QVERIFY(dlg.isVisible());
        QCOMPARE(Text(&dlg, "IDC_TITLE"), QString("Changed again"));

        QTest::mouseClick(dlg.findChild<QPushButton*>("IDOK"), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    void oldFormatFileIsOfferedForConversion() {
        Env env;
        const std::string dat = env.Cookies("a.dat", 3);
        // Overwrites the compiled file in place, so the current path now leads to a format 5 file.
        env.dir.write("a.dat", AsFormat5(env.dir.read("a.dat")));
        env.Current(dat, 2);

        // One scripted answer, used up by the first dialog; the second dialog's question gets Yes.
        env.scripted.messages.answers = {MsgResult::No};
        CCookieInfoDlg declined(env.engine);
        QVERIFY(env.scripted.messages.Saw("Do you want to convert your Version 5.x of"));
        QCOMPARE(Text(&declined, "IDC_TITLE"), QString());
        QCOMPARE(Text(&declined, "IDC_COOKIE_COUNT"), QString());
        // Declining must leave the file in format 5, which is also what lets the second dialog ask
        // again.
        format::Header h;
        QCOMPARE(format::ReadHeader(dat, h), format::HeaderStatus::Ok);
        QCOMPARE(h.format, 5u);

        CCookieInfoDlg converted(env.engine);  // Yes
        QVERIFY(env.scripted.messages.Saw("Finished converting cookie file :-)"));
        QCOMPARE(Text(&converted, "IDC_TITLE"), QString("Replace with informative title for cookie file"));
        QCOMPARE(Text(&converted, "IDC_COMMENT"), QString("Quiplark imported data file"));
        QCOMPARE(Text(&converted, "IDC_COOKIE_COUNT"), QString("No. of cookies: 3"));
        QCOMPARE(Text(&converted, "IDC_CURRENT_COOKIE"), QString("Currently showing cookie number #3"));
    }

    // A current file that is gone ends the program with fatal error 2; run in a child copy
    // of this test program, which the scripted seam really ends.
    void missingCurrentFileIsFatal() {
        const QByteArray childPath = qgetenv(kChildPathVariable);
        // This branch must come before the process is started, or each child would start another
        // child.
        if (!childPath.isEmpty()) {
            test::ScriptedSeam scripted;
            CCookieEngine engine(scripted.seam());
            engine.current.currentPath = childPath.toStdString();
            CCookieInfoDlg dlg(engine);
            std::_Exit(3);  // the dialog came up: the parent sees the wrong status
        }
        Env env;
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Nothing writes gone.dat, so the path lies in an existing folder but names no file.
        environment.insert(kChildPathVariable, QString::fromStdString(env.dir.file("gone.dat")));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(environment);
        // The function name as argument makes the child run just this test, besides initTestCase
        // and cleanup.
        child.start(QCoreApplication::applicationFilePath(), {"missingCurrentFileIsFatal"});
        QVERIFY(child.waitForFinished(60000));
        // Status 0 is how the fatal end leaves the child; a dialog that came up would give 3.
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(child.readAllStandardError().contains("[message] Couldn't identify data file."));
    }

private:
    QByteArray tmp_;  // TMPDIR as the test program found it
};

}  // namespace qp

// The generated main passes the command line to Qt Test, which the child run needs to select its
// one function.
QTEST_MAIN(qp::CookieInfoDlgTest)
#include "CookieInfoDlgTest.moc"
