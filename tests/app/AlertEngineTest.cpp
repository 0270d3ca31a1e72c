/*
 * Runs the alert engine on fakes, from a datagram's arrival to the history, the notices and the
 * warnings. Arriving datagrams queue in the fake socket and post WM_SYSLOG_ARRIVED to the fake
 * loop, whose handler calls the engine's drain. The loop also serves as the engine's pump, so more
 * datagrams can arrive while a drain is waiting. Engine and loop share one fake clock, which lets
 * a test check elapsed time to the millisecond. Results are mostly read back as attack names from
 * the history in memory.
 */
#include <gtest/gtest.h>

#include "app/AlertEngine.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeEventLoop.h"
#include "fakes/FailingFileStore.h"
#include "fakes/FakeSystem.h"
#include "fakes/FakeUdpSocket.h"
#include "fakes/RecordingNotifier.h"
#include "platform/posix/Files.h"
#include "settings/TempDir.h"
#include "tools/RouterLines.h"

using namespace torvane;
using namespace torvane::test;

namespace {

constexpr char kHistory[] = "/data/torvane-alert/Nimbrel_HistoryLog.txt";

// The engine on fakes, with WM_SYSLOG_ARRIVED wired to its handler as both modes wire it.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock.SetLocal({2009, 5, 14, 7, 41, 48});
        loop.handler = [this](WindowMessage message) {
            if (message != WindowMessage::WM_SYSLOG_ARRIVED) return;
            // Counts each delivered message, even one whose drain does nothing. Calls a test makes
            // straight to OnSyslogArrived are not counted.
            ++handled;
            engine.OnSyslogArrived();
        };
        ASSERT_EQ(engine.m_receiver.OpenSocket(514), SocketError::None);
    }
    // Signs the line with the same router values and clock that the engine is given, so head and
    // syslog header carry one time that matches the engine's own.
    std::string AlertDatagram(const std::string& name) {
        sim::AlertFields f;
        f.name = name;
        const CivilTime now = clock.ToLocal(clock.NowUnix());
        return sim::SyslogText(16, now, sim::AlertLine(sim::SignedHead(router, now), f));
    }
    // The attack names of the history, oldest first.
    std::vector<std::string> HistoryNames() const {
        // The name is the fifth field: "a][b][c][d][Slammer][H]" gives "Slammer" at index 4. A
        // line with fewer fields makes at() throw, which fails the test.
        std::vector<std::string> names;
        for (int i = 0; i < engine.m_historyLog.m_nHistoryCount; ++i)
            names.push_back(SplitHistoryLine(engine.m_historyLog.m_history[static_cast<std::size_t>(i)]).at(4));
        return names;
    }

    // The engine is given these objects and a callback that captures the fixture, so they are
    // declared before it: they are built first and destroyed last.
    LanguageTable language{kEnglishResource};
    FakeClock clock;
    FakeEventLoop loop{clock};
    FakeUdpSocket socket;
    RecordingNotifier notifier;
    RecordingTray tray;
    RecordingSound sound;
    TempDir dir;
    FailingFileStore files;
    RouterValues router;
    AlertSettings settings;
    int handled = 0;
    int historyWarnings = 0;
    AlertEngine engine{{.language = language,
                        .socket = socket,
                        .poster = loop,
                        .pump = loop,
                        .clock = clock,
                        .timers = loop,
                        .notifier = notifier,
                        .tray = tray,
                        .sound = sound,
                        .files = files,
                        .router = router,
                        .historyPath = dir.Path() + kHistory,
                        .onHistoryWriteFailure = [this] { ++historyWarnings; },
                        .onHistoryReadFailure = nullptr},
                       settings};
};

TEST_F(EngineTest, OneDrainTakesQueuedDatagramsInOrderAndLaterMessagesDoNothing) {
    socket.Arrive(AlertDatagram("first"));
    socket.Arrive(AlertDatagram("second"));
    socket.Arrive(AlertDatagram("third"));
    EXPECT_EQ(loop.posted.size(), 3u) << "one WM_SYSLOG_ARRIVED per queued datagram";

    loop.RunUntilIdle();
    EXPECT_EQ(handled, 3);
    // A second drain inside the first would take the later datagrams before the first is parsed.
    EXPECT_EQ(HistoryNames(), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(engine.m_receiver.m_socket.m_bPending, 0);
    EXPECT_TRUE(engine.m_receiver.m_socket.m_pending.empty());
}

TEST_F(EngineTest, DatagramArrivingDuringTheWaitIsTakenAtOnce) {
    const std::int64_t start = clock.MonotonicMs();
    loop.ScheduleAt(start + 20, [this] { socket.Arrive(AlertDatagram("late")); });
    // Called with nothing queued, so the drain starts by waiting. The datagram comes 20 ms into
    // that wait, and the one message counted in handled is the one its arrival posted.
    engine.OnSyslogArrived();
    EXPECT_EQ(HistoryNames(), (std::vector<std::string>{"late"}));
    EXPECT_EQ(handled, 1);
    // Its WM_SYSLOG_ARRIVED was a no-op inside the running drain: a second drain would wait
    // another 50 ms for more.
    EXPECT_EQ(clock.MonotonicMs() - start, 20) << "the wait ends when the datagram arrives";
}

TEST_F(EngineTest, StartReadsTheStoredValuesLoadsTheHistoryAndOpensThePort) {
    ASSERT_TRUE(WriteFileAtomically(dir.Path() + kHistory, "a][b][c][d][Slammer][H][e][f][g\r\n"));
    SettingsFile file(files, dir.Path() + "/config/settings.ini");
    AutostartEntry autostart(files, dir.Path() + "/config/autostart/Kivo.desktop");
    RegistrySettings stored(file, autostart, "/usr/bin/torvane-alert", nullptr);
    // Must come before Start, which reads the port and interval through stored. The socket then
    // reports 6000, not the 514 opened in SetUp, and the values show up in the fixture's own
    // settings object.
    ASSERT_TRUE(file.Set({{"Port", "6000"}, {"Interval", "30"}}));
    FakeInterfaces interfaces;
    FakeCpu cpu;
    EXPECT_EQ(engine.Start(stored, interfaces, cpu), SocketError::None);
    EXPECT_EQ(settings.m_nPort, 6000);
    EXPECT_EQ(settings.m_nInterval, 30);
    EXPECT_EQ(socket.openedPort, 6000);
    EXPECT_EQ(HistoryNames(), (std::vector<std::string>{"Slammer"}));
    EXPECT_EQ(engine.m_state.m_strCpuCode, "FFFBEBBF01");
}

TEST_F(EngineTest, HistoryThatCannotBeWrittenWarnsOnceAndKeepsTheAlerts) {
    files.appendOnly = 0;  // a full disk: no byte of an append reaches the file
    socket.Arrive(AlertDatagram("one"));
    socket.Arrive(AlertDatagram("two"));
    loop.RunUntilIdle();
    EXPECT_EQ(HistoryNames(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(historyWarnings, 1);
    EXPECT_EQ(notifier.shown.size(), 2u);
    // A missing file and an empty one both pass here; what matters is that no part of either alert
    // was written.
    EXPECT_EQ(ReadSmallFile(dir.Path() + kHistory).value_or(""), "");
}

}  // namespace
