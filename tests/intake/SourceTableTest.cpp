// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "intake/SourceTable.h"

using namespace torvane;

// Checks how the sender table finds and assigns its slots. FindSource answers with the slot that
// holds an address or, when none does, with the free slot a caller may pass to Claim; Claim with
// an empty key frees a slot again. Fixed cases come first, then a long random run compared with a
// plain scan, then the full table.
TEST(SourceTable, FindSourcePrefersHighestMatchThenLowestFreeSlot) {
    SourceTable table;
    EXPECT_EQ(table.FindSource("10.0.0.1").found, false);
    EXPECT_EQ(table.FindSource("10.0.0.1").index, 0);

    table.Claim(0, "10.0.0.9");
    table.Claim(1, "10.0.0.8");
    EXPECT_EQ(table.FindSource("10.0.0.1").index, 2);

    table.Claim(3, "10.0.0.1");
    table.Claim(7, "10.0.0.1");
    const SourceLookup dup = table.FindSource("10.0.0.1");
    EXPECT_TRUE(dup.found);
    EXPECT_EQ(dup.index, 7);
    EXPECT_FALSE(table.FindSource("10.0.0.10").found) << "byte-exact match only";
}

// The index answers as a scan of every slot would: the highest matching slot, else the
// lowest free one, else -1, through claims in any order, duplicates and emptied slots.
TEST(SourceTable, IndexAnswersAsAScanOfTheSlots) {
    SourceTable table;
    auto scan = [&](const std::string& address) {
        SourceLookup expected;
        int firstFree = -1;
        // Going upwards, each later match overwrites the earlier one, so the highest wins, while
        // firstFree is set once and keeps the lowest.
        for (int i = 0; i < SourceTable::kSlots; ++i) {
            if (table[i].key == address) expected = {true, i};
            if (table[i].key.empty() && firstFree < 0) firstFree = i;
        }
        if (!expected.found) expected.index = firstFree;
        return expected;
    };
    std::uint32_t seed = 12345;
    auto next = [&](std::uint32_t n) {
        // The fixed seed makes a failing step repeatable. The shift drops the low bits, which
        // repeat with short periods in such a generator.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 3000; ++step) {
        // With 300 addresses for 255 slots the table can fill up and still meet unknown senders.
        const std::string address = "10.0.0." + std::to_string(next(300));
        const int slot = static_cast<int>(next(SourceTable::kSlots));
        // Mostly the receiver's way (the lowest free slot), sometimes any slot, sometimes emptied.
        const std::uint32_t how = next(10);
        const SourceLookup before = table.FindSource(address);
        // A known address or a full table (index -1) falls through to the random slot, which is
        // how duplicates arise.
        if (how < 7 && !before.found && before.index >= 0)
            table.Claim(before.index, address);
        else if (how < 9)
            table.Claim(slot, address);
        else
            table.Claim(slot, "");
        for (const std::string& probe : {address, std::string("10.0.0.") + std::to_string(next(300))}) {
            SCOPED_TRACE("step " + std::to_string(step) + " probe " + probe);
            const SourceLookup got = table.FindSource(probe), want = scan(probe);
            ASSERT_EQ(got.found, want.found);
            ASSERT_EQ(got.index, want.index);
        }
    }
}

TEST(SourceTable, HasExactly255SlotsAndReportsFullAsMinusOne) {
    SourceTable table;
    for (int i = 0; i < SourceTable::kSlots; ++i)
        table.Claim(i, "10.0." + std::to_string(i / 256) + "." + std::to_string(i));
    const SourceLookup full = table.FindSource("192.168.1.1");
    EXPECT_FALSE(full.found);
    EXPECT_EQ(full.index, -1);
    // Valid indexes are 0 to 254, so 255 is the first one outside.
    EXPECT_THROW(table[255], std::out_of_range);
}
