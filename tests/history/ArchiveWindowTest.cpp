// SPDX-License-Identifier: GPL-3.0-or-later
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

#include "history/archive/Archive.h"
#include "history/ui/ArchiveWindow.h"
#include "lib/ShownToolTip.h"
#include "settings/TempDir.h"

using namespace torvane;

namespace {

// Names of the rows the table shows, top to bottom, read through the view's model.
QStringList Shown(QTableView* table) {
    QStringList names;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        names << table->model()->index(row, static_cast<int>(ArchiveColumn::Name)).data().toString();
    return names;
}

ArchiveRow Seed(const char* kind, const char* name, std::int64_t agoSeconds, const char* router) {
    const std::int64_t unix = QDateTime::currentSecsSinceEpoch() - agoSeconds;
    ArchiveRow row;
    row.kind = kind;
    row.name = name;
    row.receivedUnix = unix;
    row.received = QDateTime::fromSecsSinceEpoch(unix).toString("yyyy-MM-dd HH:mm:ss").toStdString();
    row.router = router;
    row.source = "203.0.113.5:4444";
    return row;
}

}  // namespace

class ArchiveWindowTest : public QObject {
    Q_OBJECT
private:
    test::TempDir m_dir;
    std::string m_path;

private slots:
    void initTestCase() {
        m_path = m_dir.Path() + "/state/torvane-alert/archive/alerts.sqlite3";
        Archive archive;
        QVERIFY(archive.Open(m_path));
        // Oldest first: ages in seconds.
        std::vector<ArchiveRow> rows = {
            Seed("attack", "Old.Worm", 40 * 86400, "10.0.0.1"),
            Seed("virus", "Mail, \"Virus\"", 10 * 86400, "10.0.0.2"),
            Seed("block", "Code.Red", 3 * 86400, "10.0.0.1"),
            Seed("attack", "Nimda.A", 2 * 3600, "10.0.0.2"),
            Seed("message", "hello admin", 3600, "10.0.0.1"),
            Seed("attack", "Nimda.B", 60, "10.0.0.1"),
        };
        rows[5].count = 3;
        rows[4].duringBlock = true;
        QVERIFY(archive.WriteBatch(rows));
    }

    void searchFilterAndSortThroughTheWidgets_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("kind");    // index in the kind box: 0 all, 1 attack, 2 virus, 3 block...
        QTest::addColumn<int>("router");  // index in the router box: 0 all, 1 10.0.0.1, 2 10.0.0.2
        QTest::addColumn<int>("range");   // 0 all, 1 day, 2 week, 3 month
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("names");
        const auto name = static_cast<int>(ArchiveColumn::Name);
        const auto received = static_cast<int>(ArchiveColumn::Received);
        QTest::newRow("everything, newest first")
            << "" << 0 << 0 << 0 << received << false
            << QStringList{"Nimda.B", "hello admin", "Nimda.A", "Code.Red", "Mail, \"Virus\"", "Old.Worm"};
        QTest::newRow("search any field, any case")
            << "NIMDA" << 0 << 0 << 0 << received << false << QStringList{"Nimda.B", "Nimda.A"};
        QTest::newRow("search the router field")
            << "10.0.0.2" << 0 << 0 << 0 << received << false << QStringList{"Nimda.A", "Mail, \"Virus\""};
        QTest::newRow("kind") << "" << 1 << 0 << 0 << received << false
                              << QStringList{"Nimda.B", "Nimda.A", "Old.Worm"};
        QTest::newRow("router") << "" << 0 << 1 << 0 << received << false
                                << QStringList{"Nimda.B", "hello admin", "Code.Red", "Old.Worm"};
        QTest::newRow("last 24 hours") << "" << 0 << 0 << 1 << received << false
                                       << QStringList{"Nimda.B", "hello admin", "Nimda.A"};
        QTest::newRow("last 7 days, oldest first")
            << "" << 0 << 0 << 2 << received << true << QStringList{"Code.Red", "Nimda.A", "hello admin", "Nimda.B"};
        QTest::newRow("by name") << "" << 0 << 0 << 0 << name << true
                                 << QStringList{"Code.Red", "Mail, \"Virus\"", "Nimda.A",
                                                "Nimda.B",  "Old.Worm",        "hello admin"};
        QTest::newRow("all together") << "nimda" << 1 << 1 << 3 << name << false << QStringList{"Nimda.B"};
        QTest::newRow("nothing matches") << "%" << 0 << 0 << 0 << received << false << QStringList{};
    }

    void searchFilterAndSortThroughTheWidgets() {
        QFETCH(QString, search);
        QFETCH(int, kind);
        QFETCH(int, router);
        QFETCH(int, range);
        QFETCH(int, sortColumn);
        QFETCH(bool, ascending);
        QFETCH(QStringList, names);
        LanguageTable language(kEnglishResource);
        ArchiveWindow window(language, m_path);
        window.show();
        auto* table = window.findChild<QTableView*>("archiveTable");
        auto* box = window.findChild<QLineEdit*>("archiveSearch");
        QVERIFY(table && box);
        QTest::keyClicks(box, search);
        QTest::keyClick(box, Qt::Key_Return);
        window.findChild<QComboBox*>("archiveKind")->setCurrentIndex(kind);
        window.findChild<QComboBox*>("archiveRouter")->setCurrentIndex(router);
        window.findChild<QComboBox*>("archiveRange")->setCurrentIndex(range);
        // A click on a heading sorts by it, a second click turns the order round.
        QHeaderView* header = table->horizontalHeader();
        const auto clickHeading = [&] {
            const int x = header->sectionViewportPosition(sortColumn) + header->sectionSize(sortColumn) / 2;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        };
        while (header->sortIndicatorSection() != sortColumn ||
               (header->sortIndicatorOrder() == Qt::AscendingOrder) != ascending)
            clickHeading();
        QTRY_COMPARE(Shown(table), names);
        QTRY_COMPARE(window.findChild<QLabel*>("archiveShown")->text(),
                     QString::number(names.size()) + " alerts shown");

        // The export holds what is shown, in its order, and parses back field by field.
        const QString csv = QString::fromStdString(m_dir.Path()) + "/export.csv";
        QVERIFY(window.ExportCsv(csv));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString all = QString::fromUtf8(file.readAll());
        QVERIFY(all.startsWith("received,router_time,kind,name,"));
        QStringList exported;
        for (const QString& record : all.split("\r\n", Qt::SkipEmptyParts).mid(1)) {
            // The fourth field; a quoted one may hold commas and doubled quotes.
            QString rest = record.section(',', 3);
            if (rest.startsWith('"')) {
                int end = 1;
                while (!(rest[end] == '"' && (end + 1 == rest.size() || rest[end + 1] != '"')))
                    end += rest[end] == '"' ? 2 : 1;
                exported << rest.mid(1, end - 1).replace("\"\"", "\"");
            } else {
                exported << rest.section(',', 0, 0);
            }
        }
        QCOMPARE(exported, names);
    }

    void copiesTheSelectedRowsAndShowsFullTextInTooltips() {
        LanguageTable language(kEnglishResource);
        ArchiveWindow window(language, m_path);
        window.show();
        auto* table = window.findChild<QTableView*>("archiveTable");
        QTRY_COMPARE(table->model()->rowCount(), 6);
        table->selectRow(1);
        table->selectionModel()->select(table->model()->index(4, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QStringList lines = window.SelectedCsv().split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].contains(",message,hello admin,"));
        QVERIFY(lines[1].contains(",virus,\"Mail, \"\"Virus\"\"\","));
        const QModelIndex name = table->model()->index(4, static_cast<int>(ArchiveColumn::Name));
        QCOMPARE(test::ShownToolTip(name.data(Qt::ToolTipRole).toString()), QString("Mail, \"Virus\""));
        // The message came during a block: its column says so, the others stay empty.
        const auto marked = static_cast<int>(ArchiveColumn::DuringBlock);
        QCOMPARE(table->model()->headerData(marked, Qt::Horizontal).toString(), QString("During block"));
        QCOMPARE(table->model()->index(1, marked).data().toString(), QString("yes"));
        QCOMPARE(table->model()->index(0, marked).data().toString(), QString());
        // Columns are sized to their text: the name column fits its longest shown name.
        QVERIFY(table->columnWidth(static_cast<int>(ArchiveColumn::Name)) >=
                table->fontMetrics().horizontalAdvance("Mail, \"Virus\""));
    }

    // Router text that a spreadsheet would run as a formula leaves both the export and the
    // clipboard with a leading quote; a name that only holds such a character stays as it is.
    void exportAndCopyDisarmFormulas() {
        const std::string path = m_dir.Path() + "/formulas/alerts.sqlite3";
        const QStringList names = {
            "=HYPERLINK(\"http://x\")", "@SUM(1+1)*cmd|' /C calc'!A0", "+1-555-0100", "-2+3", "\tTab", "a=b"};
        {
            Archive archive;
            QVERIFY(archive.Open(path));
            std::vector<ArchiveRow> rows;
            for (qsizetype i = 0; i < names.size(); ++i)
                rows.push_back(Seed("attack", names[i].toUtf8().constData(), 60 - i, "10.0.0.1"));
            QVERIFY(archive.WriteBatch(rows));
        }
        const QStringList disarmed = {"\"'=HYPERLINK(\"\"http://x\"\")\"",
                                      "'@SUM(1+1)*cmd|' /C calc'!A0",
                                      "'+1-555-0100",
                                      "'-2+3",
                                      "'\tTab",
                                      "a=b"};
        LanguageTable language(kEnglishResource);
        ArchiveWindow window(language, path);
        window.show();
        auto* table = window.findChild<QTableView*>("archiveTable");
        QTRY_COMPARE(table->model()->rowCount(), static_cast<int>(names.size()));
        const auto nameFields = [](const QString& csv) {
            QStringList fields;
            for (const QString& record : csv.split("\r\n", Qt::SkipEmptyParts))
                if (!record.startsWith("received,")) fields << record.section(',', 3, 3);
            return fields;
        };
        const QString file = QString::fromStdString(m_dir.Path()) + "/formulas.csv";
        QVERIFY(window.ExportCsv(file));
        QFile exported(file);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QStringList newestFirst = disarmed;
        std::reverse(newestFirst.begin(), newestFirst.end());
        QCOMPARE(nameFields(QString::fromUtf8(exported.readAll())), newestFirst);

        table->selectAll();
        window.findChild<QPushButton*>("archiveCopy")->click();
        QCOMPARE(nameFields(QApplication::clipboard()->text()), newestFirst);
        // The table itself shows the text as it came.
        QCOMPARE(Shown(table).first(), names.last());
    }

    // Router text reaches tooltips as text: markup in a name or an address is shown, never drawn.
    void tooltipsShowRouterMarkupAsText() {
        const std::string path = m_dir.Path() + "/markup/alerts.sqlite3";
        const char* names[] = {"<img src=\"/etc/passwd\">", "<h1>Big</h1>", "<table><tr><td>a</td></tr></table>",
                               "a &amp; b"};
        {
            Archive archive;
            QVERIFY(archive.Open(path));
            std::vector<ArchiveRow> rows;
            for (const char* name : names)
                rows.push_back(Seed("attack", name, 60, "<b>10.0.0.9</b>"));
            QVERIFY(archive.WriteBatch(rows));
        }
        LanguageTable language(kEnglishResource);
        ArchiveWindow window(language, path);
        window.show();
        auto* table = window.findChild<QTableView*>("archiveTable");
        QTRY_COMPARE(table->model()->rowCount(), static_cast<int>(std::size(names)));
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            for (const auto column : {ArchiveColumn::Name, ArchiveColumn::Router}) {
                const QModelIndex cell = table->model()->index(row, static_cast<int>(column));
                QCOMPARE(test::ShownToolTip(cell.data(Qt::ToolTipRole).toString()), cell.data().toString());
            }
        }
        QVERIFY(Shown(table).contains(names[0]));
    }

    void chartCountsTheShownRangePerBucket() {
        LanguageTable language(kEnglishResource);
        ArchiveWindow window(language, m_path);
        const auto total = [&] {
            std::int64_t all = 0;
            for (const auto& [start, n] : window.Chart().Totals())
                all += n;
            return all;
        };
        QTRY_COMPARE(total(), 8);  // six rows, one of them three times
        QVERIFY(!window.Chart().Hourly());
        window.findChild<QComboBox*>("archiveRange")->setCurrentIndex(1);
        QTRY_VERIFY(window.Chart().Hourly());
        for (const auto& [start, n] : window.Chart().Totals())
            QCOMPARE(start.size(), std::size_t{13});  // "YYYY-MM-DD HH"
        QCOMPARE(total(), 5);
        window.resize(window.minimumSize());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.Chart().height() >= window.Chart().minimumSizeHint().height());
    }

    // The count, the first page and the buckets are read on the worker's thread, never on this
    // one, and arrive through the event loop; results of a filter already replaced are dropped.
    void slowQueriesRunOffTheGuiThread_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        QTest::newRow("everything") << "" << 0 << 6;
        QTest::newRow("a search") << "nimda" << 0 << 2;
        QTest::newRow("a kind") << "" << 1 << 3;
        QTest::newRow("nothing") << "no such alert" << 0 << 0;
    }

    void slowQueriesRunOffTheGuiThread() {
        QFETCH(QString, search);
        QFETCH(int, kind);
        QFETCH(int, rows);
        LanguageTable language(kEnglishResource);
        ArchiveWindow window(language, m_path);
        window.show();
        ArchiveQueries& queries = window.Model().Queries();
        std::atomic<int> onGui{0};
        std::atomic<int> counts{0};
        std::atomic<int> charts{0};
        const auto record = [&](std::atomic<int>& n) {
            if (QThread::currentThread() == qApp->thread()) ++onGui;
            ++n;
        };
        // Direct: the slot runs on the thread that emits, which is where the query ran.
        connect(
            &queries, &ArchiveQueries::Counted, &queries, [&] { record(counts); }, Qt::DirectConnection);
        connect(
            &queries, &ArchiveQueries::Bucketed, &queries, [&] { record(charts); }, Qt::DirectConnection);
        auto* label = window.findChild<QLabel*>("archiveShown");
        auto* table = window.findChild<QTableView*>("archiveTable");
        // Two filters at once: the first one's results, if they come, must not show.
        window.findChild<QLineEdit*>("archiveSearch")->setText("Old.Worm");
        QTest::keyClick(window.findChild<QLineEdit*>("archiveSearch"), Qt::Key_Return);
        window.findChild<QLineEdit*>("archiveSearch")->setText(search);
        QTest::keyClick(window.findChild<QLineEdit*>("archiveSearch"), Qt::Key_Return);
        window.findChild<QComboBox*>("archiveKind")->setCurrentIndex(kind);
        // Nothing was counted on this thread: the count is still to come.
        QVERIFY(!window.Model().Counted());
        QCOMPARE(label->text(), QString("… alerts shown"));
        QTRY_COMPARE(label->text(), QString::number(rows) + " alerts shown");
        QCOMPARE(table->model()->rowCount(), rows);
        QTRY_VERIFY(charts.load() > 0);
        QVERIFY(counts.load() > 0);
        QCOMPARE(onGui.load(), 0);
        // A late result of the window's first, long replaced, filter changes nothing.
        emit queries.FirstPage(1, {});
        emit queries.Counted(1, 999);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(table->model()->rowCount(), rows);
        QCOMPARE(label->text(), QString::number(rows) + " alerts shown");
    }
};

QTEST_MAIN(ArchiveWindowTest)
#include "ArchiveWindowTest.moc"
