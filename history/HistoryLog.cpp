// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryLog.h"

#include <algorithm>
#include <cstdint>

namespace torvane {

std::string HistoryLine(const AlertRecord& r) {
    return r.systemTime + "][" + r.routerTime + "][" + r.sid + "][" + r.attackType + "][" + r.name + "][" + r.severity +
           "][" + r.source + "][" + r.destination + "][" + r.action;
}

std::vector<std::string> SplitHistoryLine(const std::string& line) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = line.find("][", start);
        pieces.push_back(line.substr(start, at - start));
        if (at == std::string::npos) return pieces;
        start = at + 2;
    }
}

HistoryLog::HistoryLog(std::string path, std::function<void()> onWriteFailure, std::function<void()> onReadFailure,
                       IFileStore& files)
    : m_path(std::move(path)),
      m_files(files),
      m_onWriteFailure(std::move(onWriteFailure)),
      m_onReadFailure(std::move(onReadFailure)) {
}

void HistoryLog::LoadHistory() {
    m_nHistoryCount = 0;
    m_history.fill(std::string());
    m_bFileBeyondList = false;
    m_unwritten.clear();
    m_bRewriteDue = false;
    // The program holds the single-instance lock, so no other rewrite is under way.
    m_files.RemoveStaleTemporaries(m_path);
    OpenResult opened = OpenResult::Failed;
    const auto file = m_files.Open(m_path, OpenMode::Read, opened);
    if (opened == OpenResult::Missing) return;
    if (!file) {
        if (m_onReadFailure) m_onReadFailure();
        return;
    }
    std::string line;
    bool overlong = false;
    auto finish = [&] {
        if (!line.empty() && !overlong && m_nHistoryCount < kHistoryLines)
            m_history[static_cast<std::size_t>(m_nHistoryCount++)] = line;
        line.clear();
        overlong = false;
    };
    char buffer[16384];
    std::uint64_t offset = 0;
    bool atEnd = false, failed = false;
    while (m_nHistoryCount < kHistoryLines && offset < kHistoryLoadMax) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, kHistoryLoadMax - offset));
        const long n = file->ReadAt(offset, buffer, want);
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0) {
            atEnd = true;
            break;
        }
        offset += static_cast<std::uint64_t>(n);
        for (long i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == '\r' || c == '\n')
                finish();
            else if (line.size() < kHistoryLineMax)
                line.push_back(c);
            else
                overlong = true;
        }
    }
    // A last line without its line end is a record, but only when the file really ends there:
    // a line cut by the read limit or a read error is dropped.
    if (atEnd) finish();
    // Stopped by the read limit before 100 lines: lines appended behind the unread rest would
    // never be loaded again, so the next append writes the file from the list instead.
    m_bFileBeyondList = !atEnd && !failed && m_nHistoryCount < kHistoryLines;
    if (failed && m_onReadFailure) m_onReadFailure();
}

bool HistoryLog::AppendToFile(const std::string& lines) const {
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

bool HistoryLog::RewriteFile() const {
    std::string content;
    for (int i = 0; i < m_nHistoryCount; ++i)
        content += m_history[static_cast<std::size_t>(i)] + "\r\n";
    return m_files.Replace(m_path, content, 0600);
}

void HistoryLog::AppendHistory(const AlertRecord& record) {
    std::string line = HistoryLine(record);
    if (m_nHistoryCount < kHistoryLines) {
        // After a load that stopped at the read limit the file is written from the list.
        if (m_bFileBeyondList)
            m_bRewriteDue = true;
        else
            m_unwritten += line + "\r\n";
        m_history[static_cast<std::size_t>(m_nHistoryCount++)] = std::move(line);
    } else {
        for (int i = 0; i < kHistoryLines - 1; ++i)
            m_history[static_cast<std::size_t>(i)] = std::move(m_history[static_cast<std::size_t>(i + 1)]);
        m_history[kHistoryLines - 1] = std::move(line);
        m_bRewriteDue = true;
    }
    if (!m_bGrouping) CommitGroup();
}

void HistoryLog::CommitGroup() {
    if (!m_bRewriteDue && m_unwritten.empty()) return;
    // A rewrite holds every line of the list, the unwritten ones too.
    const bool written = m_bRewriteDue ? RewriteFile() : AppendToFile(m_unwritten);
    // As with one-by-one appends, lines a failed append could not take stay in the list only;
    // a rewrite that failed is tried again at the next commit.
    m_unwritten.clear();
    if (written) {
        m_bRewriteDue = false;
        m_bFileBeyondList = false;
    }
    if (!written && !m_warned) {
        m_warned = true;
        if (m_onWriteFailure) m_onWriteFailure();
    }
}

void HistoryLog::EndGroup() {
    CommitGroup();
    m_bGrouping = false;
}

}  // namespace torvane
