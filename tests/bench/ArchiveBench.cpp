// SPDX-License-Identifier: GPL-3.0-or-later
// The archive on a real file: rows written per second in storm-sized batches, then the time
// to the first page and the count of the window's and the history command's queries over all
// of it under each filter and order, the charts, every page in two orders and one near the end,
// the history command over every row, and how long a database of the schema before the search
// index takes to get it. "retention" instead trims the file written before down to a quarter.
// Lines that start with "figure" are what scripts/bench-archive.sh compares between sizes.
// usage: archive_bench DIR [ROWS=1000000] | archive_bench DIR retention
#include <sqlite3.h>
#include <time.h>

#include <algorithm>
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

void Figure(const char* what, double ms) {
    std::printf("figure %-44s %9.1f ms\n", what, ms);
}

// "%Y-%m-%d %H:%M:%S" in local time, as the feed writes it.
std::string LocalText(std::int64_t unix) {
    const auto t = static_cast<time_t>(unix);
    struct tm local {};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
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

// The i-th of the benchmark's alerts, one a second from t0.
ArchiveRow BenchRow(long i, std::int64_t t0) {
    const std::string kinds[] = {"attack", "virus", "block", "attack", "attack"};
    ArchiveRow r;
    r.receivedUnix = t0 + i;
    r.received = LocalText(r.receivedUnix);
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
    return r;
}

// One alert a second up to now, written in storm-sized batches.
bool Write(const std::string& path, long total) {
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
            batch.push_back(BenchRow(i, t0));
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
        Figure("write, per 10,000 rows", ms * 10000 / static_cast<double>(total));
        // What the writer does while nothing waits: the search index catches up.
        const auto indexing = Clock::now();
        while (archive.TrimStep({}, 0)) {
        }
        const double indexMs = Ms(indexing);
        std::printf("index      %ld rows in %.0f ms: %.0f rows/s\n", total, indexMs,
                    static_cast<double>(total) * 1000 / indexMs);
        Figure("index, per 10,000 rows", indexMs * 10000 / static_cast<double>(total));
    }
    return true;
}

ArchiveFilter Searching(const char* text) {
    ArchiveFilter filter;
    filter.search = text;
    return filter;
}

// The time to the first page and to the count of the window's queries under each filter and
// order: one name among a thousand, a text most rows hold, two characters, a kind, a sender,
// the last day, and all of them together.
void FirstPages(ArchiveReader& reader, std::int64_t newest) {
    struct Query {
        const char* what;
        ArchiveFilter filter;
        ArchiveSort sort;
    };
    ArchiveFilter kind;
    kind.kinds = {"block"};
    ArchiveFilter router;
    router.router = "192.168.2.1";
    ArchiveFilter day;
    day.sinceUnix = newest - 86400 + 1800;
    ArchiveFilter all = Searching("Variant.996");
    all.kinds = {"attack", "virus"};
    all.router = "192.168.1.1";
    all.sinceUnix = newest - 30 * 86400;
    const Query queries[] = {
        {"newest first", {}, {}},
        {"oldest first", {}, {ArchiveColumn::Received, false}},
        {"by name", {}, {ArchiveColumn::Name, false}},
        {"by source down", {}, {ArchiveColumn::Source, true}},
        {"search a name", Searching("Variant.996"), {}},
        {"search a name, by name", Searching("Variant.996"), {ArchiveColumn::Name, false}},
        {"search a name's case", Searching("variant.996"), {}},
        {"search what most rows hold", Searching("168.1.1"), {}},
        {"search two characters", Searching("9."), {}},
        {"kind block", kind, {}},
        {"kind block, by name", kind, {ArchiveColumn::Name, false}},
        {"router", router, {}},
        {"last day", day, {}},
        {"search, kinds, router, since", all, {}},
    };
    for (const Query& q : queries) {
        auto start = Clock::now();
        const auto page = reader.Page(q.filter, q.sort, std::nullopt, kModelPage);
        const double first = Ms(start);
        start = Clock::now();
        const std::int64_t count = reader.Count(q.filter);
        const double counted = Ms(start);
        std::printf("%-30s first page of %zu rows, count %ld\n", q.what, page.rows.size(), static_cast<long>(count));
        Figure((std::string(q.what) + ": first page").c_str(), first);
        Figure((std::string(q.what) + ": count").c_str(), counted);
    }
}

// The window's charts: every day, the hours of the last day, a kind's days.
void Charts(ArchiveReader& reader, std::int64_t newest) {
    ArchiveFilter day;
    day.sinceUnix = newest - 86400 + 1800;
    ArchiveFilter kind;
    kind.kinds = {"virus"};
    const struct {
        const char* what;
        ArchiveFilter filter;
        bool hourly;
    } charts[] = {
        {"daily chart", {}, false}, {"hourly chart, last day", day, true}, {"daily chart, virus", kind, false}};
    for (const auto& c : charts) {
        const auto start = Clock::now();
        const auto buckets = reader.Buckets(c.filter, c.hourly);
        const double ms = Ms(start);
        std::printf("%-30s %zu buckets\n", c.what, buckets.size());
        Figure(c.what, ms);
    }
}

// A copy of the archive as the schema before the search index left it, opened by the writer:
// the time its migration takes, on the writer's thread in the program.
void Migration(const std::string& path) {
    const std::string copy = path + ".old";
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    sqlite3_open(copy.c_str(), &db);
    const std::string undo =
        "DROP TRIGGER alerts_deleted; DROP TRIGGER alerts_recounted;"
        " DROP TRIGGER alerts_retexted; DROP TABLE alerts_search; DROP TABLE alerts_hourly; DROP TABLE alerts_indexed;"
        " PRAGMA user_version = " +
        std::to_string(kSearchIndexVersion - 1);
    const bool undone = sqlite3_exec(db, undo.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!undone) return;
    const auto start = Clock::now();
    Archive archive;
    const bool opened = archive.Open(copy);
    const double ms = Ms(start);
    std::printf("migration to the search index: %s\n", opened ? "done" : archive.Error().c_str());
    Figure("migration of the schema before", ms);
    const auto indexing = Clock::now();
    while (archive.TrimStep({}, 0)) {
    }
    Figure("its rows indexed behind it", Ms(indexing));
    std::filesystem::remove(copy);
}

// Runs retention's steps while more is due; the longest step in ms.
double TrimWhileDue(Archive& archive, int megabytes, int& steps) {
    double longest = 0;
    for (bool more = true; more; ++steps) {
        const auto step = Clock::now();
        more = archive.TrimStep({.days = 0, .maxMegabytes = megabytes}, 0);
        longest = std::max(longest, Ms(step));
    }
    return longest;
}

// Retention down to a quarter of the file, as after ArchiveMaxMB was lowered; then, at that
// cap, a tenth of the rows again in batches of 500, retention between them, as an archive that
// is full goes on. A batch that arrives waits for at most the step under way.
int Retention(const std::string& path) {
    const auto megabytes = static_cast<int>(std::filesystem::file_size(path) / (4 * 1024 * 1024));
    Archive archive;
    ArchiveReader reader;
    if (megabytes < 1 || !archive.Open(path) || !reader.Open(path)) return 1;
    const std::int64_t total = reader.Count({});
    auto start = Clock::now();
    int steps = 0;
    double longest = TrimWhileDue(archive, megabytes, steps);
    const double trimMs = Ms(start);
    const std::int64_t left = reader.Count({});
    std::printf(
        "retention to %d MB: %ld rows deleted in %d steps, %.0f ms: %.0f rows/s, %ld rows left,"
        " longest step %.0f ms, file %ld MB\n",
        megabytes, static_cast<long>(total - left), steps, trimMs, static_cast<double>(total - left) * 1000 / trimMs,
        static_cast<long>(left), longest, static_cast<long>(std::filesystem::file_size(path) / (1024 * 1024)));
    const long more = static_cast<long>(total / 10);
    std::vector<ArchiveRow> batch;
    steps = 0;
    longest = 0;
    start = Clock::now();
    for (long i = 0; i < more; ++i) {
        batch.push_back(BenchRow(total + i, 1765000000));
        if (batch.size() < 500 && i + 1 < more) continue;
        if (!archive.WriteBatch(batch)) return 1;
        batch.clear();
        longest = std::max(longest, TrimWhileDue(archive, megabytes, steps));
    }
    const double fullMs = Ms(start);
    std::printf(
        "full at %d MB: %ld rows written in batches of 500, retention between them in %d steps, %.0f ms: %.0f rows/s,"
        " %ld rows left, longest step %.0f ms, file %ld MB\n",
        megabytes, more, steps, fullMs, static_cast<double>(more) * 1000 / fullMs, static_cast<long>(reader.Count({})),
        longest, static_cast<long>(std::filesystem::file_size(path) / (1024 * 1024)));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: archive_bench DIR [ROWS] | archive_bench DIR retention\n");
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/torvane-alert/archive/alerts.sqlite3";
    if (argc > 2 && std::string(argv[2]) == "retention") return Retention(path);
    const long total = argc > 2 ? std::atol(argv[2]) : 1000000;
    if (!Write(path, total)) return 1;
    ArchiveReader reader;
    if (!reader.Open(path)) {
        std::fprintf(stderr, "%s\n", reader.Error().c_str());
        return 1;
    }
    const std::int64_t newest = 1765000000 - 1;
    FirstPages(reader, newest);
    Charts(reader, newest);
    bool deep = true;
    deep = WalkToTheEnd(reader, {}, total) && deep;
    deep = FirstAndNearTheEnd(reader, {}, "newest first") && deep;
    deep = FirstAndNearTheEnd(reader, {ArchiveColumn::Name, false}, "by name") && deep;
    deep = FirstAndNearTheEnd(reader, {ArchiveColumn::Name, true}, "by name down") && deep;
    deep = PrintAll(reader, total) && deep;
    Migration(path);
    return deep ? 0 : 1;
}
