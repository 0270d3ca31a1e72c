// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "engine/GateRig.h"
#include "notify/dbus/DBusNotifier.h"
#include "notify/NoticeComposer.h"
#include "notify/NoticeFlow.h"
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
    // Action and severity are the same in each record, which the expected summaries rely on, as in
    // "Slammer blocked (High)".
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
    // One bus daemon serves the whole run, while the fake service is started and killed for each
    // test that needs it.
    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QProcess> m_service;
    // Lines the service has printed and no wait has taken yet.
    QStringList m_lines;
    // Gives each connection a name of its own; Qt hands back the existing connection when a name
    // is used twice.
    int m_connections = 0;

    QDBusConnection Connect() {
        return QDBusConnection::connectToBus(m_address, QStringLiteral("notifier-test-%1").arg(++m_connections));
    }
    // Passes the private bus address to the service through its environment and returns only after
    // the service has printed "ready". A notice sent before that could find no service on the bus
    // and go to the pop-up.
    bool StartService(const QString& capabilities) {
        m_lines.clear();
        m_service = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        m_service->setProcessEnvironment(env);
        // Only the error output goes through to the test's own; standard output stays with
        // QProcess, where WaitForLine reads it.
        m_service->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_service->start(QStringLiteral(FAKE_SERVICE), {capabilities});
        return WaitForLine(QStringLiteral("ready"));
    }
    // Does nothing when no service runs, so cleanup() can call it after tests that start none. The
    // wait comes before the reset because Qt warns when a QProcess is destroyed while its process
    // still runs.
    void StopService() {
        if (!m_service) return;
        m_service->kill();
        m_service->waitForFinished(5000);
        m_service.reset();
    }
    // Waits until the service has printed a line that starts with prefix; returns it.
    bool WaitForLine(const QString& prefix, QString* found = nullptr, int waitMs = 5000) {
        QElapsedTimer timer;
        timer.start();
        int seen = 0;
        while (timer.elapsed() < waitMs) {
            // Complete lines are collected first, so those that do not match stay for a later wait
            // or for Printed.
            while (m_service->canReadLine())
                m_lines << QString::fromUtf8(m_service->readLine()).trimmed();
            for (int i = seen; i < m_lines.size(); ++i) {
                if (m_lines[i].startsWith(prefix)) {
                    if (found != nullptr) *found = m_lines[i];
                    // The line found is taken out, so the next wait for the same prefix finds the
                    // next call and not this one again.
                    m_lines.removeAt(i);
                    return true;
                }
            }
            seen = 0;
            m_service->waitForReadyRead(100);
            // The notifier lives in this thread and gets its D-Bus replies and signals only while
            // events are processed, so the wait is cut into slices of at most 100 ms.
            QCoreApplication::processEvents();
        }
        return false;
    }
    // Whether the service has printed a line that starts with prefix by now.
    bool Printed(const QString& prefix) {
        // Does not wait and leaves the lines in place, so a caller that checks for absence has to
        // let some time pass first.
        while (m_service->canReadLine())
            m_lines << QString::fromUtf8(m_service->readLine()).trimmed();
        return std::any_of(m_lines.begin(), m_lines.end(), [&](const QString& l) { return l.startsWith(prefix); });
    }
    // Values are printed without quotes and may contain blanks, so a value ends where the next
    // known " name=" begins, or at the end of the line. From "Notify id=3 summary=Slammer blocked
    // (High) body=x" the summary is "Slammer blocked (High)". A test text must not contain such a
    // " name=" itself. A field that is not there gives an empty string.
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
            // The nearest of the known names sets the end, whatever their order in kNames.
            const qsizetype next = line.indexOf(QLatin1Char(' ') + other + QLatin1Char('='), start);
            if (next >= 0 && next < end) end = next;
        }
        return line.mid(start, end - start);
    }

    // One wired set of objects for a test. Lines enter through lines, the composer makes notices
    // of them, and the notifier sends these over the bus or hands them to popup. Clock and loop
    // are virtual, so a count-down moves only with AdvanceMs, while the D-Bus traffic takes real
    // time.
    struct Rig {
        // offerMute: the notifier offers the mute action, which records what it muted.
        explicit Rig(QDBusConnection bus, bool offerMute = false)
            : notifier(bus,
                       {Language::English,
                        [](TrayImage icon) {
                            // The size and the four channels of ARGB come back from the service as
                            // "48x48x4".
                            QImage image(48, 48, QImage::Format_ARGB32);
                            image.fill(icon == TrayImage::Alert ? Qt::red : Qt::gray);
                            return image;
                        },
                        [this](const Notice& notice) {
                            ++clicks;
                            clicked.push_back(notice);
                        },
                        [this] { return static_cast<qint64>(clock.MonotonicMs()); }, "net.torvane.Alert",
                        "torvane-alert", "Show notice", 500, 30000,
                        offerMute ? std::function<void(const Notice&)>(
                                        [this](const Notice& notice) { muted.push_back(notice); })
                                  : nullptr,
                        "Mute this alert for an hour"},
                       popup) {
            // The incident test reads this time back as "since 07:41".
            clock.SetLocal({2009, 5, 14, 7, 41, 48});
        }
        // Members are built in the order they stand here, not in that of the initialiser list. The
        // notifier takes popup, the composer takes the notifier, and lines takes the composer, so
        // each has to follow what it uses.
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
        std::vector<Notice> clicked, muted;
    };

private slots:
    // Runs once before the tests. QSKIP at this point skips the whole class, since without a bus
    // there is nothing to connect to.
    void initTestCase() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) QSKIP("dbus-daemon is not installed (Debian package dbus)");
        // --nofork keeps the daemon a direct child, so that terminate() reaches it at the end.
        // --print-address=1 writes the bus address to standard output, where it is read below.
        m_daemon.start(daemon, {"--session", "--nofork", "--print-address=1"});
        QVERIFY(m_daemon.waitForReadyRead(10000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());
    }
    void cleanupTestCase() {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    // Runs after each test, also after a failed one, so no service is left over to answer the next
    // test's notices.
    void cleanup() { StopService(); }

    // The expected text depends on what the service says it can do. Without body-markup it is
    // plain; with it, parts are set in bold and quotes are escaped. The default action is sent
    // only to a service that names actions. Line breaks are printed as a backslash and an n, which
    // keeps one call on one line.
    void sendsTitleTextIconUrgencyAndHonoursMarkup_data() {
        QTest::addColumn<QString>("capabilities");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("actions");
        // The count and the severity come first: a daemon may show only the first lines.
        QTest::newRow("plain text service") << "body"
                                            << "Total number of threats detected: 1\\nAI Attack Severity: High\\nThe "
                                               "host has been attacked by \"Slammer\".\\nTorvane ZeravPro Router has "
                                               "blocked the attack."
                                            << "";
        QTest::newRow("markup and actions")
            << "body,body-markup,actions"
            << "Total number of threats detected: <b>1</b>\\nAI Attack Severity: <b>High</b>\\nThe host has been "
               "attacked by <b>&quot;Slammer&quot;.</b>\\n<b>Torvane ZeravPro Router</b> has <b>blocked</b> the attack."
            << "default|Show notice";
    }
    // Follows one attack and then one router message to the service, and reads the fields back
    // from what it printed. The message shows the other values for urgency and stay time.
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
        // 0 asks the service for a new notification; another number would be the id of the one to
        // replace.
        QCOMPARE(Field(line, "replaces"), QString("0"));
        QCOMPARE(Field(line, "summary"), QString("Slammer blocked (High)"));
        QCOMPARE(Field(line, "body"), body);
        QCOMPARE(Field(line, "actions"), actions);
        QCOMPARE(Field(line, "urgency"), QString("2"));  // critical for an attack
        QCOMPARE(Field(line, "image"), QString("48x48x4"));
        QCOMPARE(Field(line, "expire"), QString::number(StayMsOf(NoticeKind::Alert)));
        // Nothing at the pop-up shows that the service took the notice and the fallback was not
        // used.
        QVERIFY(rig.popup.shown.empty());

        rig.lines.Message("Call the help desk");
        QVERIFY(WaitForLine(QStringLiteral("Notify"), &line));
        QCOMPARE(Field(line, "summary"), QString("Message from the router"));
        QCOMPARE(Field(line, "body"), QString("Call the help desk"));
        QCOMPARE(Field(line, "urgency"), QString("1"));  // normal otherwise
        QCOMPARE(Field(line, "expire"), QString::number(StayMsOf(NoticeKind::Plain)));
    }

    // Attack, block, message, attack: each notice is a notification of its own that stays in
    // the desktop's list; only the block's count-down replaces its own, and nothing is closed.
    void attackBlockMessageEachStays() {
        QVERIFY(StartService("body,actions"));
        Rig rig(Connect());
        // The block follows at once, before the attack's notification has its id.
        rig.lines.Alert(Record("ATK", "W2L", "Slammer"));
        rig.lines.Alert(Record("BLK", "W2L", "Scan"));
        QString attack, block;
        QVERIFY(WaitForLine(QStringLiteral("Notify"), &attack));
        QVERIFY(WaitForLine(QStringLiteral("Notify"), &block));
        QCOMPARE(Field(block, "replaces"), QString("0"));
        QVERIFY(Field(block, "id") != Field(attack, "id"));
        QCOMPARE(Field(block, "summary"), QString("Network access blocked, 1/300 s"));
        QVERIFY2(Field(block, "body").startsWith("Locked Time: 1/300 (Sec)\\n"), qPrintable(block));
        QCOMPARE(Field(block, "urgency"), QString("1"));

        // One second of virtual time is one tick, so the count goes from 1/300 to 2/300.
        rig.loop.AdvanceMs(1000);
        QString update;
        QVERIFY(WaitForLine(QStringLiteral("Notify"), &update));
        QCOMPARE(Field(update, "replaces"), Field(block, "id"));
        QCOMPARE(Field(update, "summary"), QString("Network access blocked, 2/300 s"));
        QVERIFY2(Field(update, "body").startsWith("Locked Time: 2/300 (Sec)\\n"), qPrintable(update));

        // After the unblock, a message and the next attack: each a notification of its own.
        rig.lines.Unblock();
        rig.lines.Message("Call the help desk");
        QString message, again;
        QVERIFY(WaitForLine(QStringLiteral("Notify"), &message));
        QCOMPARE(Field(message, "replaces"), QString("0"));
        QCOMPARE(Field(message, "summary"), QString("Message from the router"));
        rig.lines.Alert(Record("ATK", "W2L", "Slammer"));
        QVERIFY(WaitForLine(QStringLiteral("Notify"), &again));
        QCOMPARE(Field(again, "replaces"), QString("0"));
        const QStringList ids = {Field(attack, "id"), Field(block, "id"), Field(message, "id"), Field(again, "id")};
        // Four different ids in the set mean that none of these notices took the place of another.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 4);

        // Time runs on past every stay: nothing is sent again and nothing is closed.
        rig.loop.AdvanceMs(12000);
        // Absence can only be shown by waiting: the 500 ms of real time let a late call arrive.
        // The wait also collects other lines, so Printed can answer at once afterwards.
        QVERIFY(!WaitForLine(QStringLiteral("Notify"), nullptr, 500));
        QVERIFY(!Printed(QStringLiteral("CloseNotification")));
    }

    // Notices that come while the service is still asked for its capabilities (a daemon that
    // is starting): each still becomes a notification of its own, in order, and a block's
    // count-down meanwhile updates only the block.
    void noticesWhileCapabilitiesAreAskedAreAllShown_data() {
        QTest::addColumn<QStringList>("sequence");  // attack NAME, block, tick (1 s), message TEXT, turn
        QTest::addColumn<QStringList>("summaries");
        QTest::newRow("two attacks in one turn") << QStringList{"attack Slammer", "attack Nimda"}
                                                 << QStringList{"Slammer blocked (High)", "Nimda blocked (High)"};
        QTest::newRow("attack, then a message a turn later")
            << QStringList{"attack Slammer", "turn", "message Call"}
            << QStringList{"Slammer blocked (High)", "Message from the router"};
        // Only the latest state of the block is expected, 2/300 and not 1/300, because it ticks
        // before the service has answered.
        QTest::newRow("attack, then a block that ticks")
            << QStringList{"attack Slammer", "block", "turn", "tick"}
            << QStringList{"Slammer blocked (High)", "Network access blocked, 2/300 s"};
        QTest::newRow("three in a row") << QStringList{"attack Slammer", "turn", "attack Nimda", "turn", "message Call"}
                                        << QStringList{"Slammer blocked (High)", "Nimda blocked (High)",
                                                       "Message from the router"};
    }
    void noticesWhileCapabilitiesAreAskedAreAllShown() {
        QFETCH(QStringList, sequence);
        QFETCH(QStringList, summaries);
        QVERIFY(StartService("body,actions,slow-capabilities"));
        Rig rig(Connect());
        // A step is a word with an optional value, as in "attack Slammer". "tick" moves virtual
        // time by a second, while "turn" runs the Qt event loop for 40 ms of real time; steps with
        // no turn between them happen before any D-Bus reply can come in.
        for (const QString& step : sequence) {
            const QString word = step.section(' ', 0, 0), value = step.section(' ', 1);
            if (word == "attack") rig.lines.Alert(Record("ATK", "W2L", qPrintable(value)));
            if (word == "block") rig.lines.Alert(Record("BLK", "W2L", "Scan"));
            if (word == "message") rig.lines.Message(value.toStdString());
            if (word == "tick") rig.loop.AdvanceMs(1000);
            if (word == "turn") QTest::qWait(40);
        }
        QVERIFY(WaitForLine(QStringLiteral("GetCapabilities")));
        QStringList got;
        QString line;
        // Collects until 1.5 s pass without a further call, so a notice too many fails the
        // comparison just like one too few.
        while (WaitForLine(QStringLiteral("Notify"), &line, 1500))
            got << Field(line, "summary");
        QCOMPARE(got, summaries);
        QVERIFY(rig.popup.shown.empty());
    }

    // Alike attacks are one incident: its notification is replaced in place, also when another
    // came between, which keeps its own; one the user closed is not brought back by id.
    void incidentReplacesOnlyItsOwnNotification() {
        QVERIFY(StartService("body,actions"));
        Rig rig(Connect());
        // The rig's own composer has no flow, so this test puts a second composer and a second set
        // of lines on the same clock, loop and notifier.
        NoticeFlow flow{{rig.clock, rig.loop, rig.notifier}};
        // The test does not advance the virtual clock, so the attacks all fall within the 60 s and
        // the start stays 07:41.
        flow.Configure({.groupSeconds = 60, .quietHours = {}});
        NoticeComposer composer{{rig.language, rig.soundOn, rig.notifier, rig.tray, rig.sound, &flow}};
        GateRig lines{rig.clock, rig.loop, composer, rig.interval};
        // Gives the id, the replaced id and the first body line of the next call. When no call
        // comes the list is empty, and for a different summary it holds the raw line, so the
        // comparison that follows fails and shows what came instead.
        const auto next = [this](const char* name) {
            QString line;
            if (!WaitForLine(QStringLiteral("Notify"), &line)) return QStringList{};
            if (!Field(line, "summary").startsWith(QLatin1String(name))) return QStringList{line};
            return QStringList{Field(line, "id"), Field(line, "replaces"), Field(line, "body").section("\\n", 0, 0)};
        };
        lines.Alert(Record("ATK", "W2L", "Slammer"));
        const QStringList first = next("Slammer");
        // value() gives an empty string when the list is too short, so a failed wait ends in a
        // failed comparison and not in a crash.
        QCOMPARE(first.value(1), QString("0"));
        const QString own = first.value(0);
        lines.Alert(Record("ATK", "W2L", "Slammer"));
        // A replaced notification keeps its id, so own stands in both places.
        QCOMPARE(next("Slammer"), (QStringList{own, own, "2 times since 07:41"}));
        lines.Alert(Record("ATK", "W2L", "Nimda"));
        const QStringList other = next("Nimda");
        QCOMPARE(other.value(1), QString("0"));
        lines.Alert(Record("ATK", "W2L", "Slammer"));
        QCOMPARE(next("Slammer"), (QStringList{own, own, "3 times since 07:41"}));
        lines.Alert(Record("ATK", "W2L", "Nimda"));
        QCOMPARE(next("Nimda").mid(0, 2), (QStringList{other.value(0), other.value(0)}));

        m_service->write(QStringLiteral("close %1\n").arg(own).toUtf8());
        m_service->waitForBytesWritten(1000);
        // The news of the closing reaches the notifier only while events run; without this wait
        // the next attack could still name the closed id.
        QTest::qWait(300);
        lines.Alert(Record("ATK", "W2L", "Slammer"));
        const QStringList reopened = next("Slammer");
        QCOMPARE(reopened.value(1), QString("0"));
        // The count goes on from 3 to 4: closing the notification does not end the incident.
        QCOMPARE(reopened.value(2), QString("4 times since 07:41"));
    }

    // Alone on screen, the block is updated in place to its tenth tick; it is then left to
    // expire, not closed.
    void blockCountDownUpdatesItsOwnAndExpires() {
        QVERIFY(StartService("body,actions"));
        Rig rig(Connect());
        rig.lines.Alert(Record("BLK", "W2L", "Scan"));
        QString first;
        QVERIFY(WaitForLine(QStringLiteral("Notify"), &first));
        // The first call showed 1/300, so ticks 2 to 10 are nine updates, each naming the first
        // id.
        for (int tick = 2; tick <= 10; ++tick) {
            rig.loop.AdvanceMs(1000);
            QString line;
            QVERIFY(WaitForLine(QStringLiteral("Notify"), &line));
            QCOMPARE(Field(line, "replaces"), Field(first, "id"));
            QCOMPARE(Field(line, "summary"), QStringLiteral("Network access blocked, %1/300 s").arg(tick));
        }
        // Five seconds past the tenth tick neither a further update nor a closing call may have
        // come.
        rig.loop.AdvanceMs(5000);
        QVERIFY(!WaitForLine(QStringLiteral("Notify"), nullptr, 500));
        QVERIFY(!Printed(QStringLiteral("CloseNotification")));
    }

    // A click is written to the service's input and comes back as a D-Bus signal, so the count is
    // awaited with QTRY_COMPARE, which processes events while it checks.
    void clickOnTheNotificationRecalls() {
        QVERIFY(StartService("body,actions"));
        Rig rig(Connect());
        rig.lines.Alert(Record("ATK", "W2L", "Slammer"));
        QString line;
        QVERIFY(WaitForLine(QStringLiteral("Notify"), &line));
        m_service->write(("click " + Field(line, "id") + "\n").toUtf8());
        QTRY_COMPARE(rig.clicks, 1);
        // One still in the desktop's list under a newer one recalls too.
        rig.lines.Message("Call the help desk");
        QVERIFY(WaitForLine(QStringLiteral("Notify")));
        m_service->write(("click " + Field(line, "id") + "\n").toUtf8());
        QTRY_COMPARE(rig.clicks, 2);
        // A click on a notification that is gone (closed by the service) does nothing.
        m_service->write(("close " + Field(line, "id") + "\nclick " + Field(line, "id") + "\n").toUtf8());
        // An ignored click leaves no sign to wait for, so a fixed time has to pass before the
        // count is checked again.
        QTest::qWait(300);
        QCOMPARE(rig.clicks, 2);
    }

    // An attack's notification offers the mute, a block's and a message's do not; each action
    // comes back with the notice of the notification it was invoked on, not the newest.
    void actionsComeBackWithTheirOwnNotice() {
        QVERIFY(StartService("body,actions"));
        Rig rig(Connect(), true);
        rig.lines.Alert(Record("ATK", "W2L", "Slammer"));
        QString attack, message, block;
        QVERIFY(WaitForLine(QStringLiteral("Notify"), &attack));
        rig.lines.Message("Call the help desk");
        QVERIFY(WaitForLine(QStringLiteral("Notify"), &message));
        rig.lines.Alert(Record("BLK", "W2L", "Scan"));
        QVERIFY(WaitForLine(QStringLiteral("Notify"), &block));
        QCOMPARE(Field(attack, "actions"), QString("default|Show notice|mute|Mute this alert for an hour"));
        QCOMPARE(Field(message, "actions"), QString("default|Show notice"));
        QCOMPARE(Field(block, "actions"), QString("default|Show notice"));

        // Two of these four commands must have no effect: the mute on the block, which did not
        // offer it, and the action with an unknown name. The click asks for the attack's notice
        // although two newer ones have been sent since.
        m_service->write(("action " + Field(attack, "id") + " mute\n").toUtf8());
        m_service->write(("action " + Field(block, "id") + " mute\n").toUtf8());
        m_service->write(("click " + Field(attack, "id") + "\n").toUtf8());
        m_service->write(("action " + Field(attack, "id") + " unknown\n").toUtf8());
        QTRY_COMPARE(rig.clicks, 1);
        // The unknown action was written after the click, so it gets some time to arrive before
        // the counts are taken.
        QTest::qWait(200);
        QCOMPARE(rig.muted.size(), std::size_t{1});
        // The alert is optional in a notice, so it is tested before its name is read.
        QVERIFY(rig.muted[0].alert.has_value());
        QCOMPARE(rig.muted[0].alert->name, std::string("Slammer"));
        QCOMPARE(rig.clicked[0].alert->name, std::string("Slammer"));
    }

    // No service, or one whose Notify never answers: the notice goes to the pop-up, and the
    // service is left alone until the retry time has passed.
    void unansweredNoticesFallBackToThePopup_data() {
        QTest::addColumn<QString>("service");
        QTest::newRow("no service") << "";
        QTest::newRow("Notify never answers") << "body,hang";
    }
    // Both rows have to end at the pop-up, whether the call fails because nobody is there or gets
    // no answer.
    void unansweredNoticesFallBackToThePopup() {
        QFETCH(QString, service);
        if (!service.isEmpty()) QVERIFY(StartService(service));
        Rig rig(Connect());
        rig.lines.Alert(Record("ATK", "W2L", "Slammer"));
        QVERIFY(rig.popup.shown.empty());  // nothing waits for the service
        QTRY_COMPARE(rig.popup.shown.size(), std::size_t{1});
        QVERIFY(!rig.notifier.Usable());
        // 30000 is the retry time handed over in Rig. The notifier counts as unusable after the
        // failure and is usable again once the virtual clock has moved that far.
        rig.clock.AdvanceMs(30000);
        QVERIFY(rig.notifier.Usable());
        rig.popup.shown.clear();
        // The service is still absent or silent, so the second notice has to be tried and then
        // fall back in the same way.
        rig.lines.Message("Again");
        QTRY_COMPARE(rig.popup.shown.size(), std::size_t{1});
        QCOMPARE(rig.popup.shown[0].notice.topic, NoticeTopic::Message);
        QCOMPARE(rig.popup.shown[0].notice.message, std::string("Again"));
    }

    // A notice that fell back to the pop-up is the pop-up's: its updates and its withdrawal
    // follow it there.
    void noServiceHandsTheWholeNoticeToThePopup() {
        // No service is started, so the connection is to a bus with nobody to take notifications.
        Rig rig(Connect());
        rig.lines.Alert(Record("BLK", "W2L", "Scan"));
        QTRY_COMPARE(rig.popup.shown.size(), std::size_t{1});
        QCOMPARE(rig.popup.shown[0].notice.kind, NoticeKind::Block);
        // Ten seconds take the count from 1/300 to 11/300, which makes ten updates, all of them
        // for the pop-up.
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
        // Lets the closing reach the notifier before virtual time moves on; otherwise the first
        // tick could still be sent.
        QTest::qWait(300);
        rig.loop.AdvanceMs(3000);
        QTest::qWait(300);
        // WaitForLine has taken the first Notify out of m_lines, so one that is found now was sent
        // after the closing.
        while (m_service->canReadLine())
            m_lines << QString::fromUtf8(m_service->readLine()).trimmed();
        QVERIFY2(m_lines.filter(QRegularExpression("^Notify")).isEmpty(), qPrintable(m_lines.join('\n')));
        // The updates must not turn up at the pop-up either, since a closing by the user is not a
        // failure of the service.
        QVERIFY(rig.popup.shown.empty());
    }

    // With a service present one reason is enough: the user's choice, no tray host, or Wayland.
    // Without a service the answer is no, whatever else holds, as the last two rows show.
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

        // The second half checks the switch itself with two recording notifiers: the one the
        // chooser names has to get the notice and also the update that follows.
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
