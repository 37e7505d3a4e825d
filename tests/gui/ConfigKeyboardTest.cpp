// SPDX-License-Identifier: MIT
// The configuration dialog from the keyboard: Tab walks every page's controls in their
// order.
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QTabWidget>
#include <QtTest>

#include "gui/config/ConfigDlg.h"
#include "gui/controls/ControlFont.h"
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
};

}  // namespace qp

QTEST_MAIN(qp::ConfigKeyboardTest)
#include "ConfigKeyboardTest.moc"
