#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "decoding/AlertRecord.h"
#include "history/HistorySink.h"
#include "platform/Files.h"

namespace torvane {

inline constexpr int kHistoryLines = 100;
inline constexpr char kHistoryFileName[] = "Nimbrel_HistoryLog.txt";

// "systemTime][routerTime][sid][attackType][name][severity][source][destination][action"
std::string HistoryLine(const AlertRecord& record);
// A line cut at every "][" (empty pieces kept).
std::vector<std::string> SplitHistoryLine(const std::string& line);

// The last 100 accepted alerts, in memory and in the history file (oldest first, CR LF).
class HistoryLog : public IHistorySink {
public:
    // onWriteFailure runs once per run, at the first append the file refuses.
    HistoryLog(IFiles& files, std::string path, std::function<void()> onWriteFailure);

    // Reads at most the first 100 records, line by line; a missing file is an empty history.
    void LoadHistory();
    // Adds the line to the list, then appends it to the file (or, with the list full,
    // replaces the file atomically with the 100 lines). The list is updated even when the
    // file cannot be written.
    void AppendHistory(const AlertRecord& record) override;

    std::array<std::string, kHistoryLines> m_history{};
    int m_nHistoryCount = 0;
    const std::string& Path() const { return m_path; }

private:
    bool AppendToFile(const std::string& line) const;
    bool RewriteFile() const;

    IFiles& m_files;
    std::string m_path;
    std::function<void()> m_onWriteFailure;
    bool m_warned = false;
};

}  // namespace torvane
