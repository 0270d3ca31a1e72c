// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QAbstractTableModel>
#include <map>
#include <vector>

#include "history/archive/ArchiveReader.h"
#include "lang/LanguageTable.h"

namespace torvane {

// The archive as a table: rows are read a page at a time from a read-only connection and
// only a few pages are kept, so a million rows cost no more memory than a hundred.
class ArchiveModel : public QAbstractTableModel {
public:
    ArchiveModel(const LanguageTable& language, QObject* parent);

    bool Open(const std::string& path);
    const std::string& Error() const { return m_reader.Error(); }
    // Shows the rows the filter selects, counted again; the sort stays.
    void SetFilter(ArchiveFilter filter);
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

private:
    void Reload();

    const LanguageTable& m_language;
    mutable ArchiveReader m_reader;
    ArchiveFilter m_filter;
    ArchiveSort m_sort;
    std::int64_t m_total = 0;
    mutable std::map<std::int64_t, std::vector<ArchiveRow>> m_pages;
    mutable std::vector<std::int64_t> m_pageOrder;  // least recently used first
};

}  // namespace torvane
