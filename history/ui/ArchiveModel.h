// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QAbstractTableModel>
#include <QThread>
#include <vector>

#include "history/archive/ArchiveReader.h"
#include "history/ui/ArchiveQueries.h"
#include "lang/LanguageTable.h"

namespace torvane {

// The archive as a table that grows a page at a time as the view scrolls (fetchMore). Every
// query runs on the model's worker thread; the rows, their count, the routers and the chart's
// buckets come back through the event loop, so data() never waits on the database. A new
// filter or order starts a new generation and whatever the worker still sends for an older
// one is dropped.
class ArchiveModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ArchiveModel(const LanguageTable& language, QObject* parent);
    ~ArchiveModel() override;

    // Reads the archive at path from the start, its routers with it.
    void Open(const std::string& path);
    // Shows the rows the filter selects, counted and charted (hourly or daily) again; the sort stays.
    void SetFilter(ArchiveFilter filter, bool hourly = false);
    // Whether the count of the rows the filter selects has come; Total() is that count.
    bool Counted() const { return m_counted; }
    std::int64_t Total() const { return m_total; }
    // Whether a page is on its way.
    bool Fetching() const { return m_fetching; }
    // The worker whose signals carry the results, emitted on its own thread.
    ArchiveQueries& Queries() { return *m_queries; }
    const std::string& Path() const { return m_path; }
    const ArchiveFilter& Filter() const { return m_filter; }
    ArchiveSort Sort() const { return m_sort; }
    // The row at a table row; nullptr outside the table.
    const ArchiveRow* RowAt(int row) const;
    // Whether a row read is not seen (it shows bold).
    bool HasUnseen() const;
    // Every row read shows as seen, until read again.
    void ShowAllSeen();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    static constexpr int kPageRows = 256;

signals:
    // The shown rows or their count changed.
    void Updated();
    void Charted(std::vector<torvane::ArchiveBucket> buckets, bool hourly);
    void RoutersRead(std::vector<std::string> routers);

private:
    void Reload(bool recount);
    void Post(ArchiveJob job);
    void ShowPage(quint64 generation, ArchivePage page, bool whole);
    void ShowCount(quint64 generation, qint64 count);

    const LanguageTable& m_language;
    ArchiveFilter m_filter;
    ArchiveSort m_sort;
    std::string m_path;
    bool m_hourly = false;
    bool m_routersWanted = false;
    std::int64_t m_total = 0;
    bool m_counted = false;
    bool m_charted = false;
    bool m_fetching = false;
    bool m_whole = false;  // every row the filter selects is in m_rows
    std::vector<ArchiveRow> m_rows;
    std::optional<ArchiveKey> m_last;
    quint64 m_generation = 0;
    std::shared_ptr<std::atomic<quint64>> m_latest = std::make_shared<std::atomic<quint64>>(0);
    QThread m_thread;
    ArchiveQueries* m_queries = nullptr;  // lives on m_thread, deleted when it ends
};

}  // namespace torvane
