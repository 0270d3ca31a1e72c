// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/BackgroundWriter.h"

namespace torvane {

// Accepted history lines handed to the writer thread together, in acceptance order.
struct HistoryBatch {
    std::vector<std::string> lines;
    // Lines accepted before lines[0] that a full queue let go while the writer was stuck; every
    // line of the batch is newer than they were.
    std::uint64_t skipped = 0;
};

// A consumer of accepted lines. WriteBatch runs on the writer thread, one batch at a time,
// every batch in acceptance order.
class IHistoryBatchSink {
public:
    IHistoryBatchSink() = default;
    IHistoryBatchSink(const IHistoryBatchSink&) = delete;
    IHistoryBatchSink& operator=(const IHistoryBatchSink&) = delete;
    virtual ~IHistoryBatchSink() = default;

    virtual void WriteBatch(const HistoryBatch& batch) = 0;
};

// The thread that writes accepted lines, so that no disk write or sync waits on the event
// loop. Submit never waits for the disk: the queue holds at most kQueueLines lines, and when a
// stuck disk lets it fill, the oldest queued lines go (the history keeps only the newest 100).
// The sinks get one batch per commit, at most one commit every kCommitEveryMs unless a
// Flush or the end asks for it.
class HistoryWriter {
public:
    static constexpr std::size_t kQueueLines = 4096;
    static constexpr std::int64_t kCommitEveryMs = 25;

    HistoryWriter();
    // Hands every queued line to the sinks, then ends the thread.
    ~HistoryWriter() = default;

    // Adds a consumer; only before the first Submit. The sink outlives the writer.
    void AddSink(IHistoryBatchSink& sink) { m_sinks.push_back(&sink); }
    // Queues the lines (moved out of lines) for the sinks.
    void Submit(std::vector<std::string>& lines) { m_thread.Submit(lines); }
    // Waits until every line submitted so far has been handed to every sink.
    void Flush() { m_thread.Flush(); }
    // Lines the full queue let go since the start.
    std::uint64_t Skipped() const { return m_thread.Dropped(); }

private:
    std::vector<IHistoryBatchSink*> m_sinks;
    // Last: its thread ends before the sinks' list goes.
    BackgroundWriter<std::string> m_thread;
};

}  // namespace torvane
