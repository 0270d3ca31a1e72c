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
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>
#include <set>

#include "history/archive/HistoryCommand.h"
#include "gui/TableText.h"

namespace torvane {

namespace {
constexpr int kSearchDelayMs = 250;
}  // namespace

ArchiveWindow::ArchiveWindow(const LanguageTable& language, std::string path, QWidget* parent)
    : QWidget(parent, Qt::Window), m_language(language), m_path(std::move(path)) {
    const int id = language.GetResourceId();
    auto text = [&](const char* key) { return FromTableText(language.GetText(key), id); };
    setObjectName("ArchiveWindow");
    setWindowTitle(text("HIS_Title"));
    setMinimumSize(560, 360);
    resize(980, 600);

    m_search = new QLineEdit(this);
    m_search->setObjectName("archiveSearch");
    m_search->setPlaceholderText(text("ARC_Search"));
    m_search->setClearButtonEnabled(true);
    m_kind = new QComboBox(this);
    m_kind->setObjectName("archiveKind");
    m_kind->addItem(text("ARC_AllKinds"), QString());
    for (const AlertKindInfo& kind : kAlertKindTable)
        m_kind->addItem(text(kind.languageKey), QString::fromLatin1(kind.name));
    m_router = new QComboBox(this);
    m_router->setObjectName("archiveRouter");
    m_range = new QComboBox(this);
    m_range->setObjectName("archiveRange");
    for (const char* key : {"ARC_AllTime", "ARC_Day", "ARC_Week", "ARC_Month"})
        m_range->addItem(text(key));
    m_export = new QPushButton(text("ARC_Export"), this);
    m_export->setObjectName("archiveExport");
    m_copy = new QPushButton(text("ARC_Copy"), this);
    m_copy->setObjectName("archiveCopy");
    m_shown = new QLabel(this);
    m_shown->setObjectName("archiveShown");

    m_chart = new AlertChart(language, this);
    m_chart->setFixedHeight(120);

    m_model = new ArchiveModel(language, this);
    connect(m_model, &ArchiveModel::Updated, this, [this] { ShowUpdate(); });
    connect(m_model, &ArchiveModel::Charted, m_chart, &AlertChart::SetBuckets);
    m_table = new QTableView(this);
    m_table->setObjectName("archiveTable");
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->verticalHeader()->hide();
    // Rows of one height: the view then never measures a million of them.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    // Column widths measured on the rows in view only, never on pages still to be read.
    m_table->verticalHeader()->setResizeContentsPrecision(0);
    m_table->horizontalHeader()->setSectionsClickable(true);
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Set before sorting is switched on, which sorts by the indicator at once.
    m_table->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    m_table->setSortingEnabled(true);

    auto* filters = new QHBoxLayout;
    filters->addWidget(m_search, 3);
    filters->addWidget(m_kind, 1);
    filters->addWidget(m_router, 1);
    filters->addWidget(m_range, 1);
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_shown, 1);
    actions->addWidget(m_copy);
    actions->addWidget(m_export);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_chart);
    layout->addWidget(m_table, 1);
    layout->addLayout(actions);

    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(kSearchDelayMs);
    connect(&m_searchDelay, &QTimer::timeout, this, [this] { ApplyFilter(); });
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_searchDelay.start(); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { ApplyFilter(); });
    for (QComboBox* box : {m_kind, m_router, m_range})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
    connect(m_export, &QPushButton::clicked, this, [this] { Export(); });
    connect(m_copy, &QPushButton::clicked, this, [this] { Copy(); });
    auto* copyKey = new QShortcut(QKeySequence::Copy, m_table);
    connect(copyKey, &QShortcut::activated, this, [this] { Copy(); });
    // Escape closes it, as it closes the other windows of the program.
    auto* closeKey = new QShortcut(Qt::Key_Escape, this);
    connect(closeKey, &QShortcut::activated, this, [this] { close(); });
    auto* refreshKey = new QShortcut(QKeySequence::Refresh, this);
    connect(refreshKey, &QShortcut::activated, this, [this] { Refresh(); });

    Refresh();
}

void ArchiveWindow::Refresh() {
    m_model->Open(m_path);
    const QString router = m_router->currentData().toString();
    {
        const QSignalBlocker block(m_router);
        m_router->clear();
        m_router->addItem(FromTableText(m_language.GetText("ARC_AllRouters"), m_language.GetResourceId()), QString());
        for (const std::string& r : m_model->Reader().Routers())
            m_router->addItem(QString::fromStdString(r), QString::fromStdString(r));
        m_router->setCurrentIndex(std::max(0, m_router->findData(router)));
    }
    ApplyFilter();
}

void ArchiveWindow::ApplyFilter() {
    m_searchDelay.stop();
    ArchiveFilter filter;
    filter.search = m_search->text().toStdString();
    if (const QString kind = m_kind->currentData().toString(); !kind.isEmpty()) filter.kinds = {kind.toStdString()};
    filter.router = m_router->currentData().toString().toStdString();
    const std::int64_t back = kRanges[std::clamp(m_range->currentIndex(), 0, 3)];
    if (back != 0) filter.sinceUnix = QDateTime::currentSecsSinceEpoch() - back;
    // The rows, their count and the chart follow from the worker; see ShowUpdate.
    m_model->SetFilter(filter, back == 86400);
}

void ArchiveWindow::ShowUpdate() {
    // "…" while the count is on its way: the rows shown so far are only the first page.
    const QString count = m_model->Counted() ? QString::number(m_model->rowCount()) : QStringLiteral("…");
    m_shown->setText(count + " " + FromTableText(m_language.GetText("ARC_Shown"), m_language.GetResourceId()));
    // Sized to the text of the rows in view; the full text is in each cell's tooltip.
    m_table->resizeColumnsToContents();
}

bool ArchiveWindow::ExportCsv(const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const auto write = [&file](const std::string& record) {
        return file.write(record.data(), static_cast<qint64>(record.size())) == static_cast<qint64>(record.size());
    };
    bool ok = write(CsvRecord(ArchiveColumnTitles()));
    const int page = 2000;
    for (std::int64_t offset = 0; ok; offset += page) {
        const std::vector<ArchiveRow> rows = m_model->Reader().Rows(m_model->Filter(), m_model->Sort(), offset, page);
        for (const ArchiveRow& row : rows)
            ok = ok && write(CsvRecord(ArchiveRowFields(row)));
        if (static_cast<int>(rows.size()) < page) break;
    }
    return ok && file.commit();
}

void ArchiveWindow::Export() {
    // Not modal: the event loop keeps running while the user picks the file.
    auto* dialog = new QFileDialog(this, FromTableText(m_language.GetText("ARC_Export"), m_language.GetResourceId()),
                                   QString(), "CSV (*.csv)");
    dialog->setObjectName("archiveExportDialog");
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix("csv");
    dialog->selectFile("torvane-alerts.csv");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) { ExportCsv(path); });
    dialog->open();
}

QString ArchiveWindow::SelectedCsv() const {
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
