// SPDX-License-Identifier: GPL-3.0-or-later
// The tray's own StatusNotifierItem and dbusmenu on a private session bus, as a panel's
// watcher and host see them over their own connection.
#include <QActionGroup>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QMenu>
#include <QProcess>
#include <QtTest>
#include <memory>

#include "res/Resources.h"
#include "tray/SystemTray.h"
#include "tray/sni/DBusMenuExporter.h"
#include "tray/sni/DBusTypes.h"
#include "tray/sni/StatusNotifierItem.h"

using namespace torvane;

namespace {

// Each test starts a dbus-daemon, plays the panel with a Watcher on one connection and runs the
// tray on another, all in one process and on one event loop. A Rig builds the tray; the Watcher
// collects the service name it registers, and calls to that name go through Ask, whose replies are
// decoded into properties, pixmaps and menu layouts. A Listener has to be connected before the
// change whose signals it counts. Two tests leave the tray out and export a SampleMenu straight
// through DBusMenuExporter. Nearly everything arrives asynchronously, so results are polled with
// the QTRY macros, while silence is checked after a short fixed wait.
const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

// A dbus-daemon of the test's own, ended with it.
class PrivateBus {
public:
    // The daemon stays in the foreground and prints its address as one line on standard output,
    // which is how the test learns where to connect. If no line comes within ten seconds the
    // address stays empty, and the connections made from it are not usable.
    PrivateBus() {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (m_daemon.waitForReadyRead(10000)) m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    // Connections are dropped before the daemon ends, so none of them sees its bus vanish. Qt
    // keeps connections by name for the whole process, and the next test's bus uses the same names
    // again: left in place, they would hand that test a connection to a dead daemon. Tests declare
    // the bus first so that everything using it is destroyed earlier.
    ~PrivateBus() {
        for (const QString& name : std::as_const(m_names))
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }
    // Each call opens a separate connection with its own unique bus name, since Qt would return
    // the existing one for a repeated name. The number is the list's size before the append, so
    // the first is "test connection 0" and the second "test connection 1".
    QDBusConnection Connect() {
        m_names << QStringLiteral("test connection %1").arg(m_names.size());
        return QDBusConnection::connectToBus(m_address, m_names.last());
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

// A panel's StatusNotifierWatcher on a connection of its own: it keeps what registers.
class Watcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ HostRegistered)

public:
    explicit Watcher(QDBusConnection connection) : bus(std::move(connection)) {}
    bool HostRegistered() const { return true; }
    // replace: takes the name from the watcher holding it, as a second panel does.
    bool Start(bool replace = false) {
        // The object is registered before the name is claimed, because an item may call as soon as
        // it sees the name owned. The name is always given up to a later claimant that asks to
        // replace; without replace, a start fails at once when another watcher holds the name,
        // instead of queueing for it.
        return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this, QDBusConnection::ExportAllSlots) &&
               bus.interface()
                       ->registerService(kWatcherName,
                                         replace ? QDBusConnectionInterface::ReplaceExistingService
                                                 : QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::AllowReplacement)
                       .value() == QDBusConnectionInterface::ServiceRegistered;
    }
    // Only the name is released. The object and the connection stay, so the items gathered so far
    // can still be checked afterwards.
    void Stop() { bus.interface()->unregisterService(kWatcherName); }

    QDBusConnection bus;
    // Service names in order of arrival, with repeats kept, so a size of 1 shows that an item did
    // not register twice.
    QStringList items;
    // Registrations refused before one is taken, as by a watcher that is not ready yet.
    int refuse = 0;

public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        if (refuse > 0) {
            --refuse;
            // The error takes the place of the normal empty reply, and the refused name is not
            // kept. With refuse at 2, the first two calls fail and the third is recorded.
            sendErrorReply(QDBusError::Failed, QStringLiteral("not ready"));
            return;
        }
        items << service;
    }
    void RegisterStatusNotifierHost(const QString&) {}
};

// The signals heard from one object.
class Listener : public QObject {
    Q_OBJECT
public:
    Listener(QDBusConnection bus, const QString& service, const QString& path, const QString& interface) {
        // One slot serves every signal because it takes the whole message, whatever arguments the
        // signal carries. The names of both the item's and the menu's interface are listed; those
        // the given interface does not send are just never heard.
        for (const char* name : {"NewStatus", "NewIcon", "NewToolTip", "LayoutUpdated", "ItemsPropertiesUpdated"})
            bus.connect(service, path, interface, QString::fromLatin1(name), this, SLOT(Heard(QDBusMessage)));
    }
    QList<QDBusMessage> heard;
    // Counts by signal name over everything heard since the list was last cleared.
    int Count(const QString& member) const {
        return static_cast<int>(
            std::count_if(heard.begin(), heard.end(), [&](const QDBusMessage& m) { return m.member() == member; }));
    }
public slots:
    void Heard(const QDBusMessage& message) { heard << message; }
};

// A call answered without holding the event loop the callee runs on.
QDBusMessage Ask(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                 const QString& method, const QVariantList& args = {}) {
    // A blocking call would stall here, since the callee needs this same thread's event loop to
    // answer. The call is sent asynchronously and the spy's wait runs the loop until the reply
    // comes or ten seconds pass. Without a reply, the returned message is not of type
    // ReplyMessage, which is what callers test for.
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(args);
    QDBusPendingCallWatcher pending(bus.asyncCall(call));
    QSignalSpy done(&pending, &QDBusPendingCallWatcher::finished);
    // A call that has already finished would not signal again, and waiting for it would use up the
    // whole timeout.
    if (!pending.isFinished()) done.wait(10000);
    return pending.reply();
}

QVariantMap AllProperties(const QDBusConnection& bus, const QString& service) {
    const QDBusMessage reply =
        Ask(bus, service, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("GetAll"), {kItemInterface});
    // A failed call gives an empty map, so the comparisons that follow fail on missing values.
    return reply.type() == QDBusMessage::ReplyMessage ? qdbus_cast<QVariantMap>(reply.arguments().value(0))
                                                      : QVariantMap{};
}

// "WxH" of each picture, and the 64-pixel one's pixel at (32, 12) as ARGB bytes.
QStringList Sizes(const IconPixmapList& pixmaps) {
    // A picture whose byte count does not match four bytes per pixel is left out, so bad data
    // shows up as a missing size when compared with kSizes.
    QStringList sizes;
    for (const IconPixmap& p : pixmaps)
        if (p.argb.size() == p.width * p.height * 4) sizes << QStringLiteral("%1x%2").arg(p.width).arg(p.height);
    return sizes;
}
// Rows are stored one after another, so pixel (32, 12) is number 12 * 64 + 32 = 800 and starts at
// byte 3200. Its four bytes become eight hex digits, alpha first: "ff2860c8" is alpha ff, red 28,
// green 60, blue c8. No 64-pixel picture gives an empty result.
QByteArray Pixel(const IconPixmapList& pixmaps) {
    for (const IconPixmap& p : pixmaps)
        if (p.width == 64) return p.argb.mid((12 * 64 + 32) * 4, 4).toHex();
    return {};
}
// Compared as a list, so the order of the pictures counts as well as their sizes.
const QStringList kSizes = {"16x16", "22x22", "24x24", "32x32", "48x48", "64x64"};

// Asks for the root item 0, with depth -1 for all levels and an empty name list for all
// properties. The reply is a revision number followed by the tree; only the tree is returned, and
// a reply of any other shape gives an empty layout.
MenuLayout Layout(const QDBusConnection& bus, const QString& service, const QString& path) {
    const QDBusMessage reply =
        Ask(bus, service, path, kMenuInterface, QStringLiteral("GetLayout"), {0, -1, QStringList()});
    MenuLayout layout;
    if (reply.arguments().size() == 2) reply.arguments()[1].value<QDBusArgument>() >> layout;
    return layout;
}
QString Label(const MenuLayout& item) {
    return item.properties.value(QStringLiteral("type")).toString() == QLatin1String("separator")
               ? QStringLiteral("-")
               : item.properties.value(QStringLiteral("label")).toString();
}
// Direct children only; a submenu's entries are read by passing that child's own layout.
QStringList Labels(const MenuLayout& layout) {
    QStringList labels;
    for (const MenuLayout& child : layout.children)
        labels << Label(child);
    return labels;
}

// A menu with a toggle, a submenu of choices, a disabled and a hidden item.
struct SampleMenu {
    // The tests address the items by position, so the order matters: 0 the toggle, 1 the
    // separator, 2 Mutes, 3 Off, 4 Hidden. The toggle comes first because its member initializer
    // adds it before this body runs.
    SampleMenu() {
        pause->setCheckable(true);
        menu.addSeparator();
        mutes = menu.addMenu(QStringLiteral("Mutes"));
        for (const char* text : {"One", "Two"})
            group.addAction(mutes->addAction(QString::fromLatin1(text)))->setCheckable(true);
        off = menu.addAction(QStringLiteral("Off"));
        off->setEnabled(false);
        menu.addAction(QStringLiteral("Hidden"))->setVisible(false);
    }
    // Must stay above pause and group, whose initializers use it. Being declared first it is also
    // destroyed last, so the group is gone before its parent menu is.
    QMenu menu;
    QAction* pause = menu.addAction(QStringLiteral("&Pause notices && more_x"));
    // An action group is exclusive by default, which is why its checkable actions are expected as
    // "radio" and the lone toggle as "checkmark".
    QActionGroup group{&menu};
    QMenu* mutes = nullptr;
    QAction* off = nullptr;
};

// The program's tray as DesktopRun wires it: host changes reach the tray.
struct Rig {
    // The callbacks only note their names in ran, so a test can compare which actions ran and in
    // what order. They hold this, so a Rig has to stay where it was built.
    Rig(Language lang, QDBusConnection connection, const std::string& tooltip = "tip")
        : language(lang),
          bus(connection),
          tray(language,
               {.about = [this] { ran << "about"; },
                .showWindow = [this] { ran << "show"; },
                .history = [this] { ran << "history"; },
                .exit = [this] { ran << "exit"; },
                .recall = [this] { ran << "recall"; }},
               connection),
          host(connection, [this] { tray.OnHost(host.Current()); }) {
        host.OnWatcherRestarted([this] { tray.Reregister(); });
        tray.CreateTrayIcon(tooltip, TrayImage::Main);
        tray.SetDefaultMenuItem(2);
        // Passes on the host state as it stands now; the callback given to host covers the changes
        // after that.
        tray.OnHost(host.Current());
    }
    // Empty while the tray has no item, which lets a test poll for the item to appear.
    QString Service() const { return tray.Item() != nullptr ? tray.Item()->ServiceName() : QString(); }

    LanguageTable language;
    QDBusConnection bus;
    QStringList ran;
    SystemTray tray;
    // Declared after tray so that it is destroyed first and its callbacks cannot reach a tray that
    // is already gone.
    TrayHost host;
};

}  // namespace

class StatusNotifierItemTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this once, before the first test, so the resources and D-Bus types are in place
    // for all of them.
    void initTestCase() {
        InitTorvaneResources();
        RegisterTrayDBusTypes();
    }

    void registersWithEveryWatcherInAnyStartOrder_data() {
        QTest::addColumn<bool>("watcherFirst");
        QTest::addColumn<int>("refused");
        QTest::newRow("watcher before the item") << true << 0;
        QTest::newRow("watcher after the item") << false << 0;
        QTest::newRow("watcher after the item, not ready for two calls") << false << 2;
    }
    void registersWithEveryWatcherInAnyStartOrder() {
        QFETCH(bool, watcherFirst);
        QFETCH(int, refused);
        PrivateBus bus;
        Watcher first(bus.Connect());
        // Set before the watcher starts, so that the very first registration already meets the
        // refusal.
        first.refuse = refused;
        if (watcherFirst) QVERIFY(first.Start());
        Rig rig(Language::English, bus.Connect());
        // In the rows where the watcher comes later, the item must get its service name with no
        // watcher on the bus.
        QTRY_VERIFY(!rig.Service().isEmpty());
        QVERIFY(QRegularExpression(
                    QStringLiteral("^org\\.kde\\.StatusNotifierItem-%1-\\d+$").arg(QCoreApplication::applicationPid()))
                    .match(rig.Service())
                    .hasMatch());
        if (!watcherFirst) QVERIFY(first.Start());
        QTRY_COMPARE(first.items, QStringList{rig.Service()});
        // The name is held by the program's own connection.
        QCOMPARE(first.bus.interface()->serviceOwner(rig.Service()).value(), rig.bus.baseService());

        // The panel restarts: its watcher goes and a new one comes.
        first.Stop();
        Watcher restarted(bus.Connect());
        QVERIFY(restarted.Start());
        QTRY_COMPARE(restarted.items, QStringList{rig.Service()});
        // A second panel takes the watcher's name over directly.
        Watcher second(bus.Connect());
        // The name passes straight from one owner to the next and is never free in between, so an
        // item that waited for it to disappear first would miss this change.
        QVERIFY(second.Start(true));
        QTRY_COMPARE(second.items, QStringList{rig.Service()});
        // The watchers that lost the name were not called again: each still holds its single
        // registration.
        QCOMPARE(first.items.size(), 1);
        QCOMPARE(restarted.items.size(), 1);
    }

    void propertiesMenuAndClicksReadOverTheBus_data() {
        QTest::addColumn<Language>("lang");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("English")
            << Language::English << "ZeravPro Alert\nlistening on 514"
            << QStringList{"About",        "-",          "Alert...", "History", "Pause notices for an hour",
                           "Muted alerts", "Unmute all", "-",        "Exit"};
        QTest::newRow("Chinese")
            << Language::Chinese << QString::fromUtf8("ZeravPro 警告\n<b>正在监听</b> 514")
            << QString::fromUtf8("关于,-,设定...,历史记录,暂停通知一小时,已静音的警报,全部取消静音,-,退出").split(',');
    }
    void propertiesMenuAndClicksReadOverTheBus() {
        QFETCH(Language, lang);
        QFETCH(QString, tooltip);
        QFETCH(QStringList, labels);
        PrivateBus bus;
        Watcher watcher(bus.Connect());
        QVERIFY(watcher.Start());
        Rig rig(lang, bus.Connect(), tooltip.toStdString());
        // Registration arrives through the event loop, so first() below is valid only once this
        // has passed.
        QTRY_COMPARE(watcher.items.size(), 1);
        const QString service = watcher.items.first();

        QVariantMap got = AllProperties(watcher.bus, service);
        QCOMPARE(got.value("Category").toString(), QString("ApplicationStatus"));
        QCOMPARE(got.value("Status").toString(), QString("Active"));
        QCOMPARE(got.value("ItemIsMenu").toBool(), false);
        QCOMPARE(got.value("Title").toString(), QString::fromStdString(rig.language.GetText("Main_Window_Title")));
        // The tooltip's text as given, markup and all: plain text.
        QCOMPARE(qdbus_cast<ItemToolTip>(got.value("ToolTip")).title, tooltip);
        const IconPixmapList icon = qdbus_cast<IconPixmapList>(got.value("IconPixmap"));
        QCOMPARE(Sizes(icon), kSizes);
        // ARGB in network byte order: the main icon's blue shield, opaque.
        QCOMPARE(Pixel(icon), QByteArray("ff2860c8"));
        QCOMPARE(Sizes(qdbus_cast<IconPixmapList>(got.value("AttentionIconPixmap"))), kSizes);
        QVERIFY(qdbus_cast<IconPixmapList>(got.value("OverlayIconPixmap")).isEmpty());

        // The menu the item names, in the language's texts; History chosen runs it.
        const QString menuPath = qdbus_cast<QDBusObjectPath>(got.value("Menu")).path();
        const MenuLayout layout = Layout(watcher.bus, service, menuPath);
        QCOMPARE(Labels(layout), labels);
        const QDBusMessage clicked =
            Ask(watcher.bus, service, menuPath, kMenuInterface, QStringLiteral("Event"),
                {layout.children[3].id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0U});
        QCOMPARE(clicked.type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(rig.ran, QStringList{"history"});

        // A new image and tooltip are announced and read back.
        Listener listener(watcher.bus, service, QStringLiteral("/StatusNotifierItem"), kItemInterface);
        rig.tray.ChangeIcon(TrayImage::Alert);
        rig.tray.ChangeTooltip("next");
        // Both counts must be exactly one: each change is announced by its own signal and not
        // repeated.
        QTRY_VERIFY(listener.Count("NewIcon") == 1 && listener.Count("NewToolTip") == 1);
        got = AllProperties(watcher.bus, service);
        QCOMPARE(Pixel(qdbus_cast<IconPixmapList>(got.value("IconPixmap"))), QByteArray("ffd03030"));
        QCOMPARE(qdbus_cast<ItemToolTip>(got.value("ToolTip")).title, QString("next"));
    }

    void attentionIsAskedAndWithdrawn() {
        PrivateBus bus;
        Watcher watcher(bus.Connect());
        QVERIFY(watcher.Start());
        Rig rig(Language::English, bus.Connect());
        QTRY_COMPARE(watcher.items.size(), 1);
        const QString service = watcher.items.first();
        Listener listener(watcher.bus, service, QStringLiteral("/StatusNotifierItem"), kItemInterface);
        const QVariantMap before = AllProperties(watcher.bus, service);
        QCOMPARE(Pixel(qdbus_cast<IconPixmapList>(before.value("AttentionIconPixmap"))), QByteArray("fffac81e"));

        struct Case {
            bool wanted;
            const char* status;
        };
        // The order matters: the item starts as Active, so attention has to be asked for before
        // withdrawing it changes anything.
        const Case cases[] = {{true, "NeedsAttention"}, {false, "Active"}};
        for (const Case& c : cases) {
            const QString row = QString::fromLatin1(c.status);
            rig.tray.SetAttention(c.wanted);
            QTRY_VERIFY2(!listener.heard.isEmpty() && listener.heard.last().member() == "NewStatus", qPrintable(row));
            QCOMPARE(listener.heard.last().arguments().value(0).toString(), row);
            QCOMPARE(AllProperties(watcher.bus, service).value("Status").toString(), row);
            // Without this, the next row could find the previous row's NewStatus and pass the wait
            // too early.
            listener.heard.clear();
        }
        // Asked twice, said once.
        rig.tray.SetAttention(false);
        // A signal that should not come cannot be polled for, so the loop runs for a moment to let
        // a stray one arrive.
        QTest::qWait(50);
        QCOMPARE(listener.Count("NewStatus"), 0);
    }

    void hostCallsOpenTheMenuRecallAndRunTheDefault() {
        PrivateBus bus;
        Watcher watcher(bus.Connect());
        QVERIFY(watcher.Start());
        Rig rig(Language::English, bus.Connect());
        QTRY_COMPARE(watcher.items.size(), 1);
        const QString service = watcher.items.first();
        // The two integers are the screen position a host sends along with a click; the menu is
        // looked for at this point below.
        const auto call = [&](const char* method) {
            return Ask(watcher.bus, service, QStringLiteral("/StatusNotifierItem"), kItemInterface,
                       QString::fromLatin1(method), {200, 150})
                .type();
        };
        // sway's bar has no dbusmenu: a right click there asks for the menu at the pointer.
        QCOMPARE(call("ContextMenu"), QDBusMessage::ReplyMessage);
        QTRY_VERIFY(rig.tray.Menu()->isVisible());
        QVERIFY(rig.tray.Menu()->geometry().contains(QPoint(200, 150)) ||
                rig.tray.Menu()->geometry().topLeft() == QPoint(200, 150));
        rig.tray.Menu()->hide();
        QCOMPARE(call("Activate"), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(rig.ran, QStringList{"recall"});
        QCOMPARE(call("SecondaryActivate"), QDBusMessage::ReplyMessage);
        // The list adds up over the calls, so this also shows that Activate ran its action only
        // once.
        QTRY_COMPARE(rig.ran, (QStringList{"recall", "show"}));
        // Scrolling is answered without an error but runs nothing, as the unchanged count below
        // shows.
        QCOMPARE(Ask(watcher.bus, service, QStringLiteral("/StatusNotifierItem"), kItemInterface,
                     QStringLiteral("Scroll"), {1, QStringLiteral("vertical")})
                     .type(),
                 QDBusMessage::ReplyMessage);
        QCOMPARE(rig.ran.size(), 2);
    }

    void exportedMenuFollowsItsItems() {
        PrivateBus bus;
        const QDBusConnection own = bus.Connect();
        const QDBusConnection host = bus.Connect();
        SampleMenu sample;
        QAction* pause = sample.pause;
        QMenu* mutes = sample.mutes;
        QAction* off = sample.off;
        DBusMenuExporter exporter(own, QStringLiteral("/MenuBar"), &sample.menu);
        QVERIFY(exporter.Exported());
        // The exporter's connection is addressed by its unique name, so no service name has to be
        // registered.
        const QString service = own.baseService();

        MenuLayout layout = Layout(host, service, QStringLiteral("/MenuBar"));
        // Qt marks a mnemonic with "&" and writes a literal one as "&&"; dbusmenu uses "_" and
        // "__". So "&Pause" becomes "_Pause", "&&" becomes "&", and the underscore in "more_x" is
        // doubled.
        QCOMPARE(Labels(layout), (QStringList{"_Pause notices & more__x", "-", "Mutes", "Off", "Hidden"}));
        struct Case {
            int child;
            const char* property;
            QVariant value;
        };
        // The last row expects an invalid QVariant, which is what value() gives for a missing key:
        // an item that is enabled does not carry the property at all.
        const Case cases[] = {
            {0, "toggle-type", "checkmark"}, {0, "toggle-state", 0}, {2, "children-display", "submenu"},
            {3, "enabled", false},           {4, "visible", false},  {0, "enabled", QVariant()},
        };
        for (const Case& c : cases)
            QVERIFY2(layout.children[c.child].properties.value(QString::fromLatin1(c.property)) == c.value, c.property);
        QCOMPARE(Labels(layout.children[2]), (QStringList{"One", "Two"}));
        QCOMPARE(layout.children[2].children[0].properties.value("toggle-type"), QVariant("radio"));

        // Changes are told to hosts: a property, then the layout.
        Listener listener(host, service, QStringLiteral("/MenuBar"), kMenuInterface);
        const QDBusMessage clicked =
            Ask(host, service, QStringLiteral("/MenuBar"), kMenuInterface, QStringLiteral("Event"),
                {layout.children[0].id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0U});
        QCOMPARE(clicked.type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY(pause->isChecked());
        QTRY_COMPARE(listener.Count("ItemsPropertiesUpdated"), 1);
        // Reading the last message relies on the property signal being the latest one heard, so a
        // layout signal after the click would make this fail. The first argument lists the changed
        // items, each with its id and new values.
        const auto updated = qdbus_cast<MenuItemPropertiesList>(listener.heard.last().arguments().value(0));
        QCOMPARE(updated.size(), 1);
        QCOMPARE(updated[0].id, layout.children[0].id);
        QCOMPARE(updated[0].properties.value("toggle-state"), QVariant(1));
        mutes->addAction(QStringLiteral("Three"));
        QTRY_COMPARE(listener.Count("LayoutUpdated"), 1);
        // Called directly because Layout() drops the first argument, the revision, which is
        // checked here to have moved past 1.
        const QDBusMessage again = Ask(host, service, QStringLiteral("/MenuBar"), kMenuInterface,
                                       QStringLiteral("GetLayout"), {0, -1, QStringList()});
        QVERIFY(again.arguments().value(0).toUInt() > 1);
        layout = Layout(host, service, QStringLiteral("/MenuBar"));
        QCOMPARE(Labels(layout.children[2]), (QStringList{"One", "Two", "Three"}));
        // A disabled item chosen does nothing; an unknown one is refused.
        int offRan = 0;
        // Counts how often the disabled action fires; it must still be 0 after the wait below has
        // given a late trigger time to run.
        QObject::connect(off, &QAction::triggered, [&] { ++offRan; });
        Ask(host, service, "/MenuBar", kMenuInterface, "Event",
            {layout.children[3].id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0U});
        const QDBusMessage unknown = Ask(host, service, "/MenuBar", kMenuInterface, "Event",
                                         {9999, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0U});
        QCOMPARE(unknown.type(), QDBusMessage::ErrorMessage);
        QTest::qWait(50);
        QCOMPARE(offRan, 0);
    }

    void layoutDepthNamesAndMenusThatChangeAsTheyOpen() {
        PrivateBus bus;
        const QDBusConnection own = bus.Connect();
        const QDBusConnection host = bus.Connect();
        SampleMenu sample;
        DBusMenuExporter exporter(own, QStringLiteral("/MenuBar"), &sample.menu);
        const QString service = own.baseService();
        const auto ask = [&](const char* method, const QVariantList& args) {
            return Ask(host, service, QStringLiteral("/MenuBar"), kMenuInterface, QString::fromLatin1(method), args);
        };
        // Ids are chosen by the exporter, so the submenu's is looked up by its position and not
        // assumed.
        const int mutesId = Layout(host, service, QStringLiteral("/MenuBar")).children[2].id;

        struct Case {
            const char* row;
            int parent, depth;
            QStringList names;
            int children, grandchildren;  // of the item asked for, and of its third child
            QStringList keys;             // of its first child
        };
        // Depth 0 gives no children, 1 gives the five entries without the submenu's own, and -1
        // gives everything, so Mutes shows its two. Keys are compared as a list and therefore
        // stand in alphabetical order; "enabled" and "visible" are absent because the first child
        // has their default values.
        const Case cases[] = {
            {"the item alone", 0, 0, {}, 0, 0, {}},
            {"one level", 0, 1, {}, 5, 0, {"label", "toggle-state", "toggle-type"}},
            {"all levels", 0, -1, {}, 5, 2, {"label", "toggle-state", "toggle-type"}},
            {"only the names asked", 0, -1, {"label"}, 5, 2, {"label"}},
            {"a submenu", mutesId, -1, {}, 2, 0, {"label", "toggle-state", "toggle-type"}},
        };
        for (const Case& c : cases) {
            const QDBusMessage reply = ask("GetLayout", {c.parent, c.depth, c.names});
            // Checked before the second argument is taken, since an error reply would not have
            // one.
            QVERIFY2(reply.arguments().size() == 2, c.row);
            MenuLayout layout;
            reply.arguments()[1].value<QDBusArgument>() >> layout;
            QVERIFY2(layout.id == c.parent && layout.children.size() == c.children, c.row);
            // With no children there is no first child whose keys could be read.
            if (c.children == 0) continue;
            QVERIFY2(QStringList(layout.children[0].properties.keys()) == c.keys, c.row);
            // Only the root has a third child here; the submenu row has two, so its grandchildren
            // figure goes unused.
            if (c.children > 2) QVERIFY2(layout.children[2].children.size() == c.grandchildren, c.row);
        }
        QCOMPARE(ask("GetLayout", {9999, -1, QStringList()}).type(), QDBusMessage::ErrorMessage);
        // The value comes back as a D-Bus variant and has to be unwrapped before it can be
        // compared.
        QCOMPARE(
            ask("GetProperty", {mutesId, QStringLiteral("label")}).arguments().value(0).value<QDBusVariant>().variant(),
            QVariant("Mutes"));
        QCOMPARE(ask("GetProperty", {mutesId, QStringLiteral("no-such")}).type(), QDBusMessage::ErrorMessage);

        // A submenu that fills itself as it opens asks the host to read it again, once.
        QObject::connect(sample.mutes, &QMenu::aboutToShow, sample.mutes, [&sample] {
            // The limit makes the handler act once: the first opening raises two entries to three
            // and is answered true, the second finds three and is answered false.
            if (sample.mutes->actions().size() < 3) sample.mutes->addAction(QStringLiteral("Three"));
        });
        QCOMPARE(ask("AboutToShow", {mutesId}).arguments().value(0).toBool(), true);
        QCOMPARE(ask("AboutToShow", {mutesId}).arguments().value(0).toBool(), false);
        // One known and one unknown id in the same call: the group does not fail as a whole, and
        // the second list in the reply names just the unknown id.
        const QDBusMessage group = ask("AboutToShowGroup", {QVariant::fromValue(QList<int>{0, 9999})});
        QCOMPARE(qdbus_cast<QList<int>>(group.arguments().value(1)), QList<int>{9999});
    }
};

// Provides main() with the application object that the menus need. The moc output is included
// after it because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(StatusNotifierItemTest)
#include "StatusNotifierItemTest.moc"
