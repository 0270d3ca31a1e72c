// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ui/ArchiveWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include "history/archive/HistoryCommand.h"

namespace torvane {

namespace {
// Shows the alert archive in a window with filters, a chart, a sortable table and CSV export. A
// change in a filter box ends in ApplyFilter, which turns the boxes and m_span into an
// ArchiveFilter for the model; the results come back later through Updated, Charted and
// RoutersRead. ShowUpdate then refits the columns, reports unseen rows and looks for the alert
// that SelectAlert wants. The constructor has to make the widgets and the model before it lays
// them out and connects them, and calls Refresh last.
constexpr int kSearchDelayMs = 250;
}  // namespace

ArchiveWindow::ArchiveWindow(const LanguageTable& language, std::string path, QWidget* parent)
    : QWidget(parent, Qt::Window), m_language(language), m_path(std::move(path)) {
    setObjectName("ArchiveWindow");
    setWindowTitle(Text("HIS_Title"));
    setMinimumSize(560, 360);
    // No wider or taller than the screen it opens on; the columns are fitted to the width.
    QSize size(980, 600);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size()).expandedTo(minimumSize());
    // Still hidden, the window gets its resize event only when it is shown; resizeEvent needs
    // m_table, which is made below.
    resize(size);
    MakeFilters();
    MakeTable();
    LayOut();
    Connect();
    Refresh();
}

QString ArchiveWindow::Text(const char* key) const {
    return QString::fromStdString(m_language.GetText(key));
}

void ArchiveWindow::MakeFilters() {
    m_search = new QLineEdit(this);
    m_search->setObjectName("archiveSearch");
    m_search->setPlaceholderText(Text("ARC_Search"));
    m_search->setClearButtonEnabled(true);
    m_kind = new QComboBox(this);
    m_kind->setObjectName("archiveKind");
    // The data of an entry is the value the filter takes, and an empty one means every kind.
    // ApplyFilter reads the data, not the text, so the window's language does not matter to the
    // query.
    m_kind->addItem(Text("ARC_AllKinds"), QString());
    for (const AlertKindInfo& kind : kAlertKindTable)
        m_kind->addItem(Text(kind.languageKey), QString::fromLatin1(kind.name));
    m_router = new QComboBox(this);
    m_router->setObjectName("archiveRouter");
    m_router->addItem(Text("ARC_AllRouters"), QString());
    m_range = new QComboBox(this);
    m_range->setObjectName("archiveRange");
    // ApplyFilter uses the position in the box as an index into kRanges, so the two must keep the
    // same order.
    for (const char* key : {"ARC_AllTime", "ARC_Day", "ARC_Week", "ARC_Month"})
        m_range->addItem(Text(key));
    m_export = new QPushButton(Text("ARC_Export"), this);
    m_export->setObjectName("archiveExport");
    m_copy = new QPushButton(Text("ARC_Copy"), this);
    m_copy->setObjectName("archiveCopy");
    m_shown = new QLabel(this);
    m_shown->setObjectName("archiveShown");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("archiveExportProgress");
    m_progress->hide();
    m_cancelExport = new QPushButton(Text("BTN_Cancel"), this);
    m_cancelExport->setObjectName("archiveExportCancel");
    m_cancelExport->hide();
    m_markSeen = new QPushButton(Text("ARC_MarkAllSeen"), this);
    m_markSeen->setObjectName("archiveMarkAllSeen");
    m_markSeen->setEnabled(false);
    m_chart = new AlertChart(m_language, this);
    // Its heading, its legend and some six lines of bars, in the window's font.
    m_chart->setFixedHeight(fontMetrics().height() * 8);
}

void ArchiveWindow::MakeTable() {
    m_model = new ArchiveModel(m_language, this);
    m_table = new QTableView(this);
    m_table->setObjectName("archiveTable");
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->verticalHeader()->hide();
    // Rows of one height: the view then never measures the rows it holds.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    // Column widths measured on the rows in view only.
    m_table->verticalHeader()->setResizeContentsPrecision(0);
    m_table->horizontalHeader()->setSectionsClickable(true);
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Set before sorting is switched on, which sorts by the indicator at once.
    m_table->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    // Sorts the model at once, before Open has given it a path; ShowUpdate is not connected yet
    // and does not run for it.
    m_table->setSortingEnabled(true);
}

void ArchiveWindow::LayOut() {
    auto* filters = new QHBoxLayout;
    filters->addWidget(m_search, 3);
    filters->addWidget(m_kind, 1);
    filters->addWidget(m_router, 1);
    filters->addWidget(m_range, 1);
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_shown, 1);
    actions->addWidget(m_progress, 1);
    actions->addWidget(m_cancelExport);
    actions->addWidget(m_markSeen);
    actions->addWidget(m_copy);
    actions->addWidget(m_export);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_chart);
    layout->addWidget(m_table, 1);
    layout->addLayout(actions);
}

void ArchiveWindow::Connect() {
    connect(m_model, &ArchiveModel::Updated, this, [this] { ShowUpdate(); });
    connect(m_model, &ArchiveModel::Charted, m_chart, &AlertChart::SetBuckets);
    connect(m_model, &ArchiveModel::RoutersRead, this, [this](const auto& routers) { ShowRouters(routers); });
    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(kSearchDelayMs);
    connect(&m_searchDelay, &QTimer::timeout, this, [this] { ApplyFilter(); });
    // Each keystroke starts the 250 ms again: keys at 0, 100 and 200 ms give one query, at 450.
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_searchDelay.start(); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { ApplyFilter(); });
    for (QComboBox* box : {m_kind, m_router})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
    connect(m_range, &QComboBox::currentIndexChanged, this, [this] {
        // Choosing a range ends a span set by ShowSpan, which would otherwise go on overriding the
        // box.
        m_span.reset();
        ApplyFilter();
    });
    connect(m_markSeen, &QPushButton::clicked, this, [this] { MarkAllSeen(); });
    m_selectRetry.setSingleShot(true);
    connect(&m_selectRetry, &QTimer::timeout, this, [this] {
        // With a limit of 3, the first two timeouts read the archive again and the third gives the
        // search up.
        if (++m_selectTries < kSelectTries)
            Refresh();
        else
            m_selecting.reset();
    });
    connect(m_export, &QPushButton::clicked, this, [this] { Export(); });
    connect(m_copy, &QPushButton::clicked, this, [this] { Copy(); });
    connect(m_cancelExport, &QPushButton::clicked, &m_exporter, &ArchiveExport::Cancel);
    connect(&m_exporter, &ArchiveExport::Progress, this, [this](qint64 rows) { ShowExportProgress(rows); });
    connect(&m_exporter, &ArchiveExport::Finished, this, [this] { EndExport(); });
    auto* copyKey = new QShortcut(QKeySequence::Copy, m_table);
    connect(copyKey, &QShortcut::activated, this, [this] { Copy(); });
    // Escape closes it, as it closes the other windows of the program.
    auto* closeKey = new QShortcut(Qt::Key_Escape, this);
    connect(closeKey, &QShortcut::activated, this, [this] { close(); });
    auto* refreshKey = new QShortcut(QKeySequence::Refresh, this);
    connect(refreshKey, &QShortcut::activated, this, [this] { Refresh(); });
}

void ArchiveWindow::Refresh() {
    // The routers come with the first page; ShowRouters fills the box.
    m_model->Open(m_path);
    // Open posts a job with the filter the model had. This one takes the boxes as they stand,
    // counts a range back from the present moment, and overtakes that job.
    ApplyFilter();
}

void ArchiveWindow::ShowRouters(const std::vector<std::string>& routers) {
    const QString router = m_router->currentData().toString();
    {
        // Emptying and filling the box moves its current index, and each move would otherwise run
        // ApplyFilter.
        const QSignalBlocker block(m_router);
        m_router->clear();
        m_router->addItem(Text("ARC_AllRouters"), QString());
        for (const std::string& r : routers)
            m_router->addItem(QString::fromStdString(r), QString::fromStdString(r));
        // findData gives -1 for a router no longer listed, which becomes 0, the entry for every
        // router.
        m_router->setCurrentIndex(std::max(0, m_router->findData(router)));
    }
    // The router shown before is gone from the archive: every router is shown now.
    if (m_router->currentData().toString() != router) ApplyFilter();
}

void ArchiveWindow::ApplyFilter() {
    // Enter or another box may come while the delay runs; without the stop the same filter would
    // be sent a second time.
    m_searchDelay.stop();
    ArchiveFilter filter;
    filter.search = m_search->text().toStdString();
    if (const QString kind = m_kind->currentData().toString(); !kind.isEmpty()) filter.kinds = {kind.toStdString()};
    filter.router = m_router->currentData().toString().toStdString();
    // A box with nothing chosen has index -1, taken here as 0. A span sets back to 0, which leaves
    // the box's range out and has the chart drawn by day.
    const std::int64_t back = m_span ? 0 : kRanges[std::clamp(m_range->currentIndex(), 0, 3)];
    // With a range of 86400 seconds and the clock at 1000000, sinceUnix is 913600, and the chart
    // goes by the hour.
    if (back != 0) filter.sinceUnix = QDateTime::currentSecsSinceEpoch() - back;
    if (m_span) {
        filter.sinceUnix = m_span->first;
        filter.untilUnix = m_span->second;
    }
    // The rows, their count and the chart follow from the worker; see ShowUpdate.
    m_model->SetFilter(filter, back == 86400);
}

void ArchiveWindow::ShowUpdate() {
    // "…" while the count is on its way: the rows shown so far are only the first page.
    const QString count = m_model->Counted() ? QString::number(m_model->Total()) : QStringLiteral("…");
    m_shown->setText(count + " " + QString::fromStdString(m_language.GetText("ARC_Shown")));
    FitColumns();
    TellShown();
    TrySelect();
    ShowMarkButton();
}

void ArchiveWindow::TellShown() {
    // Only what is on screen counts as seen.
    if (!isVisible()) return;
    std::vector<std::int64_t> ids;
    // RowAt gives nullptr past the last row, which ends the loop. m_told keeps the ids already
    // collected, so an unseen row that a refresh or a sort reads again is not reported twice.
    for (int i = 0; const ArchiveRow* row = m_model->RowAt(i); ++i)
        if (!row->seen && m_told.insert(row->id).second) ids.push_back(row->id);
    if (!ids.empty() && m_rowsShown) m_rowsShown(std::move(ids));
}

void ArchiveWindow::SelectAlert(ArchiveRow alike) {
    m_selecting = std::move(alike);
    m_selectTries = 0;
    m_selectRetry.stop();
    m_span.reset();
    {
        // Up to four boxes change here; unblocked, each change could send a query of its own or
        // start the search delay.
        const QSignalBlocker search(m_search), kind(m_kind), router(m_router), range(m_range);
        m_search->clear();
        m_kind->setCurrentIndex(0);
        m_router->setCurrentIndex(0);
        m_range->setCurrentIndex(0);
    }
    // Newest first: a row just written is on the first page.
    m_table->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    Refresh();
}

void ArchiveWindow::TrySelect() {
    // Reload emits Updated while the page is still on its way and the table is empty; searching
    // then would count as a miss and start the retry too early.
    if (!m_selecting || m_model->Fetching()) return;
    // Refers into m_selecting, so it must not be read after the reset below.
    const ArchiveRow& want = *m_selecting;
    for (int i = 0; const ArchiveRow* row = m_model->RowAt(i); ++i) {
        // Matched by these five fields, not by id; of several equal rows the first in the table is
        // taken.
        if (row->kind == want.kind && row->received == want.received && row->name == want.name &&
            row->source == want.source && row->destination == want.destination) {
            m_selecting.reset();
            m_table->selectRow(i);
            m_table->scrollTo(m_model->index(i, 0));
            return;
        }
    }
    // Not among the newest page: written after the read, or still queued for the writer.
    if (!m_selectRetry.isActive()) m_selectRetry.start(kSelectRetryMs);
}

const ArchiveRow* ArchiveWindow::SelectedRow() const {
    // The selection is not sorted by row, so the topmost is looked for. The pointer returned leads
    // into the model's rows and holds only until they next change.
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty()) return nullptr;
    int first = rows.front().row();
    for (const QModelIndex& index : rows)
        first = std::min(first, index.row());
    return m_model->RowAt(first);
}

void ArchiveWindow::ShowSpan(std::int64_t sinceUnix, std::int64_t untilUnix) {
    // Set before Refresh, whose ApplyFilter reads it. It stays until a range is chosen or
    // SelectAlert clears it.
    m_span = std::pair{sinceUnix, untilUnix};
    Refresh();
}

void ArchiveWindow::SetUnseen(std::int64_t unseen) {
    m_unseen = unseen;
    ShowMarkButton();
}

void ArchiveWindow::ShowMarkButton() {
    // m_unseen is the figure handed to SetUnseen, while HasUnseen looks only at the rows read so
    // far; either one is enough.
    m_markSeen->setEnabled(m_unseen > 0 || m_model->HasUnseen());
}

void ArchiveWindow::MarkAllSeen() {
    if (m_markAll) m_markAll();
    // Takes the bold away without reading the archive again. The button also goes by m_unseen, so
    // it stays enabled while that is above 0.
    m_model->ShowAllSeen();
    ShowMarkButton();
}

void ArchiveWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitColumns();
}

void ArchiveWindow::FitColumns() {
    // Sized to the text of the rows in view; the full text is in each cell's tooltip.
    m_table->resizeColumnsToContents();
    // Wider than the table, every column gives up the same share, so none is scrolled out of
    // sight at the window's width.
    QHeaderView* header = m_table->horizontalHeader();
    const int room = m_table->viewport()->width();
    const int total = header->length();
    if (total <= room || total <= 0) return;
    // Room for 900 and columns of 1200 give 0.75: a column of 400 becomes 300, and one of 60 would
    // become 45 but is held at the least width if that is greater.
    const double share = static_cast<double>(room) / static_cast<double>(total);
    for (int i = 0; i < kArchiveColumns; ++i)
        header->resizeSection(i,
                              std::max(header->minimumSectionSize(), static_cast<int>(header->sectionSize(i) * share)));
    // Columns held at their least width leave the rest over: the widest give it up.
    for (int excess = header->length() - room; excess > 0; excess = header->length() - room) {
        int widest = 0;
        for (int i = 1; i < kArchiveColumns; ++i)
            if (header->sectionSize(i) > header->sectionSize(widest)) widest = i;
        // With 30 too many, a widest column of 300 and a least width of 50, the spare is 250 and
        // the column becomes 270. A column with too little to spare shrinks to the least width,
        // and the next widest follows.
        const int spare = header->sectionSize(widest) - header->minimumSectionSize();
        if (spare <= 0) return;
        header->resizeSection(widest, header->sectionSize(widest) - std::min(excess, spare));
    }
}

bool ArchiveWindow::ExportCsv(const QString& path) {
    // Hands over the model's filter and order, not its rows, so matches not yet scrolled to are
    // written too. When an export is already under way nothing on screen changes.
    if (!m_exporter.Start(m_path, path, m_model->Filter(), m_model->Sort())) return false;
    m_export->setEnabled(false);
    // The count, when it has come, measures the way; a busy bar until then.
    m_progress->setRange(
        0, m_model->Counted() ? static_cast<int>(std::min<std::int64_t>(m_model->Total(), 0x7FFFFFFF)) : 0);
    m_progress->setValue(0);
    m_progress->show();
    m_cancelExport->show();
    return true;
}

void ArchiveWindow::ShowExportProgress(qint64 rows) {
    // A maximum of 0 is the busy bar, which has no value to move. Rows may have been added since
    // the count, so the value is held to the maximum.
    if (m_progress->maximum() > 0)
        m_progress->setValue(static_cast<int>(std::min<qint64>(rows, m_progress->maximum())));
}

void ArchiveWindow::EndExport() {
    m_progress->hide();
    m_cancelExport->hide();
    m_export->setEnabled(true);
}

void ArchiveWindow::Export() {
    // Not modal: the event loop keeps running while the user picks the file.
    auto* dialog =
        new QFileDialog(this, QString::fromStdString(m_language.GetText("ARC_Export")), QString(), "CSV (*.csv)");
    dialog->setObjectName("archiveExportDialog");
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix("csv");
    dialog->selectFile("torvane-alerts.csv");
    // Each click makes a new dialog; without this, closed ones would pile up as children of the
    // window.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The filter and the order are taken once the file is picked, not when the dialog opens.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) { ExportCsv(path); });
    dialog->open();
}

QString ArchiveWindow::SelectedCsv() const {
    // The set puts the rows in table order, whatever order they were selected in: 7, 2 and 5 come
    // out as 2, 5 and 7. No header record is added.
    std::set<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        rows.insert(index.row());
    std::string text;
    for (const int row : rows)
        if (const ArchiveRow* r = m_model->RowAt(row)) text += CsvRecord(ArchiveRowFields(*r));
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void ArchiveWindow::Copy() {
    QApplication::clipboard()->setText(SelectedCsv());
}

}  // namespace torvane
