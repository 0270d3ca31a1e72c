// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <utility>

#include "history/ui/AlertChart.h"
#include "history/ui/ArchiveExport.h"
#include "history/ui/ArchiveModel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace torvane {

// The alert archive window: a search box over every field, filters for kind, router and time
// range, the chart of the shown range above a table sorted by any column (newest first at
// the start), CSV export of what is shown and copy of the selected rows. Alerts nobody has seen
// show bold; the window tells which of them it showed, and "Mark all as seen" asks for the rest.
// Every read runs on a worker with a read-only connection of its own; the window never waits
// on the archive and never writes it (the seen marks go to the archive's writer).
class ArchiveWindow : public QWidget {
public:
    ArchiveWindow(const LanguageTable& language, std::string path, QWidget* parent = nullptr);

    // Reads the archive again (new alerts, a changed router list) keeping the filters.
    void Refresh();
    // Starts writing the shown rows in their order as CSV to path, with a progress bar and a
    // cancel button in the window; false when an export is already under way. Exporter()
    // says when it is done.
    bool ExportCsv(const QString& path);
    ArchiveExport& Exporter() { return m_exporter; }
    // The selected rows as CSV records, in table order; also put on the clipboard by Copy.
    QString SelectedCsv() const;
    ArchiveModel& Model() { return *m_model; }

    // Shows every alert, newest first, and selects the newest row alike (same kind, received
    // text, name, source and destination) once it is read. A row that the archive's writer
    // has not committed yet is looked for again, a few times over some seconds.
    void SelectAlert(ArchiveRow alike);
    // Shows the alerts received at or after sinceUnix and before untilUnix, until the range
    // box is changed.
    void ShowSpan(std::int64_t sinceUnix, std::int64_t untilUnix);
    // How many alerts wait unseen; "Mark all as seen" is offered while any do.
    void SetUnseen(std::int64_t unseen);
    // Runs with the archive ids of unseen rows as the window shows them, each once.
    void OnRowsShown(std::function<void(std::vector<std::int64_t>)> shown) { m_rowsShown = std::move(shown); }
    // Runs when "Mark all as seen" is pressed.
    void OnMarkAllSeen(std::function<void()> markAll) { m_markAll = std::move(markAll); }
    // The row selected first in table order; nullptr for none.
    const ArchiveRow* SelectedRow() const;
    // Whether a selection asked for is still looked for.
    bool Selecting() const { return m_selecting.has_value(); }

    static constexpr int kSelectTries = 12;
    static constexpr int kSelectRetryMs = 250;
    AlertChart& Chart() { return *m_chart; }

    // The time range choices, in the range box's order; seconds back from now (0 = all).
    static constexpr std::int64_t kRanges[] = {0, 86400, 7 * 86400, 30 * 86400};

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString Text(const char* key) const;
    void MakeFilters();
    void MakeTable();
    void LayOut();
    void Connect();
    void ShowRouters(const std::vector<std::string>& routers);
    void ShowExportProgress(qint64 rows);
    void EndExport();
    void ApplyFilter();
    void ShowUpdate();
    void FitColumns();
    void Export();
    void Copy();
    void TellShown();
    void TrySelect();
    void MarkAllSeen();
    void ShowMarkButton();

    const LanguageTable& m_language;
    std::string m_path;
    ArchiveModel* m_model = nullptr;
    AlertChart* m_chart = nullptr;
    QLineEdit* m_search = nullptr;
    QComboBox* m_kind = nullptr;
    QComboBox* m_router = nullptr;
    QComboBox* m_range = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_cancelExport = nullptr;
    QPushButton* m_markSeen = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_shown = nullptr;
    QTableView* m_table = nullptr;
    QTimer m_searchDelay;
    ArchiveExport m_exporter;
    std::optional<std::pair<std::int64_t, std::int64_t>> m_span;
    std::optional<ArchiveRow> m_selecting;
    int m_selectTries = 0;
    QTimer m_selectRetry;
    std::int64_t m_unseen = 0;
    std::set<std::int64_t> m_told;  // unseen rows shown and told
    std::function<void(std::vector<std::int64_t>)> m_rowsShown;
    std::function<void()> m_markAll;
};

}  // namespace torvane
