// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryLog.h"

#include <algorithm>
#include <cstdint>

namespace torvane {

namespace {

std::function<void()> OnEventLoop(std::function<void()> warn, ICallPoster* poster) {
    if (!warn || poster == nullptr) return warn;
    return [warn = std::move(warn), poster] { poster->PostCall(warn); };
}

constexpr std::size_t kListMax = static_cast<std::size_t>(kHistoryLines);

struct LoadedLines {
    std::vector<std::string> lines;
    bool atEnd = false;   // the file ended within the read limit
    bool failed = false;  // a read error ended the load
};

// At most the first 100 records from the first kHistoryLoadMax bytes of the file.
LoadedLines ReadRecords(IOpenFile& file) {
    LoadedLines read;
    std::string line;
    bool overlong = false;
    auto finish = [&] {
        if (!line.empty() && !overlong && read.lines.size() < kListMax) read.lines.push_back(line);
        line.clear();
        overlong = false;
    };
    char buffer[16384];
    std::uint64_t offset = 0;
    while (read.lines.size() < kListMax && offset < kHistoryLoadMax) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, kHistoryLoadMax - offset));
        const long n = file.ReadAt(offset, buffer, want);
        read.failed = n < 0;
        read.atEnd = n == 0;
        if (n <= 0) break;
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
    if (read.atEnd) finish();
    return read;
}

}  // namespace

HistoryLog::HistoryLog(std::string path, std::function<void()> onWriteFailure, std::function<void()> onReadFailure,
                       IFileStore& files, ICallPoster* poster)
    : m_path(std::move(path)),
      m_files(files),
      m_onReadFailure(std::move(onReadFailure)),
      m_file(m_path, files, OnEventLoop(std::move(onWriteFailure), poster)) {
    m_writer.AddSink(m_file);
}

HistoryLog::~HistoryLog() {
    EndGroup();
}

void HistoryLog::LoadHistory() {
    // The writer's copy of the list is set from the load below.
    EndGroup();
    m_writer.Flush();
    m_entries.clear();
    // The program holds the single-instance lock, so no other rewrite is under way.
    m_files.RemoveStaleTemporaries(m_path);
    OpenResult opened = OpenResult::Failed;
    const auto file = m_files.Open(m_path, OpenMode::Read, opened);
    if (opened == OpenResult::Missing || !file) {
        m_file.Reset({}, false);
        if (opened != OpenResult::Missing && m_onReadFailure) m_onReadFailure();
        return;
    }
    const LoadedLines read = ReadRecords(*file);
    // Each line read once into the list's entry; the writer keeps the line itself, so a
    // rewrite gives back every loaded line byte for byte.
    for (const std::string& line : read.lines)
        m_entries.push_back(ReadHistoryLine(line));
    // Stopped by the read limit before 100 lines: lines appended behind the unread rest would
    // never be loaded again, so the next append writes the file from the list instead.
    m_file.Reset(read.lines, !read.atEnd && !read.failed && read.lines.size() < kListMax);
    if (read.failed && m_onReadFailure) m_onReadFailure();
}

bool FiledInHistory(const LineOutcome& outcome) {
    return outcome.line.kind == LineKind::Alert &&
           (outcome.fate == LineFate::Shown || outcome.fate == LineFate::Withheld);
}

void HistoryLog::Take(const LineOutcome& outcome) {
    if (FiledInHistory(outcome)) AppendHistory(outcome.line.alert);
}

void HistoryLog::AppendHistory(const AlertRecord& record) {
    HistoryEntry entry = HistoryEntryOf(record);
    m_handOver.push_back(HistoryLine(entry));
    if (m_entries.size() >= kListMax) m_entries.pop_front();
    m_entries.push_back(std::move(entry));
    if (!m_grouping) m_writer.Submit(m_handOver);
}

void HistoryLog::EndGroup() {
    m_grouping = false;
    m_writer.Submit(m_handOver);
}

void HistoryLog::Flush() {
    EndGroup();
    m_writer.Flush();
}

}  // namespace torvane
