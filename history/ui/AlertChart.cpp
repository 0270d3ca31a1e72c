// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ui/AlertChart.h"

#include <QDateTime>
#include <QPainter>
#include <algorithm>

namespace torvane {

namespace {

// Draws a stacked bar chart of alerts per hour or day, with a title, the peak count and a legend.
// SetBuckets regroups the archive's buckets into three parallel lists: a start with its total, the
// counts by kind, and the slot on the time axis. It then asks for a repaint. paintEvent takes its
// geometry from PlotRect and BarRects and splits each bar by kind. Kinds fixes one order that the
// legend and the stacking share, so colours and names match.
QColor KindColour(const std::string& kind) {
    const AlertKindInfo* info = FindKind(kind);
    return QColor::fromRgb(info != nullptr ? info->colour : kOtherKindColour);
}

// The fewest hours or days the axis spans: a day's chart is 24 hours wide even with one busy hour.
constexpr int kFewestHours = 24;
constexpr int kFewestDays = 7;

// The bucket's hour or day counted from first's; 0 for a start that does not parse.
int SlotAfter(const std::string& first, const std::string& start, bool hourly) {
    const char* format = hourly ? "yyyy-MM-dd HH" : "yyyy-MM-dd";
    const QDateTime from = QDateTime::fromString(QString::fromStdString(first), format);
    const QDateTime to = QDateTime::fromString(QString::fromStdString(start), format);
    // Slot 0 for an unreadable start is only a floor: SetBuckets raises it to the slot before it.
    if (!from.isValid() || !to.isValid()) return 0;
    // Days are counted by date, not by seconds, so a day of 23 or 25 hours still moves one slot.
    if (!hourly) return static_cast<int>(std::max<qint64>(0, from.date().daysTo(to.date())));
    // Rounded: a change of clocks makes an hour of 0 or 7200 seconds.
    return static_cast<int>(std::max<qint64>(0, (from.secsTo(to) + 1800) / 3600));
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
        // Only neighbours are merged, so buckets of one start must be adjacent and the oldest must
        // come first, as ArchiveReader::Buckets gives them. Two kinds with 3 and 2 alerts in one
        // hour become one total of 5.
        if (m_totals.empty() || m_totals.back().first != b.start) {
            m_totals.emplace_back(b.start, 0);
            m_byKind.emplace_back();
        }
        m_totals.back().second += b.alerts;
        m_byKind.back()[b.kind] += b.alerts;
    }
    // Slots never decrease, which lets BarRects take the last one as the largest. Hours 08, 09 and
    // 12 of one day get slots 0, 1 and 4, so quiet hours stay visible as gaps.
    m_slots.clear();
    for (const auto& [start, n] : m_totals)
        m_slots.push_back(
            std::max(m_slots.empty() ? 0 : m_slots.back(), SlotAfter(m_totals.front().first, start, hourly)));
    update();
}

std::vector<std::string> AlertChart::Kinds() const {
    std::vector<std::string> kinds;
    for (const auto& byKind : m_byKind)
        for (const auto& [kind, n] : byKind)
            if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
    // Sorted by name, so the order does not depend on which bucket a kind first appears in.
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

QStringList AlertChart::Legend() const {
    QStringList names;
    // Exactly one name per entry of Kinds(), in its order: paintEvent pairs the two by index.
    for (const std::string& kind : Kinds()) {
        // A kind this build does not know is named as the archive holds it.
        const AlertKindInfo* info = FindKind(kind);
        names << QString::fromStdString(info != nullptr ? m_language.GetText(info->languageKey) : kind);
    }
    return names;
}

QRect AlertChart::PlotRect() const {
    const int line = QFontMetrics(font()).height();
    const int legendY = height() - line - 2;
    // With a line height of 16 and a widget 120 high, the legend starts at 102 and the plot covers
    // 20 up to 98, leaving 4 pixels between them. A very low widget gives a negative height, which
    // paintEvent checks for.
    return {4, line + 4, width() - 8, legendY - line - 8};
}

std::vector<QRectF> AlertChart::BarRects(const QRect& plot) const {
    std::int64_t most = 0;
    for (const auto& [start, n] : m_totals)
        most = std::max(most, n);
    std::vector<QRectF> bars;
    // Also keeps the division by most below from dividing by zero.
    if (m_totals.empty() || most == 0) return bars;
    const int span = m_slots.back() + 1;
    const int slotCount = std::max(span, m_hourly ? kFewestHours : kFewestDays);
    // The newest bucket at the right: the ranges shown end now.
    const int offset = slotCount - span;
    const double slotWidth = static_cast<double>(plot.width()) / static_cast<double>(slotCount);
    for (std::size_t i = 0; i < m_totals.size(); ++i) {
        const double h =
            static_cast<double>(plot.height()) * static_cast<double>(m_totals[i].second) / static_cast<double>(most);
        const double left = plot.left() + slotWidth * static_cast<double>(offset + m_slots[i]);
        // QRect::bottom() is the last row inside the rectangle, so the lower edge is one further.
        // A pixel is left between bars, but a bar never gets thinner than one pixel.
        bars.emplace_back(left, plot.bottom() + 1 - h, std::max(1.0, slotWidth - 1), h);
    }
    return bars;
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
    const std::vector<std::string> kinds = Kinds();
    const QStringList names = Legend();
    int x = 4;
    const int legendY = height() - line - 2;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        p.fillRect(x, legendY + line / 4, line / 2, line / 2, KindColour(kinds[i]));
        x += line / 2 + 3;
        const QString& name = names[static_cast<qsizetype>(i)];
        p.drawText(x, legendY, fm.horizontalAdvance(name), line, Qt::AlignVCenter, name);
        x += fm.horizontalAdvance(name) + 8;
    }

    const QRect plot = PlotRect();
    // The title and legend are already drawn; only the bars and the base line are dropped.
    if (plot.height() < 4) return;
    const std::vector<QRectF> bars = BarRects(plot);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // Segments stack upwards from the base on the same scale as the bar. In a plot 80 high
        // with a peak of 10, kinds of 6 and 2 take 48 and 16, together the bar's 64.
        double y = bars[i].bottom();
        for (const std::string& kind : kinds) {
            const auto found = m_byKind[i].find(kind);
            if (found == m_byKind[i].end() || most == 0) continue;
            const double h =
                static_cast<double>(plot.height()) * static_cast<double>(found->second) / static_cast<double>(most);
            y -= h;
            p.fillRect(QRectF(bars[i].left(), y, bars[i].width(), h), KindColour(kind));
        }
    }
    // Drawn last, as the bars cover the plot's bottom row where this line runs.
    p.setPen(palette().mid().color());
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
}

}  // namespace torvane
