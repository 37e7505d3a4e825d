// SPDX-License-Identifier: MIT
#include "gui/controls/ClipboardDlg.h"

#include <memory>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "core/shell/ClipboardText.h"
#include "gui/controls/ControlFont.h"

namespace qp {
namespace {

// Both dialogs must carry this exact title; textsAndNames compares it with windowTitle() for
// either kind.
constexpr char kTitle[] = "Clipboard Copy Method - Quiplark";

// Builds either method dialog, so one table of cases covers both.
std::unique_ptr<QDialog> Make(const QString& kind) {
    // Only the exact word "method" picks the first dialog. Any other kind, a misspelt one
    // included, yields the multi dialog, so the kind column has to be spelled right in new rows.
    if (kind == "method") return std::make_unique<CClipboardMethodDlg>();
    return std::make_unique<CClipboardMultiDlg>();
}

// The tests hold the dialogs as plain QDialog pointers, which have no Choice(), so the two classes
// are tried in turn. A dialog of neither class, or a null pointer, gives -1.
int Choice(QDialog* dlg) {
    if (auto* m = qobject_cast<CClipboardMethodDlg*>(dlg)) return m->Choice();
    if (auto* m = qobject_cast<CClipboardMultiDlg*>(dlg)) return m->Choice();
    return -1;
}

// Shows the dialog without exec(), so control comes back to the test, which then sends the clicks
// and keys itself. A failed QVERIFY here returns only from this helper; the calling test runs on
// with the failure recorded.
void Open(QDialog* dlg) {
    dlg->show();
    dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dlg));
}

// Searches the whole widget tree below the dialog by object name. A missing button comes back as
// null, and the warning is what names it, since a later check of the pointer would not.
QPushButton* Button(QDialog* dlg, const QString& name) {
    auto* b = dlg->findChild<QPushButton*>(name);
    if (!b) qWarning("no button %s", qPrintable(name));
    return b;
}

}  // namespace

// Checks the clipboard code from two sides. The dialogs are opened through Make and Open, driven
// with mouse and key events, and asked for their answer through Choice. The kClip values they
// answer with are then passed straight to ComposeClipboardUnicode, whose text is compared in full
// and sent through the clipboard and back. Qt Test runs each private slot as a test and repeats it
// for each row of the slot with the same name plus _data.
class ClipboardDlgTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the test functions, so the font set-up comes before the first
    // dialog is built and before textsAndNames dereferences ControlFont().
    void initTestCase() { MakeControlFont(); }

    void textsAndNames_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<QStringList>("buttons");  // objectName=caption, the default first
        QTest::addColumn<QString>("text");         // the question, or the group box's title
        QTest::newRow("method") << "method"
                                << "IDD_CLIPBOARD_METHOD"
                                << QStringList{"IDC_CLIP_APPEND=&Append",
                                               "IDC_CLIP_OVERWRITE=No, &overwrite",
                                               "IDC_CLIP_CANCEL=&Cancel"}
                                << "Would you like to append cookie to clipboard data?";
        // The title begins and ends with a space, and the comparison is exact, so both spaces
        // count. The letters after the ampersands are A, P, O, V and C: no two buttons share an
        // Alt shortcut.
        QTest::newRow("multi") << "multi"
                               << "IDD_CLIPBOARD_MULTI"
                               << QStringList{"IDC_MULTI_APPEND=&Append",
                                              "IDC_MULTI_APPEND_ALL=A&ppend all",
                                              "IDC_MULTI_OVERWRITE=&Overwrite",
                                              "IDC_MULTI_OVERWRITE_ALL=O&verwrite all",
                                              "IDC_MULTI_CANCEL=&Cancel"}
                               << " Please select clipboard copy method for the cookies below ";
    }
    void textsAndNames() {
        QFETCH(QString, kind);
        QFETCH(QString, dialogName);
        QFETCH(QStringList, buttons);
        QFETCH(QString, text);
        auto dlg = Make(kind);
        QCOMPARE(dlg->objectName(), dialogName);
        QCOMPARE(dlg->windowTitle(), QString(kTitle));
        // Name and caption are joined and the whole list is compared at once, so an extra, missing
        // or reordered button fails as well as a wrong caption.
        QStringList found;
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            found << b->objectName() + "=" + b->text();
        QCOMPARE(found, buttons);
        // section('=', 0, 0) keeps what stands before the first equals sign:
        // "IDC_CLIP_APPEND=&Append" gives "IDC_CLIP_APPEND".
        auto* first = Button(dlg.get(), buttons.first().section('=', 0, 0));
        QVERIFY(first && first->isDefault());
        QCOMPARE(first->font(), *ControlFont());

        // Labels and group box titles go into one list that must hold exactly one text, so a stray
        // label fails too. Group boxes without a title are passed over and may be present.
        QStringList texts;
        for (QLabel* l : dlg->findChildren<QLabel*>()) texts << l->text();
        for (QGroupBox* g : dlg->findChildren<QGroupBox*>())
            if (!g->title().isEmpty()) texts << g->title();
        QCOMPARE(texts, QStringList{text});
        if (kind == "method")
            QCOMPARE(dlg->findChild<QLabel*>()->objectName(), QString("IDC_CLIP_QUESTION"));
    }

    // Each button stores its result and closes; the default button answers Enter.
    void buttonsStoreTheirResult_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("button");  // "" presses Enter
        QTest::addColumn<int>("result");
        // The casts to int match the type declared for the result column; Qt Test does not accept
        // a row value of another type.
        QTest::newRow("method append") << "method"
                                       << "IDC_CLIP_APPEND" << int(kClipAppend);
        QTest::newRow("method overwrite") << "method"
                                          << "IDC_CLIP_OVERWRITE" << int(kClipOverwrite);
        QTest::newRow("method cancel") << "method"
                                       << "IDC_CLIP_CANCEL" << int(kClipCancel);
        QTest::newRow("method Enter") << "method"
                                      << "" << int(kClipAppend);
        QTest::newRow("multi append") << "multi"
                                      << "IDC_MULTI_APPEND" << int(kClipAppend);
        QTest::newRow("multi append all") << "multi"
                                          << "IDC_MULTI_APPEND_ALL" << int(kClipAppendAll);
        QTest::newRow("multi overwrite") << "multi"
                                         << "IDC_MULTI_OVERWRITE" << int(kClipOverwrite);
        QTest::newRow("multi overwrite all") << "multi"
                                             << "IDC_MULTI_OVERWRITE_ALL" << int(kClipOverwriteAll);
        QTest::newRow("multi cancel") << "multi"
                                      << "IDC_MULTI_CANCEL" << int(kClipCancel);
        QTest::newRow("multi Enter") << "multi"
                                     << "" << int(kClipAppend);
    }
    void buttonsStoreTheirResult() {
        QFETCH(QString, kind);
        QFETCH(QString, button);
        QFETCH(int, result);
        auto dlg = Make(kind);
        Open(dlg.get());
        if (button.isEmpty()) {
            // QDialog turns Return into a click on its default button. textsAndNames requires that
            // to be the first button, an append one in both dialogs, hence kClipAppend in both
            // Enter rows.
            QTest::keyClick(dlg.get(), Qt::Key_Return);  // a fresh dialog, as every copy makes one
        } else {
            // A first answer unlike the expected one, so the button must store its own.
            const QString prefix = kind == "method" ? "IDC_CLIP_" : "IDC_MULTI_";
            // The first answer is Cancel, except in the cancel rows, where it is Append. For
            // "multi overwrite" this clicks IDC_MULTI_CANCEL, for "multi cancel" IDC_MULTI_APPEND.
            QTest::mouseClick(
                Button(dlg.get(), prefix + (result == kClipCancel ? "APPEND" : "CANCEL")),
                Qt::LeftButton);
            // If the first answer already equalled the expected one, a button that stores nothing
            // would pass the final comparison.
            QVERIFY(Choice(dlg.get()) != result);
            Open(dlg.get());
            QPushButton* b = Button(dlg.get(), button);
            QVERIFY(b);
            QTest::mouseClick(b, Qt::LeftButton);
        }
        QVERIFY(!dlg->isVisible());
        QCOMPARE(Choice(dlg.get()), result);
    }

    // The clipboard's own text stays as it is, whatever its script, and each cookie is
    // decoded by itself, as the window shows it.
    void appendKeepsTheClipboardsTextAsUnicode_data() {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QByteArray>("cookie");  // display bytes
        QTest::addColumn<QString>("shown");      // the cookie as the window shows it
        // These bytes are not valid UTF-8: 0xE9 would start a three-byte sequence, but a space
        // follows it. That is what sets this cookie apart from the UTF-8 one below.
        const QByteArray latin1("Caf\xe9 \x80 \x93quoted\x94");  // Windows-1252
        const QString latin1Shown = QString::fromUtf8("Café € “quoted”");
        // The literal is split in front of the "e" because a hex escape takes in every hex digit
        // that follows: "\x9fe" would be read as one escape instead of the byte 0x9F and a letter.
        const QByteArray utf8(
            "Gr\xc3\xbc\xc3\x9f"
            "e \xe2\x98\x95");  // "Grüße ☕"
        const QString utf8Shown = QString::fromUtf8("Grüße ☕");
        const struct {
            const char* name;
            const char* text;
        } clipboards[] = {
            {"Greek", "Καλημέρα κόσμε\r\n"},    {"Cyrillic", "Съешь же ещё этих мягких булок\r\n"},
            {"CJK", "吾輩は猫である。\r\n"},    {"Latin", "Déjà vu\r\n"},
            {"beyond the BMP", "Cookie 🍪\r\n"},
        };
        // Five clipboard texts times two cookie encodings make ten rows.
        for (const auto& c : clipboards) {
            QTest::newRow(qPrintable(QString(c.name) + " + Windows-1252 cookie"))
                << QString::fromUtf8(c.text) << latin1 << latin1Shown;
            QTest::newRow(qPrintable(QString(c.name) + " + UTF-8 cookie"))
                << QString::fromUtf8(c.text) << utf8 << utf8Shown;
        }
    }
    void appendKeepsTheClipboardsTextAsUnicode() {
        QFETCH(QString, existing);
        QFETCH(QByteArray, cookie);
        QFETCH(QString, shown);
        const std::string bytes = cookie.toStdString();
        // With false as the last argument this follows each cookie, the last one included. Nothing
        // is put between the clipboard's old text and the first cookie.
        const QString delimiter = "\n%%\n";
        QCOMPARE(
            ComposeClipboardUnicode(CopyCaller::MainWindow, kClipAppend, {bytes}, existing, false),
            existing + shown + delimiter);
        QCOMPARE(ComposeClipboardUnicode(CopyCaller::MainWindow, kClipOverwrite, {bytes}, existing,
                                         false),
                 shown + delimiter);
        // The search results' "append all": each hit is decoded on its own.
        const std::string other = "Caf\xe9";
        QCOMPARE(ComposeClipboardUnicode(CopyCaller::SearchResults, kClipAppendAll, {bytes, other},
                                         existing, false),
                 existing + shown + delimiter + QString::fromUtf8("Café") + delimiter);
        // What actually goes through the clipboard comes back the same.
        const QString text =
            ComposeClipboardUnicode(CopyCaller::MainWindow, kClipAppend, {bytes}, existing, false);
        QVERIFY(PutTextOnClipboard(text));
        QCOMPARE(ClipboardText(), text);
    }

    // A terminal or an editor shows a CR as ^M: the copied cookies have LF line ends, for
    // every caller and delimiter; only the text already on the clipboard is kept as it was.
    void copiedCookiesHaveLfLineEnds() {
        // The empty line in the middle checks that "\r\n\r\n" becomes two line feeds and is not
        // collapsed into one.
        const std::string cookie = "First line\r\nsecond line\r\n\r\nlast";
        const QString lf = "First line\nsecond line\n\nlast";
        // The expected texts show what the flag changes: with false the cookie is followed by
        // "\n%%\n", with true by a bare "\n", or by "\n--\n" for the search results.
        const struct {
            CopyCaller caller;
            std::uint8_t method;
            bool without;
            QString expected;
        } cases[] = {
            {CopyCaller::MainWindow, kClipOverwrite, false, lf + "\n%%\n"},
            {CopyCaller::MainWindow, kClipOverwrite, true, lf + "\n"},
            {CopyCaller::SearchDialog, kClipAppend, true, "old\r\n" + lf + "\n"},
            {CopyCaller::SearchResults, kClipOverwrite, true, lf + "\n--\n"},
            {CopyCaller::SearchResults, kClipAppendAll, false, "old\r\n" + lf + "\n%%\n" + lf + "\n%%\n"},
        };
        for (const auto& c : cases) {
            // The append-all case passes the cookie twice, so its expected text holds the cookie
            // and the delimiter two times.
            const std::vector<std::string> cookies =
                c.method == kClipAppendAll ? std::vector<std::string>{cookie, cookie}
                                           : std::vector<std::string>{cookie};
            // Every case gets "old\r\n" as the existing text. The overwrite cases must drop it,
            // and the append cases must keep its CR.
            const QString text = ComposeClipboardUnicode(c.caller, c.method, cookies, "old\r\n", c.without);
            QCOMPARE(text, c.expected);
            QVERIFY(PutTextOnClipboard(text));
            QCOMPARE(ClipboardText(), c.expected);
        }
    }

    // Only the first 64,000 characters of the clipboard's text are kept, and a character
    // made of two UTF-16 units is not cut in half.
    void appendKeepsTheFirst64000Characters() {
        const QString cookie = "C\n%%\n";
        // This letter takes two bytes in UTF-8, so a limit counted in bytes would keep 32,000 of
        // them instead of 64,000.
        const QString greek = QString(70000, QChar(0x03A9));
        QCOMPARE(ComposeClipboardUnicode(CopyCaller::MainWindow, kClipAppend, {"C"}, greek, false),
                 greek.left(64000) + cookie);
        // The emoji's two units sit at indexes 63999 and 64000, on either side of the limit.
        // Keeping 64,000 units would leave half a character, so the kept text ends one unit
        // earlier, at 63,999.
        const QString straddling = QString(63999, 'a') + QString::fromUtf8("🍪") + "b";
        QCOMPARE(
            ComposeClipboardUnicode(CopyCaller::MainWindow, kClipAppend, {"C"}, straddling, false),
            QString(63999, 'a') + cookie);
        // One letter fewer in front puts the emoji at indexes 63998 and 63999. It fits exactly,
        // and only the "b" is cut off.
        const QString whole = QString(63998, 'a') + QString::fromUtf8("🍪") + "b";
        QCOMPARE(ComposeClipboardUnicode(CopyCaller::MainWindow, kClipAppend, {"C"}, whole, false),
                 QString(63998, 'a') + QString::fromUtf8("🍪") + cookie);
    }

    // Escape and the close box cancel, also after an earlier answer of the same dialog.
    void escapeAndCloseBoxCancel_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("append");
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("method Escape") << "method"
                                       << "IDC_CLIP_APPEND" << false;
        QTest::newRow("method close box") << "method"
                                          << "IDC_CLIP_APPEND" << true;
        QTest::newRow("multi Escape") << "multi"
                                      << "IDC_MULTI_APPEND" << false;
        QTest::newRow("multi close box") << "multi"
                                         << "IDC_MULTI_APPEND" << true;
    }
    void escapeAndCloseBoxCancel() {
        QFETCH(QString, kind);
        QFETCH(QString, append);
        QFETCH(bool, closeBox);
        auto dlg = Make(kind);
        Open(dlg.get());
        // Leaves kClipAppend behind as the stored answer, so the cancel that follows has to
        // replace it; a dialog that merely closed would still report the append.
        QTest::mouseClick(Button(dlg.get(), append), Qt::LeftButton);
        QCOMPARE(Choice(dlg.get()), int(kClipAppend));

        Open(dlg.get());
        // QDialog answers both the close event and the Escape key with reject(), so both ways must
        // end in the same stored answer and the same result().
        if (closeBox)
            dlg->close();
        else
            QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(Choice(dlg.get()), int(kClipCancel));
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
    }
};

}  // namespace qp

// Supplies main(), which makes the application object and runs the slots. The .moc include is
// needed because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(qp::ClipboardDlgTest)
#include "ClipboardDlgTest.moc"
