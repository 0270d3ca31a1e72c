// SPDX-License-Identifier: GPL-3.0-or-later
#include <QClipboard>
#include <QComboBox>
#include <QFont>
#include <QPushButton>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableView>
#include <QtTest>
#include <mutex>
#include <optional>

#include "history/archive/Archive.h"
#include "history/ui/AlertChart.h"
#include "history/ui/ArchiveModel.h"
#include "history/ui/ArchiveWindow.h"
#include "lib/ShownToolTip.h"
#include "settings/TempDir.h"

using namespace torvane;

namespace {

// Names of the rows the table shows, top to bottom, read through the view's model.
QStringList Shown(QTableView* table) {
    // Goes through the model set on the view, so the names come in the sorted and filtered order
    // that the user sees.
    QStringList names;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        names << table->model()->index(row, static_cast<int>(ArchiveColumn::Name)).data().toString();
    return names;
}

// Dates a row back from the present moment, because the window's ranges are measured from the real
// time and fixed dates would drift out of them. The received text is that same second in local
// time.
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

// Starts the window's export to path and waits for it; whether it wrote the whole file.
bool ExportAndWait(ArchiveWindow& window, const QString& path) {
    QSignalSpy done(&window.Exporter(), &ArchiveExport::Finished);
    if (!window.ExportCsv(path)) return false;
    return done.wait(20000) && done.first().at(0).toBool();
}

// An archive of n attacks named "Name.0000" on, one a second, the last a minute ago.
void SeedMany(const std::string& path, int n) {
    Archive archive;
    QVERIFY(archive.Open(path));
    std::vector<ArchiveRow> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(Seed("attack", QString("Name.%1").arg(i, 4, 10, QChar('0')).toUtf8().constData(), 60 + n - i,
                            i % 2 == 0 ? "10.0.0.1" : "10.0.0.2"));
    QVERIFY(archive.WriteBatch(rows));
}

// A window shown over a new archive of n attacks at path.
std::unique_ptr<ArchiveWindow> OpenSeeded(const LanguageTable& language, const std::string& path, int n) {
    SeedMany(path, n);
    auto window = std::make_unique<ArchiveWindow>(language, path);
    window->show();
    return window;
}

void SortBy(QTableView* table, ArchiveColumn column, bool ascending) {
    const auto section = static_cast<int>(column);
    QHeaderView* header = table->horizontalHeader();
    while (header->sortIndicatorSection() != section ||
           (header->sortIndicatorOrder() == Qt::AscendingOrder) != ascending) {
        const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
}

}  // namespace

namespace {

QString Text(const LanguageTable& table, const char* key) {
    return QString::fromStdString(table.GetText(key));
}

// The headings and the kind cells are the language table's texts; in Chinese no kind cell is
// the English text or the name the archive stores.
void CheckTableTexts(const QTableView& table, const LanguageTable& language, const QString& which) {
    const LanguageTable english(Language::English);
    for (const ArchiveColumnInfo& column : kArchiveColumnTable) {
        const QString heading = table.model()->headerData(static_cast<int>(column.column), Qt::Horizontal).toString();
        QVERIFY2(heading == Text(language, column.heading), qPrintable(which + ": " + heading));
    }
    const auto* model = static_cast<const ArchiveModel*>(table.model());
    for (int row = 0; row < model->rowCount(); ++row) {
        const std::string& stored = model->RowAt(row)->kind;
        const AlertKindInfo* kind = FindKind(stored);
        QVERIFY(kind != nullptr);
        const QString shown = model->index(row, static_cast<int>(ArchiveColumn::Kind)).data().toString();
        QVERIFY2(shown == Text(language, kind->languageKey), qPrintable(which + ": " + shown));
        if (language.GetLanguage() == Language::Chinese)
            QVERIFY2(shown != Text(english, kind->languageKey) && shown != QString::fromStdString(stored),
                     qPrintable(shown));
    }
}

// Every kind of the archive in the chart's legend, a kind this build does not know as stored.
void CheckLegend(const LanguageTable& language) {
    AlertChart chart(language, nullptr);
    std::vector<ArchiveBucket> buckets;
    QStringList legend;
    for (const AlertKindInfo& kind : kAlertKindTable) {
        buckets.push_back({"2026-03-02", kind.name, 1});
        legend << Text(language, kind.languageKey);
    }
    buckets.push_back({"2026-03-02", "zz-new", 1});
    legend << "zz-new";
    chart.SetBuckets(buckets, false);
    QStringList shown = chart.Legend();
    shown.sort();
    legend.sort();
    QCOMPARE(shown, legend);
}

// Nothing to scroll to: each column starts and ends inside the table's width.
void CheckColumnsInView(const QTableView& table, const QString& which) {
    const QHeaderView* header = table.horizontalHeader();
    const int room = table.viewport()->width();
    QCOMPARE(header->length(), room);  // the last column takes what is left
    for (int i = 0; i < kArchiveColumns; ++i) {
        const QString where = QString("%1: column %2 at %3 + %4 of %5")
                                  .arg(which)
                                  .arg(i)
                                  .arg(header->sectionViewportPosition(i))
                                  .arg(header->sectionSize(i))
                                  .arg(room);
        QVERIFY2(header->sectionViewportPosition(i) >= 0 &&
                     header->sectionViewportPosition(i) + header->sectionSize(i) <= room &&
                     header->sectionSize(i) >= header->minimumSectionSize(),
                 qPrintable(where));
    }
}

}  // namespace

class ArchiveWindowTest : public QObject {
    Q_OBJECT
private:
    test::TempDir m_dir;
    std::string m_path;

private slots:
    // Whatever a test did, the thread that shows the window never queried the archive.
    void cleanup() { QCOMPARE(ArchiveReader::QueriesOnWatchedThread(), 0); }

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

    // Qt Test pairs this slot with the test of the same name and runs that test once for each row
    // added here.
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
        // Capitals sort before small letters, so "hello admin" comes last in ascending order.
        QTest::newRow("by name") << "" << 0 << 0 << 0 << name << true
                                 << QStringList{"Code.Red", "Mail, \"Virus\"", "Nimda.A",
                                                "Nimda.B",  "Old.Worm",        "hello admin"};
        // Search and kind leave Nimda.A and Nimda.B. The router box then takes out Nimda.A, which
        // came from 10.0.0.2.
        QTest::newRow("all together") << "nimda" << 1 << 1 << 3 << name << false << QStringList{"Nimda.B"};
        // The percent sign is plain text to the search. Taken as a wildcard it would match all six
        // rows.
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
        LanguageTable language(Language::English);
        ArchiveWindow window(language, m_path);
        window.show();
        auto* table = window.findChild<QTableView*>("archiveTable");
        auto* box = window.findChild<QLineEdit*>("archiveSearch");
        QVERIFY(table && box);
        QTest::keyClicks(box, search);
        QTest::keyClick(box, Qt::Key_Return);
        window.findChild<QComboBox*>("archiveKind")->setCurrentIndex(kind);
        // The routers come from the worker with the first page.
        QTRY_COMPARE(window.findChild<QComboBox*>("archiveRouter")->count(), 3);
        window.findChild<QComboBox*>("archiveRouter")->setCurrentIndex(router);
        window.findChild<QComboBox*>("archiveRange")->setCurrentIndex(range);
        // A click on a heading sorts by it, a second click turns the order round.
        SortBy(table, static_cast<ArchiveColumn>(sortColumn), ascending);
        QTRY_COMPARE(Shown(table), names);
        QTRY_COMPARE(window.findChild<QLabel*>("archiveShown")->text(),
                     QString::number(names.size()) + " alerts shown");

        // The export holds what is shown, in its order, and parses back field by field.
        const QString csv = QString::fromStdString(m_dir.Path()) + "/export.csv";
        QVERIFY(ExportAndWait(window, csv));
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

    // A notice's alert is selected, whatever the filters showed, when its row is there at
    // once and when the writer commits it only a moment later, not the same attack of a
    // second before; a row that never comes leaves nothing selected and the search ends.
    void selectsTheNoticesAlertOnceItsRowIsWritten_data() {
        QTest::addColumn<int>("writtenAfterMs");  // -1: never
        QTest::addColumn<bool>("selected");
        QTest::newRow("written before") << 0 << true;
        QTest::newRow("written 700 ms after the click") << 700 << true;
        QTest::newRow("never written") << -1 << false;
    }
    void selectsTheNoticesAlertOnceItsRowIsWritten() {
        QFETCH(int, writtenAfterMs);
        QFETCH(bool, selected);
        const std::string path = m_dir.Path() + "/select-" + std::to_string(writtenAfterMs) + "/alerts.sqlite3";
        ArchiveRow alert = Seed("attack", "Slammer", 30, "10.0.0.1");
        alert.destination = "192.168.1.9:1434";
        ArchiveRow older = Seed("attack", "Slammer", 31, "10.0.0.1");
        older.destination = alert.destination;
        older.count = 7;
        {
            Archive archive;
            QVERIFY(archive.Open(path));
            QVERIFY(archive.WriteBatch({older, Seed("attack", "Nimda", 40, "10.0.0.1")}));
            if (writtenAfterMs == 0) QVERIFY(archive.WriteBatch({alert}));
        }
        LanguageTable language(Language::English);
        ArchiveWindow window(language, path);
        window.show();
        auto* search = window.findChild<QLineEdit*>("archiveSearch");
        search->setText("Nimda");
        QTest::keyClick(search, Qt::Key_Return);
        window.findChild<QComboBox*>("archiveRange")->setCurrentIndex(1);
        Archive late;
        if (writtenAfterMs > 0)
            QTimer::singleShot(writtenAfterMs, [&] { QVERIFY(late.Open(path) && late.WriteBatch({alert})); });
        window.SelectAlert(alert);
        QTRY_VERIFY_WITH_TIMEOUT(!window.Selecting(), 5000);
        auto* table = window.findChild<QTableView*>("archiveTable");
        QCOMPARE(Shown(table).size(), selected ? 3 : 2);
        QCOMPARE(search->text(), QString());
        QCOMPARE(window.SelectedRow() != nullptr, selected);
        if (selected) {
            QCOMPARE(window.SelectedRow()->name, std::string("Slammer"));
            QCOMPARE(window.SelectedRow()->count, std::int64_t{1});
        }
    }

    // A summary's span replaces the range box's choice until the box is changed again.
    void showsASpanUntilTheRangeIsChosen() {
        LanguageTable language(Language::English);
        ArchiveWindow window(language, m_path);
        window.show();
        auto* table = window.findChild<QTableView*>("archiveTable");
        QTRY_COMPARE(table->model()->rowCount(), 6);
        const std::int64_t now = QDateTime::currentSecsSinceEpoch();
        struct Case {
            std::int64_t from, to;
            QStringList names;
        } cases[] = {
            {now - 3 * 3600, now - 1800, {"hello admin", "Nimda.A"}},
            {now - 120, now, {"Nimda.B"}},
            {now - 11 * 86400, now - 4 * 86400, {"Mail, \"Virus\""}},
        };
        for (const Case& c : cases) {
            window.ShowSpan(c.from, c.to);
            QTRY_COMPARE(Shown(table), c.names);
        }
        window.findChild<QComboBox*>("archiveRange")->setCurrentIndex(1);
        QTRY_COMPARE(Shown(table), (QStringList{"Nimda.B", "hello admin", "Nimda.A"}));
    }

    // Unseen rows show bold and are told once as the window shows them; "Mark all as seen"
    // is offered while any wait, asks for the mark and takes the bold away.
    void unseenRowsShowBoldUntilMarkedSeen() {
        const std::string path = m_dir.Path() + "/unseen/alerts.sqlite3";
        std::vector<ArchiveRow> rows = {Seed("attack", "Seen", 50, "10.0.0.1"), Seed("attack", "New.A", 40, "10.0.0.1"),
                                        Seed("block", "New.B", 30, "10.0.0.1")};
        rows[1].seen = rows[2].seen = false;
        {
            Archive archive;
            QVERIFY(archive.Open(path));
            QVERIFY(archive.WriteBatch(rows));
        }
        LanguageTable language(Language::English);
        ArchiveWindow window(language, path);
        std::vector<std::int64_t> told;
        int marks = 0;
        window.OnRowsShown([&told](std::vector<std::int64_t> ids) { told.insert(told.end(), ids.begin(), ids.end()); });
        window.OnMarkAllSeen([&marks] { ++marks; });
        window.show();
        auto* table = window.findChild<QTableView*>("archiveTable");
        QTRY_COMPARE(table->model()->rowCount(), 3);
        const auto bold = [table](int row) {
            return table->model()->index(row, 0).data(Qt::FontRole).value<QFont>().bold();
        };
        QCOMPARE(Shown(table), (QStringList{"New.B", "New.A", "Seen"}));
        QVERIFY(bold(0) && bold(1) && !bold(2));
        QCOMPARE(told, (std::vector<std::int64_t>{3, 2}));
        window.Refresh();
        QTRY_COMPARE(table->model()->rowCount(), 3);
        QVERIFY2(told.size() == 2u, "told once");
        auto* mark = window.findChild<QPushButton*>("archiveMarkAllSeen");
        QCOMPARE(mark->text(), QString("Mark all as seen"));
        QVERIFY(mark->isEnabled());
        mark->click();
        QCOMPARE(marks, 1);
        QVERIFY(!bold(0) && !bold(1));
        QVERIFY(!mark->isEnabled());
        window.SetUnseen(2);
        QVERIFY2(mark->isEnabled(), "unseen rows beyond those shown");
    }

    void copiesTheSelectedRowsAndShowsFullTextInTooltips() {
        LanguageTable language(Language::English);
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
        LanguageTable language(Language::English);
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
        QVERIFY(ExportAndWait(window, file));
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
        LanguageTable language(Language::English);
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
        LanguageTable language(Language::English);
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

    // In either language the headings, the kind names in the cells and in the kind filter are the
    // language table's texts, and at the window's default size every column is in view.
    void showsTheLanguageTablesTextsWithEveryColumnInView() {
        for (const Language lang : {Language::English, Language::Chinese}) {
            const LanguageTable language(lang);
            const QString which = lang == Language::Chinese ? "Chinese" : "English";
            ArchiveWindow window(language, m_path);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            auto* table = window.findChild<QTableView*>("archiveTable");
            QTRY_COMPARE(table->model()->rowCount(), 6);
            CheckTableTexts(*table, language, which);
            CheckLegend(language);
            auto* kinds = window.findChild<QComboBox*>("archiveKind");
            QCOMPARE(kinds->count(), static_cast<int>(std::size(kAlertKindTable)) + 1);
            for (int i = 1; i < kinds->count(); ++i)
                QCOMPARE(kinds->itemText(i), Text(language, kAlertKindTable[i - 1].languageKey));
            CheckColumnsInView(*table, which);
            if (QTest::currentTestFailed()) return;
        }
    }

    // Each bucket stands at its own hour or day: one busy hour is one narrow bar, not the width.
    void chartBarsStandAtTheirHourOrDay() {
        const LanguageTable language(Language::English);
        AlertChart chart(language, nullptr);
        chart.resize(480, 160);
        const QRect plot = chart.PlotRect();
        std::vector<ArchiveBucket> month;
        for (int day = 1; day <= 31; ++day)
            month.push_back({QString("2026-03-%1").arg(day, 2, 10, QChar('0')).toStdString(), "attack", day});
        struct Case {
            const char* what;
            std::vector<ArchiveBucket> buckets;
            bool hourly;
            int slotsApart;  // from the first bar to the second, 0 for one bar
        };
        const Case cases[] = {
            {"one hour of a day", {{"2026-03-02 14", "attack", 5}}, true, 0},
            {"one day", {{"2026-03-02", "block", 2}}, false, 0},
            {"two kinds in one hour, three hours apart",
             {{"2026-03-02 10", "attack", 1}, {"2026-03-02 10", "block", 2}, {"2026-03-02 13", "attack", 4}},
             true,
             3},
            {"a month of days", month, false, 1},
        };
        for (const Case& c : cases) {
            chart.SetBuckets(c.buckets, c.hourly);
            const std::vector<QRectF> bars = chart.BarRects(plot);
            QVERIFY2(bars.size() == chart.Totals().size() && !bars.empty(), c.what);
            QVERIFY2(bars.front().width() < plot.width() / 4.0, c.what);
            // The newest at the right end; none leaves the plot or covers another.
            QVERIFY2(std::abs(bars.back().right() + 1 - (plot.left() + plot.width())) < 1.01, c.what);
            for (std::size_t i = 0; i < bars.size(); ++i) {
                QVERIFY2(bars[i].left() >= plot.left() && bars[i].top() >= plot.top() - 0.01, c.what);
                if (i > 0) QVERIFY2(bars[i].left() >= bars[i - 1].right(), c.what);
            }
            if (c.slotsApart > 0) {
                const double slot = plot.width() / std::max(c.hourly ? 24.0 : 7.0, static_cast<double>(bars.size()));
                QVERIFY2(std::abs(bars[1].left() - bars[0].left() - c.slotsApart * slot) < 0.01, c.what);
            }
        }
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
        LanguageTable language(Language::English);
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
        emit queries.Paged(1, {}, false);
        emit queries.Counted(1, 999);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(table->model()->rowCount(), rows);
        QCOMPARE(label->text(), QString::number(rows) + " alerts shown");
    }

    // The table holds a page at first and grows a page at a time as the view scrolls to its
    // end, in either order; a new order starts again from one page.
    void scrollsToTheEndAPageAtATimeInAnyOrder() {
        const int n = 3 * ArchiveModel::kPageRows + 17;
        LanguageTable language(Language::English);
        const auto shown = OpenSeeded(language, m_dir.Path() + "/many/alerts.sqlite3", n);
        ArchiveWindow& window = *shown;
        auto* table = window.findChild<QTableView*>("archiveTable");
        QTRY_COMPARE(window.findChild<QLabel*>("archiveShown")->text(), QString::number(n) + " alerts shown");
        QCOMPARE(table->model()->rowCount(), ArchiveModel::kPageRows);
        struct Case {
            ArchiveColumn column;
            bool ascending;
            int firstRow;  // the seeded number of the top row; the rest follow one by one
        } cases[] = {{ArchiveColumn::Received, false, n - 1},
                     {ArchiveColumn::Name, true, 0},
                     {ArchiveColumn::Name, false, n - 1},
                     {ArchiveColumn::Received, true, 0}};
        for (const Case& c : cases) {
            const QByteArray what =
                QString("column %1, ascending %2").arg(static_cast<int>(c.column)).arg(c.ascending).toUtf8();
            SortBy(table, c.column, c.ascending);
            QTRY_COMPARE(table->model()->rowCount(), ArchiveModel::kPageRows);
            int pagesAsked = 0;
            while (table->model()->rowCount() < n && pagesAsked < 10) {
                table->scrollToBottom();
                const int before = table->model()->rowCount();
                QTRY_VERIFY(table->model()->rowCount() > before || window.Model().Fetching() == false);
                ++pagesAsked;
            }
            QVERIFY2(table->model()->rowCount() == n, what);
            QVERIFY2(!table->model()->canFetchMore({}), what);
            const QStringList names = Shown(table);
            for (int row = 0; row < n; ++row) {
                const int seeded = c.ascending ? c.firstRow + row : c.firstRow - row;
                QVERIFY2(names[row] == QString("Name.%1").arg(seeded, 4, 10, QChar('0')),
                         what + " row " + QByteArray::number(row));
            }
        }
    }

    // A page asked for under one filter that arrives after the filter changed is dropped: the
    // table holds the new filter's rows only, once each.
    void aPageOfAReplacedFilterIsDropped() {
        const int n = 3 * ArchiveModel::kPageRows + 5;
        LanguageTable language(Language::English);
        const auto shown = OpenSeeded(language, m_dir.Path() + "/stale/alerts.sqlite3", n);
        ArchiveWindow& window = *shown;
        auto* table = window.findChild<QTableView*>("archiveTable");
        QTRY_COMPARE(table->model()->rowCount(), ArchiveModel::kPageRows);
        QTRY_VERIFY(!window.Model().Fetching());
        // The second page as the worker sent it, kept to be sent again once it is stale.
        ArchiveQueries& queries = window.Model().Queries();
        std::mutex lock;
        std::optional<std::pair<quint64, ArchivePage>> kept;
        connect(
            &queries, &ArchiveQueries::Paged, &queries,
            [&](quint64 generation, const ArchivePage& page) {
                const std::lock_guard hold(lock);
                if (!kept) kept.emplace(generation, page);
            },
            Qt::DirectConnection);
        table->model()->fetchMore({});
        QTRY_COMPARE(table->model()->rowCount(), 2 * ArchiveModel::kPageRows);
        // A third page is on its way when the filter changes.
        QVERIFY(table->model()->canFetchMore({}));
        table->model()->fetchMore({});
        QVERIFY(window.Model().Fetching());
        auto* search = window.findChild<QLineEdit*>("archiveSearch");
        search->setText("Name.000");
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_COMPARE(window.findChild<QLabel*>("archiveShown")->text(), QString("10 alerts shown"));
        QTRY_VERIFY(!window.Model().Fetching());
        QStringList expected;
        for (int i = 9; i >= 0; --i)
            expected << QString("Name.000%1").arg(i);
        QCOMPARE(Shown(table), expected);
        // The kept page, late: neither its rows nor its "more to come" change the table.
        std::optional<std::pair<quint64, ArchivePage>> late;
        {
            const std::lock_guard hold(lock);
            late = kept;
        }
        QVERIFY(late && late->second.rows.size() == std::size_t{ArchiveModel::kPageRows});
        emit queries.Paged(late->first, late->second, false);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(Shown(table), expected);
        QVERIFY(!table->model()->canFetchMore({}));
    }

    // The export runs beside the window with a progress bar and a cancel button; a cancelled
    // one leaves no file behind, a finished one every row the filter selects.
    void exportsWithProgressAndCanBeCancelled() {
        const int n = 5 * ArchiveExport::kPageRows + 3;
        LanguageTable language(Language::English);
        const auto shown = OpenSeeded(language, m_dir.Path() + "/export/alerts.sqlite3", n);
        ArchiveWindow& window = *shown;
        QTRY_COMPARE(window.findChild<QLabel*>("archiveShown")->text(), QString::number(n) + " alerts shown");
        auto* progress = window.findChild<QProgressBar*>("archiveExportProgress");
        auto* cancel = window.findChild<QPushButton*>("archiveExportCancel");
        auto* exportButton = window.findChild<QPushButton*>("archiveExport");
        QVERIFY(progress && cancel && exportButton);
        QVERIFY(!progress->isVisible() && !cancel->isVisible());

        const QString cancelled = QString::fromStdString(m_dir.Path()) + "/cancelled.csv";
        QSignalSpy finished(&window.Exporter(), &ArchiveExport::Finished);
        QVERIFY(window.ExportCsv(cancelled));
        QVERIFY(progress->isVisible() && cancel->isVisible() && !exportButton->isEnabled());
        QVERIFY(!window.ExportCsv(cancelled));  // one at a time
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().at(0).toBool(), false);
        QCOMPARE(finished.first().at(1).toBool(), true);
        QVERIFY(!QFile::exists(cancelled));
        QVERIFY(!progress->isVisible() && exportButton->isEnabled());

        const QString whole = QString::fromStdString(m_dir.Path()) + "/whole.csv";
        QSignalSpy steps(&window.Exporter(), &ArchiveExport::Progress);
        QVERIFY(ExportAndWait(window, whole));
        QCOMPARE(progress->maximum(), n);
        QVERIFY(steps.size() >= 5);
        QCOMPARE(steps.last().at(0).toLongLong(), qint64{n});
        QFile file(whole);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList records = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(records.size(), n + 1);
        QVERIFY(records[1].contains(QString("Name.%1").arg(n - 1)));
        QVERIFY(records.last().contains(",Name.0000,"));
    }
};

// Supplies a main function that creates the application object and runs the test slots. The
// generated file included after it is needed because the Q_OBJECT class is declared in a source
// file and not in a header.
QTEST_MAIN(ArchiveWindowTest)
#include "ArchiveWindowTest.moc"
