// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "history/HistoryWriter.h"
#include "platform/FileStore.h"

namespace torvane {

// The history file as the writer thread keeps it: its own copy of the newest 100 accepted
// lines, and the group commit that brings the file up to them. Each batch is one write: an
// append while the list has room, one atomic rewrite once lines were pushed out. The file
// then reads exactly as one-by-one appends would have left it. A failed write takes back
// what it wrote, so the file keeps every earlier line whole; lines a failed append could not
// take stay in the list only, and a failed rewrite is tried again at the next batch.
class HistoryFile : public IHistoryBatchSink {
public:
    // onWriteFailure runs once, on the writer thread, at the first write the file refuses.
    HistoryFile(std::string path, IFileStore& files, std::function<void()> onWriteFailure);

    // The state the load left: the lines read and whether the file holds more than was read
    // (then the next write replaces the file with the list). Only while no batch is written.
    void Reset(const std::vector<std::string>& lines, bool fileBeyondList);
    void WriteBatch(const HistoryBatch& batch) override;

private:
    // Appends whole CR LF-ended lines; a failed append is taken back off the file.
    bool AppendToFile(const std::string& lines) const;
    bool RewriteFile() const;

    std::string m_path;
    IFileStore& m_files;
    std::function<void()> m_onWriteFailure;
    std::deque<std::string> m_lines;
    bool m_warned = false;
    bool m_fileBeyondList = false;
    bool m_rewriteDue = false;
};

}  // namespace torvane
