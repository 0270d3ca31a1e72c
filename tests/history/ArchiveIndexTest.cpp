// SPDX-License-Identifier: GPL-3.0-or-later
// The archive's search index, its hourly roll-up and its keyset pages, each against the plain
// query it stands in for.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <random>

#include "history/archive/Archive.h"
#include "history/archive/ArchiveReader.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;

class ArchiveIndex : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/archive-index-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_path = m_dir + "/alerts.sqlite3";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs SQL on a connection of its own; the first column of the first row, or -1.
    std::int64_t Sql(const std::string& sql) const {
        sqlite3* db = nullptr;
        sqlite3_open(m_path.c_str(), &db);
        std::int64_t result = -1;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            result = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        return result;
    }
    bool Exec(const std::string& sql) const {
        sqlite3* db = nullptr;
        sqlite3_open(m_path.c_str(), &db);
        const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }
    std::vector<std::int64_t> SqlIds(const std::string& sql) const {
        sqlite3* db = nullptr;
        sqlite3_open(m_path.c_str(), &db);
        std::vector<std::int64_t> ids;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                ids.push_back(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
        sqlite3_close(db);
        return ids;
    }
    // Rows of the roll-up that a GROUP BY of the alerts table does not give, or the other way.
    std::int64_t RollUpDifference() const {
        const std::string grouped =
            "SELECT received_unix - (received_unix % 3600 + 3600) % 3600, substr(received, 1, 13), kind, router,"
            " count(*), sum(count) FROM alerts GROUP BY 1, 2, 3, 4";
        return Sql("SELECT (SELECT count(*) FROM (SELECT * FROM alerts_hourly EXCEPT " + grouped +
                   ")) + (SELECT count(*) FROM (" + grouped + " EXCEPT SELECT * FROM alerts_hourly))");
    }

    std::string m_dir;
    std::string m_path;
};

// Pieces of names: plain, above ASCII, LIKE's and FTS5's own syntax, quotes and SQL.
const char* const kPieces[] = {"Worm",
                               "worm",
                               "WORM",
                               "Nimda",
                               ".",
                               "-",
                               "%",
                               "_",
                               "'",
                               "\"",
                               "*",
                               "NEAR",
                               "OR",
                               "AND",
                               "NOT",
                               "(",
                               ")",
                               ":",
                               "^",
                               "+",
                               " ",
                               "0",
                               "7",
                               "\xC3\xA9",
                               "\xC3\x89",
                               "\xE4\xB8\xAD",
                               "\xF0\x9F\x90\x9B",
                               "\xE2\x84\xAA",
                               "k",
                               "x"};

ArchiveRow RandomRow(std::mt19937& random, std::int64_t unix) {
    std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
    std::uniform_int_distribution<int> length(1, 6);
    ArchiveRow row;
    for (int i = length(random); i > 0; --i)
        row.name += kPieces[piece(random)];
    row.receivedUnix = unix;
    const std::int64_t minutes = unix / 60;
    char text[32];
    std::snprintf(text, sizeof text, "2009-05-%02d %02d:%02d:00", static_cast<int>(14 + minutes / 1440 % 10),
                  static_cast<int>(minutes / 60 % 24), static_cast<int>(minutes % 60));
    row.received = text;
    const char* const kinds[] = {"attack", "virus", "block"};
    row.kind = kinds[random() % 3];
    row.router = random() % 4 == 0 ? "10.0.0.1" : "192.168.1.1";
    row.source = "203.0.113." + std::to_string(random() % 250) + ":80";
    row.sid = std::to_string(random() % 100);
    row.count = static_cast<std::int64_t>(1 + random() % 3);
    return row;
}

// What a search means: a substring of any text field, ASCII letters in either case.
bool Matches(const ArchiveRow& row, const std::string& search) {
    const auto lower = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    for (const ArchiveColumnInfo& c : kArchiveColumnTable)
        if (c.text != nullptr && lower(row.*c.text).find(lower(search)) != std::string::npos) return true;
    return false;
}

std::vector<std::int64_t> Ids(const std::vector<ArchiveRow>& rows) {
    std::vector<std::int64_t> ids;
    for (const ArchiveRow& row : rows)
        ids.push_back(row.id);
    return ids;
}

// Every search (pieces of the names written, in other cases, with and without the other
// filters, and all the syntax alone) finds the rows a plain scan finds, counted the same,
// whether the index narrows it or, for trigrams too common to help, every row is checked;
// while the writer has indexed only the older rows, after it indexed all, and after rows were
// deleted (the newest among them) and changed by hand and more came; and an index that lost
// its rows finds fewer, so it is the index that answers.
TEST_F(ArchiveIndex, SearchFindsWhatAScanFinds) {
    std::mt19937 random(30);
    std::vector<ArchiveRow> rows;
    for (int i = 0; i < 600; ++i)
        rows.push_back(RandomRow(random, 1242259200 + i * 137));
    Archive archive;
    ASSERT_TRUE(archive.Open(m_path)) << archive.Error();
    ASSERT_TRUE(archive.WriteBatch({rows.begin(), rows.begin() + 400})) << archive.Error();
    while (archive.TrimStep({}, 0)) {
    }
    ASSERT_TRUE(archive.WriteBatch({rows.begin() + 400, rows.end()})) << archive.Error();
    ASSERT_EQ(Sql("SELECT upto FROM alerts_indexed"), 400);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].id = static_cast<std::int64_t>(i) + 1;
    std::vector<std::string> searches(std::begin(kPieces), std::end(kPieces));
    // Cut at characters: a search is UTF-8, as the window and the command line pass it.
    const auto starts = [](const std::string& text) {
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < text.size(); ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) at.push_back(i);
        at.push_back(text.size());
        return at;
    };
    for (int i = 0; i < 300; ++i) {
        const std::string& name = rows[random() % rows.size()].name;
        const std::vector<std::size_t> at = starts(name);
        const std::size_t from = random() % (at.size() - 1);
        const std::size_t to = std::min(at.size() - 1, from + 1 + random() % 6);
        std::string search = name.substr(at[from], at[to] - at[from]);
        if (i % 3 == 0)
            for (char& c : search)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        searches.push_back(search);
    }
    searches.insert(searches.end(), {"\"*\"", "a OR b", "NEAR(x y)", "-worm", "Worm*", "2009-05-1", "13.7", "%_'"});
    const auto check = [&](ArchiveReader& reader, std::size_t* misses) {
        for (const std::string& search : searches) {
            SCOPED_TRACE(search);
            for (const bool filtered : {false, true}) {
                ArchiveFilter filter;
                filter.search = search;
                if (filtered) filter.kinds = {"attack", "block"};
                if (filtered) filter.sinceUnix = 1242259200 + 100 * 137;
                std::vector<std::int64_t> expected;
                for (auto row = rows.rbegin(); row != rows.rend(); ++row)
                    if (Matches(*row, search) &&
                        (!filtered || (row->kind != "virus" && row->receivedUnix >= *filter.sinceUnix)))
                        expected.push_back(row->id);
                const std::vector<std::int64_t> found = Ids(reader.Page(filter, {}, std::nullopt, 10000).rows);
                if (misses != nullptr) {
                    if (found != expected) ++*misses;
                    continue;
                }
                EXPECT_EQ(found, expected);
                EXPECT_EQ(reader.Count(filter), static_cast<std::int64_t>(expected.size()));
            }
        }
        EXPECT_TRUE(reader.Error().empty()) << reader.Error();
    };
    const auto byHand = [&] {
        ASSERT_TRUE(
            Exec("DELETE FROM alerts WHERE id % 7 = 0 OR id > 590;"
                 " UPDATE alerts SET name = name || 'Nimda' WHERE id % 11 = 0"));
        std::erase_if(rows, [](const ArchiveRow& r) { return r.id % 7 == 0 || r.id > 590; });
        for (ArchiveRow& r : rows)
            if (r.id % 11 == 0) r.name += "Nimda";
        std::vector<ArchiveRow> more;
        for (int i = 0; i < 20; ++i)
            more.push_back(RandomRow(random, 1242259200 + (600 + i) * 137));
        ASSERT_TRUE(archive.WriteBatch(more)) << archive.Error();
        for (ArchiveRow& r : more) {
            r.id = rows.back().id + 1;
            rows.push_back(r);
        }
    };
    const struct Stage {
        const char* what;
        std::function<void()> run;
    } stages[] = {
        {"older rows indexed", [] {}},
        {"all indexed",
         [&] {
             while (archive.TrimStep({}, 0)) {
             }
         }},
        {"changed by hand", byHand},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.what);
        stage.run();
        for (const std::int64_t rareRows : {ArchiveReader::kRareRows, std::int64_t{20}}) {
            SCOPED_TRACE(rareRows);
            ArchiveReader reader(rareRows);
            ASSERT_TRUE(reader.Open(m_path)) << reader.Error();
            check(reader, nullptr);
        }
    }
    ASSERT_TRUE(Exec("INSERT INTO alerts_search(alerts_search) VALUES('delete-all')"));
    ArchiveReader broken;
    ASSERT_TRUE(broken.Open(m_path));
    std::size_t misses = 0;
    check(broken, &misses);
    EXPECT_GT(misses, searches.size() / 2);
}

// The roll-up holds what a GROUP BY of the alerts gives after rows go in, fold into the row
// before, go by retention or by hand; counts and charts under filters whose times fall inside
// hours are those of the alerts themselves.
TEST_F(ArchiveIndex, RollUpIsTheGroupByOfTheAlerts) {
    std::mt19937 random(7);
    const std::int64_t t0 = 1242259200;
    Archive archive;
    ASSERT_TRUE(archive.Open(m_path)) << archive.Error();
    // Received times whose first 13 characters are not 13 bytes: the writer counts them as
    // SQL's substr() does.
    const std::string odd[] = {"2009-05-\xC3\xA9\xC3\xA9 01:00:00",
                               "\xF0\x9F\x90\x9B\xE4\xB8\xAD-05-14 01:02:03",
                               std::string("2009-05-14 0\0"
                                           "1:00",
                                           17),
                               "\x80\x80\xBF 2009-05-14 01",
                               "\xC3\xC3\x80\x80\x80 2009-05-14 01:00",
                               "2009-05"};
    std::vector<ArchiveRow> oddRows;
    for (const std::string& received : odd) {
        oddRows.push_back(RandomRow(random, t0));
        oddRows.back().received = received;
    }
    ASSERT_TRUE(archive.WriteBatch(oddRows)) << archive.Error();
    EXPECT_EQ(RollUpDifference(), 0) << "odd received times";
    ASSERT_TRUE(Exec("DELETE FROM alerts"));
    for (int batch = 0; batch < 6; ++batch) {
        std::vector<ArchiveRow> rows;
        for (int i = 0; i < 100; ++i) {
            rows.push_back(RandomRow(random, t0 + (batch * 100 + i) * 311));
            rows.back().foldIntoPrevious = i % 9 == 4;
        }
        ASSERT_TRUE(archive.WriteBatch(rows)) << archive.Error();
        EXPECT_EQ(RollUpDifference(), 0) << "batch " << batch;
    }
    ASSERT_GT(Sql("SELECT count(*) FROM alerts_hourly"), 30);
    while (archive.TrimStep({.days = 1, .maxMegabytes = 0}, t0 + 2 * 86400)) {
    }
    EXPECT_EQ(RollUpDifference(), 0) << "after retention";
    ASSERT_TRUE(Exec("DELETE FROM alerts WHERE id % 5 = 0; UPDATE alerts SET kind = 'virus' WHERE id % 7 = 0"));
    EXPECT_EQ(RollUpDifference(), 0) << "after a delete and a change by hand";

    const struct Case {
        const char* what;
        std::optional<std::int64_t> since, until;
        std::vector<std::string> kinds;
        std::string router;
    } cases[] = {
        {"everything", {}, {}, {}, {}},
        {"inside one hour", t0 + 3 * 86400 + 600, t0 + 3 * 86400 + 1200, {}, {}},
        {"across hours, off the hour", t0 + 86400 + 1234, t0 + 3 * 86400 + 4321, {"attack"}, {}},
        {"on the hour", t0 + 86400, t0 + 2 * 86400, {}, "10.0.0.1"},
        {"since only", t0 + 2 * 86400 + 59, {}, {"virus", "block"}, "192.168.1.1"},
        {"until only", {}, t0 + 2 * 86400 + 3599, {}, {}},
        {"nothing", t0 + 9 * 86400, t0 + 9 * 86400 - 1, {}, {}},
    };
    ArchiveReader reader;
    ASSERT_TRUE(reader.Open(m_path)) << reader.Error();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveFilter filter;
        filter.sinceUnix = c.since;
        filter.untilUnix = c.until;
        filter.kinds = c.kinds;
        filter.router = c.router;
        std::string where = " WHERE 1";
        if (c.since) where += " AND received_unix >= " + std::to_string(*c.since);
        if (c.until) where += " AND received_unix < " + std::to_string(*c.until);
        if (!c.kinds.empty()) where += " AND kind IN ('" + c.kinds.front() + "', '" + c.kinds.back() + "')";
        if (!c.router.empty()) where += " AND router = '" + c.router + "'";
        EXPECT_EQ(reader.Count(filter), Sql("SELECT count(*) FROM alerts" + where));
        for (const bool hourly : {false, true}) {
            std::int64_t buckets = 0, alerts = 0;
            for (const ArchiveBucket& b : reader.Buckets(filter, hourly)) {
                ++buckets;
                alerts += b.alerts;
                EXPECT_EQ(b.alerts, Sql("SELECT sum(count) FROM alerts" + where + " AND kind = '" + b.kind +
                                        "' AND received LIKE '" + b.start + "%'"))
                    << b.start << " " << b.kind;
            }
            EXPECT_EQ(buckets, Sql("SELECT count(DISTINCT substr(received, 1, " + std::string(hourly ? "13" : "10") +
                                   ") || kind) FROM alerts" + where));
            EXPECT_EQ(alerts, Sql("SELECT coalesce(sum(count), 0) FROM alerts" + where));
        }
    }
    EXPECT_TRUE(reader.Error().empty()) << reader.Error();
}

// However retention deletes (by the days limit; a small cut under the size cap, each row taken
// out of the index; a deep cut, the index built again; the same cut short by a restart), in
// the middle of its run and after it the roll-up is the GROUP BY of the rows left and a search
// through the index finds what a scan of them finds, never a deleted row; the cap is kept and
// the index covers every row again.
TEST_F(ArchiveIndex, RetentionKeepsTheRollUpAndTheSearchExact) {
    const std::int64_t t0 = 1242259200;
    const struct Case {
        const char* what;
        int rows;
        ArchiveRetention retention;
        bool rebuilds;  // the run builds the index again
        bool reopen;    // the archive is closed in the middle of the run and opened again
        bool emptied;   // in the middle every row grows too old, and a batch comes right after
    } cases[] = {
        {"days", 6000, {.days = 20, .maxMegabytes = 0}, false, false, false},
        {"a small cut", 5000, {.days = 0, .maxMegabytes = 1}, false, false, false},
        {"a deep cut", 20000, {.days = 0, .maxMegabytes = 1}, true, false, false},
        {"a deep cut cut short", 20000, {.days = 0, .maxMegabytes = 1}, true, true, false},
        {"a deep cut, then every row too old", 20000, {.days = 0, .maxMegabytes = 1}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_dir);
        fs::create_directory(m_dir);
        std::mt19937 random(5);
        std::vector<ArchiveRow> rows;
        for (int i = 0; i < c.rows; ++i) {
            rows.push_back(RandomRow(random, t0 + i * 600));
            rows.back().action = "Block" + std::string(100, 'k');
            rows.back().id = i + 1;
        }
        // Searches for pieces of names of rows that go and rows that stay.
        std::vector<std::string> searches = {"worm", "Nimda", "\xC3\xA9", "k.", "203.0.113.7"};
        for (int i = 0; i < 40; ++i)
            searches.push_back(rows[random() % rows.size()].name.substr(0, 4));
        const auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(RollUpDifference(), 0);
            const std::vector<std::int64_t> left = SqlIds("SELECT id FROM alerts ORDER BY id DESC");
            std::erase_if(rows,
                          [&](const ArchiveRow& r) { return !std::binary_search(left.rbegin(), left.rend(), r.id); });
            ArchiveReader reader(std::numeric_limits<std::int64_t>::max());
            ASSERT_TRUE(reader.Open(m_path)) << reader.Error();
            for (const std::string& search : searches) {
                std::vector<std::int64_t> expected;
                for (auto row = rows.rbegin(); row != rows.rend(); ++row)
                    if (Matches(*row, search)) expected.push_back(row->id);
                ArchiveFilter filter;
                filter.search = search;
                EXPECT_EQ(Ids(reader.Page(filter, {}, std::nullopt, 100000).rows), expected) << search;
                EXPECT_EQ(reader.Count(filter), static_cast<std::int64_t>(expected.size())) << search;
            }
        };
        // The days limit falls inside an hour, whose roll-up rows lose some of their alerts.
        const std::int64_t now = t0 + static_cast<std::int64_t>(c.rows) * 600 + 1500;
        auto archive = std::make_unique<Archive>();
        ASSERT_TRUE(archive->Open(m_path)) << archive->Error();
        ASSERT_TRUE(archive->WriteBatch(rows)) << archive->Error();
        while (archive->TrimStep({}, now)) {
        }
        ASSERT_TRUE(archive->TrimStep(c.retention, now));
        EXPECT_EQ(Sql("SELECT rebuild_through FROM alerts_indexed") > 0, c.rebuilds);
        check("in the middle");
        if (c.emptied) {
            // New rows take the ids of rows gone, whose entries the run left in the index.
            while (Sql("SELECT count(*) FROM alerts") > 0)
                ASSERT_TRUE(archive->TrimStep({.days = 1, .maxMegabytes = 1}, now + 400 * 86400));
            rows.clear();
            for (int i = 0; i < 300; ++i)
                rows.push_back(RandomRow(random, now + i));
            ASSERT_TRUE(archive->WriteBatch(rows)) << archive->Error();
            const std::vector<std::int64_t> ids = SqlIds("SELECT id FROM alerts ORDER BY id");
            ASSERT_EQ(ids.size(), rows.size());
            for (std::size_t i = 0; i < rows.size(); ++i)
                rows[i].id = ids[i];
            check("a batch after every row went");
        }
        if (c.reopen) {
            archive = std::make_unique<Archive>();
            ASSERT_TRUE(archive->Open(m_path)) << archive->Error();
        }
        while (archive->TrimStep(c.retention, now)) {
        }
        EXPECT_LT(rows.size(), static_cast<std::size_t>(c.rows) * 3 / 4);
        check("after");
        EXPECT_EQ(Sql("SELECT upto FROM alerts_indexed"), Sql("SELECT max(id) FROM alerts"));
        EXPECT_EQ(Sql("SELECT rebuild_through FROM alerts_indexed"), 0);
        if (c.retention.maxMegabytes > 0) {
            EXPECT_LE(Sql("SELECT (page_count - freelist_count) * page_size FROM pragma_page_count,"
                          " pragma_freelist_count, pragma_page_size"),
                      1024 * 1024);
        }
    }
}

// Under every order, with and without a search, pages each read after the last one's key hold
// the rows that OFFSET pages of the same order hold.
TEST_F(ArchiveIndex, KeysetPagesAreOffsetPages) {
    std::mt19937 random(3);
    {
        Archive archive;
        ASSERT_TRUE(archive.Open(m_path)) << archive.Error();
        std::vector<ArchiveRow> rows;
        for (int i = 0; i < 90; ++i) {
            // Few distinct instants, so that most sorts have ties to page across.
            rows.push_back(RandomRow(random, 1242259200 + (i % 11) * 60));
            rows.back().withheld = i % 3 == 0;
            rows.back().duringBlock = i % 4 == 0;
        }
        ASSERT_TRUE(archive.WriteBatch(rows)) << archive.Error();
    }
    ArchiveReader reader;
    ASSERT_TRUE(reader.Open(m_path)) << reader.Error();
    constexpr int kPage = 7;
    for (const ArchiveColumnInfo& column : kArchiveColumnTable) {
        for (const bool descending : {false, true}) {
            for (const char* search : {"", "wor"}) {
                SCOPED_TRACE(std::string(column.name) + (descending ? " down" : " up") + " search " + search);
                const std::string by = column.sortBy != nullptr ? column.sortBy : column.name;
                const std::string order = descending ? " DESC" : " ASC";
                const std::string where = *search == 0 ? "" : " WHERE instr(lower(name), 'wor') > 0";
                ArchiveFilter filter;
                filter.search = search;
                std::optional<ArchiveKey> after;
                for (int offset = 0;; offset += kPage) {
                    ArchivePage page = reader.Page(filter, {column.column, descending}, after, kPage);
                    EXPECT_EQ(Ids(page.rows),
                              SqlIds("SELECT id FROM alerts" + where + " ORDER BY " + by + order + ", id" + order +
                                     " LIMIT " + std::to_string(kPage) + " OFFSET " + std::to_string(offset)))
                        << "offset " << offset;
                    if (page.rows.size() < kPage) break;
                    after = page.last;
                }
            }
        }
    }
}

// A database of the schema before the search index, as the released build wrote it (not by
// this build's steps), opens with every row whole, counted by the roll-up and, once the writer
// indexed them, found by a search through the index.
TEST_F(ArchiveIndex, ADatabaseOfTheSchemaBeforeKeepsEveryRow) {
    std::mt19937 random(11);
    std::vector<ArchiveRow> rows;
    for (int i = 0; i < 300; ++i) {
        rows.push_back(RandomRow(random, 1242259200 + i * 97));
        rows.back().id = 10 + 3 * i;  // gaps, as retention and deletions by hand leave
        rows.back().duringBlock = i % 4 == 1;
        rows.back().withheld = i % 5 == 2;
    }
    std::string sql =
        "CREATE TABLE alerts ( id INTEGER PRIMARY KEY, received_unix INTEGER NOT NULL, received TEXT NOT NULL,"
        " router_time TEXT NOT NULL, kind TEXT NOT NULL, name TEXT NOT NULL, action TEXT NOT NULL,"
        " severity TEXT NOT NULL, source TEXT NOT NULL, destination TEXT NOT NULL, router TEXT NOT NULL,"
        " sid TEXT NOT NULL, attack_type TEXT NOT NULL, withheld INTEGER NOT NULL, count INTEGER NOT NULL);"
        "CREATE INDEX alerts_received ON alerts(received_unix);"
        "CREATE INDEX alerts_kind ON alerts(kind, received_unix);"
        "CREATE INDEX alerts_router ON alerts(router, received_unix);"
        "ALTER TABLE alerts ADD COLUMN during_block INTEGER NOT NULL DEFAULT 0;"
        "PRAGMA user_version=3;";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "INSERT INTO alerts VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr),
        SQLITE_OK);
    for (const ArchiveRow& r : rows) {
        int i = 1;
        sqlite3_bind_int64(insert, i++, r.id);
        sqlite3_bind_int64(insert, i++, r.receivedUnix);
        for (const std::string* text : {&r.received, &r.routerTime, &r.kind, &r.name, &r.action, &r.severity, &r.source,
                                        &r.destination, &r.router, &r.sid, &r.attackType})
            sqlite3_bind_text(insert, i++, text->c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, i++, r.withheld ? 1 : 0);
        sqlite3_bind_int64(insert, i++, r.count);
        sqlite3_bind_int(insert, i++, r.duringBlock ? 1 : 0);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    {
        Archive archive;
        ASSERT_TRUE(archive.Open(m_path)) << archive.Error();
        EXPECT_EQ(archive.SchemaVersion(), kArchiveSchemaVersion);
        // The old rows go into the index in the writer's steps while nothing waits.
        while (archive.TrimStep({}, 0)) {
        }
    }
    EXPECT_EQ(RollUpDifference(), 0);
    // A reader that never scans: every row a search finds came through the index.
    ArchiveReader reader(std::numeric_limits<std::int64_t>::max());
    ASSERT_TRUE(reader.Open(m_path)) << reader.Error();
    std::vector<ArchiveRow> stored = reader.Page({}, {ArchiveColumn::Received, false}, std::nullopt, 1000).rows;
    EXPECT_EQ(stored, rows);
    for (const ArchiveRow& row : {rows.front(), rows[150], rows.back()}) {
        ArchiveFilter filter;
        filter.search = row.source;
        filter.sinceUnix = row.receivedUnix;
        filter.untilUnix = row.receivedUnix + 1;
        const std::vector<ArchiveRow> found = reader.Page(filter, {}, std::nullopt, 10).rows;
        ASSERT_EQ(found.size(), 1u) << filter.search;
        EXPECT_EQ(found.front(), row);
    }
    EXPECT_EQ(Sql("SELECT count(*) FROM alerts_search WHERE alerts_search MATCH '\"203\" AND \"113\"'"),
              static_cast<std::int64_t>(rows.size()));
    EXPECT_TRUE(reader.Error().empty()) << reader.Error();
}

}  // namespace
}  // namespace torvane
