// SPDX-License-Identifier: MIT
// The search dialog and the main window's search cycle: the dialog closes at every hit and
// comes back where it was, while the main window shows the hits.
#include "gui/search/SearchDlg.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "gui/controls/HoverButton.h"
#include "gui/search/SearchResultsDlg.h"
#include "tests/gui/support/MainWindowEnv.h"

namespace qp {
namespace {

using namespace guitest;

// Acts on the modal dialogs of a running cycle one after the other: each step waits for a
// modal dialog of its name that no step has acted on yet. A dialog no step expects is
// closed, so a test cannot hang on it; `seen` says what came up.
class ModalScript {
public:
    using Act = std::function<void(QWidget*)>;
    void Then(const char* dialog, Act act) { steps_.push_back({dialog, std::move(act)}); }

    ModalScript() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(5);
    }

    QStringList seen;
    bool Finished() const { return next_ == steps_.size(); }

private:
    struct Step {
        QString dialog;
        Act act;
    };
    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        // A dialog met before is not met again when it becomes the top one once more (the
        // search dialog under a results dialog that was closed), however the ticks fall.
        for (const QPointer<QWidget>& met : met_)
            if (met == modal) return;
        met_.push_back(modal);
        seen << modal->objectName();
        QPointer<QWidget> target = modal;
        if (next_ < steps_.size() && steps_[next_].dialog == modal->objectName()) {
            Act act = steps_[next_++].act;
            // Run after this tick: a dialog the step opens runs its own loop, and the timer
            // does not fire again inside its own tick.
            QMetaObject::invokeMethod(
                &timer_,
                [target, act] {
                    if (!target) return;
                    act(target);
                    // A step that failed half-way leaves its dialog open: closed, so that the
                    // test ends.
                    if (QTest::currentTestFailed() && target && target->isVisible())
                        target->close();
                },
                Qt::QueuedConnection);
            return;
        }
        qWarning("unexpected dialog %s", qPrintable(modal->objectName()));
        modal->close();
    }
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    std::vector<QPointer<QWidget>> met_;
    QTimer timer_;
};

void Click(QWidget* dialog, const char* name) {
    auto* b = Child<QAbstractButton>(dialog, name);
    QVERIFY(b);
    QVERIFY2(b->isEnabled(), name);
    QTest::mouseClick(b, Qt::LeftButton);
}

void Type(QWidget* dialog, const QString& text) {
    auto* edit = Child<QLineEdit>(dialog, "IDC_FIND_WORDS");
    QVERIFY(edit);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Ten cookies; the word "needle" stands in cookies 3 and 7 (as the user counts them).
std::vector<std::string> TenCookies() {
    std::vector<std::string> cookies;
    for (int i = 1; i <= 10; ++i)
        cookies.push_back(i == 3 || i == 7 ? "Cookie " + std::to_string(i) + " with a needle.\n"
                                           : "Cookie " + std::to_string(i) + " of hay.\n");
    return cookies;
}

struct Started {
    MainEnv env;
    std::unique_ptr<CMainDlg> dlg;
    std::string file;
};

// The program started over one cookie file of `cookies`.
std::unique_ptr<Started> Start(const std::vector<std::string>& cookies,
                               const std::function<void(Settings&)>& tweak = {}) {
    auto s = std::make_unique<Started>();
    s->env.StoreSettings(tweak);
    s->file = s->env.Cookies("mine.dat", cookies);
    s->env.List({s->file});
    s->dlg = s->env.Start();
    return s;
}

QString NumberTitle(int cookie) {
    return QString("Quiplark v2.60 (#%1)").arg(cookie);
}

}  // namespace

class SearchDlgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { MakeControlFont(); }
    void init() {
        QGuiApplication::clipboard()->clear();
        if (!StageReady()) QSKIP("QUIPLARK_STAGE does not hold a staged install folder");
    }

    void controlsAndTheirNumbers() {
        test::ScriptedSeam scripted;
        CCookieEngine engine(scripted.seam());
        SearchSession session(engine);
        CSearchDlg dlg(engine, session, {});
        QCOMPARE(dlg.objectName(), QString("IDD_SEARCH"));
        QCOMPARE(dlg.windowTitle(), QString("Search for cookies - Quiplark"));
        const struct {
            const char* name;
            const char* caption;
        } controls[] = {
            {"IDC_FIND_NEXT", "&Find Next"},
            {"IDC_FIND_ALL", "Find &All"},
            {"IDC_SEARCH_CLOSE", "&Close"},
            {"IDC_MATCH_ALL", "Matc&h all words (AND)"},
            {"IDC_MATCH_ANY", "&Match any of the words (OR)"},
            {"IDC_SEARCH_COPY", "Copy to clipboar&d"},
            {"IDC_SPEEDUP_SEARCH", "&Speedup Search"},
            {"IDC_FIND_STRIP", "Find"},
        };
        for (const auto& c : controls) {
            auto* b = Child<QAbstractButton>(&dlg, c.name);
            QVERIFY2(b, c.name);
            QCOMPARE(b->text(), QString(c.caption));
        }
        QCOMPARE(Child<QLabel>(&dlg, "IDC_FIND_WORDS_LABEL")->text(), QString("Fi&nd words:"));
        auto* strip = Child<CHoverButton>(&dlg, "IDC_FIND_STRIP");
        QCOMPARE(strip->ControlId(), 1019);  // a click on it is a Find Next
        QCOMPARE(strip->Mode(), CHoverButton::kPictureMode);
        QVERIFY(strip->DrawsCaption());
        QCOMPARE(Child<QLineEdit>(&dlg, "IDC_FIND_WORDS")->maxLength(), 511);
        QVERIFY(Child<QPushButton>(&dlg, "IDC_FIND_NEXT")->isDefault());
    }

    // The buttons that search follow the query; Copy follows the search position.
    void queryEnablesTheSearchButtons() {
        test::ScriptedSeam scripted;
        CCookieEngine engine(scripted.seam());
        SearchSession session(engine);
        CSearchDlg dlg(engine, session, {});
        dlg.show();
        const char* finders[] = {"IDC_FIND_NEXT", "IDC_FIND_ALL", "IDC_FIND_STRIP"};
        for (const char* name : finders) QVERIFY2(!Enabled(&dlg, name), name);
        QVERIFY(!Enabled(&dlg, "IDC_SEARCH_COPY"));
        QVERIFY(Child<QRadioButton>(&dlg, "IDC_MATCH_ALL")->isChecked());

        auto* edit = Child<QLineEdit>(&dlg, "IDC_FIND_WORDS");
        QTest::keyClicks(edit, "d");
        for (const char* name : finders) QVERIFY2(Enabled(&dlg, name), name);
        QCOMPARE(session.search.QueryText(), std::string("d"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        for (const char* name : finders) QVERIFY2(!Enabled(&dlg, name), name);
        QCOMPARE(session.search.QueryText(), std::string());
    }

    // A reopened dialog shows what the one before had and leaves the search position alone,
    // so that Find Next goes on after the cookie it found.
    void reopenedDialogKeepsQueryModeAndPosition() {
        test::ScriptedSeam scripted;
        CCookieEngine engine(scripted.seam());
        SearchSession session(engine);
        session.search.SetQueryText("caf\xe9 needle");
        session.search.SetMode(SearchMode::MatchAny);
        engine.search.searchFile = 1;
        engine.search.searchCookie = 5;
        CSearchDlg dlg(engine, session, {});
        QCOMPARE(Child<QLineEdit>(&dlg, "IDC_FIND_WORDS")->text(),
                 QString::fromUtf8("café needle"));
        QVERIFY(Child<QRadioButton>(&dlg, "IDC_MATCH_ANY")->isChecked());
        for (const char* name :
             {"IDC_FIND_NEXT", "IDC_FIND_ALL", "IDC_FIND_STRIP", "IDC_SEARCH_COPY"})
            QVERIFY2(Enabled(&dlg, name), name);
        QCOMPARE(engine.search.searchFile, 1);
        QCOMPARE(engine.search.searchCookie, 5u);
        QCOMPARE(session.search.QueryText(), std::string("caf\xe9 needle"));
        QVERIFY(engine.search.searchCycle);

        // Choosing the other mode starts the search from the beginning.
        QTest::mouseClick(Child<QRadioButton>(&dlg, "IDC_MATCH_ALL"), Qt::LeftButton);
        QCOMPARE(session.search.Mode(), SearchMode::MatchAll);
        QVERIFY(session.search.AtStart());
    }

    // What the user types reaches the search as UTF-8, in any script.
    void typedWordsOfEveryScriptAreUtf8() {
        test::ScriptedSeam scripted;
        CCookieEngine engine(scripted.seam());
        SearchSession session(engine);
        CSearchDlg dlg(engine, session, {});
        auto* edit = Child<QLineEdit>(&dlg, "IDC_FIND_WORDS");
        // As a keyboard layout or an input method hands the characters over.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                        QString::fromUtf8("M\u00c4DCHEN \u041b\u042e\u0411\u041e\u0412\u042c \u660e\u6708"));
        QApplication::sendEvent(edit, &typed);
        QCOMPARE(session.search.QueryText(),
                 std::string("M\u00c4DCHEN \u041b\u042e\u0411\u041e\u0412\u042c \u660e\u6708"));
        QCOMPARE(session.search.QueryWords(),
                 (std::vector<std::string>{"m\u00e4dchen", "\u043b\u044e\u0431\u043e\u0432\u044c", "\u660e\u6708"}));
        QVERIFY(Enabled(&dlg, "IDC_FIND_ALL"));
    }

    void placement_data() {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QPoint>("expected");
        // Work area 0,0 1280x800; the dialog is 400 by 120.
        QTest::newRow("below, centred") << QRect(340, 100, 600, 90) << QPoint(440, 198);
        QTest::newRow("at the left edge") << QRect(0, 0, 200, 90) << QPoint(0, 98);
        QTest::newRow("at the right edge") << QRect(1180, 0, 100, 90) << QPoint(880, 98);
        QTest::newRow("above when low") << QRect(340, 700, 600, 90) << QPoint(440, 572);
        QTest::newRow("middle when tall") << QRect(340, 100, 600, 650) << QPoint(440, 340);
    }
    void placement() {
        QFETCH(QRect, owner);
        QFETCH(QPoint, expected);
        QCOMPARE(CSearchDlg::FirstPlacement(owner, QSize(400, 120), QRect(0, 0, 1280, 800)),
                 expected);
    }

    // A rectangle kept from a screen that has changed is moved onto the screen that holds
    // most of it; one that no screen holds leaves the dialog to be centred.
    void savedRectangleOnChangedScreens() {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect inside(area.left() + 10, area.top() + 20, 300, 100);
        QCOMPARE(CSearchDlg::PlacementFor(inside), std::optional<QRect>(inside));
        const auto partly = CSearchDlg::PlacementFor(inside.translated(area.width() - 100, 0));
        QVERIFY(partly);
        QCOMPARE(partly->right(), area.right());
        QCOMPARE(partly->size(), inside.size());
        QVERIFY(!CSearchDlg::PlacementFor(QRect(area.right() + 5000, 0, 300, 100)));
    }

    // Find Next on a word in cookies 3 and 7 shows cookie 3, then cookie 7; each reopened
    // dialog stands where the user left the one before.
    void findNextTwiceFollowsTheHits() {
        auto s = Start(TenCookies());
        QVERIFY(s->dlg);
        CMainDlg& main = *s->dlg;
        QPoint leftAt;
        QStringList titles;
        {
            ModalScript script;
            script.Then("IDD_SEARCH", [&](QWidget* d) {
                QVERIFY(!Enabled(d, "IDC_SEARCH_COPY"));
                d->move(d->pos() + QPoint(37, 41));
                leftAt = d->pos();
                Type(d, "needle");
                Click(d, "IDC_FIND_NEXT");
            });
            script.Then("IDD_SEARCH", [&](QWidget* d) {
                titles << main.windowTitle();
                QCOMPARE(d->pos(), leftAt);
                QVERIFY(Enabled(d, "IDC_SEARCH_COPY"));
                Click(d, "IDC_FIND_NEXT");
            });
            script.Then("IDD_SEARCH", [&](QWidget* d) {
                titles << main.windowTitle();
                QCOMPARE(d->pos(), leftAt);
                Click(d, "IDC_SEARCH_CLOSE");
            });
            main.OnFind();
            QVERIFY2(script.Finished(), qPrintable(script.seen.join(", ")));
        }
        QCOMPARE(titles, QStringList({NumberTitle(3), NumberTitle(7)}));
        QCOMPARE(Shown(&main), QString("Cookie 7 with a needle."));
        // The cycle is over: a new cookie is a random one again.
        QVERIFY(!s->env.engine.search.searchCycle);
        QCOMPARE(s->env.engine.fetchRequest, static_cast<std::int32_t>(kFetchRandom));
        QVERIFY(Search(main).search.AtStart());
        QVERIFY(!s->env.engine.flags.busy);

        // The next cycle starts from the first cookie again, with the query kept, and the
        // first dialog of it placed anew.
        ModalScript again;
        again.Then("IDD_SEARCH", [&](QWidget* d) {
            QCOMPARE(Child<QLineEdit>(d, "IDC_FIND_WORDS")->text(), QString("needle"));
            Click(d, "IDC_FIND_NEXT");
        });
        again.Then("IDD_SEARCH", [&](QWidget* d) {
            titles << main.windowTitle();
            d->close();
        });
        main.OnFind();
        QVERIFY2(again.Finished(), qPrintable(again.seen.join(", ")));
        QCOMPARE(titles.last(), NumberTitle(3));
    }

    void outOfTheWay_data() {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QRect>("dialog");
        QTest::addColumn<QPoint>("expected");
        // Work area 0,0 1280x800.
        const QRect owner(340, 100, 600, 300);
        QTest::newRow("clear: stays") << owner << QRect(440, 410, 400, 120) << QPoint(440, 410);
        QTest::newRow("over its lower edge: under it")
            << owner << QRect(440, 380, 400, 120) << QPoint(440, 408);
        QTest::newRow("over its middle: under it")
            << owner << QRect(100, 200, 400, 120) << QPoint(100, 408);
        QTest::newRow("no room under: over it")
            << QRect(340, 500, 600, 250) << QRect(440, 700, 400, 120) << QPoint(440, 372);
        QTest::newRow("no room on either side: stays")
            << QRect(340, 100, 600, 600) << QRect(440, 650, 400, 120) << QPoint(440, 650);
    }
    void outOfTheWay() {
        QFETCH(QRect, owner);
        QFETCH(QRect, dialog);
        QFETCH(QPoint, expected);
        QCOMPARE(OwnerClearance::OutOfTheWay(dialog, owner, QRect(0, 0, 1280, 800)), expected);
    }

    // The dialog left clear of the main window does not cover it once a taller cookie has
    // made the main window grow, neither the search dialog when it opens again nor the
    // results dialog while the user steps through the hits; a dialog the user put over the
    // main window stays there.
    void dialogsGiveWayToTheGrowingMainWindow() {
        std::vector<std::string> cookies = TenCookies();
        std::string tall = "Cookie 7 with a needle.\n";
        for (int i = 2; i <= 14; ++i) tall += "Line " + std::to_string(i) + " of a tall cookie.\n";
        cookies[6] = tall;
        auto s = Start(cookies);
        QVERIFY(s->dlg);
        CMainDlg& main = *s->dlg;
        // Where the user puts a dialog: right under the main window as it is now.
        const auto underMain = [&](QWidget* d) {
            d->move(d->frameGeometry().left(), main.frameGeometry().bottom() + 1 + 4);
            QVERIFY(!d->frameGeometry().intersects(main.frameGeometry()));
        };
        const auto clear = [&](QWidget* d) {
            return qPrintable(QString("dialog from %1 down, main window down to %2")
                                  .arg(d->frameGeometry().top())
                                  .arg(main.frameGeometry().bottom()));
        };
        int shortHeight = 0;
        ModalScript script;
        script.Then("IDD_SEARCH", [&](QWidget* d) {
            Type(d, "needle");
            Click(d, "IDC_FIND_NEXT");
        });
        script.Then("IDD_SEARCH", [&](QWidget* d) {
            QCOMPARE(main.windowTitle(), NumberTitle(3));
            shortHeight = main.frameGeometry().height();
            underMain(d);
            Click(d, "IDC_FIND_NEXT");
        });
        script.Then("IDD_SEARCH", [&](QWidget* d) {
            QCOMPARE(main.windowTitle(), NumberTitle(7));
            QVERIFY(main.frameGeometry().height() > shortHeight);
            QVERIFY2(!d->frameGeometry().intersects(main.frameGeometry()), clear(d));
            Click(d, "IDC_FIND_ALL");
        });
        script.Then("IDD_SEARCH_RESULTS", [&](QWidget* r) {
            // The first hit (a short one) is shown; the next one is the tall one.
            QCOMPARE(main.windowTitle(), NumberTitle(3));
            underMain(r);
            Click(r, "IDC_NEXT_HIT");
            QCOMPARE(main.windowTitle(), NumberTitle(7));
            QVERIFY2(!r->frameGeometry().intersects(main.frameGeometry()), clear(r));
            Click(r, "IDC_PREVIOUS_HIT");
            // Put over the main window by the user, it stays there.
            r->move(main.frameGeometry().topLeft() + QPoint(10, 10));
            const QPoint put = r->pos();
            Click(r, "IDC_NEXT_HIT");
            QCOMPARE(r->pos(), put);
            r->close();
        });
        main.OnFind();
        QVERIFY2(script.Finished(), qPrintable(script.seen.join(", ")));
    }

    // After the end of the archive the next Find Next starts with the first cookie of the
    // first file; a mode changed after a hit does the same.
    void endOfArchiveAndModeStartAgain() {
        auto s = Start(TenCookies());
        QVERIFY(s->dlg);
        CMainDlg& main = *s->dlg;
        auto& messages = s->env.scripted.messages.shown;
        ModalScript script;
        QStringList titles;
        script.Then("IDD_SEARCH", [&](QWidget* d) {
            Type(d, "needle");
            Click(d, "IDC_FIND_NEXT");
        });
        script.Then("IDD_SEARCH", [&](QWidget* d) { Click(d, "IDC_FIND_NEXT"); });  // cookie 7
        script.Then("IDD_SEARCH", [&](QWidget* d) { Click(d, "IDC_FIND_NEXT"); });  // the end
        script.Then("IDD_SEARCH", [&](QWidget* d) {
            QVERIFY(!messages.empty());
            QCOMPARE(messages.back().text, std::string("Finished searching all the cookie files."));
            // A new random cookie of the first file, not the last hit again.
            QVERIFY(Search(main).search.AtStart());
            QVERIFY(!Enabled(d, "IDC_SEARCH_COPY"));
            QCOMPARE(Shown(&main), Expected(s->env.engine));
            Click(d, "IDC_FIND_NEXT");
        });
        script.Then("IDD_SEARCH", [&](QWidget* d) {
            titles << main.windowTitle();
            QTest::mouseClick(Child<QRadioButton>(d, "IDC_MATCH_ANY"), Qt::LeftButton);
            Click(d, "IDC_FIND_NEXT");
        });
        script.Then("IDD_SEARCH", [&](QWidget* d) {
            titles << main.windowTitle();
            Click(d, "IDC_SEARCH_CLOSE");
        });
        main.OnFind();
        QVERIFY2(script.Finished(), qPrintable(script.seen.join(", ")));
        QCOMPARE(titles, QStringList({NumberTitle(3), NumberTitle(3)}));
    }

    // Stop during Find Next brings the dialog back without a new cookie in the main window;
    // Find Next then goes on where it stopped.
    void stopThenGoOn() {
        std::vector<std::string> cookies;
        for (int i = 1; i <= 250; ++i)
            cookies.push_back(i == 180 ? "The needle is here.\n"
                                       : "Hay " + std::to_string(i) + ".\n");
        auto s = Start(cookies);
        QVERIFY(s->dlg);
        CMainDlg& main = *s->dlg;
        auto& progress = s->env.scripted.progress;
        const QString before = main.windowTitle();
        ModalScript script;
        script.Then("IDD_SEARCH", [&](QWidget* d) {
            Type(d, "needle");
            progress.stopAtCall = 1;  // at the end of the first block
            Click(d, "IDC_FIND_NEXT");
        });
        script.Then("IDD_SEARCH", [&](QWidget* d) {
            progress.stopAtCall = -1;
            QCOMPARE(main.windowTitle(), before);
            QCOMPARE(s->env.engine.search.searchCookie, 100u);
            QVERIFY(Enabled(d, "IDC_SEARCH_COPY"));
            Click(d, "IDC_FIND_NEXT");
        });
        QString found;
        script.Then("IDD_SEARCH", [&](QWidget* d) {
            found = main.windowTitle();
            Click(d, "IDC_SEARCH_CLOSE");
        });
        main.OnFind();
        QVERIFY2(script.Finished(), qPrintable(script.seen.join(", ")));
        QCOMPARE(found, NumberTitle(180));
    }

    // Find All with hits shows them and ends the cycle; without any it tells so and the
    // dialog comes back.
    void findAllEndsTheCycle() {
        auto s = Start(TenCookies());
        QVERIFY(s->dlg);
        CMainDlg& main = *s->dlg;
        ModalScript script;
        QString resultsTitle, mainTitle;
        script.Then("IDD_SEARCH", [&](QWidget* d) {
            Type(d, "straw");
            Click(d, "IDC_FIND_ALL");
        });
        script.Then("IDD_SEARCH", [&](QWidget* d) {
            QCOMPARE(s->env.scripted.messages.shown.back().text,
                     std::string("Finished searching all the cookie files."));
            Type(d, "needle");
            Click(d, "IDC_FIND_ALL");
        });
        script.Then("IDD_SEARCH_RESULTS", [&](QWidget* d) {
            resultsTitle = d->windowTitle();
            mainTitle = main.windowTitle();
            // The search dialog stays on the screen below the results.
            QWidget* search = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "IDD_SEARCH" && w->isVisible()) search = w;
            QVERIFY(search);
            Click(d, "IDC_RESULTS_CLOSE");
        });
        main.OnFind();
        QVERIFY2(script.Finished(), qPrintable(script.seen.join(", ")));
        QCOMPARE(script.seen, QStringList({"IDD_SEARCH", "IDD_SEARCH", "IDD_SEARCH_RESULTS"}));
        QCOMPARE(resultsTitle, QString("Search Results - File #1, Cookie #3 - Quiplark"));
        QCOMPARE(mainTitle, NumberTitle(3));
        QCOMPARE(Search(main).search.HitCount(), 0u);  // freed with the results
        QVERIFY(!s->env.engine.search.searchCycle);
    }

    // Alt+F and Alt+A run their search at once, not after Qt's 100 ms pressed look of the
    // button: the key press is where the user starts waiting for the hits.
    void shortcutsSearchAtOnce() {
        auto s = Start(TenCookies());
        QVERIFY(s->dlg);
        CMainDlg& main = *s->dlg;
        ModalScript script;
        bool hiddenAtOnce = false, resultsAtOnce = false, resultsSeen = false;
        script.Then("IDD_SEARCH", [&](QWidget* d) {
            Type(d, "needle");
            QTest::keyClick(d, Qt::Key_F, Qt::AltModifier);
            // Found: the dialog has closed for the main window to show the hit.
            hiddenAtOnce = !d->isVisible();
        });
        script.Then("IDD_SEARCH", [&](QWidget* d) {
            QTest::keyClick(d, Qt::Key_A, Qt::AltModifier);
            resultsAtOnce = resultsSeen;
        });
        script.Then("IDD_SEARCH_RESULTS", [&](QWidget* d) {
            resultsSeen = true;
            Click(d, "IDC_RESULTS_CLOSE");
        });
        main.OnFind();
        QVERIFY2(script.Finished(), qPrintable(script.seen.join(", ")));
        QVERIFY(hiddenAtOnce);
        QVERIFY(resultsAtOnce);
    }

    // Copy in the search dialog: the first copy of a run puts the bare cookie on the
    // clipboard when the delimiter is off; the next one asks, and appends with a line end.
    void copyShownCookie() {
        auto s = Start(TenCookies(), [](Settings& st) { st.CopyWithoutDelimiter = 1; });
        QVERIFY(s->dlg);
        CMainDlg& main = *s->dlg;
        QClipboard* clipboard = QGuiApplication::clipboard();
        ModalScript script;
        script.Then("IDD_SEARCH", [&](QWidget* d) {
            Type(d, "needle");
            Click(d, "IDC_FIND_NEXT");
        });
        script.Then("IDD_SEARCH", [&](QWidget* d) {
            Click(d, "IDC_SEARCH_COPY");
            QCOMPARE(clipboard->text(), QString("Cookie 3 with a needle."));
            QVERIFY(s->env.engine.flags.copiedThisRun);
            Click(d, "IDC_SEARCH_COPY");  // asks: the step below answers
            QCOMPARE(clipboard->text(),
                     QString("Cookie 3 with a needle.Cookie 3 with a needle.\n"));
            Click(d, "IDC_SEARCH_CLOSE");
        });
        script.Then("IDD_CLIPBOARD_METHOD", [&](QWidget* d) { Click(d, "IDC_CLIP_APPEND"); });
        main.OnFind();
        QVERIFY2(script.Finished(), qPrintable(script.seen.join(", ")));
        QCOMPARE(script.seen, QStringList({"IDD_SEARCH", "IDD_SEARCH", "IDD_CLIPBOARD_METHOD"}));
    }

    // Speedup Search opens the Composer over the dialog, which stays open; the strip's
    // picture is a Find Next of its own.
    void speedupAndTheStrip() {
        auto s = Start(TenCookies());
        QVERIFY(s->dlg);
        CMainDlg& main = *s->dlg;
        ModalScript script;
        QString found;
        script.Then("IDD_SEARCH", [&](QWidget* d) {
            Click(d, "IDC_SPEEDUP_SEARCH");
            QCOMPARE(s->env.composerRuns, std::vector<bool>{false});
            QVERIFY(d->isVisible());
            Type(d, "needle");
            Click(d, "IDC_FIND_STRIP");
        });
        script.Then("IDD_SEARCH", [&](QWidget* d) {
            found = main.windowTitle();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        main.OnFind();
        QVERIFY2(script.Finished(), qPrintable(script.seen.join(", ")));
        QCOMPARE(found, NumberTitle(3));
    }

    // While the cycle runs, the main window's guarded commands wait; the find button opens
    // the search.
    void findButtonIsGuarded() {
        auto s = Start(TenCookies());
        QVERIFY(s->dlg);
        CMainDlg& main = *s->dlg;
        ModalScript script;
        bool busyWhileOpen = false;
        script.Then("IDD_SEARCH", [&](QWidget* d) {
            busyWhileOpen = s->env.engine.flags.busy;
            const int runs = static_cast<int>(s->env.composerRuns.size());
            main.OnComposer();  // from the tray menu: ignored while the search runs
            QCOMPARE(static_cast<int>(s->env.composerRuns.size()), runs);
            d->close();
        });
        QTest::mouseClick(Child<QAbstractButton>(&main, "IDC_FIND"), Qt::LeftButton);
        QVERIFY2(script.Finished(), qPrintable(script.seen.join(", ")));
        QVERIFY(busyWhileOpen);
        QVERIFY(!s->env.engine.flags.busy);
    }

private:
    static SearchSession& Search(CMainDlg& main) { return main.Search(); }
};

}  // namespace qp

QTEST_MAIN(qp::SearchDlgTest)
#include "SearchDlgTest.moc"
