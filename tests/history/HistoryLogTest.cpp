// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>

#include "fakes/FailingFileStore.h"
#include "fakes/GatedFileStore.h"
#include "history/HistoryLog.h"
#include "platform/posix/Files.h"
#include "settings/TempDir.h"

using namespace torvane;
using torvane::test::TempDir;

namespace torvane {
// Failures show an entry as its line.
void PrintTo(const HistoryEntry& entry, std::ostream* out) {
    *out << HistoryLine(entry);
}
}  // namespace torvane

namespace {

// Only the SID differs between records, so a line's number shows which alert it came from. With a
// one-digit SID the joined line is 85 bytes long, or 87 with its CR LF.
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

// Builds the exact bytes expected in the file for alerts from `from` to `to`, both included. Each
// line ends in CR LF, the last one too. Ranges can be joined to describe a gap, as in FileOf(1, 5)
// + FileOf(9, 9).
std::string FileOf(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i)
        text += HistoryLine(Numbered(i)) + "\r\n";
    return text;
}

// The entries of hand-made lines, as the list shows them.
std::vector<HistoryEntry> Read(const std::vector<std::string>& lines) {
    std::vector<HistoryEntry> entries;
    for (const std::string& line : lines)
        entries.push_back(ReadHistoryLine(line));
    return entries;
}

HistoryEntry EntryOf(int n) {
    return HistoryEntryOf(Numbered(n));
}

class HistoryTest : public ::testing::Test {
protected:
    // The file once the writer thread has written every accepted line.
    std::string File() {
        log.Flush();
        return ReadSmallFile(log.Path()).value_or("<none>");
    }

    static std::vector<HistoryEntry> List(const HistoryLog& h) { return {h.Entries().begin(), h.Entries().end()}; }

    // Members are built from top to bottom and destroyed in reverse. The log takes its path from
    // dir, writes through files and counts into the two integers, so it has to stay the last
    // member.
    TempDir dir;
    int warnings = 0;
    int readWarnings = 0;
    // The fault settings are plain members that a test changes between calls. The numeric ones,
    // appendOnly and failReadsFrom, use -1 for "no fault".
    test::FailingFileStore files;
    HistoryLog log{dir.Path() + "/data/torvane-alert/Nimbrel_HistoryLog.txt", [this] { ++warnings; },
                   [this] { ++readWarnings; }, files};
};

TEST_F(HistoryTest, LineHoldsNineFieldsJoinedByBracketPairs) {
    AlertRecord r = Numbered(7);
    r.severity.clear();
    EXPECT_EQ(HistoryLine(r), "2009-05-14 07:41:48][May 14 07:41:48][7][Worm][Nimda][][1.2.3.4:80][5.6.7.8:9][Block");
    EXPECT_EQ(ReadHistoryLine(HistoryLine(r)), HistoryEntryOf(r));
    // Hand-edited lines: fields a line lacks are empty, pieces beyond the ninth are not listed.
    EXPECT_EQ(ReadHistoryLine("a][][b][c][d"), (HistoryEntry{"a", "", "b", "c", "d", "", "", "", ""}));
    EXPECT_EQ(ReadHistoryLine("]["), HistoryEntry{});
    EXPECT_EQ(ReadHistoryLine("1][2][3][4][5][6][7][8][9][10][11"),
              (HistoryEntry{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
}

TEST_F(HistoryTest, FirstAppendCreatesTheFileInItsDirectory) {
    log.LoadHistory();
    EXPECT_TRUE(log.Entries().empty());
    log.AppendHistory(Numbered(1));
    EXPECT_EQ(List(log), std::vector{EntryOf(1)});
    EXPECT_EQ(File(), FileOf(1, 1));
}

TEST_F(HistoryTest, HundredthAppendsAndHundredFirstRewritesWithTheLast100) {
    for (int i = 1; i <= 100; ++i)
        log.AppendHistory(Numbered(i));
    EXPECT_EQ(File(), FileOf(1, 100));
    log.AppendHistory(Numbered(101));
    EXPECT_EQ(log.Entries().size(), 100u);
    EXPECT_EQ(File(), FileOf(2, 101));
    EXPECT_EQ(log.Entries().front(), EntryOf(2));
    EXPECT_EQ(log.Entries().back(), EntryOf(101));
    log.AppendHistory(Numbered(102));
    EXPECT_EQ(File(), FileOf(3, 102));
    EXPECT_EQ(warnings, 0);
}

TEST_F(HistoryTest, LoadKeepsTheFirst100LinesOfALongerFile) {
    ASSERT_TRUE(WriteFileAtomically(log.Path(), FileOf(1, 150)));
    log.LoadHistory();
    EXPECT_EQ(log.Entries().size(), 100u);
    EXPECT_EQ(log.Entries().back(), EntryOf(100));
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
        {"CR, LF and CR LF each end a line", "a\rb\nc\r\n", {"a", "b", "c"}},
        {"line over 999 bytes kept whole", std::string(1500, 'x') + "\r\n", {std::string(1500, 'x')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileAtomically(log.Path(), c.text));
        log.LoadHistory();
        EXPECT_EQ(List(log), Read(c.lines));
    }
}

// Files the program did not write itself, or wrote before a crash or a full disk: the load
// takes what is a line, and the next append never runs into a line left open.
TEST_F(HistoryTest, HistoryFileKinds) {
    const std::string one = HistoryLine(Numbered(1)), two = HistoryLine(Numbered(2));
    const std::string added = HistoryLine(Numbered(9));
    enum Kind { Text, Sparse2GiB, DevZero, DevFull, Fifo, Directory };
    struct Case {
        const char* name;
        Kind kind;
        std::string text;
        long long failReadsFrom;
        std::vector<std::string> lines;
        int readWarnings;
        const char* fileAfterAppend;  // nullptr: the appended line is not checked in the file
    } cases[] = {
        {"last line without CR LF", Text, one + "\r\n" + two, -1, {one, two}, 0, "\r\n"},
        {"LF only", Text, one + "\n" + two + "\n", -1, {one, two}, 0, ""},
        {"CR only", Text, one + "\r" + two + "\r", -1, {one, two}, 0, "\r\n"},
        {"append cut short by a full disk", Text, one + "\r\n2009-05-14 07:4", -1, {one, "2009-05-14 07:4"}, 0, "\r\n"},
        {"2 GiB without a line end: replaced at the first append", Sparse2GiB, "", -1, {}, 0, ""},
        {"link to /dev/zero", DevZero, "", -1, {}, 1, nullptr},
        {"link to /dev/full", DevFull, "", -1, {}, 1, nullptr},
        {"a FIFO", Fifo, "", -1, {}, 1, nullptr},
        {"a directory", Directory, "", -1, {}, 1, nullptr},
        {"read error in the second line",
         Text,
         one + "\r\n" + two + "\r\n" + one + "\r\n",
         static_cast<long long>(one.size() + 2 + 5),
         {one},
         1,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::system(("rm -rf '" + DirectoryOf(log.Path()) + "'").c_str());
        ASSERT_TRUE(MakeDirectories(DirectoryOf(log.Path())));
        switch (c.kind) {
            case Text:
                ASSERT_TRUE(WriteFileAtomically(log.Path(), c.text));
                break;
            case Sparse2GiB:
                ASSERT_TRUE(WriteFileAtomically(log.Path(), ""));
                ASSERT_EQ(::truncate(log.Path().c_str(), 2LL << 30), 0);
                break;
            case DevZero:
            case DevFull:
                ASSERT_EQ(::symlink(c.kind == DevZero ? "/dev/zero" : "/dev/full", log.Path().c_str()), 0);
                break;
            case Fifo:
                ASSERT_EQ(::mkfifo(log.Path().c_str(), 0600), 0);
                break;
            case Directory:
                ASSERT_TRUE(MakeDirectories(log.Path()));
                break;
        }
        files.failReadsFrom = c.failReadsFrom;
        files.bytesRead = 0;
        readWarnings = 0;
        log.LoadHistory();
        EXPECT_EQ(List(log), Read(c.lines));
        EXPECT_EQ(readWarnings, c.readWarnings);
        EXPECT_LE(files.bytesRead, static_cast<long long>(kHistoryLoadMax)) << "the loader reads a bounded amount";

        files.failReadsFrom = -1;
        log.AppendHistory(Numbered(9));
        log.Flush();
        EXPECT_EQ(log.Entries().back(), EntryOf(9));
        if (c.fileAfterAppend != nullptr) {
            EXPECT_EQ(File(), c.text + c.fileAfterAppend + added + "\r\n");
            HistoryLog again(log.Path(), nullptr, nullptr, files);
            again.LoadHistory();
            EXPECT_EQ(List(again), List(log)) << "after a restart every alert is there, none merged";
        }
    }
}

TEST_F(HistoryTest, FailedAppendIsTakenBackSoTheNextLineStaysWhole) {
    log.AppendHistory(Numbered(1));
    log.Flush();
    struct Case {
        const char* name;
        long long appendOnly;
        bool failTruncate;
        std::string fileAfterFailure;
    } cases[] = {
        {"nothing written", 0, false, FileOf(1, 1)},
        {"half a line written, then the disk is full", 20, false, FileOf(1, 1)},
        {"half a line that cannot be taken back", 20, true,
         FileOf(1, 1) + (HistoryLine(Numbered(2)) + "\r\n").substr(0, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileAtomically(log.Path(), FileOf(1, 1)));
        log.LoadHistory();
        files.appendOnly = c.appendOnly;
        files.failTruncate = c.failTruncate;
        log.AppendHistory(Numbered(2));
        EXPECT_EQ(File(), c.fileAfterFailure);
        files.appendOnly = -1;
        files.failTruncate = false;
        log.AppendHistory(Numbered(3));
        log.Flush();
        HistoryLog restarted(log.Path(), nullptr, nullptr, files);
        restarted.LoadHistory();
        ASSERT_GE(restarted.Entries().size(), 2u);
        EXPECT_EQ(restarted.Entries().front(), EntryOf(1));
        EXPECT_EQ(restarted.Entries().back(), EntryOf(3)) << "the next alert is a line of its own";
    }
    EXPECT_EQ(warnings, 1) << "warned once per run";
}

TEST_F(HistoryTest, LoadRemovesTemporaryFilesOfInterruptedRewrites) {
    const std::string d = DirectoryOf(log.Path());
    ASSERT_TRUE(WriteFileAtomically(log.Path(), FileOf(1, 2)));
    const std::string stale = log.Path() + ".tmp-a1B2c3", notOurs = log.Path() + ".tmp-abc",
                      other = d + "/settings.ini.tmp-a1B2c3", linked = log.Path() + ".tmp-zzzzzz";
    for (const auto& p : {stale, notOurs, other})
        ASSERT_TRUE(WriteFileAtomically(p, "half"));
    ASSERT_EQ(::symlink(other.c_str(), linked.c_str()), 0);
    log.LoadHistory();
    EXPECT_FALSE(FileExists(stale));
    EXPECT_TRUE(FileExists(notOurs));
    EXPECT_TRUE(FileExists(other));
    EXPECT_TRUE(FileExists(linked)) << "a link is never followed or removed";
    EXPECT_EQ(log.Entries().size(), 2u);

    // The rewrite's own temporary file has that name and is gone once the rewrite is done.
    for (int i = 3; i <= 101; ++i)
        log.AppendHistory(Numbered(i));
    EXPECT_EQ(File(), FileOf(2, 101));
    std::system(("LC_ALL=C ls '" + d + "' > '" + dir.Path() + "/listing'").c_str());
    std::ifstream listing(dir.Path() + "/listing");
    std::string name, names;
    while (listing >> name)
        names += name + " ";
    EXPECT_EQ(names,
              "Nimbrel_HistoryLog.txt Nimbrel_HistoryLog.txt.tmp-abc Nimbrel_HistoryLog.txt.tmp-zzzzzz "
              "settings.ini.tmp-a1B2c3 ");
}

TEST_F(HistoryTest, NoFieldHoldsTheSeparator) {
    struct Case {
        std::string AlertRecord::*field;
        const char* text;
        const char* written;
    } cases[] = {
        {&AlertRecord::routerTime, "May 14][07:41", "May 14] [07:41"},
        {&AlertRecord::sid, "1][H][6.6.6.6:1][7.7.7.7:2][Pass", "1] [H] [6.6.6.6:1] [7.7.7.7:2] [Pass"},
        {&AlertRecord::attackType, "][][", "] [] ["},
        {&AlertRecord::name, "Evil][Name", "Evil] [Name"},
        // Brackets that do not meet stay as they came, at either end too.
        {&AlertRecord::name, "[Evil]] [[x]", "[Evil]] [[x]"},
        {&AlertRecord::action, "]", "]"},
    };
    int n = 0;
    std::string lines;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AlertRecord r = Numbered(++n);
        r.*c.field = c.text;
        log.AppendHistory(r);
        const HistoryEntry& listed = log.Entries().back();
        EXPECT_TRUE(std::any_of(kHistoryFields.begin(), kHistoryFields.end(),
                                [&](auto field) { return listed.*field == c.written; }));
        EXPECT_EQ(listed.action, c.field == &AlertRecord::action ? std::string("]") : "Block");
        lines += HistoryLine(r) + "\r\n";
    }
    EXPECT_EQ(File(), lines);
    // After a restart the list shows every field as it did: each line reads back into its nine.
    HistoryLog again(log.Path(), nullptr, nullptr, files);
    again.LoadHistory();
    EXPECT_EQ(List(again), List(log));
}

TEST_F(HistoryTest, FailedAppendKeepsTheListAndWarnsOncePerRun) {
    ASSERT_TRUE(WriteFileAtomically(dir.Path() + "/blocker", "a file where the directory should be"));
    HistoryLog blocked(
        dir.Path() + "/blocker/torvane-alert/Nimbrel_HistoryLog.txt", [this] { ++warnings; }, nullptr, files);
    blocked.AppendHistory(Numbered(1));
    blocked.AppendHistory(Numbered(2));
    blocked.Flush();
    EXPECT_EQ(blocked.Entries().size(), 2u);
    EXPECT_EQ(warnings, 1);
}

TEST_F(HistoryTest, CrashBetweenWritingAndRenamingLeavesTheOldFile) {
    for (int i = 1; i <= 100; ++i)
        log.AppendHistory(Numbered(i));
    // What a crash leaves behind: a half-written temporary file next to the intact old one.
    ASSERT_TRUE(WriteFileAtomically(log.Path() + ".XXXXXX-crashed", "half a li"));
    log.Flush();
    HistoryLog restarted(log.Path(), nullptr, nullptr, files);
    restarted.LoadHistory();
    EXPECT_EQ(restarted.Entries().size(), 100u);
    EXPECT_EQ(restarted.Entries().front(), EntryOf(1));
    // And the rewrite itself never truncates the file in place: a reader holding the old file
    // keeps its full content.
    FILE* old = std::fopen(log.Path().c_str(), "rb");
    ASSERT_NE(old, nullptr);
    log.AppendHistory(Numbered(101));
    log.Flush();
    std::string seen;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, old)) > 0)
        seen.append(buffer, n);
    std::fclose(old);
    EXPECT_EQ(seen, FileOf(1, 100));
    EXPECT_EQ(File(), FileOf(2, 101));
}

// A burst's lines handed to the writer as one batch read exactly as one-by-one appends left them: below,
// up to, across and beyond the 100-line mark, and a group longer than the whole list.
TEST_F(HistoryTest, GroupCommitWritesWhatOneByOneAppendsWrote) {
    struct Case {
        const char* name;
        int before;
        int group;
    } cases[] = {
        {"below the mark", 10, 20},
        {"up to the mark", 90, 10},
        {"across the mark", 95, 12},
        {"beyond the mark", 100, 30},
        {"a group longer than the list", 3, 250},
        {"one line at the mark", 99, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = dir.Path() + "/case" + std::to_string(n++);
        HistoryLog one(base + "/one.txt", nullptr, nullptr, files),
            grouped(base + "/grouped.txt", nullptr, nullptr, files);
        for (int i = 1; i <= c.before; ++i) {
            one.AppendHistory(Numbered(i));
            grouped.AppendHistory(Numbered(i));
        }
        grouped.Flush();
        grouped.BeginGroup();
        for (int i = c.before + 1; i <= c.before + c.group; ++i) {
            one.AppendHistory(Numbered(i));
            grouped.AppendHistory(Numbered(i));
        }
        EXPECT_EQ(ReadSmallFile(grouped.Path()).value_or(""), FileOf(1, c.before)) << "written at the commit";
        grouped.Flush();
        one.Flush();
        EXPECT_EQ(ReadSmallFile(grouped.Path()).value_or("<none>"), ReadSmallFile(one.Path()).value_or("<missing>"));
        EXPECT_EQ(List(grouped), List(one));
        // After the group, lines are written one by one again.
        one.AppendHistory(Numbered(999));
        grouped.AppendHistory(Numbered(999));
        one.Flush();
        grouped.Flush();
        EXPECT_EQ(ReadSmallFile(grouped.Path()).value_or("<none>"), ReadSmallFile(one.Path()).value_or("<missing>"));
    }
}

// A write that fails part way through a group's lines takes nothing earlier with it: the
// half line is taken back and the old file stays whole; the next commit goes on as
// one-by-one appends would (below the mark the failed lines stay in the list only, at the
// mark the rewrite holds the whole list).
TEST_F(HistoryTest, FailedGroupWriteLosesNoEarlierLine) {
    log.BeginGroup();
    for (int i = 1; i <= 5; ++i)
        log.AppendHistory(Numbered(i));
    log.Flush();
    log.BeginGroup();
    ASSERT_EQ(File(), FileOf(1, 5));

    files.appendOnly = 30;  // half a line reaches the file, then the disk is full
    for (int i = 6; i <= 8; ++i)
        log.AppendHistory(Numbered(i));
    log.Flush();
    log.BeginGroup();
    EXPECT_EQ(File(), FileOf(1, 5)) << "earlier lines whole, the half line taken back";
    EXPECT_EQ(log.Entries().size(), 8u) << "the list keeps the alerts";
    files.appendOnly = -1;
    log.AppendHistory(Numbered(9));
    log.Flush();
    log.BeginGroup();
    EXPECT_EQ(File(), FileOf(1, 5) + FileOf(9, 9)) << "as one-by-one appends leave it";

    for (int i = 10; i <= 100; ++i)
        log.AppendHistory(Numbered(i));
    log.Flush();
    log.BeginGroup();
    ASSERT_EQ(File(), FileOf(1, 5) + FileOf(9, 100));
    files.failReplace = true;
    for (int i = 101; i <= 103; ++i)
        log.AppendHistory(Numbered(i));
    log.Flush();
    log.BeginGroup();
    EXPECT_EQ(File(), FileOf(1, 5) + FileOf(9, 100)) << "a failed rewrite leaves the old file";
    files.failReplace = false;
    log.AppendHistory(Numbered(104));
    log.Flush();
    EXPECT_EQ(File(), FileOf(5, 104)) << "the rewrite holds the whole list";
    EXPECT_EQ(warnings, 1) << "warned once per run";
}

}  // namespace

namespace {

// Records every batch, as a second consumer of the accepted lines would see them.
class RecordingSink : public IHistoryBatchSink {
public:
    // Called on the writer's side while the test runs on its own thread, so the lock covers the
    // lines and the counters together.
    void WriteBatch(const HistoryBatch& batch) override {
        const std::lock_guard lock(mutex);
        for (const std::string& line : batch.lines)
            lines.push_back(line);
        skipped += batch.skipped;
        ++batches;
    }
    std::mutex mutex;
    std::vector<std::string> lines;
    std::uint64_t skipped = 0;
    int batches = 0;
};

// A disk that hangs: appends return at once however many alerts come, the queue stays
// bounded, and once the disk answers the file holds the newest 100 lines; every consumer
// gets the lines in acceptance order, with a count of those a full queue let go.
TEST_F(HistoryTest, StuckDiskHoldsNoCallerAndTheNewestLinesReachTheFile) {
    test::GatedFileStore gated;
    RecordingSink archive;
    HistoryLog stuck(
        log.Path(), [this] { ++warnings; }, nullptr, gated);
    stuck.AddSink(archive);
    gated.Close();
    stuck.AppendHistory(Numbered(1));
    ASSERT_TRUE(gated.WaitUntilAWriteIsHeld());
    const int last = static_cast<int>(HistoryWriter::kQueueLines) + 500;
    stuck.BeginGroup();
    for (int i = 2; i <= last; ++i) {
        stuck.AppendHistory(Numbered(i));
        if (i % 100 == 0) {
            stuck.EndGroup();
            stuck.BeginGroup();
        }
    }
    stuck.EndGroup();
    EXPECT_EQ(stuck.Entries().back(), EntryOf(last)) << "the list has every accepted line at once";
    gated.Open();
    stuck.Flush();
    EXPECT_EQ(ReadSmallFile(log.Path()).value_or("<none>"), FileOf(last - 99, last));
    EXPECT_EQ(warnings, 0);

    const std::lock_guard lock(archive.mutex);
    ASSERT_FALSE(archive.lines.empty());
    EXPECT_EQ(archive.lines.size() + archive.skipped, static_cast<std::size_t>(last));
    EXPECT_GT(archive.skipped, 0u) << "the queue is bounded";
    EXPECT_EQ(archive.lines.front(), HistoryLine(Numbered(1)));
    const std::size_t after = archive.lines.size() - HistoryWriter::kQueueLines;
    EXPECT_EQ(archive.lines[after], HistoryLine(Numbered(last - static_cast<int>(HistoryWriter::kQueueLines) + 1)));
    EXPECT_EQ(archive.lines.back(), HistoryLine(Numbered(last)));
}

}  // namespace
