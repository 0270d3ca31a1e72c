// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NoticeFlow.h"

#include <gtest/gtest.h>

#include "engine/GateRig.h"
#include "notify/ComposedNotice.h"
#include "notify/NoticeBody.h"
#include "notify/NoticeComposer.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeEventLoop.h"
#include "fakes/FakeSystem.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// The names are picked by the enum's number, with no check of the range. The list must keep the
// order and length of NoticeTopic: a topic added or moved there has to be added or moved here too.
const char* TopicName(NoticeTopic topic) {
    constexpr const char* kNames[] = {"Message", "Attack", "Infection", "Block", "Summary", "CatchUp"};
    return kNames[static_cast<int>(topic)];
}

// The presenter's calls as words: "Present Attack 3" (the incident's count, 0 for none),
// "critical" for a block that must pierce the quiet.
class TraceNotifier : public INotifier {
public:
    // The two lists do not run in step: a withdrawal adds to calls but not to notices.
    // notices.back() is therefore the last notice presented or updated, whatever was called after
    // it.
    std::vector<std::string> calls;
    std::vector<Notice> notices;
    void Present(const Notice& notice) override { Keep("Present", notice); }
    void Update(const Notice& notice) override { Keep("Update", notice); }
    void Withdraw() override { calls.emplace_back("Withdraw"); }

private:
    // Builds the word form and keeps a copy of the notice, so that a test can look at fields the
    // words leave out. An attack whose incident counts 3 gives "Update Attack 3"; a message, which
    // has no incident, gives "Present Message 0".
    void Keep(const char* call, const Notice& notice) {
        std::string text = std::string(call) + " " + TopicName(notice.topic);
        text += " " + std::to_string(notice.incident ? notice.incident->count : 0);
        if (notice.critical) text += " critical";
        calls.push_back(std::move(text));
        notices.push_back(notice);
    }
};

// One line as the router sends it, some milliseconds after the one before.
struct Line {
    int afterMs;
    char kind;  // 'A' an inbound attack, 'I' an infection, 'B' a block, 'M' a message
    // The defaults make {250, 'A'} a full line. Lines that leave out name and source are alike,
    // and so fall into one incident while grouping is on.
    const char* name = "Nimda.A";
    const char* source = "203.0.113.9";
};

// The desktop's chain from the gate on: the real line gate (its repeat filter first), the
// composer, the flow, a presenter that writes down its calls.
struct FlowRig {
    // Sixty seconds of grouping and no quiet hours unless a test says otherwise; 0 seconds turns
    // grouping off.
    explicit FlowRig(int groupSeconds = 60) { flow.Configure({.groupSeconds = groupSeconds, .quietHours = {}}); }

    // Each line's presenter calls, a sound heard with them marked " +ding".
    std::vector<std::string> Feed(std::initializer_list<Line> lines) {
        std::vector<std::string> trace;
        for (const Line& line : lines) {
            // Time moves through the loop and not the clock alone, so that timers falling due in
            // the gap run before the line is taken.
            loop.AdvanceMs(line.afterMs);
            // Measured after the wait, so a step holds only the calls the line itself caused. What
            // timers did during the gap, such as a withdrawal, is in notifier.calls but not in the
            // trace.
            const std::size_t calls = notifier.calls.size(), played = sound.played.size();
            Take(line);
            std::string step;
            for (std::size_t i = calls; i < notifier.calls.size(); ++i)
                step += (step.empty() ? "" : "; ") + notifier.calls[i];
            if (sound.played.size() > played) step += " +ding";
            // A line that reached the presenter with nothing gives "-", so the trace has exactly
            // one entry per line and stays comparable by position.
            trace.push_back(step.empty() ? "-" : step);
        }
        return trace;
    }
    void Take(const Line& line) {
        if (line.kind == 'M') {
            rig.Message("Call the help desk");
            return;
        }
        // Direction tells the two attack kinds apart: 'I' is an ATK alert going L2W, 'A' one
        // coming W2L. A block has its own category and comes W2L.
        AlertRecord alert = TestAlert(line.kind == 'B' ? "BLK" : "ATK", line.kind == 'I' ? "L2W" : "W2L", line.name);
        alert.source = line.source;
        rig.Alert(alert);
    }
    // Words the last notice in any language, whatever the composer's own is, because notices carry
    // values. At least one notice must have been presented: back() on an empty list is undefined.
    std::string LastText(Language lang = Language::English) const {
        return NoticeBodyText(notifier.notices.back(), LanguageTable(lang));
    }

    LanguageTable language{Language::English};
    bool soundOn = true;
    int interval = 10;
    FakeClock clock;
    FakeEventLoop loop{clock};
    TraceNotifier notifier;
    RecordingTray tray;
    RecordingSound sound;
    // The order of these members matters: the flow is built on the clock, loop and notifier above
    // it, the composer takes the flow's address, and the gate rig comes last because it drives the
    // composer.
    NoticeFlow flow{{clock, loop, notifier}};
    NoticeComposer composer{{language, soundOn, notifier, tray, sound, &flow}};
    GateRig rig{clock, loop, composer, interval};
};

std::vector<std::string> Repeat(const std::string& call, int times) {
    return std::vector<std::string>(static_cast<std::size_t>(times), call);
}
// Strings lists end to end, so that an expected trace can set a first call with its sound before a
// run of updates without one.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// What the presenter is asked to do as lines come: one incident updated in place, summaries,
// blocks that always show; and with grouping off, one notice with its sound per line.
TEST(NoticeFlow, GroupsAlikeAlertsAndSummarisesBursts) {
    // A quarter of a second after the line before: twelve of them fill the three seconds of the
    // first row. The gate's repeat filter lets them all through, since each W2L alert raises the
    // count in its text.
    const Line a{250, 'A'};
    const Line blockLine{1000, 'B'};
    struct Case {
        const char* what;
        int groupSeconds;
        // The waits add up. In the row about sounding again, the attacks come at 0, 4, 8, 12 and
        // 19 s: the one at 12 s is over ten seconds after the first sound and rings again, while
        // the one at 19 s is only seven after that and is silent, but finds the notice gone and
        // presents it anew.
        std::vector<Line> lines;
        // A summary counts alerts, not incidents. In the burst row n6 is the sixth different name
        // but the seventh alert, n1 having come twice, so it reads "Summary 7". In the last row
        // two messages and four attacks make "Summary 6": messages are not grouped, but they do
        // count towards a burst.
        std::vector<std::string> calls;
    } cases[] = {
        {"twelve alike attacks in three seconds are one notice, counted, one sound", 60, std::vector<Line>(12, a),
         Join({{"Present Attack 1 +ding"},
               {"Update Attack 2", "Update Attack 3", "Update Attack 4", "Update Attack 5", "Update Attack 6",
                "Update Attack 7", "Update Attack 8", "Update Attack 9", "Update Attack 10", "Update Attack 11",
                "Update Attack 12"}})},
        {"grouping off: each line its own notice and sound, as before", 0, std::vector<Line>(12, a),
         Repeat("Present Attack 0 +ding", 12)},
        {"an incident sounds again after ten seconds, and comes back once its stay is over",
         60,
         {{0, 'A'}, {4000, 'A'}, {4000, 'A'}, {4000, 'A'}, {7000, 'A'}},
         {"Present Attack 1 +ding", "Update Attack 2", "Update Attack 3", "Update Attack 4 +ding", "Present Attack 5"}},
        {"alike alerts a window apart are incidents of their own",
         60,
         {{0, 'A'}, {61000, 'A'}, {61000, 'A'}},
         Repeat("Present Attack 1 +ding", 3)},
        {"another name, another source and an infection are other incidents",
         60,
         {{0, 'A'}, {100, 'A', "Slammer"}, {100, 'A', "Nimda.A", "198.51.100.7"}, {100, 'I'}, {100, 'A'}},
         {"Present Attack 1 +ding", "Present Attack 1 +ding", "Present Attack 1 +ding", "Present Infection 1 +ding",
          "Present Attack 2"}},
        {"more than five different alerts in ten seconds become one summary",
         60,
         {{0, 'A', "n1"},
          {900, 'A', "n2"},
          {900, 'A', "n3"},
          {900, 'A', "n1"},
          {900, 'A', "n4"},
          {900, 'A', "n5"},
          {900, 'A', "n6"},
          {900, 'A', "n7"},
          {900, 'A', "n1"},
          {11000, 'A', "n8"}},
         {"Present Attack 1 +ding", "Present Attack 1 +ding", "Present Attack 1 +ding", "Present Attack 2",
          "Present Attack 1 +ding", "Present Attack 1 +ding", "Present Summary 7 +ding", "Update Summary 8",
          "Update Summary 9", "Present Attack 1 +ding"}},
        {"a block shows in a burst; messages are never grouped",
         60,
         {{0, 'M'}, {0, 'M'}, {100, 'A', "n1"}, {100, 'A', "n2"}, {100, 'A', "n3"}, {100, 'A', "n4"}, blockLine},
         {"Present Message 0", "Present Message 0", "Present Attack 1 +ding", "Present Attack 1 +ding",
          "Present Attack 1 +ding", "Present Summary 6 +ding", "Present Block 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlowRig rig(c.groupSeconds);
        std::vector<std::string> calls;
        for (const Line& line : c.lines)
            calls.push_back(rig.Feed({line}).front());
        EXPECT_EQ(calls, c.calls);
    }
}

// The counts read in both languages, and the spans a click opens cover what they count.
TEST(NoticeFlow, IncidentsAndSummariesSayHowManyAndSince) {
    FlowRig rig;
    rig.clock.SetLocal({2026, 3, 1, 14, 2, 10});
    rig.Feed({{250, 'A'}});
    EXPECT_FALSE(rig.notifier.notices.back().opens) << "a lone alert opens itself";
    // Eleven more, twelve in all. They end three seconds after 14:02:10, so the incident began
    // within the minute 14:02 that the text names.
    for (int i = 1; i < 12; ++i)
        rig.Feed({{250, 'A'}});
    EXPECT_NE(rig.LastText().find("12 times since 14:02"), std::string::npos) << rig.LastText();
    EXPECT_NE(rig.LastText(Language::Chinese).find("自 14:02 起 12 次"), std::string::npos);
    // A copy, not a reference: the feeds below add to the list of notices, which may move its
    // elements.
    const Notice incident = rig.notifier.notices.back();
    ASSERT_TRUE(incident.opens);
    EXPECT_EQ(incident.opens->fromUnix, incident.incident->sinceUnix);
    EXPECT_EQ(incident.opens->toUnix, rig.clock.NowUnix());

    rig.Feed({{0, 'A', "n1"}, {0, 'A', "n2"}, {0, 'A', "n3"}, {0, 'A', "n4"}});
    // Two more, each a second after the last. With the twelve grouped attacks and the four above
    // they make 18, the infection n6 being counted among the attacks in the tally.
    rig.Feed({{1000, 'A', "n5"}, {1000, 'I', "n6"}});
    const Notice summary = rig.notifier.notices.back();
    ASSERT_EQ(summary.topic, NoticeTopic::Summary);
    EXPECT_EQ(summary.tally, (NoticeTally{.attacks = 18}));
    ASSERT_TRUE(summary.opens);
    // Whole seconds: the first attack came at 14:02:10.25 and the last alert at 14:02:15, which
    // gives 15 - 10 = 5.
    EXPECT_EQ(summary.opens->toUnix - summary.opens->fromUnix, 5);
    EXPECT_EQ(rig.LastText(), "18 alerts in 5 s: 18 attacks");
    EXPECT_EQ(rig.LastText(Language::Chinese), "5 秒内 18 条警告: 18 次攻击");
}

}  // namespace

namespace {

// Each way into quiet and out of it: while quiet, attacks and messages are held without a
// sound, a block shows critical; when it ends, one catch-up counts what came, and opens it.
TEST(NoticeFlow, QuietHoldsAllButBlocksAndCatchesUpAfterwards) {
    struct Case {
        const char* what;
        // Both act on a whole rig, since some rows change the flow's settings and others end the
        // quiet only by letting time pass.
        std::function<void(FlowRig&)> begin, end;
    } cases[] = {
        {"the desktop's quiet mode", [](FlowRig& r) { r.flow.SetDesktopQuiet(true); },
         [](FlowRig& r) { r.flow.SetDesktopQuiet(false); }},
        {"a pause that runs out", [](FlowRig& r) { r.flow.PauseFor(3600); },
         [](FlowRig& r) { r.loop.AdvanceMs(3600 * 1000); }},
        {"a pause resumed early", [](FlowRig& r) { r.flow.PauseFor(3600); }, [](FlowRig& r) { r.flow.Resume(); }},
        {"quiet hours past midnight, ended by the clock",
         [](FlowRig& r) {
             // 23:30 lies within the span from 22:00 to 07:00, given in minutes of the day (1320
             // to 420); a start later than its end runs past midnight. Eight hours on it is past
             // 07:30, so the quiet has ended by the clock alone.
             r.clock.SetLocal({2026, 3, 1, 23, 30, 0});
             r.flow.Configure({.groupSeconds = 60, .quietHours = DailySpan{22 * 60, 7 * 60}});
         },
         [](FlowRig& r) { r.loop.AdvanceMs(8 * 3600 * 1000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlowRig rig;
        c.begin(rig);
        EXPECT_TRUE(rig.flow.Quiet());
        EXPECT_EQ(rig.Feed({{0, 'A'}, {1000, 'A', "Slammer"}, {1000, 'M'}, {1000, 'B'}}),
                  (std::vector<std::string>{"-", "-", "-", "Present Block 0 critical"}));
        EXPECT_EQ(rig.tray.icon, TrayImage::Block) << "the tray goes on";
        // Three seconds back is when the first attack came, as the waits were 0, 1, 1 and 1 s. It
        // must be read before the quiet is ended, which in some rows moves the clock by hours.
        const std::int64_t from = rig.clock.NowUnix() - 3;
        // Stops the block's one-second countdown, so that the jumps in time below add no updates
        // to the calls.
        rig.rig.Unblock();
        c.end(rig);
        EXPECT_FALSE(rig.flow.Quiet());
        ASSERT_EQ(rig.notifier.calls.back(), "Present CatchUp 0");
        const Notice& catchUp = rig.notifier.notices.back();
        // The block is counted although it was shown at once: the tally covers all that came
        // during the quiet, not only what was held.
        EXPECT_EQ(catchUp.tally, (NoticeTally{.attacks = 2, .blocks = 1, .messages = 1}));
        EXPECT_EQ(catchUp.opens, (NoticeSpan{from, from + 3}));
        EXPECT_EQ(rig.LastText(), "While you were away: 2 attacks, 1 block, 1 message");
        EXPECT_EQ(rig.LastText(Language::Chinese), "离开期间: 2 次攻击，1 次封禁，1 条消息");
        // Neither the critical block nor the catch-up makes a sound.
        EXPECT_EQ(rig.sound.played.size(), 0u);
        const std::size_t calls = rig.notifier.calls.size();
        // Ending a quiet that is already over must do nothing. The day that follows takes the
        // quiet-hours row through a second night as well, in which nothing comes and so nothing is
        // caught up on.
        rig.flow.SetDesktopQuiet(false);
        rig.loop.AdvanceMs(24 * 3600 * 1000);
        EXPECT_EQ(rig.notifier.calls.size(), calls) << "one catch-up per quiet";
    }
}

// Quiet with nothing held back, or only blocks that showed, needs no catch-up; a held
// notice (a mute) is neither shown nor counted.
TEST(NoticeFlow, CatchesUpOnlyOnWhatWasHeldBack) {
    FlowRig rig;
    // The alert is tested first because messages carry none, and reading its name would then be
    // undefined.
    rig.flow.AddHold([](const Notice& n) { return n.alert && n.alert->name == "Muted"; });
    EXPECT_EQ(rig.Feed({{0, 'A', "Muted"}, {1000, 'A'}}), (std::vector<std::string>{"-", "Present Attack 1 +ding"}));
    rig.flow.SetDesktopQuiet(true);
    // The first is held by the predicate and the second shows in spite of the quiet, so nothing is
    // left to catch up on and the block stays the last call.
    rig.Feed({{1000, 'A', "Muted"}, {1000, 'B'}});
    rig.flow.SetDesktopQuiet(false);
    EXPECT_EQ(rig.notifier.calls.back(), "Present Block 0 critical");
    // A pause during which no line comes at all: it too ends without a catch-up.
    rig.flow.PauseFor(60);
    EXPECT_TRUE(rig.flow.Paused());
    rig.flow.Resume();
    EXPECT_FALSE(rig.flow.Paused());
    EXPECT_EQ(rig.notifier.calls.back(), "Present Block 0 critical");
}

// What `status` and the tray's tooltip say about quiet notices: why, until when, how many
// held back; a pause that runs into the quiet hours lasts as long as they do.
TEST(NoticeFlow, SaysWhyNoticesAreQuietUntilWhenAndHowManyWereHeld) {
    const DailySpan night{22 * 60, 7 * 60};
    struct Case {
        const char* what;
        CivilTime now;
        // Tested against the row's local time. Equal ends, as in DailySpan{0, 0}, mean the whole
        // day, so no end can be named: the status says "unknown" and the tooltip leaves the time
        // out.
        std::optional<DailySpan> quietHours;
        // What brings the quiet on, beyond the hours themselves. In the row at 21:30 a pause of an
        // hour would end at 22:30, inside the night span, so the end given is 07:00 next day while
        // the reason stays "paused".
        std::function<void(NoticeFlow&)> quiet;
        const char* status;
        const char* english;
        const char* chinese;
    } cases[] = {
        {"not quiet",
         {2026, 3, 1, 12, 0, 0},
         night,
         [](NoticeFlow&) {},
         "quiet: no\nquiet_until: none\nquiet_held: 0\n",
         "",
         ""},
        {"the desktop's do-not-disturb",
         {2026, 3, 1, 12, 0, 0},
         night,
         [](NoticeFlow& f) { f.SetDesktopQuiet(true); },
         "quiet: do-not-disturb\nquiet_until: unknown\nquiet_held: 2\n",
         "Notices are quiet; 2 held back",
         "通知静默中; 已暂缓 2 条"},
        {"paused for an hour",
         {2026, 3, 1, 12, 0, 0},
         night,
         [](NoticeFlow& f) { f.PauseFor(3600); },
         "quiet: paused\nquiet_until: 2026-03-01 13:00:00\nquiet_held: 2\n",
         "Notices are quiet until 13:00; 2 held back",
         "通知静默至 13:00; 已暂缓 2 条"},
        {"quiet hours past midnight",
         {2026, 3, 1, 23, 30, 0},
         night,
         [](NoticeFlow&) {},
         "quiet: quiet hours\nquiet_until: 2026-03-02 07:00:00\nquiet_held: 2\n",
         "Notices are quiet until 07:00; 2 held back",
         "通知静默至 07:00; 已暂缓 2 条"},
        {"a pause that runs into the quiet hours",
         {2026, 3, 1, 21, 30, 0},
         night,
         [](NoticeFlow& f) { f.PauseFor(3600); },
         "quiet: paused\nquiet_until: 2026-03-02 07:00:00\nquiet_held: 2\n",
         "Notices are quiet until 07:00; 2 held back",
         "通知静默至 07:00; 已暂缓 2 条"},
        {"quiet hours all day",
         {2026, 3, 1, 12, 0, 0},
         DailySpan{0, 0},
         [](NoticeFlow&) {},
         "quiet: quiet hours\nquiet_until: unknown\nquiet_held: 2\n",
         "Notices are quiet; 2 held back",
         "通知静默中; 已暂缓 2 条"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlowRig rig;
        // Set before the quiet begins, since a pause is reckoned from the present time. The lines
        // that follow wait 0 ms, so an hour from 12:00:00 is exactly 13:00:00 in the status.
        rig.clock.SetLocal(c.now);
        rig.flow.Configure({.groupSeconds = 60, .quietHours = c.quietHours});
        c.quiet(rig.flow);
        // Held: an attack and a message; a block shows.
        rig.Feed({{0, 'A'}, {0, 'M'}, {0, 'B'}});
        // Taken once, so that the three texts are worded from the same state. The attack and the
        // message make the 2 held; when it is not quiet they are shown instead, the count is 0 and
        // the tooltip line is empty.
        const QuietState state = rig.flow.Quietness();
        EXPECT_EQ(QuietStatusText(state, rig.clock), c.status);
        EXPECT_EQ(QuietLine(state, LanguageTable(Language::English), rig.clock), c.english);
        EXPECT_EQ(QuietLine(state, LanguageTable(Language::Chinese), rig.clock), c.chinese);
    }
}

}  // namespace
