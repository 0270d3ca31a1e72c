// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QAbstractTableModel>
#include <QThread>
#include <map>
#include <vector>

#include "history/archive/ArchiveReader.h"
#include "history/ui/ArchiveQueries.h"
#include "lang/LanguageTable.h"

namespace torvane {

// The archive as a table: rows are read a page at a time from a read-only connection and
// only a few pages are kept, so a million rows cost no more memory than a hundred. The count,
// the first page and the chart's buckets, slow on a large archive, come from a worker thread:
// until they arrive the table shows what it has and Counted() is false.
class ArchiveModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ArchiveModel(const LanguageTable& language, QObject* parent);
    ~ArchiveModel() override;

    bool Open(const std::string& path);
    const std::string& Error() const { return m_reader.Error(); }
    // Shows the rows the filter selects, counted and charted (hourly or daily) again; the sort stays.
    void SetFilter(ArchiveFilter filter, bool hourly = false);
    // Whether the rows shown are all the filter selects, or the count is still on its way.
    bool Counted() const { return m_counted; }
    // The worker whose signals carry the results, emitted on its own thread.
    ArchiveQueries& Queries() { return *m_queries; }
    const ArchiveFilter& Filter() const { return m_filter; }
    ArchiveSort Sort() const { return m_sort; }
    ArchiveReader& Reader() { return m_reader; }
    // The row at a table row; nullptr outside the table.
    const ArchiveRow* RowAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    static constexpr int kPageRows = 256;
    static constexpr std::size_t kPagesKept = 8;

signals:
    // The shown rows or their count changed.
    void Updated();
    void Charted(std::vector<torvane::ArchiveBucket> buckets, bool hourly);

private:
    void Reload(bool recount);
    void ShowFirstPage(quint64 generation, std::vector<ArchiveRow> rows);
    void ShowCount(quint64 generation, qint64 count);
    void Resize(std::int64_t total);

    const LanguageTable& m_language;
    mutable ArchiveReader m_reader;
    ArchiveFilter m_filter;
    ArchiveSort m_sort;
    std::string m_path;
    bool m_hourly = false;
    std::int64_t m_total = 0;
    bool m_counted = false;
    bool m_charted = false;
    bool m_firstPagePending = false;
    quint64 m_generation = 0;
    std::shared_ptr<std::atomic<quint64>> m_latest = std::make_shared<std::atomic<quint64>>(0);
    QThread m_thread;
    ArchiveQueries* m_queries = nullptr;  // lives on m_thread, deleted when it ends
    mutable std::map<std::int64_t, std::vector<ArchiveRow>> m_pages;
    mutable std::vector<std::int64_t> m_pageOrder;  // least recently used first
};

}  // namespace torvane
