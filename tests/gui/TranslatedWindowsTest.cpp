// SPDX-License-Identifier: MIT
// The windows in another language: a small Russian catalogue made for the test (Russian has
// three plural forms), and Qt's own German translation for the font chooser. What is checked
// is what a translation can break: the plural form picked for each number, a file type's
// pattern kept beside its translated name, the About marquee typing letters rather than
// bytes, and the font chooser finding its boxes whatever language Qt speaks.
#include <string>

#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include "core/platform/Translate.h"
#include "core/platform/UnicodeText.h"
#include "gui/controls/AboutDlg.h"
#include "gui/controls/ControlFont.h"
#include "gui/platform/QtSeam.h"
#include "gui/search/SearchResultsDlg.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

// The marquee's first line in Russian: 56 letters, more than 70 bytes in UTF-8.
const char kRussianSlogan[] = "    Лучшее в жизни бесплатно - распространяйте Quiplark!";

const char kCatalogue[] = R"po(msgid ""
msgstr ""
"Language-Team: none\n"
"Language: ru\n"
"MIME-Version: 1.0\n"
"Content-Type: text/plain; charset=UTF-8\n"
"Content-Transfer-Encoding: 8bit\n"
"Plural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\n"

msgid "Found %1 cookie(s)"
msgid_plural "Found %1 cookie(s)"
msgstr[0] "Найдено %1 печенье"
msgstr[1] "Найдено %1 печенья"
msgstr[2] "Найдено %1 печений"

msgid "Found 32768+ cookies"
msgstr "Найдено больше 32768 печений"

msgid "Quiplark Dat File (*.dat)"
msgstr "Файл печений Quiplark (*.dat)"

msgid "All Files(*.*)"
msgstr "Все файлы (*.*)"

msgid "       The best things in life are for free - Distribute Quiplark!    "
msgstr "    Лучшее в жизни бесплатно - распространяйте Quiplark!"
)po";

}  // namespace

class TranslatedWindowsTest : public QObject {
    Q_OBJECT

    test::TempDir locale_;

private slots:
    void initTestCase() {
        QVERIFY(test::CompileCatalogue(locale_, "", "ru", kCatalogue));
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
        qputenv("LANG", "C.UTF-8");
        qputenv("LANGUAGE", "ru");
        i18n::InitTranslations(locale_.path());
        QCOMPARE(QString::fromUtf8(Tr("Found 32768+ cookies")), QString("Найдено больше 32768 печений"));
    }

    // Each number takes the Russian form its last digits ask for.
    void hitCountTakesEachLanguagesPluralForm_data() {
        QTest::addColumn<int>("hits");
        QTest::addColumn<QString>("shown");
        for (int n : {1, 21, 101, 1001})
            QTest::addRow("%d", n) << n << QString("Найдено %1 печенье").arg(n);
        for (int n : {2, 3, 4, 22, 104})
            QTest::addRow("%d", n) << n << QString("Найдено %1 печенья").arg(n);
        for (int n : {0, 5, 11, 12, 14, 111, 409, 32768})
            QTest::addRow("%d", n) << n << QString("Найдено %1 печений").arg(n);
        QTest::addRow("above the list") << 32769 << QString("Найдено больше 32768 печений");
    }
    void hitCountTakesEachLanguagesPluralForm() {
        QFETCH(int, hits);
        QFETCH(QString, shown);
        QCOMPARE(CSearchResultsDlg::CountText(static_cast<std::size_t>(hits)), shown);
    }

    // A file type's name is translated, its patterns stay what the dialog filters by; a
    // name the catalogue lacks stays English.
    void fileTypeNamesAreTranslatedAroundTheirPatterns() {
        QCOMPARE(QtFilterFromPipes("Quiplark Dat File (*.dat)|*.dat|All Files(*.*)|*.*||"),
                 QString("Файл печений Quiplark (*.dat);;Все файлы (*)"));
        QCOMPARE(QtFilterFromPipes("Pictures|*.bmp;*.png||"), QString("Pictures (*.bmp *.png)"));
    }

    // A translated marquee line is erased and typed a letter a tick, never showing half a
    // letter, and is typed out whole however many bytes its letters take.
    void marqueeTypesTranslatedLettersWhole() {
        QCOMPARE(CAboutTicker::Slogans()[0], std::string(kRussianSlogan));
        CAboutTicker t;
        const std::u32string slogan = text::Decode(kRussianSlogan);
        // The first round erases this line, the third types it.
        std::u32string typed;
        for (int tick = 0; tick < 1000 && typed.empty(); ++tick) {
            const CAboutTicker::Phase before = t.MarqueePhase();
            t.Tick();
            const std::string shown = t.Marquee();
            QVERIFY2(text::IsValidUtf8(shown), shown.c_str());
            if (before == CAboutTicker::Phase::Typing && t.MarqueePhase() == CAboutTicker::Phase::Waiting &&
                t.SloganIndex() == 0)
                typed = text::Decode(shown);
        }
        // The first letter is the one the erase left; the rest is typed.
        QVERIFY(typed.size() == slogan.size());
        QVERIFY(typed.substr(1) == slogan.substr(1));
    }

    // In German, Qt calls the chooser's boxes "Effekte" and "Beispiel"; the effects are
    // hidden all the same and the first start's reason takes their place.
    void fontChooserInQtsLanguageHidesTheEffects() {
        QTranslator qt;
        if (!qt.load("qtbase_de", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QSKIP("Qt's German translation is not installed");
        QCoreApplication::installTranslator(&qt);
        QStringList visibleBoxes;
        bool reasonBesideSample = false;
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            auto* chooser = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            if (!chooser) return;
            for (QGroupBox* box : chooser->findChildren<QGroupBox*>())
                if (box->isVisible()) visibleBoxes << box->title();
            auto* why = chooser->findChild<QLabel*>("IDC_FONT_REASON");
            reasonBesideSample = why && why->isVisible();
            chooser->accept();
        });
        answer.start(10);
        FontStructure font;
        font.SetFace("Courier New");
        font.height = 12;
        QVERIFY(ChooseCookieFont(font, nullptr, kFirstFontReason));
        QCoreApplication::removeTranslator(&qt);
        QCOMPARE(visibleBoxes, QStringList{"Beispiel"});
        QVERIFY(reasonBesideSample);
    }

    // Qt's translation names the styles ("Обычный" for Normal) where the font's own style
    // names ("Regular") fill the chooser's list, so the chooser found none of them and started
    // on the list's first style: a Russian user's first font came out bold italic.
    void fontChooserInQtsLanguageStartsOnTheFontsStyle_data() {
        QTest::addColumn<QString>("language");
        for (const char* l : {"ru", "de", "fr", "es"}) QTest::newRow(l) << QString(l);
    }
    void fontChooserInQtsLanguageStartsOnTheFontsStyle() {
        QFETCH(QString, language);
        QTranslator qt;
        if (!qt.load("qtbase_" + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QSKIP("Qt's translation is not installed");
        QCoreApplication::installTranslator(&qt);
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            if (auto* chooser = qobject_cast<QFontDialog*>(QApplication::activeModalWidget()))
                chooser->accept();
        });
        answer.start(10);
        for (const bool bold : {false, true}) {
            FontStructure font;
            font.SetFace("Courier New");
            font.height = 12;
            font.weight = bold ? 700 : 400;
            QVERIFY(ChooseCookieFont(font, nullptr, nullptr));
            QCOMPARE(font.weight, bold ? 700 : 400);
            QCOMPARE(font.italic, 0);
        }
        QCoreApplication::removeTranslator(&qt);
    }
};

}  // namespace qp

QTEST_MAIN(qp::TranslatedWindowsTest)
#include "TranslatedWindowsTest.moc"
