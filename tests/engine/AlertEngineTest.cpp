// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "engine/AlertEngine.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeEventLoop.h"
#include "fakes/FailingFileStore.h"
#include "fakes/GatedFileStore.h"
#include "fakes/FakeSystem.h"
#include "fakes/FakeUdpSocket.h"
#include "fakes/RecordingNotifier.h"
#include "history/archive/Archive.h"
#include "history/archive/ArchiveReader.h"
#include "notify/NoticeFlow.h"
#include "router/AlertKind.h"
#include "platform/posix/Files.h"
#include "settings/TempDir.h"
#include "tools/RouterLines.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// Both paths begin with a slash because Services appends them straight to the temporary folder's
// path. A second engine built on the same rig therefore opens the same history file and archive as
// the first, which the restart tests rely on, while two rigs have separate files.
constexpr char kHistory[] = "/data/torvane-alert/Nimbrel_HistoryLog.txt";
constexpr char kArchive[] = "/state/torvane-alert/archive/alerts.sqlite3";

// The engine's warnings, by the text that starts them.
class WarningLog : public IMessageBox {
public:
    std::vector<std::string> texts;
    std::vector<std::thread::id> threads;  // where each was shown: the event loop's, never a writer's
    // The text and the thread id are pushed in the same call, so threads[i] belongs to texts[i]
    // and the vectors stay the same length. Nothing here locks, so the log depends on the engine
    // showing its warnings on the thread that also reads them.
    void Show(const std::string&, const std::string& text, MessageIcon) override {
        texts.push_back(text);
        threads.push_back(std::this_thread::get_id());
    }
    // Matches by prefix, since the tails of these warnings hold addresses or reasons that vary. A
    // text shorter than head is compared at its own length and comes out unequal; an empty head
    // would match everything.
    std::vector<std::string> Starting(const std::string& head) const {
        std::vector<std::string> found;
        for (const std::string& text : texts)
            if (text.compare(0, head.size(), head) == 0) found.push_back(text);
        return found;
    }
};

// Calls posted from the test's thread go to the loop at once; those from other threads (the
// archive's writer) wait until released, so a test decides when they arrive.
class HeldPoster : public ICallPoster {
public:
    explicit HeldPoster(ICallPoster& loop) : m_loop(loop) {}
    // The caller's thread decides the path. On the test's own thread the call goes through
    // untouched, so drains run as usual; from another thread it is queued under the lock and waits
    // for Release.
    void PostCall(std::function<void()> call) override {
        if (std::this_thread::get_id() == m_thread) {
            m_loop.PostCall(std::move(call));
            return;
        }
        const std::lock_guard lock(m_mutex);
        m_held.push_back(std::move(call));
        // Wakes WaitHeld. The push and the predicate both run under m_mutex, so a call that
        // arrives between the check and the wait is not missed.
        m_changed.notify_all();
    }
    // Waits until a call from another thread is held.
    void WaitHeld() {
        std::unique_lock lock(m_mutex);
        // The predicate returns at once if a call is already held. There is no time limit, so a
        // test in which no other thread posts would hang here instead of failing.
        m_changed.wait(lock, [this] { return !m_held.empty(); });
    }
    // Call it on the test's thread, because it touches the fake loop. It hands the held calls over
    // in the order they came, and they take effect when the test next runs the loop. The poster
    // goes on holding afterwards: a call another thread posts later needs a further Release.
    void Release() {
        const std::lock_guard lock(m_mutex);
        for (auto& call : m_held)
            m_loop.PostCall(std::move(call));
        m_held.clear();
    }

private:
    ICallPoster& m_loop;
    // Taken when the poster is constructed, so it has to be built on the thread that runs the
    // test. Built elsewhere, it would hold the test's own drains and let the other thread's calls
    // through.
    const std::thread::id m_thread = std::this_thread::get_id();
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::function<void()>> m_held;
};

// The engine on fakes; handled counts the slices of its drains.
struct EngineRig {
    // quiet: the notices go through a notice flow whose desktop is in do-not-disturb.
    explicit EngineRig(bool quiet = false) : quietFlow(quiet) {
        // Set in both modes, but it has an effect only when quietFlow is true, because Services
        // otherwise passes a null noticeGate and the engine does not see the flow.
        flow.SetDesktopQuiet(true);
        // The tests spell out times against this moment, such as "2009-05-14 07:41:48" for the
        // last alert or 07:40:48 for a row stored a minute earlier. Changing it breaks those
        // strings.
        clock.SetLocal({2009, 5, 14, 7, 41, 48});
        engine.FollowDrains([this] { ++handled; });
        // The rig listens without calling Start. Tests that need the stored settings, the
        // adapters' subnets or the archive call Start themselves, and that opens the port again.
        EXPECT_EQ(engine.ListenOn(514), SocketError::None);
    }
    // Leaves category and direction at their defaults, which the archive files as "attack". Alert
    // below sets L2W and its lines are filed as "virus", so the choice of helper decides which
    // kind a test sees.
    std::string AlertDatagram(const std::string& name) {
        sim::AlertFields f;
        f.name = name;
        const CivilTime now = clock.ToLocal(clock.NowUnix());
        return sim::SyslogText(16, now, sim::AlertLine(sim::SignedHead(router, now), f));
    }
    // The offset is in seconds and moves the time the head is signed with: -3600 gives a line an
    // hour old, -86400 one a day old. With wrongToken the head is a forged one, which the intake
    // counts under rejected_token.
    std::string Head(int offset = 0, bool wrongToken = false) {
        return sim::SignedHead(router, clock.ToLocal(clock.NowUnix() + offset), wrongToken);
    }
    // The syslog header carries the clock's present time even when the line inside was signed with
    // an older Head. A stale line in these tests is thus stale by its signed time alone. The
    // default facility 16 is accepted; the facility case sends 3 to be refused.
    std::string Syslog(const std::string& line, int facility = 16) {
        return sim::SyslogText(facility, clock.ToLocal(clock.NowUnix()), line);
    }
    std::string Alert(const std::string& name, const std::string& category = "ATK", int offset = 0) {
        sim::AlertFields f;
        f.name = name;
        f.category = category;
        f.direction = "L2W";  // no threat count in the text, so repeats are exact repeats
        return Syslog(sim::AlertLine(Head(offset), f));
    }
    // The counters as `status` prints them, by name.
    std::map<std::string, std::string> Status() const {
        std::map<std::string, std::string> values;
        std::istringstream in(engine.StatusText());
        for (std::string line; std::getline(in, line);) {
            // Splits at the first colon followed by a blank. The colons inside a time such as
            // 07:41:48 have no blank after them, so "last_alert: 2009-05-14 07:41:48" keeps its
            // value whole. Lines without the separator are skipped.
            const auto colon = line.find(": ");
            if (colon != std::string::npos) values[line.substr(0, colon)] = line.substr(colon + 2);
        }
        return values;
    }
    // The attack names of the history, oldest first.
    std::vector<std::string> HistoryNames() const {
        std::vector<std::string> names;
        // Reads the rig's own engine. Tests that build a second engine have to ask that one's
        // History() directly, since the two keep separate lists in memory.
        for (const HistoryEntry& entry : engine.History().Entries())
            names.push_back(entry.name);
        return names;
    }

    LanguageTable language{Language::English};
    FakeClock clock;
    FakeEventLoop loop{clock};
    FakeUdpSocket socket;
    RecordingNotifier notifier;
    RecordingTray tray;
    RecordingSound sound;
    TempDir dir;
    FailingFileStore files;
    RouterValues router;  // what the simulated router signs with
    WarningLog warnings;
    int handled = 0;
    std::size_t HistoryWarnings() const { return warnings.Starting(language.GetText("History_Write_Msg")).size(); }
    std::vector<std::string> ForeignWarnings() const { return warnings.Starting("A signed router line came from "); }
    std::vector<std::string> PinWarnings() const {
        return warnings.Starting("The router addresses set under Advanced");
    }
    // The stored text has a %s that the engine fills in, so the search uses just the part before
    // it. If the text had no %s, find would return npos and substr would keep the whole text.
    std::vector<std::string> ArchiveWarnings() const {
        const std::string text = language.GetText("Archive_Fail_Msg");
        return warnings.Starting(text.substr(0, text.find("%s")));
    }
    // The store is a parameter so that a test can give a second engine one that blocks, and a null
    // poster means the rig's loop. Everything else is shared: a second engine built from this uses
    // the same socket, clock, notifier and paths as the first.
    EngineServices Services(IFileStore& store, ICallPoster* poster = nullptr) {
        return {.language = language,
                .socket = socket,
                .poster = poster != nullptr ? *poster : loop,
                .clock = clock,
                .timers = loop,
                .notifier = notifier,
                .tray = tray,
                .sound = sound,
                .files = store,
                .warnings = warnings,
                .historyPath = dir.Path() + kHistory,
                .archivePath = dir.Path() + kArchive,
                .archiveRetention = {},
                .noticeGate = quietFlow ? &flow : nullptr};
    }
    // Members are initialised in the order they are declared. Services runs as the initialiser of
    // engine and reads quietFlow and the address of flow, so both have to stay above engine.
    bool quietFlow;
    NoticeFlow flow{{clock, loop, notifier}};
    // Kept last so that it is destroyed first, while the fakes, the file store and the temporary
    // folder it refers to still exist. A member the engine uses must not be moved below it.
    AlertEngine engine{Services(files)};

    void Start() { Start(engine); }
    // The settings, interfaces and CPU are locals that end with this call, so the engine has to
    // take what it needs from them during Start. An engine changed to keep a reference to one of
    // them would be left with a dangling one.
    void Start(AlertEngine& started) {
        SettingsFile file(files, dir.Path() + "/config/settings.ini");
        AutostartEntry autostart(files, dir.Path() + "/config/autostart/Kivo.desktop");
        SettingsStore stored(file, autostart, "/usr/bin/torvane-alert", nullptr);
        FakeInterfaces interfaces;
        FakeCpu cpu;
        EXPECT_EQ(started.Start(stored, interfaces, cpu), SocketError::None);
    }
    // The panel as it is, with change applied.
    void Panel(const std::function<void(Settings&)>& change) {
        // Starts from a copy of the current panel because ApplyPanel takes a full set of values.
        // Building a fresh Settings instead would also reset whatever change does not mention.
        Settings values = engine.Panel();
        change(values);
        engine.ApplyPanel(values);
    }
    // Turns the archive into strings that are easy to compare: kind, name, then marks in a fixed
    // order, the count shown when above one. A virus line with one folded repeat reads
    // "virus:Virus.A:x2", and an alert kept while a block is open ends in ":during block".
    std::vector<std::string> ArchivedKinds() {
        // The archive is written on its own thread, so the rows still under way must be settled
        // before the reader opens the file. Without this the list could come up short from run to
        // run.
        engine.SyncArchive();
        ArchiveReader reader;
        // An archive that does not open gives an empty list, so the caller's comparison fails with
        // a readable difference and the test goes on to its end.
        if (!reader.Open(dir.Path() + kArchive)) return {};
        std::vector<std::string> kinds;
        for (const ArchiveRow& row : reader.Page({}, {ArchiveColumn::Received, false}, std::nullopt, 100).rows)
            kinds.push_back(row.kind + ":" + row.name + (row.withheld ? ":withheld" : "") +
                            (row.duringBlock ? ":during block" : "") +
                            (row.count > 1 ? ":x" + std::to_string(row.count) : ""));
        return kinds;
    }
};

// GoogleTest constructs a new fixture for each test, so no queue, counter or file carries over.
// Deriving from EngineRig lets a test use its members directly, and tests that go through a table
// can still build a separate rig for each case.
class EngineTest : public ::testing::Test, public EngineRig {};

TEST_F(EngineTest, OneDrainTakesQueuedDatagramsInOrderAndLaterMessagesDoNothing) {
    // All three arrive before the loop runs, so they wait in the queue together. The first makes
    // it non-empty and posts the drain; the second and third find it non-empty and post nothing.
    socket.Arrive(AlertDatagram("first"));
    socket.Arrive(AlertDatagram("second"));
    socket.Arrive(AlertDatagram("third"));
    EXPECT_EQ(loop.postedCalls, 1u) << "one drain posted when the queue turned non-empty";

    loop.RunUntilIdle();
    // The notices here take no virtual time, so one slice is enough for the three datagrams. The
    // slice test further down moves the clock in onShow to force several.
    EXPECT_EQ(handled, 1);
    // A second drain inside the first would take the later datagrams before the first is parsed.
    EXPECT_EQ(HistoryNames(), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(engine.PendingDatagrams(), 0u);
}

// The status line and the service's status both follow the drains, in the order they came;
// one that stops following, even from inside its call, hears no more.
TEST_F(EngineTest, SeveralFollowersHearEveryDrainUntilTheyStop) {
    std::vector<std::string> heard;
    // Declared before the follower because the callback needs its own id, which FollowDrains
    // returns only after the lambda has been built. It is captured by reference, so the id is in
    // place by the time the first drain calls it.
    int second = 0;
    engine.FollowDrains([&] { heard.push_back("first"); });
    second = engine.FollowDrains([&] {
        heard.push_back("second");
        // Removes the follower while the engine is still going through its list. "third" must be
        // heard in this same round, so the removal may not skip the next follower or upset the
        // walk.
        engine.StopFollowingDrains(second);
    });
    engine.FollowDrains([&] { heard.push_back("third"); });
    for (int drain = 0; drain < 2; ++drain) {
        socket.Arrive(AlertDatagram("Nimda"));
        // The loop runs after each datagram, so there are two separate drains. Had both been
        // queued first, a single drain could have taken them and the second round would be
        // missing.
        loop.RunUntilIdle();
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second", "third", "first", "third"}));
    EXPECT_EQ(handled, 2) << "the rig's own follower heard both";
}

// Whoever follows the outcomes hears every line that reached the engine once, in arrival
// order, after the history has filed it; a shown line carries the very notice the notifier
// got. A forged line ends in the intake, counted, and reaches nobody.
TEST_F(EngineTest, OutcomesReachTheirFollowersInArrivalOrder) {
    struct Follower : ILineOutcomes {
        const AlertEngine& engine;
        explicit Follower(const AlertEngine& e) : engine(e) {}
        std::vector<std::string> heard;
        std::vector<std::shared_ptr<const Notice>> notices;
        std::vector<std::size_t> filedBefore;
        void Take(const LineOutcome& o) override {
            heard.push_back(o.line.sender + (o.fate == LineFate::Shown    ? " shown"
                                             : o.fate == LineFate::Repeat ? " repeat"
                                                                          : " other"));
            notices.push_back(o.notice);
            // Samples the history at the moment of the call. If followers were told before the
            // history had filed the line, the first entry would be 0 and not 1.
            filedBefore.push_back(engine.History().Entries().size());
        }
    } follower{engine};
    engine.FollowOutcomes(follower);
    socket.Arrive(Alert("Nimda"), "10.0.0.1");
    socket.Arrive(Syslog(sim::AlertLine(Head(0, true), {})), "10.0.0.9");
    // The same text from a different address is still judged a repeat. It is accepted and reported
    // with its own sender, but it is not filed again and carries no notice.
    socket.Arrive(Alert("Nimda"), "10.0.0.2");
    loop.RunUntilIdle();
    EXPECT_EQ(follower.heard, (std::vector<std::string>{"10.0.0.1 shown", "10.0.0.2 repeat"}));
    EXPECT_EQ(engine.Counters().rejectedToken, 1u);
    EXPECT_EQ(follower.filedBefore, (std::vector<std::size_t>{1, 1})) << "the history follows first, a repeat unfiled";
    ASSERT_EQ(notifier.shown.size(), 1u);
    ASSERT_NE(follower.notices[0], nullptr);
    const Notice& shown = notifier.shown[0].notice;
    // Both sides are dereferenced, so this compares the contents of the notices and not their
    // addresses. The null check above has to be fatal for that reason.
    EXPECT_TRUE(*follower.notices[0] == shown) << "the very notice shown";
    EXPECT_EQ(follower.notices[0]->router, "10.0.0.1");
    EXPECT_EQ(follower.notices[0]->threatCount, shown.threatCount);
    ASSERT_TRUE(follower.notices[0]->alert.has_value());
    EXPECT_EQ(follower.notices[0]->alert->name, "Nimda");
    EXPECT_EQ(follower.notices[1], nullptr) << "a repeat shows nothing";
}

// A drain works in slices that return to the event loop: a timer falls due between two
// slices, and nothing is dispatched while a slice is on the stack.
TEST_F(EngineTest, SliceReturnsToTheLoopAndTheNextSliceIsPosted) {
    notifier.onShow = [this] { clock.AdvanceMs(1); };  // each notice takes a millisecond
    int ticks = 0;
    std::vector<int> shownAtTick;
    const auto timer = loop.MakeTimer([&] {
        ++ticks;
        // Records how many notices had been shown at each tick. With forty alerts of a millisecond
        // each, a tick that saw between 1 and 39 must have run after one slice ended and before
        // the last began.
        shownAtTick.push_back(static_cast<int>(notifier.shown.size()));
    });
    timer->Start(1);
    for (int i = 0; i < 40; ++i)
        socket.Arrive(Alert("n" + std::to_string(i)));
    loop.RunUntilIdle();
    // Stopped before the posted calls are compared below, so the timer cannot add anything between
    // the two readings.
    timer->Stop();

    ASSERT_EQ(notifier.shown.size(), 40u);
    EXPECT_GT(handled, 1) << "more than one slice";
    EXPECT_EQ(loop.dispatchesInsideHandler, 0) << "no event dispatched from inside a slice";
    EXPECT_TRUE(std::any_of(shownAtTick.begin(), shownAtTick.end(), [](int n) { return n > 0 && n < 40; }))
        << "the timer ran between two slices";
    EXPECT_EQ(HistoryNames().back(), "n39");
    const std::size_t posted = loop.postedCalls;
    // Signals an arrival although everything has been drained. Posting here would wake the loop
    // for nothing at each spurious signal.
    engine.OnSyslogArrived();
    EXPECT_EQ(loop.postedCalls, posted) << "an empty queue schedules no slice";
}

// A history write that hangs (a full history, so each write is a synced rewrite) holds
// nothing else: notices and answers go on, the History list has every alert at once, and
// once the disk answers the file holds them all, in order.
TEST_F(EngineTest, StuckHistoryWriteHoldsNeitherNoticesNorAnswers) {
    GatedFileStore gated;
    // Fills the file to its limit so that the next alert cannot simply be appended and the file
    // has to be rewritten. The names old0, old1 and so on let the new lines be told apart from
    // them.
    std::string full;
    for (int i = 0; i < kHistoryLines; ++i)
        full += "a][b][c][d][old" + std::to_string(i) + "][H][e][f][g\r\n";
    ASSERT_TRUE(WriteFileAtomically(dir.Path() + kHistory, full));
    // Built after gated, so it is destroyed before it; the engine's history writer must not
    // outlive the store it writes through.
    AlertEngine stuck{Services(gated)};
    Start(stuck);

    // Closed after Start has loaded the full history, so that the load goes through and the write
    // for "first" is the one that gets held.
    gated.Close();
    socket.Arrive(Alert("first"));
    loop.RunUntilIdle();
    // Waits on the real writer thread. Without this the next alerts might be handled before any
    // write was stuck, and the test would pass without showing what it is meant to show.
    ASSERT_TRUE(gated.WaitUntilAWriteIsHeld());
    for (int i = 0; i < 3; ++i) {
        clock.AdvanceMs(60'000);
        socket.Arrive(Alert("while stuck " + std::to_string(i)));
        socket.Arrive(Syslog(sim::IdentityQuery(Head())));
        loop.RunUntilIdle();
    }
    // One notice for "first" and one for each of the three rounds. The history keeps its limit
    // meanwhile: the four new entries have pushed out the four oldest.
    EXPECT_EQ(notifier.shown.size(), 4u);
    EXPECT_EQ(socket.sent.size(), 3u) << "every query answered";
    EXPECT_EQ(stuck.History().Entries().size(), static_cast<std::size_t>(kHistoryLines));
    EXPECT_EQ(stuck.History().Entries().back().name, "while stuck 2");
    EXPECT_EQ(gated.Writes(), 0);

    gated.Open();
    // Must come after Open, since it waits for the writer and the writer is waiting at the gate.
    stuck.FlushHistory();
    // A separate log reads the file again, so what follows checks the disk and not the engine's
    // list in memory.
    HistoryLog reread(dir.Path() + kHistory, nullptr, nullptr, files);
    reread.LoadHistory();
    ASSERT_EQ(reread.Entries().size(), static_cast<std::size_t>(kHistoryLines));
    // Four alerts were added at the end, so with 100 lines "first" sits at index 96 and "while
    // stuck 2" at index 99. Finding both there shows that the order survived the delayed write.
    EXPECT_EQ(reread.Entries()[kHistoryLines - 4].name, "first");
    EXPECT_EQ(reread.Entries().back().name, "while stuck 2");
    EXPECT_EQ(HistoryWarnings(), 0u);
}

TEST_F(EngineTest, StartReadsTheStoredValuesLoadsTheHistoryAndOpensThePort) {
    ASSERT_TRUE(WriteFileAtomically(dir.Path() + kHistory, "a][b][c][d][Slammer][H][e][f][g\r\n"));
    SettingsFile file(files, dir.Path() + "/config/settings.ini");
    AutostartEntry autostart(files, dir.Path() + "/config/autostart/Kivo.desktop");
    SettingsStore stored(file, autostart, "/usr/bin/torvane-alert", nullptr);
    // Written before Start, which reads the values once. The rig had already opened 514, so
    // openedPort changing to 6000 shows that the stored port was taken up.
    ASSERT_TRUE(file.Set({{"Port", "6000"}, {"Interval", "30"}}));
    FakeInterfaces interfaces;
    FakeCpu cpu;
    EXPECT_EQ(engine.Start(stored, interfaces, cpu), SocketError::None);
    EXPECT_EQ(engine.Panel().port, 6000);
    EXPECT_EQ(engine.Panel().interval, 30);
    EXPECT_EQ(socket.openedPort, 6000);
    EXPECT_EQ(HistoryNames(), (std::vector<std::string>{"Slammer"}));
    // The last two characters are the CPU tail of the router values, here the built-in one. With a
    // stored tail of 07 the same fake CPU gives FFFBEBBF07, as the reload test shows.
    EXPECT_EQ(engine.Identity().cpuCode, "FFFBEBBF01");
}

// The subnets of the adapters found at start bound where a relay prefix may aim an answer
// (the fake workstation is 192.168.1.10/24); the direct sender is answered wherever it is.
TEST_F(EngineTest, RelayNamedAnswersStayInsideTheSubnetsFoundAtStart) {
    Start();
    struct Case {
        const char* relay;  // "" for none
        const char* peer;
        bool answered;
    } cases[] = {
        {"192.168.1.20", "192.168.1.1", true},
        {"192.168.2.20", "192.168.1.1", false},
        {"127.0.0.1", "192.168.1.1", false},
        {"169.254.9.9", "192.168.1.1", false},
        {"", "198.51.100.7", true},
    };
    // The engine's counter is not reset between cases, so the expected value adds up: 0 after the
    // first case, then 1, 2 and 3, and still 3 after the last one, which is answered.
    std::uint64_t refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.relay) + " from " + c.peer);
        // Cleared for each case so that the size below is 0 or 1 for this query alone.
        socket.sent.clear();
        const std::string prefix = *c.relay ? sim::RelayPrefix(c.relay, 514) : "";
        socket.Arrive(prefix + Syslog(sim::IdentityQuery(Head())), c.peer);
        loop.RunUntilIdle();
        ASSERT_EQ(socket.sent.size(), c.answered ? 1u : 0u);
        if (c.answered) {
            EXPECT_EQ(socket.sent[0].address, *c.relay ? c.relay : c.peer);
        }
        refused += c.answered ? 0 : 1;
        EXPECT_EQ(Status()["answers_refused"], std::to_string(refused));
    }
}

// The router values follow the file at start and at each reload: a malformed one is named
// (never its text) and is the built-in one, and a new CPU tail reaches the identity at once.
TEST_F(EngineTest, RouterValuesFollowTheFileAtStartAndReload) {
    SettingsFile file(files, dir.Path() + "/config/settings.ini");
    AutostartEntry autostart(files, dir.Path() + "/config/autostart/Kivo.desktop");
    SettingsStore stored(file, autostart, "/usr/bin/torvane-alert", nullptr);
    RouterValues own;
    own.tokenKey = "An own key, thirty-two chars: ok";
    own.cpuTail = "07";
    ASSERT_TRUE(file.Set({{"TokenKey", own.tokenKey}, {"CpuTail", own.cpuTail}}));
    FakeInterfaces interfaces;
    FakeCpu cpu;
    ASSERT_EQ(engine.Start(stored, interfaces, cpu), SocketError::None);
    EXPECT_EQ(engine.Router(), own);
    EXPECT_EQ(engine.Identity().cpuCode, "FFFBEBBF07");
    EXPECT_EQ(Status()["router_key"], "set");
    // The rig's router still signs with the built-in values while the engine now expects the
    // stored key. The line is therefore refused and rejected_token rises to 1.
    socket.Arrive(Alert("signed with the built-in key"));
    loop.RunUntilIdle();
    EXPECT_EQ(Status()["rejected_token"], "1");

    ASSERT_TRUE(file.Set({{"TokenKey", "a key of only thirty characters"}, {"CpuTail", "09"}}));
    engine.Reload(stored);
    // Only the tail differs from a default RouterValues. The malformed key falls back to the
    // built-in one and not to the key that was in force before the reload, while the valid tail
    // beside it is still taken.
    RouterValues expected;
    expected.cpuTail = "09";
    EXPECT_EQ(engine.Router(), expected);
    EXPECT_EQ(engine.Identity().cpuCode, "FFFBEBBF09");
    EXPECT_EQ(Status()["router_key"], "built-in");
    EXPECT_EQ(warnings.Starting("The settings file holds router values"),
              std::vector<std::string>{"The settings file holds router values that are not of their form: TokenKey. "
                                       "The built-in value is used for each until it is mended."});
    // The same signer as before, now accepted because the engine is back on the built-in key.
    // rejected_token staying at 1 confirms that this line was not refused.
    socket.Arrive(Alert("taken again"));
    loop.RunUntilIdle();
    EXPECT_EQ(Status()["rejected_token"], "1");
    EXPECT_EQ(HistoryNames(), std::vector<std::string>{"taken again"});
}

TEST_F(EngineTest, HistoryThatCannotBeWrittenWarnsOnceAndKeepsTheAlerts) {
    files.appendOnly = 0;  // a full disk: no byte of an append reaches the file
    socket.Arrive(AlertDatagram("one"));
    loop.RunUntilIdle();
    // Flushed after each alert so that the two writes are tried, and fail, separately. One warning
    // after two failures is the point of the test; a single grouped write would not prove it.
    engine.FlushHistory();
    socket.Arrive(AlertDatagram("two"));
    loop.RunUntilIdle();
    engine.FlushHistory();
    // The warning is posted from the writer thread to the loop, so it is not shown until the loop
    // runs again after the flush.
    loop.RunUntilIdle();
    EXPECT_EQ(HistoryNames(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(HistoryWarnings(), 1u);
    EXPECT_EQ(warnings.threads, std::vector<std::thread::id>(warnings.texts.size(), std::this_thread::get_id()))
        << "the warning runs on the event loop, not on the writer thread";
    EXPECT_EQ(notifier.shown.size(), 2u);
    EXPECT_EQ(ReadSmallFile(dir.Path() + kHistory).value_or(""), "");
}

// Every accepted line is one archive row, in order, beside the history file and the notices;
// the tooltip's line counts today's attacks and blocks (folded repeats too).
TEST_F(EngineTest, AcceptedAlertsReachTheArchiveInOrder) {
    Start();
    socket.Arrive(Alert("Virus.A"));
    socket.Arrive(Alert("Virus.A"));  // a repeat inside the interval folds in
    socket.Arrive(AlertDatagram("Nimda"));
    socket.Arrive(Syslog(sim::MessageLine(Head(), "hello")));
    socket.Arrive(Alert("Code", "BLK"));
    socket.Arrive(Syslog(sim::UnblockLine(Head())));
    loop.RunUntilIdle();
    const std::vector<std::string> expected = {"virus:Virus.A:x2", "attack:Nimda", "message:[MORVESTAL]hello",
                                               "block:Code", "unblock:"};
    // Six lines make five rows, because the second Virus.A raises the count of the first row
    // instead of adding its own.
    EXPECT_EQ(ArchivedKinds(), expected);
    loop.RunUntilIdle();  // the archive's opening
    // Just the two attacks and the block line are in the history. The message and the unblock are
    // kept by the archive alone.
    EXPECT_EQ(HistoryNames(), (std::vector<std::string>{"Virus.A", "Nimda", "Code"}));
    EXPECT_TRUE(ArchiveWarnings().empty());
    // Virus.A counts twice and Nimda once, which makes 3 attacks; the BLK line is the one block.
    // The repeat counts here although it showed no notice of its own.
    EXPECT_NE(engine.StatusLine().find("today: 3 attacks, 1 blocks"), std::string::npos) << engine.StatusLine();
}

// A block line re-sent every second must not silence the record: what comes during the
// block is archived, marked, but pops nothing up, writes no history line, moves no count and
// does not lengthen the block.
TEST_F(EngineTest, ABlockKeepsWhatArrivesDuringItInTheArchiveOnly) {
    Start();
    socket.Arrive(Alert("Scan", "BLK"));
    loop.RunUntilIdle();
    ASSERT_TRUE(engine.Gate().Block().IsOpen());
    // Taken after the block's own notice, so an equal size later means that nothing sent during
    // the block was shown.
    const std::size_t shownBefore = notifier.shown.size();
    socket.Arrive(Alert("Scan", "BLK"));
    socket.Arrive(Alert("Nimda"));
    socket.Arrive(AlertDatagram("Slammer"));
    socket.Arrive(Syslog(sim::MessageLine(Head(), "call the help desk")));
    socket.Arrive(Syslog(sim::IdentityQuery(Head())));
    socket.Arrive(Syslog(sim::AlertLine(Head(0, true), {})));  // forged: not kept
    loop.RunUntilIdle();
    EXPECT_EQ(notifier.shown.size(), shownBefore);
    EXPECT_EQ(engine.Gate().ThreatCount(), 0);
    EXPECT_TRUE(socket.sent.empty()) << "no answer during a block";
    // Moves time through the loop and not through the clock alone, so that timers falling due on
    // the way get to run. After 301 seconds the block is over.
    loop.AdvanceMs(301000);
    EXPECT_FALSE(engine.Gate().Block().IsOpen()) << "the repeated block line did not lengthen the block";
    socket.Arrive(Alert("After"));
    loop.RunUntilIdle();

    const std::vector<std::string> expected = {"block:Scan",
                                               "block:Scan:during block",
                                               "virus:Nimda:during block",
                                               "attack:Slammer:during block",
                                               "message:[MORVESTAL]call the help desk:during block",
                                               "virus:After"};
    EXPECT_EQ(ArchivedKinds(), expected);
    EXPECT_EQ(HistoryNames(), (std::vector<std::string>{"Scan", "After"}));
    // The repeated block line, Nimda, Slammer, the message and the query make five. The archive
    // has just four rows marked during the block, because a query is not kept there. The forged
    // line is counted under its token although a block was open, and the two accepted lines are
    // Scan and After.
    EXPECT_EQ(Status()["rejected_blocked"], "5");
    EXPECT_EQ(Status()["rejected_token"], "1");
    EXPECT_EQ(Status()["accepted"], "2");
}

// A recalled notice names the router of the line it came from, whatever came later from
// another address: a forged line, a signed message, a line outside the pin.
TEST_F(EngineTest, ARecallNamesTheRouterOfItsOwnLine) {
    struct Case {
        const char* name;
        // Built with the fixture's clock and router but sent to another rig. That works because
        // both rigs start at the same moment and sign with the same default values; a case that
        // moved either clock would have to build its line from its own rig.
        std::string later;
        bool pinned;
    };
    const Case cases[] = {
        {"forged alert", Syslog(sim::AlertLine(Head(0, true), {})), false},
        {"signed message", Syslog(sim::MessageLine(Head(), "call the help desk")), false},
        {"alert outside the pin", AlertDatagram("Other"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        rig.engine.SetRouterPin(c.pinned ? "10.0.0.1" : "");
        rig.socket.Arrive(rig.AlertDatagram("Nimda"), "10.0.0.1");
        // Queued before the loop runs, so the later line has been handled by the time the recall
        // is asked for. An engine that remembered the address of the last datagram would name
        // 10.0.0.9.
        rig.socket.Arrive(c.later, "10.0.0.9");
        rig.loop.RunUntilIdle();
        ASSERT_FALSE(rig.notifier.shown.empty());
        EXPECT_EQ(rig.notifier.shown.front().notice.router, "10.0.0.1");
        rig.engine.RecallFromTray();
        ASSERT_GE(rig.notifier.shown.size(), 2u);
        // In the case of the signed message two notices may already have been shown, so the size
        // alone proves nothing. The attack's name in the last one shows that the recall brought
        // back the alert.
        EXPECT_NE(rig.notifier.shown.back().text.find("\"Nimda\""), std::string::npos);
        EXPECT_EQ(rig.notifier.shown.back().notice.router, "10.0.0.1");
    }
}

// The archive opens on its writer's thread; alerts accepted before the event loop hears how
// it went count once, and a failed open is said once, whoever says it first: a drain or the
// news of the opening.
TEST_F(EngineTest, ArchiveThatCannotBeOpenedIsSaidOnceAndNoticesGoOn) {
    // An ordinary file takes the place of the folder that the archive's path runs through, so
    // opening it must fail. The history lies under /data and is not affected.
    ASSERT_TRUE(WriteFileAtomically(dir.Path() + "/state", "a file where the folder should be"));
    HeldPoster held(loop);
    AlertEngine failing{Services(files, &held)};
    Start(failing);
    socket.Arrive(AlertDatagram("one"));
    loop.RunUntilIdle();
    // By now the writer has posted the news of the opening, and the poster keeps it back. The next
    // alert can thus meet the failure before the loop has heard of it, which sets up the two ways
    // of reporting it.
    held.WaitHeld();
    EXPECT_FALSE(failing.ArchiveKept());
    socket.Arrive(AlertDatagram("two"));  // its drain finds the failure
    loop.RunUntilIdle();
    // The held news arrives second, after the drain has had its chance to report. The count of one
    // below shows that the two do not both warn.
    held.Release();
    loop.RunUntilIdle();
    failing.SyncArchive();
    ASSERT_EQ(ArchiveWarnings().size(), 1u);
    socket.Arrive(AlertDatagram("three"));
    loop.RunUntilIdle();
    EXPECT_EQ(ArchiveWarnings().size(), 1u);
    EXPECT_FALSE(failing.ArchiveKept());
    EXPECT_EQ(notifier.shown.size(), 3u);
    EXPECT_EQ(failing.History().Entries().size(), 3u);
    failing.FlushHistory();
    EXPECT_NE(ReadSmallFile(dir.Path() + kHistory).value_or("").find("][three]["), std::string::npos);
    // Without an archive there are no daily counts, so the status line leaves that part out
    // instead of showing a number it cannot know.
    EXPECT_EQ(failing.StatusLine().find("today"), std::string::npos);
}

TEST_F(EngineTest, StoredCountsThatArriveAfterAnAlertAddToItOnce) {
    {
        // Lives in its own block so that the archive is closed before the engine opens the same
        // file.
        Archive stored;
        ASSERT_TRUE(stored.Open(dir.Path() + kArchive)) << stored.Error();
        ArchiveRow attack;
        attack.kind = "attack";
        attack.receivedUnix = clock.NowUnix() - 60;
        attack.received = "2009-05-14 07:40:48";
        attack.count = 4;  // a folded repeat counts each time
        ArchiveRow block = attack;
        block.kind = "block";
        block.count = 1;
        ArchiveRow yesterday = attack;
        // Takes 40000 seconds, or 11 hours, 6 minutes and 40 seconds, from 07:40:48, which gives
        // 20:34:08 the day before. The row is stored but must stay out of today's count.
        yesterday.receivedUnix -= 40000;
        yesterday.received = "2009-05-13 20:34:08";
        ASSERT_TRUE(stored.WriteBatch({attack, block, yesterday})) << stored.Error();
    }
    HeldPoster held(loop);
    AlertEngine late{Services(files, &held)};
    int told = 0;
    late.FollowDrains([&told] { ++told; });
    ArchiveReader::WatchThread(std::this_thread::get_id());
    // A reading before Start, so that the comparison afterwards covers the queries Start itself
    // makes on this thread and no others. Watching ends right after it, before the test runs its
    // own reader here.
    const int queriesBefore = ArchiveReader::QueriesOnWatchedThread();
    Start(late);
    EXPECT_EQ(ArchiveReader::QueriesOnWatchedThread(), queriesBefore) << "Start read the archive on its thread";
    ArchiveReader::WatchThread({});

    socket.Arrive(AlertDatagram("Nimda"));
    socket.Arrive(Alert("Code", "BLK"));
    loop.RunUntilIdle();
    held.WaitHeld();
    // The opening may be finished on the writer's thread, but its news is still held. Until the
    // loop hears it the engine reports no archive and no counts, even though two alerts have been
    // accepted.
    EXPECT_FALSE(late.ArchiveKept());
    EXPECT_EQ(late.StatusLine().find("today"), std::string::npos) << "no count short of the stored ones";
    // Both alerts have been drained by now, so the one further call after Release can come only
    // from the arrival of the stored counts.
    const int toldBefore = told;
    held.Release();
    loop.RunUntilIdle();
    EXPECT_TRUE(late.ArchiveKept());
    EXPECT_EQ(told, toldBefore + 1) << "the status line follows the stored counts";
    // Today's stored 4 attacks and 1 block plus the Nimda and the block line from this run give 5
    // and 2. Counting the new alerts again from the archive would give 6 and 3, and including
    // yesterday's row would give 9 attacks.
    EXPECT_NE(late.StatusLine().find("today: 5 attacks, 2 blocks"), std::string::npos) << late.StatusLine();

    late.SyncArchive();
    // Arrives while the block opened by "Code" is still on, as the clock has not moved. It still
    // goes to the archive and raises today's attacks from 5 to 6.
    socket.Arrive(AlertDatagram("Slammer"));
    loop.RunUntilIdle();
    late.SyncArchive();
    EXPECT_NE(late.StatusLine().find("today: 6 attacks, 2 blocks"), std::string::npos) << late.StatusLine();
    ArchiveReader reader;
    ASSERT_TRUE(reader.Open(dir.Path() + kArchive));
    // Counts rows and not occurrences: three stored ones, the stored attack being one row despite
    // its count of 4, and three from this run.
    EXPECT_EQ(reader.Count({}), 6);
    EXPECT_TRUE(ArchiveWarnings().empty());
}

// After a restart the status line's last alert is the newest one the archive holds, until a
// later one comes.
TEST_F(EngineTest, LastAlertIsKnownAgainFromTheArchive) {
    const std::int64_t before = clock.NowUnix() - 3600;
    {
        Archive stored;
        ASSERT_TRUE(stored.Open(dir.Path() + kArchive)) << stored.Error();
        ArchiveRow attack;
        attack.kind = "attack";
        attack.receivedUnix = before;
        attack.received = "2009-05-14 06:41:48";
        ASSERT_TRUE(stored.WriteBatch({attack})) << stored.Error();
    }
    HeldPoster held(loop);
    AlertEngine late{Services(files, &held)};
    Start(late);
    // Makes sure the news of the stored alert is posted but not yet delivered. The "none yet" that
    // follows is then a certain state and does not depend on how fast the writer is.
    held.WaitHeld();
    EXPECT_NE(late.StatusLine().find("last alert: none yet"), std::string::npos) << late.StatusLine();
    held.Release();
    loop.RunUntilIdle();
    EXPECT_NE(late.StatusLine().find("last alert: " + LastAlertText(clock, before) + ";"), std::string::npos)
        << late.StatusLine();

    // A minute later the new alert's time differs from the stored one, so the last check cannot
    // pass on the old text.
    clock.AdvanceMs(60000);
    socket.Arrive(AlertDatagram("Nimda"));
    loop.RunUntilIdle();
    EXPECT_NE(late.StatusLine().find("last alert: " + LastAlertText(clock, clock.NowUnix()) + ";"), std::string::npos)
        << late.StatusLine();
}

// Alerts whose notice was shown wait unseen, in the archive and in the tray's attention, until
// their notice is clicked, History shows their rows or all are marked seen; a muted alert and
// one held during a block never wait; what waits is known again after a restart.
TEST_F(EngineTest, UnseenAlertsAskForAttentionUntilSeen) {
    Start();
    // Three steps in this order: the loop drains the datagrams, the sync waits for the archive's
    // writer, and the second run delivers what the writer posted back. Leaving out the last could
    // leave the unseen count and the tray behind the archive.
    const auto settle = [this] {
        loop.RunUntilIdle();
        engine.SyncArchive();
        loop.RunUntilIdle();
    };
    // Takes the record from a notice that was really shown, as a click would. An unknown name
    // records a failure and returns an empty record, so the test carries on and reports the later
    // mismatches too.
    const auto shownAlert = [this](const std::string& name) {
        for (const auto& shown : notifier.shown)
            if (shown.notice.alert && shown.notice.alert->name == name) return *shown.notice.alert;
        ADD_FAILURE() << name << " was not shown";
        return AlertRecord{};
    };
    // The steps build on one another in a single engine, so their order matters. Each is a
    // function because it looks up notices that exist only once earlier steps have run. Rows are
    // numbered as they arrive: Slammer 1, Nimda 2, the muted Nimda 3, Blaster 4. Marking row 2
    // therefore leaves Blaster alone unseen.
    struct Case {
        const char* what;
        std::function<void()> step;
        std::int64_t unseen;
        bool attention;
    } cases[] = {
        {"an attack shown", [&] { socket.Arrive(AlertDatagram("Slammer")); }, 1, true},
        {"another", [&] { socket.Arrive(AlertDatagram("Nimda")); }, 2, true},
        {"one muted",
         [&] {
             engine.Mutes().Mute(MuteKeyOf(shownAlert("Nimda")));
             // Twenty seconds separate the two Nimda lines so that the second is not folded in as
             // a repeat. It is filed as an entry of its own, which the count of 2 in the history
             // checks below.
             clock.AdvanceMs(20000);
             socket.Arrive(AlertDatagram("Nimda"));
         },
         2, true},
        {"its notice clicked", [&] { engine.MarkSeen(shownAlert("Slammer")); }, 1, true},
        {"clicked again", [&] { engine.MarkSeen(shownAlert("Slammer")); }, 1, true},
        {"a third", [&] { socket.Arrive(AlertDatagram("Blaster")); }, 2, true},
        {"History showed row 2", [&] { engine.MarkSeen(std::vector<std::int64_t>{2}); }, 1, true},
        {"all marked seen", [&] { engine.MarkAllSeen(); }, 0, false},
        {"a block and what comes during it",
         [&] {
             socket.Arrive(Alert("Scan", "BLK"));
             // Arrives with the block already open, so it is archived without waiting to be seen.
             // The one unseen alert after this step is the block itself.
             socket.Arrive(AlertDatagram("During"));
         },
         1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.step();
        settle();
        EXPECT_EQ(engine.Unseen(), c.unseen);
        EXPECT_EQ(tray.attention, c.attention);
        EXPECT_EQ(Status()["unseen"], std::to_string(c.unseen));
    }
    const std::vector<std::string> history = HistoryNames();
    EXPECT_EQ(std::count(history.begin(), history.end(), "Nimda"), 2) << "the muted one is filed too";
    EXPECT_EQ(
        std::count_if(notifier.shown.begin(), notifier.shown.end(),
                      [](const auto& shown) { return shown.notice.alert && shown.notice.alert->name == "Nimda"; }),
        1);
    // Shares the first engine's files but starts with nothing in memory, so its count of 1, the
    // block, has to come from the archive.
    AlertEngine again{Services(files)};
    Start(again);
    again.SyncArchive();
    loop.RunUntilIdle();
    EXPECT_EQ(again.Unseen(), 1) << "the marks are in the archive";
}

TEST_F(EngineTest, EveryFateOfADatagramIsCountedUnderItsOwnName) {
    struct Case {
        const char* what;
        // Queues the lines and changes settings on the case's own rig; the loop at the end of the
        // test runs the drain. A case runs the loop itself only where time has to pass between two
        // lines.
        std::function<void(EngineRig&)> run;
        std::map<std::string, std::string> expected;  // every counter not named here stays 0
        bool quiet = false;                           // the desktop's do-not-disturb is on
    } cases[] = {
        {"accepted alert",
         [](EngineRig& t) { t.socket.Arrive(t.Alert("A")); },
         {{"received", "1"}, {"accepted", "1"}, {"shown", "1"}}},
        {"repeat swallowed",
         [](EngineRig& t) {
             t.socket.Arrive(t.Alert("A"));
             t.socket.Arrive(t.Alert("A"));
         },
         {{"received", "2"}, {"accepted", "2"}, {"shown", "1"}, {"repeats", "1"}}},
        {"query answered",
         [](EngineRig& t) { t.socket.Arrive(t.Syslog(sim::IdentityQuery(t.Head()))); },
         {{"received", "1"}, {"accepted", "1"}, {"answered", "1"}}},
        {"no [Alert] tag",
         [](EngineRig& t) { t.socket.Arrive(t.Syslog("just a syslog line")); },
         {{"received", "1"}, {"rejected_no_alert", "1"}}},
        {"bad token",
         [](EngineRig& t) { t.socket.Arrive(t.Syslog(sim::AlertLine(t.Head(0, true), {}))); },
         {{"received", "1"}, {"rejected_token", "1"}}},
        {"clock check",
         [](EngineRig& t) {
             t.engine.SetTimeCheck(true);
             t.socket.Arrive(t.Alert("late", "ATK", -3600));
         },
         {{"received", "1"}, {"rejected_clock", "1"}}},
        // A captured block line played again a day later must not hold back what follows.
        {"stale block, then a genuine alert",
         [](EngineRig& t) {
             t.engine.SetTimeCheck(true);
             t.socket.Arrive(t.Alert("replayed", "BLK", -86400));
             t.socket.Arrive(t.Alert("A"));
         },
         {{"received", "2"}, {"rejected_clock", "1"}, {"accepted", "1"}, {"shown", "1"}}},
        // With the check on it weighs every signed kind: a captured unblock or query played
        // again later is not acted on.
        {"stale unblock leaves the block",
         [](EngineRig& t) {
             t.socket.Arrive(t.Alert("scan", "BLK"));
             t.engine.SetTimeCheck(true);
             // The unblock is signed a day ago and fails the clock check, so the block stays open
             // and the fresh alert after it ends under rejected_blocked.
             t.socket.Arrive(t.Syslog(t.Head(-86400) + "[c=UBLK]"));
             t.socket.Arrive(t.Alert("A"));
         },
         {{"received", "3"}, {"accepted", "1"}, {"shown", "1"}, {"rejected_clock", "1"}, {"rejected_blocked", "1"}}},
        {"stale query not answered",
         [](EngineRig& t) {
             t.engine.SetTimeCheck(true);
             t.socket.Arrive(t.Syslog(sim::IdentityQuery(t.Head(-86400))));
         },
         {{"received", "1"}, {"rejected_clock", "1"}}},
        {"time code played again after its minute",
         [](EngineRig& t) {
             t.engine.SetTimeCheck(true);
             // The same signed head is kept for both lines, so they carry one time code although
             // their bodies differ. The first use is drained before the clock moves. After 61
             // seconds the second is refused as a replay and not by the clock check, so the code
             // has to be remembered beyond its own minute.
             const std::string head = t.Head();
             t.socket.Arrive(t.Syslog(sim::AlertLine(head, {})));
             t.loop.RunUntilIdle();
             t.clock.AdvanceMs(61000);
             t.socket.Arrive(t.Syslog(head + "[c=MSG][m=call +1-555-0100]"));
         },
         {{"received", "2"}, {"accepted", "1"}, {"shown", "1"}, {"rejected_replay", "1"}}},
        {"while blocked",
         [](EngineRig& t) {
             t.socket.Arrive(t.Alert("scan", "BLK"));
             t.socket.Arrive(t.Alert("A"));
         },
         {{"received", "2"}, {"accepted", "1"}, {"shown", "1"}, {"rejected_blocked", "1"}}},
        {"other facility",
         [](EngineRig& t) { t.socket.Arrive(t.Syslog(sim::AlertLine(t.Head(), {}), 3)); },
         {{"received", "1"}, {"rejected_facility", "1"}}},
        {"malformed header",
         [](EngineRig& t) { t.socket.Arrive("no angle brackets here"); },
         {{"received", "1"}, {"rejected_malformed", "1"}}},
        {"malformed relay prefix",
         [](EngineRig& t) { t.socket.Arrive("[RIP=10.1.1.1]" + t.Alert("A")); },
         {{"received", "1"}, {"rejected_malformed", "1"}}},
        {"oversize",
         [](EngineRig& t) { t.socket.Arrive(t.Alert("A") + std::string(1500, 'x')); },
         {{"received", "1"}, {"rejected_oversize", "1"}}},
        {"sender not pinned",
         [](EngineRig& t) {
             t.engine.SetRouterPin("192.168.1.1");
             t.socket.Arrive(t.Alert("A"), "192.168.1.66");
         },
         {{"received", "1"}, {"rejected_sender", "1"}}},
        {"switched off",
         [](EngineRig& t) {
             t.Panel([](Settings& v) { v.alertNotices = false; });
             t.socket.Arrive(t.Alert("A"));
         },
         {{"received", "1"}, {"rejected_switched_off", "1"}}},
        {"kernel drops",
         [](EngineRig& t) {
             // The socket's own count of datagrams that did not reach the program. It appears
             // under dropped_kernel and is not added to received, which stays at 1.
             t.socket.kernelDrops = 7;
             t.socket.Arrive(t.Alert("A"));
         },
         {{"received", "1"}, {"accepted", "1"}, {"shown", "1"}, {"dropped_kernel", "7"}}},
        // Notices nobody saw are not counted as shown; a block shows whatever the quiet.
        {"held while quiet",
         [](EngineRig& t) {
             t.socket.Arrive(t.Alert("A"));
             t.socket.Arrive(t.Syslog(t.Head() + "[c=MSG][m=hi]"));
             // The third line gets through the quiet because it is a block. The alert and the
             // message before it are accepted but held, hence 3 accepted, 2 held and 1 shown.
             t.socket.Arrive(t.Alert("scan", "BLK"));
         },
         {{"received", "3"}, {"accepted", "3"}, {"held_while_quiet", "2"}, {"shown", "1"}},
         true},
        {"muted",
         [](EngineRig& t) {
             // The key has to match what Alert sends: category ATK with direction L2W, the name,
             // and the source address a default AlertFields carries. If one of these changes in
             // the helper, the mute no longer applies.
             t.engine.Mutes().Mute({KindOfAlert("ATK", "L2W"), "A", "203.0.113.5"});
             t.socket.Arrive(t.Alert("A"));
         },
         {{"received", "1"}, {"accepted", "1"}, {"muted", "1"}}},
    };
    // The names are listed so that a case also fails when a counter it does not expect has moved.
    // A new counter has to be added here to be covered.
    const char* counters[] = {"received",
                              "accepted",
                              "shown",
                              "repeats",
                              "held_while_quiet",
                              "muted",
                              "answered",
                              "answers_limited",
                              "answers_refused",
                              "rejected_no_alert",
                              "rejected_token",
                              "rejected_clock",
                              "rejected_blocked",
                              "rejected_replay",
                              "rejected_facility",
                              "rejected_malformed",
                              "rejected_oversize",
                              "rejected_sender",
                              "rejected_switched_off",
                              "dropped_kernel",
                              "dropped_queue_full"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case, because the counters run on for as long as the engine lives.
        EngineRig t(c.quiet);
        c.run(t);
        t.loop.RunUntilIdle();
        const auto status = t.Status();
        for (const char* name : counters) {
            const auto want = c.expected.find(name);
            const auto got = status.find(name);
            // A counter missing from the status text reads "(none)", which matches neither "0" nor
            // an expected number. One that is renamed or dropped therefore fails instead of
            // passing as zero.
            EXPECT_EQ(got == status.end() ? "(none)" : got->second, want == c.expected.end() ? "0" : want->second)
                << name;
        }
    }
}

TEST_F(EngineTest, AnAlertThatFailsTheClockCheckIsFiledAndChangesNothingElse) {
    Panel([](Settings& v) {
        v.timeCheck.m_enabled = true;
        v.interval = 60;
    });
    sim::AlertFields attack;
    attack.name = "old";
    // This direction puts the number of threats in the notice text, which the last check reads.
    // The helper Alert uses L2W, whose text lacks it.
    attack.direction = "W2L";
    for (int i = 0; i < 3; ++i)  // replays of one line are filed once
        socket.Arrive(Syslog(sim::AlertLine(Head(-86400), attack)));
    socket.Arrive(Alert("oldscan", "BLK", -86400));
    loop.RunUntilIdle();
    EXPECT_FALSE(engine.Gate().Block().IsOpen());
    EXPECT_EQ(engine.Gate().ThreatCount(), 0);
    EXPECT_TRUE(notifier.shown.empty());
    EXPECT_EQ(Status()["last_alert"], "none");
    // Three replays and the old block line make four: each is counted although the replays are
    // filed once.
    EXPECT_EQ(Status()["rejected_clock"], "4");
    EXPECT_EQ(HistoryNames(), (std::vector<std::string>{"old", "oldscan"}));

    attack.name = "new";
    // The same fields signed with the present time. A total of 1 in its notice means that none of
    // the stale lines had been added to the count.
    socket.Arrive(Syslog(sim::AlertLine(Head(), attack)));
    loop.RunUntilIdle();
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_NE(notifier.shown[0].text.find("Total number of threats detected: 1"), std::string::npos)
        << notifier.shown[0].text;
}

TEST_F(EngineTest, StatusSaysWhereItListensOrWhyNot) {
    auto status = Status();
    EXPECT_EQ(status["listening"], "yes");
    EXPECT_EQ(status["port"], "514");
    EXPECT_EQ(status["last_alert"], "none");
    // Calls the free function with an empty last alert to check the wording on its own; the checks
    // further down go through the engine's method.
    EXPECT_EQ(StatusLine(language, engine.Listening(), ""), "Listening on UDP 514; last alert: none yet");

    socket.Arrive(Alert("A"));
    loop.RunUntilIdle();
    EXPECT_EQ(Status()["last_alert"], "2009-05-14 07:41:48");
    EXPECT_EQ(engine.StatusLine(), "Listening on UDP 514; last alert: 2009-05-14 07:41:48");

    struct Case {
        SocketError error;
        const char* reason;
        const char* line;
    } cases[] = {
        {SocketError::AddressInUse, "in use", "Not listening on UDP 514: the port is used by another program"},
        {SocketError::AccessDenied, "needs privileges", "Not listening on UDP 514: the port needs privileges"},
        {SocketError::NeedsRestart, "needs privileges", "Not listening on UDP 514: the port needs privileges"},
        {SocketError::Other, "refused", "Not listening on UDP 514: the port was refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Sets the result of the next opening. The outcome is read through the status text and the
        // status line, so the return value of ListenOn is not used.
        socket.openResult = c.error;
        engine.ListenOn(514);
        // Status returns a copy of the text at that moment, so it has to be read again after each
        // attempt.
        status = Status();
        EXPECT_EQ(status["listening"], "no");
        EXPECT_EQ(status["reason"], c.reason);
        // The whole line is compared, so this also checks that the time of the last alert is left
        // out while the engine is not listening.
        EXPECT_EQ(engine.StatusLine(), c.line);
    }
}

TEST_F(EngineTest, ForeignSenderWarnsOncePerRunNamingTheAddress) {
    engine.SetRouterPin("192.168.1.1");
    socket.Arrive(Alert("A"), "192.168.1.66");
    socket.Arrive(Alert("B"), "192.168.1.77");
    socket.Arrive(Alert("C"), "192.168.1.1");
    loop.RunUntilIdle();
    // Two foreign senders gave one warning, and it names the first. Fatal, because the next line
    // reads element 0. The second sender is still counted, which is why rejected_sender ends at 2.
    ASSERT_EQ(ForeignWarnings().size(), 1u);
    EXPECT_NE(ForeignWarnings()[0].find("192.168.1.66"), std::string::npos);
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_NE(notifier.shown[0].text.find("\"C\""), std::string::npos);
    EXPECT_EQ(Status()["rejected_sender"], "2");
}

TEST_F(EngineTest, ARouterListReadNamesWhatIsWrongAndItsValidEntriesStillPin) {
    const std::string left = "The router addresses set under Advanced hold entries that are not IPv4 addresses: ";
    // The two flags say which sender is taken, apart from what the warning says. In the last case
    // the long entry is cut after 64 bytes: the escape byte, the four characters "[31m" and 59 of
    // the x's. The escape byte is printed as \x1b, so the quoted text is longer than 64.
    struct Case {
        const char* what;
        std::string stored;
        bool routerTaken;     // a signed line from 192.168.1.1
        bool otherTaken;      // one from 192.168.1.66
        std::string warning;  // "" for none
    } cases[] = {
        {"empty: any sender", "", true, true, ""},
        {"one address", "192.168.1.1", true, false, ""},
        {"commas", "192.168.1.1,192.168.1.66", true, true, ""},
        {"blanks and semicolons separate too", " 192.168.1.1;\t192.168.1.66 ", true, true, ""},
        {"leading zeros name the same address", "192.168.001.001", true, false, ""},
        {"CIDR only: no sender, said", "192.168.1.0/24", false, false,
         left + "\"192.168.1.0/24\". No valid address is left, so every signed line is ignored until the list "
                "is mended."},
        {"mixed: the valid one pins, each bad one named once", "192.168.1.1, router, 10.0.0.300, router", true, false,
         left + "\"router\", \"10.0.0.300\". They are left out; signed lines are taken only from 192.168.1.1."},
        {"control bytes and a long entry are quoted safely", "192.168.1.1 \x1b[31m" + std::string(100, 'x'), true,
         false,
         left + "\"\\x1b[31m" + std::string(59, 'x') +
             "...\". They are left out; signed lines are taken only from 192.168.1.1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRig t;
        t.engine.SetRouterPin(c.stored);
        EXPECT_EQ(t.PinWarnings(),
                  c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
        // Each bad entry is named once, in quotes.
        const auto named = std::count(c.warning.begin(), c.warning.end(), '"') / 2;
        // The number comes from the expected warning itself: the mixed list quotes two entries, so
        // four quote marks give 2, although "router" stands in the list twice.
        EXPECT_EQ(t.Status()["router_pin_errors"], std::to_string(named));
        t.socket.Arrive(t.Alert("router"), "192.168.1.1");
        t.clock.AdvanceMs(1000);
        t.socket.Arrive(t.Alert("other"), "192.168.1.66");
        t.loop.RunUntilIdle();
        // Adds the two flags: a list with one address takes one line of the two, and a list with
        // no valid address takes none, so a broken list does not fall back to accepting any
        // sender.
        EXPECT_EQ(t.Status()["accepted"], std::to_string(int{c.routerTaken} + int{c.otherTaken}));
    }
    // The warning about a foreign sender names the routers that are pinned.
    engine.SetRouterPin("192.168.1.1, 192.168.1.2");
    socket.Arrive(Alert("X"), "192.168.1.66");
    loop.RunUntilIdle();
    ASSERT_EQ(ForeignWarnings().size(), 1u);
    EXPECT_EQ(ForeignWarnings()[0],
              "A signed router line came from 192.168.1.66, which is not one of the router addresses set under "
              "Advanced (192.168.1.1, 192.168.1.2). It was ignored, as are all such lines until the program ends.");
}

// A flood through the engine on a socket that keeps signalling while datagrams wait: the
// queue never holds more than its cap, reading stops while it is full and resumes, every
// datagram becomes a notice or is counted as dropped, and the order is kept.
TEST_F(EngineTest, BurstBeyondTheQueueIsReadAsRoomAppearsAndNothingIsLostUncounted) {
    const std::size_t cap = SyslogSocket::kQueueCapacity;
    // More than three times what the queue can hold, so it has to fill and empty repeatedly before
    // the flood is over.
    const int alerts = static_cast<int>(3 * cap) + 100;
    int junk = 0, oversize = 0;
    for (int i = 0; i < alerts; ++i) {
        // Put straight into the socket's waiting list without a signal, as datagrams held by the
        // kernel would be. They reach the engine only through Readable below.
        socket.incoming.push_back({ReceiveStatus::Ok, Alert("n" + std::to_string(i)), "10.0.0.1", 514});
        if (i % 500 == 7) {
            socket.incoming.push_back({ReceiveStatus::Ok, "no header", "10.0.0.1", 514});
            ++junk;
        }
        if (i % 700 == 3) {
            socket.incoming.push_back({ReceiveStatus::Truncated, "", "", 0});
            ++oversize;
        }
    }
    // Virtual time passes with each notice, so the drain works in slices; between slices the
    // socket signals again (a level-triggered notification) unless reading is paused.
    std::size_t deepest = 0;
    int turnsWhilePaused = 0;
    notifier.onShow = [&] {
        deepest = std::max(deepest, engine.PendingDatagrams());
        clock.AdvanceMs(1);
    };
    // Schedules itself again a millisecond later for as long as datagrams wait, which is why it
    // refers to itself by reference and has to live until the loop is done. It does not read while
    // paused but counts that turn, so the test can tell that the queue really filled.
    std::function<void()> signal = [&] {
        if (socket.paused) ++turnsWhilePaused;
        if (!socket.incoming.empty()) {
            if (!socket.paused) socket.Readable();
            loop.ScheduleAt(clock.MonotonicMs() + 1, signal);
        }
    };
    // Read before the loop has run, so nothing is taken out in between and the queue climbs to its
    // cap.
    socket.Readable();
    socket.Readable();
    socket.Readable();
    EXPECT_TRUE(socket.paused) << "a full queue stops the reading";
    EXPECT_EQ(engine.PendingDatagrams(), cap);
    EXPECT_EQ(loop.postedCalls, 1u) << "one drain posted when the queue turned non-empty";
    loop.ScheduleAt(clock.MonotonicMs() + 1, signal);
    loop.RunUntilIdle();
    // Steps virtual time on until both the socket and the queue are empty, because the signal and
    // the drain take turns. If reading did not resume after a pause, this loop would not end.
    while (!socket.incoming.empty() || engine.PendingDatagrams() != 0)
        loop.AdvanceMs(1);

    EXPECT_LE(deepest, cap);
    EXPECT_GT(turnsWhilePaused, 0) << "the flood outran the drain at least once";
    EXPECT_FALSE(socket.paused) << "reading resumed";
    EXPECT_EQ(socket.receivesWhilePaused, 0);
    ASSERT_EQ(notifier.shown.size(), static_cast<std::size_t>(alerts));
    // Looks at every 97th notice, which is enough to catch a shift in the order. The name is
    // searched with its quotes, so "n9" is not found inside "n97".
    for (int i = 0; i < alerts; i += 97) {
        SCOPED_TRACE(i);
        EXPECT_NE(notifier.shown[static_cast<std::size_t>(i)].text.find("\"n" + std::to_string(i) + "\""),
                  std::string::npos)
            << "in arrival order";
    }
    const IntakeCounters counted = engine.Counters();
    // Counts whatever was read from the socket, the malformed and truncated datagrams included.
    // With all alerts shown and no drop, the sum leaves nothing unaccounted for.
    EXPECT_EQ(counted.received, static_cast<std::uint64_t>(alerts + junk + oversize));
    EXPECT_EQ(counted.rejectedMalformed, static_cast<std::uint64_t>(junk));
    EXPECT_EQ(counted.rejectedOversize, static_cast<std::uint64_t>(oversize));
    EXPECT_EQ(counted.droppedQueueFull, 0u) << "a full queue leaves datagrams to the kernel";
    // The history was written in groups and reads as the newest 100 alerts, whole.
    std::vector<std::string> expected;
    for (int i = alerts - 100; i < alerts; ++i)
        expected.push_back("n" + std::to_string(i));
    EXPECT_EQ(HistoryNames(), expected);
    EXPECT_EQ(loop.dispatchesInsideHandler, 0);
    // Waits for the history writer before the file is read again; without it the newest group
    // might still be missing from the disk.
    engine.FlushHistory();
    HistoryLog reread(dir.Path() + kHistory, nullptr, nullptr, files);
    reread.LoadHistory();
    EXPECT_EQ(reread.Entries().size(), 100u);
    EXPECT_EQ(reread.Entries().back().name, expected.back());
}

}  // namespace
