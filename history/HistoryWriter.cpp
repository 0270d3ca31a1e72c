// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryWriter.h"

namespace torvane {

// Turns each commit of the writer thread into one batch that the sinks get in turn, in AddSink
// order.
HistoryWriter::HistoryWriter()
    : m_thread({.maxQueued = kQueueLines,
                .whenFull = BackgroundWriter<std::string>::WhenFull::DropOldest,
                .commitEveryMs = kCommitEveryMs},
               [this](BackgroundWriter<std::string>::Batch& queued) {
                   HistoryBatch batch{std::move(queued.items), queued.droppedBefore};
                   for (IHistoryBatchSink* sink : m_sinks)
                       sink->WriteBatch(batch);
                   // WriteBatch returns nothing, so this result does not tell whether a sink
                   // wrote.
                   return true;
               }) {
}

}  // namespace torvane
