// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>

#include "engine/LineGate.h"
#include "tools/RouterLines.h"
#include "router/RouterProtocol.h"
#include "text/TextCut.h"
#include "router/TokenCipher.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeEventLoop.h"
#include "fakes/RecordingNotices.h"
#include "fakes/ScreenedGate.h"

using namespace torvane;
using torvane::test::FakeClock;
using torvane::test::FakeEventLoop;
using torvane::test::RecordingNotices;
using torvane::test::RecordingSender;
using torvane::test::ScreenedGate;

namespace {

// The gate as the engine runs it, on datagrams, with a recording composer and sender.
class GateTest : public ::testing::Test {
protected:
    // The clock is set before Fresh() builds the gate, so each test starts at 07:41:48 on 14 May
    // 2009. The identity test expects the time code of exactly this moment.
    void SetUp() override {
        clock.SetLocal({2009, 5, 14, 7, 41, 48});
        Fresh();
    }
    // The gate works on the recorders by reference, so they are declared before `lines`: members
    // are built in order and destroyed in reverse, which keeps them alive for as long as the gate
    // may call them. `gate` refers into `lines` and has to follow it.
    struct Rig {
        Rig(const IClock& clock, ITimers& timers, const TimeCheckSettings& timeCheck, const RouterValues& router,
            const int& interval)
            : lines({clock, timers, notices, outcomes, sender, timeCheck, router, interval}) {}
        RecordingSender sender;
        RecordingNotices notices;
        struct Outcomes : ILineOutcomes {
            // Outcomes in the order the gate gave them. Tests that share one rig between cases
            // clear the list before reading index 0.
            std::vector<LineOutcome> taken;
            void Take(const LineOutcome& outcome) override { taken.push_back(outcome); }
        } outcomes;
        ScreenedGate lines;
        LineGate& gate = lines.gate;
    };
    // A gate as at the start of a run.
    void Fresh() {
        // Replacing the whole rig drops its block, counters and recorded calls at once. The clock,
        // the loop and the settings belong to the fixture and carry on, so a test that changes
        // `timeCheck` must reset it itself.
        g = std::make_unique<Rig>(clock, loop, timeCheck, router, interval);
        // The new gate counts from zero, so no earlier Block() line may be subtracted from its
        // counters.
        opened = 0;
    }
    // Opens the block window through a genuine block line, and forgets what that left on record.
    void Block() {
        // The line goes through the same path as any other, so it needs a head the gate accepts
        // and block notices switched on. It may leave out v4 and SID, because neither is needed to
        // open a block.
        Parse(Head() + "[c=BLK][v1=W->L][v2=Scan][v3=Block] S:R=x, a->b]");
        // A failed ASSERT returns from Block() only, not from the test that called it; that test
        // runs on without an open block.
        ASSERT_TRUE(g->gate.Block().IsOpen());
        // With the opening line's own call and outcome gone, a test can expect exactly one entry
        // for the line it sends next.
        g->notices.calls.clear();
        g->outcomes.taken.clear();
        ++opened;
    }
    // The screen's and the gate's counts, the lines of Block() not counted as accepted.
    IntakeCounters Counted() const {
        IntakeCounters counted = g->lines.Counters();
        // Block() lines went through the gate as accepted ones. With one block opened and one
        // alert held back, the gate counts 1 accepted and this gives 0. The other counters need no
        // correction.
        counted.accepted -= opened;
        return counted;
    }

    // A genuine head for a router clock `offset` seconds from the workstation's.
    std::string Head(int offset = 0, bool wrongToken = false) {
        // The offset is applied to the clock at the time of the call. A head built in a case table
        // therefore keeps the time of the table, even if the clock moves before the line is
        // parsed.
        return sim::SignedHead(router, clock.ToLocal(clock.NowUnix() + offset), wrongToken);
    }
    // A genuine head for an arbitrary time code.
    std::string HeadFor(const std::string& code) {
        TokenCipher c;
        c.Begin(router.tokenKey, router.tokenIv);
        // The token is made from the code followed by the router's suffix, with the router's own
        // key and IV. Even a malformed code gets a matching token this way, so a refusal comes
        // from the clock check and not from the token check.
        const CipherBlock b = c.EncryptText(code + router.tokenSuffix);
        return "[Alert][p=" + code + "][t=" + TokenOfBlock(b.data()) + "]";
    }
    void Parse(const std::string& message, const std::string& from = "192.168.1.1") {
        // Only the source address is filled in here; tests that need a separate peer or a relay
        // prefix build their own datagram.
        SyslogDatagram d;
        d.message = message;
        d.sourceAddress = from;
        // Both times are plain text that ends up in the alert's systemTime and routerTime. They
        // stay the same when a test moves the clock; staleness is tried through the time code in
        // the head.
        d.receiveTime = "2009-05-14 07:41:48";
        d.routerTime = "May 14 07:41:48";
        g->lines.Take(d);
    }
    const AlertRecord& OnlyComposed() {
        // EXPECT is used because ASSERT needs a function that returns void. A wrong count is
        // reported and the caller's checks still run.
        EXPECT_EQ(g->notices.calls.size(), 1u);
        // Static, so the reference returned for an empty list stays valid. The caller then
        // compares against blank fields instead of indexing an empty vector.
        static const AlertRecord kNone;
        if (g->notices.calls.empty()) return kNone;
        EXPECT_EQ(g->notices.calls[0].call, "Compose");
        // The reference points into the recorded calls, so it must be used before the list is
        // cleared, before another line is parsed and before Fresh().
        return g->notices.calls[0].alert;
    }

    FakeClock clock;
    // Built on the fixture's clock, so it has to be declared after it. Advancing the loop runs the
    // block's one-second ticks; advancing the clock alone does not.
    FakeEventLoop loop{clock};
    // The check is off by default, which is why an administrator message an hour old is still
    // shown in its test. The gate reads the setting with each line, so a test may change it after
    // the rig is built.
    TimeCheckSettings timeCheck;
    RouterValues router;
    int interval = 0;
    // Declared after the clock, loop, settings and router values that the gate refers to, so it is
    // destroyed before them.
    std::unique_ptr<Rig> g;
    std::uint64_t opened = 0;
};

TEST_F(GateTest, CutsEveryFieldOfAnAlertLine) {
    // Text in front of [Alert] does not hinder the cuts, and the head does not have to start the
    // line.
    Parse("junk before " + Head() +
          "[c=ATK][v1=L->W][v2=Nimda.A][v3=Reset][v4=M] SID=1234, AttackType=Worm, S:R=TCP, "
          "10.0.0.5:4444->192.168.1.10:445]");
    AlertRecord want;
    want.category = "ATK";
    want.direction = "L2W";
    // Both action fields come from v3=Reset: actionKey has the L2_ prefix, while action keeps the
    // text of the tag.
    want.actionKey = "L2_Reset";
    want.name = "Nimda.A";
    want.systemTime = "2009-05-14 07:41:48";
    want.routerTime = "May 14 07:41:48";
    want.sid = "1234";
    want.attackType = "Worm";
    want.severity = "M";
    want.source = "10.0.0.5:4444";
    want.destination = "192.168.1.10:445";
    want.action = "Reset";
    // The whole record is compared, so a field missing from `want` would have to be at its
    // default. A field added to AlertRecord and filled by the parser needs a line above.
    EXPECT_EQ(OnlyComposed(), want);
    EXPECT_EQ(g->notices.calls[0].router, "192.168.1.1");
    EXPECT_TRUE(g->sender.sent.empty());
}

TEST_F(GateTest, DirectionIsL2WOnlyForExactlyLArrowW) {
    // The comparison is exact: an empty value, lower case and one trailing blank each fall to W2L,
    // so W2L also stands for a direction that was not recognised.
    struct Case {
        const char* v1;
        const char* direction;
    } cases[] = {{"L->W", "L2W"}, {"W->L", "W2L"}, {"", "W2L"}, {"l->w", "W2L"}, {"L->W ", "W2L"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v1);
        // All cases share one rig, since attack lines open no block. The calls must be cleared
        // because OnlyComposed() expects a single one.
        g->notices.calls.clear();
        Parse(Head() + "[c=ATK][v1=" + c.v1 + "][v2=n][v3=Pass][v4=L] SID=1, AttackType=x, S:R=a, b->c]");
        EXPECT_EQ(OnlyComposed().direction, c.direction);
    }
}

// A damaged line with a valid head is still composed, with whatever each cut finds. A cut ends at
// the first closing mark: Evil[1]] gives the name Evil[1, because the first bracket closes the
// tag.
TEST_F(GateTest, MissingTagsYieldWhatTheCutsGive) {
    struct Case {
        const char* name;
        std::string tail;
        std::function<void(const AlertRecord&)> check;
    } cases[] = {
        {"no v4", "[c=BLK][v1=W->L][v2=n][v3=Block] SID=7, AttackType=DoS, S:R=UDP, a->b]",
         [](const AlertRecord& a) {
             // The missing tag empties its own field and leaves the cuts around it alone: category
             // and SID are still found.
             EXPECT_EQ(a.severity, "");
             EXPECT_EQ(a.category, "BLK");
             EXPECT_EQ(a.sid, "7");
         }},
        {"no comma behind SID and AttackType", "[c=ATK][v1=x][v2=n][v3=Pass][v4=H] SID=7 AttackType=DoS]",
         [](const AlertRecord& a) {
             // These two fields run up to a comma. Without one there is no end to cut at, and the
             // field stays empty instead of swallowing the rest of the line.
             EXPECT_EQ(a.sid, "");
             EXPECT_EQ(a.attackType, "");
         }},
        {"no arrow", "[c=ATK][v1=x][v2=n][v3=Pass][v4=H] SID=7, AttackType=DoS, S:R=TCP, 1.2.3.4:80]",
         [](const AlertRecord& a) {
             EXPECT_EQ(a.source, "");
             EXPECT_EQ(a.destination, ".2.3.4:80");
         }},
        {"name with brackets inside", "[c=ATK][v1=x][v2=Evil[1]][v3=Pass][v4=H] SID=1, AttackType=t, S:R=x, a->b]",
         [](const AlertRecord& a) { EXPECT_EQ(a.name, "Evil[1"); }},
        {"a cut inside a character",
         "[c=ATK][v1=x][v\xC2\xB3pe=W\xC3\xBCrm][v3=Pass][v4=H] SID=1, AttackType=t, S:R=x, a->b]",
         [](const AlertRecord& a) {
             // The bytes C2 B3 form one UTF-8 character. A leftover B3 at the start of the name
             // would make it invalid text, while the complete character C3 BC inside the name must
             // stay.
             EXPECT_EQ(a.name, "pe=W\xC3\xBCrm") << "the half of the character before the cut goes";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();  // the block line of the first case opens a block
        Parse(Head() + c.tail);
        c.check(OnlyComposed());
    }
}

TEST_F(GateTest, DropsLinesThatFailAGateSilently) {
    const std::string alert = "[c=ATK][v1=W->L][v2=n][v3=Block][v4=H] SID=1, AttackType=t, S:R=x, a->b]";
    std::string lowerToken = Head();
    for (char& ch : lowerToken)
        if (ch >= 'A' && ch <= 'F') ch = static_cast<char>(ch - 'A' + 'a');
    // The setup steps run after Fresh() and act on the new rig, because the lambdas look up `g`
    // when called. In the first case substr(7) takes off the seven characters of [Alert], so the
    // time code and its token stay genuine and just the marker is wrong.
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::string message;
    } cases[] = {
        {"no [Alert]", [] {}, "[Alrt]" + Head().substr(7) + alert},
        {"token one digit off", [] {}, Head(0, true) + alert},
        {"token in lower case", [] {}, lowerToken + alert},
        {"forged alert while blocked", [&] { Block(); }, Head(0, true) + alert},
        {"query while blocked", [&] { Block(); }, Head() + "[c=CMD][s=ID]"},
        {"unblock with a wrong token while blocked", [&] { Block(); }, Head(0, true) + "[c=UBLK]"},
        {"attack notices switched off", [&] { g->lines.alertNotices = false; }, Head() + alert},
        {"block notices switched off", [&] { g->lines.blockNotices = false; },
         Head() + "[c=BLK][v1=W->L][v2=n][v3=Block][v4=H] SID=1, AttackType=t, S:R=x, a->b]"},
        {"query with a wrong token", [] {}, Head(0, true) + "[c=CMD][s=ID]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        c.setup();
        // Some cases start inside a block and some outside. Comparing the state before and after
        // covers both: a forged unblock must not close a block, and a block line with block
        // notices off must not open one.
        const bool blocked = g->gate.Block().IsOpen();
        Parse(c.message);
        EXPECT_TRUE(g->notices.calls.empty());
        EXPECT_TRUE(g->sender.sent.empty());
        EXPECT_EQ(g->gate.Block().IsOpen(), blocked);
    }
}

// Every line comes out once with what became of it, and why when it was dropped, with the
// sender it came from.
TEST_F(GateTest, EveryLineHasOneOutcome) {
    const std::string alert = "[c=ATK][v1=W->L][v2=Nimda][v3=Block][v4=H] SID=1, AttackType=t, S:R=x, a->b]";
    const auto blocked = [&] { Block(); };
    const auto clockChecked = [&] { timeCheck.m_enabled = true; };
    // The fate and the reason are separate: a stale alert is Withheld with no rejection, while a
    // stale message is Rejected for its clock. During a block, alerts and messages are held as
    // DuringBlock, but a query is Rejected as Blocked.
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::string message;
        LineFate fate;
        Rejection why;
    } cases[] = {
        {"not a router line", [] {}, "hello", LineFate::Rejected, Rejection::NotRouterLine},
        {"outside the pin", [&] { g->lines.pin = ParseRouterAddresses("10.9.9.9"); }, Head() + alert,
         LineFate::Rejected, Rejection::Sender},
        {"forged", [] {}, Head(0, true) + alert, LineFate::Rejected, Rejection::Token},
        {"alert", [] {}, Head() + alert, LineFate::Shown, Rejection::None},
        {"stale alert", clockChecked, Head(-3600) + alert, LineFate::Withheld, Rejection::None},
        {"stale message", clockChecked, Head(-3600) + "[c=MSG][m=hi]", LineFate::Rejected, Rejection::Clock},
        {"alert switched off", [&] { g->lines.alertNotices = false; }, Head() + alert, LineFate::SwitchedOff,
         Rejection::None},
        {"alert during a block", blocked, Head() + alert, LineFate::DuringBlock, Rejection::None},
        {"message during a block", blocked, Head() + "[c=MSG][m=hi]", LineFate::DuringBlock, Rejection::None},
        {"query during a block", blocked, Head() + "[c=CMD][s=ID]", LineFate::Rejected, Rejection::Blocked},
        {"query", [] {}, Head() + "[c=CMD][s=ID]", LineFate::Answered, Rejection::None},
        {"unblock", blocked, Head() + "[c=UBLK]", LineFate::Shown, Rejection::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // Fresh() leaves the fixture's settings alone, so without this reset the clock check
        // switched on by one case would stay on for the next. It has to come before the setup,
        // which may switch the check on.
        timeCheck = TimeCheckSettings{};
        g->outcomes.taken.clear();
        c.setup();
        Parse(c.message, "192.168.1.1");
        ASSERT_EQ(g->outcomes.taken.size(), 1u);
        EXPECT_EQ(g->outcomes.taken[0].fate, c.fate);
        EXPECT_EQ(g->outcomes.taken[0].why, c.why);
        EXPECT_EQ(g->outcomes.taken[0].line.sender, "192.168.1.1");
    }
    // A time code seen over a minute before is a replay.
    clockChecked();
    g->outcomes.taken.clear();
    // Built once and sent twice, so both lines carry the same time code. After 61 s that code is
    // still well inside the ten minutes the clock check allows, which leaves the replay memory as
    // the reason for the refusal.
    const std::string once = Head() + alert;
    Parse(once);
    clock.AdvanceMs(61000);
    Parse(once);
    ASSERT_EQ(g->outcomes.taken.size(), 2u);
    EXPECT_EQ(g->outcomes.taken[0].fate, LineFate::Shown);
    EXPECT_EQ(g->outcomes.taken[1].why, Rejection::Replay);
}

TEST_F(GateTest, UnblockEndsTheBlock) {
    Block();
    Parse(Head() + "[c=UBLK]");
    // Block() cleared its own calls, so the single entry is the one the unblock caused.
    ASSERT_EQ(g->notices.calls.size(), 1u);
    EXPECT_EQ(g->notices.calls[0].call, "EndBlock");
    EXPECT_FALSE(g->gate.Block().IsOpen());
}

TEST_F(GateTest, AdministratorMessageShowsTextBetweenLastEqualsAndLastBracket) {
    // The head is an hour behind and the message is still shown, because the clock check is off
    // unless a test turns it on.
    Parse(Head(-3600) + "[c=MSG][m=Please call IT on 42]");
    ASSERT_EQ(g->notices.calls.size(), 1u);
    EXPECT_EQ(g->notices.calls[0].call, "Show");
    EXPECT_EQ(g->notices.calls[0].text, "Please call IT on 42");
    EXPECT_EQ(g->notices.calls[0].router, "192.168.1.1");
}

TEST_F(GateTest, ClockCheckWithholdsAnAlertOnlyForARouterBehind) {
    const std::string alert = "[c=ATK][v1=W->L][v2=n][v3=Block][v4=H] SID=1, AttackType=t, S:R=x, a->b]";
    struct Case {
        const char* name;
        int timeCheck;
        // Heads from HeadFor() carry a matching token, so the time code alone decides. Its last
        // six digits are hour, minute and second in hexadecimal: 18 is hour 24, 3C is 60, and 1EFF
        // is minute 30 with second 255, which counts on to 34:15.
        std::string head;
        // The limit is inclusive: 600 s behind passes and 660 s does not. Being ahead on the same
        // date passes, but another date fails even when it lies ahead. The date is judged by its
        // own digits, so hour 255 on today's date still passes. A code that cannot be read counts
        // as stale.
        int current;
    } cases[] = {
        {"11 minutes behind", 1, Head(-660), 0},
        {"exactly 10 minutes behind", 1, Head(-600), 1},
        {"an hour ahead", 1, Head(3600), 1},
        {"same time tomorrow: date differs", 1, Head(86400), 0},
        {"check off, 11 minutes behind", 0, Head(-660), 1},
        {"hour not hexadecimal", 1, HeadFor("D9050EZZ2930"), 0},
        // The workstation reads 07:43:20; parts past their range count on from midnight.
        {"hour 24: the end of today, ahead", 1, HeadFor("D9050E180000"), 1},
        {"hour 255: days ahead", 1, HeadFor("D9050EFF0000"), 1},
        {"minute 60 at 07: 08:00, ahead", 1, HeadFor("D9050E073C00"), 1},
        {"second 60 at 07:43: 07:44:00, ahead", 1, HeadFor("D9050E072B3C"), 1},
        {"minute 255 at 00: 04:15, behind", 1, HeadFor("D9050E00FF00"), 0},
        {"second 255 at 07:30: 07:34:15, 9 minutes behind", 1, HeadFor("D9050E071EFF"), 1},
        {"second 255 at 07:20: 07:24:15, 19 minutes behind", 1, HeadFor("D9050E0714FF"), 0},
        {"time code too short", 1, HeadFor("D9050E07"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g->notices.calls.clear();
        g->outcomes.taken.clear();
        // Changed on a rig that is already running, so this also shows that the check is looked up
        // for each line and not fixed when the gate is built.
        timeCheck.m_enabled = c.timeCheck;
        Parse(c.head + alert);
        ASSERT_EQ(g->outcomes.taken.size(), 1u);
        EXPECT_EQ(g->outcomes.taken[0].fate, c.current ? LineFate::Shown : LineFate::Withheld)
            << "a failed clock check still files the alert";
        EXPECT_EQ(g->outcomes.taken[0].line.alert.name, "n");
        EXPECT_EQ(g->notices.calls.size(), c.current ? 1u : 0u) << "a withheld alert is never composed";
    }
}

// With the check on, every signed kind is weighed: only an alert goes on stale (filed, not
// shown); a stale message, unblock or query does nothing.
TEST_F(GateTest, ClockCheckRefusesEveryStaleKindButFilesAStaleAlert) {
    const std::string alert = "[c=ATK][v1=W->L][v2=n][v3=Block][v4=H] SID=1, AttackType=t, S:R=x, a->b]";
    const std::string block = "[c=BLK][v1=W->L][v2=n][v3=Block][v4=H] SID=1, AttackType=t, S:R=x, a->b]";
    struct Case {
        const char* name;
        // Seconds from the workstation's clock: -60 is inside the ten-minute limit, -660 is a
        // minute past it, and 86400 fails by its date.
        int offset;
        std::string tail;
        bool blockedBefore;
        const char* call;  // the one composer call, or "" for none
        std::size_t answers;
        bool blockedAfter;
        // A stale alert adds to the clock rejections even though it is filed, so `stale` is 1 for
        // it just as for a message that is dropped.
        std::uint64_t accepted, stale;
    } cases[] = {
        {"current alert", -60, alert, false, "Compose", 0, false, 1, 0},
        {"stale alert: filed only", -660, alert, false, "", 0, false, 0, 1},
        {"stale block line: filed, no block", -660, block, false, "", 0, false, 0, 1},
        {"current message", -60, "[c=MSG][m=hi]", false, "Show", 0, false, 1, 0},
        {"stale message", -660, "[c=MSG][m=hi]", false, "", 0, false, 0, 1},
        {"current unblock", -60, "[c=UBLK]", true, "EndBlock", 0, false, 1, 0},
        {"stale unblock", -660, "[c=UBLK]", true, "", 0, true, 0, 1},
        {"current query", -60, "[c=CMD][s=ID]", false, "", 1, false, 1, 0},
        {"stale query", -660, "[c=CMD][s=ID]", false, "", 0, false, 0, 1},
        {"stale date, any kind", 86400, "[c=MSG][m=tomorrow]", false, "", 0, false, 0, 1},
    };
    timeCheck.m_enabled = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g->notices.calls.clear();
        g->sender.sent.clear();
        Fresh();
        // The block has to open while its own head is current, since the clock check is already on
        // here.
        if (c.blockedBefore) Block();
        // Moving the clock alone runs no timers. If it did, two minutes of an open block would
        // leave Tick calls behind and break the count of one call below.
        clock.AdvanceMs(120000);  // each line its own time code: none is a replay
        // The head is built after the clock has moved, so the offset counts from the new time.
        Parse(Head(c.offset) + c.tail);
        ASSERT_EQ(g->notices.calls.size(), std::string(c.call).empty() ? 0u : 1u);
        if (!g->notices.calls.empty()) {
            EXPECT_EQ(g->notices.calls[0].call, c.call);
        }
        EXPECT_EQ(g->sender.sent.size(), c.answers);
        EXPECT_EQ(g->gate.Block().IsOpen(), c.blockedAfter);
        EXPECT_EQ(Counted().accepted, c.accepted);
        EXPECT_EQ(Counted().rejectedClock, c.stale);
    }
}

// The router signs only the time code: a line captured on the network, sent again with new
// text after its minute, is refused; reuse inside the minute is the router's own.
TEST_F(GateTest, ATimeCodeSeenOverAMinuteBeforeIsRefusedAsAReplay) {
    // Taken once, before the loop: the later cases depend on sending this same code again while
    // the clock moves on.
    const std::string code = TimeCode(clock.ToLocal(clock.NowUnix()));
    const std::string head = HeadFor(code);
    // The cipher reads only the first 16 bytes of time code and suffix: text behind them
    // keeps the token, and must not make the pair new.
    const std::string lengthened = "[Alert][p=" + code + router.tokenSuffix + "tail" + head.substr(head.find("][t="));
    struct Case {
        const char* name;
        bool check;
        // Added to the clock before the line is sent, so the steps sum up: 0, 0, 60, then 61 s
        // after first sight. At exactly 60 s the code is still accepted; one second later it is
        // refused.
        std::int64_t advanceMs;
        std::string line;
        const char* call;
        // A running total, not a count per case. The loop never calls Fresh(), because both the
        // replay memory and this counter must carry over from one case to the next; reordering the
        // cases changes the expected values.
        std::uint64_t replays;
    } cases[] = {
        {"first sight", true, 0, head + "[c=ATK][v1=W->L][v2=n][v3=Block][v4=H] SID=1, AttackType=t, S:R=x, a->b]",
         "Compose", 0},
        {"same second, other line", true, 0, head + "[c=MSG][m=second line]", "Show", 0},
        {"60 s after first sight", true, 60000, head + "[c=MSG][m=third line]", "Show", 0},
        {"61 s after, new text", true, 1000, head + "[c=MSG][m=call +1-555-0100]", "", 1},
        {"lengthened time code", true, 0, lengthened + "[c=MSG][m=call +1-555-0100]", "", 2},
        {"a query", true, 0, head + "[c=CMD][s=ID]", "", 3},
        {"check off: not weighed", false, 0, head + "[c=MSG][m=off]", "Show", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g->notices.calls.clear();
        g->sender.sent.clear();
        timeCheck.m_enabled = c.check;
        clock.AdvanceMs(c.advanceMs);
        Parse(c.line);
        ASSERT_EQ(g->notices.calls.size(), std::string(c.call).empty() ? 0u : 1u);
        if (!g->notices.calls.empty()) {
            EXPECT_EQ(g->notices.calls[0].call, c.call);
        }
        // This matters for the replayed query, which has a valid token and would otherwise be
        // answered.
        EXPECT_TRUE(g->sender.sent.empty());
        EXPECT_EQ(Counted().rejectedReplay, c.replays);
    }
}

// A block holds back the pop-up, not the record: signed alerts and messages come out as held
// during the block, and the composer hears nothing of them; forged lines and queries are
// dropped, and nothing ends the block but an unblock.
TEST_F(GateTest, DuringABlockSignedAlertsAndMessagesAreFiledNotShown) {
    const std::string alert = "[c=ATK][v1=W->L][v2=Nimda][v3=Block][v4=H] SID=1, AttackType=t, S:R=x, a->b]";
    struct Case {
        const char* name;
        bool check;
        std::string line;
        LineFate fate;
        bool current;
        // Each line adds to one counter, which shows the order of the checks. The token comes
        // first. For a stale alert the block decides, giving blocked 1 and stale 0; for a stale
        // message the clock does, giving blocked 0 and stale 1.
        std::uint64_t blocked, token, stale;
    } cases[] = {
        {"alert", false, Head() + alert, LineFate::DuringBlock, true, 1, 0, 0},
        {"block line again", false, Head() + "[c=BLK][v1=W->L][v2=Scan][v3=Block] S:R=x, a->b]", LineFate::DuringBlock,
         true, 1, 0, 0},
        {"message", false, Head() + "[c=MSG][m=call me]", LineFate::DuringBlock, true, 1, 0, 0},
        {"stale alert, check on", true, Head(-660) + alert, LineFate::DuringBlock, false, 1, 0, 0},
        {"stale message, check on", true, Head(-660) + "[c=MSG][m=old]", LineFate::Rejected, false, 0, 0, 1},
        {"forged alert", false, Head(0, true) + alert, LineFate::Rejected, true, 0, 1, 0},
        {"query", false, Head() + "[c=CMD][s=ID]", LineFate::Rejected, true, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g->notices.calls.clear();
        g->outcomes.taken.clear();
        Fresh();
        Block();
        // Set after Block(), so the check applies to the line under test.
        timeCheck.m_enabled = c.check;
        Parse(c.line);
        EXPECT_TRUE(g->notices.calls.empty());
        ASSERT_EQ(g->outcomes.taken.size(), 1u);
        const LineOutcome& outcome = g->outcomes.taken[0];
        EXPECT_EQ(outcome.fate, c.fate);
        // The clock verdict travels with the outcome even when the block decides the fate, so a
        // held alert can still be recognised as stale.
        EXPECT_EQ(outcome.line.clock == ClockVerdict::Stale, !c.current);
        // A held message must keep its text, since nothing else of it reaches the record.
        if (outcome.line.kind == LineKind::Message && c.fate == LineFate::DuringBlock) {
            EXPECT_EQ(outcome.line.message, "call me");
        }
        EXPECT_TRUE(g->sender.sent.empty());
        EXPECT_TRUE(g->gate.Block().IsOpen());
        EXPECT_EQ(Counted().rejectedBlocked, c.blocked);
        EXPECT_EQ(Counted().rejectedToken, c.token);
        EXPECT_EQ(Counted().rejectedClock, c.stale);
        // Block()'s own line is already taken off, so a held line does not count as accepted.
        EXPECT_EQ(Counted().accepted, 0u);
    }
}

TEST_F(GateTest, IdentityQueryIsAnsweredWithTheWholeFramedText) {
    g->lines.identity = {.cpuCode = "FFFBEBBF01", .macCode = "001A2B3C4D5E", .ipCode = "C0A8010A"};
    const std::string query = Head() + "[c=CMD][s=ID]";
    Parse(query, "192.168.1.1");

    EXPECT_TRUE(g->notices.calls.empty()) << "a command never produces a notice";
    ASSERT_EQ(g->sender.sent.size(), 1u);
    const auto& answer = g->sender.sent[0];
    EXPECT_EQ(answer.port, 56415);
    EXPECT_EQ(answer.address, "192.168.1.1");
    const std::string& bytes = answer.bytes;
    ASSERT_GE(bytes.size(), 4u);
    // The frame is two zero bytes, then the length of the text with its low byte first, then the
    // text.
    EXPECT_EQ(bytes[0], '\0');
    EXPECT_EQ(bytes[1], '\0');
    // The casts to unsigned char matter where char is signed: a byte of 80 hex or more would widen
    // to a huge number. A length of 300 is 012C hex, sent as 2C 01, and reads back as 44 + 256.
    const std::size_t length =
        std::size_t{static_cast<unsigned char>(bytes[2])} | (std::size_t{static_cast<unsigned char>(bytes[3])} << 8);
    EXPECT_EQ(length + 4, bytes.size()) << "the whole text goes out";

    const std::string text = bytes.substr(4);
    // rfind with position 0 tests for a prefix. The answer repeats the query in full and then adds
    // a head of its own with the workstation's current time code.
    EXPECT_EQ(text.rfind(query + "[Alert][p=D9050E072930][t=", 0), 0u) << text;
    const sim::AnswerCheck check = sim::CheckAnswer(router, query, text);
    EXPECT_TRUE(check.echoesQuery);
    EXPECT_TRUE(check.tokenOk);
    EXPECT_EQ(check.kind, "ID");
    // Eight characters of the IP code and the first eight of the MAC code fill the 16 bytes; the
    // last four of the MAC code no longer fit.
    EXPECT_EQ(check.payload, "C0A8010A001A2B3C") << "only the first 16 bytes of the payload are encrypted";
}

TEST_F(GateTest, PortQueryEncryptsHexPortAndFillerBehindTheIdentity) {
    const std::string query = Head() + "[c=CMD][s=PORT][v=8080]";
    Parse(query);
    ASSERT_EQ(g->sender.sent.size(), 1u);
    const auto check = sim::CheckAnswer(router, query, g->sender.sent[0].bytes.substr(4));
    EXPECT_TRUE(check.tokenOk);
    EXPECT_EQ(check.kind, "PORT");
    // Port 8080 is 1F90 in hexadecimal and the filler 0906 follows it. The port comes first here
    // because this rig has not been given an identity yet.
    EXPECT_EQ(check.payload, "1F900906");

    g->sender.sent.clear();
    g->lines.identity = {.cpuCode = "", .macCode = "001A2B3C4D5E", .ipCode = "C0A8010A"};
    Parse(query);
    ASSERT_EQ(g->sender.sent.size(), 1u);
    // The IP and MAC codes make 8 + 12 = 20 characters, so they fill the 16 encrypted bytes and
    // the port behind them is cut off. The same query can be sent twice because the check that
    // remembers time codes is off.
    EXPECT_EQ(sim::CheckAnswer(router, query, g->sender.sent[0].bytes.substr(4)).payload, "C0A8010A001A2B3C");
}

TEST_F(GateTest, AnswersToOneDestinationGoAtARate) {
    // One destination may get 20 answers at once and 10 more per second. The last query of the
    // flood comes after 1.99 s, when 19 whole answers have been refilled, which makes 20 + 19 =
    // 39. At one query every 100 ms the refill keeps pace and none is held back.
    struct Case {
        const char* what;
        int queries;
        std::int64_t spacingMs;
        std::size_t answered;  // to 192.168.1.1
    } cases[] = {
        {"a router asking once a second", 200, 1000, 200},
        {"a router asking at the full rate", 200, 100, 200},
        {"a burst from a forged relay prefix", 1000, 0, 20},
        {"a flood at 100 a second for 2 s: the burst, then 10 a second", 200, 10, 39},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clock.AdvanceMs(10'000);  // every bucket full again
        g->sender.sent.clear();
        Fresh();
        for (int i = 0; i < c.queries; ++i) {
            Parse(Head() + "[c=CMD][s=ID]");
            clock.AdvanceMs(c.spacingMs);
        }
        EXPECT_EQ(g->sender.sent.size(), c.answered);
        EXPECT_EQ(Counted().answered, c.answered);
        // Each query is counted either as answered or as limited, so the two counters add up to
        // the queries sent.
        EXPECT_EQ(Counted().answersLimited, static_cast<std::size_t>(c.queries) - c.answered);
    }
    // Another destination has its own bucket while the first one's is empty.
    for (int i = 0; i < 30; ++i)
        Parse(Head() + "[c=CMD][s=ID]");
    g->sender.sent.clear();
    Parse(Head() + "[c=CMD][s=ID]", "192.168.1.2");
    ASSERT_EQ(g->sender.sent.size(), 1u);
    EXPECT_EQ(g->sender.sent[0].address, "192.168.1.2");
}

// Queries from many senders at once: the total budget, not each sender's, holds the answers.
TEST_F(GateTest, AnswersInAllStayWithinTheTotalBudget) {
    // 300 queries over 50 senders make 6 for each, well below the 20 one destination may get. The
    // clock stands still, so nothing is refilled and the total of 100 is what stops the answers.
    for (int i = 0; i < 300; ++i)
        Parse(Head() + "[c=CMD][s=ID]", "192.168.1." + std::to_string(1 + i % 50));
    EXPECT_EQ(g->sender.sent.size(), static_cast<std::size_t>(AnswerPolicy::kTotalBurst));
    EXPECT_EQ(Counted().answered, 100u);
    EXPECT_EQ(Counted().answersLimited, 200u);
}

TEST_F(GateTest, LongCommandLineGetsItsWholeAnswer) {
    const std::string query = Head() + "[c=CMD][s=ID]" + std::string(400, 'x');
    Parse(query);
    ASSERT_EQ(g->sender.sent.size(), 1u);
    const std::string text = g->sender.sent[0].bytes.substr(4);
    EXPECT_GT(text.size(), 152u);
    // The query comes back uncut although it is over 400 characters long, and the closing bracket
    // at the end shows that the part behind it is complete too.
    EXPECT_EQ(text.substr(0, query.size()), query);
    EXPECT_EQ(text.back(), ']');
}

TEST_F(GateTest, CommandWithoutKnownSubjectEchoesTheLine) {
    const std::string query = Head() + "[c=CMD][s=TIME]";
    Parse(query);
    ASSERT_EQ(g->sender.sent.size(), 1u);
    // An unknown subject still gets an answer, but without the second head, the token and the
    // payload.
    EXPECT_EQ(g->sender.sent[0].bytes.substr(4), query);
}

TEST_F(GateTest, NeverAnswersAnAddressThatIsNotUnicast) {
    // Broadcast, both ends of the multicast range, the unspecified address, the reserved range and
    // text that is no address. The sender's address is where the answer would go, so it is judged
    // before anything is sent.
    for (const char* to : {"255.255.255.255", "224.0.0.1", "239.1.2.3", "0.0.0.0", "240.0.0.1", "not-an-ip"}) {
        SCOPED_TRACE(to);
        Parse(Head() + "[c=CMD][s=ID]", to);
        EXPECT_TRUE(g->sender.sent.empty());
    }
    // The counterpart to the loop: the same query from a unicast sender is answered, so the
    // silence above was due to the addresses.
    Parse(Head() + "[c=CMD][s=ID]", "10.1.2.3");
    EXPECT_EQ(g->sender.sent.size(), 1u);
}

}  // namespace

namespace {

// Router pinning: with RouterAddresses set, signed lines are taken only when both the peer
// and the first sender named by a relay prefix are pinned routers.
TEST_F(GateTest, PinnedRoutersAloneAreAnsweredAndShown) {
    struct Case {
        const char* what;
        const char* pin;
        const char* peer;
        // When this differs from the peer, both must be pinned. The warning names the one that is
        // not: the relay-named sender in one case, the peer in the other.
        const char* first;  // the relay-named sender, or the peer
        // A mistyped pin still counts as set and shuts out every sender; it does not fall back to
        // taking lines from all of them.
        bool taken;
        const char* warned;  // the address named by the warning, "" for none
    } cases[] = {
        {"unset: any sender", "", "192.168.1.66", "192.168.1.66", true, ""},
        {"pinned router", "192.168.1.1", "192.168.1.1", "192.168.1.1", true, ""},
        {"one of several", "10.0.0.1, 192.168.1.1", "192.168.1.1", "192.168.1.1", true, ""},
        {"written with leading zeros", "192.168.001.001", "192.168.1.1", "192.168.1.1", true, ""},
        {"other sender", "192.168.1.1", "192.168.1.66", "192.168.1.66", false, "192.168.1.66"},
        {"relayed from other", "192.168.1.1", "192.168.1.1", "203.0.113.9", false, "203.0.113.9"},
        {"relay prefix naming the router", "192.168.1.1", "192.168.1.66", "192.168.1.1", false, "192.168.1.66"},
        {"IPv6 sender", "192.168.1.1", "fe80::1%eth0", "fe80::1%eth0", false, "fe80::1%eth0"},
        {"mistyped pin matches nobody", "192.168.1.x", "192.168.1.1", "192.168.1.1", false, "192.168.1.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool query : {true, false}) {
            SCOPED_TRACE(query ? "identity query" : "alert");
            g->notices.calls.clear();
            g->sender.sent.clear();
            // The pin and the warning callback belong to the rig, so they have to be set after
            // this call.
            Fresh();
            g->lines.pin = ParseRouterAddresses(c.pin);
            // The callback keeps a reference to this vector, so the rig must take no more lines
            // once this pass is over. The next pass replaces the rig before it sends any.
            std::vector<std::string> warned;
            g->lines.screen.SetForeignSenderWarning([&](const std::string& a) { warned.push_back(a); });

            SyslogDatagram d;
            d.message = query ? sim::IdentityQuery(Head()) : sim::AlertLine(Head(), {});
            d.peerAddress = c.peer;
            d.sourceAddress = c.first;
            d.relayed = std::string(c.peer) != c.first;
            // The line is sent twice so that the counter can reach 2 while the warning is still
            // given once.
            g->lines.Take(d);
            g->lines.Take(d);

            // A query shows its effect as an answer sent, an alert as a composer call, so each
            // kind is counted in its own recorder.
            const std::size_t acted = query ? g->sender.sent.size() : g->notices.calls.size();
            EXPECT_EQ(acted, c.taken ? 2u : 0u);
            EXPECT_EQ(Counted().rejectedSender, c.taken ? 0u : 2u);
            if (!c.taken) {
                EXPECT_TRUE(g->sender.sent.empty()) << "a rejected line is never answered";
                EXPECT_TRUE(g->notices.calls.empty());
            }
            // `*c.warned` is the first character of the text; for an empty string it is the
            // terminating zero, which selects the empty list.
            EXPECT_EQ(warned, *c.warned ? std::vector<std::string>{c.warned} : std::vector<std::string>{})
                << "one warning per run";
        }
    }
}

TEST(RouterAddressesTest, ParsesCommaListsAndReportsWhatIsNoAddress) {
    std::vector<std::string> invalid;
    const RouterPin pin = ParseRouterAddresses(" 192.168.1.1 ,,10.0.0.1,  host.lan , 1.2.3.4.5", &invalid);
    // Blanks are trimmed and empty entries dropped, but entries that are no address stay in the
    // list as well as being reported. That keeps a pin made up entirely of typing errors set, so
    // it matches nobody instead of admitting everyone.
    EXPECT_EQ(pin.addresses, (std::vector<std::string>{"192.168.1.1", "10.0.0.1", "host.lan", "1.2.3.4.5"}));
    EXPECT_EQ(invalid, (std::vector<std::string>{"host.lan", "1.2.3.4.5"}));
    EXPECT_EQ(JoinRouterAddresses(pin), "192.168.1.1, 10.0.0.1, host.lan, 1.2.3.4.5");
    // Separators alone leave the pin unset, which means any sender is taken.
    EXPECT_FALSE(ParseRouterAddresses(" , ").IsSet());
}

TEST(UnicastAddressTest, AnswersGoToUnicastSendersOfBothFamilies) {
    struct Case {
        const char* address;
        bool unicast;
    } cases[] = {
        {"192.168.1.1", true},
        {"255.255.255.255", false},
        {"224.0.0.1", false},
        {"::1", true},
        {"fe80::1%eth0", true},
        {"2001:db8::5", true},
        {"::", false},
        {"ff02::1", false},
        {"::ffff:10.0.0.1", true},
        {"::ffff:224.0.0.1", false},
        {"not an address", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(IsUnicastAddress(c.address), c.unicast);
    }
}

}  // namespace

namespace {

// The block window has one owner: a block line opens it, an unblock or its own timer closes
// it, and while it is open alerts and messages are only kept on record. The count-down reaches
// the composer each second.
TEST_F(GateTest, TheBlockWindowClosesOnAnUnblockAndOnItsTimer) {
    const std::string alert = "[c=ATK][v1=L->W][v2=Nimda][v3=Block][v4=H] SID=1, AttackType=t, S:R=x, a->b]";
    // Sends one line and returns what became of it. back() needs at least one entry, which holds
    // because each line yields an outcome.
    const auto fate = [&](const std::string& tail) {
        Parse(Head() + tail);
        return g->outcomes.taken.back().fate;
    };
    struct Case {
        const char* name;
        std::function<void()> close;
        // An empty list stands for the full run, where the number of ticks and the last one are
        // checked instead of 299 values.
        std::vector<int> ticks;  // the seconds the composer was told
    } cases[] = {
        {"an unblock after 3 s", [&] { EXPECT_EQ(fate("[c=UBLK]"), LineFate::Shown); }, {2, 3, 4}},
        {"the timer at 300 s", [&] { loop.AdvanceMs(296'000); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Block();
        EXPECT_EQ(fate(alert), LineFate::DuringBlock);
        EXPECT_EQ(fate("[c=MSG][m=hi]"), LineFate::DuringBlock);
        // The loop is advanced, not just the clock, because the count-down runs on its timers.
        loop.AdvanceMs(3000);
        EXPECT_TRUE(g->gate.Block().IsOpen());
        // The count is 1 when the block opens, so three seconds later it is 4 and the composer has
        // been told 2, 3 and 4.
        EXPECT_EQ(g->gate.Block().Seconds(), 4);
        c.close();
        EXPECT_FALSE(g->gate.Block().IsOpen());
        std::vector<int> ticks;
        for (const auto& call : g->notices.calls)
            if (call.call == "Tick") ticks.push_back(call.value);
        if (!c.ticks.empty()) {
            EXPECT_EQ(ticks, c.ticks);
        } else {
            // 3 s and 296 s make 299 ticks, which run from 2 to 300 because the opening second is
            // not announced.
            ASSERT_EQ(ticks.size(), 299u);
            EXPECT_EQ(ticks.back(), kBlockSeconds) << "the last tick says the block's end";
        }
        // Whichever way the block ends, its timer must be gone; a leftover one would go on ticking
        // after the window has closed.
        EXPECT_EQ(loop.RunningTimers(), 0);
        EXPECT_EQ(fate(alert), LineFate::Shown) << "closed: alerts show again";
    }
}

}  // namespace
