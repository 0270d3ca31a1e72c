// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <memory>

#include "engine/GateRig.h"
#include "notify/dbus/DBusNotifier.h"
#include "notify/NoticeComposer.h"
#include "notify/NoticeStyleChoice.h"
#include "fakes/FakeEventLoop.h"
#include "fakes/FakeSystem.h"
#include "fakes/RecordingNotifier.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// A notice of each kind, as the composer makes them.
AlertRecord Record(const char* category, const char* direction, const char* name) {
    AlertRecord r;
    r.category = category;
    r.direction = direction;
    r.name = name;
    r.action = "Block";
    r.severity = "H";
    return r;
}

}  // namespace

// DBusNotifier against a fake notification service of our own on a private session bus
// (a dbus-daemon this test starts), driven by the real notice composer on virtual time.
class DBusNotifierTest : public QObject {
    Q_OBJECT

private:
    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QProcess> m_service;
    QStringList m_lines;
    int m_connections = 0;

    QDBusConnection Connect() {
        return QDBusConnection::connectToBus(m_address, QStringLiteral("notifier-test-%1").arg(++m_connections));
    }
    bool StartService(const QString& capabilities) {
        m_lines.clear();
        m_service = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        m_service->setProcessEnvironment(env);
        m_service->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_service->start(QStringLiteral(FAKE_SERVICE), {capabilities});
        return WaitForLine(QStringLiteral("ready"));
    }
    void StopService() {
        if (!m_service) return;
        m_service->kill();
        m_service->waitForFinished(5000);
        m_service.reset();
    }
    // Waits until the service has printed a line that starts with prefix; returns it.
    bool WaitForLine(const QString& prefix, QString* found = nullptr) {
        QElapsedTimer timer;
        timer.start();
        int seen = 0;
        while (timer.elapsed() < 5000) {
            while (m_service->canReadLine())
                m_lines << QString::fromUtf8(m_service->readLine()).trimmed();
            for (int i = seen; i < m_lines.size(); ++i) {
                if (m_lines[i].startsWith(prefix)) {
                    if (found != nullptr) *found = m_lines[i];
                    m_lines.removeAt(i);
                    return true;
                }
            }
            seen = 0;
            m_service->waitForReadyRead(100);
            QCoreApplication::processEvents();
        }
        return false;
    }
    static QString Field(const QString& line, const QString& name) {
        const QString key = name + QLatin1Char('=');
        const qsizetype at = line.indexOf(QLatin1Char(' ') + key);
        if (at < 0) return QString();
        const qsizetype start = at + 1 + key.size();
        // Values run to the next " name=" of the known fields.
        static const QStringList kNames = {"id",      "replaces", "app",   "icon",  "summary",  "body",
                                           "actions", "urgency",  "image", "entry", "category", "expire"};
        qsizetype end = line.size();
        for (const QString& other : kNames) {
            const qsizetype next = line.indexOf(QLatin1Char(' ') + other + QLatin1Char('='), start);
            if (next >= 0 && next < end) end = next;
        }
        return line.mid(start, end - start);
    }

    struct Rig {
        explicit Rig(QDBusConnection bus)
            : notifier(bus,
                       {Language::English,
                        [](TrayImage icon) {
                            QImage image(48, 48, QImage::Format_ARGB32);
                            image.fill(icon == TrayImage::Alert ? Qt::red : Qt::gray);
                            return image;
                        },
                        [this] { ++clicks; }, [this] { return static_cast<qint64>(clock.MonotonicMs()); },
                        "net.torvane.Alert", "torvane-alert", "Show notice", 500},
                       popup) {
            clock.SetLocal({2009, 5, 14, 7, 41, 48});
        }
        LanguageTable language{Language::English};
        bool soundOn = true;
        int interval = 10;
        FakeClock clock;
        FakeEventLoop loop{clock};
        RecordingNotifier popup;
        RecordingTray tray;
        RecordingSound sound;
        DBusNotifier notifier;
        NoticeComposer composer{{language, soundOn, notifier, tray, sound}};
        GateRig lines{clock, loop, composer, interval};
        int clicks = 0;
    };

private slots:
    void initTestCase() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) QSKIP("dbus-daemon is not installed (Debian package dbus)");
        m_daemon.start(daemon, {"--session", "--nofork", "--print-address=1"});
        QVERIFY(m_daemon.waitForReadyRead(10000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());
    }
    void cleanupTestCase() {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    void cleanup() { StopService(); }

    void sendsTitleTextIconUrgencyAndHonoursMarkup_data() {
        QTest::addColumn<QString>("capabilities");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("actions");
        QTest::newRow("plain text service")
            << "body"
            << "The host has been attacked by \"Slammer\".\\nTorvane ZeravPro Router has blocked the attack."
            << "";
        QTest::newRow("markup and actions") << "body,body-markup,actions"
                                            << "The host has been attacked by <b>&quot;Slammer&quot;.</b>\\n<b>Torvane "
                                               "ZeravPro Router</b> has <b>blocked</b> the attack."
                                            << "default|Show notice";
    }
    void sendsTitleTextIconUrgencyAndHonoursMarkup() {
        QFETCH(QString, capabilities);
        QFETCH(QString, body);
        QFETCH(QString, actions);
        QVERIFY(StartService(capabilities));
        Rig rig(Connect());
        rig.lines.Alert(Record("ATK", "W2L", "Slammer"));
        QString line;
        QVERIFY(WaitForLine(QStringLiteral("Notify"), &line));
        QCOMPARE(Field(line, "app"), QString("torvane-alert"));
        QCOMPARE(Field(line, "icon"), QString("torvane-alert"));
        QCOMPARE(Field(line, "entry"), QString("net.torvane.Alert"));
        QCOMPARE(Field(line, "category"), QString("network"));
        QCOMPARE(Field(line, "replaces"), QString("0"));
        QCOMPARE(Field(line, "summary"), QString("AI/AV Alert Notice"));
        QVERIFY2(Field(line, "body").startsWith(body), qPrintable(line));
        QVERIFY2(Field(line, "body").endsWith(capabilities.contains("markup") ? "detected: <b>1</b>" : "detected: 1"),
                 qPrintable(line));
        QCOMPARE(Field(line, "actions"), actions);
        QCOMPARE(Field(line, "urgency"), QString("2"));  // critical for an attack
        QCOMPARE(Field(line, "image"), QString("48x48x4"));
        QCOMPARE(Field(line, "expire"), QString::number(StayMsOf(NoticeKind::Alert)));
        QVERIFY(rig.popup.shown.empty());

        rig.lines.Message("Call the help desk");
        QVERIFY(WaitForLine(QStringLiteral("Notify"), &line));
        QCOMPARE(Field(line, "body"), QString("Call the help desk"));
        QCOMPARE(Field(line, "urgency"), QString("1"));  // normal otherwise
        QCOMPARE(Field(line, "expire"), QString::number(StayMsOf(NoticeKind::Plain)));
    }

    void blockCountDownUpdatesOneNotification() {
        QVERIFY(StartService("body,actions"));
        Rig rig(Connect());
        rig.lines.Alert(Record("BLK", "W2L", "Scan"));
        QString first;
        QVERIFY(WaitForLine(QStringLiteral("Notify"), &first));
        const QString id = Field(first, "id");
        QVERIFY(Field(first, "body").endsWith("Locked Time: 1/300 (Sec)"));
        QCOMPARE(Field(first, "urgency"), QString("1"));

        rig.loop.AdvanceMs(1000);
        QString second;
        QVERIFY(WaitForLine(QStringLiteral("Notify"), &second));
        QCOMPARE(Field(second, "replaces"), id);
        QCOMPARE(Field(second, "id"), id);
        QVERIFY2(Field(second, "body").endsWith("Locked Time: 2/300 (Sec)"), qPrintable(second));

        // Tick 11 sends it away: the service is asked to close it.
        rig.loop.AdvanceMs(9000);
        QVERIFY(WaitForLine(QStringLiteral("CloseNotification id=") + id));
    }

    void clickOnTheNotificationRecalls() {
        QVERIFY(StartService("body,actions"));
        Rig rig(Connect());
        rig.lines.Alert(Record("ATK", "W2L", "Slammer"));
        QString line;
        QVERIFY(WaitForLine(QStringLiteral("Notify"), &line));
        m_service->write(("click " + Field(line, "id") + "\n").toUtf8());
        QTRY_COMPARE(rig.clicks, 1);
        // A click on a notification that is gone (closed by the service) does nothing.
        m_service->write(("close " + Field(line, "id") + "\nclick " + Field(line, "id") + "\n").toUtf8());
        QTest::qWait(300);
        QCOMPARE(rig.clicks, 1);
    }

    // No service, or one whose Notify never answers: the notice goes to the pop-up, and the
    // service is left alone until the retry time has passed.
    void unansweredNoticesFallBackToThePopup_data() {
        QTest::addColumn<QString>("service");
        QTest::newRow("no service") << "";
        QTest::newRow("Notify never answers") << "body,hang";
    }
    void unansweredNoticesFallBackToThePopup() {
        QFETCH(QString, service);
        if (!service.isEmpty()) QVERIFY(StartService(service));
        Rig rig(Connect());
        rig.lines.Alert(Record("ATK", "W2L", "Slammer"));
        QVERIFY(rig.popup.shown.empty());  // nothing waits for the service
        QTRY_COMPARE(rig.popup.shown.size(), std::size_t{1});
        QVERIFY(!rig.notifier.Usable());
        rig.clock.AdvanceMs(30000);
        QVERIFY(rig.notifier.Usable());
        rig.popup.shown.clear();
        rig.lines.Message("Again");
        QTRY_COMPARE(rig.popup.shown.size(), std::size_t{1});
        QCOMPARE(rig.popup.shown[0].notice.topic, NoticeTopic::Message);
        QCOMPARE(rig.popup.shown[0].notice.message, std::string("Again"));
    }

    // A notice that fell back to the pop-up is the pop-up's: its updates and its withdrawal
    // follow it there.
    void noServiceHandsTheWholeNoticeToThePopup() {
        Rig rig(Connect());
        rig.lines.Alert(Record("BLK", "W2L", "Scan"));
        QTRY_COMPARE(rig.popup.shown.size(), std::size_t{1});
        QCOMPARE(rig.popup.shown[0].notice.kind, NoticeKind::Block);
        rig.loop.AdvanceMs(10000);
        const std::vector<std::string> calls = rig.popup.calls;
        QCOMPARE(std::count(calls.begin(), calls.end(), "Update"), 10);
        QCOMPARE(calls[10], std::string("Withdraw"));
        QVERIFY(rig.popup.text.ends_with("Locked Time: 11/300 (Sec)"));
    }

    // A notification the user closed stays closed: the count-down's updates are not sent.
    void closedNotificationIsNotSentAgain() {
        QVERIFY(StartService("body,actions"));
        Rig rig(Connect());
        rig.lines.Alert(Record("BLK", "W2L", "Scan"));
        QString first;
        QVERIFY(WaitForLine(QStringLiteral("Notify"), &first));
        m_service->write(("close " + Field(first, "id") + "\n").toUtf8());
        QTest::qWait(300);
        rig.loop.AdvanceMs(3000);
        QTest::qWait(300);
        while (m_service->canReadLine())
            m_lines << QString::fromUtf8(m_service->readLine()).trimmed();
        QVERIFY2(m_lines.filter(QRegularExpression("^Notify")).isEmpty(), qPrintable(m_lines.join('\n')));
        QVERIFY(rig.popup.shown.empty());
    }

    void choosesTheServiceWithoutTrayHostOrOnWayland_data() {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<bool>("trayHost");
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<bool>("service");
        QTest::addColumn<bool>("desktop");
        QTest::newRow("pop-up with a tray host on X11") << false << true << false << true << false;
        QTest::newRow("chosen by the user") << true << true << false << true << true;
        QTest::newRow("no tray host") << false << false << false << true << true;
        QTest::newRow("Wayland") << false << true << true << true << true;
        QTest::newRow("chosen, but no service") << true << true << false << false << false;
        QTest::newRow("no tray host, no service") << false << false << false << false << false;
    }
    void choosesTheServiceWithoutTrayHostOrOnWayland() {
        QFETCH(bool, chosen);
        QFETCH(bool, trayHost);
        QFETCH(bool, wayland);
        QFETCH(bool, service);
        QFETCH(bool, desktop);
        QCOMPARE(UseDesktopNotifications(chosen, trayHost, wayland, service), desktop);

        RecordingNotifier popup, other;
        SwitchingNotifier switching(popup);
        switching.SetChooser([&]() -> INotifier* { return desktop ? &other : &popup; });
        switching.Present(Notice{});
        QCOMPARE((desktop ? other : popup).shown.size(), std::size_t{1});
        switching.Update(Notice{});
        QCOMPARE((desktop ? other : popup).calls.back(), std::string("Update"));
    }
};

QTEST_GUILESS_MAIN(DBusNotifierTest)
#include "DBusNotifierTest.moc"
