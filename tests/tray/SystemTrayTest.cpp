// SPDX-License-Identifier: GPL-3.0-or-later
#include <QMenu>
#include <QtTest>

#include "res/Resources.h"
#include "lib/ShownToolTip.h"
#include "tray/SystemTray.h"

using namespace torvane;

class SystemTrayTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InitTorvaneResources(); }

    void menusCarryTheirItemsWithTheDefaultInBold_data() {
        QTest::addColumn<Language>("lang");
        QTest::newRow("English") << Language::English;
        QTest::newRow("Chinese") << Language::Chinese;
    }
    void menusCarryTheirItemsWithTheDefaultInBold() {
        QFETCH(Language, lang);
        const LanguageTable language(lang);
        SystemTray tray(language, {});
        tray.CreateTrayIcon("ZeravPro Alert Notice Setting", TrayImage::Main);
        tray.SetDefaultMenuItem(2);
        // The menu handed to the icon, as hosts read it.
        const auto actions = tray.Menu()->actions();
        QCOMPARE(actions.size(), 7);
        QVERIFY(actions[1]->isSeparator());
        QVERIFY(actions[5]->isSeparator());
        const char* keys[] = {"MENU_About", nullptr, "MENU_Alert", "MENU_History", "MENU_Pause", nullptr, "MENU_Exit"};
        for (int i = 0; i < 7; ++i)
            if (keys[i] != nullptr) QCOMPARE(actions[i]->text(), QString::fromStdString(language.GetText(keys[i])));
        QCOMPARE(actions[2]->text(), QString::fromUtf8(lang == Language::Chinese ? "设定..." : "Alert..."));
        QVERIFY(actions[2]->font().bold());
        QVERIFY(!actions[0]->font().bold());
    }

    void clicksFollowTheirRules() {
        std::vector<std::string> commands;
        int recalls = 0;
        bool paused = false;
        const LanguageTable language(Language::English);
        const auto record = [&commands](const char* name) { return [&commands, name] { commands.push_back(name); }; };
        SystemTray tray(language, {.about = record("about"),
                                   .showWindow = record("show"),
                                   .history = record("history"),
                                   .exit = record("exit"),
                                   .recall = [&] { ++recalls; },
                                   .pause =
                                       [&] {
                                           paused = !paused;
                                           commands.push_back("pause");
                                       },
                                   .paused = [&] { return paused; }});
        tray.CreateTrayIcon("tip", TrayImage::Main);
        tray.SetDefaultMenuItem(2);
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

        // Each item chosen in the menu (as a host's D-Bus event triggers it) does its own thing.
        for (int i : {0, 2, 3, 4, 6})
            tray.Menu()->actions()[i]->trigger();
        QCOMPARE(commands, (std::vector<std::string>{"about", "show", "history", "pause", "exit"}));
        commands.clear();
        // The pause item offers to resume while notices are paused, and to pause again after.
        QAction* pause = tray.Menu()->actions()[4];
        tray.RefreshLabels();
        QCOMPARE(pause->text(), QString("Resume notices"));
        pause->trigger();
        tray.RefreshLabels();
        QCOMPARE(pause->text(), QString("Pause notices for an hour"));
        commands.clear();

        // A double click arrives as a left click first: recall, then the default command.
        tray.OnActivated(QSystemTrayIcon::Trigger);
        tray.OnActivated(QSystemTrayIcon::DoubleClick);
        QCOMPARE(recalls, 1);
        QCOMPARE(commands, std::vector<std::string>{"show"});
        QVERIFY(tray.ChangeIcon(TrayImage::Block));
    }

    void embeddedTooltipShowsMarkupAsText() {
        const LanguageTable language(Language::English);
        SystemTray tray(language, {});
        tray.CreateTrayIcon("tip", TrayImage::Main);
        tray.OnHost(TrayHost::Kind::XEmbed);
        QVERIFY(tray.Icon() != nullptr);
        for (const char* tip : {"<img src=\"/etc/passwd\"> <h1>x</h1>\nNotice", "a &amp; b", "plain"}) {
            QVERIFY(tray.ChangeTooltip(tip));
            QCOMPARE(test::ShownToolTip(tray.Icon()->toolTip()).replace(QChar(0x2028), '\n'), QString(tip));
        }
    }
};

QTEST_MAIN(SystemTrayTest)
#include "SystemTrayTest.moc"
