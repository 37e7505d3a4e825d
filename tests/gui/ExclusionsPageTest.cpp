// SPDX-License-Identifier: MIT
#include "gui/config/ExclusionsPage.h"

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <sys/stat.h>

#include "core/settings/ExclusionList.h"
#include "gui/config/ExclusionWordDlg.h"
#include "core/engine/CookieEngine.h"
#include "core/platform/FileSystem.h"
#include "core/signatures/SignatureMaker.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

// Rewritten files are compared byte for byte, so the CRLF endings and the blank line after the
// title count as part of the expected text.
constexpr char kHeader[] = "# Quiplark Word Exclusion List\r\n\r\n";

// An engine with a cookie file, and the page as the second tab of a dialog. The Exclusion
// Word dialog is scripted: each Add Word takes the next answer ("" = not accepted).
struct Env {
    // The initializers run in the order in which the members are declared: the seam exists before
    // the engine is built on it, and the old TMPDIR is saved before the body points it at the
    // test's own folder.
    Env()
        : engine(scripted.seam()),
          savedTmp(qgetenv("TMPDIR")),
          hadTmp(qEnvironmentVariableIsSet("TMPDIR")) {
        ::setenv("TMPDIR", dir.path().c_str(), 1);
        // The page reads and writes Exclude.ini in the engine's install folder, so this line ties
        // it to the file that the tests write and read through dir.
        engine.installFolder = dir.path();
        auto* layout = new QVBoxLayout(&dialog);
        tabs = new QTabWidget(&dialog);
        // The first tab added becomes the current one. Showing the dialog therefore does not show
        // the page under test, which pageNeverShownLeavesTheFileAlone depends on.
        tabs->addTab(new QLabel("another page"), "  Appearance  ");
        page = new CExclusionsPage(engine);
        // Stands in for the modal dialog, which would otherwise block the click in Add. It records
        // the text it was offered, then takes the front answer; an empty queue gives "", the same
        // as a dialog that was not accepted.
        page->askWord = [this](const std::string& initial) {
            asked.push_back(initial);
            std::string a = answers.empty() ? std::string() : answers.front();
            if (!answers.empty()) answers.pop_front();
            return a;
        };
        // The page was made without a parent. addTab hands it to the tab widget, which lives in
        // the dialog, so Qt deletes it with the dialog.
        tabs->addTab(page, CExclusionsPage::kCaption);
        layout->addWidget(tabs);
    }
    ~Env() {
        // A variable that was unset must be unset again and not left empty, which is why hadTmp is
        // kept beside the saved value.
        if (hadTmp)
            qputenv("TMPDIR", savedTmp);
        else
            qunsetenv("TMPDIR");
    }
    // Shows the dialog on its other tab first and then switches, as a user would. A failing
    // QVERIFY returns from this helper only: the failure is recorded, but the calling test runs
    // on.
    void ShowPage() {
        dialog.show();
        tabs->setCurrentWidget(page);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(page->Started());
    }
    // Gives the rows from top to bottom, so a comparison with it checks the sort order as well as
    // the words.
    QStringList Shown() {
        QStringList items;
        auto* list = page->findChild<QListWidget*>("IDC_EXCLUSION_LIST");
        for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
        return items;
    }
    // The answer has to be queued before the click, because the click handler asks for the word
    // before mouseClick returns.
    void Add(const std::string& answer) {
        answers.push_back(answer);
        QTest::mouseClick(page->findChild<QPushButton*>("IDC_ADD_WORD"), Qt::LeftButton);
    }
    void Select(int row) {
        page->findChild<QListWidget*>("IDC_EXCLUSION_LIST")->setCurrentRow(row);
    }
    void Delete() {
        QTest::mouseClick(page->findChild<QPushButton*>("IDC_DELETE_WORD"), Qt::LeftButton);
    }
    // Members are destroyed in reverse order, so the dialog and the page inside it go before the
    // engine that the page was given, and the temporary folder goes last.
    test::TempDir dir;
    test::ScriptedSeam scripted;
    CCookieEngine engine;
    QByteArray savedTmp;
    bool hadTmp;
    QDialog dialog;
    // Both pointers are borrowed: the dialog owns the widgets through Qt's parent chain.
    QTabWidget* tabs = nullptr;
    CExclusionsPage* page = nullptr;
    std::deque<std::string> answers;
    std::vector<std::string> asked;
};

// Runs the real Exclusion Word dialog: types `text`, then presses Enter (accept) or Escape.
std::pair<bool, std::string> RunWordDialog(const QString& text, bool enter) {
    CExclusionWordDlg dlg("word");
    // exec() blocks in its own event loop. The timer is queued beforehand and fires once that loop
    // runs, when the dialog can take keys; the captured references stay valid because exec()
    // returns before this function does.
    QTimer::singleShot(0, &dlg, [&] {
        auto* edit = dlg.findChild<QLineEdit*>("IDC_EXCLUSION_WORD");
        edit->setText(text);
        QTest::keyClick(edit, enter ? Qt::Key_Return : Qt::Key_Escape);
    });
    dlg.exec();
    return {dlg.Accepted(), dlg.Word()};
}

}  // namespace

// The tests of the page each build their own Env, with its own folder, engine and dialog, so no
// test sees the Exclude.ini of another. The usual course is to write the file, show the page,
// change the list through its buttons and close the dialog; the saved file is checked only after
// that.
class ExclusionsPageTest : public QObject {
    Q_OBJECT
private slots:
    void wordDialogCutsAndLowers() {
        // The word ends at the first blank, so "Big Dog" gives "big" and " dog" gives nothing and
        // is refused, while a tab does not end it. Folding can lengthen a word, as sharp s becomes
        // "ss". Cyrillic letters have no place in Windows-1252 and stay in UTF-8. Literals such as
        // "\xfc" "ber" are split because a hex escape would swallow the following b and e as
        // further digits.
        struct Case {
            QString typed;
            bool enter;
            bool accepted;
            std::string word;
        } cases[] = {
            {"Big Dog", true, true, "big"},
            {"Politics", true, true, "politics"},
            {" dog", true, false, ""},
            {"", true, false, ""},
            {"tab\there", true, true, "tab\there"},
            {QString::fromUtf8("Caf\xc3\xa9"), true, true, "caf\xe9"},
            // Folded in every script; kept in Windows-1252 where it has the letters
            {QString::fromUtf8("\xc3\x9c" "BER alles"), true, true, "\xfc" "ber"},
            {QString::fromUtf8("Gr\xc3\xb6\xc3\x9f" "e"), true, true, "gr\xf6sse"},
            {QString::fromUtf8("\xd0\x9b\xd0\xae\xd0\x91\xd0\x9e\xd0\x92\xd0\xac"), true, true,
             "\xd0\xbb\xd1\x8e\xd0\xb1\xd0\xbe\xd0\xb2\xd1\x8c"},
            {"escaped", false, false, ""},
        };
        for (const auto& c : cases) {
            auto [accepted, word] = RunWordDialog(c.typed, c.enter);
            QCOMPARE(accepted, c.accepted);
            // The word is compared only after acceptance, so the empty words in the refused rows
            // are placeholders and promise nothing about Word().
            if (accepted) QCOMPARE(word, c.word);
        }
        CExclusionWordDlg dlg("word");
        QCOMPARE(dlg.windowTitle(), QString("Exclusion Word - Quiplark"));
        QCOMPARE(dlg.findChild<QLineEdit*>("IDC_EXCLUSION_WORD")->text(), QString("word"));
        QCOMPARE(dlg.findChild<QLineEdit*>("IDC_EXCLUSION_WORD")->maxLength(), 1023);
        // QDialog presses its default button when Enter is typed in a line edit, which is how the
        // Enter cases above get accepted.
        QVERIFY(dlg.findChild<QPushButton*>("IDC_EXCLUDE_IT")->isDefault());
    }

    // This text has a comment, a foreign line and unsorted words, so any load and save by the page
    // would change its bytes. Opening and closing the dialog on another tab must not do that.
    void pageNeverShownLeavesTheFileAlone() {
        Env env;
        const std::string messy = "# mine\r\nExcludeWord-zebra\r\njunk\r\nExcludeWord-apple\r\n";
        env.dir.write("Exclude.ini", messy);
        env.dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&env.dialog));
        env.dialog.close();
        QVERIFY(!env.page->Started());
        QCOMPARE(env.dir.read("Exclude.ini"), messy);
    }

    // Lines count only with the exact prefix at their start, so "excludeword-cat" and "
    // ExcludeWord-x" are dropped. Of Apple and apple the first spelling stays. "big dog" survives
    // here although the word dialog would cut it.
    void showingThePageRewritesTheFileInNormalForm() {
        Env env;
        // Comments, blank and foreign lines, duplicates in any case, an empty entry, a word
        // with a capital, a word with a blank, and a line longer than a piece.
        env.dir.write("Exclude.ini",
                      "# mine\r\n\r\nExcludeWord-zebra\r\nexcludeword-cat\r\n ExcludeWord-x\r\n"
                      "ExcludeWord-\r\nExcludeWord-Apple\r\nExcludeWord-apple\r\n"
                      "ExcludeWord-big dog\r\nExcludeWord-" +
                          std::string(1200, 'w') + "\r\n");
        env.ShowPage();
        // A piece holds 1023 characters and the prefix "ExcludeWord-" takes 12 of them, which
        // leaves 1011 for the word. The other 189 of the 1200 letters come as a piece without the
        // prefix and are dropped.
        const QString longWord(1011, 'w');
        QCOMPARE(env.Shown(), (QStringList{"Apple", "big dog", longWord, "zebra"}));
        env.dialog.close();
        QCOMPARE(env.dir.read("Exclude.ini"),
                 std::string(kHeader) + "ExcludeWord-Apple\r\nExcludeWord-big dog\r\n" +
                     "ExcludeWord-" + std::string(1011, 'w') + "\r\nExcludeWord-zebra\r\n");
        QVERIFY(env.engine.reloadExclusions);
    }

    void addAndDeleteWords() {
        Env env;
        env.ShowPage();
        env.Add("politics");
        env.Add("apple");
        env.Add("Politics");  // the same in another case
        env.Add("");          // not accepted
        env.Add("monday");
        // Every click asks once, also those that add nothing: five questions lead to three words,
        // because "Politics" repeats an entry and "" was not accepted.
        QCOMPARE(env.asked.size(), std::size_t(5));
        QCOMPARE(env.asked.front(), std::string("word"));
        QCOMPARE(env.Shown(), (QStringList{"apple", "monday", "politics"}));
        env.page->findChild<QListWidget*>("IDC_EXCLUSION_LIST")->clearSelection();
        // Clearing the selection leaves the current row in place, so the row is reset too; only
        // then is there nothing for Delete to act on.
        env.page->findChild<QListWidget*>("IDC_EXCLUSION_LIST")->setCurrentRow(-1);
        env.Delete();  // nothing selected: nothing happens
        QCOMPARE(env.Shown().size(), 3);
        // Row 1 of apple, monday, politics is "monday".
        env.Select(1);
        env.Delete();
        QCOMPARE(env.Shown(), (QStringList{"apple", "politics"}));
        env.dialog.close();
        QCOMPARE(env.dir.read("Exclude.ini"),
                 std::string(kHeader) + "ExcludeWord-apple\r\nExcludeWord-politics\r\n");
    }

    // An empty list is saved by removing the file, not by leaving one with just the header.
    void deletingTheLastWordDeletesTheFile() {
        Env env;
        env.dir.write("Exclude.ini", std::string(kHeader) + "ExcludeWord-cat\r\n");
        // The exclusions are switched on so that the answer for "a cat" below depends on the word
        // list.
        env.engine.settings.WordExclusions = 1;
        // Cleared first, so that finding it set at the end shows that the page did it.
        env.engine.reloadExclusions = false;
        env.ShowPage();
        env.Select(0);
        env.Delete();
        env.dialog.close();
        QVERIFY(!fs::Exists(env.dir.file("Exclude.ini")));
        QVERIFY(env.engine.reloadExclusions);
        QVERIFY(!env.engine.IsExcludedCookie("a cat"));
        QVERIFY(env.engine.ExclusionWords().empty());
    }

    // Each click is checked while the dialog is still open: unlike the word list, the flag does
    // not wait for the close.
    void checkBoxFlipsTheEnginesFlagAtOnce() {
        Env env;
        env.ShowPage();
        auto* box = env.page->findChild<QCheckBox*>("IDC_WORD_EXCLUSIONS");
        QVERIFY(!box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(env.engine.settings.WordExclusions, std::uint8_t(1));
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(env.engine.settings.WordExclusions, std::uint8_t(0));
        QCOMPARE(
            box->toolTip(),
            QString(
                "Click to enable the word exclusions. If enabled, a new cookie will be selected."));
    }

    // After the dialog closes, the next random cookie and the next signature obey the new list.
    void newListRulesTheNextCookies() {
        Env env;
        std::vector<std::string> cookies;
        // Cat and dog alternate, giving 20 cookies of each kind, so either word leaves plenty to
        // choose from when the other is excluded.
        for (int i = 0; i < 40; ++i) cookies.push_back(i % 2 ? "A cat sat\n" : "A dog ran\n");
        env.dir.write("c.dev", test::DevText(cookies));
        env.engine.CompileDevFile(env.dir.file("c.dev"), env.dir.file("c.dat"));
        env.engine.SetFileTable({env.dir.file("c.dat")});
        env.engine.settings.WordExclusions = 1;
        // There is no Exclude.ini, so the page starts empty and saves just "cat". If the engine
        // kept its old list, the draws below would show the cat cookie instead.
        env.engine.SetExclusionWords({"dog"});  // what the engine had before
        env.ShowPage();
        env.Add("cat");
        env.dialog.close();
        // One draw could give the dog by luck. With half the cookies on each side, ten even draws
        // without the filter would all pass about once in 1024 runs.
        for (int i = 0; i < 10; ++i) {
            env.engine.fetchRequest = kFetchRandom;
            QVERIFY(env.engine.FetchCookie());
            QCOMPARE(env.engine.DisplayText(), std::string("A dog ran"));
        }
        env.engine.settings.SignatureDumpFormat = kSignaturePlain;
        env.engine.settings.SignatureDumpFilename.set(env.dir.file("sig.txt"));
        // Signatures take their cookie by a path of their own, so the new list is checked there
        // too.
        QVERIFY(MakeSignature(env.engine, nullptr));
        QVERIFY(env.dir.read("sig.txt").find("A dog ran") != std::string::npos);
    }

    // A folder named Exclude.ini can neither be read as a list nor replaced by a file. The page
    // then starts empty, the failed save raises no message, and the engine is still told to
    // reload.
    void unwritableFileStillAsksForAReload() {
        Env env;
        ::mkdir(env.dir.file("Exclude.ini").c_str(), 0755);  // a folder in the file's place
        env.engine.reloadExclusions = false;
        env.ShowPage();
        QVERIFY(env.Shown().isEmpty());
        env.Add("cat");
        env.dialog.close();
        QVERIFY(env.engine.reloadExclusions);
        QVERIFY(fs::IsDirectory(env.dir.file("Exclude.ini")));
        QVERIFY(env.scripted.messages.shown.empty());
    }
};

}  // namespace qp

// Makes a main() with a QApplication, which widgets need. The .moc include after it is required
// because a class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(qp::ExclusionsPageTest)
#include "ExclusionsPageTest.moc"
