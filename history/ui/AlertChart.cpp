// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ui/AlertChart.h"

#include <QPainter>
#include <algorithm>

namespace torvane {

namespace {

QColor KindColour(const std::string& kind) {
    const AlertKindInfo* info = FindKind(kind);
    return QColor::fromRgb(info != nullptr ? info->colour : kOtherKindColour);
}

}  // namespace

AlertChart::AlertChart(const LanguageTable& language, QWidget* parent) : QWidget(parent), m_language(language) {
    setObjectName("archiveChart");
    setMinimumSize(minimumSizeHint());
}

void AlertChart::SetBuckets(const std::vector<ArchiveBucket>& buckets, bool hourly) {
    m_hourly = hourly;
    m_totals.clear();
    m_byKind.clear();
    for (const ArchiveBucket& b : buckets) {
        if (m_totals.empty() || m_totals.back().first != b.start) {
            m_totals.emplace_back(b.start, 0);
            m_byKind.emplace_back();
        }
        m_totals.back().second += b.alerts;
        m_byKind.back()[b.kind] += b.alerts;
    }
    update();
}

void AlertChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const QFontMetrics fm(font());
    const int line = fm.height();
    p.setPen(palette().text().color());
    p.drawText(QRect(4, 2, width() - 8, line), Qt::AlignLeft,
               QString::fromStdString(m_language.GetText(m_hourly ? "ARC_PerHour" : "ARC_PerDay")));
    std::int64_t most = 0;
    for (const auto& [start, n] : m_totals)
        most = std::max(most, n);
    p.drawText(QRect(4, 2, width() - 8, line), Qt::AlignRight, QString::number(most));

    // The legend: the kinds shown, in their colours.
    std::vector<std::string> kinds;
    for (const auto& byKind : m_byKind)
        for (const auto& [kind, n] : byKind)
            if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
    std::sort(kinds.begin(), kinds.end());
    int x = 4;
    const int legendY = height() - line - 2;
    for (const std::string& kind : kinds) {
        p.fillRect(x, legendY + line / 4, line / 2, line / 2, KindColour(kind));
        x += line / 2 + 3;
        const QString name = QString::fromStdString(kind);
        p.drawText(x, legendY, fm.horizontalAdvance(name), line, Qt::AlignVCenter, name);
        x += fm.horizontalAdvance(name) + 8;
    }

    const QRect plot(4, line + 4, width() - 8, legendY - line - 8);
    if (m_totals.empty() || most == 0 || plot.height() < 4) return;
    const double barWidth = static_cast<double>(plot.width()) / static_cast<double>(m_totals.size());
    for (std::size_t i = 0; i < m_totals.size(); ++i) {
        double y = plot.bottom() + 1;
        const double left = plot.left() + barWidth * static_cast<double>(i);
        for (const std::string& kind : kinds) {
            const auto found = m_byKind[i].find(kind);
            if (found == m_byKind[i].end()) continue;
            const double h =
                static_cast<double>(plot.height()) * static_cast<double>(found->second) / static_cast<double>(most);
            y -= h;
            p.fillRect(QRectF(left, y, std::max(1.0, barWidth - 1), h), KindColour(kind));
        }
    }
    p.setPen(palette().mid().color());
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
}

}  // namespace torvane
