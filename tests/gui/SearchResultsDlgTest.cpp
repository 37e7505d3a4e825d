// SPDX-License-Identifier: MIT
// The search results dialog: its entries, stepping through the hits while the main window
// shows them, and copying one hit or all of them.
#include "gui/search/SearchResultsDlg.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

#include "core/engine/CookieFormat.h"
#include "gui/platform/QtSeam.h"
#include "gui/controls/ClipboardDlg.h"
#include "gui/controls/ControlFont.h"
#include "tests/gui/support/MainWindowEnv.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

using guitest::Child;
using guitest::ModalAnswer;
using Shown = std::pair<std::int32_t, std::uint32_t>;  // file, cookie

// An engine over cookie files of our own, a Find All over them, and a stand-in for the main
// window that shows each hit it is asked to, as the real one does.
struct Env {
    Env() : engine(scripted.seam()), search(engine) {
        engine.installFolder = dir.path();
        engine.search.searchCycle = true;  // the results are part of a search cycle
        services.showHit = [this] {
            shown.emplace_back(engine.search.searchFile, engine.search.searchCookie);
            requests.push_back(engine.fetchRequest);
            if (engine.FetchCookie()) shownText = engine.DisplayText();
            engine.search.searchCookie = 0;
            engine.fetchRequest = kFetchRandom;
        };
        services.runComposer = [this](bool firstStart) { composer.push_back(firstStart); };
    }

    std::string File(const std::string& name, const std::vector<std::string>& cookies) {
        dir.write(name + ".dev", test::DevText(cookies));
        const std::string dat = dir.file(name + ".dat");
        if (engine.CompileDevFile(dir.file(name + ".dev"), dat).status !=
            CCookieEngine::CompileStatus::Ok)
            qWarning("could not compile %s", name.c_str());
        return dat;
    }
    void FindAll(const std::vector<std::string>& files, const std::string& query) {
        engine.SetFileTable(files);
        search.SetQueryText(query);
        search.FindAll();
        scripted.progress.positions.clear();
    }
    // The engine's own fetch of hit `i`, as the main window would show it.
    std::string Fetched(std::size_t i) {
        const SearchHit& h = search.Hit(i);
        engine.search.searchFile = h.file;
        engine.search.searchCookie = static_cast<std::uint32_t>(h.cookie);
        engine.fetchRequest = kFetchSearchHit;
        const bool ok = engine.FetchCookie();
        engine.fetchRequest = kFetchRandom;
        return ok ? engine.DisplayText() : std::string("(not read)");
    }

    test::TempDir dir;
    test::ScriptedSeam scripted;
    CCookieEngine engine;
    CSearchEngine search;
    SearchServices services;
    std::vector<Shown> shown;
    std::vector<std::int32_t> requests;
    std::string shownText;
    std::vector<bool> composer;
};

// Cookies "Cookie i ..." with `word` in those whose number (from 1) `has` says.
std::vector<std::string> Cookies(int count, const std::function<bool(int)>& has,
                                 const std::string& word = "needle") {
    std::vector<std::string> cookies;
    for (int i = 1; i <= count; ++i)
        cookies.push_back("Cookie " + std::to_string(i) + (has(i) ? " with a " + word : " of hay") +
                          ".\n");
    return cookies;
}

QListWidget* List(QWidget* dlg) {
    return Child<QListWidget>(dlg, "IDC_HIT_LIST");
}

QString Clipboard() {
    return QGuiApplication::clipboard()->text();
}

}  // namespace

class SearchResultsDlgTest : public QObject {
    Q_OBJECT
    // Copying on one thread, and with the blocks decoded ahead on many.
    static void Threads() {
        QTest::addColumn<unsigned>("threads");
        QTest::newRow("one thread") << 1u;
        QTest::newRow("many threads") << 8u;
    }

private slots:
    void initTestCase() { MakeControlFont(); }
    void init() { QGuiApplication::clipboard()->clear(); }

    // One entry per hit, the count, and the first hit shown in the main window and named in
    // the title as the dialog opens.
    void entriesCountAndFirstHit() {
        Env env;
        const std::string one = env.File("one", Cookies(3, [](int i) { return i == 2; }));
        const std::string two =
            env.File("two", Cookies(20, [](int i) { return i == 15 || i == 20; }));
        env.FindAll({one, two}, "needle");
        QCOMPARE(env.search.HitCount(), 3u);

        CSearchResultsDlg dlg(env.engine, env.search, env.services);
        QCOMPARE(dlg.objectName(), QString("IDD_SEARCH_RESULTS"));
        QStringList entries;
        for (int i = 0; i < List(&dlg)->count(); ++i) entries << List(&dlg)->item(i)->text();
        const auto preview = [&](std::size_t i) {
            return QString::fromStdString(env.search.Hit(i).preview);
        };
        QVERIFY(preview(1).startsWith("Cookie 15 with a needle."));
        QCOMPARE(entries, QStringList({"1\t2\t" + preview(0), "2\t15\t" + preview(1),
                                       "2\t20\t" + preview(2)}));
        QCOMPARE(Child<QLineEdit>(&dlg, "IDC_HIT_COUNT")->text(), QString("Found 3 cookie(s)"));
        QVERIFY(Child<QLineEdit>(&dlg, "IDC_HIT_COUNT")->isReadOnly());
        QCOMPARE(List(&dlg)->currentRow(), 0);
        QCOMPARE(dlg.windowTitle(), QString("Search Results - File #1, Cookie #2 - Quiplark"));
        QCOMPARE(env.shown, std::vector<Shown>({{0, 1}}));
        QCOMPARE(env.requests, std::vector<std::int32_t>({kFetchSearchHit}));
        QCOMPARE(env.shownText, std::string("Cookie 2 with a needle."));
        QVERIFY(env.composer.empty());
        QVERIFY(env.scripted.messages.shown.empty());
    }

    // Previous and next move the selection by one and show that hit; at the ends they do
    // nothing. A click on an entry shows its hit.
    void steppingThroughTheHits() {
        Env env;
        const std::string f = env.File("f", Cookies(9, [](int i) { return i % 3 == 0; }));
        env.FindAll({f}, "needle");
        CSearchResultsDlg dlg(env.engine, env.search, env.services);
        dlg.show();
        auto* previous = Child<QAbstractButton>(&dlg, "IDC_PREVIOUS_HIT");
        auto* next = Child<QAbstractButton>(&dlg, "IDC_NEXT_HIT");
        const struct {
            QAbstractButton* button;
            int selected;  // afterwards
        } steps[] = {{previous, 0}, {next, 1}, {next, 2}, {next, 2}, {previous, 1}};
        std::vector<Shown> expected = {{0, 2}};
        for (const auto& step : steps) {
            const int before = List(&dlg)->currentRow();
            QTest::mouseClick(step.button, Qt::LeftButton);
            QCOMPARE(List(&dlg)->currentRow(), step.selected);
            if (step.selected != before)
                expected.emplace_back(0, static_cast<std::uint32_t>(3 * step.selected + 2));
            QCOMPARE(env.shown, expected);
        }
        QCOMPARE(dlg.windowTitle(), QString("Search Results - File #1, Cookie #6 - Quiplark"));

        QListWidget* list = List(&dlg);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(2)).center());
        QCOMPARE(env.shown.back(), Shown(0, 8));
        QCOMPARE(env.shownText, std::string("Cookie 9 with a needle."));
        QCOMPARE(dlg.windowTitle(), QString("Search Results - File #1, Cookie #9 - Quiplark"));
    }

    // The dialog opens with the keyboard on the first hit: Down shows the second at once,
    // without Tabs through the buttons first.
    void theKeyboardStartsAtTheFirstHit() {
        Env env;
        const std::string f = env.File("f", Cookies(9, [](int i) { return i % 3 == 0; }));
        env.FindAll({f}, "needle");
        CSearchResultsDlg dlg(env.engine, env.search, env.services);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(QApplication::focusWidget(), List(&dlg));
        QCOMPARE(List(&dlg)->currentRow(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(List(&dlg)->currentRow(), 1);
        QCOMPARE(env.shown.back(), Shown(0, 5));
    }

    void oneHit() {
        Env env;
        const std::string f = env.File("f", Cookies(5, [](int i) { return i == 4; }));
        env.FindAll({f}, "needle");
        CSearchResultsDlg dlg(env.engine, env.search, env.services);
        dlg.OnNext();
        dlg.OnPrevious();
        QCOMPARE(env.shown, std::vector<Shown>({{0, 3}}));
        QCOMPARE(dlg.windowTitle(), QString("Search Results - File #1, Cookie #4 - Quiplark"));
    }

    // The list holds at most 32768 hits, and no hit above index 32765 is shown; more hits
    // than the list holds are counted as "32768+" and bring the question about the Composer.
    void theListsLimit_data() {
        QTest::addColumn<int>("cookies");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("asked");
        QTest::newRow("32768") << 32768 << "Found 32768 cookie(s)" << false;
        QTest::newRow("32769") << 32769 << "Found 32768+ cookies" << true;
    }
    void theListsLimit() {
        QFETCH(int, cookies);
        QFETCH(QString, count);
        QFETCH(bool, asked);
        Env env;
        const std::string f = env.File("many", std::vector<std::string>(cookies, "a\n"));
        env.FindAll({f}, "a");
        QCOMPARE(env.search.HitCount(), static_cast<std::size_t>(cookies));
        CSearchResultsDlg dlg(env.engine, env.search, env.services);
        QCOMPARE(List(&dlg)->count(), 32768);
        QCOMPARE(Child<QLineEdit>(&dlg, "IDC_HIT_COUNT")->text(), count);
        QCOMPARE(env.scripted.messages.Saw("cannot show more than\r\n32768 hits."), asked);
        if (asked) {
            const auto& m = env.scripted.messages.shown.front();
            QCOMPARE(m.text, std::string("This search engine cannot show more than\r\n32768 hits."
                                         "\r\n\r\nWould you like to\r\nopen the composer to "
                                         "unpack the\r\ncookie file(s)?"));
            QCOMPARE(m.buttons, MsgButtons::YesNo);
            QCOMPARE(m.icon, MsgIcon::Question);
        }
        QCOMPARE(env.composer, asked ? std::vector<bool>{true} : std::vector<bool>{});

        List(&dlg)->setCurrentRow(32764);
        QCOMPARE(env.shown.back(), Shown(0, 32764));
        dlg.OnNext();
        QCOMPARE(List(&dlg)->currentRow(), 32765);
        QCOMPARE(env.shown.back(), Shown(0, 32765));
        dlg.OnNext();
        QCOMPARE(List(&dlg)->currentRow(), 32765);
        const std::size_t shown = env.shown.size();
        List(&dlg)->setCurrentRow(32767);
        QCOMPARE(env.shown.size(), shown);
        QCOMPARE(dlg.windowTitle(), QString("Search Results - File #1, Cookie #32766 - Quiplark"));
    }

    void theQuestionDeclined() {
        Env env;
        const std::string f = env.File("many", std::vector<std::string>(32769, "a\n"));
        env.FindAll({f}, "a");
        env.scripted.messages.answers.push_back(MsgResult::No);
        CSearchResultsDlg dlg(env.engine, env.search, env.services);
        QVERIFY(env.composer.empty());
        QCOMPARE(env.shown, std::vector<Shown>({{0, 0}}));
    }

    // What each method puts on the clipboard, after the text that was there: the selected
    // hit alone with its delimiter ("\n--\n" with the delimiter option on), or every hit
    // with "\n%%\n" (or "\n"): LF line ends, for the Linux programs that read the clipboard.
    void copyMethods_data() {
        QTest::addColumn<int>("overwriteSetting");
        QTest::addColumn<int>("withoutDelimiter");
        QTest::addColumn<QString>("answer");  // the method dialog's button, "" for none
        QTest::addColumn<QString>("expected");
        const QString before = QString::fromUtf8("Привет\r\n");
        const QString a = "Cookie 2 with a needle.", b = "Cookie 4 with a needle.",
                      c = "Cookie 6 with a needle.";
        // The second entry is selected.
        QTest::newRow("setting: always overwrite") << 1 << 0 << "" << b + "\n%%\n";
        QTest::newRow("overwrite") << 0 << 0 << "IDC_MULTI_OVERWRITE" << b + "\n%%\n";
        QTest::newRow("overwrite, no delimiter")
            << 0 << 1 << "IDC_MULTI_OVERWRITE" << b + "\n--\n";
        QTest::newRow("append, no delimiter")
            << 0 << 1 << "IDC_MULTI_APPEND" << before + b + "\n--\n";
        QTest::newRow("append all")
            << 0 << 0 << "IDC_MULTI_APPEND_ALL"
            << before + a + "\n%%\n" + b + "\n%%\n" + c + "\n%%\n";
        QTest::newRow("append all, no delimiter")
            << 0 << 1 << "IDC_MULTI_APPEND_ALL" << before + a + "\n" + b + "\n" + c + "\n";
        QTest::newRow("overwrite all") << 0 << 0 << "IDC_MULTI_OVERWRITE_ALL"
                                       << a + "\n%%\n" + b + "\n%%\n" + c + "\n%%\n";
        QTest::newRow("cancel") << 0 << 0 << "IDC_MULTI_CANCEL" << before;
    }
    void copyMethods() {
        QFETCH(int, overwriteSetting);
        QFETCH(int, withoutDelimiter);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        Env env;
        env.engine.settings.OverwriteClipboard = static_cast<std::uint8_t>(overwriteSetting);
        env.engine.settings.CopyWithoutDelimiter = static_cast<std::uint8_t>(withoutDelimiter);
        const std::string f = env.File("f", Cookies(6, [](int i) { return i % 2 == 0; }));
        env.FindAll({f}, "needle");
        CSearchResultsDlg dlg(env.engine, env.search, env.services);
        dlg.show();
        List(&dlg)->setCurrentRow(1);
        QGuiApplication::clipboard()->setText(QString::fromUtf8("Привет\r\n"));
        {
            ModalAnswer answers(answer.isEmpty() ? "none" : qPrintable(answer));
            QTest::mouseClick(Child<QAbstractButton>(&dlg, "IDC_RESULTS_COPY"), Qt::LeftButton);
            QCOMPARE(answers.seen, answer.isEmpty() ? QString() : QString("IDD_CLIPBOARD_MULTI"));
        }
        QCOMPARE(Clipboard(), expected);
        QCOMPARE(env.engine.flags.copiedThisRun, answer != "IDC_MULTI_CANCEL");
        // Copy shows the selected hit first; after copying all it is the current cookie again.
        QCOMPARE(env.shown.back(), Shown(0, 3));
        QCOMPARE(env.engine.current.currentFile, 0);
        QCOMPARE(env.engine.current.cookieNumber, 3u);
        QCOMPARE(env.engine.DisplayText(), std::string("Cookie 4 with a needle."));
    }

    // Stop while all hits are collected: the cookies collected so far follow the clipboard's
    // text. Progress comes every fourth cookie.
    void stopDuringAppendAll() {
        Env env;
        const std::string f = env.File("f", Cookies(40, [](int i) { return i % 2 == 0; }));
        env.FindAll({f}, "needle");
        CSearchResultsDlg dlg(env.engine, env.search, env.services);
        dlg.show();
        QGuiApplication::clipboard()->setText("before\r\n");
        auto& progress = env.scripted.progress;
        progress.stopAtCall = 2;  // 0 at the start, then after 4 and 8 cookies
        progress.positions.clear();
        const int closes = progress.closes;
        {
            ModalAnswer answers("IDC_MULTI_APPEND_ALL");
            dlg.OnCopy();
        }
        QString expected = "before\r\n";
        for (int i = 1; i <= 8; ++i)
            expected += QString("Cookie %1 with a needle.\n%%\n").arg(2 * i);
        QCOMPARE(Clipboard(), expected);
        QCOMPARE(progress.titles.back(), std::string("Placing all cookies in the clipboard..."));
        QCOMPARE(progress.positions, std::vector<int>({0, 20, 40}));
        QCOMPARE(progress.closes, closes + 1);
    }

    // Memory for the collected cookies runs out part way: the user hears "Low on resources.
    // Aborting!", the progress window closes, the clipboard keeps what it held, and the main
    // window and the engine are back on the selected hit. The failure is injected through
    // the dialog's growth check, which fails once the collection would pass a given size.
    void outOfMemoryWhileCollecting_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("failAtCookie");  // the first cookie that no longer fits, from 1
        QTest::addColumn<unsigned>("threads");
        QTest::newRow("append all, at the first cookie") << "IDC_MULTI_APPEND_ALL" << 1 << 1u;
        QTest::newRow("append all, part way") << "IDC_MULTI_APPEND_ALL" << 7 << 1u;
        QTest::newRow("overwrite all, part way") << "IDC_MULTI_OVERWRITE_ALL" << 7 << 1u;
        QTest::newRow("overwrite all, read ahead") << "IDC_MULTI_OVERWRITE_ALL" << 7 << 8u;
        QTest::newRow("overwrite all, at the last cookie")
            << "IDC_MULTI_OVERWRITE_ALL" << 20 << 1u;
    }
    void outOfMemoryWhileCollecting() {
        QFETCH(QString, answer);
        QFETCH(int, failAtCookie);
        QFETCH(unsigned, threads);
        Env env;
        env.engine.work.workerThreads = threads;
        const std::string f = env.File("f", Cookies(40, [](int i) { return i % 2 == 0; }));
        env.FindAll({f}, "needle");
        QCOMPARE(env.search.HitCount(), 20u);
        CSearchResultsDlg dlg(env.engine, env.search, env.services);
        dlg.show();
        List(&dlg)->setCurrentRow(2);
        int grown = 0;
        std::size_t lastBytes = 0;
        bool growsMonotonically = true;
        dlg.SetGrowthCheck([&](std::size_t bytes) {
            growsMonotonically = growsMonotonically && bytes > lastBytes;
            lastBytes = bytes;
            return ++grown < failAtCookie;
        });
        QGuiApplication::clipboard()->setText("before\r\n");
        auto& progress = env.scripted.progress;
        const int opens = progress.opens, closes = progress.closes;
        {
            ModalAnswer answers(qPrintable(answer));
            dlg.OnCopy();
        }
        QCOMPARE(grown, failAtCookie);
        QVERIFY(growsMonotonically);
        QCOMPARE(Clipboard(), QString("before\r\n"));
        QVERIFY(!env.engine.flags.copiedThisRun);
        QCOMPARE(env.scripted.messages.shown.size(), 1u);
        QCOMPARE(env.scripted.messages.shown[0].text, std::string("Low on resources. Aborting!"));
        QCOMPARE(env.scripted.messages.shown[0].caption, std::string("Quiplark"));
        QCOMPARE(progress.opens, opens + 1);
        QCOMPARE(progress.closes, closes + 1);
        QCOMPARE(env.shown.back(), Shown(0, 5));
        QCOMPARE(env.engine.DisplayText(), std::string("Cookie 6 with a needle."));

        // With memory enough the same copy goes through.
        dlg.SetGrowthCheck({});
        {
            ModalAnswer answers(qPrintable(answer));
            dlg.OnCopy();
        }
        QVERIFY(Clipboard().endsWith("Cookie 40 with a needle.\n%%\n"));
        QCOMPARE(env.scripted.messages.shown.size(), 1u);
    }

    // Copying all gives each hit's cookie exactly as the engine's fetch shows it, across
    // blocks and files, for cookies of many lines, empty lines and the display limit.
    void copyAllIsWhatTheEngineShows() {
        Env env;
        std::vector<std::string> cookies =
            Cookies(250, [](int i) { return i % 7 == 0 || i == 250; });
        cookies[13] = "Two lines\nwith a needle.\n";               // cookie 14
        cookies[27] = "A needle\n\nafter an empty line\n\n";       // cookie 28
        cookies[104] = "needle " + std::string(3600, 'x') + "\n";  // cookie 105, cut for display
        std::string lines;
        for (int i = 0; i < 1700; ++i) lines += "needle\n";
        cookies[139] = lines;  // cookie 140, cut where its CR LF no longer fits
        const std::string one = env.File("one", cookies);
        const std::string two =
            env.File("two", Cookies(130, [](int i) { return (i > 25 && i <= 30) || i == 120; }));
        env.FindAll({one, two}, "needle");
        const std::size_t hits = env.search.HitCount();
        QVERIFY(hits > 40);

        std::vector<std::string> expected;
        for (std::size_t i = 0; i < hits; ++i) expected.push_back(env.Fetched(i));
        // Blocks that hold several hits are decoded once; a block's only hit is the engine's
        // fetch of it.
        std::map<std::pair<std::int32_t, std::int32_t>, int> perBlock;
        for (std::size_t i = 0; i < hits; ++i)
            ++perBlock[{env.search.Hit(i).file, env.search.Hit(i).cookie / 100}];
        std::size_t shared = 0, alone = 0;
        for (const auto& [block, n] : perBlock) (n > 1 ? shared : alone) += 1;
        QVERIFY(shared >= 3 && alone >= 1);
        // On one thread, or with the hits' blocks decoded ahead on many, where every block
        // is decoded once and whole and no hit is left to the fetch.
        for (const unsigned threads : {1u, 8u}) {
            env.engine.work.workerThreads = threads;
            HitCookieReader reader(env.engine, &env.search.Hits());
            QCOMPARE(reader.ReadsAhead(), threads > 1);
            for (std::size_t i = 0; i < hits; ++i) {
                const SearchHit* next = i + 1 < hits ? &env.search.Hit(i + 1) : nullptr;
                const auto text = reader.Read(env.search.Hit(i), next);
                QVERIFY2(text, qPrintable(QString::number(i)));
                QCOMPARE(*text, expected[i]);
            }
            QCOMPARE(reader.BlocksDecoded(), threads > 1 ? shared + alone : shared);
            QCOMPARE(reader.Fetched(), threads > 1 ? 0 : alone);
            // Every hit went on the history, as its fetch would have put it, whichever way
            // it was read: the newest entries are the last hits.
            const auto& e = env.engine;
            for (std::uint32_t k = 0; k < CCookieEngine::kHistorySize && k < hits; ++k) {
                const auto& entry =
                    e.history.ring[(e.history.position - k) % CCookieEngine::kHistorySize];
                const SearchHit& hit = env.search.Hit(hits - 1 - k);
                QCOMPARE(entry.file, hit.file);
                QCOMPARE(static_cast<std::int64_t>(entry.cookie),
                         static_cast<std::int64_t>(hit.cookie));
            }
        }
        QVERIFY(!env.engine.keepOpen);
        QCOMPARE(env.engine.fetchRequest, static_cast<std::int32_t>(kFetchRandom));
        env.engine.work.workerThreads = 0;

        CSearchResultsDlg dlg(env.engine, env.search, env.services);
        dlg.show();
        {
            ModalAnswer answers("IDC_MULTI_OVERWRITE_ALL");
            dlg.OnCopy();
        }
        QCOMPARE(Clipboard(), ComposeClipboardUnicode(CopyCaller::SearchResults, kClipOverwriteAll,
                                                      expected, QString(), false));
    }

    // Over every fortune collection compiled into a cookie file: copying all the hits of a
    // Find All gives the same text on many threads as on one, byte for byte, also through the
    // dialog's own copy.
    void copyAllOverTheFortuneCollections() {
        const QDir fortunes(test::kFortuneFolder);
        QStringList names;
        for (const std::string& path : test::FortuneFiles())
            names << QString::fromStdString(path.substr(path.rfind('/') + 1));
        if (names.isEmpty()) QSKIP("no fortune files");
        Env env;
        std::vector<std::string> files;
        for (const QString& n : names) {
            QFile f(fortunes.filePath(n));
            QVERIFY(f.open(QIODevice::ReadOnly));
            std::string dev;
            for (const QByteArray& line : f.readAll().split('\n'))
                dev += (line == "%" ? std::string("%%") : line.toStdString()) + "\n";
            env.dir.write(n.toStdString() + ".dev", dev);
            const std::string dat = env.dir.file(n.toStdString() + ".dat");
            QCOMPARE(env.engine.CompileDevFile(env.dir.file(n.toStdString() + ".dev"), dat).status,
                     CCookieEngine::CompileStatus::Ok);
            files.push_back(dat);
        }
        for (const char* query : {"love", "the", "computer"}) {
            env.FindAll(files, query);
            const std::vector<SearchHit>& hits = env.search.Hits();
            QVERIFY(hits.size() > 100);
            std::vector<std::string> texts[2];
            for (const unsigned threads : {1u, 8u}) {
                env.engine.work.workerThreads = threads;
                HitCookieReader reader(env.engine, &hits);
                for (std::size_t i = 0; i < hits.size(); ++i)
                    if (auto t = reader.Read(hits[i], i + 1 < hits.size() ? &hits[i + 1] : nullptr))
                        texts[threads > 1].push_back(std::move(*t));
            }
            QCOMPARE(texts[0].size(), hits.size());
            QVERIFY2(texts[1] == texts[0], query);
            if (std::string(query) != "love") continue;
            CSearchResultsDlg dlg(env.engine, env.search, env.services);
            dlg.show();
            {
                ModalAnswer answers("IDC_MULTI_OVERWRITE_ALL");
                dlg.OnCopy();
            }
            QCOMPARE(Clipboard(),
                     ComposeClipboardUnicode(CopyCaller::SearchResults, kClipOverwriteAll, texts[0],
                                             QString(), false));
        }
        QVERIFY(env.scripted.messages.shown.empty());
        env.engine.work.workerThreads = 0;
    }

    // Blocks that became unreadable after the search: for each, the engine's fetch is asked
    // once and tells the user; their hits are left out.
    void damagedBlockAfterTheSearch_data() { Threads(); }
    void damagedBlockAfterTheSearch() {
        QFETCH(unsigned, threads);
        Env env;
        env.engine.work.workerThreads = threads;
        const std::string f = env.File("f", Cookies(250, [](int i) { return i % 10 == 0; }));
        env.FindAll({f}, "needle");
        QCOMPARE(env.search.HitCount(), 25u);
        CSearchResultsDlg dlg(env.engine, env.search, env.services);
        dlg.show();
        std::vector<std::string> firstBlock;
        for (std::size_t i = 0; i < 10; ++i) firstBlock.push_back(env.Fetched(i));
        // Cut the file in its second block.
        const std::string bytes = env.dir.read("f.dat");
        auto be32 = [&](std::size_t at) {
            return (std::uint32_t(std::uint8_t(bytes[at])) << 24) |
                   (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
                   (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) |
                   std::uint32_t(std::uint8_t(bytes[at + 3]));
        };
        const std::size_t data = format::kIndexOffset + be32(format::kIndexSizeOffset);
        env.dir.write("f.dat", bytes.substr(0, data + be32(format::kIndexOffset + 4) + 10));
        env.scripted.messages.shown.clear();
        {
            ModalAnswer answers("IDC_MULTI_OVERWRITE_ALL");
            dlg.OnCopy();
        }
        QCOMPARE(Clipboard(), ComposeClipboardUnicode(CopyCaller::SearchResults, kClipOverwriteAll,
                                                      firstBlock, QString(), false));
        QCOMPARE(env.scripted.messages.shown.size(), 2u);  // blocks 1 and 2
        for (const auto& m : env.scripted.messages.shown)
            QVERIFY2(m.text.find("is damaged") != std::string::npos, m.text.c_str());
    }

    // A cookie file that has fewer cookies than when it was searched: the engine says so
    // once, and the hits beyond its end are left out.
    void fileShorterThanItsHits_data() { Threads(); }
    void fileShorterThanItsHits() {
        QFETCH(unsigned, threads);
        Env env;
        env.engine.work.workerThreads = threads;
        const auto tenth = [](int i) { return i % 10 == 0; };
        const std::string f = env.File("f", Cookies(250, tenth));
        env.FindAll({f}, "needle");
        QCOMPARE(env.search.HitCount(), 25u);
        CSearchResultsDlg dlg(env.engine, env.search, env.services);
        dlg.show();
        env.File("f", Cookies(120, tenth));
        std::vector<std::string> kept;
        for (std::size_t i = 0; i < 12; ++i) kept.push_back(env.Fetched(i));
        env.scripted.messages.shown.clear();
        {
            ModalAnswer answers("IDC_MULTI_OVERWRITE_ALL");
            dlg.OnCopy();
        }
        QCOMPARE(Clipboard(), ComposeClipboardUnicode(CopyCaller::SearchResults, kClipOverwriteAll,
                                                      kept, QString(), false));
        QCOMPARE(env.scripted.messages.shown.size(), 1u);
        QVERIFY(env.scripted.messages.Saw("Requested non-existing cookie 129 of 120"));
    }
};

}  // namespace qp

QTEST_MAIN(qp::SearchResultsDlgTest)
#include "SearchResultsDlgTest.moc"
