// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryFile.h"

#include <cstdint>

#include "history/HistoryLog.h"

namespace torvane {

HistoryFile::HistoryFile(std::string path, IFileStore& files, std::function<void()> onWriteFailure)
    : m_path(std::move(path)), m_files(files), m_onWriteFailure(std::move(onWriteFailure)) {
}

void HistoryFile::Reset(const std::vector<std::string>& lines, bool fileBeyondList) {
    m_lines.assign(lines.begin(), lines.end());
    m_fileBeyondList = fileBeyondList;
    m_rewriteDue = false;
}

void HistoryFile::WriteBatch(const HistoryBatch& batch) {
    std::string unwritten;
    // Lines let go by a full queue were pushed out by the newer ones of this batch.
    if (batch.skipped > 0) m_rewriteDue = true;
    for (const std::string& line : batch.lines) {
        if (m_lines.size() < static_cast<std::size_t>(kHistoryLines)) {
            // After a load that stopped at the read limit the file is written from the list.
            if (m_fileBeyondList)
                m_rewriteDue = true;
            else
                unwritten += line + "\r\n";
        } else {
            m_lines.pop_front();
            m_rewriteDue = true;
        }
        m_lines.push_back(line);
    }
    if (!m_rewriteDue && unwritten.empty()) return;
    // A rewrite holds every line of the list, the unwritten ones too.
    const bool written = m_rewriteDue ? RewriteFile() : AppendToFile(unwritten);
    if (written) {
        m_rewriteDue = false;
        m_fileBeyondList = false;
    }
    if (!written && !m_warned) {
        m_warned = true;
        if (m_onWriteFailure) m_onWriteFailure();
    }
}

bool HistoryFile::AppendToFile(const std::string& lines) const {
    OpenResult opened = OpenResult::Failed;
    const auto file = m_files.Open(m_path, OpenMode::AppendOrCreate, opened);
    if (!file) return false;
    const std::int64_t size = file->Size();
    if (size < 0) return false;
    std::string bytes;
    if (size > 0) {
        // A hand edit or an earlier cut-short write may have left the last line open.
        char last = 0;
        if (file->ReadAt(static_cast<std::uint64_t>(size - 1), &last, 1) != 1) return false;
        if (last != '\n') bytes = "\r\n";
    }
    bytes += lines;
    if (file->Append(bytes)) return true;
    // Half a line would merge with the next one: take it back off.
    file->Truncate(static_cast<std::uint64_t>(size));
    return false;
}

bool HistoryFile::RewriteFile() const {
    std::string content;
    for (const std::string& line : m_lines)
        content += line + "\r\n";
    return m_files.Replace(m_path, content, 0600);
}

}  // namespace torvane
