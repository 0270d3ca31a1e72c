// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "text/TextCut.h"
#include "fakes/FakeClock.h"
#include "history/archive/Archive.h"
#include "history/archive/ArchiveFeed.h"
#include "history/archive/ArchiveReader.h"
#include "history/archive/ArchiveWriter.h"
#include "history/archive/HistoryCommand.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;

// Gives each test a scratch folder of its own under /tmp. The database path lies several folders
// deep below it and none of them exist yet, so a test that opens the archive straight away also
// relies on Open making the missing parents.
class ArchiveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/archive-test-XXXXXX";
        // A fatal assertion here ends SetUp, and googletest then skips the test body, so no test
        // runs with an empty path.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_path = m_dir + "/state/torvane-alert/archive/alerts.sqlite3";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string m_dir;
    std::string m_path;
};

// Builds a row whose received text and receivedUnix agree, both taken from the one time through
// the fake clock. Tests that filter on the number and search or bucket by the text rely on that.
// For example 1242259200 + 7200 gives "2009-05-14 02:00:00". Fields not set here keep the defaults
// of ArchiveRow, so the row counts as seen and as one alert.
ArchiveRow Row(std::string kind, std::string name, std::int64_t unix, std::string router = "192.168.1.1") {
    ArchiveRow row;
    row.kind = std::move(kind);
    row.name = std::move(name);
    row.receivedUnix = unix;
    test::FakeClock clock;
    const CivilTime t = clock.ToLocal(unix);
    char text[32];
    // The remainders hold each non-negative field to its printed width, so the text is 19
    // characters and its terminator, well inside the 32 bytes.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year % 10000, t.month % 100, t.day % 100,
                  t.hour % 100, t.minute % 100, t.second % 100);
    row.received = text;
    row.routerTime = "May 14 10:00:00";
    row.router = std::move(router);
    return row;
}

// An unset time or an empty list or text sets no limit of its own, so a test names just the limits
// it is about. The lower time is inclusive and the upper one exclusive, as the cases of
// FiltersAndSortsByBoundValuesOnly show.
ArchiveFilter Filter(std::optional<std::int64_t> since, std::optional<std::int64_t> until = {},
                     std::vector<std::string> kinds = {}, std::string router = {}, std::string search = {}) {
    ArchiveFilter f;
    f.sinceUnix = since;
    f.untilUnix = until;
    f.kinds = std::move(kinds);
    f.router = std::move(router);
    f.search = std::move(search);
    return f;
}
ArchiveFilter Search(std::string text) {
    return Filter({}, {}, {}, {}, std::move(text));
}

// Reads the archive in one page, oldest first and ties by id, so rows come back in the order they
// were written whenever their times do not go backwards. The failed open is an EXPECT because a
// fatal assertion cannot be used in a function that returns a value.
std::vector<ArchiveRow> AllRows(const std::string& path) {
    ArchiveReader reader;
    EXPECT_TRUE(reader.Open(path)) << reader.Error();
    // No key means starting at the first row. The page size is far above what any test here leaves
    // in a file, so one page holds the whole archive and nothing is cut off unnoticed.
    return reader.Page({}, {ArchiveColumn::Received, false}, std::nullopt, 1000000).rows;
}

// The outcomes of the lines, turned into rows: one per alert, with its kind, its sender and
// whether the clock check withheld it; a repeat the composer holds back folds in.
TEST_F(ArchiveFixture, EveryKindGoesInAsOneRowAndComesBackWhole) {
    test::FakeClock clock;
    RouterLine line;
    line.received = "2009-05-14 07:43:20";
    line.routerTime = "May 14 07:43:19";
    line.sender = "192.168.7.1";
    ArchiveFeed feed(clock);
    // Feeds one line with its fate, working on a copy so that no call leaves anything behind for
    // the next. With current false the line carries a stale clock verdict, which is what the
    // expected withheld flag follows from, whatever the fate is.
    const auto take = [&](LineKind kind, LineFate fate, const AlertRecord& alert = {}, bool current = true,
                          const std::string& message = {}) {
        RouterLine taken = line;
        taken.kind = kind;
        taken.alert = alert;
        taken.clock = current ? ClockVerdict::Unchecked : ClockVerdict::Stale;
        taken.message = message;
        feed.Take({taken, fate});
    };

    AlertRecord attack{.category = "ATK",
                       .direction = "W2L",
                       .actionKey = "L2_Block",
                       .name = "Nimda.A",
                       .systemTime = "2009-05-14 07:43:20",
                       .routerTime = "May 14 07:43:19",
                       .sid = "1001",
                       .attackType = "Worm",
                       .severity = "H",
                       .source = "203.0.113.5:4444",
                       .destination = "192.168.1.10:445",
                       .action = "Block"};
    AlertRecord virus = attack;
    // Category and action stay those of the attack; with the direction turned to L2W the same ATK
    // record must be filed as a virus. The quotes, comma and brackets in its name must come back
    // unchanged.
    virus.direction = "L2W";
    virus.name = "Nasty \"one\", with ][";
    AlertRecord block = attack;
    block.category = "BLK";
    AlertRecord other = attack;
    // A category the feed has no kind for is kept and not dropped: its lower-case form, "xyz",
    // becomes the kind of the row.
    other.category = "XYZ";

    // Each case makes exactly one row, and the read-back below pairs rows with cases by position.
    // The last case expects a count of 3 because two repeats fed after the loop fold into it, so
    // it must stay last.
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string kind;
        std::string name;
        bool withheld;
        std::int64_t count;
        bool duringBlock = false;
    } cases[] = {
        {"attack", [&] { take(LineKind::Alert, LineFate::Shown, attack); }, "attack", "Nimda.A", false, 1},
        {"virus", [&] { take(LineKind::Alert, LineFate::Shown, virus); }, "virus", virus.name, false, 1},
        {"block", [&] { take(LineKind::Alert, LineFate::Shown, block); }, "block", "Nimda.A", false, 1},
        {"attack during the block", [&] { take(LineKind::Alert, LineFate::DuringBlock, attack); }, "attack", "Nimda.A",
         false, 1, true},
        {"stale block during the block", [&] { take(LineKind::Alert, LineFate::DuringBlock, block, false); }, "block",
         "Nimda.A", true, 1, true},
        {"message during the block", [&] { take(LineKind::Message, LineFate::DuringBlock, {}, true, "call me"); },
         "message", "[MORVESTAL]call me", false, 1, true},
        {"unblock", [&] { take(LineKind::Unblock, LineFate::Shown); }, "unblock", "", false, 1},
        {"message", [&] { take(LineKind::Message, LineFate::Shown, {}, true, "hello"); }, "message", "[MORVESTAL]hello",
         false, 1},
        {"withheld by the clock check", [&] { take(LineKind::Alert, LineFate::Withheld, attack, false); }, "attack",
         "Nimda.A", true, 1},
        {"withheld again: a repeat keeps its own row", [&] { take(LineKind::Alert, LineFate::Repeat, attack, false); },
         "attack", "Nimda.A", true, 1},
        {"unknown category", [&] { take(LineKind::Alert, LineFate::Shown, other); }, "xyz", "Nimda.A", false, 3},
    };
    // The calls must run in table order. A repeat folds into the row before it, and the rows are
    // later compared with the table by index.
    for (const Case& c : cases)
        c.call();
    // Two repeats the composer held back fold into the row before them; nothing else of what
    // became of a line makes a row.
    take(LineKind::Alert, LineFate::Repeat, other);
    take(LineKind::Alert, LineFate::Repeat, other);
    // The lines from here on must leave no trace. With them and the two repeats, 17 lines were fed
    // and 11 rows are expected.
    take(LineKind::Alert, LineFate::SwitchedOff, other);
    take(LineKind::Query, LineFate::Answered, {}, true, "[c=CMD][s=ID]");
    take(LineKind::Alert, LineFate::Rejected, other);
    take(LineKind::Message, LineFate::Rejected, {}, false, "stale");

    // Taking the rows also empties the feed. The second TakeRows below therefore hands over just
    // the late repeat; if the first rows came again, the archive would hold more rows than there
    // are cases.
    std::vector<ArchiveRow> rows = feed.TakeRows();
    ASSERT_EQ(rows.size(), std::size(cases));
    {
        // The archive lives in a block of its own so that it is closed before the file is read
        // back through another connection.
        Archive archive;
        ASSERT_TRUE(archive.Open(m_path)) << archive.Error();
        ASSERT_TRUE(archive.WriteBatch(rows)) << archive.Error();
        // A repeat whose row was already written folds in through the writer.
        take(LineKind::Alert, LineFate::Repeat, other);
        // The feed no longer holds the row to count up, so it hands out a row marked to fold. The
        // writing side then raises the count of the row it stored last.
        ASSERT_TRUE(archive.WriteBatch(feed.TakeRows())) << archive.Error();
    }
    const std::vector<ArchiveRow> back = AllRows(m_path);
    ASSERT_EQ(back.size(), std::size(cases));
    for (std::size_t i = 0; i < back.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(back[i].kind, c.kind);
        EXPECT_EQ(back[i].name, c.name);
        EXPECT_EQ(back[i].withheld, c.withheld);
        EXPECT_EQ(back[i].duringBlock, c.duringBlock);
        // The last row is one higher than the table says: one for the alert, two for the repeats
        // folded in the feed and one for the repeat folded by the archive, 4 in all.
        EXPECT_EQ(back[i].count, c.count + (i + 1 == back.size() ? 1 : 0));
        EXPECT_EQ(back[i].router, "192.168.7.1");
        EXPECT_EQ(back[i].received, "2009-05-14 07:43:20");
        EXPECT_EQ(back[i].routerTime, "May 14 07:43:19");
        EXPECT_EQ(back[i].receivedUnix, clock.NowUnix());
        // Unblock and message lines carry no alert record, so they have none of these fields to
        // compare.
        if (c.kind != "unblock" && c.kind != "message") {
            EXPECT_EQ(back[i].source, "203.0.113.5:4444");
            EXPECT_EQ(back[i].destination, "192.168.1.10:445");
            EXPECT_EQ(back[i].severity, "H");
            EXPECT_EQ(back[i].action, "Block");
            EXPECT_EQ(back[i].sid, "1001");
            EXPECT_EQ(back[i].attackType, "Worm");
        }
    }
    const ArchiveFeed::Today today = feed.TodayCounts(clock.NowUnix());
    EXPECT_EQ(today.attacks, 5);  // attack, virus, the one during the block and the two withheld ones
    // The shown block and the stale one that came during the block. The rows of kind "xyz" count
    // as neither, and the repeats folded into them add nothing here.
    EXPECT_EQ(today.blocks, 2);

    // A repeat never folds into a row the repeat filter did not compare with.
    take(LineKind::Message, LineFate::Shown, {}, true, "between");
    take(LineKind::Alert, LineFate::DuringBlock, other);
    // The row just before this repeat was made during the block, so the repeat gets a row of its
    // own. Had it folded, two rows with the counts 1 and 2 would hide which alert was really
    // repeated.
    take(LineKind::Alert, LineFate::Repeat, other);
    const std::vector<ArchiveRow> after = feed.TakeRows();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_FALSE(after[2].foldIntoPrevious);
    EXPECT_EQ(after[0].count + after[1].count + after[2].count, 3);
}

// Each case puts a different starting file in place, lets Archive bring it up to the current
// schema, then looks at the result twice: with plain SQLite for the indexes and through the reader
// for the rows.
TEST_F(ArchiveFixture, MigratesAnEmptyFileAndAFirstVersionDatabase) {
    struct Case {
        const char* what;
        // A fatal assertion inside one of these lambdas returns from the lambda alone. The loop
        // goes on, and the checks after it then report on a half-made file.
        std::function<void(const std::string&)> make;
        std::size_t rows;
    } cases[] = {
        {"no file", [](const std::string&) {}, 0},
        {"an empty file",
         [](const std::string& path) {
             fs::create_directories(fs::path(path).parent_path());
             // The temporary stream creates the file and closes it at once. SQLite takes a file of
             // zero bytes for a database with nothing in it, so this must end up like the case
             // with no file.
             std::ofstream{path};
         },
         0},
        {"first version with a row",
         [](const std::string& path) {
             fs::create_directories(fs::path(path).parent_path());
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
             std::string error;
             // Stops the migration at version 1, which leaves the later steps for Open to do on a
             // table that already holds a row.
             ASSERT_TRUE(MigrateArchive(db, 1, error)) << error;
             // The columns are named because the first version has no during_block or seen. The
             // later steps have to fill those in for this row, and the checks at the end of the
             // loop look at what they chose.
             ASSERT_EQ(sqlite3_exec(db,
                                    "INSERT INTO alerts(received_unix, received, router_time, kind, name, action,"
                                    " severity, source, destination, router, sid, attack_type, withheld, count)"
                                    " VALUES(1, '1970-01-01 00:00:01', '', 'attack', 'Old', 'Block', 'H', 's', 'd',"
                                    " 'r', '1', 'Worm', 0, 1)",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
         },
         1},
        // Written as a released build wrote it, not by this build's steps: a change to the
        // column table that would rewrite an old step shows here.
        {"second version as released",
         [](const std::string& path) {
             fs::create_directories(fs::path(path).parent_path());
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
             // The values go in without column names, so their order is that of the CREATE TABLE
             // above them: id 7, time 2, and at the end withheld 1 and count 4. The schema version
             // is kept in user_version, so the file has to set it to 2 to be taken up from there.
             ASSERT_EQ(sqlite3_exec(db,
                                    "CREATE TABLE alerts ( id INTEGER PRIMARY KEY, received_unix INTEGER NOT NULL,"
                                    " received TEXT NOT NULL, router_time TEXT NOT NULL, kind TEXT NOT NULL,"
                                    " name TEXT NOT NULL, action TEXT NOT NULL, severity TEXT NOT NULL,"
                                    " source TEXT NOT NULL, destination TEXT NOT NULL, router TEXT NOT NULL,"
                                    " sid TEXT NOT NULL, attack_type TEXT NOT NULL, withheld INTEGER NOT NULL,"
                                    " count INTEGER NOT NULL);"
                                    "CREATE INDEX alerts_received ON alerts(received_unix);"
                                    "CREATE INDEX alerts_kind ON alerts(kind, received_unix);"
                                    "CREATE INDEX alerts_router ON alerts(router, received_unix);"
                                    "INSERT INTO alerts VALUES(7, 2, '1970-01-01 00:00:02', '', 'block', 'Old', '',"
                                    " '', 's', 'd', 'r', '', '', 1, 4);"
                                    "PRAGMA user_version=2",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the whole state folder, so neither the last case's database nor its log files can
        // reach the next one.
        fs::remove_all(m_dir + "/state");
        c.make(m_path);
        {
            Archive archive;
            ASSERT_TRUE(archive.Open(m_path)) << archive.Error();
            EXPECT_EQ(archive.SchemaVersion(), kArchiveSchemaVersion);
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
        int indexes = 0;
        // The query gives a single row, so the callback runs once and stores the number. In LIKE
        // the underscore stands for any one character, so the pattern takes in each index whose
        // name goes on after "alerts".
        sqlite3_exec(
            db, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'alerts_%'",
            [](void* n, int, char** values, char**) {
                *static_cast<int*>(n) = std::atoi(values[0]);
                // Anything but zero would make sqlite3_exec stop with SQLITE_ABORT.
                return 0;
            },
            &indexes, nullptr);
        sqlite3_close(db);
        // Those of the filters, the unseen rows, the rows not sorted yet, and one of each column
        // the window sorts by but the time, whose filter's index it shares.
        EXPECT_EQ(indexes, 5 + kArchiveColumns - 1);
        const std::vector<ArchiveRow> rows = AllRows(m_path);
        EXPECT_EQ(rows.size(), c.rows);
        for (const ArchiveRow& row : rows) {
            EXPECT_FALSE(row.duringBlock);
            EXPECT_TRUE(row.seen) << "an archive's past calls nobody";
        }
    }
}

// Two ways to refuse a file: a schema version above the one this code knows, and bytes that are no
// database. In both, Open returns false and leaves a text in Error. The reader has to refuse the
// newer schema too, since it does not go through Archive.
TEST_F(ArchiveFixture, RefusesADatabaseFromANewerVersionOrThatIsNotOne) {
    fs::create_directories(fs::path(m_path).parent_path());
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
        // Setting the version is enough; the file needs no tables, because the version alone must
        // already turn it away.
        sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    Archive newer;
    EXPECT_FALSE(newer.Open(m_path));
    EXPECT_NE(newer.Error().find("newer"), std::string::npos) << newer.Error();
    ArchiveReader reader;
    EXPECT_FALSE(reader.Open(m_path));

    // The temporary stream is closed at the end of the statement, so the 4096 bytes are on file
    // before the next Open. sqlite3_open itself reads nothing yet, so the bad header shows only
    // when the database is first used.
    std::ofstream(m_path, std::ios::trunc) << std::string(4096, 'x');
    Archive garbage;
    EXPECT_FALSE(garbage.Open(m_path));
    EXPECT_FALSE(garbage.Error().empty());
}

// A seeded archive: ids 1..6, one hour apart from 2009-05-14 00:00 UTC.
class SeededArchive : public ArchiveFixture {
protected:
    // The base SetUp has to run first, as it makes the folder and sets m_path. The file is new, so
    // ids follow the order of the list from 1, and the tests below name rows by those ids.
    void SetUp() override {
        ArchiveFixture::SetUp();
        const std::int64_t t0 = 1242259200;
        // The names hold what SQL or LIKE could misread: a quote, a percent sign, an underscore, a
        // backslash and a whole statement. Ids 3 and 6 come from a second router, and ids 5 and 6
        // fall on the next day.
        std::vector<ArchiveRow> rows = {
            Row("attack", "Nimda.A", t0),
            Row("virus", "50%_off", t0 + 3600),
            Row("block", "Code'Red", t0 + 7200, "10.0.0.1"),
            Row("attack", "Nimda.B", t0 + 3 * 3600),
            Row("message", "it's 100% \\fine", t0 + 86400),
            Row("attack", "SQL'; DROP TABLE alerts;--", t0 + 86400 + 60, "10.0.0.1"),
        };
        // Index 3 is id 4: one row that stands for four alerts, which tells counting rows from
        // counting alerts. Index 4 is id 5.
        rows[3].count = 4;
        rows[4].duringBlock = true;
        Archive archive;
        ASSERT_TRUE(archive.Open(m_path)) << archive.Error();
        ASSERT_TRUE(archive.WriteBatch(rows)) << archive.Error();
    }
};

std::vector<std::int64_t> Ids(const std::vector<ArchiveRow>& rows) {
    std::vector<std::int64_t> ids;
    for (const ArchiveRow& r : rows)
        ids.push_back(r.id);
    return ids;
}

// The ids of every row, read a page at a time, each after the last one's key (at most ten).
std::vector<std::int64_t> WalkPages(ArchiveReader& reader, const ArchiveFilter& filter, ArchiveSort sort,
                                    int pageRows) {
    std::vector<std::int64_t> walked;
    std::optional<ArchiveKey> after;
    // The bound keeps a reader that never moves forward from looping without end. Six rows, one to
    // a page, need seven reads, since the sixth page is full and only the empty seventh shows the
    // end.
    for (int pages = 0; pages < 10; ++pages) {
        ArchivePage page = reader.Page(filter, sort, after, pageRows);
        for (const std::int64_t id : Ids(page.rows))
            walked.push_back(id);
        // A short page is the last one. This check also comes before the key is taken, so the key
        // of an empty page is never used.
        if (static_cast<int>(page.rows.size()) < pageRows) break;
        after = page.last;
    }
    return walked;
}

TEST_F(SeededArchive, FiltersAndSortsByBoundValuesOnly) {
    const std::int64_t t0 = 1242259200;
    // The expected ids state the order as well as the choice of rows. "0%" finds just "50%_off"
    // and "100% \fine", ids 2 and 5, where a wildcard would match far more. Names sort by byte, so
    // "SQL" (6) comes before "it's" (5). With kinds descending, the three attacks tie and follow
    // as 6, 4, 1.
    struct Case {
        const char* what;
        ArchiveFilter filter;
        ArchiveSort sort;
        std::vector<std::int64_t> ids;
    } cases[] = {
        {"all, newest first", {}, {}, {6, 5, 4, 3, 2, 1}},
        {"since", Filter(t0 + 7200), {}, {6, 5, 4, 3}},
        {"until excludes its own second", Filter({}, t0 + 7200), {}, {2, 1}},
        {"kinds", Filter({}, {}, {"attack", "block"}), {}, {6, 4, 3, 1}},
        {"router", Filter({}, {}, {}, "10.0.0.1"), {}, {6, 3}},
        {"search is a substring, any case", Search("nimda"), {}, {4, 1}},
        {"percent is literal", Search("0%"), {}, {5, 2}},
        {"underscore is literal", Search("%_"), {}, {2}},
        {"backslash is literal", Search("\\f"), {}, {5}},
        {"quote and SQL are just text", Search("'; DROP"), {}, {6}},
        {"search finds the router field", Search("10.0.0"), {}, {6, 3}},
        {"search finds the time", Search("2009-05-15"), {}, {6, 5}},
        {"all filters together", Filter(t0, t0 + 86400, {"attack"}, {}, "a."), {}, {4, 1}},
        {"name ascending", {}, {ArchiveColumn::Name, false}, {2, 3, 1, 4, 6, 5}},
        {"kind descending, ties newest first", {}, {ArchiveColumn::Kind, true}, {2, 5, 3, 6, 4, 1}},
        {"count descending", Filter({}, {}, {"attack"}), {ArchiveColumn::Count, true}, {4, 6, 1}},
    };
    ArchiveReader reader;
    ASSERT_TRUE(reader.Open(m_path)) << reader.Error();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Ids(reader.Page(c.filter, c.sort, std::nullopt, 100).rows), c.ids);
        // Count gives rows and not alerts: the three attack rows count as 3 although id 4 stands
        // for four alerts.
        EXPECT_EQ(reader.Count(c.filter), static_cast<std::int64_t>(c.ids.size()));
        // Each page starts after the last one's key, across ties, without a row lost or twice;
        // the same in the opposite order.
        for (const bool reversed : {false, true}) {
            ArchiveSort sort = c.sort;
            // The comparison works as an exclusive or: the direction stays as it is in the first
            // pass and flips in the second. The expected list is simply turned round, which holds
            // only if ties by id flip along with the column; kinds ascending must give the attacks
            // as 1, 4, 6.
            sort.descending = sort.descending != reversed;
            std::vector<std::int64_t> expected = c.ids;
            if (reversed) std::reverse(expected.begin(), expected.end());
            // Pages of one put a page break inside each tie. For six rows, pages of two end
            // exactly on a full page, and pages of four end on a short one.
            for (const int pageRows : {1, 2, 4}) {
                EXPECT_EQ(WalkPages(reader, c.filter, sort, pageRows), expected)
                    << "pages of " << pageRows << (reversed ? ", reversed" : "");
                std::vector<std::int64_t> walked;
                // ForEach does its own paging, so it must give the same list as the walk by hand.
                // Returning true asks for the next row, and the result is true once the end is
                // reached.
                EXPECT_TRUE(reader.ForEach(c.filter, sort, pageRows, [&](const ArchiveRow& row) {
                    walked.push_back(row.id);
                    return true;
                }));
                EXPECT_EQ(walked, expected) << "each row, pages of " << pageRows;
            }
        }
    }
    // A stop asked for ends the walk at once.
    int seen = 0;
    // With pages of two, the third row is the first of the second page, so the stop falls after a
    // page change. The false result alone does not mean a failure; the empty Error tells a wanted
    // stop from a broken read.
    EXPECT_FALSE(reader.ForEach({}, {}, 2, [&](const ArchiveRow&) { return ++seen < 3; }));
    EXPECT_EQ(seen, 3);
    EXPECT_TRUE(reader.Error().empty()) << reader.Error();
    // Each router is listed once, sorted as text and not by number or by time.
    EXPECT_EQ(reader.Routers(), (std::vector<std::string>{"10.0.0.1", "192.168.1.1"}));
}

// A bucket sums the counts of its rows: the first day has two attack rows with the counts 1 and 4,
// so it shows 5. Buckets come by time and then by kind, and an hour or kind without alerts gets
// none. The second argument chooses hours over days.
TEST_F(SeededArchive, BucketsCountAlertsPerHourAndDayByKind) {
    ArchiveReader reader;
    ASSERT_TRUE(reader.Open(m_path)) << reader.Error();
    auto flat = [](const std::vector<ArchiveBucket>& buckets) {
        std::string text;
        for (const ArchiveBucket& b : buckets)
            text += b.start + " " + b.kind + " " + std::to_string(b.alerts) + "; ";
        return text;
    };
    EXPECT_EQ(flat(reader.Buckets({}, false)),
              "2009-05-14 attack 5; 2009-05-14 block 1; 2009-05-14 virus 1; 2009-05-15 attack 1; "
              "2009-05-15 message 1; ");
    EXPECT_EQ(flat(reader.Buckets(Filter({}, {}, {"attack"}), true)),
              "2009-05-14 00 attack 1; 2009-05-14 03 attack 4; 2009-05-15 00 attack 1; ");
}

// The search for a quote picks ids 3, 5 and 6, which print in that order although the reader's
// default is newest first. CSV writes a header and each column, empty or not, and ends its lines
// with CR LF. Text leaves empty fields out and says "during block" only for the row that has it.
TEST_F(SeededArchive, HistoryPrintsOldestFirstInEachFormat) {
    ArchiveReader reader;
    ASSERT_TRUE(reader.Open(m_path)) << reader.Error();
    struct Case {
        HistoryFormat format;
        std::string out;
    } cases[] = {
        {HistoryFormat::Csv,
         "received,router_time,kind,name,action,severity,source,destination,router,sid,attack_type,withheld,"
         "count,during_block\r\n"
         "2009-05-14 02:00:00,May 14 10:00:00,block,Code'Red,,,,,10.0.0.1,,,no,1,no\r\n"
         "2009-05-15 00:00:00,May 14 10:00:00,message,it's 100% \\fine,,,,,192.168.1.1,,,no,1,yes\r\n"
         "2009-05-15 00:01:00,May 14 10:00:00,attack,SQL'; DROP TABLE alerts;--,,,,,10.0.0.1,,,no,1,no\r\n"},
        {HistoryFormat::Text,
         "2009-05-14 02:00:00  block  Code'Red  router 10.0.0.1\n"
         "2009-05-15 00:00:00  message  it's 100% \\fine  router 192.168.1.1  during block\n"
         "2009-05-15 00:01:00  attack  SQL'; DROP TABLE alerts;--  router 10.0.0.1\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        PrintHistory(reader, Search("'"), c.format, out);
        EXPECT_EQ(out.str(), c.out);
    }
    std::ostringstream none;
    // No match still has to give valid JSON, an empty array with a line end, and not empty output.
    PrintHistory(reader, Search("not there"), HistoryFormat::Json, none);
    EXPECT_EQ(none.str(), "[]\n");
}

TEST(CsvAndJson, QuoteOnlyWhatNeedsIt) {
    // The apostrophe goes in front first and the quoting looks at the result. "\tx" only gets the
    // apostrophe, while "\rx" gets it and is then quoted because of the carriage return. Only the
    // first character counts: "a=b" and " =x" stay as they are.
    struct Case {
        std::vector<std::string> fields;
        std::string csv;
    } cases[] = {
        {{"a", "b"}, "a,b\r\n"},
        {{"a,b", "c"}, "\"a,b\",c\r\n"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
        {{"two\r\nlines", ""}, "\"two\r\nlines\",\r\n"},
        {{"", ""}, ",\r\n"},
        // What a spreadsheet would run as a formula starts with a quote, whatever else it needs.
        {{"=HYPERLINK(\"http://x\",\"y\")"}, "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"\r\n"},
        {{"@SUM(1+1)*cmd|' /C calc'!A0"}, "'@SUM(1+1)*cmd|' /C calc'!A0\r\n"},
        {{"+1-555-0100", "-2"}, "'+1-555-0100,'-2\r\n"},
        {{"\tx", "\rx"}, "'\tx,\"'\rx\"\r\n"},
        {{"=", "a=b", " =x", "'=x"}, "'=,a=b, =x,'=x\r\n"},
        {{"192.168.1.1", "May 14 10:00:00", "2009-05-14 02:00:00"},
         "192.168.1.1,May 14 10:00:00,2009-05-14 02:00:00\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        EXPECT_EQ(CsvRecord(c.fields), c.csv);
    }

    struct JsonCase {
        std::string in, out;
    } json[] = {
        {"plain", "\"plain\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {std::string("c\x01\n\r\t\x7F", 6), "\"c\\u0001\\n\\r\\t\\u007f\""},
        {"\xE4\xBD\xA0", "\"\xE4\xBD\xA0\""},          // a whole UTF-8 character stays
        {"\xD6\xD0", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},  // GBK bytes are not UTF-8
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},  // an overlong form neither
        {"\xE4\xBD", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},  // nor a cut one
    };
    for (const JsonCase& c : json)
        EXPECT_EQ(JsonString(c.in), c.out) << c.in;
}

TEST(HistoryTime, ReadsDatesTimesAndSpans) {
    test::FakeClock clock;  // UTC, 2009-05-14 07:43:20
    const std::int64_t now = clock.NowUnix();
    // A date alone means its midnight, and a time is added to it: 01:02 is 3600 + 120 = 3720
    // seconds. A number with m, h or d counts back from the clock, so 90m is 5400 seconds ago. The
    // whole text has to fit; a month 13, an hour 25 or any trailing character gives no value and
    // is not rounded or cut off.
    struct Case {
        const char* text;
        std::optional<std::int64_t> unix;
    } cases[] = {
        {"2009-05-14", 1242259200},
        {"2009-05-14 01:02", 1242259200 + 3720},
        {"2009-05-14T01:02:03", 1242259200 + 3723},
        {"90m", now - 5400},
        {"7d", now - 7 * 86400},
        {"24h", now - 86400},
        {"2009-13-01", std::nullopt},
        {"2009-05-14 25:00", std::nullopt},
        {"2009-05-14x", std::nullopt},
        {"2009-05-14 01:02:03junk", std::nullopt},
        {"yesterday", std::nullopt},
        {"7w", std::nullopt},
        {"d", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseHistoryTime(c.text, clock), c.unix) << c.text;
}

TEST_F(ArchiveFixture, RetentionDropsOldRowsAndKeepsTheSizeCapInSmallSteps) {
    const std::int64_t now = 1242259200;
    {
        Archive archive;
        ASSERT_TRUE(archive.Open(m_path)) << archive.Error();
        std::vector<ArchiveRow> rows;
        // The times spread over less than an hour around 400 days ago, so all 3000 rows are past
        // the 365-day limit and the ten rows added next are well inside it.
        for (int i = 0; i < 3000; ++i)
            rows.push_back(Row("attack", std::string(200, 'x'), now - 400 * 86400 + i));
        for (int i = 0; i < 10; ++i)
            rows.push_back(Row("attack", "new", now - i));
        ASSERT_TRUE(archive.WriteBatch(rows));
        // Old rows go a step at a time.
        EXPECT_TRUE(archive.TrimStep({.days = 365, .maxMegabytes = 0}, now));
        // One step took 2000 of the 3010 rows, so 1010 are left. The reader can look while the
        // archive is still open.
        EXPECT_EQ(AllRows(m_path).size(), 1010u);
        // True means that another step may be needed, so a caller repeats until it gets false. A
        // zero turns the limit it belongs to off.
        while (archive.TrimStep({.days = 365, .maxMegabytes = 0}, now)) {
        }
        EXPECT_EQ(AllRows(m_path).size(), 10u);
        // No limits: nothing goes.
        EXPECT_FALSE(archive.TrimStep({.days = 0, .maxMegabytes = 0}, now + 1000 * 86400));

        rows.clear();
        // The names alone come to 1.6 million bytes, so the 1 MB cap has to delete some of these
        // rows although no age limit is set.
        for (int i = 0; i < 8000; ++i)
            rows.push_back(Row("attack", std::string(200, 'y'), now + i));
        ASSERT_TRUE(archive.WriteBatch(rows));
        while (archive.TrimStep({.days = 0, .maxMegabytes = 1}, now)) {
        }
    }
    const std::vector<ArchiveRow> left = AllRows(m_path);
    EXPECT_LT(left.size(), 8010u);
    // Guards against the opposite mistake, a cap that empties far more than it needs to.
    EXPECT_GT(left.size(), 1000u);
    EXPECT_EQ(left.back().name, std::string(200, 'y'));  // the newest stay
    // The archive is closed by now, and closing the last connection moves the log into the main
    // file, so its size is the real one. The bound is twice the cap; SizeCapTrimsOnlyDownToTheCap
    // checks it closely.
    EXPECT_LE(fs::file_size(m_path), 2u * 1024 * 1024);
}

// The writing connection keeps its statements prepared between steps, and none of them may
// keep its read of the database: a read left open would stop every checkpoint from emptying
// the write-ahead log, which would then grow without end. After each kind of work another
// connection empties the log.
TEST_F(ArchiveFixture, KeptStatementsLeaveTheLogFreeToEmpty) {
    const std::int64_t now = 1242259200;
    Archive archive;
    ASSERT_TRUE(archive.Open(m_path)) << archive.Error();
    sqlite3* other = nullptr;
    // Read once, so that it uses the log.
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM alerts", nullptr, nullptr, nullptr), SQLITE_OK);
    // A truncating checkpoint needs the log free of readers, else it returns SQLITE_BUSY. No busy
    // timeout is set on this connection, so a read left open by the archive fails the check at
    // once and is not waited for. The file size then confirms that the log was really cut to
    // nothing.
    const auto logEmpties = [&](const char* after) {
        int logPages = -1;
        int copied = -1;
        EXPECT_EQ(sqlite3_wal_checkpoint_v2(other, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logPages, &copied), SQLITE_OK)
            << after << ": " << sqlite3_errmsg(other);
        EXPECT_EQ(fs::file_size(m_path + "-wal"), 0u) << after;
    };
    std::vector<ArchiveRow> rows;
    for (int i = 0; i < 4000; ++i)
        rows.push_back(Row("attack", std::string(300, 'x') + std::to_string(i), now - 400 * 86400 + i));
    ASSERT_TRUE(archive.WriteBatch(rows)) << archive.Error();
    logEmpties("a batch");
    // A single step, with old rows still left, so the log is checked in the middle of the work and
    // not after its end.
    ASSERT_TRUE(archive.TrimStep({.days = 365, .maxMegabytes = 0}, now));
    logEmpties("a step of the days limit");
    // Reuses the rows with the present time, which puts them out of reach of the days limit and
    // leaves them to the size cap.
    rows.resize(3000);
    for (ArchiveRow& row : rows)
        row.receivedUnix = now;
    ASSERT_TRUE(archive.WriteBatch(rows)) << archive.Error();
    while (archive.TrimStep({.days = 365, .maxMegabytes = 1}, now)) {
    }
    logEmpties("the size cap's steps, the index's and the vacuum's");
    ArchiveRow mark;
    // A row with a mark set is not stored as an alert but changes the seen state of others. All
    // three kinds go through WriteBatch so that the statement behind each has run before the log
    // is checked.
    for (const SeenMark how : {SeenMark::Row, SeenMark::Alike, SeenMark::All}) {
        mark.mark = how;
        ASSERT_TRUE(archive.WriteBatch({mark})) << archive.Error();
    }
    // The rows here were written as seen, so the number is zero in any case. The call matters
    // because it runs the counting statement.
    EXPECT_EQ(archive.UnseenCount(), 0);
    logEmpties("marks and a count");
    sqlite3_close(other);
}

// A 1 MB cap that holds fewer rows than a fixed step would delete: the oldest rows go only
// down to the cap, the newest stay, and the count of deleted rows adds up.
// Names that share a long beginning, are a beginning of each other, repeat, or hold bytes above
// ASCII page in the order of their whole text, ties by id, a page at a time either way.
TEST_F(ArchiveFixture, PagesByNameInTheOrderOfTheWholeText) {
    const std::string shared(40, 'W');
    // Ids run from 1 in this order. The 40-letter name with "a" stands at ids 2 and 9 to make a
    // tie, and the 32-letter one is a beginning of the longer names, so a comparison that looks at
    // a fixed beginning only would put them in the wrong order.
    const std::vector<std::string> names = {
        shared + "b", shared + "a", shared, shared.substr(0, 32), "Wurm.Gr\xC3\xB6\xC3\x9F",
        "Wurm.Gr",    "",           "Z",    shared + "a",         "W"};
    {
        Archive archive;
        ASSERT_TRUE(archive.Open(m_path)) << archive.Error();
        std::vector<ArchiveRow> rows;
        for (std::size_t i = 0; i < names.size(); ++i)
            rows.push_back(Row("attack", names[i], 1242259200 + static_cast<std::int64_t>(i)));
        ASSERT_TRUE(archive.WriteBatch(rows)) << archive.Error();
    }
    // Ids follow the order of writing; ties by id.
    std::vector<std::pair<std::string, std::int64_t>> expected;
    for (std::size_t i = 0; i < names.size(); ++i)
        expected.emplace_back(names[i], static_cast<std::int64_t>(i) + 1);
    // Pairs sort by name and then by id, and std::string compares bytes as unsigned. The ids come
    // out as 7, 10, 4, 3, 2, 9, 1, 6, 5, 8: the empty name first, "Wurm.Gr" before its longer form
    // with bytes above ASCII, and "Z" last.
    std::sort(expected.begin(), expected.end());
    ArchiveReader reader;
    ASSERT_TRUE(reader.Open(m_path)) << reader.Error();
    for (const bool descending : {false, true}) {
        for (const int pageRows : {1, 3}) {
            SCOPED_TRACE(std::to_string(pageRows) + (descending ? " descending" : " ascending"));
            std::vector<std::pair<std::string, std::int64_t>> walked;
            EXPECT_TRUE(reader.ForEach({}, {ArchiveColumn::Name, descending}, pageRows, [&](const ArchiveRow& row) {
                walked.emplace_back(row.name, row.id);
                return true;
            }));
            auto want = expected;
            // Turning the pairs round also turns the ids within a tie, so descending order must
            // give id 9 before id 2.
            if (descending) std::reverse(want.begin(), want.end());
            EXPECT_EQ(walked, want);
        }
    }
}

TEST_F(ArchiveFixture, SizeCapTrimsOnlyDownToTheCap) {
    const std::int64_t now = 1242259200;
    constexpr std::uintmax_t kCap = 1024 * 1024;
    // nameBytes is the filler after the row's number and also names the case's folder, so two
    // cases must not share a value. When batch equals rows, everything is written at once;
    // otherwise the cap is applied after each batch.
    struct Case {
        std::size_t nameBytes;
        int rows, batch;
        bool fits;  // the cap holds more than the rows that always stay
    } cases[] = {
        {200, 20000, 20000, true},  // one batch far over a cap that holds about 1,400 rows
        {100, 103627, 500, true},   // a long run of storm-sized batches
        {3000, 5000, 500, false},   // rows so large that the cap holds fewer than always stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nameBytes);
        const std::string path = m_dir + "/" + std::to_string(c.nameBytes) + "/alerts.sqlite3";
        std::int64_t trimmed = 0;
        {
            Archive archive;
            ASSERT_TRUE(archive.Open(path)) << archive.Error();
            std::vector<ArchiveRow> rows;
            for (int i = 0; i < c.rows; ++i) {
                rows.push_back(Row("attack", std::to_string(i) + std::string(c.nameBytes, 'x'), now + i));
                // Goes on collecting until the batch is full or the last row is reached. With
                // 103627 rows in batches of 500, that makes 207 full batches and a last one of
                // 127, which would be lost without the second condition.
                if (static_cast<int>(rows.size()) < c.batch && i + 1 < c.rows) continue;
                ASSERT_TRUE(archive.WriteBatch(rows));
                rows.clear();
                while (archive.TrimStep({.days = 0, .maxMegabytes = 1}, now)) {
                }
            }
            // The count belongs to the open Archive, so it has to be read before the block ends.
            trimmed = archive.RowsTrimmed();
        }
        const std::vector<ArchiveRow> left = AllRows(path);
        ASSERT_GE(left.size(), static_cast<std::size_t>(Archive::kKeptRows));
        EXPECT_EQ(left.back().name, std::to_string(c.rows - 1) + std::string(c.nameBytes, 'x'));
        // Rows trimmed and rows left must add up to the rows written, so a step that miscounts, or
        // deletes more than it reports, shows here.
        EXPECT_EQ(trimmed + static_cast<std::int64_t>(left.size()), c.rows);
        if (c.fits) {
            // Checks the cap from both sides: at most 64 KB over it, and at least three quarters
            // of it still in use, so a step that deletes too much fails as well.
            EXPECT_LE(fs::file_size(path), kCap + 64 * 1024);
            EXPECT_GE(fs::file_size(path), kCap * 3 / 4);
        } else {
            // The kept rows win over the cap: exactly that many stay, and the file size is not
            // checked because it may be larger than the cap.
            EXPECT_EQ(left.size(), static_cast<std::size_t>(Archive::kKeptRows));
        }
    }
}

// The writer drains its queue on destruction, whatever is pending, in one row per alert.
TEST_F(ArchiveFixture, WriterLosesNothingQueuedBeforeItEnds) {
    {
        // Pushed while the thread still opens the database, most of it.
        ArchiveWriter writer(m_path, {}, [] { return std::int64_t{1242259200}; });
        // The names number the rows 0 to 4999 across all batches, and the time grows with the
        // batch. Read back by time and then id, row i must bear the name i, which shows a lost,
        // doubled or reordered row.
        for (int batch = 0; batch < 50; ++batch) {
            std::vector<ArchiveRow> rows;
            for (int i = 0; i < 100; ++i)
                rows.push_back(Row("attack", std::to_string(batch * 100 + i), 1242259200 + batch));
            writer.Push(std::move(rows));
        }
        EXPECT_EQ(writer.TakeFailure(), "");
    }
    // The block above has ended, so the writer's destructor has emptied the queue before this
    // read.
    const std::vector<ArchiveRow> rows = AllRows(m_path);
    ASSERT_EQ(rows.size(), 5000u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(rows[i].name, std::to_string(i));
}

// A database that cannot be opened or written is said once, and pushing on costs nothing.
TEST_F(ArchiveFixture, WriterSaysAFailureOnce) {
    // A file where the state folder should be stops even root.
    std::ofstream(m_dir + "/state") << "not a folder";
    // Declared before the writer, which keeps a reference to it in its callback; locals are
    // destroyed in reverse order, so the list outlives the writer.
    std::vector<ArchiveOpening> told;
    ArchiveWriter writer(
        m_path, {}, [] { return std::int64_t{0}; }, {},
        [&told](const ArchiveOpening& opening) { told.push_back(opening); });
    writer.Push({Row("attack", "queued while it opens", 1)});
    // After Flush the opening has been tried and reported, so the checks below do not race with
    // the writer's thread.
    writer.Flush();
    EXPECT_FALSE(writer.Opened());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told[0].opened);
    EXPECT_NE(told[0].error, "");
    // Taking the failure also clears it. The later push finds the archive still closed, yet the
    // next TakeFailure is empty and the callback is not called again.
    EXPECT_EQ(writer.TakeFailure(), told[0].error);
    writer.Push({Row("attack", "x", 1)});
    writer.Flush();
    EXPECT_EQ(writer.TakeFailure(), "");
    EXPECT_EQ(told.size(), 1u);
}

// Each tagged row's id comes back once, the id the archive holds it under; a folded repeat
// and an untagged row tell nothing, and rows an archive that cannot be opened lost tell 0.
TEST_F(ArchiveFixture, WriterTellsTheIdOfEachTaggedRowOnce) {
    const auto tagged = [](std::string name, std::uint64_t tag) {
        ArchiveRow row = Row("attack", std::move(name), 1242259200);
        row.tag = tag;
        return row;
    };
    ArchiveRow fold;
    fold.foldIntoPrevious = true;
    ArchiveRowIds told;
    std::mutex toldMutex;
    // The lock covers the case that ids are told from the writer's thread. The comparisons read
    // the list without it, but only after the block has ended and the writer is gone.
    const auto written = [&](const ArchiveRowIds& ids) {
        const std::lock_guard lock(toldMutex);
        told.insert(told.end(), ids.begin(), ids.end());
    };
    {
        ArchiveWriter writer(
            m_path, {}, [] { return std::int64_t{1242259200}; }, {}, nullptr, written);
        // Four entries make three rows, since the fold only raises the count of "a". With "c" from
        // the next push the archive holds four rows, and "untagged" lies between "a" and "b".
        writer.Push({tagged("a", 7), fold, Row("attack", "untagged", 1242259200), tagged("b", 8)});
        writer.Push({tagged("c", 9)});
        writer.Flush();
    }
    std::vector<std::pair<std::string, std::int64_t>> byName;
    for (const ArchiveRow& row : AllRows(m_path))
        byName.emplace_back(row.name, row.id);
    ASSERT_EQ(byName.size(), 4u);
    // The rows share one time, so they read back in id order: index 0 is "a", 2 is "b" and 3 is
    // "c". Index 1, the untagged row, must be missing from what was told.
    EXPECT_EQ(told, (ArchiveRowIds{{7, byName[0].second}, {8, byName[2].second}, {9, byName[3].second}}));
    EXPECT_EQ(byName[0].first, "a");

    told.clear();
    std::ofstream(m_dir + "/lost") << "not a folder";
    {
        ArchiveWriter writer(
            m_dir + "/lost/alerts.sqlite3", {}, [] { return std::int64_t{0}; }, {}, nullptr, written);
        writer.Push({tagged("queued while it opens", 1)});
        writer.Flush();
        // Pushed when the opening is already known to have failed. It takes another path than the
        // row queued before, but its tag must be answered with 0 too, or whoever waits for it
        // would never hear.
        writer.Push({tagged("after it failed", 2)});
    }
    EXPECT_EQ(told, (ArchiveRowIds{{1, 0}, {2, 0}}));
}

// The thread reads the day's stored counts before it writes the first row, so rows pushed
// at once are not in them: the caller counts those itself.
TEST_F(ArchiveFixture, WriterCountsTheStoredDayBeforeItsFirstRow) {
    // It is 27708 seconds after midnight, so the row 30000 seconds earlier falls on the day
    // before, at 23:21:48.
    constexpr std::int64_t kNow = 1242286908;  // 2009-05-14 07:41:48 local (the fake clock's zone)
    {
        Archive archive;
        ASSERT_TRUE(archive.Open(m_path)) << archive.Error();
        ArchiveRow folded = Row("virus", "folded", kNow - 600);
        folded.count = 3;
        ASSERT_TRUE(archive.WriteBatch({Row("attack", "a", kNow - 700), folded, Row("block", "b", kNow - 500),
                                        Row("message", "m", kNow - 400), Row("attack", "yesterday", kNow - 30000),
                                        Row("attack", "last week", kNow - 7 * 86400)}));
    }
    // Checks the test's own data: if this row did not fall on the day before, the counts below
    // would prove nothing about the day's limit.
    ASSERT_EQ(Row("attack", "", kNow - 30000).received.substr(0, 10), "2009-05-13");
    std::vector<ArchiveOpening> told;
    {
        // The row named "yesterday" is later than the second value given, kNow - 86400, so it is
        // the date that has to keep it out of the day's counts.
        ArchiveWriter writer(
            m_path, {}, [] { return kNow; }, {"2009-05-14", kNow - 86400},
            [&told](const ArchiveOpening& opening) { told.push_back(opening); });
        for (int i = 0; i < 20; ++i)
            writer.Push({Row("attack", "new " + std::to_string(i), kNow + i), Row("block", "new", kNow + i)});
        writer.Flush();
        EXPECT_TRUE(writer.Opened());
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].opened);
    EXPECT_EQ(told[0].stored.date, "2009-05-14");
    // One attack and a virus row with a count of 3; viruses count as attacks, and the sum is of
    // alerts, not rows. Had any of the 20 attacks pushed at once been read as well, the number
    // would be higher.
    EXPECT_EQ(told[0].stored.attacks, 4);
    EXPECT_EQ(told[0].stored.blocks, 1);
    // The 6 rows stored beforehand and 20 pushes of two rows each.
    EXPECT_EQ(AllRows(m_path).size(), 46u);
}

// The writer tells when the newest alert the archive holds was shown: rows that were not shown
// (messages, unblocks, withheld alerts, rows held during a block) are passed over.
TEST_F(ArchiveFixture, WriterTellsTheLastShownAlert) {
    constexpr std::int64_t kNow = 1242286908;
    const auto withheld = [](ArchiveRow row) {
        row.withheld = true;
        return row;
    };
    const auto duringBlock = [](ArchiveRow row) {
        row.duringBlock = true;
        return row;
    };
    // last is the time expected in the opening report, and 0 stands for no shown alert. In the
    // third case three newer rows are passed over and the block at kNow - 500 wins. The virus from
    // a week ago must be found although it lies far before the day whose counts are asked for.
    struct Case {
        const char* what;
        std::vector<ArchiveRow> rows;
        std::int64_t last;
    } cases[] = {
        {"an empty archive", {}, 0},
        {"only messages and unblocks", {Row("message", "m", kNow - 100), Row("unblock", "u", kNow - 50)}, 0},
        {"the newest shown row of any alert kind",
         {Row("attack", "a", kNow - 9000), Row("block", "b", kNow - 500), Row("message", "m", kNow - 400),
          withheld(Row("attack", "w", kNow - 300)), duringBlock(Row("virus", "d", kNow - 200))},
         kNow - 500},
        {"a virus from a week ago", {Row("virus", "v", kNow - 7 * 86400)}, kNow - 7 * 86400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log and shared-memory files go with the database, since a log left over from the
        // last case does not belong to the new file. Removing a file that is not there is no
        // error.
        for (const char* end : {"", "-wal", "-shm"})
            std::filesystem::remove(m_path + end);
        {
            Archive archive;
            ASSERT_TRUE(archive.Open(m_path)) << archive.Error();
            if (!c.rows.empty()) {
                ASSERT_TRUE(archive.WriteBatch(c.rows));
            }
        }
        std::vector<ArchiveOpening> told;
        {
            ArchiveWriter writer(
                m_path, {}, [] { return kNow; }, {"2009-05-14", kNow - 86400},
                [&told](const ArchiveOpening& opening) { told.push_back(opening); });
            writer.Flush();
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].lastAlertUnix, c.last);
    }
}

// Unseen rows become seen by the mark that names them: the row of an id, the newest alike
// unseen row (a click on its notice), or all; the writer tells the count after each change
// and at its opening.
TEST_F(ArchiveFixture, SeenMarksNameTheirRowsAndTheWriterCountsWhatIsLeft) {
    constexpr std::int64_t kNow = 1242286908;
    // Rows are seen unless told otherwise, so the tests have to clear the flag. The source is a
    // parameter because the alike mark compares it.
    const auto unseen = [](ArchiveRow row, std::string source = "203.0.113.5:4444") {
        row.seen = false;
        row.source = std::move(source);
        return row;
    };
    // Makes a request and not an alert: for a row mark the id counts, and for an alike mark the
    // fields of the given row, which are matched with the stored ones.
    const auto mark = [](SeenMark how, std::int64_t id = 0, ArchiveRow alike = {}) {
        alike.mark = how;
        alike.id = id;
        return alike;
    };
    const ArchiveRow slammer = unseen(Row("attack", "Slammer", kNow - 30));
    // Without a mark, rows 1 to 3 are unseen. An alike mark takes one row, the newest that is
    // still unseen, so the first mark for Slammer takes row 2 and the second row 1. A mark that
    // finds nothing leaves the 3 as it was.
    struct Case {
        const char* what;
        std::vector<ArchiveRow> marks;
        std::int64_t unseenLeft;
        std::vector<std::int64_t> seenIds;  // of rows 1 (Slammer), 2 (Slammer again), 3 (Nimda), 4 (seen block)
    } cases[] = {
        {"no mark", {}, 3, {4}},
        {"the row of an id", {mark(SeenMark::Row, 3)}, 2, {3, 4}},
        {"an id of a seen row changes nothing", {mark(SeenMark::Row, 4)}, 3, {4}},
        {"alike: the newest of two", {mark(SeenMark::Alike, 0, slammer)}, 2, {2, 4}},
        {"alike twice: both", {mark(SeenMark::Alike, 0, slammer), mark(SeenMark::Alike, 0, slammer)}, 1, {1, 2, 4}},
        {"alike from another source: none",
         {mark(SeenMark::Alike, 0, unseen(Row("attack", "Slammer", kNow - 30), "x"))},
         3,
         {4}},
        {"all", {mark(SeenMark::All)}, 0, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* end : {"", "-wal", "-shm"})
            std::filesystem::remove(m_path + end);
        std::vector<std::int64_t> told;
        // Starts at a value no count can have, so a callback that never comes is not mistaken for
        // an empty archive.
        std::int64_t atOpening = -1;
        {
            ArchiveWriter writer(
                m_path, {}, [] { return kNow; }, {},
                [&atOpening](const ArchiveOpening& opening) { atOpening = opening.unseen; }, nullptr,
                [&told](std::int64_t count) { told.push_back(count); });
            writer.Push({slammer, slammer, unseen(Row("attack", "Nimda", kNow - 20)), Row("block", "b", kNow - 10)});
            // Queued behind the rows it speaks of. The writer keeps the order, so the rows have
            // their ids 1 to 4 before a mark looks for them.
            writer.Push(c.marks);
            writer.Flush();
        }
        EXPECT_EQ(atOpening, 0);
        ASSERT_FALSE(told.empty());
        // Only the last count is compared; how many were told on the way depends on how the writer
        // splits its queue.
        EXPECT_EQ(told.back(), c.unseenLeft);
        std::vector<std::int64_t> seen;
        for (const ArchiveRow& row : AllRows(m_path))
            if (row.seen) seen.push_back(row.id);
        EXPECT_EQ(seen, c.seenIds);
        // A second writer on the same file has to read the count from the stored rows. It
        // overwrites the atOpening of the first one, and it ends with this round of the loop,
        // before the next case removes the files.
        ArchiveWriter reopened(
            m_path, {}, [] { return kNow; }, {},
            [&atOpening](const ArchiveOpening& opening) { atOpening = opening.unseen; });
        reopened.Flush();
        EXPECT_EQ(atOpening, c.unseenLeft) << "the marks last";
    }
}

// What the archive held is added to what the feed counted since the start, by day.
TEST(ArchiveFeedToday, StoredCountsAddToTheSameDayOnly) {
    // The later day wins. Counts of the same day add up, 1 + 7 attacks and 1 + 2 blocks, while
    // counts of an earlier day are dropped, whichever side they came from.
    struct Case {
        const char* what;
        ArchiveFeed::Today counted;  // by the feed before the stored counts came
        ArchiveFeed::Today stored;
        ArchiveFeed::Today sum;
    } cases[] = {
        {"nothing counted yet", {}, {"2009-05-14", 7, 2}, {"2009-05-14", 7, 2}},
        {"the same day adds up", {"2009-05-14", 1, 1}, {"2009-05-14", 7, 2}, {"2009-05-14", 8, 3}},
        {"counted after midnight: the stored day is over",
         {"2009-05-15", 1, 0},
         {"2009-05-14", 7, 2},
         {"2009-05-15", 1, 0}},
        {"counted before a midnight the store saw", {"2009-05-13", 1, 0}, {"2009-05-14", 7, 2}, {"2009-05-14", 7, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeClock clock;
        ArchiveFeed feed(clock);
        // Stored counts on an empty feed are taken whole (the first case), which stands for
        // what the feed counted.
        if (!c.counted.date.empty()) feed.AddStored(c.counted);
        feed.AddStored(c.stored);
        // The last two characters of the date give the day to ask for, "15" for 2009-05-15. The
        // counts are read at noon of the expected day, well away from midnight on either side.
        const int day = std::stoi(c.sum.date.substr(8));
        const ArchiveFeed::Today sum = feed.TodayCounts(clock.FromLocal({2009, 5, day, 12, 0, 0}));
        EXPECT_EQ(sum.date, c.sum.date);
        EXPECT_EQ(sum.attacks, c.sum.attacks);
        EXPECT_EQ(sum.blocks, c.sum.blocks);
    }
}

}  // namespace
}  // namespace torvane
