// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QSize>

namespace torvane {

// Dialog-unit rectangles of the historic templates in pixels of the given font:
// 4 horizontal units per average character width, 8 vertical units per line height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics metrics(font);
        m_baseX = metrics.averageCharWidth();
        m_baseY = metrics.height();
    }
    int X(int units) const { return (units * m_baseX + 2) / 4; }
    int Y(int units) const { return (units * m_baseY + 4) / 8; }
    QRect Rect(int x, int y, int w, int h) const { return {X(x), Y(y), X(w), Y(h)}; }
    QSize Size(int w, int h) const { return {X(w), Y(h)}; }

private:
    int m_baseX = 6;
    int m_baseY = 13;
};

}  // namespace torvane
