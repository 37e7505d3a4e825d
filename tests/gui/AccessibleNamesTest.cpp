// SPDX-License-Identifier: MIT
// Every control of the main window and of the dialogs has the name a screen reader
// announces: what a sighted user reads on it or next to it.
#include <functional>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTextEdit>
#include <QtTest>

#include "gui/controls/HoverButton.h"
#include "gui/controls/IconButton.h"
#include "gui/config/ConfigDlg.h"
#include "gui/engine/ProgressDlg.h"
#include "gui/files/ComposerDlg.h"
#include "gui/files/CookieInfoDlg.h"
#include "gui/search/SearchDlg.h"
#include "gui/search/SearchResultsDlg.h"
#include "gui/controls/ClipboardDlg.h"
#include "gui/controls/HelpViewer.h"
#include "tests/gui/support/MainWindowEnv.h"

namespace qp {
namespace {

using namespace guitest;

// A widget without an accessible interface gives an empty string, so Nameless() reports it like a
// control with an empty name.
QString AccessibleText(QWidget* w, QAccessible::Text kind) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(kind) : QString();
}

// The controls of `window`: what a user can press, type into, choose from or read a state
// off. Scroll bars and list headers belong to their views.
bool IsControl(QWidget* w) {
    if (qobject_cast<QHeaderView*>(w) || qobject_cast<QAbstractSlider*>(w)) return false;
    if (w->parentWidget() && qobject_cast<QAbstractSpinBox*>(w->parentWidget())) return false;
    // A combo box's drop-down list belongs to the combo box.
    for (QWidget* up = w->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<QComboBox*>(up)) return false;
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
           qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
           qobject_cast<QAbstractItemView*>(w) || qobject_cast<QProgressBar*>(w) ||
           qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w);
}

QString Name(QWidget* w) {
    return AccessibleText(w, QAccessible::Name);
}

// The controls of `window` that a screen reader would announce as nothing.
QStringList Nameless(QWidget* window) {
    // The search goes through all levels of children, hidden ones included, so a control on a page
    // that isn't showing needs a name too. A name made only of blanks counts as none, and each
    // entry gives object name and class, as in "IDC_TITLE (QLineEdit)".
    QStringList nameless;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (IsControl(w) && Name(w).trimmed().isEmpty())
            nameless << w->objectName() + " (" + w->metaObject()->className() + ")";
    return nameless;
}

// A caption as it reads: without the ampersand of its mnemonic.
QString Read(QString caption) {
    // Only an ampersand not followed by another is removed: "&Find" becomes "Find", and the
    // doubled one in "A && B" leaves a single "A & B".
    return caption.remove(QRegularExpression("&(?!&)"));
}

// Every icon button of `window` is named by its caption, one that shows only its picture
// by its tooltip.
void IconButtonsReadTheirCaption(QWidget* window) {
    for (CIconButton* b : window->findChildren<CIconButton*>()) {
        if (b->text().isEmpty()) {
            QVERIFY(!b->toolTip().isEmpty());
            // A name of its own, when the tooltip says more than the button's purpose.
            QCOMPARE(Name(b), b->accessibleName().isEmpty() ? b->toolTip() : b->accessibleName());
            continue;
        }
        QCOMPARE(Name(b), Read(b->text()));
    }
}

}  // namespace

class AccessibleNamesTest : public QObject {
    Q_OBJECT
private slots:
    // This runs once, before the first test, so the control font is made before a window is built.
    void initTestCase() { MakeControlFont(); }

    void mainWindow() {
        // Without a staged folder the test is reported as skipped rather than failed. The other
        // tests don't depend on it.
        if (!StageReady()) QSKIP("QUIPLARK_STAGE does not hold a staged install folder");
        MainEnv env;
        env.StoreSettings();
        auto dlg = env.Start();
        QVERIFY(dlg);
        // The names are collected first and checked once, so a failure lists all silent controls
        // together.
        const QStringList nameless = Nameless(dlg.get());
        QVERIFY2(nameless.isEmpty(), qPrintable("no name: " + nameless.join(", ")));
        // The image buttons show no caption: their tooltip is what a user reads on them.
        const auto buttons = dlg->findChildren<CHoverButton*>();
        // The fixed count keeps the loop below from passing on an empty or shortened list. It has
        // to change when a button is added or removed.
        QCOMPARE(buttons.size(), 11);
        for (CHoverButton* b : buttons) {
            QVERIFY(!b->toolTip().isEmpty());
            QCOMPARE(Name(b), b->toolTip());
        }
        // The loop only shows that name and tooltip agree. These literal texts also catch a wrong
        // tooltip, which would agree with an equally wrong name.
        QCOMPARE(Name(Child(dlg.get(), "IDC_NEW")), QString("Have another tasty cookie."));
        QCOMPARE(Name(Child(dlg.get(), "IDC_COPY")),
                 QString("Copy excellent cookie to clipboard."));
        QCOMPARE(Name(Child(dlg.get(), "IDC_OK")), QString("Exit Quiplark."));
        QCOMPARE(Name(Child(dlg.get(), "IDC_COOKIE_TEXT")), QString("Cookie"));
    }

    void dialogs_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("Composer") << "composer";
        QTest::newRow("Composer, first start") << "composer first";
        QTest::newRow("cookie information") << "info";
        QTest::newRow("clipboard method") << "method";
        QTest::newRow("clipboard method, search results") << "multi";
        QTest::newRow("progress") << "progress";
        QTest::newRow("help") << "help";
        QTest::newRow("search") << "search";
        QTest::newRow("search results") << "results";
        QTest::newRow("configuration, every page") << "config";
    }
    void dialogs() {
        QFETCH(QString, kind);
        test::TempDir dir;
        test::ScriptedSeam scripted;
        CCookieEngine engine(scripted.seam());
        engine.installFolder = dir.path();
        dir.write("one.dev", test::DevText({"A cookie\n"}));
        engine.CompileDevFile(dir.file("one.dev"), dir.file("one.dat"));
        dir.write("Cookies.ini", dir.file("one.dat") + " =1\r\n");
        engine.current.currentPath = dir.file("one.dat");
        engine.SetFileTable({dir.file("one.dat")});
        SearchSession search(engine);
        search.search.SetQueryText("cookie");
        std::unique_ptr<QWidget> window;
        if (kind.startsWith("composer"))
            window = std::make_unique<CComposerDlg>(engine, kind == "composer"
                                                                ? CComposerDlg::Mode::Normal
                                                                : CComposerDlg::Mode::FirstStart);
        if (kind == "info") window = std::make_unique<CCookieInfoDlg>(engine);
        if (kind == "method") window = std::make_unique<CClipboardMethodDlg>();
        if (kind == "multi") window = std::make_unique<CClipboardMultiDlg>();
        if (kind == "progress") window = std::make_unique<CProgressDlg>();
        if (kind == "help") window = std::make_unique<CHelpViewer>(QUrl());
        if (kind == "search")
            window = std::make_unique<CSearchDlg>(engine, search, SearchServices{});
        if (kind == "results") {
            search.search.FindAll();
            window = std::make_unique<CSearchResultsDlg>(engine, search.search, SearchServices{});
        }
        if (kind == "config") {
            auto config = std::make_unique<CConfigDlg>(engine, ConfigServices{});
            config->show();
            // A page is made the first time its tab is shown.
            for (int page = 0; page < CConfigDlg::kPageCount; ++page) {
                config->Sheet()->setCurrentIndex(page);
                QApplication::processEvents();
                QVERIFY(config->PageWidget(static_cast<CConfigDlg::Page>(page)));
            }
            window = std::move(config);
        }
        QVERIFY(window);
        const QStringList nameless = Nameless(window.get());
        QVERIFY2(nameless.isEmpty(), qPrintable("no name: " + nameless.join(", ")));
        IconButtonsReadTheirCaption(window.get());
        if (kind.startsWith("composer")) {
            QCOMPARE(Name(Child(window.get(), "IDC_FILE_LIST")), QString("Cookie files"));
            QCOMPARE(Name(Child(window.get(), "IDC_TITLE")), QString("Title:"));  // its label
        }
        if (kind == "progress")
            QCOMPARE(Name(Child(window.get(), "IDC_PROGRESS_BAR")), QString("Progress"));
        if (kind == "search") {
            QCOMPARE(Name(Child(window.get(), "IDC_FIND_WORDS")), QString("Find words:"));
            QCOMPARE(Name(Child(window.get(), "IDC_FIND_STRIP")), QString("Find"));
        }
        if (kind == "results") {
            QCOMPARE(Name(Child(window.get(), "IDC_PREVIOUS_HIT")), QString("Previous hit"));
            QCOMPARE(Name(Child(window.get(), "IDC_NEXT_HIT")), QString("Next hit"));
            QCOMPARE(Name(Child(window.get(), "IDC_HIT_LIST")), QString("Search hits"));
        }
        if (kind == "config")
            QCOMPARE(Name(Child(window.get(), "IDC_EXCLUSION_LIST")), QString("Exclusion words"));
    }

    // The control classes name every button made of them, whatever the dialog.
    void iconButtonNames() {
        // A shown caption wins over the tooltip, and the name drops the mnemonic's ampersand.
        CIconButton captioned("&Speedup search");
        captioned.setToolTip("Makes searching faster");
        QCOMPARE(Name(&captioned), QString("Speedup search"));
        captioned.setText("&Free speedup");  // relabelled later: the name follows
        QCOMPARE(Name(&captioned), QString("Free speedup"));

        CIconButton browse("");  // the Signatures page's browse button shows only a picture
        browse.setToolTip("Browse for the signature file");
        QCOMPARE(Name(&browse), QString("Browse for the signature file"));
        // The name can't be fixed when the button is first shown. A tooltip that arrives
        // afterwards still has to become the name.
        CIconButton late("");
        late.show();  // no tooltip yet when first shown
        late.setToolTip("Given later");
        QCOMPARE(Name(&late), QString("Given later"));

        CIconButton own("");
        // A name set by hand comes first, and a tooltip given later must not replace it.
        own.setAccessibleName("Own name");
        own.setToolTip("Tip");
        QCOMPARE(Name(&own), QString("Own name"));
    }

    void hoverButtonNames() {
        CHoverButton pictures;
        pictures.setText("&new");
        pictures.setToolTip("Have another tasty cookie.");
        // Set up with images and without a mode, the button doesn't show its text, so "&new" is
        // passed over in favour of the tooltip.
        pictures.SetUp(116, QImage(), QImage(), QImage(), QRect(0, 0, 32, 32));
        QCOMPARE(Name(&pictures), QString("Have another tasty cookie."));
        // A changed tooltip has to reach the name without another SetUp() call.
        pictures.setToolTip("A new tip");
        QCOMPARE(Name(&pictures), QString("A new tip"));

        CHoverButton withoutTip;  // nothing but the caption to go by
        withoutTip.setText("Ne&xt");
        withoutTip.SetUp(120, QImage(), QImage(), QImage(), QRect(0, 0, 32, 32));
        QCOMPARE(Name(&withoutTip), QString("Next"));

        CHoverButton captioned;  // picture mode draws its caption: that is the name
        captioned.setText("&Find");
        captioned.setToolTip("Search the cookie files");
        captioned.SetUp(1019, 258, 258, 0, QRect(0, 0, 60, 60), CHoverButton::kPictureMode);
        QCOMPARE(Name(&captioned), QString("Find"));
        CHoverButton uncaptioned;
        uncaptioned.setText("&Find");
        uncaptioned.setToolTip("Search the cookie files");
        // The added flag hides the caption that picture mode would draw. Text and tooltip are the
        // same as for the button before, so the flag alone moves the name from "Find" to the
        // tooltip.
        uncaptioned.SetUp(1019, 258, 258, 0, QRect(0, 0, 60, 60),
                          CHoverButton::kPictureMode + CHoverButton::kNoCaption);
        QCOMPARE(Name(&uncaptioned), QString("Search the cookie files"));

        CHoverButton own;
        own.setAccessibleName("Own name");
        own.setToolTip("Tip");
        // SetUp() comes last here to show that it leaves a name set by hand alone.
        own.SetUp(1, QImage(), QImage(), QImage(), QRect(0, 0, 12, 12));
        QCOMPARE(Name(&own), QString("Own name"));
    }
};

}  // namespace qp

QTEST_MAIN(qp::AccessibleNamesTest)
#include "AccessibleNamesTest.moc"
