// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ui/ArchiveModel.h"

#include <algorithm>

#include "history/archive/HistoryCommand.h"
#include "gui/TableText.h"

namespace torvane {

ArchiveModel::ArchiveModel(const LanguageTable& language, QObject* parent)
    : QAbstractTableModel(parent), m_language(language) {
    qRegisterMetaType<std::vector<ArchiveRow>>();
    qRegisterMetaType<std::vector<ArchiveBucket>>();
    m_thread.setObjectName("archive queries");
    m_queries = new ArchiveQueries(m_latest);
    m_queries->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_queries, &QObject::deleteLater);
    // Queued: the results cross from the worker's thread to this one.
    connect(m_queries, &ArchiveQueries::FirstPage, this, &ArchiveModel::ShowFirstPage, Qt::QueuedConnection);
    connect(m_queries, &ArchiveQueries::Counted, this, &ArchiveModel::ShowCount, Qt::QueuedConnection);
    connect(
        m_queries, &ArchiveQueries::Bucketed, this,
        [this](quint64 generation, std::vector<ArchiveBucket> buckets, bool hourly) {
            if (generation != m_generation) return;
            m_charted = true;
            emit Charted(std::move(buckets), hourly);
        },
        Qt::QueuedConnection);
    m_thread.start();
}

ArchiveModel::~ArchiveModel() {
    // A query under way is let finish; whatever it sends after is dropped with this object.
    m_latest->store(0);
    m_thread.quit();
    m_thread.wait();
}

bool ArchiveModel::Open(const std::string& path) {
    m_path = path;
    const bool opened = m_reader.Open(path);
    m_counted = m_charted = false;
    Reload(true);
    return opened;
}

void ArchiveModel::SetFilter(ArchiveFilter filter, bool hourly) {
    m_filter = std::move(filter);
    m_hourly = hourly;
    m_counted = m_charted = false;
    Reload(true);
}

void ArchiveModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kArchiveColumns) return;
    m_sort = {static_cast<ArchiveColumn>(column), order == Qt::DescendingOrder};
    // The count and the chart do not depend on the order; asked again only if still missing.
    Reload(false);
}

void ArchiveModel::Reload(bool recount) {
    beginResetModel();
    m_pages.clear();
    m_pageOrder.clear();
    if (recount) m_total = 0;
    m_firstPagePending = true;
    m_generation = ++*m_latest;
    endResetModel();
    ArchiveJob job{m_generation, m_path, m_filter, m_sort, kPageRows, !m_counted, !m_charted, m_hourly};
    QMetaObject::invokeMethod(
        m_queries, [queries = m_queries, job = std::move(job)] { queries->Run(job); }, Qt::QueuedConnection);
    emit Updated();
}

void ArchiveModel::Resize(std::int64_t total) {
    if (total > m_total) {
        beginInsertRows({}, static_cast<int>(m_total), static_cast<int>(total - 1));
        m_total = total;
        endInsertRows();
    } else if (total < m_total) {
        beginRemoveRows({}, static_cast<int>(total), static_cast<int>(m_total - 1));
        m_total = total;
        endRemoveRows();
    }
}

void ArchiveModel::ShowFirstPage(quint64 generation, std::vector<ArchiveRow> rows) {
    if (generation != m_generation) return;
    m_firstPagePending = false;
    const auto size = static_cast<std::int64_t>(rows.size());
    m_pages[0] = std::move(rows);
    m_pageOrder.push_back(0);
    if (!m_counted) Resize(std::max(m_total, size));
    if (m_total > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, kArchiveColumns - 1));
    emit Updated();
}

void ArchiveModel::ShowCount(quint64 generation, qint64 count) {
    if (generation != m_generation) return;
    m_counted = true;
    Resize(std::min<std::int64_t>(count, 0x7FFFFFFF));
    emit Updated();
}

const ArchiveRow* ArchiveModel::RowAt(int row) const {
    // The first page of a new order is on its way; later pages are read here, one at a time.
    if (row < 0 || row >= m_total || m_firstPagePending) return nullptr;
    const std::int64_t page = row / kPageRows;
    auto found = m_pages.find(page);
    if (found == m_pages.end()) {
        if (m_pages.size() >= kPagesKept) {
            // The first page, read by the worker, is kept while the filter stands.
            const auto oldest = std::find_if(m_pageOrder.begin(), m_pageOrder.end(), [](auto p) { return p != 0; });
            m_pages.erase(*oldest);
            m_pageOrder.erase(oldest);
        }
        found = m_pages.emplace(page, m_reader.Rows(m_filter, m_sort, page * kPageRows, kPageRows)).first;
    } else {
        m_pageOrder.erase(std::find(m_pageOrder.begin(), m_pageOrder.end(), page));
    }
    m_pageOrder.push_back(page);
    const std::size_t at = static_cast<std::size_t>(row % kPageRows);
    // Rows deleted by retention since the count leave the page short.
    return at < found->second.size() ? &found->second[at] : nullptr;
}

int ArchiveModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_total);
}

int ArchiveModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kArchiveColumns;
}

QVariant ArchiveModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const ArchiveRow* row = RowAt(index.row());
    if (row == nullptr || index.column() < 0 || index.column() >= kArchiveColumns) return {};
    const ArchiveColumnInfo& column = kArchiveColumnTable[static_cast<std::size_t>(index.column())];
    if (column.flag != nullptr)
        return row->*column.flag ? FromTableText(m_language.GetText("ARC_Yes"), m_language.GetResourceId()) : QString();
    const std::string field = ColumnText(column, *row);
    // The router's texts are printable ASCII; a hand-made archive may hold other bytes.
    const QString text = QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
    return role == Qt::ToolTipRole ? PlainToolTip(text) : text;
}

QVariant ArchiveModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= kArchiveColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    return FromTableText(m_language.GetText(kArchiveColumnTable[section].heading), m_language.GetResourceId());
}

}  // namespace torvane
