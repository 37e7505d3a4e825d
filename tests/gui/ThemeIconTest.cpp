// SPDX-License-Identifier: MIT
// The windows and the tray take the icon theme's picture of the installed program, and the
// built-in one where the theme has none.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "gui/controls/Pictures.h"
#include "res/resource.h"
#include "tests/support/TestSupport.h"

namespace qp {

class ThemeIconTest : public QObject {
    Q_OBJECT
private slots:
    void themeFirstThenTheBuiltInPicture() {
        test::TempDir dir;
        const QString themes = QString::fromStdString(dir.path()) + "/icons";
        QIcon::setThemeSearchPaths({themes});
        QIcon::setThemeName("hicolor");
        QIcon::setFallbackThemeName("hicolor");

        // No theme icon: the program's own picture, at its own sizes.
        const QIcon builtIn = ThemedProgramIcon(res::IDI_PROGRAM);
        QVERIFY(!builtIn.isNull());
        QVERIFY(builtIn.name().isEmpty());
        QCOMPARE(builtIn.pixmap(48).toImage().convertToFormat(QImage::Format_ARGB32),
                 ProgramIcon(res::IDI_PROGRAM).pixmap(48).toImage().convertToFormat(QImage::Format_ARGB32));

        // The installed program's theme icon, in plain red so it cannot be the built-in one.
        const QString folder = themes + "/hicolor/48x48/apps";
        QVERIFY(QDir().mkpath(folder));
        QFile index(themes + "/hicolor/index.theme");
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
                    "[48x48/apps]\nSize=48\nType=Fixed\n");
        index.close();
        QImage red(48, 48, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(folder + "/" + kThemeIconName + ".png"));
        QIcon::setThemeSearchPaths({themes});  // look again

        for (int id : {res::IDI_PROGRAM, res::IDI_TRAY}) {
            const QIcon themed = ThemedProgramIcon(id);
            QCOMPARE(themed.name(), QString::fromLatin1(kThemeIconName));
            QCOMPARE(themed.pixmap(48).toImage().pixelColor(24, 24), QColor(Qt::red));
        }
    }
};

}  // namespace qp

QTEST_MAIN(qp::ThemeIconTest)
#include "ThemeIconTest.moc"
