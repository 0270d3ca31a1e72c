// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ui/HistoryDialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "decoding/RouterText.h"
#include "gui/DialogUnits.h"
#include "gui/TableText.h"

namespace torvane {

namespace {
constexpr const char* kHeadings[] = {"HIS_Systime",  "HIS_Routime", "HIS_SID", "HIS_AVType", "HIS_AVName",
                                     "HIS_Severity", "HIS_Src",     "HIS_Dst", "HIS_Act"};
constexpr int kColumns = 9;
constexpr int kRefreshMs = 30000;
}  // namespace

std::vector<int> HistoryColumnWidths(int clientWidth) {
    const int u = clientWidth / 9;
    return {u + 30, u + 10, u - 45, u - 10, u + 30, u - 25, u + 10, u + 10, u - 30};
}

HistoryDialog::HistoryDialog(const LanguageTable& language, const HistoryLog& history, QWidget* parent)
    : QDialog(parent), m_language(language), m_history(history) {
    const int id = language.GetResourceId();
    auto text = [&](const char* key) { return FromTableText(language.GetText(key), id); };
    setObjectName("HistoryDialog");
    setWindowTitle(text("HIS_Title"));
    setFont(DialogFont());
    const DialogUnits du(font(), language.GetResourceId() == kChineseResource);
    setFixedSize(du.Size(515, 234));

    auto* keeps =
        new QLabel(text("HIS_Current") + " " + QString::number(kHistoryLines) + " " + text("HIS_Records"), this);
    keeps->setObjectName("keepsLabel");
    keeps->setGeometry(du.Rect(7, 7, 242, 8));

    m_list = new QTableWidget(0, kColumns, this);
    m_list->setObjectName("historyList");
    m_list->setGeometry(du.Rect(7, 18, 501, 192));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    QStringList headings;
    for (const char* key : kHeadings)
        headings << text(key);
    m_list->setHorizontalHeaderLabels(headings);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const std::vector<int> widths = HistoryColumnWidths(m_list->contentsRect().width());
    for (int c = 0; c < kColumns; ++c)
        m_list->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);

    auto* refresh = new QPushButton(text("BTN_Refresh"), this);
    refresh->setObjectName("refreshButton");
    refresh->setDefault(true);
    refresh->setGeometry(du.Rect(405, 213, 50, 14));
    connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });

    FillList();

    // The count as it was when the window opened; refreshes leave it.
    auto* count = new QLabel(text("HIS_Count") + ": " + QString::number(m_history.m_historyCount), this);
    count->setObjectName("countLabel");
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    count->setGeometry(du.Rect(275, 7, 233, 8));

    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { Refresh(); });
    m_refreshTimer.start(kRefreshMs);
}

void HistoryDialog::FillList() {
    const int id = m_language.GetResourceId();
    for (const std::string& line : m_history.m_history) {
        if (line.empty()) break;
        const std::vector<std::string> pieces = SplitHistoryLine(line);
        m_list->insertRow(0);
        for (int c = 0; c < kColumns && c < static_cast<int>(pieces.size()); ++c) {
            // Lines filed before router text became UTF-8 at the intake may hold a Chinese
            // router's GBK: read by the intake's own rule.
            auto* item = new QTableWidgetItem(FromTableText(RouterTextToUtf8(pieces[static_cast<std::size_t>(c)]), id));
            // Narrow columns cut long names; the tooltip shows the whole field.
            item->setToolTip(PlainToolTip(item->text()));
            m_list->setItem(0, c, item);
        }
    }
}

void HistoryDialog::Refresh() {
    m_list->setRowCount(0);
    FillList();
}

}  // namespace torvane
