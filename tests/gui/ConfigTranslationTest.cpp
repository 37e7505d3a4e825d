// SPDX-License-Identifier: MIT
// The configuration pages, the skin chooser and the progress window in another language: a
// small Russian catalogue (three plural forms) is built for the test. The units after the
// number fields take the form for the number typed, the captions keep their blanks around
// the translated word, a translated starting word reaches the Exclusion Word dialog whole,
// and a text built around translated names keeps the form its reader needs.
#include <string>

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "core/engine/CookieEngine.h"
#include "core/platform/Translate.h"
#include "core/settings/Settings.h"
#include "gui/config/ConfigDlg.h"
#include "gui/config/ExclusionWordDlg.h"
#include "gui/config/ExclusionsPage.h"
#include "gui/config/MiscPage.h"
#include "gui/config/SignaturesPage.h"
#include "gui/config/WindowPage.h"
#include "gui/engine/ProgressDlg.h"
#include "gui/platform/QtSeam.h"
#include "gui/skins/SkinSelectDlg.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

constexpr char kRussian[] = R"po(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Language: ru\n"
"Plural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\n"

msgid "days"
msgid_plural "days"
msgstr[0] "день"
msgstr[1] "дня"
msgstr[2] "дней"

msgid "seconds"
msgid_plural "seconds"
msgstr[0] "секунду"
msgstr[1] "секунды"
msgstr[2] "секунд"

msgid "minutes"
msgid_plural "minutes"
msgstr[0] "минуту"
msgstr[1] "минуты"
msgstr[2] "минут"

msgid "minute(s)"
msgid_plural "minute(s)"
msgstr[0] "мин. (одна)"
msgstr[1] "мин. (несколько)"
msgstr[2] "мин. (много)"

msgid "Exclusions"
msgstr "Исключения"

msgid "Appearance"
msgstr "Внешний вид"

msgid "Font"
msgstr "Шрифт"

msgid "word"
msgstr "слово"

msgid "%1 %"
msgstr "%1 %"

msgid "All signature files"
msgstr "Файлы подписей"

msgid "All Files"
msgstr "Все файлы"

msgid "Could not find Skin folder... Panic!"
msgstr "Папка скинов не найдена."
)po";

// File dialogs that keep the filter they were asked with.
class FilterRecorder : public IFileDialogs {
public:
    std::optional<std::string> OpenFile(const std::string&, const std::string& filter) override {
        filters.push_back(filter);
        return std::nullopt;
    }
    std::optional<std::string> SaveFile(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::vector<std::string> filters;
};

struct Env {
    Env() : engine(Seam{&scripted.messages, &scripted.progress, &files, &scripted.process,
                        &scripted.clock}) {
        SetInitialValues(engine.settings, install.path());
        SetFirstRunValues(engine.settings);
        engine.installFolder = install.path();
        engine.flags.initialised = true;
    }
    test::TempDir install;
    test::ScriptedSeam scripted;
    FilterRecorder files;
    CCookieEngine engine;
    ConfigServices services;
};

bool ShowsLabel(const QWidget* root, const QString& text) {
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == text) return true;
    return false;
}

}  // namespace

class ConfigTranslationTest : public QObject {
    Q_OBJECT

    test::TempDir locale_;
    test::ScopedEnv env_;

    void UseLanguage(const char* language) {
        env_.Set("LANGUAGE", language);
        i18n::InitTranslations(locale_.path());
    }

private slots:
    void initTestCase() {
        QVERIFY(test::CompileCatalogue(locale_, "", "ru", kRussian));
        env_.Set("LC_ALL", nullptr);
        env_.Set("LC_MESSAGES", nullptr);
        env_.Set("LANG", "C.UTF-8");
        UseLanguage("ru");
    }

    void cleanupTestCase() { UseLanguage(nullptr); }

    // Each unit label follows the number in its field, in Russian's three forms (1, 21 |
    // 2-4, 22 | 0, 5-20, 11-14, 111).
    void unitsTakeThePluralFormOfTheTypedNumber_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("unit");
        const struct {
            const char *page, *field, *typed, *unit;
        } cases[] = {
            {"misc", "IDC_SPEEDUP_AGE", "1", "день"},
            {"misc", "IDC_SPEEDUP_AGE", "3", "дня"},
            {"misc", "IDC_SPEEDUP_AGE", "11", "дней"},
            {"misc", "IDC_SPEEDUP_AGE", "21", "день"},
            {"misc", "IDC_SPEEDUP_AGE", "112", "дней"},
            {"misc", "IDC_SPEEDUP_AGE", "", "дней"},
            {"window", "IDC_AUTO_CLOSE_SECONDS", "101", "секунду"},
            {"window", "IDC_AUTO_CLOSE_SECONDS", "34", "секунды"},
            {"window", "IDC_AUTO_CLOSE_SECONDS", "14", "секунд"},
            {"window", "IDC_BREAK_MINUTES", "1", "минуту"},
            {"window", "IDC_BREAK_MINUTES", "22", "минуты"},
            {"window", "IDC_BREAK_MINUTES", "45", "минут"},
            {"signatures", "IDC_SIGNATURE_MINUTES", "31", "мин. (одна)"},
            {"signatures", "IDC_SIGNATURE_MINUTES", "4", "мин. (несколько)"},
            {"signatures", "IDC_SIGNATURE_MINUTES", "12", "мин. (много)"},
        };
        for (const auto& c : cases)
            QTest::addRow("%s %s '%s'", c.page, c.field, c.typed)
                << c.page << c.field << c.typed << QString::fromUtf8(c.unit);
    }
    void unitsTakeThePluralFormOfTheTypedNumber() {
        QFETCH(QString, page);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, unit);
        Env env;
        std::unique_ptr<QWidget> w;
        if (page == "misc")
            w = std::make_unique<CMiscPage>(env.engine, env.services);
        else if (page == "window")
            w = std::make_unique<CWindowPage>(env.engine, env.services);
        else
            w = std::make_unique<CSignaturesPage>(env.engine, nullptr);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto* edit = w->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        edit->setEnabled(true);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), typed);
        QVERIFY2(ShowsLabel(w.get(), unit), qPrintable(unit));
    }

    // The blanks around a tab or group caption stay in the code: a translation only gives
    // the word.
    void captionsKeepTheirBlanks() {
        Env env;
        CConfigDlg dialog(env.engine, env.services);
        QCOMPARE(dialog.Sheet()->tabText(CConfigDlg::kAppearance),
                 QString::fromUtf8("  Внешний вид  "));
        QCOMPARE(dialog.Sheet()->tabText(CConfigDlg::kExclusions),
                 QString::fromUtf8("  Исключения  "));
        QStringList groups;
        for (const QGroupBox* box : dialog.PageWidget(CConfigDlg::kAppearance)
                                        ->findChildren<QGroupBox*>())
            groups << box->title();
        QVERIFY2(groups.contains(QString::fromUtf8(" Шрифт ")), qPrintable(groups.join('|')));
    }

    // Add Word starts the Exclusion Word dialog with the translated word, which is not
    // Windows-1252: it must reach the dialog's field as the same characters.
    void theStartingWordReachesTheDialogWhole() {
        Env env;
        CExclusionsPage page(env.engine);
        std::vector<std::string> asked;
        page.askWord = [&asked](const std::string& initial) {
            asked.push_back(initial);
            return std::string();
        };
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* add = page.findChild<QPushButton*>("IDC_ADD_WORD");
        QVERIFY(add);
        add->click();
        QCOMPARE(asked.size(), std::size_t{1});
        CExclusionWordDlg dialog(asked.front());
        auto* edit = dialog.findChild<QLineEdit*>("IDC_EXCLUSION_WORD");
        QVERIFY(edit);
        QCOMPARE(edit->text(), QString::fromUtf8("слово"));
    }

    // The percentage follows the translation's spacing (a no-break space here), from the
    // first picture on.
    void thePercentageIsTranslated() {
        QCOMPARE(CProgressDlg::PercentText(42, 0, 100), QString::fromUtf8("42\u00a0%"));
        CProgressDlg dialog(nullptr);
        auto* percent = dialog.findChild<QLabel*>("IDC_PERCENT");
        QVERIFY(percent);
        QCOMPARE(percent->text(), QString::fromUtf8(" 0\u00a0%"));
    }

    // The file chooser's filter keeps its '|' parts around the translated names; without a
    // catalogue it is the English one, byte for byte.
    void theBrowseFilterKeepsItsForm() {
        for (const char* language : {"ru", "en"}) {
            UseLanguage(language);
            Env env;
            CSignaturesPage page(env.engine, nullptr);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            auto* browse = page.findChild<QPushButton*>("IDC_BROWSE_SIGNATURE");
            QVERIFY(browse);
            browse->click();
            QCOMPARE(env.files.filters.size(), std::size_t{1});
            const std::string expected =
                std::string(language) == "ru"
                    ? "Файлы подписей (*.*)|*.*|Все файлы(*.*)|*.*||"
                    : "All signature files (*.*)|*.*|All Files(*.*)|*.*||";
            QCOMPARE(env.files.filters.front(), expected);
        }
        UseLanguage("ru");
    }

    // The skin chooser's messages are shown translated.
    void theSkinChooserTellsInTheLanguage() {
        Env env;
        CSkinSelectDlg dialog(env.install.path(), env.scripted.messages);  // no Skins folder
        QCOMPARE(env.scripted.messages.shown.size(), std::size_t{1});
        QCOMPARE(env.scripted.messages.shown.front().text,
                 std::string("Папка скинов не найдена."));
    }
};

}  // namespace qp

QTEST_MAIN(qp::ConfigTranslationTest)
#include "ConfigTranslationTest.moc"
