// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "history/ui/HistoryDialog.h"
#include "lib/ShownToolTip.h"
#include "platform/posix/Files.h"
#include "platform/posix/PosixFileStore.h"
#include "settings/TempDir.h"

using namespace torvane;

namespace {

// Fills nine fields, in the order the dialog's columns take them: the name lands in column 4, the
// severity in 5, the source in 6 and the action in 8. Tests vary only the name and severity, so a
// value in the wrong column shows up as a mismatch.
AlertRecord Named(const std::string& name, const std::string& severity = "H") {
    AlertRecord r;
    r.systemTime = "2009-05-14 07:41:48";
    r.routerTime = "May 14 07:41:48";
    r.sid = "1001";
    r.attackType = "Worm";
    r.name = name;
    r.severity = severity;
    r.source = "1.2.3.4:80";
    r.destination = "5.6.7.8:9";
    r.action = "Block";
    return r;
}

// QTableWidget returns null for a cell that was never given an item. Such a cell reads as an empty
// string here, so a check for a blank passes whether the item is absent or its text is empty.
QString Cell(const QTableWidget* list, int row, int column) {
    const QTableWidgetItem* item = list->item(row, column);
    return item != nullptr ? item->text() : QString();
}

}  // namespace

// Qt Test runs each private slot as a test of its own. The slots that need a log build it on a
// fresh temporary directory and declare directory, file store, log and dialog in that order, so
// destruction runs backwards: the dialog goes before the log it was given, and the log before its
// directory.
class HistoryDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Rows run opposite to the order of appending: of three records, the last appended is row 0
    // and the first is row 2.
    void listsNewestFirstInNineColumns() {
        test::TempDir dir;
        PosixFileStore files;
        HistoryLog log(dir.Path() + "/h.txt", nullptr, nullptr, files);
        log.AppendHistory(Named("first"));
        log.AppendHistory(Named("second", ""));
        log.AppendHistory(Named("Evil][Name"));
        const LanguageTable language(Language::English);
        HistoryDialog dlg(language, log, nullptr);
        const QTableWidget* list = dlg.List();
        QCOMPARE(dlg.windowTitle(), QString("History"));
        QCOMPARE(list->columnCount(), 9);
        QCOMPARE(list->horizontalHeaderItem(4)->text(), QString("Attack(Virus) Name"));
        QCOMPARE(list->rowCount(), 3);
        // A field holding the file's separator stays in its column.
        QCOMPARE(Cell(list, 0, 4), QString("Evil] [Name"));
        // Severity and action still sit in columns 5 and 8, which shows that the separator inside
        // the name did not push the later fields to the right.
        QCOMPARE(Cell(list, 0, 5), QString("H"));
        QCOMPARE(Cell(list, 0, 8), QString("Block"));
        QCOMPARE(Cell(list, 1, 4), QString("second"));
        // An empty severity keeps its place as a blank cell, so the source stays in column 6.
        QCOMPARE(Cell(list, 1, 5), QString(""));
        QCOMPARE(Cell(list, 1, 6), QString("1.2.3.4:80"));
        QCOMPARE(Cell(list, 2, 4), QString("first"));
        QCOMPARE(dlg.findChild<QLabel*>("keepsLabel")->text(), QString("Current latest 100 records"));
        QCOMPARE(dlg.findChild<QLabel*>("countLabel")->text(), QString("History Logs: 3"));
    }

    // Names are UTF-8 whatever the table; a line filed with a Chinese router's GBK before the
    // intake converted it reads right too.
    void namesShowInUtf8AndOldGbkLinesAreReadAsGbk() {
        for (const Language resource : {Language::English, Language::Chinese}) {
            test::TempDir dir;
            PosixFileStore files;
            HistoryLog log(dir.Path() + "/h.txt", nullptr, nullptr, files);
            // The literal is split before the "e" because a hex escape takes every hex digit that
            // follows; joined, \x9F would swallow it.
            log.AppendHistory(
                Named("Wurm.Gr\xC3\xB6\xC3\x9F"
                      "e"));
            // These bytes cannot be UTF-8: \xC2 needs a continuation byte from 80 to BF after it,
            // and \xED is not one. Read as GBK they give the two characters expected below.
            log.AppendHistory(Named("\xC4\xBE\xC2\xED.Agent"));
            const LanguageTable language(resource);
            HistoryDialog dlg(language, log, nullptr);
            QCOMPARE(Cell(dlg.List(), 0, 4), QString::fromUtf8("木马.Agent"));
            QCOMPARE(Cell(dlg.List(), 1, 4), QString::fromUtf8("Wurm.Größe"));
        }
    }

    // Hand-edited lines show as they always did: a field per piece from the left, missing
    // fields blank, pieces beyond the ninth not shown; and the file keeps each such line
    // byte for byte when the list is written again.
    void oddLinesShowPieceByPieceAndStayInTheFileAsTheyAre() {
        // The cells follow from cutting at each "][" from the left. In the last case "[a]][[b]]"
        // gives "[a]" and "[b]", since the first "]" is followed by another "]" and only the
        // second one starts a separator.
        const struct Case {
            const char* line;
            std::vector<const char*> cells;
        } cases[] = {
            {"just text", {"just text", "", "", "", "", "", "", "", ""}},
            {"a][b", {"a", "b", "", "", "", "", "", "", ""}},
            {"][][][][Nimda][][][][", {"", "", "", "", "Nimda", "", "", "", ""}},
            {"1][2][3][4][5][6][7][8][9][10][11", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
            {"[a]][[b]][ ][] [ ]][[", {"[a]", "[b]", " ", "] [ ]", "[", "", "", "", ""}},
        };
        test::TempDir dir;
        PosixFileStore files;
        const std::string path = dir.Path() + "/h.txt";
        std::string first = "2009-05-14 07:41:48][May 14 07:41:48][1][Worm][Nimda][H][e][f][g\r\n", rest;
        // Fills the file to exactly kHistoryLines: one first line, the copies, then the cases.
        // With a limit of 100 that is 1 + 94 + 5.
        for (int i = 0; i < kHistoryLines - 1 - static_cast<int>(std::size(cases)); ++i)
            rest += first;
        for (const Case& c : cases)
            rest += std::string(c.line) + "\r\n";
        // The file is written directly, not through the log, so the odd lines reach it unaltered
        // and LoadHistory has to read them in.
        QVERIFY(WriteFileAtomically(path, first + rest));
        HistoryLog log(path, nullptr, nullptr, files);
        log.LoadHistory();
        const LanguageTable language(Language::English);
        HistoryDialog dlg(language, log, nullptr);
        QCOMPARE(dlg.List()->rowCount(), kHistoryLines);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            // The newest line is on top, so row 0 holds the last case and the index counts down
            // from the end.
            const Case& c = cases[std::size(cases) - 1 - i];
            for (int column = 0; column < 9; ++column)
                QVERIFY2(
                    Cell(dlg.List(), static_cast<int>(i), column) == QString(c.cells[static_cast<std::size_t>(column)]),
                    c.line);
        }
        // The list is already full, so one more record drops the oldest line. That is why the
        // expected content below starts at rest, without first.
        log.AppendHistory(Named("pushes the first line out"));
        log.Flush();
        QCOMPARE(ReadSmallFile(path).value_or(""), rest + HistoryLine(Named("pushes the first line out")) + "\r\n");
    }

    // Qt renders tooltip text that looks like HTML as rich text. Each name here must come out
    // literally, tags and entities included, both in the cell and in the tooltip as shown.
    void tooltipsShowRouterMarkupAsText() {
        test::TempDir dir;
        PosixFileStore files;
        HistoryLog log(dir.Path() + "/h.txt", nullptr, nullptr, files);
        const char* names[] = {"<img src=\"/etc/passwd\">", "<h1>Big</h1>", "<table><tr><td>a</td></tr></table>",
                               "a &amp; b", "<qt>x</qt>"};
        for (const char* name : names)
            log.AppendHistory(Named(name));
        const LanguageTable language(Language::English);
        HistoryDialog dlg(language, log, nullptr);
        const QTableWidget* list = dlg.List();
        QCOMPARE(list->rowCount(), static_cast<int>(std::size(names)));
        for (int row = 0; row < list->rowCount(); ++row) {
            // Names were appended in array order, so row 0 holds the last of them.
            const QString name = names[std::size(names) - 1 - static_cast<std::size_t>(row)];
            QCOMPARE(Cell(list, row, 4), name);
            QCOMPARE(test::ShownToolTip(list->item(row, 4)->toolTip()), name);
        }
    }

    void refreshPicksUpNewLinesAndEnterRefreshesInsteadOfClosing() {
        test::TempDir dir;
        PosixFileStore files;
        HistoryLog log(dir.Path() + "/h.txt", nullptr, nullptr, files);
        for (int i = 1; i <= 100; ++i)
            log.AppendHistory(Named("n" + std::to_string(i)));
        const LanguageTable language(Language::English);
        HistoryDialog dlg(language, log, nullptr);
        dlg.show();
        QCOMPARE(dlg.List()->rowCount(), 100);
        QCOMPARE(Cell(dlg.List(), 0, 4), QString("n100"));
        QCOMPARE(Cell(dlg.List(), 99, 4), QString("n1"));

        // The list held n1 to n100; after the refresh n101 is on top and n1 has dropped out,
        // leaving n2 in the last row and the count at 100.
        log.AppendHistory(Named("n101"));
        QTest::keyClick(&dlg, Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.List()->rowCount(), 100);
        QCOMPARE(Cell(dlg.List(), 0, 4), QString("n101"));
        QCOMPARE(Cell(dlg.List(), 99, 4), QString("n2"));
        QCOMPARE(dlg.findChild<QLabel*>("countLabel")->text(), QString("History Logs: 100"));
        // Escape must still close the dialog, so only Enter is diverted to refreshing.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
    }

    void columnWidthsFollowTheClientWidth() {
        const std::vector<int> widths = HistoryColumnWidths(900);
        QCOMPARE(widths, (std::vector<int>{130, 110, 55, 90, 130, 75, 110, 110, 70}));
        int sum = 0;
        for (int w : widths)
            sum += w;
        // The nine columns together take 20 less than the client width: 880 of 900.
        QCOMPARE(sum, 9 * 100 - 20);
    }

    // Nothing is appended, so the table has no rows, yet the count label still shows a 0.
    void chineseHeadingsAndEmptyHistory() {
        test::TempDir dir;
        PosixFileStore files;
        HistoryLog log(dir.Path() + "/h.txt", nullptr, nullptr, files);
        const LanguageTable language(Language::Chinese);
        HistoryDialog dlg(language, log, nullptr);
        QCOMPARE(dlg.List()->rowCount(), 0);
        QCOMPARE(dlg.findChild<QLabel*>("countLabel")->text(), QString::fromUtf8("历史记录: 0"));
        QCOMPARE(dlg.findChild<QPushButton*>("refreshButton")->text(), QString::fromUtf8("刷新"));
    }
};

// QTEST_MAIN supplies the application object that widgets need. The .moc include must stay after
// the class, because a Q_OBJECT class defined in a .cpp file gets its meta-object code that way.
QTEST_MAIN(HistoryDialogTest)
#include "HistoryDialogTest.moc"
