// SPDX-License-Identifier: GPL-3.0-or-later
#include <QMenu>
#include <QtTest>

#include "res/Resources.h"
#include "tray/CSystemTray.h"

using namespace torvane;

class SystemTrayTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InitTorvaneResources(); }

    void menusCarryTheirItemsWithTheDefaultInBold_data() {
        QTest::addColumn<int>("menuId");
        QTest::newRow("English") << kMenuEnglish;
        QTest::newRow("Chinese") << kMenuChinese;
    }
    void menusCarryTheirItemsWithTheDefaultInBold() {
        QFETCH(int, menuId);
        const LanguageTable language(menuId == kMenuChinese ? kChineseResource : kEnglishResource);
        CSystemTray tray(language, {});
        tray.CreateTrayIcon("ZeravPro Alert Notice Setting", kIconMain, menuId);
        tray.SetDefaultMenuItem(2, 1);
        // The menu handed to the icon, as hosts read it.
        const auto actions = tray.Menu()->actions();
        QCOMPARE(actions.size(), 6);
        QVERIFY(actions[1]->isSeparator());
        QVERIFY(actions[4]->isSeparator());
        const std::vector<int> ids{kCmdAbout, 0, kCmdAlert, kCmdHistory, 0, kCmdExit};
        for (int i = 0; i < 6; ++i)
            if (ids[static_cast<std::size_t>(i)] != 0)
                QCOMPARE(actions[i]->data().toInt(), ids[static_cast<std::size_t>(i)]);
        QCOMPARE(actions[2]->text(), QString::fromUtf8(menuId == kMenuChinese ? "设定..." : "Alert..."));
        QVERIFY(actions[2]->font().bold());
        QVERIFY(!actions[0]->font().bold());
    }

    void clicksFollowTheirRules() {
        std::vector<int> commands;
        int recalls = 0;
        const LanguageTable language(kEnglishResource);
        CSystemTray tray(language, {.command = [&](int c) { commands.push_back(c); }, .recall = [&] { ++recalls; }});
        tray.CreateTrayIcon("tip", kIconMain, kMenuEnglish);
        tray.SetDefaultMenuItem(2, 1);
        // No icon until a tray host is there; what changed meanwhile is carried over.
        QVERIFY(tray.Icon() == nullptr);
        tray.ChangeTooltip("later tip");
        tray.OnHost(TrayHost::Kind::None);
        QVERIFY(tray.Icon() == nullptr);
        tray.OnHost(TrayHost::Kind::StatusNotifier);
        QVERIFY(tray.Icon() != nullptr);
        QCOMPARE(tray.Icon()->toolTip(), QString("later tip"));
        QCOMPARE(tray.Icon()->contextMenu(), tray.Menu());
        // Made for a StatusNotifierWatcher, it is shown only while one serves.
        QVERIFY(tray.ShownBy(TrayHost::Kind::StatusNotifier));
        QVERIFY(!tray.ShownBy(TrayHost::Kind::XEmbed));

        // An item chosen in the menu (as a host's D-Bus event triggers it) reaches the window.
        tray.Menu()->actions()[3]->trigger();
        QCOMPARE(commands, std::vector<int>{kCmdHistory});
        commands.clear();

        // A double click arrives as a left click first: recall, then the default command.
        tray.OnActivated(QSystemTrayIcon::Trigger);
        tray.OnActivated(QSystemTrayIcon::DoubleClick);
        QCOMPARE(recalls, 1);
        QCOMPARE(commands, std::vector<int>{kCmdAlert});
        QCOMPARE(tray.AnimateToTray(), 0);
        QCOMPARE(tray.ChangeIcon(kIconBlock), 1);
    }
};

QTEST_MAIN(SystemTrayTest)
#include "SystemTrayTest.moc"
