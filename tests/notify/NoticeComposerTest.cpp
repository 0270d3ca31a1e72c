// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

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

class ComposerTest : public ::testing::Test, protected ComposedNotice {
protected:
    ComposerTest() { interval = 10; }
    // Virtual seconds pass; timers fire as they fall due.
    void Seconds(int s) { loop.AdvanceMs(s * 1000); }
    int Ticks(const std::string& text) const {
        const auto slash = text.find("/300");
        const auto colon = text.find(':');
        return std::stoi(text.substr(colon + 2, slash - colon - 2));
    }
};

TEST_F(ComposerTest, ComposesTheExactEnglishLayouts) {
    receiver.m_threatCount = 2;
    composer.ComposeNotice(TestAlert("ATK", "W2L"), 1);
    EXPECT_EQ(notifier.shown.back().title, "AI/AV Alert Notice");
    EXPECT_EQ(notifier.text,
              "The host has been attacked by [\"Nimda.A\".]\r\n"
              "has [blocked] the attack.\r\n"
              "AI Attack Severity: High\r\n"
              "Total number of threats detected: 3");
    const Notice& attack = notifier.shown.back().notice;
    EXPECT_EQ(attack.kind, NoticeKind::Alert);
    EXPECT_EQ(attack.layout, NoticeLayout::Attack);
    std::vector<std::string> values;
    for (const NoticeSentence& sentence : attack.sentences)
        for (const NoticePiece& piece : sentence)
            if (piece.role == PieceRole::Value) values.push_back(piece.text);
    EXPECT_EQ(values, (std::vector<std::string>{"\"Nimda.A\".", "blocked", "High", "3"})) << "what is drawn heavier";
    EXPECT_EQ(attack.threatCount, 3);
    ASSERT_TRUE(attack.alert.has_value());
    EXPECT_EQ(attack.alert->name, "Nimda.A");

    composer.ComposeNotice(TestAlert("ATK", "L2W", "Trojan.X", "Pass", "L"), 1);
    EXPECT_EQ(notifier.text,
              "The host may be infected by [\"Trojan.X\".]\r\n"
              "has [passed] the attack.\r\n"
              "AI Attack Severity: Low\r\n"
              "Please contact your system administrator for further help.");
    EXPECT_EQ(receiver.m_threatCount, 3) << "L2W leaves the count alone";

    composer.ComposeNotice(TestAlert("BLK", "W2L"), 1);
    EXPECT_EQ(notifier.shown.back().title, "Network Access Blocked");
    EXPECT_EQ(notifier.text,
              " detects your host may be under attack by threat(s) and has terminated the network connection "
              "temporarily.\r\n"
              "Please contact your system administrator for further help.\r\n"
              "Locked Time: 1/300 (Sec)");
    EXPECT_TRUE(receiver.m_blocked);
    EXPECT_EQ(notifier.shown.back().notice.kind, NoticeKind::Block);
    EXPECT_EQ(notifier.shown.back().notice.blockSeconds, 1);
    EXPECT_EQ(tray.icon, TrayImage::Block);
}

TEST_F(ComposerTest, MissingKeysShowTheMissingText) {
    composer.ComposeNotice(TestAlert("XYZ", "W2L", "n", "Explode", ""), 1);
    EXPECT_EQ(notifier.shown.back().title, "####");
    EXPECT_NE(notifier.text.find("has [####] the attack."), std::string::npos);
    EXPECT_NE(notifier.text.find("AI Attack Severity: AI Attack Severity:\r\n"), std::string::npos);
    EXPECT_TRUE(notifier.text.ends_with("detected: 1")) << "first W2L reads 1";
}

TEST_F(ComposerTest, RepeatFilterSwallowsOnlyIdenticalTextsWithinTheInterval) {
    struct Case {
        const char* name;
        AlertRecord first, second;
        int interval;
        int secondsBetween;
        std::size_t shown;
    } cases[] = {
        {"block twice within 10 s", TestAlert("BLK", "W2L"), TestAlert("BLK", "W2L"), 10, 5, 1},
        {"block twice, no filter", TestAlert("BLK", "W2L"), TestAlert("BLK", "W2L"), 0, 5, 2},
        {"W2L twice: the count differs", TestAlert("ATK", "W2L"), TestAlert("ATK", "W2L"), 10, 1, 2},
        {"L2W twice within 10 s", TestAlert("ATK", "L2W"), TestAlert("ATK", "L2W"), 10, 9, 1},
        {"L2W twice 10 s apart", TestAlert("ATK", "L2W"), TestAlert("ATK", "L2W"), 10, 10, 2},
        {"L2W, clock set back", TestAlert("ATK", "L2W"), TestAlert("ATK", "L2W"), 10, -3600, 1},
        {"different names", TestAlert("ATK", "L2W", "a"), TestAlert("ATK", "L2W", "b"), 10, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiverState fresh;
        RecordingNotifier n;
        RecordingHistory h;
        FakeEventLoop l{clock};
        int i = c.interval;
        NoticeComposer composer2{{language, fresh, i, clock, l, n, tray, sound, h}};
        composer2.ComposeNotice(c.first, 1);
        clock.AdvanceMs(c.secondsBetween * 1000LL);
        if (c.first.category == "BLK") {
            composer2.EndBlockNotice();
            fresh.m_blocked = false;
        }
        composer2.ComposeNotice(c.second, 1);
        EXPECT_EQ(n.shown.size(), c.shown);
        EXPECT_EQ(h.appended.size(), c.shown);
        if (c.first.category == "BLK") {
            EXPECT_TRUE(fresh.m_blocked) << "a swallowed block notice still blocks";
            EXPECT_EQ(l.RunningTimers(), 1);
            l.AdvanceMs(1000);
            EXPECT_TRUE(n.text.ends_with("Locked Time: 2/300 (Sec)")) << "the countdown starts over";
        }
    }
}

TEST_F(ComposerTest, ShowFlagZeroWritesHistoryButShowsNothing) {
    composer.ComposeNotice(TestAlert("ATK", "W2L"), 0);
    composer.ComposeNotice(TestAlert("BLK", "L2W"), 0);
    EXPECT_EQ(history.appended.size(), 2u);
    composer.RecallNotice();
    EXPECT_TRUE(notifier.shown.empty()) << "the notice of a line the clock check failed is not the current one";
    EXPECT_EQ(receiver.m_threatCount, 0);
    EXPECT_FALSE(receiver.m_blocked);
    EXPECT_TRUE(notifier.shown.empty());
    EXPECT_TRUE(tray.calls.empty()) << "tray icon unchanged";
    EXPECT_TRUE(sound.played.empty());
}

TEST_F(ComposerTest, NoticeKindsChooseStayIconAndSound) {
    composer.ComposeNotice(TestAlert("ATK", "W2L"), 1);
    EXPECT_EQ(notifier.shown.back().stayMs, 5000);
    EXPECT_EQ(tray.icon, TrayImage::Alert);
    EXPECT_EQ(sound.played, std::vector<std::string>{"ding.wav"});

    receiver.m_soundOn = false;
    composer.ComposeNotice(TestAlert("ATK", "W2L", "other"), 1);
    EXPECT_EQ(sound.played.size(), 1u) << "sound switched off";

    composer.ShowMessage("hello");
    EXPECT_EQ(notifier.shown.back().stayMs, 10000);
    EXPECT_EQ(notifier.shown.back().title, "");
    EXPECT_EQ(notifier.shown.back().notice.layout, NoticeLayout::Message);
    EXPECT_EQ(tray.icon, TrayImage::Main);

    composer.ComposeNotice(TestAlert("BLK", "W2L"), 1);
    EXPECT_EQ(notifier.shown.back().stayMs, 5000);
    EXPECT_EQ(sound.played.size(), 1u) << "block notices are silent";
}

// A storm of alerts: every one is shown, the icon is set once, and the sound plays once
// for as long as it is heard; a notice after the sound ended plays it again.
TEST_F(ComposerTest, StormSetsTheIconOnceAndLetsTheSoundPlayOut) {
    for (int i = 0; i < 50; ++i) {
        composer.ComposeNotice(TestAlert("ATK", "W2L", "Storm." + std::to_string(i)), 1);
        sound.playing = {"ding.wav"};
    }
    EXPECT_EQ(notifier.shown.size(), 50u);
    EXPECT_NE(notifier.shown.back().text.find("Storm.49"), std::string::npos) << "the newest notice is shown";
    EXPECT_EQ(std::count(tray.calls.begin(), tray.calls.end(), std::string("ChangeIcon 250")), 1);
    EXPECT_EQ(sound.played.size(), 1u);

    sound.playing.clear();
    composer.ComposeNotice(TestAlert("ATK", "W2L", "After"), 1);
    EXPECT_EQ(sound.played.size(), 2u);
    composer.ShowMessage("m");
    EXPECT_EQ(tray.icon, TrayImage::Main);
    composer.ComposeNotice(TestAlert("ATK", "W2L", "Again"), 1);
    EXPECT_EQ(tray.icon, TrayImage::Alert) << "a change of icon is always made";
    EXPECT_EQ(tray.calls.size(), 3u);
}

TEST_F(ComposerTest, BlockCountdownRefreshesTenSecondsThenRunsUnseenTo300) {
    composer.ComposeNotice(TestAlert("BLK", "W2L"), 1);
    ASSERT_EQ(notifier.shown.size(), 1u);
    Seconds(9);  // ticks 2 to 10 re-show the staying pop-up
    ASSERT_EQ(notifier.shown.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Ticks(notifier.shown[static_cast<std::size_t>(i)].text), i + 1);
    Seconds(1);  // tick 11 sends it away
    EXPECT_EQ(notifier.calls.back(), "Withdraw");
    EXPECT_EQ(notifier.shown.size(), 10u);
    Seconds(288);
    EXPECT_EQ(Ticks(notifier.text), 299);
    EXPECT_TRUE(receiver.m_blocked);
    Seconds(1);
    EXPECT_EQ(Ticks(notifier.text), 300);
    EXPECT_EQ(notifier.current.blockSeconds, 300);
    EXPECT_FALSE(receiver.m_blocked);
    EXPECT_EQ(tray.icon, TrayImage::Main);
    EXPECT_EQ(loop.RunningTimers(), 0);
    composer.RecallOnTrayClick();
    EXPECT_EQ(notifier.shown.size(), 10u) << "no recall after the block's end";
    Seconds(5);
    EXPECT_EQ(Ticks(notifier.text), 300);
}

TEST_F(ComposerTest, ClosedBlockPopupStaysAwayUntilRecalled) {
    composer.ComposeNotice(TestAlert("BLK", "W2L"), 1);
    Seconds(3);
    notifier.staying = false;  // the user closed it at 4/300
    Seconds(3);
    EXPECT_EQ(notifier.shown.size(), 4u);
    EXPECT_EQ(Ticks(notifier.text), 7) << "the text still counts";
    composer.RecallNotice();
    EXPECT_EQ(Ticks(notifier.shown.back().text), 7);
    EXPECT_EQ(notifier.shown.back().notice.kind, NoticeKind::Block);
    Seconds(9);
    EXPECT_EQ(notifier.shown.size(), 5u + 9u) << "ten more seconds of refreshes";
}

TEST_F(ComposerTest, UnblockStopsTheCountdownAndKeepsTheCount) {
    composer.ComposeNotice(TestAlert("BLK", "W2L"), 1);
    Seconds(41);
    composer.EndBlockNotice();
    EXPECT_EQ(tray.icon, TrayImage::Main);
    EXPECT_EQ(loop.RunningTimers(), 0);
    EXPECT_EQ(notifier.calls.back(), "MarkLeaving");
    const std::size_t shown = notifier.shown.size();
    composer.RecallOnTrayClick();
    EXPECT_EQ(notifier.shown.size(), shown) << "a recall is refused";
    Seconds(10);
    EXPECT_EQ(Ticks(notifier.text), 42);
}

TEST_F(ComposerTest, AnAlertNoticeIsRecalledOnceAsAPlainNotice) {
    composer.RecallNotice();
    EXPECT_TRUE(notifier.shown.empty()) << "nothing composed yet";
    composer.ComposeNotice(TestAlert("ATK", "W2L"), 1);
    composer.RecallOnTrayClick();
    ASSERT_EQ(notifier.shown.size(), 2u);
    EXPECT_EQ(notifier.shown.back().notice.kind, NoticeKind::Plain);
    EXPECT_FALSE(notifier.shown.back().notice.alert.has_value()) << "a recall brings no new alert";
    EXPECT_EQ(notifier.shown.back().stayMs, 10000);
    EXPECT_EQ(tray.icon, TrayImage::Main);
    EXPECT_EQ(sound.played.size(), 1u);
    composer.RecallOnTrayClick();
    EXPECT_EQ(notifier.shown.size(), 2u) << "recalled once";
    composer.ShowMessage("m");
    composer.RecallNotice();
    EXPECT_NE(notifier.shown.back().text.find("Nimda.A"), std::string::npos) << "messages are never recalled";
}

}  // namespace

namespace {

// The pop-up in a storm: one show per event-loop turn with the newest notice and its stay
// time; any other call hands on a waiting show first, so the order the pop-up sees is kept.
Notice Plain(const std::string& text) {
    Notice notice;
    notice.title = "title";
    notice.sentences = {{{text, PieceRole::Words}}};
    return notice;
}

TEST(NewestNotice, ShowsOfOneTurnFoldIntoTheNewestAndOtherCallsKeepTheirOrder) {
    FakeClock clock;
    FakeEventLoop loop{clock};
    RecordingNotifier popup;
    NewestNoticeNotifier newest(popup, loop);

    for (int i = 1; i <= 50; ++i)
        newest.Show(Plain("notice " + std::to_string(i)));
    EXPECT_TRUE(popup.shown.empty()) << "nothing before the event loop turns";
    loop.RunUntilIdle();
    loop.AdvanceMs(0);
    ASSERT_EQ(popup.shown.size(), 1u);
    EXPECT_EQ(popup.shown[0].text, "notice 50");
    loop.AdvanceMs(100);
    EXPECT_EQ(popup.shown.size(), 1u) << "the timer ran once";

    struct Case {
        const char* call;
        std::function<void()> run;
    } cases[] = {
        {"Replace", [&] { newest.Replace(Plain("changed")); }},
        {"IsStaying", [&] { (void)newest.IsStaying(); }},
        {"MarkLeaving", [&] { newest.MarkLeaving(); }},
        {"Withdraw", [&] { newest.Withdraw(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        popup.calls.clear();
        newest.Show(Plain("waiting"));
        c.run();
        ASSERT_FALSE(popup.calls.empty());
        EXPECT_EQ(popup.calls[0], "Show") << "the waiting show comes first";
        EXPECT_EQ(popup.shown.back().text, "waiting");
        const std::size_t before = popup.shown.size();
        loop.AdvanceMs(10);
        EXPECT_EQ(popup.shown.size(), before) << "and is not shown twice";
    }
}

}  // namespace
