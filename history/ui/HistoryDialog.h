// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>
#include <QTimer>

#include "history/HistoryLog.h"
#include "lang/LanguageTable.h"

class QTableWidget;

namespace torvane {

// The History window: the in-memory history as nine columns, newest on top, refreshed
// every 30 seconds and by its Refresh button (Enter). It never changes the history.
class HistoryDialog : public QDialog {
public:
    HistoryDialog(const LanguageTable& language, const HistoryLog& history, QWidget* parent);

    void FillList();
    void Refresh();
    QTableWidget* List() const { return m_list; }

private:
    QString Text(const char* key) const;
    // The list, its headings and its size; its columns are set once the window is laid out.
    void MakeList();

    const LanguageTable& m_language;
    const HistoryLog& m_history;
    QTableWidget* m_list = nullptr;
    QTimer m_refreshTimer;
};

// Column widths in pixels for a list whose client area is clientWidth wide.
std::vector<int> HistoryColumnWidths(int clientWidth);

}  // namespace torvane
