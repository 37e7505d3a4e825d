// SPDX-License-Identifier: MIT
// The Select Skin dialog on its own (listing, preselection, every way to end it) and the
// main window's three ways to a new skin: the tray menu, the configuration's reload request
// and the random skin at start-up, each painting the window at once.
#include <filesystem>
#include <memory>
#include <string>

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include "gui/config/ConfigDlg.h"
#include "gui/shell/MainDlg.h"
#include "core/skins/SkinLoader.h"
#include "gui/skins/SkinSelectDlg.h"
#include "tests/gui/support/MainWindowEnv.h"
#include "tests/gui/support/ModalSteps.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

using namespace guitest;
namespace stdfs = std::filesystem;

struct SkinsEnv {
    void Skins(std::initializer_list<const char*> names) const {
        for (const char* n : names)
            stdfs::create_directories(install.file(std::string("Skins/") + n));
    }
    test::TempDir install;
    test::ScriptedMessages messages;
};

QListWidget* List(QWidget* d) {
    return d->findChild<QListWidget*>("IDC_SKIN_LIST");
}

QStringList Entries(QWidget* d) {
    QStringList names;
    for (int i = 0; i < List(d)->count(); ++i) names << List(d)->item(i)->text();
    return names;
}

QString Selected(QWidget* d) {
    const auto items = List(d)->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}

void ClickButton(QWidget* d, const char* name) {
    d->findChild<QPushButton*>(name)->click();
}

// Runs the dialog over the skins of `env` from `current`, with `act` as the user; `answered`
// is false when the dialog did not end by the user's act (but by the deadline).
std::optional<std::string> Run(SkinsEnv& env, const std::string& current,
                               std::function<void(QWidget*)> act, bool* answered = nullptr) {
    ModalSteps steps({{"IDD_SKIN_SELECT", std::move(act)}}, 5000);
    auto chosen = SelectSkin(env.install.path(), env.messages, current, nullptr);
    if (answered) *answered = steps.AllDone() && steps.strays.isEmpty();
    return chosen;
}

// The colour of the main window's background at the top bar's right end.
QRgb Painted(CMainDlg& dlg) {
    const QImage image = dlg.grab().toImage();
    return image.pixel(image.width() - 40, 30);
}

}  // namespace

class SkinSelectDlgTest : public QObject {
    Q_OBJECT
private slots:
    // Folders only, sorted with case ignored; files and the dot entries are no skins.
    void listsTheSkinFoldersSorted() {
        SkinsEnv env;
        env.Skins({"walnut", "Blue", "BlueSky", "apple", "-Default-"});
        env.install.write("Skins/notes.txt", "not a skin");
        CSkinSelectDlg d(env.install.path(), env.messages);
        QCOMPARE(Entries(&d), QStringList({"-Default-", "apple", "Blue", "BlueSky", "walnut"}));
        QCOMPARE(d.windowTitle(), QString("Select Quiplark Skin"));
        QVERIFY(env.messages.shown.empty());
    }

    // The first entry that begins with the current name, case ignored.
    void preselectsByTheCurrentName_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("selected");
        QTest::newRow("blue") << "blue"
                              << "Blue";
        QTest::newRow("BlueS") << "BlueS"
                               << "BlueSky";
        QTest::newRow("exact") << "BlueSky"
                               << "BlueSky";
        QTest::newRow("gone") << "Zebra"
                              << "";
    }
    void preselectsByTheCurrentName() {
        QFETCH(QString, current);
        QFETCH(QString, selected);
        SkinsEnv env;
        env.Skins({"Blue", "BlueSky", "Alpha"});
        CSkinSelectDlg d(env.install.path(), env.messages);
        d.SetCurrentName(current.toStdString());
        QCOMPARE(Selected(&d), selected);
    }

    // OK, Escape, the close box and a double-click on the background choose; Cancel does not.
    void everyEndButCancelChooses_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("chosen");  // "" = cancelled
        QTest::newRow("OK at once") << "ok"
                                    << "Midnight";
        QTest::newRow("Escape") << "escape"
                                << "Walnut";
        QTest::newRow("close box") << "close"
                                   << "Walnut";
        QTest::newRow("background double-click") << "background"
                                                 << "Walnut";
        QTest::newRow("entry double-click") << "entry"
                                            << "Walnut";
        QTest::newRow("Cancel") << "cancel"
                                << "";
    }
    void everyEndButCancelChooses() {
        QFETCH(QString, how);
        QFETCH(QString, chosen);
        SkinsEnv env;
        env.Skins({"-Default-", "Midnight", "Walnut"});
        bool answered = false;
        const auto result = Run(
            env, "Midnight",
            [how](QWidget* d) {
                if (how != "ok") List(d)->setCurrentRow(2);
                if (how == "ok") ClickButton(d, "IDC_SKIN_OK");
                if (how == "escape") QTest::keyClick(d, Qt::Key_Escape);
                if (how == "close") d->close();
                if (how == "background")
                    QTest::mouseDClick(d, Qt::LeftButton, {},
                                       QPoint(d->width() - 5, d->height() - 5));
                if (how == "entry") {
                    QListWidget* list = List(d);
                    const QRect r = list->visualItemRect(list->item(2));
                    // As a person double-clicks: a click, then the second press as a double-click.
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
                    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
                }
                if (how == "cancel") ClickButton(d, "IDC_SKIN_CANCEL");
            },
            &answered);
        QVERIFY(answered);
        if (chosen.isEmpty()) {
            QVERIFY(!result);
        } else {
            QVERIFY(result);
            QCOMPARE(QString::fromStdString(*result), chosen);
        }
    }

    // With nothing selected, the entry at the top of the list is chosen.
    void noSelectionChoosesTheTopEntry() {
        SkinsEnv env;
        env.Skins({"Midnight", "Walnut"});
        const auto result = Run(env, "Zebra", [](QWidget* d) { ClickButton(d, "IDC_SKIN_OK"); });
        QVERIFY(result);
        QCOMPARE(*result, std::string("Midnight"));
    }

    // No Skins folder, or one without skins: told so, and the name stays as it was.
    void noSkinsKeepTheName() {
        {
            SkinsEnv env;
            const auto result =
                Run(env, "Midnight", [](QWidget* d) { ClickButton(d, "IDC_SKIN_OK"); });
            QCOMPARE(result, std::optional<std::string>("Midnight"));
            QVERIFY(env.messages.Saw("Could not find Skin folder... Panic!"));
            QVERIFY(env.messages.Saw("No skins..."));
        }
        {
            SkinsEnv env;
            stdfs::create_directories(env.install.file("Skins"));
            const auto result =
                Run(env, "Midnight", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
            QCOMPARE(result, std::optional<std::string>("Midnight"));
            QCOMPARE(env.messages.shown.size(), std::size_t(1));
            QCOMPARE(env.messages.shown[0].text, std::string("No skins..."));
        }
    }

    // The tray menu's Select Skin: the dialog, then the new skin painted and stored at once.
    void trayMenuSwitchesTheSkinAtOnce() {
        if (!StageReady()) QSKIP("QUIPLARK_STAGE does not hold a staged install folder");
        MainEnv env;
        stdfs::copy(fs::Join(Stage(), "Skins/Midnight"), env.install.file("Skins/Midnight"),
                    stdfs::copy_options::recursive);
        env.StoreSettings();
        auto dlg = env.Start();
        QVERIFY(dlg);
        const QRgb before = Painted(*dlg);
        QAction* entry =
            dlg->TrayMenu() ? dlg->TrayMenu()->findChild<QAction*>("ID_TRAY_SKIN") : nullptr;
        if (!entry) {
            dlg->ShowTrayMenu(
                QPoint(10, 10));  // no notification area offscreen: the menu is made on demand
            dlg->TrayMenu()->close();
            entry = dlg->TrayMenu()->findChild<QAction*>("ID_TRAY_SKIN");
        }
        QVERIFY(entry);
        {
            ModalSteps steps({{"IDD_SKIN_SELECT", [](QWidget* d) {
                                   QCOMPARE(Selected(d), QString("-Default-"));
                                   List(d)->setCurrentRow(1);
                                   ClickButton(d, "IDC_SKIN_OK");
                               }}});
            entry->trigger();
            QVERIFY(steps.AllDone());
        }
        QCOMPARE(QString::fromStdString(dlg->Skin()->name), QString("Midnight"));
        QCOMPARE(QString::fromStdString(env.engine.settings.CurrentSkinName.str()),
                 QString("Midnight"));
        QVERIFY(Painted(*dlg) != before);
        Settings stored;
        QVERIFY(LoadSettings(stored, env.store));
        QCOMPARE(QString::fromStdString(stored.CurrentSkinName.str()), QString("Midnight"));
        // Cancelled, nothing changes.
        {
            ModalSteps steps({{"IDD_SKIN_SELECT", [](QWidget* d) {
                                   List(d)->setCurrentRow(0);
                                   ClickButton(d, "IDC_SKIN_CANCEL");
                               }}});
            entry->trigger();
            QVERIFY(steps.AllDone());
        }
        QCOMPARE(QString::fromStdString(dlg->Skin()->name), QString("Midnight"));
        QVERIFY(env.scripted.messages.shown.empty());
    }

    // A skin folder without its picture, chosen in the configuration: the loader says so and
    // offers the dialog again. Cancelled there, the window keeps the skin it shows and its
    // name, and the program goes on (the configuration's changes are not lost).
    void brokenSkinFromTheConfigurationKeepsTheShownOne() {
        if (!StageReady()) QSKIP("QUIPLARK_STAGE does not hold a staged install folder");
        MainEnv env;
        stdfs::create_directories(env.install.file("Skins/Empty"));
        env.install.write("Skins/Empty/ColorA.txt", "MainBackground 1 2 3\n");
        env.StoreSettings();
        auto dlg = env.Start();
        QVERIFY(dlg);
        const QRgb before = Painted(*dlg);
        ModalSteps steps({
            {"IDD_CONFIG",
             [](QWidget* d) { d->findChild<QPushButton*>("IDC_SELECT_SKIN")->click(); }},
            {"IDD_SKIN_SELECT",
             [](QWidget* d) {
                 QListWidget* list = List(d);
                 list->setCurrentItem(list->findItems("Empty", Qt::MatchExactly).first());
                 ClickButton(d, "IDC_SKIN_OK");
             }},
            {"IDD_SKIN_SELECT",
             [](QWidget* d) {
                 QCOMPARE(Selected(d), QString("Empty"));  // offered again, at the skin that failed
                 ClickButton(d, "IDC_SKIN_CANCEL");
             }},
            {"IDD_CONFIG",
             [](QWidget* d) { d->findChild<QPushButton*>("IDC_CONFIG_CLOSE")->click(); }},
        });
        QTest::keyClick(dlg.get(), Qt::Key_C);
        QVERIFY(steps.AllDone());
        QVERIFY2(steps.strays.isEmpty(), qPrintable(steps.strays.join(", ")));
        const std::string picture = SkinPicturePath(env.install.path(), "Empty");
        QVERIFY(env.scripted.messages.Saw("Skin \"" + picture + "\" could not be opened."));
        QCOMPARE(QString::fromStdString(dlg->Skin()->name), QString("-Default-"));
        QCOMPARE(QString::fromStdString(env.engine.settings.CurrentSkinName.str()),
                 QString("-Default-"));
        QCOMPARE(Painted(*dlg), before);
        QVERIFY(dlg->isVisible());
    }

    // A stored skin whose folder is gone: told so at start-up, then the dialog; the skin
    // chosen there is shown and stored. Cancelled there, the program ends.
    void missingSkinAtStartUpOffersTheDialog() {
        if (!StageReady()) QSKIP("QUIPLARK_STAGE does not hold a staged install folder");
        {
            MainEnv env;
            env.StoreSettings([](Settings& s) { s.CurrentSkinName.set("Gone"); });
            ModalSteps steps({{"IDD_SKIN_SELECT",
                               [](QWidget* d) {
                                   QCOMPARE(Entries(d), QStringList({"-Default-"}));
                                   ClickButton(d, "IDC_SKIN_OK");
                               }}},
                             5000);
            auto dlg = env.Start();
            QVERIFY(dlg);
            QVERIFY(steps.AllDone());
            QVERIFY(env.scripted.messages.Saw("Skin \"" +
                                              SkinPicturePath(env.install.path(), "Gone") +
                                              "\" could not be opened."));
            QCOMPARE(dlg->Skin()->name, std::string("-Default-"));
            Settings stored;
            QVERIFY(LoadSettings(stored, env.store));
            QCOMPARE(stored.CurrentSkinName.str(), std::string("-Default-"));
        }
        {
            MainEnv env;
            env.StoreSettings([](Settings& s) { s.CurrentSkinName.set("Gone"); });
            ModalSteps steps(
                {{"IDD_SKIN_SELECT", [](QWidget* d) { ClickButton(d, "IDC_SKIN_CANCEL"); }}}, 5000);
            QVERIFY(!env.Start());
            QVERIFY(steps.AllDone());
        }
    }

    // A random skin at each start, chosen from the clock: two starts in the same second
    // draw the same skin; the pick replaces the stored name.
    void randomSkinAtStartUp() {
        if (!StageReady()) QSKIP("QUIPLARK_STAGE does not hold a staged install folder");
        std::string first;
        for (int run = 0; run < 2; ++run) {
            MainEnv env;
            for (const char* skin : {"Midnight", "Walnut"})
                stdfs::copy(fs::Join(Stage(), std::string("Skins/") + skin),
                            env.install.file(std::string("Skins/") + skin),
                            stdfs::copy_options::recursive);
            env.StoreSettings([](Settings& s) {
                s.RandomSkinAtStartup = 1;
                s.CurrentSkinName.set("Walnut");
            });
            env.scripted.clock.now = 1'700'000'123;
            auto dlg = env.Start();
            QVERIFY(dlg);
            Random r;
            const auto expected = PickRandomSkin(env.install.path(), r, env.scripted.clock.now);
            QVERIFY(expected);
            QCOMPARE(dlg->Skin()->name, *expected);
            QCOMPARE(env.engine.settings.CurrentSkinName.str(), *expected);
            if (run == 0) first = *expected;
            QCOMPARE(dlg->Skin()->name, first);
        }
    }
};

}  // namespace qp

QTEST_MAIN(qp::SkinSelectDlgTest)
#include "SkinSelectDlgTest.moc"
