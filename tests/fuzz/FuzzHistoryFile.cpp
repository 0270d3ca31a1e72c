// SPDX-License-Identifier: GPL-3.0-or-later
// The history file: load whatever the file holds, append alerts, load again. Every accepted
// alert must come back as one line of its own with its nine fields, and the reloaded list
// must equal the list the program showed. Input: the file's bytes, then 0x01, then the
// fields of the alerts, separated by 0x01.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

#include "history/HistoryLog.h"
#include "platform/posix/Files.h"
#include "platform/posix/PosixFileStore.h"

namespace {

std::string g_workDir;

// One private directory per run, removed at exit.
const std::string& WorkPath() {
    static const std::string path = [] {
        std::string dir = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/fuzz-history-XXXXXX");
        if (::mkdtemp(dir.data()) == nullptr) std::abort();
        g_workDir = dir;
        std::atexit([] { std::system(("rm -rf '" + g_workDir + "'").c_str()); });
        return dir + "/" + torvane::kHistoryFileName;
    }();
    return path;
}

// As the header decoding leaves them: printable bytes only, brackets and separators included.
std::string Field(std::string_view raw) {
    std::string out;
    for (const char c : raw)
        if (c >= 0x20 && c <= 0x7e) out.push_back(c);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torvane;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\x01');
    const std::string_view file = input.substr(0, split);
    std::string_view rest = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    std::vector<std::string> pieces;
    while (!rest.empty()) {
        const auto end = rest.find('\x01');
        pieces.push_back(Field(rest.substr(0, end)));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    std::vector<AlertRecord> records;
    for (std::size_t i = 0; i == 0 || i + 8 < pieces.size(); i += 8) {
        auto at = [&](std::size_t k) { return i + k < pieces.size() ? pieces[i + k] : std::string(); };
        AlertRecord r;
        r.systemTime = "2009-05-14 07:41:48";
        r.routerTime = at(0), r.sid = at(1), r.attackType = at(2), r.name = at(3), r.severity = at(4);
        r.source = at(5), r.destination = at(6), r.action = at(7);
        records.push_back(r);
    }

    const std::string& path = WorkPath();
    if (!WriteFileAtomically(path, file)) std::abort();
    PosixFileStore files;
    HistoryLog log(
        path, [] { std::abort(); }, nullptr, files);
    log.LoadHistory();
    for (const auto& r : records)
        log.AppendHistory(r);
    log.Flush();

    HistoryLog again(path, nullptr, nullptr, files);
    again.LoadHistory();
    if (again.Entries() != log.Entries()) __builtin_trap();
    const std::size_t shown = log.Entries().size();
    for (std::size_t k = 0; k < records.size() && k < shown; ++k) {
        const HistoryEntry& entry = again.Entries()[shown - 1 - k];
        const AlertRecord& r = records[records.size() - 1 - k];
        if (entry != HistoryEntryOf(r)) __builtin_trap();
        // A field without the separator comes back as it went.
        if (r.name.find("][") == std::string::npos && entry.name != r.name) __builtin_trap();
    }
    return 0;
}
