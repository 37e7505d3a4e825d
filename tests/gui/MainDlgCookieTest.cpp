// SPDX-License-Identifier: MIT
// The main window's cookie, as it is fetched, shown, copied and described.
#include "gui/shell/MainDlg.h"

#include <string>
#include <vector>

#include <QClipboard>
#include <QLabel>
#include <QtTest>

#include "core/engine/CookieFormat.h"
#include "gui/files/CookieInfoDlg.h"
#include "tests/gui/support/MainWindowEnv.h"

namespace qp {
namespace {

using namespace guitest;
using Paths = std::vector<std::string>;

// `count` cookies "Cookie number i" in the install folder's `name`.
std::string Numbered(MainEnv& env, const std::string& name, int count) {
    std::vector<std::string> cookies;
    for (int i = 0; i < count; ++i) cookies.push_back("Cookie number " + std::to_string(i) + "\n");
    return env.Cookies(name, cookies);
}

// Cuts the cookie file at `path` in the middle of its block `block`: that block and the
// ones after it can no longer be read, the blocks before it still can.
void CutInBlock(MainEnv& env, const std::string& path, std::uint32_t block) {
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::string bytes = env.install.read(name);
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(bytes[at])) << 24) |
               (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) |
               std::uint32_t(std::uint8_t(bytes[at + 3]));
    };
    const std::size_t data = format::kIndexOffset + be32(format::kIndexSizeOffset);
    const std::uint32_t start = be32(format::kIndexOffset + 4 * block);
    const std::uint32_t end = be32(format::kIndexOffset + 4 * (block + 1));
    env.install.write(name, bytes.substr(0, data + start + (end - start) / 2));
}

// Shows the search hit `cookie` of file 0, as the search results ask the window to.
void ShowHit(MainEnv& env, CMainDlg& dlg, std::uint32_t cookie) {
    env.engine.search.searchFile = 0;
    env.engine.search.searchCookie = cookie;
    env.engine.fetchRequest = kFetchSearchHit;
    dlg.OnNew();
    env.engine.fetchRequest = kFetchRandom;
}

// What the information window says of the current cookie.
QString InfoSays(MainEnv& env) {
    CCookieInfoDlg info(env.engine);
    return Child<QLabel>(&info, "IDC_CURRENT_COOKIE")->text();
}

}  // namespace

class MainDlgCookieTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        if (!StageReady()) QSKIP("QUIPLARK_STAGE does not hold a staged install folder");
        QGuiApplication::clipboard()->clear();
    }

    // Before each cookie the list is read again: a list that names nothing brings the
    // Composer, one that cannot be read keeps the files already loaded.
    void reReadListDecidesTheFiles_data() {
        QTest::addColumn<QString>("ini");  // "-": Cookies.ini removed
        QTest::addColumn<bool>("composer");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("empty lines only") << "\r\n\r\n" << true;
        QTest::newRow("missing") << "-" << false;
    }
    void reReadListDecidesTheFiles() {
        QFETCH(QString, ini);
        QFETCH(bool, composer);
        MainEnv env;
        env.StoreSettings();
        const std::string other = env.Cookies("other.dat", {"From the other file\n"});
        auto dlg = env.Start();
        QVERIFY(dlg);
        QCOMPARE(env.engine.FileTable(), Paths{env.DefaultFile()});

        if (ini == "-")
            fs::Remove(env.install.file(kCookieListFileName));
        else
            env.install.write(kCookieListFileName, ini.toStdString());
        env.composer = [&env, other](bool) {
            env.List({other});
            return true;
        };
        QTest::keyClick(dlg.get(), Qt::Key_N);
        if (composer) {
            QCOMPARE(env.composerRuns, std::vector<bool>{true});
            QCOMPARE(env.engine.FileTable(), Paths{other});
            QCOMPARE(Shown(dlg.get()), QString("From the other file"));
        } else {
            QVERIFY(env.composerRuns.empty());
            QCOMPARE(env.engine.FileTable(), Paths{env.DefaultFile()});
            QCOMPARE(Shown(dlg.get()), Expected(env.engine));
        }
        QCOMPARE(dlg->windowTitle(), Title(env.engine));
    }

    // Appending keeps the clipboard's text in its own script and adds the cookie as the
    // window shows it, whatever the cookie file's encoding.
    void copyAppendsToUnicodeText_data() {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QByteArray>("cookie");  // the cookie's bytes in its file
        QTest::addColumn<QString>("shown");
        for (const char* text : {"Καλημέρα\r\n", "Привет\r\n", "你好，世界\r\n"}) {
            QTest::newRow(qPrintable(QString::fromUtf8(text).trimmed() + " + Windows-1252"))
                << QString::fromUtf8(text) << QByteArray("Caf\xe9 \x80\n")
                << QString::fromUtf8("Café €");
            QTest::newRow(qPrintable(QString::fromUtf8(text).trimmed() + " + UTF-8"))
                << QString::fromUtf8(text) << QByteArray("K\xc3\xb6ln \xe2\x98\x95\n")
                << QString::fromUtf8("Köln ☕");
        }
        // A collection made for a terminal colours its titles: shown and copied without
        // the colour codes.
        QTest::newRow("terminal colours")
            << QString() << QByteArray("\x1b[32m\xe3\x80\x8aTitle\xe3\x80\x8b\x1b[m by \x1b[33mLi\x1b[m\n")
            << QString::fromUtf8("《Title》 by Li");
    }
    void copyAppendsToUnicodeText() {
        QFETCH(QString, existing);
        QFETCH(QByteArray, cookie);
        QFETCH(QString, shown);
        MainEnv env;
        env.StoreSettings();
        env.List({env.Cookies("one.dat", {cookie.toStdString()})});
        auto dlg = env.Start();
        QVERIFY(dlg);
        QCOMPARE(Shown(dlg.get()), shown);
        auto* copy = Child<QAbstractButton>(dlg.get(), "IDC_COPY");
        QTest::mouseClick(copy, Qt::LeftButton);  // the first copy of a run replaces
        QClipboard* clipboard = QGuiApplication::clipboard();
        QCOMPARE(clipboard->text(), shown + "\n%%\n");
        clipboard->setText(existing);
        ModalAnswer answer("IDC_CLIP_APPEND");
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(answer.seen, QString("IDD_CLIPBOARD_METHOD"));
        QCOMPARE(clipboard->text(), existing + shown + "\n%%\n");
    }

    // A cookie whose block cannot be read: after the engine's message the window says so,
    // its title and the information window name that cookie, and there is nothing to copy.
    // The next cookie that can be read brings everything back.
    void unreadableCookieIsNamedNotReplaced() {
        MainEnv env;
        env.StoreSettings([](Settings& s) { s.CheckCookies = 0; });
        const std::string file = Numbered(env, "cut.dat", 200);
        CutInBlock(env, file, 1);
        env.List({file});
        auto dlg = env.Start();
        QVERIFY(dlg);
        QWidget* w = dlg.get();
        ShowHit(env, *dlg, 5);
        QCOMPARE(Shown(w), QString("Cookie number 5"));
        auto* copy = Child<QAbstractButton>(w, "IDC_COPY");
        QTest::mouseClick(copy, Qt::LeftButton);
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied, QString("Cookie number 5\n%%\n"));
        const int oneLine = Child(w, "IDC_COOKIE_TEXT")->height();

        env.scripted.messages.shown.clear();
        ShowHit(env, *dlg, 150);
        QCOMPARE(env.scripted.messages.shown.size(), std::size_t(1));
        QVERIFY(env.scripted.messages.Saw("is damaged: cookie 151 cannot be read."));
        QVERIFY(env.composerRuns.empty());  // the list is fine; the Composer would not help
        QCOMPARE(Shown(w), QString("Cookie #151 could not be read: its cookie file is damaged."));
        QCOMPARE(dlg->windowTitle(), QString("Quiplark v2.60 (#151)"));
        QCOMPARE(InfoSays(env), QString("Currently showing cookie number #151"));
        QCOMPARE(Child(w, "IDC_COOKIE_TEXT")->height(), oneLine);
        QVERIFY(!copy->isEnabled());
        QTest::keyClick(w, Qt::Key_O, Qt::AltModifier);
        dlg->OnCopy();
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        QVERIFY(Enabled(w, "IDC_PREV"));

        // prev brings back the cookie before, whole.
        QTest::keyClick(w, Qt::Key_P);
        QCOMPARE(Shown(w), QString("Cookie number 5"));
        QCOMPARE(dlg->windowTitle(), QString("Quiplark v2.60 (#6)"));
        QCOMPARE(InfoSays(env), QString("Currently showing cookie number #6"));
        QVERIFY(copy->isEnabled());
        // Next steps onto the unreadable one again, which is said again.
        QTest::keyClick(w, Qt::Key_X);
        QCOMPARE(Shown(w), QString("Cookie #151 could not be read: its cookie file is damaged."));
        QCOMPARE(env.scripted.messages.shown.size(), std::size_t(2));
        QVERIFY(!copy->isEnabled());
        QVERIFY(!env.engine.flags.busy);
    }

    // When not even the Composer brings a cookie that can be read, the window says so too.
    void noCookieAtAllIsSaid() {
        MainEnv env;
        env.StoreSettings();
        auto dlg = env.Start();
        QVERIFY(dlg);
        env.List({env.install.file("gone.dat")});
        QTest::keyClick(dlg.get(), Qt::Key_N);
        QCOMPARE(env.composerRuns,
                 std::vector<bool>{true});  // the stand-in leaves the list as it is
        QCOMPARE(Shown(dlg.get()),
                 QString("No cookie could be read from the listed cookie files."));
        QCOMPARE(dlg->windowTitle(), QString("Quiplark v2.60"));
        QVERIFY(!Enabled(dlg.get(), "IDC_COPY"));
    }
};

}  // namespace qp

QTEST_MAIN(qp::MainDlgCookieTest)
#include "MainDlgCookieTest.moc"
