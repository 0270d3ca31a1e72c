// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/GateRig.h"
#include "notify/ComposedNotice.h"
#include "notify/NewestNoticeNotifier.h"
#include "notify/NoticeComposer.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeEventLoop.h"
#include "fakes/FakeSystem.h"
#include "fakes/RecordingNotifier.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// The composer as the engine drives it: lines through a real gate, whose block window ticks.
class ComposerTest : public ::testing::Test, protected ComposedNotice {
protected:
    // Virtual seconds pass; timers fire as they fall due.
    void Seconds(int s) { loop.AdvanceMs(s * 1000); }
    // The number is cut out between the first colon and "/300", skipping the colon and the space
    // after it. In "Locked Time: 2/300 (Sec)" the colon is at 11 and the slash at 14, so one
    // character is taken from 13: "2". This holds only for a block's text, and only while no other
    // colon comes before the count.
    int Ticks(const std::string& text) const {
        const auto slash = text.find("/300");
        const auto colon = text.find(':');
        return std::stoi(text.substr(colon + 2, slash - colon - 2));
    }
    // Presenter calls written as runs: {"Update", 9} stands for nine updates.
    static std::vector<std::string> Runs(std::initializer_list<std::pair<const char*, int>> runs) {
        std::vector<std::string> calls;
        // Each run is unrolled into that many equal strings, so {"Present", 1}, {"Update", 9}
        // becomes ten entries that compare directly with the notifier's list of calls, order
        // included.
        for (const auto& [call, times] : runs)
            calls.insert(calls.end(), static_cast<std::size_t>(times), call);
        return calls;
    }

    // Declared before rig, because members are initialised in order and rig's initialiser reads
    // it. The clock, loop and composer come from the ComposedNotice base, which is built before
    // either.
    int interval = 10;
    GateRig rig{clock, loop, composer, interval};
};

// The composer fills values only; the words are the views' (see NoticeBodyTest).
TEST_F(ComposerTest, ComposesNoticesOfValues) {
    // These two raise the threat count to 2 and their notices are then cleared away, so the next
    // W2L alert is the third. That makes a count of 3 tell a running total from a count of the
    // notices in the table.
    rig.Alert(TestAlert("ATK", "W2L", "first"));
    rig.Alert(TestAlert("ATK", "W2L", "second"));
    notifier.shown.clear();
    rig.Alert(TestAlert("ATK", "W2L"));
    rig.Alert(TestAlert("ATK", "L2W", "Trojan.X", "Pass", "L"));
    // A block leaves the threat count alone, though its direction is W2L like the attacks that
    // raise it: the table expects 3 here too.
    rig.Alert(TestAlert("BLK", "W2L"));
    // Closing the block composes no notice of its own. The three alerts and the message are all
    // that the size check below allows for.
    rig.Unblock();
    rig.Message("Call the help desk");
    // One row for each notice expected, in the order the lines were sent. Values that a topic does
    // not use stay empty or 0, and blockSeconds is 1 for a new block because the countdown starts
    // at 1, not 0.
    struct Case {
        NoticeKind kind;
        NoticeTopic topic;
        const char *category, *name, *action, *severity, *message;
        int threatCount, blockSeconds;
        const char* title;
    } cases[] = {
        {NoticeKind::Alert, NoticeTopic::Attack, "ATK", "Nimda.A", "Block", "H", "", 3, 0, "AI/AV Alert Notice"},
        {NoticeKind::Alert, NoticeTopic::Infection, "ATK", "Trojan.X", "Pass", "L", "", 3, 0, "AI/AV Alert Notice"},
        {NoticeKind::Block, NoticeTopic::Block, "BLK", "", "", "", "", 3, 1, "Network Access Blocked"},
        {NoticeKind::Plain, NoticeTopic::Message, "", "", "", "", "Call the help desk", 3, 0, ""},
    };
    // An assertion and not an expectation: the loop indexes shown by the table's rows, and a
    // shorter list would be read past its end.
    ASSERT_EQ(notifier.shown.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Notice& n = notifier.shown[i].notice;
        SCOPED_TRACE(i);
        EXPECT_EQ(n.kind, c.kind);
        EXPECT_EQ(n.topic, c.topic);
        EXPECT_EQ(n.category, c.category);
        EXPECT_EQ(n.name, c.name);
        EXPECT_EQ(n.action, c.action);
        EXPECT_EQ(n.severity, c.severity);
        EXPECT_EQ(n.message, c.message);
        EXPECT_EQ(n.threatCount, c.threatCount) << "the count so far: L2W leaves it alone";
        EXPECT_EQ(n.blockSeconds, c.blockSeconds);
        EXPECT_EQ(notifier.shown[i].title, c.title);
        EXPECT_EQ(n.alert.has_value(), c.topic != NoticeTopic::Message) << "the alert that came with it";
    }
    // The whole text of the first row, to show the values turned into words: severity "H" reads
    // "High", action "Block" reads "blocked", and the count closes the text with no newline after
    // it.
    EXPECT_EQ(notifier.shown[0].text,
              "The host has been attacked by \"Nimda.A\".\n"
              "Torvane ZeravPro Router has blocked the attack.\n"
              "AI Attack Severity: High\n"
              "Total number of threats detected: 3");
}

// An unknown category leaves the title as "####", and an unknown action puts the same mark into
// the sentence. The empty severity behaves differently: the label stands a second time where the
// level would be.
TEST_F(ComposerTest, MissingKeysShowTheMissingText) {
    rig.Alert(TestAlert("XYZ", "W2L", "n", "Explode", ""));
    EXPECT_EQ(notifier.shown.back().title, "####");
    EXPECT_NE(notifier.text.find("has #### the attack."), std::string::npos);
    EXPECT_NE(notifier.text.find("AI Attack Severity: AI Attack Severity:\n"), std::string::npos);
    EXPECT_TRUE(notifier.text.ends_with("detected: 1")) << "first W2L reads 1";
}

TEST_F(ComposerTest, RepeatFilterSwallowsOnlyIdenticalTextsWithinTheInterval) {
    struct Case {
        const char* name;
        AlertRecord first, second;
        // Seconds for which an identical text is held back; 0 turns the filter off. The end of the
        // interval is open: with 10, a repeat after 9 s is swallowed and one after exactly 10 s is
        // shown.
        int interval;
        // May be negative. The row with -3600 sets the clock back an hour, and the repeat still
        // counts as within the interval.
        int secondsBetween;
        // Total notices after both lines: 2 when the second got through, 1 when it was swallowed.
        // The checks in the loop derive the second line's fate from it.
        std::size_t shown;
    } cases[] = {
        {"block twice within 10 s", TestAlert("BLK", "W2L"), TestAlert("BLK", "W2L"), 10, 5, 1},
        {"block twice, no filter", TestAlert("BLK", "W2L"), TestAlert("BLK", "W2L"), 0, 5, 2},
        {"W2L twice: the count differs", TestAlert("ATK", "W2L"), TestAlert("ATK", "W2L"), 10, 1, 2},
        {"L2W twice within 10 s", TestAlert("ATK", "L2W"), TestAlert("ATK", "L2W"), 10, 9, 1},
        {"L2W twice 10 s apart", TestAlert("ATK", "L2W"), TestAlert("ATK", "L2W"), 10, 10, 2},
        {"L2W, clock set back", TestAlert("ATK", "L2W"), TestAlert("ATK", "L2W"), 10, -3600, 1},
        {"different names", TestAlert("ATK", "L2W", "a"), TestAlert("ATK", "L2W", "b"), 10, 1, 2},
        {"different actions", TestAlert("ATK", "L2W", "a", "Block"), TestAlert("ATK", "L2W", "a", "Pass"), 10, 1, 2},
        {"different severities", TestAlert("ATK", "L2W", "a", "Block", "L"), TestAlert("ATK", "L2W", "a", "Block", "H"),
         10, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Notifier, event loop, composer and gate are new for each row, so no remembered text or
        // open block carries over. The clock, tray and sound are the fixture's and go on from row
        // to row, so a row may rely on time differences but not on the hour.
        RecordingNotifier n;
        FakeEventLoop l{clock};
        int i = c.interval;
        NoticeComposer composer2{{language, soundOn, n, tray, sound}};
        GateRig r{clock, l, composer2, i};
        r.Alert(c.first);
        clock.AdvanceMs(c.secondsBetween * 1000LL);
        // Closes the first block's window before the second block comes, so that the open window
        // found below can only be the second one's work.
        if (c.first.category == "BLK") r.Unblock();
        const LineOutcome second = r.Alert(c.second);
        EXPECT_EQ(n.shown.size(), c.shown);
        // A swallowed repeat is not filed either: the filed lines and the notices shown go up
        // together.
        EXPECT_EQ(r.outcomes.filed.size(), c.shown);
        EXPECT_EQ(second.fate, c.shown == 2 ? LineFate::Shown : LineFate::Repeat) << "the outcome says the decision";
        EXPECT_EQ(second.notice != nullptr, c.shown == 2);
        if (c.first.category == "BLK") {
            EXPECT_TRUE(r.gate.Block().IsOpen()) << "a swallowed block notice still blocks";
            // One timer, not two: the second block's countdown does not run beside a leftover of
            // the first.
            EXPECT_EQ(l.RunningTimers(), 1);
            // The count stands at 1 when the block comes, so one second brings it to 2. The text
            // gets there by an update, even in the row where the second notice was never
            // presented.
            l.AdvanceMs(1000);
            EXPECT_TRUE(n.text.ends_with("Locked Time: 2/300 (Sec)")) << "the countdown starts over";
        }
    }
}

TEST_F(ComposerTest, AStaleAlertIsFiledButShowsNothing) {
    rig.Alert(TestAlert("ATK", "W2L"), ClockVerdict::Stale);
    rig.Alert(TestAlert("BLK", "L2W"), ClockVerdict::Stale);
    EXPECT_EQ(rig.outcomes.filed.size(), 2u);
    composer.RecallNotice();
    EXPECT_TRUE(notifier.shown.empty()) << "the notice of a line the clock check failed is not the current one";
    // Still 0 although one of the stale lines was a W2L attack, the kind that otherwise counts.
    EXPECT_EQ(rig.gate.ThreatCount(), 0);
    EXPECT_FALSE(rig.gate.Block().IsOpen());
    EXPECT_TRUE(notifier.shown.empty());
    EXPECT_TRUE(tray.calls.empty()) << "tray icon unchanged";
    EXPECT_TRUE(sound.played.empty());
}

TEST_F(ComposerTest, NoticeKindsChooseIconAndSound) {
    rig.Alert(TestAlert("ATK", "W2L"));
    EXPECT_EQ(notifier.shown.back().notice.kind, NoticeKind::Alert);
    EXPECT_EQ(tray.icon, TrayImage::Alert);
    EXPECT_EQ(sound.played, std::vector<std::string>{"ding.wav"});

    // The composer was built long before this change and still obeys it, so the setting must be
    // read anew for each notice and not kept from construction.
    soundOn = false;
    rig.Alert(TestAlert("ATK", "W2L", "other"));
    EXPECT_EQ(sound.played.size(), 1u) << "sound switched off";

    // A message puts the tray icon back to the main image, even straight after an alert.
    rig.Message("hello");
    EXPECT_EQ(notifier.shown.back().notice.kind, NoticeKind::Plain);
    EXPECT_EQ(notifier.shown.back().title, "");
    EXPECT_EQ(notifier.shown.back().notice.topic, NoticeTopic::Message);
    EXPECT_EQ(tray.icon, TrayImage::Main);

    rig.Alert(TestAlert("BLK", "W2L"));
    EXPECT_EQ(notifier.shown.back().notice.kind, NoticeKind::Block);
    EXPECT_EQ(sound.played.size(), 1u) << "block notices are silent";
}

// A storm of alerts: every one is shown, the icon is set once, and the sound plays once
// for as long as it is heard; a notice after the sound ended plays it again.
TEST_F(ComposerTest, StormSetsTheIconOnceAndLetsTheSoundPlayOut) {
    for (int i = 0; i < 50; ++i) {
        rig.Alert(TestAlert("ATK", "W2L", "Storm." + std::to_string(i)));
        // Pretends that the sound is still being heard when the next alert comes. Only the first
        // of the fifty finds nothing playing, so only that one starts it.
        sound.playing = {"ding.wav"};
    }
    EXPECT_EQ(notifier.shown.size(), 50u);
    EXPECT_NE(notifier.shown.back().text.find("Storm.49"), std::string::npos) << "the newest notice is shown";
    EXPECT_EQ(std::count(tray.calls.begin(), tray.calls.end(), std::string("ChangeIcon 250")), 1);
    EXPECT_EQ(sound.played.size(), 1u);

    sound.playing.clear();
    rig.Alert(TestAlert("ATK", "W2L", "After"));
    EXPECT_EQ(sound.played.size(), 2u);
    rig.Message("m");
    EXPECT_EQ(tray.icon, TrayImage::Main);
    rig.Alert(TestAlert("ATK", "W2L", "Again"));
    EXPECT_EQ(tray.icon, TrayImage::Alert) << "a change of icon is always made";
    // Alert, Main, Alert: the three changes made. The storm's other 49 alerts and "After" found
    // the alert icon already set and added no call.
    EXPECT_EQ(tray.calls.size(), 3u);
}

TEST_F(ComposerTest, BlockCountdownUpdatesTenSecondsThenRunsUnseenTo300) {
    rig.Alert(TestAlert("BLK", "W2L"));
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(Ticks(notifier.text), 1);
    Seconds(9);  // ticks 2 to 10 update the notice on view
    EXPECT_EQ(notifier.calls, Runs({{"Present", 1}, {"Update", 9}}));
    EXPECT_EQ(Ticks(notifier.text), 10);
    notifier.calls.clear();
    Seconds(1);  // tick 11 sends it away; the count runs on
    EXPECT_EQ(notifier.calls, (std::vector<std::string>{"Withdraw", "Update"}));
    EXPECT_EQ(notifier.shown.size(), 1u);
    // The count is always one ahead of the seconds passed: 9 + 1 + 288 = 298 s gives 299, and the
    // next second gives 300, the last.
    Seconds(288);
    EXPECT_EQ(Ticks(notifier.text), 299);
    EXPECT_TRUE(rig.gate.Block().IsOpen());
    // The notice is withdrawn once, at tick 11; the hundreds of updates after it do not send it
    // away again.
    EXPECT_EQ(std::count(notifier.calls.begin(), notifier.calls.end(), "Withdraw"), 1);
    Seconds(1);
    EXPECT_EQ(Ticks(notifier.text), 300);
    EXPECT_EQ(notifier.current.blockSeconds, 300);
    EXPECT_EQ(notifier.current.kind, NoticeKind::Plain) << "the block is over";
    EXPECT_FALSE(rig.gate.Block().IsOpen()) << "the block window closes on its timer";
    EXPECT_EQ(tray.icon, TrayImage::Main);
    EXPECT_EQ(loop.RunningTimers(), 0);
    composer.RecallOnTrayClick();
    EXPECT_EQ(notifier.shown.size(), 1u) << "no recall after the block's end";
    // With the timer gone, more time changes nothing: the count stays at 300.
    Seconds(5);
    EXPECT_EQ(Ticks(notifier.text), 300);
}

TEST_F(ComposerTest, RecalledBlockIsUpdatedTenSecondsMore) {
    rig.Alert(TestAlert("BLK", "W2L"));
    Seconds(20);
    notifier.calls.clear();
    composer.RecallNotice();
    EXPECT_EQ(Ticks(notifier.shown.back().text), 21);
    EXPECT_EQ(notifier.shown.back().notice.kind, NoticeKind::Block);
    Seconds(10);
    // The ten seconds on view start again at the recall. It shows tick 21, ticks 22 to 30 update
    // it, and tick 31 withdraws it and then hands on the new count, as at tick 11 of a fresh
    // block.
    EXPECT_EQ(notifier.calls, Runs({{"Present", 1}, {"Update", 9}, {"Withdraw", 1}, {"Update", 1}}));
}

TEST_F(ComposerTest, UnblockStopsTheCountdownAndKeepsTheCount) {
    rig.Alert(TestAlert("BLK", "W2L"));
    // 41 seconds bring the count to 42, the number that must still be there ten seconds after the
    // unblock.
    Seconds(41);
    notifier.calls.clear();
    rig.Unblock();
    EXPECT_FALSE(rig.gate.Block().IsOpen()) << "the block window closes on an unblock";
    EXPECT_EQ(tray.icon, TrayImage::Main);
    EXPECT_EQ(loop.RunningTimers(), 0);
    EXPECT_TRUE(notifier.calls.empty()) << "the notice on view runs out its stay";
    const std::size_t shown = notifier.shown.size();
    composer.RecallOnTrayClick();
    EXPECT_EQ(notifier.shown.size(), shown) << "a recall is refused";
    Seconds(10);
    EXPECT_EQ(Ticks(notifier.text), 42);
}

TEST_F(ComposerTest, AnAlertNoticeIsRecalledOnceAsAPlainNotice) {
    composer.RecallNotice();
    EXPECT_TRUE(notifier.shown.empty()) << "nothing composed yet";
    rig.Alert(TestAlert("ATK", "W2L"));
    composer.RecallOnTrayClick();
    ASSERT_EQ(notifier.shown.size(), 2u);
    EXPECT_EQ(notifier.shown.back().notice.kind, NoticeKind::Plain);
    EXPECT_FALSE(notifier.shown.back().notice.alert.has_value()) << "a recall brings no new alert";
    EXPECT_EQ(notifier.shown.back().notice.kind, NoticeKind::Plain);
    EXPECT_EQ(tray.icon, TrayImage::Main);
    EXPECT_EQ(sound.played.size(), 1u);
    composer.RecallOnTrayClick();
    EXPECT_EQ(notifier.shown.size(), 2u) << "recalled once";
    rig.Message("m");
    // The tray click's single recall is already spent and a message has come since, yet
    // RecallNotice still finds the alert.
    composer.RecallNotice();
    EXPECT_NE(notifier.shown.back().text.find("Nimda.A"), std::string::npos) << "messages are never recalled";
}

// A recall never brings back an alert the user muted, muted before it came or since: the
// newest alert that is not muted comes back instead. A block is never muted.
TEST(ComposerRecall, BringsBackTheNewestNoticeThatIsNotMuted) {
    struct Case {
        const char* what;
        std::vector<std::string> mutedBefore;  // muted before Slammer, Nimda and Blaster come, in turn
        std::vector<std::string> mutedAfter;
        bool blockLast;
        const char* recalled;  // the name the recalled notice shows ("" a block's); nullptr: none
    } cases[] = {
        {"nothing muted", {}, {}, false, "Blaster"},
        {"the newest muted since it came", {}, {"Blaster"}, false, "Nimda"},
        {"the newest muted when it came", {"Blaster"}, {}, false, "Nimda"},
        {"every one muted", {"Nimda"}, {"Blaster", "Slammer"}, false, nullptr},
        {"a block last, every alert muted", {"Slammer", "Nimda", "Blaster"}, {}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComposedNotice n;
        // Declared before the composer, which keeps a pointer to it and so must not outlive it.
        // The null before it is the place of the notice flow, left out here so that notices go
        // straight to the notifier.
        NoticeMutes mutes(n.clock);
        NoticeComposer composer{{n.language, n.soundOn, n.notifier, n.tray, n.sound, nullptr, &mutes}};
        // The key is made from the same category, direction and name as the alerts shown below; a
        // key from other values might not match them.
        const auto mute = [&mutes](const std::string& name) { mutes.Mute(MuteKeyOf(TestAlert("ATK", "W2L", name))); };
        std::for_each(c.mutedBefore.begin(), c.mutedBefore.end(), mute);
        for (const char* name : {"Slammer", "Nimda", "Blaster"})
            composer.ShowNotice(composer.ComposeNotice(TestAlert("ATK", "W2L", name), "", 1));
        if (c.blockLast) composer.ShowNotice(composer.ComposeNotice(TestAlert("BLK", "W2L"), "", 1));
        std::for_each(c.mutedAfter.begin(), c.mutedAfter.end(), mute);
        // Taken after every notice has been shown, so the checks see only what the recall adds.
        const std::size_t before = n.notifier.shown.size();
        composer.RecallNotice();
        if (c.recalled == nullptr) {
            EXPECT_EQ(n.notifier.shown.size(), before) << "nothing is recalled";
            // Nothing was added, so the last notice shown is not a recalled one and the checks
            // below would say nothing about it.
            continue;
        }
        ASSERT_EQ(n.notifier.shown.size(), before + 1);
        EXPECT_EQ(n.notifier.shown.back().notice.name, c.recalled);
        EXPECT_EQ(n.notifier.shown.back().notice.topic, c.blockLast ? NoticeTopic::Block : NoticeTopic::Attack);
    }
}

}  // namespace

namespace {

// The pop-up in a storm: one present per event-loop turn with the newest notice; any other
// call hands on a waiting present first, so the order the pop-up sees is kept.
Notice Plain(const std::string& text) {
    Notice notice;
    notice.message = text;
    return notice;
}

TEST(NewestNotice, PresentsOfOneTurnFoldIntoTheNewestAndOtherCallsKeepTheirOrder) {
    FakeClock clock;
    FakeEventLoop loop{clock};
    RecordingNotifier popup;
    NewestNoticeNotifier newest(popup, loop);

    for (int i = 1; i <= 50; ++i)
        newest.Present(Plain("notice " + std::to_string(i)));
    EXPECT_TRUE(popup.shown.empty()) << "nothing before the event loop turns";
    loop.RunUntilIdle();
    // No time passes, but a timer that is already due can fire. The waiting present needs no
    // delay, only a turn of the loop.
    loop.AdvanceMs(0);
    ASSERT_EQ(popup.shown.size(), 1u);
    EXPECT_EQ(popup.shown[0].text, "notice 50");
    loop.AdvanceMs(100);
    EXPECT_EQ(popup.shown.size(), 1u) << "the timer ran once";

    struct Case {
        // Names the row and is also the call expected to reach the pop-up right after the waiting
        // present.
        const char* call;
        std::function<void()> run;
    } cases[] = {
        {"Update", [&] { newest.Update(Plain("changed")); }},
        {"Withdraw", [&] { newest.Withdraw(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        popup.calls.clear();
        newest.Present(Plain("waiting"));
        c.run();
        EXPECT_EQ(popup.calls, (std::vector<std::string>{"Present", c.call})) << "the waiting present comes first";
        EXPECT_EQ(popup.shown.back().text, "waiting");
        const std::size_t before = popup.shown.size();
        // Handing the present on early must also cancel its turn in the loop, or the pop-up would
        // see "waiting" again here.
        loop.AdvanceMs(10);
        EXPECT_EQ(popup.shown.size(), before) << "and is not presented twice";
    }
}

}  // namespace
