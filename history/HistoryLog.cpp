#include "history/HistoryLog.h"

namespace torvane {

namespace {
constexpr std::size_t kMaxLineBytes = 64 * 1024;
constexpr std::size_t kReadChunk = 64 * 1024;
}  // namespace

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

HistoryLog::HistoryLog(IFiles& files, std::string path, std::function<void()> onWriteFailure)
    : m_files(files), m_path(std::move(path)), m_onWriteFailure(std::move(onWriteFailure)) {
}

void HistoryLog::LoadHistory() {
    m_nHistoryCount = 0;
    m_history.fill(std::string());
    // Chunk by chunk: a huge file costs no more memory than its first 100 lines.
    std::string line;
    bool pendingCr = false;
    auto finish = [&] {
        if (!line.empty() && m_nHistoryCount < kHistoryLines)
            m_history[static_cast<std::size_t>(m_nHistoryCount++)] = line;
        line.clear();
    };
    std::uint64_t offset = 0;
    while (m_nHistoryCount < kHistoryLines) {
        const auto chunk = m_files.Read(m_path, offset, kReadChunk);
        if (!chunk) {
            if (offset == 0) return;
            break;
        }
        if (chunk->empty()) break;
        offset += chunk->size();
        for (const char ch : *chunk) {
            if (m_nHistoryCount >= kHistoryLines) break;
            // Our own lines stay far below this; a hand-made giant line is cut, not held whole.
            if (line.size() >= kMaxLineBytes && ch != '\r' && ch != '\n') continue;
            if (pendingCr) {
                pendingCr = false;
                if (ch == '\n') {
                    finish();
                    continue;
                }
                line.push_back('\r');
            }
            if (ch == '\r')
                pendingCr = true;
            else
                line.push_back(ch);
        }
    }
    if (pendingCr) line.push_back('\r');
    // A last line without CR LF is a record too.
    finish();
}

bool HistoryLog::AppendToFile(const std::string& line) const {
    return m_files.Append(m_path, line + "\r\n", 0600);
}

bool HistoryLog::RewriteFile() const {
    std::string content;
    for (int i = 0; i < m_nHistoryCount; ++i)
        content += m_history[static_cast<std::size_t>(i)] + "\r\n";
    return m_files.Replace(m_path, content, 0600);
}

void HistoryLog::AppendHistory(const AlertRecord& record) {
    const std::string line = HistoryLine(record);
    bool written;
    if (m_nHistoryCount < kHistoryLines) {
        m_history[static_cast<std::size_t>(m_nHistoryCount++)] = line;
        written = AppendToFile(line);
    } else {
        for (int i = 0; i < kHistoryLines - 1; ++i)
            m_history[static_cast<std::size_t>(i)] = std::move(m_history[static_cast<std::size_t>(i + 1)]);
        m_history[kHistoryLines - 1] = line;
        written = RewriteFile();
    }
    if (!written && !m_warned) {
        m_warned = true;
        if (m_onWriteFailure) m_onWriteFailure();
    }
}

}  // namespace torvane
