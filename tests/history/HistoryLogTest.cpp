#include <gtest/gtest.h>

#include "fakes/FakeFiles.h"
#include "history/HistoryLog.h"
#include "platform/posix/Files.h"
#include "platform/posix/PosixFiles.h"
#include "settings/TempDir.h"

using namespace torvane;
using torvane::test::TempDir;

namespace {

AlertRecord Numbered(int n) {
    AlertRecord r;
    r.systemTime = "2009-05-14 07:41:48";
    r.routerTime = "May 14 07:41:48";
    r.sid = std::to_string(n);
    r.attackType = "Worm";
    r.name = "Nimda";
    r.severity = "H";
    r.source = "1.2.3.4:80";
    r.destination = "5.6.7.8:9";
    r.action = "Block";
    return r;
}

std::string FileOf(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i)
        text += HistoryLine(Numbered(i)) + "\r\n";
    return text;
}

class HistoryTest : public ::testing::Test {
protected:
    std::string File() const { return ReadSmallFile(log.Path()).value_or("<none>"); }

    TempDir dir;
    int warnings = 0;
    PosixFiles files;
    HistoryLog log{files, dir.Path() + "/data/torvane-alert/Nimbrel_HistoryLog.txt", [this] { ++warnings; }};
};

TEST_F(HistoryTest, LineHoldsNineFieldsJoinedByBracketPairs) {
    AlertRecord r = Numbered(7);
    r.severity.clear();
    EXPECT_EQ(HistoryLine(r), "2009-05-14 07:41:48][May 14 07:41:48][7][Worm][Nimda][][1.2.3.4:80][5.6.7.8:9][Block");
    EXPECT_EQ(SplitHistoryLine("a][][b][c][d"), (std::vector<std::string>{"a", "", "b", "c", "d"}));
    EXPECT_EQ(SplitHistoryLine("]["), (std::vector<std::string>{"", ""}));
}

TEST_F(HistoryTest, FirstAppendCreatesTheFileInItsDirectory) {
    log.LoadHistory();
    EXPECT_EQ(log.m_nHistoryCount, 0);
    log.AppendHistory(Numbered(1));
    EXPECT_EQ(log.m_nHistoryCount, 1);
    EXPECT_EQ(File(), FileOf(1, 1));
}

TEST_F(HistoryTest, HundredthAppendsAndHundredFirstRewritesWithTheLast100) {
    for (int i = 1; i <= 100; ++i)
        log.AppendHistory(Numbered(i));
    EXPECT_EQ(File(), FileOf(1, 100));
    log.AppendHistory(Numbered(101));
    EXPECT_EQ(log.m_nHistoryCount, 100);
    EXPECT_EQ(File(), FileOf(2, 101));
    EXPECT_EQ(log.m_history[0], HistoryLine(Numbered(2)));
    EXPECT_EQ(log.m_history[99], HistoryLine(Numbered(101)));
    log.AppendHistory(Numbered(102));
    EXPECT_EQ(File(), FileOf(3, 102));
    EXPECT_EQ(warnings, 0);
}

TEST_F(HistoryTest, LoadKeepsTheFirst100LinesOfALongerFile) {
    ASSERT_TRUE(WriteFileAtomically(log.Path(), FileOf(1, 150)));
    log.LoadHistory();
    EXPECT_EQ(log.m_nHistoryCount, 100);
    EXPECT_EQ(log.m_history[99], HistoryLine(Numbered(100)));
    log.AppendHistory(Numbered(151));
    EXPECT_EQ(File(), FileOf(2, 100) + FileOf(151, 151));
}

TEST_F(HistoryTest, LoadTakesHandMadeFilesSensibly) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty file", "", {}},
        {"last line without CR LF", "a][b\r\nc][d", {"a][b", "c][d"}},
        {"blank lines are no records", "a\r\n\r\n\r\nb\r\n", {"a", "b"}},
        {"a lone CR or LF stays in the line", "a\rb\nc\r\n", {"a\rb\nc"}},
        {"line over 999 bytes kept whole", std::string(1500, 'x') + "\r\n", {std::string(1500, 'x')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileAtomically(log.Path(), c.text));
        log.LoadHistory();
        ASSERT_EQ(log.m_nHistoryCount, static_cast<int>(c.lines.size()));
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(log.m_history[i], c.lines[i]);
    }
}

TEST_F(HistoryTest, FieldHoldingBracketsIsWrittenUnchanged) {
    AlertRecord r = Numbered(1);
    r.name = "Evil][Name";
    log.AppendHistory(r);
    EXPECT_EQ(File(), HistoryLine(r) + "\r\n");
    EXPECT_EQ(SplitHistoryLine(log.m_history[0]).size(), 10u);
}

TEST_F(HistoryTest, FailedAppendKeepsTheListAndWarnsOncePerRun) {
    ASSERT_TRUE(WriteFileAtomically(dir.Path() + "/blocker", "a file where the directory should be"));
    HistoryLog blocked(files, dir.Path() + "/blocker/torvane-alert/Nimbrel_HistoryLog.txt", [this] { ++warnings; });
    blocked.AppendHistory(Numbered(1));
    blocked.AppendHistory(Numbered(2));
    EXPECT_EQ(blocked.m_nHistoryCount, 2);
    EXPECT_EQ(warnings, 1);
}

TEST(HistoryFiles, WriteRefusedLaterKeepsTheFileAsItWasAndWarnsOnce) {
    struct Case {
        const char* name;
        int before;          // records already in the file
        int failWritesFrom;  // the first write the file system refuses
    } cases[] = {
        {"append refused after one succeeded", 0, 2},
        {"rewrite of a full history refused", 100, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        torvane::test::FakeFiles files;
        files.files["/h.txt"] = FileOf(1, c.before);
        int warnings = 0;
        HistoryLog log(files, "/h.txt", [&warnings] { ++warnings; });
        log.LoadHistory();
        files.failWritesFrom = c.failWritesFrom;
        const std::string kept = c.before == 0 ? FileOf(1, 1) : FileOf(1, c.before);
        for (int i = 1; i <= 3; ++i)
            log.AppendHistory(Numbered(c.before + i));
        EXPECT_EQ(warnings, 1);
        EXPECT_EQ(log.m_nHistoryCount, std::min(c.before + 3, kHistoryLines));
        EXPECT_EQ(log.m_history[static_cast<std::size_t>(log.m_nHistoryCount - 1)],
                  HistoryLine(Numbered(c.before + 3)));
        EXPECT_EQ(files.files["/h.txt"], kept);
    }
}

TEST(HistoryFiles, GiantLineIsCutAndTheLinesBehindItAreStillRead) {
    torvane::test::FakeFiles files;
    files.files["/h.txt"] = std::string(200 * 1024, 'x') + "\r\n" + FileOf(1, 2);
    HistoryLog log(files, "/h.txt", nullptr);
    log.LoadHistory();
    ASSERT_EQ(log.m_nHistoryCount, 3);
    EXPECT_EQ(log.m_history[0].size(), 64u * 1024);
    EXPECT_EQ(log.m_history[2], HistoryLine(Numbered(2)));
}

TEST_F(HistoryTest, CrashBetweenWritingAndRenamingLeavesTheOldFile) {
    for (int i = 1; i <= 100; ++i)
        log.AppendHistory(Numbered(i));
    // What a crash leaves behind: a half-written temporary file next to the intact old one.
    ASSERT_TRUE(WriteFileAtomically(log.Path() + ".XXXXXX-crashed", "half a li"));
    HistoryLog restarted(files, log.Path(), nullptr);
    restarted.LoadHistory();
    EXPECT_EQ(restarted.m_nHistoryCount, 100);
    EXPECT_EQ(restarted.m_history[0], HistoryLine(Numbered(1)));
    // And the rewrite itself never truncates the file in place: a reader holding the old file
    // keeps its full content.
    FILE* old = std::fopen(log.Path().c_str(), "rb");
    ASSERT_NE(old, nullptr);
    log.AppendHistory(Numbered(101));
    std::string seen;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, old)) > 0)
        seen.append(buffer, n);
    std::fclose(old);
    EXPECT_EQ(seen, FileOf(1, 100));
    EXPECT_EQ(File(), FileOf(2, 101));
}

}  // namespace
