// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "router/AlertRecord.h"
#include "router/RouterLine.h"
#include "history/HistoryEntry.h"
#include "history/HistoryFile.h"
#include "history/HistoryWriter.h"
#include "platform/EventLoop.h"
#include "platform/FileStore.h"

namespace torvane {

inline constexpr int kHistoryLines = 100;
inline constexpr char kHistoryFileName[] = "Nimbrel_HistoryLog.txt";
// Our longest possible line: the receive time and eight fields cut from one 1500-byte
// datagram, with their separators. Longer lines in the file are not ours and are skipped.
inline constexpr std::size_t kHistoryLineMax = 19 + 8 * 1500 + 8 * 2;
// The loader reads no further than 100 such lines, whatever the file holds.
inline constexpr std::size_t kHistoryLoadMax = kHistoryLines * (kHistoryLineMax + 2);

// Whether the history files the line of an outcome: an alert shown, or withheld by the clock
// check and not a repeat of one filed within the interval.
bool FiledInHistory(const LineOutcome& outcome);

// The last 100 accepted alerts: the list the History window shows, kept as entries on the
// event loop's thread, and the history file (oldest first, CR LF) that the writer thread
// brings up to it; the writer keeps the file's lines as they were read or written.
// Nothing here writes or syncs the file on the caller's thread. Follows the engine's outcomes:
// files every alert shown and every alert the clock check withheld (once per interval).
class HistoryLog : public ILineOutcomes {
public:
    // onWriteFailure runs once per run, at the first write the file refuses: posted through
    // poster when one is given, else on the writer thread. onReadFailure runs when the load
    // meets a file it cannot read. files and poster outlive the log.
    HistoryLog(std::string path, std::function<void()> onWriteFailure, std::function<void()> onReadFailure,
               IFileStore& files, ICallPoster* poster = nullptr);
    // Every accepted line reaches the file before the log goes.
    ~HistoryLog() override;

    // Removes temporary files an interrupted rewrite left behind, then reads at most the first
    // 100 records from the first kHistoryLoadMax bytes. CR, LF and CR LF all end a line; blank
    // and over-long lines are no records. A missing file is an empty history; a file that is
    // not a regular file or cannot be opened is an empty history with onReadFailure; a read
    // error keeps the lines read before it, with onReadFailure. After a load that stopped at
    // the read limit, the next write replaces the file with the list.
    void LoadHistory();
    // Adds the alert to the list at once and hands it to the writer thread: at once outside a
    // group, at EndGroup within one. The list is updated even when the file cannot be written.
    void AppendHistory(const AlertRecord& record);
    // Files the alert of an outcome that is to be filed (see FiledInHistory).
    void Take(const LineOutcome& outcome) override;
    // The lines of a burst go to the writer together, with one lock and one wake-up.
    void BeginGroup() { m_grouping = true; }
    void EndGroup();
    // Waits until every accepted line is written (or refused). Blocks: at the end of a run and
    // in tests only.
    void Flush();
    // A further consumer of every accepted batch, on the writer thread; before the first
    // append. The sink outlives the log.
    void AddSink(IHistoryBatchSink& sink) { m_writer.AddSink(sink); }

    // The list, oldest first: at most kHistoryLines entries.
    const std::deque<HistoryEntry>& Entries() const { return m_entries; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    IFileStore& m_files;
    std::function<void()> m_onReadFailure;
    bool m_grouping = false;
    std::deque<HistoryEntry> m_entries;
    std::vector<std::string> m_handOver;  // accepted lines not yet with the writer
    HistoryFile m_file;
    HistoryWriter m_writer;  // after m_file: its thread ends before the file goes
};

}  // namespace torvane
