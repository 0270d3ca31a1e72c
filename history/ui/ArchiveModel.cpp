// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ui/ArchiveModel.h"

#include <QFont>
#include <algorithm>
#include <thread>

#include "history/archive/HistoryCommand.h"
#include "gui/PlainToolTip.h"
#include "router/AlertKind.h"

namespace torvane {

// Feeds a table view from queries that run on a worker thread. Open, SetFilter and sort all end in
// Reload, which empties the rows, takes a new generation and posts a job; the worker's signals
// come back queued to ShowPage, ShowCount and the two lambdas here. The generation, shared with
// the worker through m_latest, ties a result to the request that asked for it. SetFilter and sort
// reuse the path that Open stored.
ArchiveModel::ArchiveModel(const LanguageTable& language, QObject* parent)
    : QAbstractTableModel(parent), m_language(language) {
    // A queued signal copies its arguments, which Qt can do only for types it knows at run time.
    qRegisterMetaType<ArchivePage>();
    qRegisterMetaType<std::vector<ArchiveBucket>>();
    qRegisterMetaType<std::vector<std::string>>();
    // The thread that shows the table never reads the archive; tests count what it does.
    ArchiveReader::WatchThread(std::this_thread::get_id());
    m_thread.setObjectName("archive queries");
    m_queries = new ArchiveQueries(m_latest);
    m_queries->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_queries, &QObject::deleteLater);
    // Queued: the results cross from the worker's thread to this one.
    connect(m_queries, &ArchiveQueries::Paged, this, &ArchiveModel::ShowPage, Qt::QueuedConnection);
    connect(m_queries, &ArchiveQueries::Counted, this, &ArchiveModel::ShowCount, Qt::QueuedConnection);
    connect(
        m_queries, &ArchiveQueries::Bucketed, this,
        [this](quint64 generation, std::vector<ArchiveBucket> buckets, bool hourly) {
            if (generation != m_generation) return;
            m_charted = true;
            emit Charted(std::move(buckets), hourly);
        },
        Qt::QueuedConnection);
    connect(
        m_queries, &ArchiveQueries::Routers, this,
        [this](std::vector<std::string> routers) {
            // Cleared only when the routers arrive: a job overtaken before it read them leaves the
            // flag set, and the next Reload asks again.
            m_routersWanted = false;
            emit RoutersRead(std::move(routers));
        },
        Qt::QueuedConnection);
    m_thread.start();
}

ArchiveModel::~ArchiveModel() {
    // A query under way is let finish; whatever it sends after is dropped with this object.
    m_latest->store(0);
    // Generations start at 1, so with 0 stored every job still queued is stale and returns at
    // once. A QThread must not be destroyed while it runs, hence the wait.
    m_thread.quit();
    m_thread.wait();
}

void ArchiveModel::Open(const std::string& path) {
    m_path = path;
    m_routersWanted = true;
    m_counted = m_charted = false;
    Reload(true);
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
    m_rows.clear();
    m_last.reset();
    m_whole = false;
    // A new order selects the same rows, so a count already shown is kept.
    if (recount) m_total = 0;
    // Makes results on their way and jobs still queued stale in one step: after 7 comes 8, and a
    // page marked 7 is dropped.
    m_generation = ++*m_latest;
    endResetModel();
    // Asks only for what is missing. A sort made before the count came asks for it again, since
    // the overtaken job's count would be dropped.
    Post({m_generation, m_path, m_filter, m_sort, std::nullopt, kPageRows, m_routersWanted, !m_counted, !m_charted,
          m_hourly});
    emit Updated();
}

void ArchiveModel::Post(ArchiveJob job) {
    m_fetching = true;
    QMetaObject::invokeMethod(
        m_queries, [queries = m_queries, job = std::move(job)] { queries->Run(job); }, Qt::QueuedConnection);
}

bool ArchiveModel::canFetchMore(const QModelIndex& parent) const {
    // Needs a key to go on from, so the first page comes from Reload, not from here. One page at a
    // time: two requests after the same key would add the same rows twice.
    return !parent.isValid() && !m_fetching && !m_whole && m_last.has_value();
}

void ArchiveModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // Keeps the current generation, so the page is added to the rows shown. No path is set, so the
    // worker goes on with the connection it has, and count and chart are not asked for again.
    ArchiveJob job;
    job.generation = m_generation;
    job.filter = m_filter;
    job.sort = m_sort;
    job.after = m_last;
    job.pageRows = kPageRows;
    Post(std::move(job));
}

void ArchiveModel::ShowPage(quint64 generation, ArchivePage page, bool whole) {
    if (generation != m_generation) return;
    m_fetching = false;
    m_whole = whole;
    // A page without a last key leaves the former one in place.
    if (page.last) m_last = std::move(page.last);
    if (!page.rows.empty()) {
        // With 256 rows held and 40 new ones the view is told of rows 256 to 295. The range
        // includes its end, so an empty page must not get here.
        const auto first = static_cast<int>(m_rows.size());
        beginInsertRows({}, first, first + static_cast<int>(page.rows.size()) - 1);
        m_rows.insert(m_rows.end(), std::make_move_iterator(page.rows.begin()),
                      std::make_move_iterator(page.rows.end()));
        endInsertRows();
    }
    emit Updated();
}

void ArchiveModel::ShowCount(quint64 generation, qint64 count) {
    if (generation != m_generation) return;
    m_counted = true;
    m_total = count;
    emit Updated();
}

const ArchiveRow* ArchiveModel::RowAt(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < m_rows.size() ? &m_rows[static_cast<std::size_t>(row)] : nullptr;
}

bool ArchiveModel::HasUnseen() const {
    return std::any_of(m_rows.begin(), m_rows.end(), [](const ArchiveRow& row) { return !row.seen; });
}

void ArchiveModel::ShowAllSeen() {
    for (ArchiveRow& row : m_rows)
        row.seen = true;
    // Makes the view ask for the fonts again, so the bold goes.
    if (!m_rows.empty()) emit dataChanged(index(0, 0), index(static_cast<int>(m_rows.size()) - 1, kArchiveColumns - 1));
}

int ArchiveModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ArchiveModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kArchiveColumns;
}

QVariant ArchiveModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::FontRole) return {};
    const ArchiveRow* row = RowAt(index.row());
    if (row == nullptr || index.column() < 0 || index.column() >= kArchiveColumns) return {};
    if (role == Qt::FontRole) {
        if (row->seen) return {};
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    const ArchiveColumnInfo& column = kArchiveColumnTable[static_cast<std::size_t>(index.column())];
    // A flag column shows the word for yes or stays empty, as text and as tooltip alike.
    if (column.flag != nullptr)
        return row->*column.flag ? QString::fromStdString(m_language.GetText("ARC_Yes")) : QString();
    // A kind this build knows is shown in the window's language; another as the archive holds it.
    const AlertKindInfo* kind = column.column == ArchiveColumn::Kind ? FindKind(row->kind) : nullptr;
    const std::string field = kind != nullptr ? m_language.GetText(kind->languageKey) : ColumnText(column, *row);
    // The router's texts are printable ASCII; a hand-made archive may hold other bytes.
    const QString text = QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
    return role == Qt::ToolTipRole ? PlainToolTip(text) : text;
}

QVariant ArchiveModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= kArchiveColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromStdString(m_language.GetText(kArchiveColumnTable[section].heading));
}

}  // namespace torvane
