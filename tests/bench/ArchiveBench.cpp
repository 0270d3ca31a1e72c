// SPDX-License-Identifier: GPL-3.0-or-later
// The archive on a real file: rows written per second in storm-sized batches, then the time
// to the first page of the window's and the history command's queries over all of it, every
// page in two orders and one near the end, the history command over every row, then retention
// down to a quarter of the file (not with "keep", which leaves the file as it was written).
// usage: archive_bench DIR [ROWS=1000000] [keep]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "history/archive/Archive.h"
#include "history/archive/ArchiveReader.h"
#include "history/archive/HistoryCommand.h"

using namespace torvane;
using Clock = std::chrono::steady_clock;

namespace {

// As many rows as the window's model asks for at a time.
constexpr int kModelPage = 256;

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// The window's pages one after another from the first to the last, as fetchMore reads them
// on its worker.
bool WalkToTheEnd(ArchiveReader& reader, ArchiveSort sort, long total) {
    std::optional<ArchiveKey> after;
    long rows = 0;
    const auto start = Clock::now();
    for (;;) {
        ArchivePage page = reader.Page({}, sort, after, kModelPage);
        rows += static_cast<long>(page.rows.size());
        if (static_cast<int>(page.rows.size()) < kModelPage) break;
        after = std::move(page.last);
    }
    std::printf("every page by time, %ld rows in pages of %d: %.0f ms\n", rows, kModelPage, Ms(start));
    return rows == total;
}

// The first page in an order, and the page that starts two pages before its end (its key is
// the last of the first two pages the other way round).
bool FirstAndNearTheEnd(ArchiveReader& reader, ArchiveSort sort, const char* what) {
    auto start = Clock::now();
    const ArchivePage first = reader.Page({}, sort, std::nullopt, kModelPage);
    const double firstMs = Ms(start);
    const ArchivePage back = reader.Page({}, {sort.column, !sort.descending}, std::nullopt, 2 * kModelPage);
    start = Clock::now();
    const ArchivePage near = reader.Page({}, sort, back.last, kModelPage);
    std::printf("%-12s first page %8.1f ms, a page near the end %8.1f ms\n", what, firstMs, Ms(start));
    return static_cast<int>(first.rows.size()) == kModelPage && static_cast<int>(near.rows.size()) == kModelPage;
}

// What `history --search` does with a search every row matches, its text written to nowhere.
bool PrintAll(ArchiveReader& reader, long total) {
    std::ofstream nowhere("/dev/null");
    ArchiveFilter every;
    every.search = "worm";
    const auto start = Clock::now();
    PrintHistory(reader, every, HistoryFormat::Text, nowhere);
    std::printf("history --search worm, %ld rows as text: %.0f ms\n", total, Ms(start));
    return reader.Error().empty();
}

// One alert a second up to now, written in storm-sized batches.
bool Write(const std::string& path, long total) {
    const char* kinds[] = {"attack", "virus", "block", "attack", "attack"};
    {
        Archive archive;
        if (!archive.Open(path)) {
            std::fprintf(stderr, "%s\n", archive.Error().c_str());
            return false;
        }
        const std::int64_t t0 = 1765000000 - total;  // one alert a second up to now
        const auto start = Clock::now();
        std::vector<ArchiveRow> batch;
        for (long i = 0; i < total; ++i) {
            ArchiveRow r;
            r.receivedUnix = t0 + i;
            r.received = "2025-12-" + std::to_string(1 + (i / 86400) % 28) + " 10:00:00";
            r.routerTime = "Dec  6 10:00:00";
            r.kind = kinds[i % 5];
            r.name = "Worm.Variant." + std::to_string(i % 997);
            r.action = "Block";
            r.severity = "H";
            r.source = "203.0.113." + std::to_string(i % 250) + ":4444";
            r.destination = "192.168.1.10:445";
            r.router = i % 7 == 0 ? "192.168.2.1" : "192.168.1.1";
            r.sid = std::to_string(100000 + i);
            r.attackType = "Worm";
            batch.push_back(std::move(r));
            // About what one 25 ms history commit carries at 20,000 alerts/s.
            if (batch.size() == 500 || i + 1 == total) {
                if (!archive.WriteBatch(batch)) {
                    std::fprintf(stderr, "%s\n", archive.Error().c_str());
                    return false;
                }
                batch.clear();
            }
        }
        const double ms = Ms(start);
        std::printf("write      %ld rows in %.0f ms: %.0f rows/s\n", total, ms, static_cast<double>(total) * 1000 / ms);
    }
    return true;
}

// The time to the first page and to the count of the window's usual queries.
void FirstPages(ArchiveReader& reader) {
    struct Query {
        const char* what;
        ArchiveFilter filter;
        ArchiveSort sort;
    };
    ArchiveFilter search;
    search.search = "Variant.996";
    ArchiveFilter kind;
    kind.kinds = {"block"};
    ArchiveFilter router;
    router.router = "192.168.2.1";
    const Query queries[] = {
        {"newest first", {}, {}}, {"by name", {}, {ArchiveColumn::Name, false}},
        {"search", search, {}},   {"kind block", kind, {}},
        {"router", router, {}},
    };
    for (const Query& q : queries) {
        auto start = Clock::now();
        const auto page = reader.Page(q.filter, q.sort, std::nullopt, 200);
        const double first = Ms(start);
        start = Clock::now();
        const std::int64_t count = reader.Count(q.filter);
        const double counted = Ms(start);
        std::printf("%-12s first page (%zu rows) %8.1f ms, count %ld in %8.1f ms\n", q.what, page.rows.size(), first,
                    static_cast<long>(count), counted);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: archive_bench DIR [ROWS]\n");
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/torvane-alert/archive/alerts.sqlite3";
    const long total = argc > 2 ? std::atol(argv[2]) : 1000000;
    if (!Write(path, total)) return 1;
    ArchiveReader reader;
    if (!reader.Open(path)) {
        std::fprintf(stderr, "%s\n", reader.Error().c_str());
        return 1;
    }
    FirstPages(reader);
    auto start = Clock::now();
    const auto buckets = reader.Buckets({}, false);
    std::printf("daily chart %zu buckets in %.1f ms\n", buckets.size(), Ms(start));
    bool deep = true;
    deep = WalkToTheEnd(reader, {}, total) && deep;
    deep = FirstAndNearTheEnd(reader, {}, "newest first") && deep;
    deep = FirstAndNearTheEnd(reader, {ArchiveColumn::Name, false}, "by name") && deep;
    deep = FirstAndNearTheEnd(reader, {ArchiveColumn::Name, true}, "by name down") && deep;
    deep = PrintAll(reader, total) && deep;
    if (argc > 3 && std::string(argv[3]) == "keep") return deep ? 0 : 1;

    // Retention down to a quarter of the file, as after ArchiveMaxMB was lowered.
    const auto megabytes = static_cast<int>(std::filesystem::file_size(path) / (4 * 1024 * 1024));
    Archive archive;
    if (megabytes < 1 || !archive.Open(path)) return deep ? 0 : 1;
    start = Clock::now();
    int steps = 0;
    while (archive.TrimStep({.days = 0, .maxMegabytes = megabytes}, 0))
        ++steps;
    const double trimMs = Ms(start);
    const std::int64_t left = reader.Count({});
    std::printf("retention to %d MB: %ld rows deleted in %d steps, %.0f ms: %.0f rows/s, %ld rows left\n", megabytes,
                static_cast<long>(total - left), steps, trimMs, static_cast<double>(total - left) * 1000 / trimMs,
                static_cast<long>(left));
    return deep ? 0 : 1;
}
