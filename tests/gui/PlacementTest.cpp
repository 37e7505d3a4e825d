// SPDX-License-Identifier: MIT
// Where dialogs open: over their owner's middle or beside it, always on the work area.
#include "gui/controls/Placement.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include "gui/config/ConfigDlg.h"
#include "gui/controls/AboutDlg.h"
#include "gui/shell/MainDlg.h"
#include "tests/support/TestSupport.h"

namespace qp {

class PlacementTest : public QObject {
    Q_OBJECT
private slots:
    // A work area of 1280 by 770 below a 30-pixel panel, owners in its middle, at its edges
    // and hidden, dialogs smaller and larger than the area.
    void centredAndBeside_data() {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("centred");
        QTest::addColumn<QPoint>("beside");
        const QSize dlg(400, 300);
        QTest::newRow("owner in the middle")
            << QRect(540, 300, 200, 100) << dlg << QPoint(440, 200) << QPoint(440, 408);
        QTest::newRow("owner at the top left, under the panel")
            << QRect(0, 30, 200, 100) << dlg << QPoint(0, 30) << QPoint(0, 138);
        QTest::newRow("owner at the lower right: beside goes above")
            << QRect(1080, 700, 200, 100) << dlg << QPoint(880, 500) << QPoint(880, 392);
        QTest::newRow("owner taller than the room above and below")
            << QRect(100, 100, 300, 600) << dlg << QPoint(50, 250) << QPoint(50, 500);
        QTest::newRow("owner in the middle of a low area: the edge that covers less")
            << QRect(340, 330, 600, 100) << QSize(720, 365) << QPoint(280, 198)
            << QPoint(280, 435);
        QTest::newRow("owner partly off the area")
            << QRect(-150, 760, 200, 100) << dlg << QPoint(0, 500) << QPoint(0, 452);
        QTest::newRow("no owner to be seen")
            << QRect() << dlg << QPoint(440, 265) << QPoint(440, 265);
        QTest::newRow("dialog larger than the area")
            << QRect(540, 300, 200, 100) << QSize(1400, 900) << QPoint(0, 30) << QPoint(0, 30);
    }
    void centredAndBeside() {
        QFETCH(QRect, owner);
        QFETCH(QSize, size);
        QFETCH(QPoint, centred);
        QFETCH(QPoint, beside);
        const QRect area(0, 30, 1280, 770);
        QCOMPARE(CentredPlacement(owner, size, area), centred);
        QCOMPARE(BesidePlacement(owner, size, area), beside);
        for (const QPoint& at : {CentredPlacement(owner, size, area),
                                 BesidePlacement(owner, size, area)}) {
            QVERIFY(at.x() >= area.left() && at.y() >= area.top());
            if (size.width() <= area.width()) QVERIFY(at.x() + size.width() <= area.right() + 1);
            if (size.height() <= area.height())
                QVERIFY(at.y() + size.height() <= area.bottom() + 1);
        }
        // Beside never covers the owner where the area leaves room for it.
        const QRect placed(BesidePlacement(owner, size, area), size);
        if (!owner.isEmpty() && (owner.top() - 8 - size.height() >= area.top() ||
                                 owner.bottom() + 9 + size.height() <= area.bottom() + 1))
            QVERIFY(!placed.intersects(owner));
    }

    // The real dialogs: the configuration dialog opens beside a shown owner, so that a new
    // skin shows at once; the About dialog over its middle, and over the work area's middle
    // while the owner is hidden (opened from the tray).
    void dialogsOpenWhereTheyShould() {
        test::ScriptedSeam scripted;
        CCookieEngine engine(scripted.seam());
        QWidget owner;
        owner.setGeometry(300, 200, 240, 120);
        owner.show();
        const QRect area = owner.screen()->availableGeometry();
        {
            CConfigDlg config(engine, {}, &owner);
            QVERIFY(!QRect(config.pos(), config.size()).intersects(owner.frameGeometry()));
            QVERIFY(area.contains(QRect(config.pos(), config.size())));
        }
        {
            CAboutDlg about(engine, &owner);
            const QPoint middle = QRect(about.pos(), about.size()).center();
            QVERIFY(std::abs(middle.x() - owner.frameGeometry().center().x()) <= 2 ||
                    about.x() == area.left() || about.x() + about.width() == area.right() + 1);
        }
        owner.hide();
        {
            CAboutDlg about(engine, &owner);
            QVERIFY(std::abs(about.x() + about.width() / 2 - area.center().x()) <= 2);
        }
    }
};

}  // namespace qp

QTEST_MAIN(qp::PlacementTest)
#include "PlacementTest.moc"
