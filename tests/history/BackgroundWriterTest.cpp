// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/BackgroundWriter.h"

using namespace torvane;

namespace {

using Writer = BackgroundWriter<int>;

// A write that records each batch and, while held, waits: a disk that hangs.
struct HeldDisk {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = true;
    bool entered = false;
    std::vector<std::vector<int>> batches;
    std::vector<std::uint64_t> dropped;

    bool Write(Writer::Batch& batch) {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return !held; });
        batches.push_back(batch.items);
        dropped.push_back(batch.droppedBefore);
        return true;
    }
    void WaitEntered() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return entered; });
    }
    void Release() {
        const std::lock_guard lock(mutex);
        held = false;
        changed.notify_all();
    }
};

}  // namespace

// The first submit is taken and hangs in the write; what comes meanwhile meets the bound.
TEST(BackgroundWriterTest, WhatPilesUpBehindAStuckWriteGoesAsThePolicySays) {
    struct Case {
        const char* name;
        Writer::Policy policy;
        std::vector<std::vector<int>> submits;  // after {0}
        std::vector<std::size_t> refused;
        std::vector<std::vector<int>> batches;
        std::vector<std::uint64_t> dropped;
    } cases[] = {
        {"the oldest go",
         {.maxQueued = 4, .whenFull = Writer::WhenFull::DropOldest},
         {{1, 2, 3}, {4, 5}},
         {0, 0},
         {{0}, {2, 3, 4, 5}},
         {0, 1}},
        {"the submit that does not fit is refused whole",
         {.maxQueued = 4, .whenFull = Writer::WhenFull::RefuseNewest},
         {{1, 2, 3}, {4, 5}, {6}},
         {0, 2, 0},
         {{0}, {1, 2, 3, 6}},
         {0, 0}},
        {"waiting submits join up to the size",
         {.maxQueued = 100, .whenFull = Writer::WhenFull::RefuseNewest, .joinUpTo = 2},
         {{1}, {2}, {3, 4, 5}, {6}},
         {0, 0, 0, 0},
         {{0}, {1, 2}, {3, 4, 5}, {6}},
         {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldDisk disk;
        Writer writer(c.policy, [&disk](Writer::Batch& batch) { return disk.Write(batch); });
        std::vector<int> first{0};
        EXPECT_EQ(writer.Submit(first), 0u);
        disk.WaitEntered();
        std::vector<std::size_t> refused;
        for (std::vector<int> items : c.submits) {
            refused.push_back(writer.Submit(items));
            EXPECT_TRUE(items.empty()) << "moved out, refused or not";
        }
        disk.Release();
        writer.Flush();
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(disk.batches, c.batches);
        EXPECT_EQ(disk.dropped, c.dropped);
        std::uint64_t droppedTotal = 0;
        for (std::uint64_t d : c.dropped)
            droppedTotal += d;
        EXPECT_EQ(writer.Dropped(), droppedTotal);
    }
}

// An orderly end loses nothing still queued, however slow the write, and does not wait for
// the commit interval.
TEST(BackgroundWriterTest, TheEndWritesEverythingQueued) {
    HeldDisk disk;
    {
        Writer writer({.maxQueued = 10, .commitEveryMs = 3600 * 1000},
                      [&disk](Writer::Batch& batch) { return disk.Write(batch); });
        std::vector<int> items{1};
        writer.Submit(items);
        disk.WaitEntered();
        items = {2, 3};
        writer.Submit(items);
        disk.Release();
    }
    EXPECT_EQ(disk.batches, (std::vector<std::vector<int>>{{1}, {2, 3}}));
}

// Submits made while the thread waits out its commit interval go in its next batch, and the
// thread, idle again after it, is woken by the submit after them: none waits for a Flush.
TEST(BackgroundWriterTest, SubmitsDuringTheCommitIntervalAndAfterItAreWrittenUnflushed) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> written;
    Writer writer({.commitEveryMs = 50}, [&](Writer::Batch& batch) {
        const std::lock_guard lock(mutex);
        written.insert(written.end(), batch.items.begin(), batch.items.end());
        changed.notify_all();
        return true;
    });
    const auto writtenUpTo = [&](std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return written.size() >= count; });
    };
    // 1 goes at once; 2 and 3 wait for the interval that 1 began; 4 comes to an idle thread.
    for (int item : {1, 2, 3, 4}) {
        std::vector<int> items{item};
        writer.Submit(items);
        if (item == 1 || item == 3) {
            ASSERT_TRUE(writtenUpTo(static_cast<std::size_t>(item)));
        }
    }
    ASSERT_TRUE(writtenUpTo(4));
    const std::lock_guard lock(mutex);
    EXPECT_EQ(written, (std::vector<int>{1, 2, 3, 4}));
}
