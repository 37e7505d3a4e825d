// SPDX-License-Identifier: MIT
#include "gui/controls/PopupText.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QtTest>

namespace qp {
namespace {

// Checks pop-up notices by calling Tick() by hand and reading back height, position and lifetime,
// so most steps need no waiting. Each tick stands for 20 ms and moves a notice 5 pixels, which is
// where the expected heights come from. OpenCount() is shared by the notices of the whole process
// and affects where the next one stands, so a test has to leave it at 0 for those after it. The
// last test covers the colour bands on their own, without a widget.
QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Steps a notice `n` times, as its timer would.
void Ticks(CPopupText* p, int n) {
    for (int i = 0; i < n; ++i) p->Tick();
}

}  // namespace

class PopupTextTest : public QObject {
    Q_OBJECT
private slots:
    void risesStaysAndFallsByTicks() {
        QPointer<CPopupText> p = new CPopupText(160, 150);
        // The second counts from the first tick and includes the rise: 1000 ms are 50 ticks, 30 to
        // rise and 20 to stand.
        p->SetDisplayTime(1);
        QVERIFY(!p->TimerRunning());  // nothing runs before it is shown
        p->Show();
        QVERIFY(p->TimerRunning());
        QCOMPARE(CPopupText::OpenCount(), 1);
        // Computed as y plus height because QRect::bottom() is one pixel less.
        QCOMPARE(p->Bottom(), WorkArea().y() + WorkArea().height());
        QCOMPARE(p->Right(), WorkArea().x() + WorkArea().width() - 10);
        QCOMPARE(p->VisibleHeight(), 0);

        Ticks(p, 29);
        QCOMPARE(p->VisibleHeight(), 145);
        p->Tick();  // 30 ticks, 600 ms: fully risen
        QCOMPARE(p->VisibleHeight(), 150);
        QVERIFY(p->isVisible());
        QCOMPARE(p->geometry(), QRect(p->Left(), p->Bottom() - 150, 160, 150));
        Ticks(p, 20);  // up to 1000 ms it stands
        QCOMPARE(p->VisibleHeight(), 150);
        QVERIFY(p->Rising());
        p->Tick();  // the 51st tick starts the fall
        QVERIFY(!p->Rising());
        // The tick that turns the notice round also lowers it: 150 - 5 = 145. After 28 more it is
        // at 5, and the 30th falling tick hides it.
        QCOMPARE(p->VisibleHeight(), 145);
        Ticks(p, 28);
        QCOMPARE(p->VisibleHeight(), 5);
        QVERIFY(p->isVisible());
        p->Tick();  // gone
        QVERIFY(!p->isVisible());
        QVERIFY(!p->TimerRunning());
        // Deletion needs the event loop, which QTRY_VERIFY runs; until then the object can still
        // be queried, as the two checks above do.
        QTRY_VERIFY(p.isNull());  // it deletes itself
        QCOMPARE(CPopupText::OpenCount(), 0);
    }

    void zeroDisplayTimeGoesAtTheFirstTickUnseen() {
        QPointer<CPopupText> p = new CPopupText(160, 100);
        p->SetDisplayTime(0);
        p->Show();
        p->Tick();
        QVERIFY(!p->isVisible());
        QVERIFY(!p->TimerRunning());
        QTRY_VERIFY(p.isNull());
        QCOMPARE(CPopupText::OpenCount(), 0);
    }

    void itsOwnTimerDrivesItToTheEnd() {
        QPointer<CPopupText> p = new CPopupText(160, 40);
        p->SetDisplayTime(0);
        p->SetText("brief");
        p->Show();
        // No Ticks() here, so the notice must finish by its own timer. The 10 seconds are only a
        // limit; the wait ends once the pointer is null.
        QTRY_VERIFY_WITH_TIMEOUT(p.isNull(), 10000);
        QCOMPARE(CPopupText::OpenCount(), 0);
    }

    void noticesStandSideBySideAndSlideOnTheirOwn() {
        QPointer<CPopupText> first = new CPopupText(160, 150);
        QPointer<CPopupText> second = new CPopupText(160, 100);
        first->SetDisplayTime(5);
        second->SetDisplayTime(5);
        first->Show();
        second->Show();
        QCOMPARE(CPopupText::OpenCount(), 2);
        // Right edges step left by 10 pixels per open notice: 10, 20, then 30 from the edge of the
        // work area.
        QCOMPARE(first->Right() - second->Right(), 10);
        QCOMPARE(second->Right() - second->Left(), 160);
        Ticks(first, 4);
        QCOMPARE(first->VisibleHeight(), 20);
        QCOMPARE(second->VisibleHeight(), 0);
        // A third one while two are open stands left of both.
        QPointer<CPopupText> third = new CPopupText(160, 100);
        third->Show();
        QCOMPARE(second->Right() - third->Right(), 10);
        // Deleting a notice that has not run its course must lower the open count too.
        delete first;
        delete second;
        delete third;
        QCOMPARE(CPopupText::OpenCount(), 0);
    }

    void neverTakesTheFocus() {
        QWidget window;
        auto* edit = new QLineEdit(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));

        QPointer<CPopupText> p = new CPopupText(160, 150);
        p->SetText("Time for a break");
        p->Show();
        Ticks(p, 30);
        QVERIFY(p->isVisible());
        // Runs the event loop so that a late focus or activation change would arrive before the
        // checks below.
        QTest::qWait(50);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
        QVERIFY(QApplication::activeWindow() != p.data());
        QVERIFY(!p->hasFocus());
        delete p;
    }

    // A card keeps the size asked for while its text fits; a longer one (a translation) makes
    // it taller, and a word too wide even in the smallest font makes it wider; it rises to
    // that size, every line within the margins.
    void cardGrowsToItsText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taller");
        QTest::addColumn<bool>("wider");
        QTest::newRow("fits") << "Thank you so much\nfor sending many happy\nemails to us!" << false
                              << false;
        QTest::newRow("longer") << "Vielen herzlichen Dank für die vielen fröhlichen E-Mails, "
                                   "die Sie uns geschickt haben!\nViel Spaß mit Quiplark, und "
                                   "lächeln Sie!\nBis zum nächsten Mal, und schreiben Sie uns "
                                   "wieder, wenn Ihnen ein Keks besonders gefallen hat!"
                                << true << false;
        QTest::newRow("one long word") << "Donaudampfschifffahrtsgesellschaftskapitänsmütze" << false
                                       << true;
    }
    void cardGrowsToItsText() {
        QFETCH(QString, text);
        QFETCH(bool, taller);
        QFETCH(bool, wider);
        QPointer<CPopupText> p = new CPopupText(160, 100);
        p->SetText(text);
        const QSize card = p->CardSize();
        QCOMPARE(card.height() > 100, taller);
        QCOMPARE(card.width() > 160, wider);
        QVERIFY(card.width() >= 160 && card.height() >= 100);
        const int room = card.width() - 2 * CPopupText::kTextMargin;
        const QFontMetrics metrics(NoticeFont(p->Text(), room));
        const QStringList lines = NoticeLines(p->Text(), metrics, room);
        for (const QString& line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= room, qPrintable(line));
        QVERIFY(static_cast<int>(lines.size()) * metrics.lineSpacing() <= card.height());
        p->Show();
        Ticks(p, (card.height() + CPopupText::kStepPixels - 1) / CPopupText::kStepPixels);
        QCOMPARE(p->Right() - p->Left(), card.width());
        QVERIFY(p->Rising());
        QCOMPARE(p->VisibleHeight(), card.height());
        delete p;
    }

    void textIsCentredInWhatShows() {
        for (int ticks : {30, 10}) {  // fully risen, and a third of the way up
            QPointer<CPopupText> p = new CPopupText(160, 150);
            p->SetText("Welcome!\r\nCentred\r\ntext");
            QCOMPARE(p->Text(), QString("Welcome!\nCentred\ntext"));
            p->Show();
            Ticks(p, ticks);
            const QImage shot = p->grab().toImage();
            // The widget is only as tall as its visible part: 150 pixels after 30 ticks, 50 after
            // 10.
            QCOMPARE(shot.height(), ticks * 5);
            // The text is the only dark ink on the light card.
            int left = shot.width(), right = -1, top = shot.height(), bottom = -1;
            for (int y = 2; y < shot.height() - 2; ++y)
                for (int x = 2; x < shot.width() - 2; ++x)
                    if (qGray(shot.pixel(x, y)) < 110) {
                        left = std::min(left, x), right = std::max(right, x);
                        top = std::min(top, y), bottom = std::max(bottom, y);
                    }
            // Must come before the centring checks: with no dark pixel the starting bounds give
            // (160 - 1) / 2 = 79 against 80, which would pass as centred.
            QVERIFY2(right >= 0, "no text drawn");
            QVERIFY(std::abs((left + right) / 2 - shot.width() / 2) <= 3);
            QVERIFY(std::abs((top + bottom) / 2 - shot.height() / 2) <= 4);
            delete p;
        }
    }

    // The program's three notices in their sizes: every line fits between the card's margins,
    // every word stays whole and in its place, the font is the application's or a pixel or
    // two smaller, and a line too long is broken into lines of even width, so the coffee
    // break's "Please -" never stands alone on a line.
    void noticeTextWrapsAtWordsInEvenLines_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        QTest::newRow("coffee break")
            << 160 << "Hi! It's me, Quiplark...\nWhy should you work so hard? Please - \nTake a break now!";
        QTest::newRow("welcome")
            << 160 << "Welcome! If you don't know\nwhat to click here, then\nplease click \"Continue\" !";
        QTest::newRow("thanks") << 160
                                << "Thank you so much\nfor sending many happy\nemails to us!\nEnjoy "
                                   "Quiplark and Smile!";
        QTest::newRow("narrow") << 90 << "Why should you work so hard? Please -";
    }
    void noticeTextWrapsAtWordsInEvenLines() {
        QFETCH(int, width);
        QFETCH(QString, text);
        const int room = width - 2 * CPopupText::kTextMargin;
        const QFont font = NoticeFont(text, room);
        const int full = QFontInfo(QApplication::font()).pixelSize();
        QVERIFY2(QFontInfo(font).pixelSize() >= full - 2,
                 qPrintable(QString::number(QFontInfo(font).pixelSize())));
        const QFontMetrics metrics(font);
        const QStringList lines = NoticeLines(text, metrics, room);
        QStringList words;
        for (const QString& line : text.split('\n')) words += line.split(' ', Qt::SkipEmptyParts);
        QCOMPARE(lines.join(' ').split(' ', Qt::SkipEmptyParts), words);
        int start = 0;
        for (const QString& line : text.split('\n')) {
            // The shown lines that this written line became.
            const qsizetype count = line.split(' ', Qt::SkipEmptyParts).size();
            QStringList parts;
            for (qsizetype taken = 0; taken < count; ++start) {
                parts << lines[start];
                taken += lines[start].split(' ', Qt::SkipEmptyParts).size();
            }
            int narrowest = room, widest = 0;
            for (const QString& part : parts) {
                QVERIFY2(metrics.horizontalAdvance(part) <= room, qPrintable(part));
                narrowest = std::min(narrowest, metrics.horizontalAdvance(part));
                widest = std::max(widest, metrics.horizontalAdvance(part));
                QVERIFY2(part != "Please -", qPrintable(lines.join('|')));
            }
            if (parts.size() > 1) QVERIFY2(narrowest * 2 >= widest, qPrintable(parts.join('|')));
        }
    }

    void gradientBandsFollowStopsSharesAndBudget() {
        const QColor lavender(200, 180, 240), white(255, 255, 255);
        const auto bands = GradientBands(160, {lavender, lavender, white}, {50, 50});
        // One plain band for the even half, 75 (the green difference) for the fade.
        QCOMPARE(bands.size(), std::size_t{76});
        QCOMPARE(bands.front().from, 0);
        QCOMPARE(bands.front().to, 80);
        QCOMPARE(bands.front().color, lavender);
        // The fade starts with its first stop's own colour, so this band repeats the plain one.
        QCOMPARE(bands[1].color, lavender);
        QCOMPARE(bands.back().to, 160);
        for (std::size_t i = 1; i < bands.size(); ++i) {
            QCOMPARE(bands[i].from, bands[i - 1].to);  // no gaps, no overlaps
            QVERIFY(bands[i].to > bands[i].from);
        }
        QVERIFY(bands.back().color.green() >= 250 && bands.back().color.red() >= 250);

        // Budget 0 sets no limit. Otherwise each of the two intervals gets half: 100 allows 50
        // bands, fewer than the 75 wanted, while 236 allows 118 and leaves the count at 76.
        struct Case {
            int length, budget;
            std::size_t want;
        } cases[] = {
            {40, 0, 1 + 20},    // the fade is only 20 pixels long
            {160, 100, 1 + 50}, // a palette's budget shared by the two intervals
            {160, 236, 76},     // a budget larger than needed changes nothing
            {1, 0, 1},          // the fade has no pixel left
        };
        for (const Case& c : cases)
            QCOMPARE(GradientBands(c.length, {lavender, lavender, white}, {50, 50}, c.budget).size(), c.want);
        // A single colour forms no interval, so there is no band at all, not one plain band.
        QVERIFY(GradientBands(100, {white}, {}).empty());
        QVERIFY(GradientBands(0, {white, lavender}, {100}).empty());
    }
};

}  // namespace qp

QTEST_MAIN(qp::PopupTextTest)
#include "PopupTextTest.moc"
