// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "decoding/AlertRecord.h"
#include "history/HistorySink.h"
#include "platform/FileStore.h"

namespace torvane {

inline constexpr int kHistoryLines = 100;
inline constexpr char kHistoryFileName[] = "Nimbrel_HistoryLog.txt";
// Our longest possible line: the receive time and eight fields cut from one 1500-byte
// datagram, with their separators. Longer lines in the file are not ours and are skipped.
inline constexpr std::size_t kHistoryLineMax = 19 + 8 * 1500 + 8 * 2;
// The loader reads no further than 100 such lines, whatever the file holds.
inline constexpr std::size_t kHistoryLoadMax = kHistoryLines * (kHistoryLineMax + 2);

// "systemTime][routerTime][sid][attackType][name][severity][source][destination][action"
std::string HistoryLine(const AlertRecord& record);
// A line cut at every "][" (empty pieces kept).
std::vector<std::string> SplitHistoryLine(const std::string& line);

// The last 100 accepted alerts, in memory and in the history file (oldest first, CR LF).
class HistoryLog : public IHistorySink {
public:
    // onWriteFailure runs once per run, at the first append the file refuses; onReadFailure
    // when the load meets a file it cannot read. files outlives the log.
    HistoryLog(std::string path, std::function<void()> onWriteFailure, std::function<void()> onReadFailure,
               IFileStore& files);

    // Removes temporary files an interrupted rewrite left behind, then reads at most the first
    // 100 records from the first kHistoryLoadMax bytes. CR, LF and CR LF all end a line; blank
    // and over-long lines are no records. A missing file is an empty history; a file that is
    // not a regular file or cannot be opened is an empty history with onReadFailure; a read
    // error keeps the lines read before it, with onReadFailure.
    void LoadHistory();
    // Adds the line to the list, then appends it to the file (or, with the list full,
    // replaces the file atomically with the 100 lines). The list is updated even when the
    // file cannot be written. An append that fails part way is cut back off the file, and a
    // last line without its line end is ended first, so lines never run together. After a load
    // that stopped at the read limit, the first append writes the file from the list.
    // Outside a group the file is written at once; see BeginGroup.
    void AppendHistory(const AlertRecord& record) override;

    // Group commit for a burst of alerts: from BeginGroup on, appended lines go to the list at
    // once and to the file together at each CommitGroup (one append while the list has room,
    // one atomic rewrite once lines were pushed out). The file then reads exactly as one-by-one
    // appends would have left it, and a crash loses at most the lines since the last commit.
    // A failed write takes back what it wrote, so the file keeps every earlier line whole.
    // EndGroup commits and returns to writing each line at once.
    void BeginGroup() { m_bGrouping = true; }
    void CommitGroup();
    void EndGroup();

    std::array<std::string, kHistoryLines> m_history{};
    int m_nHistoryCount = 0;
    const std::string& Path() const { return m_path; }

private:
    // Appends whole CR LF-ended lines; a failed append is taken back off the file.
    bool AppendToFile(const std::string& lines) const;
    bool RewriteFile() const;

    std::string m_path;
    IFileStore& m_files;
    std::function<void()> m_onWriteFailure;
    std::function<void()> m_onReadFailure;
    bool m_warned = false;
    bool m_bGrouping = false;
    std::string m_unwritten;     // CR LF-ended lines for the next append
    bool m_bRewriteDue = false;  // the next write replaces the file with the list
    bool m_bFileBeyondList = false;
};

}  // namespace torvane
