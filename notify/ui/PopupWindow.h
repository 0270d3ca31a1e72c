// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QImage>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

#include "lang/LanguageTable.h"
#include "notify/PopupLayout.h"
#include "notify/PopupText.h"
#include "notify/TaskbarNotifier.h"
#include "platform/qt/QtTimers.h"

namespace torvane {

// Qt font of a pop-up font scaled to a cell height in pixels: weight 600 (F14, F15) or 500
// (F16, F12); F15 underlined.
QFont PopupQFont(PopupFont font, int cell, Language language);

// Pop-up texts measured in the fonts they are drawn in.
class PopupTextMeasure : public ITextMeasure {
public:
    explicit PopupTextMeasure(Language language);
    int Width(const std::string& text, PopupFont font, int cell) const override;
    int RowHeight(PopupFont font, int cell) const override;
    int TextSize(PopupFont font, int cell) const override;
    const QFont& Font(PopupFont font, int cell) const;

private:
    Language m_language;
    mutable std::map<std::pair<int, int>, QFont> m_fonts;
};

// The skinned pop-up window. It never takes the focus and stays above other windows; all
// geometry and timing live in TaskbarNotifier, this class only shows, moves and paints.
class PopupWindow : public QWidget, public INotifier, private IPopupWindow {
public:
    // trayIcon: the tray icon's screen rectangle, when there is one. timers: the slide and
    // stay timers (not owned; Qt's timers when none is given).
    // language: the words the notices are drawn in (kept by reference).
    PopupWindow(const LanguageTable& language, std::function<std::optional<QRect>()> trayIcon,
                ITimers* timers = nullptr);

    // Loads the skin (bitmap 249) and cuts the window to it.
    void SetUpSkin();

    void Present(const Notice& notice) override { m_core.Present(notice); }
    void Update(const Notice& notice) override { m_core.Update(notice); }
    void Withdraw() override { m_core.Withdraw(); }

    const TaskbarNotifier& Core() const { return m_core; }
    TaskbarNotifier& Core() { return m_core; }
    // Renders the pop-up with a notice at full skin size (for checks and screenshots).
    QImage Render(const Notice& notice);
    // The rows drawn for a notice.
    std::vector<DrawnRow> Layout(const Notice& notice) const;
    double BlankWidth() const { return m_blankWidth; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowNoActivate() override;
    void Hide() override;
    void Place(int x, int y, int width, int height) override;
    void Repaint() override { update(); }

    void Paint(QPainter& painter, const Notice& notice, QSize size);
    PopupDesk DeskNow();

    const LanguageTable& m_language;
    PopupTextMeasure m_measure;
    std::function<std::optional<QRect>()> m_trayIcon;
    QtTimers m_timers;
    TaskbarNotifier m_core;
    QImage m_skin;
    QRegion m_skinShape;   // the skin's opaque pixels, the whole window's shape
    QPoint m_origin;       // the screen's top left, added to screen-local coordinates
    bool m_shown = false;  // shown as far as the notifier knows, even while 0 px high
    double m_blankWidth = 4.0;
    bool m_compositorPlaces;  // Wayland: see CompositorPlaces
};

}  // namespace torvane
