// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "intake/ReplayMemory.h"

using namespace torvane;

namespace {

// Drives ReplayMemory through timed sightings and checks the verdict of each See and the number of
// entries left. K spreads a small number over both ends of a key: K(1) has 0x01 in byte 0 and 0xFE
// in byte 15. The first test runs short scripted sequences at small capacities, the second a long
// run of new keys at the default capacity.
ReplayMemory::Key K(unsigned char n) {
    ReplayMemory::Key key{};
    key[0] = n;
    key[15] = static_cast<unsigned char>(~n);
    return key;
}

using Sight = ReplayMemory::Sight;

// Sequences of sightings at given times, each with the verdict it must get.
TEST(ReplayMemoryTest, JudgesEachSightingByTheFirstOne) {
    struct Step {
        unsigned char key;
        // Both are absolute seconds. The minute runs from the first sighting and later ones do not
        // extend it: after 1000, a sighting at 1060 is Again, but one at 1061 is Replay though the
        // last was a second before. It counts backwards too: 970 is Again, 900 is Replay.
        std::int64_t now, expires;
        Sight want;
    };
    struct Case {
        const char* name;
        // At capacity 1, a second sighting that moves the expiry from 1500 to 3000 keeps the only
        // place taken, so another key at 2000 gets Full.
        std::size_t capacity;
        std::vector<Step> steps;
        std::size_t sizeAfter;
    } cases[] = {
        {"reuse inside the minute, then a replay",
         100,
         {{1, 1000, 5000, Sight::First},
          {1, 1000, 5000, Sight::Again},
          {1, 1060, 5000, Sight::Again},
          {1, 1061, 5000, Sight::Replay},
          {1, 4000, 5000, Sight::Replay}},
         1},
        {"other keys are judged apart",
         100,
         {{1, 1000, 5000, Sight::First}, {2, 1100, 5000, Sight::First}, {1, 1100, 5000, Sight::Replay}},
         2},
        {"a clock set back over a minute: still a replay",
         100,
         {{1, 1000, 5000, Sight::First}, {1, 970, 5000, Sight::Again}, {1, 900, 5000, Sight::Replay}},
         1},
        {"at the cap a new key is refused, a known one still judged",
         2,
         {{1, 1000, 5000, Sight::First},
          {2, 1000, 5000, Sight::First},
          {3, 1001, 5000, Sight::Full},
          {1, 1001, 5000, Sight::Again},
          {3, 1002, 5000, Sight::Full}},
         2},
        {"expired entries make room at the cap",
         2,
         {{1, 1000, 1500, Sight::First},
          {2, 1000, 5000, Sight::First},
          {3, 1501, 5000, Sight::First},
          {2, 1502, 5000, Sight::Replay}},
         2},
        {"a later expiry keeps an entry longer",
         1,
         {{1, 1000, 1500, Sight::First}, {1, 1010, 3000, Sight::Again}, {2, 2000, 5000, Sight::Full}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The steps of a row share this memory and must run in order, since each verdict depends
        // on the sightings before it.
        ReplayMemory memory(c.capacity);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& s = c.steps[i];
            EXPECT_EQ(memory.See(K(s.key), s.now, s.expires), s.want);
        }
        EXPECT_EQ(memory.Size(), c.sizeAfter);
    }
}

// Expired entries go in sweeps as the memory grows, so it stays near what is current.
TEST(ReplayMemoryTest, ForgetsExpiredEntriesAsItGrows) {
    ReplayMemory memory;
    std::int64_t now = 1000;
    for (int i = 0; i < 20000; ++i, ++now) {
        ReplayMemory::Key key{};
        // Two bytes keep all 20000 keys distinct; with the low byte alone, i = 256 would repeat
        // key 0 and not be First.
        key[0] = static_cast<unsigned char>(i);
        key[1] = static_cast<unsigned char>(i >> 8);
        ASSERT_EQ(memory.See(key, now, now + 1800), Sight::First);
    }
    // With one key a second and a life of 1800 s, about 1800 entries are current at the end. The
    // bound of 4624 leaves room for expired ones still waiting for a sweep, yet lies far below the
    // 20000 seen.
    EXPECT_LE(memory.Size(), 2u * 1800u + 1024u);
}

}  // namespace
