// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ui/HistoryDialog.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

#include "router/RouterText.h"
#include "gui/PlainToolTip.h"

namespace torvane {

namespace {
constexpr const char* kHeadings[] = {"HIS_Systime",  "HIS_Routime", "HIS_SID", "HIS_AVType", "HIS_AVName",
                                     "HIS_Severity", "HIS_Src",     "HIS_Dst", "HIS_Act"};
constexpr int kColumns = static_cast<int>(kHistoryFields.size());
static_assert(std::size(kHeadings) == kHistoryFields.size());
constexpr int kRefreshMs = 30000;
}  // namespace

std::vector<int> HistoryColumnWidths(int clientWidth) {
    const int u = clientWidth / 9;
    return {u + 30, u + 10, u - 45, u - 10, u + 30, u - 25, u + 10, u + 10, u - 30};
}

HistoryDialog::HistoryDialog(const LanguageTable& language, const HistoryLog& history, QWidget* parent)
    : QDialog(parent), m_language(language), m_history(history) {
    setObjectName("HistoryDialog");
    setWindowTitle(Text("HIS_Title"));
    auto* keeps =
        new QLabel(Text("HIS_Current") + " " + QString::number(kHistoryLines) + " " + Text("HIS_Records"), this);
    keeps->setObjectName("keepsLabel");
    // The count as it was when the window opened; refreshes leave it.
    auto* count = new QLabel(Text("HIS_Count") + ": " + QString::number(m_history.Entries().size()), this);
    count->setObjectName("countLabel");
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MakeList();
    auto* refresh = new QPushButton(Text("BTN_Refresh"), this);
    refresh->setObjectName("refreshButton");
    refresh->setDefault(true);
    connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });

    // The two counts above the list, at its left and right ends; Refresh under it at the right.
    auto* layout = new QGridLayout(this);
    layout->addWidget(keeps, 0, 0);
    layout->addWidget(count, 0, 1);
    layout->addWidget(m_list, 1, 0, 1, 2);
    layout->addWidget(refresh, 2, 1, Qt::AlignRight);
    layout->setRowStretch(1, 1);
    // Nine columns of some fourteen letters and about sixteen rows, as the window always
    // had, within the screen.
    const QFontMetrics metrics = fontMetrics();
    const QSize list(metrics.averageCharWidth() * 9 * 14, metrics.height() * 20);
    const QSize wanted = sizeHint() + list - m_list->sizeHint();
    resize(screen() != nullptr ? wanted.boundedTo(screen()->availableGeometry().size()) : wanted);
    layout->activate();
    const std::vector<int> widths = HistoryColumnWidths(m_list->contentsRect().width());
    for (int c = 0; c < kColumns; ++c)
        m_list->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);

    FillList();
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { Refresh(); });
    m_refreshTimer.start(kRefreshMs);
}

QString HistoryDialog::Text(const char* key) const {
    return QString::fromStdString(m_language.GetText(key));
}

void HistoryDialog::MakeList() {
    m_list = new QTableWidget(0, kColumns, this);
    m_list->setObjectName("historyList");
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    QStringList headings;
    for (const char* key : kHeadings)
        headings << Text(key);
    m_list->setHorizontalHeaderLabels(headings);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void HistoryDialog::FillList() {
    for (const HistoryEntry& entry : m_history.Entries()) {
        m_list->insertRow(0);
        for (int c = 0; c < kColumns; ++c) {
            // Lines filed before router text became UTF-8 at the intake may hold a Chinese
            // router's GBK: read by the intake's own rule.
            const std::string& field = entry.*kHistoryFields[static_cast<std::size_t>(c)];
            auto* item = new QTableWidgetItem(QString::fromStdString(RouterTextToUtf8(field)));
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
