// SPDX-License-Identifier: GPL-3.0-or-later
#include <QMenu>
#include <QtTest>

#include "res/Resources.h"
#include "lib/ShownToolTip.h"
#include "tray/SystemTray.h"

using namespace torvane;

namespace {

// No bus: the tray makes no item, only the embedded icon.
QDBusConnection NoBus() {
    return QDBusConnection(QStringLiteral("no bus"));
}

}  // namespace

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
        SystemTray tray(language, {}, NoBus());
        tray.CreateTrayIcon("ZeravPro Alert Notice Setting", TrayImage::Main);
        tray.SetDefaultMenuItem(2);
        // The menu handed to the icon, as hosts read it.
        const auto actions = tray.Menu()->actions();
        QCOMPARE(actions.size(), 9);
        QVERIFY(actions[1]->isSeparator());
        QVERIFY(actions[7]->isSeparator());
        const char* keys[] = {"MENU_About", nullptr,          "MENU_Alert", "MENU_History", "MENU_Pause",
                              "MENU_Mutes", "MENU_UnmuteAll", nullptr,      "MENU_Exit"};
        for (int i = 0; i < 9; ++i)
            if (keys[i] != nullptr) QCOMPARE(actions[i]->text(), QString::fromStdString(language.GetText(keys[i])));
        QCOMPARE(actions[2]->text(), QString::fromUtf8(lang == Language::Chinese ? "设定..." : "Alert..."));
        QVERIFY(actions[2]->font().bold());
        QVERIFY(!actions[0]->font().bold());
    }

    // Qt's icon is made only for an XEmbed tray, with what changed before it came.
    void embeddedIconOnlyForAnXEmbedTray() {
        const LanguageTable language(Language::English);
        SystemTray tray(language, {}, NoBus());
        tray.CreateTrayIcon("tip", TrayImage::Main);
        // No icon until a tray host is there; what changed meanwhile is carried over.
        QVERIFY(tray.Icon() == nullptr);
        tray.ChangeTooltip("later tip");
        tray.OnHost(TrayHost::Kind::None);
        QVERIFY(tray.Icon() == nullptr);
        // Qt's icon only for an XEmbed tray; a watcher (our own item's host) takes it away.
        tray.OnHost(TrayHost::Kind::StatusNotifier);
        QVERIFY(tray.Icon() == nullptr);
        tray.OnHost(TrayHost::Kind::XEmbed);
        QVERIFY(tray.Icon() != nullptr);
        QCOMPARE(test::ShownToolTip(tray.Icon()->toolTip()), QString("later tip"));
        QCOMPARE(tray.Icon()->contextMenu(), tray.Menu());
        QVERIFY(tray.ShownBy(TrayHost::Kind::XEmbed));
        // Without a bus there is no item a watcher could show.
        QVERIFY(!tray.ShownBy(TrayHost::Kind::StatusNotifier));
        tray.OnHost(TrayHost::Kind::StatusNotifier);
        QVERIFY(tray.Icon() == nullptr);
    }

    void clicksFollowTheirRules() {
        std::vector<std::string> commands;
        int recalls = 0;
        bool paused = false;
        const LanguageTable language(Language::English);
        const auto record = [&commands](const char* name) { return [&commands, name] { commands.push_back(name); }; };
        SystemTray tray(language,
                        {.about = record("about"),
                         .showWindow = record("show"),
                         .history = record("history"),
                         .exit = record("exit"),
                         .recall = [&] { ++recalls; },
                         .unmuteAll = record("unmute all"),
                         .mutes = [] { return std::vector<std::string>{"Slammer"}; },
                         .pause =
                             [&] {
                                 paused = !paused;
                                 commands.push_back("pause");
                             },
                         .paused = [&] { return paused; }},
                        NoBus());
        tray.CreateTrayIcon("tip", TrayImage::Main);
        tray.SetDefaultMenuItem(2);

        // Each item chosen in the menu (as a host's D-Bus event triggers it) does its own thing.
        for (int i : {0, 2, 3, 4, 6, 8})
            tray.Menu()->actions()[i]->trigger();
        QCOMPARE(commands, (std::vector<std::string>{"about", "show", "history", "pause", "unmute all", "exit"}));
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

    // The submenu lists the mutes in force as lines to read, "Unmute all" is offered only
    // while there are any, and the lines run nothing when chosen.
    void mutesSubmenuFollowsTheMutes() {
        const LanguageTable language(Language::English);
        std::vector<std::string> mutes;
        int unmuted = 0, other = 0;
        const auto count = [&other] { ++other; };
        SystemTray tray(language,
                        {.about = count,
                         .showWindow = count,
                         .history = count,
                         .exit = count,
                         .recall = count,
                         .unmuteAll = [&] { ++unmuted; },
                         .mutes = [&mutes] { return mutes; }},
                        NoBus());
        tray.CreateTrayIcon("tip", TrayImage::Main);
        auto* list = tray.Menu()->findChild<QMenu*>("trayMutes");
        QVERIFY(list != nullptr);
        QAction* unmuteAll = tray.Menu()->actions()[6];
        struct Case {
            std::vector<std::string> mutes;
            QStringList lines;
        } cases[] = {
            {{}, {"None"}},
            {{"Slammer from 203.0.113.5 until 15:02", "Nimda from 10.0.0.9 until 15:03"},
             {"Slammer from 203.0.113.5 until 15:02", "Nimda from 10.0.0.9 until 15:03"}},
            {{}, {"None"}},
        };
        for (const Case& c : cases) {
            mutes = c.mutes;
            tray.RefreshMutes();
            QStringList lines;
            for (QAction* line : list->actions()) {
                lines << line->text();
                QVERIFY(!line->isEnabled());
                line->trigger();
            }
            QCOMPARE(lines, c.lines);
            QCOMPARE(unmuteAll->isEnabled(), !c.mutes.empty());
        }
        QCOMPARE(other, 0);
        unmuteAll->setEnabled(true);
        unmuteAll->trigger();
        QCOMPARE(unmuted, 1);
    }

    // Attention is remembered; meanwhile the icon keeps the alert image in place of the main one.
    void attentionKeepsTheAlertImage() {
        const LanguageTable language(Language::English);
        SystemTray tray(language, {}, NoBus());
        tray.CreateTrayIcon("tip", TrayImage::Main);
        tray.OnHost(TrayHost::Kind::XEmbed);
        const auto shown = [&tray] { return tray.Icon()->icon().pixmap(22, 22).toImage(); };
        const QImage main = ResourceIcon(TrayImage::Main).pixmap(22, 22).toImage();
        const QImage alert = ResourceIcon(TrayImage::Alert).pixmap(22, 22).toImage();
        QVERIFY(main != alert);
        QCOMPARE(shown(), main);
        tray.SetAttention(true);
        QVERIFY(tray.Attention());
        QCOMPARE(shown(), alert);
        tray.ChangeIcon(TrayImage::Block);
        QCOMPARE(shown(), ResourceIcon(TrayImage::Block).pixmap(22, 22).toImage());
        tray.ChangeIcon(TrayImage::Main);
        QCOMPARE(shown(), alert);
        tray.SetAttention(false);
        QVERIFY(!tray.Attention());
        QCOMPARE(shown(), main);
    }

    void embeddedTooltipShowsMarkupAsText() {
        const LanguageTable language(Language::English);
        SystemTray tray(language, {}, NoBus());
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
