// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryLog.h"

#include <algorithm>
#include <cstdint>

namespace torvane {

std::string HistoryField(std::string text) {
    for (std::size_t at = text.find("]["); at != std::string::npos; at = text.find("][", at + 3))
        text.insert(at + 1, 1, ' ');
    return text;
}

std::string HistoryLine(const AlertRecord& r) {
    std::string line = HistoryField(r.systemTime);
    for (const std::string* field :
         {&r.routerTime, &r.sid, &r.attackType, &r.name, &r.severity, &r.source, &r.destination, &r.action})
        line += "][" + HistoryField(*field);
    return line;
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

namespace {

std::function<void()> OnEventLoop(std::function<void()> warn, ICallPoster* poster) {
    if (!warn || poster == nullptr) return warn;
    return [warn = std::move(warn), poster] { poster->PostCall(warn); };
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
    m_historyCount = 0;
    m_history.fill(std::string());
    // The program holds the single-instance lock, so no other rewrite is under way.
    m_files.RemoveStaleTemporaries(m_path);
    OpenResult opened = OpenResult::Failed;
    const auto file = m_files.Open(m_path, OpenMode::Read, opened);
    if (opened == OpenResult::Missing || !file) {
        m_file.Reset({}, false);
        if (opened != OpenResult::Missing && m_onReadFailure) m_onReadFailure();
        return;
    }
    std::string line;
    bool overlong = false;
    auto finish = [&] {
        if (!line.empty() && !overlong && m_historyCount < kHistoryLines)
            m_history[static_cast<std::size_t>(m_historyCount++)] = line;
        line.clear();
        overlong = false;
    };
    char buffer[16384];
    std::uint64_t offset = 0;
    bool atEnd = false, failed = false;
    while (m_historyCount < kHistoryLines && offset < kHistoryLoadMax) {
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
    m_file.Reset({m_history.begin(), m_history.begin() + m_historyCount},
                 !atEnd && !failed && m_historyCount < kHistoryLines);
    if (failed && m_onReadFailure) m_onReadFailure();
}

bool FiledInHistory(const LineOutcome& outcome) {
    return outcome.line.kind == LineKind::Alert &&
           (outcome.fate == LineFate::Shown || outcome.fate == LineFate::Withheld);
}

void HistoryLog::Take(const LineOutcome& outcome) {
    if (FiledInHistory(outcome)) AppendHistory(outcome.line.alert);
}

void HistoryLog::AppendHistory(const AlertRecord& record) {
    std::string line = HistoryLine(record);
    m_handOver.push_back(line);
    if (m_historyCount < kHistoryLines) {
        m_history[static_cast<std::size_t>(m_historyCount++)] = std::move(line);
    } else {
        for (int i = 0; i < kHistoryLines - 1; ++i)
            m_history[static_cast<std::size_t>(i)] = std::move(m_history[static_cast<std::size_t>(i + 1)]);
        m_history[kHistoryLines - 1] = std::move(line);
    }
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
