// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "notify/ComposedNotice.h"
#include "notify/NoticeMutes.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// Takes the alert by value, so the caller's own stays as it was and one alert can serve for
// several sources.
AlertRecord From(AlertRecord alert, const std::string& source) {
    alert.source = source;
    return alert;
}

TEST(NoticeMutes, MatchKindNameAndAddressForAnHour) {
    const AlertRecord slammer = From(TestAlert("ATK", "W2L", "Slammer"), "203.0.113.5:4444");
    struct Case {
        const char* what;
        AlertRecord alert;
        std::int64_t laterMs;
        bool muted;
    } cases[] = {
        {"the alert muted", slammer, 0, true},
        {"from another port of the same address", From(slammer, "203.0.113.5:5555"), 0, true},
        {"a minute before the hour ends", slammer, NoticeMutes::kMuteMs - 60000, true},
        {"when the hour is over", slammer, NoticeMutes::kMuteMs, false},
        {"from another address", From(slammer, "203.0.113.6:4444"), 0, false},
        {"another name", From(TestAlert("ATK", "W2L", "Nimda"), "203.0.113.5:4444"), 0, false},
        {"the same name the other way (an infection)", From(TestAlert("ATK", "L2W", "Slammer"), "203.0.113.5:4444"), 0,
         false},
        {"the same name as a block", From(TestAlert("BLK", "W2L", "Slammer"), "203.0.113.5:4444"), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new clock and new mutes for each case: the mute is set at time 0, the clock moves on,
        // and only then is the alert asked about.
        FakeClock clock;
        NoticeMutes mutes(clock);
        mutes.Mute(MuteKeyOf(slammer));
        clock.AdvanceMs(c.laterMs);
        EXPECT_EQ(mutes.Muted(c.alert), c.muted);
        // The end is exclusive: at exactly kMuteMs the alert sounds again and the entry has left
        // the list.
        EXPECT_EQ(mutes.Active().size(), c.laterMs >= NoticeMutes::kMuteMs ? 0u : 1u);
    }
}

TEST(NoticeMutes, MutingAgainStartsTheHourOverAndUnmuteAllEndsEvery) {
    FakeClock clock;
    NoticeMutes mutes(clock);
    int changes = 0;
    mutes.OnChanged([&changes] { ++changes; });
    const AlertRecord slammer = From(TestAlert("ATK", "W2L", "Slammer"), "203.0.113.5:4444");
    const AlertRecord nimda = From(TestAlert("ATK", "W2L", "Nimda"), "[2001:db8::1]:80");
    mutes.Mute(MuteKeyOf(slammer));
    mutes.Mute(MuteKeyOf(nimda));
    // Both mutes began at 0. Half an hour in, the first is set again and now ends at one and a
    // half hours, while the second still ends at one.
    clock.AdvanceMs(NoticeMutes::kMuteMs / 2);
    mutes.Mute(MuteKeyOf(slammer));
    ASSERT_EQ(mutes.Active().size(), 2u);
    // Muting again adds no second entry but moves the old one to the end, so Nimda now comes
    // first. Its key holds the address without brackets or port.
    EXPECT_EQ(mutes.Active()[0].key, (MuteKey{"attack", "Nimda", "2001:db8::1"}));
    EXPECT_EQ(mutes.Active()[1].untilUnix, clock.NowUnix() + 3600);
    clock.AdvanceMs(NoticeMutes::kMuteMs / 2);
    EXPECT_TRUE(mutes.Muted(slammer)) << "muted again half an hour in: an hour from then";
    EXPECT_FALSE(mutes.Muted(nimda));
    mutes.UnmuteAll();
    EXPECT_FALSE(mutes.Muted(slammer));
    EXPECT_TRUE(mutes.Active().empty());
    // Nimda's mute ran out along the way without a call, so a listener is not told when a mute
    // merely expires.
    EXPECT_EQ(changes, 4);  // three mutes and the unmute
}

// The tray's lines, in both languages; a name with a mark in it is not read as one.
TEST(NoticeMutes, MenuLinesNameTheAlertItsSourceAndTheEnd) {
    FakeClock clock;
    // The first mute is set at 14:02 and ends at 15:02; the second, a minute later, ends at 15:03.
    // The %2 in the first name must come through as it stands in both languages.
    clock.SetLocal({2009, 5, 14, 14, 2, 0});
    NoticeMutes mutes(clock);
    mutes.Mute({"attack", "Slammer %2", "203.0.113.5"});
    clock.AdvanceMs(60000);
    mutes.Mute({"virus", "Nimda", "10.0.0.9"});
    struct Case {
        Language language;
        std::vector<std::string> lines;
    } cases[] = {
        {Language::English, {"Slammer %2 from 203.0.113.5 until 15:02", "Nimda from 10.0.0.9 until 15:03"}},
        {Language::Chinese, {"Slammer %2 (来自 203.0.113.5) 静音至 15:02", "Nimda (来自 10.0.0.9) 静音至 15:03"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        EXPECT_EQ(MuteLines(mutes, LanguageTable(c.language), clock), c.lines);
    }
}

TEST(NoticeMutes, SourceAddressLeavesThePortOut) {
    // A port is cut off after a single colon or after a closing bracket. A bare IPv6 address has
    // several colons and stays whole, as does text whose bracket is not closed.
    struct Case {
        const char *source, *address;
    } cases[] = {
        {"203.0.113.5:4444", "203.0.113.5"},
        {"203.0.113.5", "203.0.113.5"},
        {"[2001:db8::1]:80", "2001:db8::1"},
        {"2001:db8::1", "2001:db8::1"},
        {"", ""},
        {"[broken", "[broken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(SourceAddressOf(c.source), c.address);
    }
}

// A muted alert makes its notice but shows nothing of it: no notice, no sound, no alert icon;
// a block is never muted, since the network is cut.
TEST(NoticeMutes, TheComposerShowsNothingOfAMutedAlert) {
    // Adds a second composer that knows the mutes and shares the base's notifier, tray and sound.
    // The mutes are declared first because the composer is given their address.
    struct Rig : ComposedNotice {
        NoticeMutes mutes{clock};
        NoticeComposer muting{{language, soundOn, notifier, tray, sound, nullptr, &mutes}};
    } rig;
    const AlertRecord slammer = From(TestAlert("ATK", "W2L", "Slammer"), "203.0.113.5:4444");
    const AlertRecord block = From(TestAlert("BLK", "W2L", "Slammer"), "203.0.113.5:4444");
    rig.mutes.Mute(MuteKeyOf(slammer));
    // The block's key is muted too, so that the check below proves the exception and not just a
    // missing mute.
    rig.mutes.Mute(MuteKeyOf(block));
    const Notice muted = rig.muting.ShowNotice(rig.muting.ComposeNotice(slammer, "192.168.1.1", 4));
    EXPECT_TRUE(muted.muted);
    // A muted notice still carries the count it was composed with; only the showing is left out.
    EXPECT_EQ(muted.threatCount, 4);
    EXPECT_TRUE(rig.notifier.shown.empty());
    EXPECT_TRUE(rig.sound.played.empty());
    EXPECT_EQ(rig.tray.icon, TrayImage::Main);

    const Notice other =
        rig.muting.ShowNotice(rig.muting.ComposeNotice(From(slammer, "203.0.113.6:1"), "192.168.1.1", 5));
    EXPECT_FALSE(other.muted);
    const Notice blocked = rig.muting.ShowNotice(rig.muting.ComposeNotice(block, "192.168.1.1", 5));
    EXPECT_FALSE(blocked.muted);
    // The alert from the other address and the block, in that order; the muted one left no entry.
    ASSERT_EQ(rig.notifier.shown.size(), 2u);
    EXPECT_EQ(rig.notifier.shown[1].notice.topic, NoticeTopic::Block);
}

}  // namespace
