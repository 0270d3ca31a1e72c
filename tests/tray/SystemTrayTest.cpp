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
        QCOMPARE(actions.size(), 6);
        QVERIFY(actions[1]->isSeparator());
        QVERIFY(actions[4]->isSeparator());
        const char* keys[] = {"MENU_About", nullptr, "MENU_Alert", "MENU_History", nullptr, "MENU_Exit"};
        for (int i = 0; i < 6; ++i)
            if (keys[i] != nullptr) QCOMPARE(actions[i]->text(), QString::fromStdString(language.GetText(keys[i])));
        QCOMPARE(actions[2]->text(), QString::fromUtf8(lang == Language::Chinese ? "设定..." : "Alert..."));
        QVERIFY(actions[2]->font().bold());
        QVERIFY(!actions[0]->font().bold());
    }

    void clicksFollowTheirRules() {
        std::vector<std::string> commands;
        int recalls = 0;
        const LanguageTable language(Language::English);
        const auto record = [&commands](const char* name) { return [&commands, name] { commands.push_back(name); }; };
        SystemTray tray(language,
                        {.about = record("about"),
                         .showWindow = record("show"),
                         .history = record("history"),
                         .exit = record("exit"),
                         .recall = [&] { ++recalls; }},
                        NoBus());
        tray.CreateTrayIcon("tip", TrayImage::Main);
        tray.SetDefaultMenuItem(2);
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

        // Each item chosen in the menu (as a host's D-Bus event triggers it) does its own thing.
        for (int i : {0, 2, 3, 5})
            tray.Menu()->actions()[i]->trigger();
        QCOMPARE(commands, (std::vector<std::string>{"about", "show", "history", "exit"}));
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
