// SPDX-License-Identifier: MIT
// The configuration dialog from the keyboard: Tab walks every page's controls in their
// order, and every underlined letter, on the pages and on the dialog's own buttons, reaches
// a control: the page's own where a letter is shared with a button of the dialog.
#include <map>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QShortcut>
#include <QShortcutEvent>
#include <QTabWidget>
#include <QtTest>

#include "gui/config/ConfigDlg.h"
#include "gui/config/ExclusionsPage.h"
#include "gui/controls/ControlFont.h"
#include "gui/controls/Mnemonics.h"
#include "tests/gui/support/MainWindowEnv.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

using guitest::Child;

// A dialog on a scripted seam, shown and active, with the number fields of the Window page
// enabled so that Tab can reach them, and radio buttons other than the first checked.
struct Env {
    Env() : engine(scripted.seam()) {
        engine.installFolder = dir.path();
        engine.settings.AutoClose = 1;
        engine.settings.AutoBreaks = 1;
        engine.settings.CheckDelete = 1;
        engine.settings.WinPosition = 1;   // Center
        engine.settings.TrayPosition = 2;  // tray only
        dlg = std::make_unique<CConfigDlg>(engine, ConfigServices{});
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        if (!QTest::qWaitForWindowActive(dlg.get())) qWarning("dialog not active");
    }
    QWidget* Show(int page) {
        dlg->Sheet()->setCurrentIndex(page);
        QApplication::processEvents();
        return dlg->PageWidget(static_cast<CConfigDlg::Page>(page));
    }

    test::TempDir dir;
    test::ScriptedSeam scripted;
    CCookieEngine engine;
    std::unique_ptr<CConfigDlg> dlg;
};

// Each page's controls in the order Tab should take them. A group of radio buttons is one
// stop, at its checked button; the arrow keys move within it.
const std::map<int, std::vector<QString>>& TabOrders() {
    static const std::map<int, std::vector<QString>> orders = {
        {CConfigDlg::kAppearance, {"IDC_CHANGE_FONT", "IDC_SELECT_SKIN", "IDC_RANDOM_SKIN"}},
        {CConfigDlg::kWindow,
         {"IDC_AUTO_CLOSE", "IDC_AUTO_CLOSE_SECONDS", "IDC_AUTO_BREAKS", "IDC_BREAK_MINUTES",
          "IDC_CENTER", "IDC_TRAY_ONLY", "IDC_ON_TOP"}},
        {CConfigDlg::kSignatures,
         {"IDC_SIGNATURES_REGULARLY", "IDC_SIGNATURE_MINUTES", "IDC_SIGNATURE_ON_STARTUP",
          "IDC_SIGNATURE_MADE_BY", "IDC_MAKE_NOW", "IDC_BOTTOM_TEXT", "IDC_SIGNATURE_FILE",
          "IDC_BROWSE_SIGNATURE", "IDC_SIGNATURE_FORMAT", "IDC_PERSONAL1", "IDC_PERSONAL2"}},
        {CConfigDlg::kMisc,
         {"IDC_CHECK_COOKIES", "IDC_CHECK_DELETE", "IDC_SPEEDUP_AGE", "IDC_OVERWRITE_CLIPBOARD",
          "IDC_NO_DELIMITER", "IDC_LAUNCH_AT_STARTUP", "IDC_MINIMIZE_STARTUP",
          "IDC_CHECK_UPDATES"}},
        {CConfigDlg::kShortcuts, {"IDC_SHORTCUTS_TEXT"}},
        {CConfigDlg::kMakeCookies, {"IDC_MAKE_COOKIES_TEXT"}},
        {CConfigDlg::kExclusions,
         {"IDC_WORD_EXCLUSIONS", "IDC_EXCLUSION_LIST", "IDC_ADD_WORD", "IDC_DELETE_WORD"}},
    };
    return orders;
}

// Catches the shortcut events of underlined letters before their controls act on them, so
// that no dialog opens and no setting changes while every letter is tried.
class ShortcutSpy : public QObject {
public:
    ShortcutSpy() { qApp->installEventFilter(this); }
    ~ShortcutSpy() override { qApp->removeEventFilter(this); }

    struct Hit {
        QWidget* control;
        bool ambiguous;
    };
    std::vector<Hit> hits;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Shortcut) return false;
        const auto* e = static_cast<QShortcutEvent*>(event);
        QWidget* control = qobject_cast<QWidget*>(watched);
        // An extra letter of a caption is a shortcut object on its control.
        if (auto* s = qobject_cast<QShortcut*>(watched)) control = qobject_cast<QWidget*>(s->parent());
        // A label passes its letter on to its buddy.
        if (auto* l = qobject_cast<QLabel*>(control); l && l->buddy()) control = l->buddy();
        hits.push_back({control, e->isAmbiguous()});
        return true;
    }
};

// The controls of `root` that show underlined letters, with the letters.
std::vector<std::pair<QWidget*, QString>> Underlined(QWidget* root) {
    std::vector<std::pair<QWidget*, QString>> found;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
        if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
        const QString letters = UnderlinedLetters(text);
        if (!letters.isEmpty()) found.emplace_back(w, letters);
    }
    return found;
}

}  // namespace

class ConfigKeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { MakeControlFont(); }

    // From the first control of each page, Tab takes every control in its order, number
    // fields included, before it leaves the page; from the last, Shift+Tab takes them back.
    void tabWalksEveryPageInOrder() {
        Env env;
        for (const auto& [index, order] : TabOrders()) {
            QWidget* page = env.Show(index);
            QVERIFY(page);
            for (const bool forward : {true, false}) {
                const std::vector<QString> expected =
                    forward ? order : std::vector<QString>(order.rbegin(), order.rend());
                Child(page, qPrintable(expected.front()))
                    ->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                std::vector<QString> seen;
                for (QWidget* f = QApplication::focusWidget();
                     f && page->isAncestorOf(f) && seen.size() <= order.size();
                     f = QApplication::focusWidget()) {
                    seen.push_back(f->objectName());
                    QTest::keyClick(f, forward ? Qt::Key_Tab : Qt::Key_Backtab);
                }
                QVERIFY2(seen == expected,
                         qPrintable(QString("page %1 %2: %3")
                                        .arg(index)
                                        .arg(forward ? "Tab" : "Shift+Tab")
                                        .arg(QStringList(seen.begin(), seen.end()).join(' '))));
            }
        }
    }

    // Every underlined letter on every page and on the dialog's buttons reaches exactly one
    // control, without doubt: the page's own control where the dialog's button shows the
    // same letter.
    void everyUnderlinedLetterReachesItsControl() {
        Env env;
        QWidget* about = Child(env.dlg.get(), "IDC_CONFIG_ABOUT");
        QWidget* close = Child(env.dlg.get(), "IDC_CONFIG_CLOSE");
        int tried = 0;
        for (int index = 0; index < CConfigDlg::kPageCount; ++index) {
            QWidget* page = env.Show(index);
            QVERIFY(page);
            std::map<QChar, QWidget*> owner;  // the control each letter should reach
            for (const auto& [w, letters] : Underlined(env.dlg.get()))
                for (const QChar c : letters) {
                    const bool onPage = page->isAncestorOf(w);
                    QVERIFY2(onPage || w == about || w == close, qPrintable(w->objectName()));
                    if (!owner.count(c.toLower()) || onPage) owner[c.toLower()] = w;
                }
            for (const auto& [letter, control] : owner) {
                ShortcutSpy spy;
                QTest::keyClick(QApplication::focusWidget(), letter.toLatin1(), Qt::AltModifier);
                const QString where = QString("page %1, Alt+%2").arg(index).arg(letter);
                QVERIFY2(spy.hits.size() == 1, qPrintable(where));
                QVERIFY2(!spy.hits[0].ambiguous, qPrintable(where));
                QVERIFY2(spy.hits[0].control == control,
                         qPrintable(where + " reached " +
                                    (spy.hits[0].control ? spy.hits[0].control->objectName()
                                                         : QString("nothing"))));
                ++tried;
            }
        }
        QVERIFY(tried > 20);
    }

    // What the letters do, unfiltered: Alt+A on the Exclusions page adds a word, and both
    // letters of the coffee-break box flip the break setting.
    void lettersAct() {
        Env env;
        auto* exclusions =
            qobject_cast<CExclusionsPage*>(env.Show(CConfigDlg::kExclusions));
        QVERIFY(exclusions);
        int asked = 0;
        exclusions->askWord = [&](const std::string&) {
            ++asked;
            return std::string("politics");
        };
        QTest::keyClick(QApplication::focusWidget(), 'a', Qt::AltModifier);
        QTRY_COMPARE(asked, 1);
        QCOMPARE(Child<QWidget>(exclusions, "IDC_EXCLUSION_LIST")->property("count").toInt(), 1);

        QWidget* window = env.Show(CConfigDlg::kWindow);
        for (const char letter : {'a', 'o'}) {
            const std::uint8_t before = env.engine.settings.AutoBreaks;
            QTest::keyClick(QApplication::focusWidget(), letter, Qt::AltModifier);
            QTRY_COMPARE(env.engine.settings.AutoBreaks, static_cast<std::uint8_t>(1 - before));
            QCOMPARE(Child<QCheckBox>(window, "IDC_AUTO_BREAKS")->isChecked(),
                     env.engine.settings.AutoBreaks == 1);
        }
    }
};

}  // namespace qp

QTEST_MAIN(qp::ConfigKeyboardTest)
#include "ConfigKeyboardTest.moc"
