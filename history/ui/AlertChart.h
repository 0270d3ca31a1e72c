// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QStringList>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "history/archive/ArchiveReader.h"
#include "lang/LanguageTable.h"

namespace torvane {

// Alerts per hour or per day as bars stacked by kind, with a title, the busiest bucket's
// count and a legend; painted by hand so that it stays legible at the window's smallest size.
class AlertChart : public QWidget {
public:
    AlertChart(const LanguageTable& language, QWidget* parent);

    void SetBuckets(const std::vector<ArchiveBucket>& buckets, bool hourly);
    // Alerts per bucket start, all kinds together, oldest first.
    const std::vector<std::pair<std::string, std::int64_t>>& Totals() const { return m_totals; }
    bool Hourly() const { return m_hourly; }
    // Where the bars stand in a plot of this size, one per bucket, parallel to Totals(): each
    // bucket has its own hour or day along the axis, so a few buckets never fill the width.
    std::vector<QRectF> BarRects(const QRect& plot) const;
    // The legend's kind names, in the window's language, in the order the bars stack them.
    QStringList Legend() const;
    // The plot's rectangle at the chart's present size.
    QRect PlotRect() const;

    QSize minimumSizeHint() const override { return {240, 90}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The kinds of the buckets, sorted by their archive names.
    std::vector<std::string> Kinds() const;

    const LanguageTable& m_language;
    std::vector<std::pair<std::string, std::int64_t>> m_totals;
    std::vector<std::map<std::string, std::int64_t>> m_byKind;  // parallel to m_totals
    std::vector<int> m_slots;  // each bucket's hour or day after the first bucket's, parallel to m_totals
    bool m_hourly = false;
};

}  // namespace torvane
