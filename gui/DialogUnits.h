// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QFont>
#include <algorithm>
#include <QFontMetrics>
#include <QRect>
#include <QSize>

namespace torvane {

// The dialogs' font: 8 points in Liberation Sans (Arial's metric twin, so the layouts keep
// their sizes where either is installed); Chinese glyphs come from a CJK face.
inline QFont DialogFont() {
    QFont font;
    font.setFamilies({"Liberation Sans", "Arial", "WenQuanYi Micro Hei"});
    font.setPointSizeF(8.0);
    return font;
}

// Dialog-unit rectangles of the windows' layouts in pixels of the dialog font: 4 horizontal
// units per average width of the Latin letters (rounded as the layouts were measured), 8
// vertical units per line height, taking the CJK face's taller lines when that table is shown.
class DialogUnits {
public:
    DialogUnits(const QFont& font, bool chinese) {
        const QFontMetricsF metrics(font);
        const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        m_baseX = static_cast<int>(metrics.horizontalAdvance(letters) / 26.0 + 1.0) / 2;
        m_baseY = QFontMetrics(font).height();
        if (chinese) {
            QFont cjk = font;
            cjk.setFamilies({"WenQuanYi Micro Hei"});
            m_baseY = std::max(m_baseY, QFontMetrics(cjk).height());
        }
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
