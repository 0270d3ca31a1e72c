// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ui/ArchiveModel.h"

#include <algorithm>

#include "history/archive/HistoryCommand.h"
#include "gui/TableText.h"

namespace torvane {

namespace {
constexpr const char* kHeadings[kArchiveColumns] = {"HIS_Systime",  "HIS_Routime",  "ARC_Kind", "HIS_AVName", "HIS_Act",
                                                    "HIS_Severity", "HIS_Src",      "HIS_Dst",  "ARC_Router", "HIS_SID",
                                                    "HIS_AVType",   "ARC_Withheld", "ARC_Count"};
}

ArchiveModel::ArchiveModel(const LanguageTable& language, QObject* parent)
    : QAbstractTableModel(parent), m_language(language) {
}

bool ArchiveModel::Open(const std::string& path) {
    const bool opened = m_reader.Open(path);
    Reload();
    return opened;
}

void ArchiveModel::SetFilter(ArchiveFilter filter) {
    m_filter = std::move(filter);
    Reload();
}

void ArchiveModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kArchiveColumns) return;
    m_sort = {static_cast<ArchiveColumn>(column), order == Qt::DescendingOrder};
    Reload();
}

void ArchiveModel::Reload() {
    beginResetModel();
    m_pages.clear();
    m_pageOrder.clear();
    m_total = m_reader.Count(m_filter);
    endResetModel();
}

const ArchiveRow* ArchiveModel::RowAt(int row) const {
    if (row < 0 || row >= m_total) return nullptr;
    const std::int64_t page = row / kPageRows;
    auto found = m_pages.find(page);
    if (found == m_pages.end()) {
        if (m_pages.size() >= kPagesKept) {
            m_pages.erase(m_pageOrder.front());
            m_pageOrder.erase(m_pageOrder.begin());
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
    return parent.isValid() ? 0 : static_cast<int>(std::min<std::int64_t>(m_total, 0x7FFFFFFF));
}

int ArchiveModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kArchiveColumns;
}

QVariant ArchiveModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const ArchiveRow* row = RowAt(index.row());
    if (row == nullptr) return {};
    std::vector<std::string> fields = ArchiveRowFields(*row);
    std::string& field = fields.at(static_cast<std::size_t>(index.column()));
    if (index.column() == static_cast<int>(ArchiveColumn::Withheld))
        return row->withheld ? FromTableText(m_language.GetText("ARC_Yes"), m_language.GetResourceId()) : QString();
    // The router's texts are printable ASCII; a hand-made archive may hold other bytes.
    return QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
}

QVariant ArchiveModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= kArchiveColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    return FromTableText(m_language.GetText(kHeadings[section]), m_language.GetResourceId());
}

}  // namespace torvane
