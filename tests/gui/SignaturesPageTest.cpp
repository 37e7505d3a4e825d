// SPDX-License-Identifier: MIT
#include "gui/config/SignaturesPage.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "gui/config/ExclusionsPage.h"
#include "core/engine/CookieEngine.h"
#include "core/platform/FileSystem.h"
#include "gui/platform/QtSeam.h"
#include "gui/controls/ControlFont.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

// Stands in for the view that the page and MakeSignature hand the cookie text to. It keeps the
// texts in order, so a test can count them and look for the same text in the written file.
class RecordingView : public ISignatureView {
public:
    void ShowCookieText(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

// An engine with one cookie file, and the page as the second tab of a dialog, as the
// configuration dialog holds it.
struct Env {
    // The initialisers read TMPDIR before the body points it at the test's own folder, so the
    // destructor can put the old value back.
    Env()
        : engine(scripted.seam()),
          savedTmp(qgetenv("TMPDIR")),
          hadTmp(qEnvironmentVariableIsSet("TMPDIR")) {
        ::setenv("TMPDIR", dir.path().c_str(), 1);
        engine.installFolder = dir.path();
        // The twenty cookies are compiled into c.dat, which becomes the engine's only cookie file,
        // so a signature made by a test has something to draw on.
        std::vector<std::string> cookies;
        for (int i = 0; i < 20; ++i)
            cookies.push_back("Signature cookie " + std::to_string(i) + "\n");
        dir.write("c.dev", test::DevText(cookies));
        engine.CompileDevFile(dir.file("c.dev"), dir.file("c.dat"));
        engine.SetFileTable({dir.file("c.dat")});
        // The starting values take the test's folder as their base: the signature file begins as
        // Signature.txt in it. Tests change settings after this and before ShowPage, because the
        // page fills its controls when it starts.
        SetInitialValues(engine.settings, dir.path());
        dialog.setObjectName("host");
        auto* layout = new QVBoxLayout(&dialog);
        // The label comes first, so opening the dialog does not show the signatures page.
        // pageNeverShownChangesNothing depends on that order.
        tabs = new QTabWidget(&dialog);
        tabs->addTab(new QLabel("another page"), "  Appearance  ");
        page = new CSignaturesPage(engine, &view);
        tabs->addTab(page, CSignaturesPage::kCaption);
        layout->addWidget(tabs);
    }
    // A variable that was unset is removed again rather than set to an empty string, which is why
    // hadTmp is kept beside the value.
    ~Env() {
        if (hadTmp)
            qputenv("TMPDIR", savedTmp);
        else
            qunsetenv("TMPDIR");
    }
    // Starts the page by bringing its tab to the front of the shown dialog. Settings a test wants
    // to see in the controls must be in place before this call, and texts it types must come after
    // it.
    void ShowPage() {
        dialog.show();
        tabs->setCurrentWidget(page);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(page->Started());
    }
    // Looks a control up by type and object name below the page. A missing one ends the whole run
    // through qFatal, so callers use the result without a null check.
    template <class T>
    T* Find(const char* name) {
        T* w = page->findChild<T*>(name);
        if (!w) qFatal("no control %s", name);
        return w;
    }
    test::TempDir dir;
    // Declared before the engine, which is built on its seam and must be destroyed first.
    test::ScriptedSeam scripted;
    CCookieEngine engine;
    QByteArray savedTmp;
    bool hadTmp;
    RecordingView view;
    // Declared after the engine and the view, so it is destroyed before them. Its child widgets go
    // with it, among them the page, which was given both.
    QDialog dialog;
    QTabWidget* tabs = nullptr;
    // Belongs to the tab widget once added there; this pointer is only for access.
    CSignaturesPage* page = nullptr;
};

}  // namespace

// Every test builds its own Env, so settings, files and recorded messages do not carry over from
// one to the next.
class SignaturesPageTest : public QObject {
    Q_OBJECT
private slots:
    void pageNeverShownChangesNothing() {
        Env env;
        // A value the page would not leave alone: starting raises minutes below 1 to 1, so a page
        // that started unasked would show up in the comparison of the settings.
        env.engine.settings.SignatureMinutesMakeNew = 0;
        const Settings before = env.engine.settings;
        env.dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&env.dialog));
        env.dialog.close();
        QVERIFY(!env.page->Started());
        QVERIFY(env.engine.settings == before);
    }

    void startShowsTheSettings() {
        Env env;
        Settings& s = env.engine.settings;
        s.SignaturesRegularly = 1;
        s.SignatureSignMadeBy = 0;
        // Out of range on purpose. The start corrects the setting itself to 1, not just the text
        // in the field.
        s.SignatureMinutesMakeNew = -5;
        s.SignatureDumpFormat = 2;
        s.SignatureDumpFilename.set(env.dir.file("sig.htm"));
        // The single byte FC is not valid UTF-8. The page still shows it as ü, so text stored in
        // the older one-byte encoding stays readable.
        s.SignaturePersonal1.set("J\xfcrgen");
        env.ShowPage();
        QVERIFY(env.Find<QCheckBox>("IDC_SIGNATURES_REGULARLY")->isChecked());
        QVERIFY(!env.Find<QCheckBox>("IDC_SIGNATURE_MADE_BY")->isChecked());
        QVERIFY(!env.Find<QCheckBox>("IDC_BOTTOM_TEXT")->isChecked());
        QCOMPARE(s.SignatureMinutesMakeNew, 1);
        QCOMPARE(env.Find<QLineEdit>("IDC_SIGNATURE_MINUTES")->text(), QString("1"));
        QCOMPARE(env.Find<QComboBox>("IDC_SIGNATURE_FORMAT")->currentText(),
                 QString("HTML Format (.htm)"));
        QCOMPARE(env.Find<QLineEdit>("IDC_SIGNATURE_FILE")->text(),
                 QString::fromStdString(env.dir.file("sig.htm")));
        QCOMPARE(env.Find<QLineEdit>("IDC_PERSONAL1")->text(), QString::fromUtf8("J\xc3\xbcrgen"));
        // The limit counts characters, while the setting counts bytes, so a text that fits the
        // field can still be cut when it is stored.
        QCOMPARE(env.Find<QLineEdit>("IDC_PERSONAL2")->maxLength(), 1024);
        QCOMPARE(env.Find<QCheckBox>("IDC_SIGNATURE_ON_STARTUP")->toolTip(),
                 QString("Want to make a new signature on startup only? This is the one."));
        QCOMPARE(env.Find<QPushButton>("IDC_MAKE_NOW")->text(), QString("Make Now"));
    }

    // Unlike the text fields and the format, which wait for the dialog to close, a check box
    // writes its settings byte on the click itself.
    void checkBoxesFlipTheirBytesAtOnce() {
        Env env;
        env.ShowPage();
        Settings& s = env.engine.settings;
        struct Case {
            const char* name;
            std::uint8_t* flag;
        } cases[] = {
            {"IDC_SIGNATURES_REGULARLY", &s.SignaturesRegularly},
            {"IDC_SIGNATURE_ON_STARTUP", &s.SignatureOnStartup},
            {"IDC_SIGNATURE_MADE_BY", &s.SignatureSignMadeBy},
            {"IDC_BOTTOM_TEXT", &s.SignatureBottomText},
        };
        for (const auto& c : cases) {
            const std::uint8_t was = *c.flag;
            QTest::mouseClick(env.Find<QCheckBox>(c.name), Qt::LeftButton);
            // A byte of 0 becomes 1 and a byte of 1 becomes 0, so the case holds whichever value
            // the settings start with; the second click brings the first value back.
            QCOMPARE(int(*c.flag), (was + 1) % 2);
            QTest::mouseClick(env.Find<QCheckBox>(c.name), Qt::LeftButton);
            QCOMPARE(int(*c.flag), int(was));
        }
    }

    void personalTextAfterCookieDeletesTheTemplatesEveryTime() {
        Env env;
        env.ShowPage();
        auto* box = env.Find<QCheckBox>("IDC_BOTTOM_TEXT");
        // Two rounds cover both ticking and unticking. The files are written anew each time, since
        // either click has to delete both of them.
        for (int round = 0; round < 2; ++round) {
            env.dir.write("tmplSign.rtf", "{\\rtf1 old}");
            env.dir.write("tmplSign.htm", "<HTML>old</HTML>");
            QTest::mouseClick(box, Qt::LeftButton);
            QVERIFY(!fs::Exists(env.dir.file("tmplSign.rtf")));
            QVERIFY(!fs::Exists(env.dir.file("tmplSign.htm")));
        }
        QTest::mouseClick(box, Qt::LeftButton);  // no templates there: no harm
        // The next signature makes the template anew in the order now set.
        env.dialog.close();
        // Set after the dialog has closed, because closing stores the page's own format and
        // location over these settings.
        env.engine.settings.SignatureDumpFormat = kSignatureRtf;
        env.engine.settings.SignatureDumpFilename.set(env.dir.file("sig.rtf"));
        // With the template deleted, making the signature has to write a new one. The third click
        // left the bottom text option on, so the built-in template is expected in that order.
        QVERIFY(MakeSignature(env.engine, &env.view));
        QCOMPARE(env.dir.read("tmplSign.rtf"),
                 BuiltInTemplate(kSignatureRtf, env.engine.settings.SignatureBottomText == 1));
    }

    void fieldsAreStoredWhenTheDialogCloses() {
        struct Case {
            const char* typed;
            // "0" is raised to 1, an empty field leaves the earlier 33 alone, and a number too
            // large for an int ends at the largest one, 2147483647.
            int stored;
        } cases[] = {{"250", 250}, {"0", 1}, {"", 33}, {"7", 7}, {"99999999999999", 2147483647}};
        for (const auto& c : cases) {
            Env env;
            env.engine.settings.SignatureMinutesMakeNew = 33;
            const std::string oldPath = env.engine.settings.SignatureDumpFilename.str();
            env.ShowPage();
            env.Find<QLineEdit>("IDC_SIGNATURE_MINUTES")->setText(c.typed);
            // Emptied before the format changes below; a format change leaves an empty location
            // empty, so it is still empty when the dialog closes.
            env.Find<QLineEdit>("IDC_SIGNATURE_FILE")->clear();
            env.Find<QLineEdit>("IDC_PERSONAL1")
                ->setText(QString::fromUtf8("\xc5\x81ukasz"));  // not in 1252
            env.Find<QLineEdit>("IDC_PERSONAL2")->clear();
            env.Find<QComboBox>("IDC_SIGNATURE_FORMAT")->setCurrentIndex(3);
            // Nothing is stored while the dialog is open ...
            QCOMPARE(env.engine.settings.SignatureDumpFormat, std::uint8_t(0));
            // The field was cleared above, but the setting still holds its starting text.
            QVERIFY(!env.engine.settings.SignaturePersonal2.str().empty());
            env.tabs->setCurrentIndex(0);  // another tab: the page has not ended
            QCOMPARE(env.engine.settings.SignatureDumpFormat, std::uint8_t(0));
            env.dialog.close();  // ... and everything when it closes
            QVERIFY(!env.page->Started());
            const Settings& s = env.engine.settings;
            QCOMPARE(s.SignatureMinutesMakeNew, c.stored);
            QCOMPARE(s.SignatureDumpFormat, std::uint8_t(3));
            QCOMPARE(s.SignatureDumpFilename.str(), oldPath);  // an emptied location keeps its path
            // A letter outside 1252 is stored as UTF-8: Ł becomes the two bytes C5 81.
            QCOMPARE(s.SignaturePersonal1.str(), std::string("\xc5\x81ukasz"));
            // An emptied personal text is stored as empty, in contrast to the emptied location.
            QCOMPARE(s.SignaturePersonal2.str(), std::string());
        }
    }

    void longTextsAreCutToTheSetting() {
        Env env;
        env.ShowPage();
        env.Find<QLineEdit>("IDC_PERSONAL1")->setText(QString(1024, 'p'));
        // 1,024 characters of two bytes each in UTF-8: cut on a character boundary.
        env.Find<QLineEdit>("IDC_PERSONAL2")->setText(QString(1024, QChar(0x0141)));
        // Stores the fields directly, without closing the dialog.
        env.page->ReadFields();
        QCOMPARE(env.engine.settings.SignaturePersonal1.str(), std::string(1023, 'p'));
        const std::string two = env.engine.settings.SignaturePersonal2.str();
        // The setting takes 1023 bytes. At two bytes each, 511 characters make 1022, and the one
        // byte left over cannot hold half a character.
        QCOMPARE(two.size(), std::size_t(1022));
        QCOMPARE(QString::fromStdString(two), QString(511, QChar(0x0141)));
    }

    void formatChangeAdjustsTheExtension() {
        // Formats 0 and 3 both lead to .txt, 1 to .rtf and 2 to .htm. The old extension is
        // recognised in any case, as .HTML shows, and .doc is accepted as it is for format 1.
        struct Case {
            const char* path;
            int format;
            const char* after;
        } cases[] = {
            {"/home/me/sig.HTML", 0, "/home/me/sig.txt"},
            {"/home/me/sig.doc", 1, "/home/me/sig.doc"},
            {"/home/me/sig.rtf", 3, "/home/me/sig.txt"},
            {"/home/me/sig.txt", 2, "/home/me/sig.htm"},
            {"/home/me/sig.htm", 1, "/home/me/sig.rtf"},
        };
        for (const auto& c : cases) {
            Env env;
            // The page must start with a format other than the one under test, because a combo box
            // signals only a real change of its index.
            env.engine.settings.SignatureDumpFormat = c.format == 1 ? 2 : 1;
            env.ShowPage();
            auto* file = env.Find<QLineEdit>("IDC_SIGNATURE_FILE");
            file->setText(c.path);
            env.Find<QComboBox>("IDC_SIGNATURE_FORMAT")->setCurrentIndex(c.format);
            QCOMPARE(file->text(), QString(c.after));
        }
        Env empty;
        empty.ShowPage();
        auto* file = empty.Find<QLineEdit>("IDC_SIGNATURE_FILE");
        file->clear();
        empty.Find<QComboBox>("IDC_SIGNATURE_FORMAT")->setCurrentIndex(2);
        QCOMPARE(file->text(), QString());
    }

    void upDownStopsAtOneAndAHundred() {
        Env env;
        env.engine.settings.SignatureMinutesMakeNew = 2;
        env.ShowPage();
        auto* minutes = env.Find<QLineEdit>("IDC_SIGNATURE_MINUTES");
        auto* up = env.Find<QToolButton>("IDC_SIGNATURE_SPIN_UP");
        auto* down = env.Find<QToolButton>("IDC_SIGNATURE_SPIN_DOWN");
        // The first click goes from 2 to 1 and the other two have no effect.
        for (int i = 0; i < 3; ++i) QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(minutes->text(), QString("1"));
        minutes->setText("99");
        for (int i = 0; i < 3; ++i) QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(minutes->text(), QString("100"));
        minutes->setText("250");  // typed beyond the up-down's range: kept as typed
        env.page->ReadFields();
        QCOMPARE(env.engine.settings.SignatureMinutesMakeNew, 250);
        // Stepping from a number above the range counts from its upper end: 250 is taken as 100,
        // and one less gives 99.
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(minutes->text(), QString("99"));
        // Digits only.
        minutes->clear();
        // Typed key by key, so the field can refuse the x and keep the digits around it.
        QTest::keyClicks(minutes, "4x2");
        QCOMPARE(minutes->text(), QString("42"));
    }

    void makeNowWritesWithTheFieldsAsTyped() {
        Env env;
        env.ShowPage();
        const QString target = QString::fromStdString(env.dir.file("now.txt"));
        env.Find<QLineEdit>("IDC_SIGNATURE_FILE")->setText(target);
        env.Find<QLineEdit>("IDC_PERSONAL1")->setText("Typed Name");
        // This format puts "| " before the lines of the signature, which the searches below look
        // for. It also goes with .txt, so the location stays as typed.
        env.Find<QComboBox>("IDC_SIGNATURE_FORMAT")->setCurrentIndex(3);
        QTest::mouseClick(env.Find<QPushButton>("IDC_MAKE_NOW"), Qt::LeftButton);
        QCOMPARE(env.view.shown.size(), std::size_t(1));
        const std::string written = env.dir.read("now.txt");
        QVERIFY(written.find("| Typed Name\r\n") != std::string::npos);
        // The view was given the same cookie that went into the file.
        QVERIFY(written.find("| " + env.view.shown[0]) != std::string::npos);
        QVERIFY(env.scripted.messages.shown.empty());
        QCOMPARE(env.engine.history.backCount, 0u);  // the history is the main window's
        // A target that cannot be written: silent, and nothing changes.
        env.Find<QLineEdit>("IDC_SIGNATURE_FILE")->setText(target + "/missing/x.txt");
        QTest::mouseClick(env.Find<QPushButton>("IDC_MAKE_NOW"), Qt::LeftButton);
        QVERIFY(env.scripted.messages.shown.empty());
        QVERIFY(!fs::Exists(env.dir.file("now.txt/missing")));
    }

    void browsePutsTheChosenFileInTheLocation() {
        Env env;
        env.ShowPage();
        auto* file = env.Find<QLineEdit>("IDC_SIGNATURE_FILE");
        const QString before = file->text();
        // The scripted file dialog takes its answers from this queue; an empty optional stands for
        // Cancel.
        env.scripted.files.opens.push_back(std::nullopt);  // cancelled
        QTest::mouseClick(env.Find<QPushButton>("IDC_BROWSE_SIGNATURE"), Qt::LeftButton);
        QCOMPARE(file->text(), before);
        env.scripted.files.opens.push_back(std::string("/home/me/.signature"));
        QTest::mouseClick(env.Find<QPushButton>("IDC_BROWSE_SIGNATURE"), Qt::LeftButton);
        QCOMPARE(file->text(), QString("/home/me/.signature"));
        // Choosing a file changes only the field. The setting keeps the starting path until the
        // dialog closes.
        QCOMPARE(env.engine.settings.SignatureDumpFilename.str(), env.dir.file("Signature.txt"));
        env.dialog.close();
        QCOMPARE(env.engine.settings.SignatureDumpFilename.str(),
                 std::string("/home/me/.signature"));
    }

    // Not a test: with QUIPLARK_PAGES_SHOW_MS set, shows both pages in a dialog for that
    // long, on a real display, for screenshots.
    void showForScreenshots() {
        // Gives 0 when the variable is unset or not a number, so an ordinary run skips this.
        const int ms = qEnvironmentVariableIntValue("QUIPLARK_PAGES_SHOW_MS");
        if (ms <= 0) QSKIP("QUIPLARK_PAGES_SHOW_MS not set");
        MakeControlFont();
        Env env;
        env.engine.settings.SignaturesRegularly = 1;
        env.engine.settings.SignatureOnStartup = 1;
        env.engine.settings.WordExclusions = 1;
        env.dir.write("Exclude.ini",
                      "# Quiplark Word Exclusion List\r\n\r\nExcludeWord-politics\r\n"
                      "ExcludeWord-monday\r\nExcludeWord-taxes\r\nExcludeWord-Cat\r\n");
        env.dialog.setWindowTitle("Configuration - Quiplark");
        env.tabs->addTab(new CExclusionsPage(env.engine), CExclusionsPage::kCaption);
        env.dialog.resize(520, 380);
        env.ShowPage();
        // 1 is the signatures page, 2 the exclusions page, and 3 the exclusions page with its word
        // dialog open. Without a value the signatures page stays in front.
        const int tab = qEnvironmentVariableIntValue("QUIPLARK_PAGES_TAB");
        if (tab > 0) env.tabs->setCurrentIndex(std::min(tab, 2));
        if (tab == 3) {  // the Exclusion Word dialog over the page
            QTimer::singleShot(200, env.tabs->widget(2)->findChild<QPushButton*>("IDC_ADD_WORD"),
                               &QPushButton::click);
            // Closes whichever modal dialog is open when the time is up, so that its event loop
            // ends and the test can finish.
            QTimer::singleShot(ms, [] {
                if (QWidget* w = QApplication::activeModalWidget()) w->close();
            });
        }
        // Runs the event loop while it waits, which is what lets the timers above fire.
        QTest::qWait(ms);
    }
};

}  // namespace qp

// Supplies main with the application object the widgets need. The moc output is included after it
// because the test class is declared in this source file and not in a header.
QTEST_MAIN(qp::SignaturesPageTest)
#include "SignaturesPageTest.moc"
