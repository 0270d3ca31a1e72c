// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "notify/Notifier.h"
#include "notify/PopupRect.h"
#include "platform/Timers.h"

namespace torvane {

enum class PopupState { Hidden = 0, Appearing = 1, Staying = 2, Leaving = 3 };
enum class TaskbarEdge { Left = 0, Top = 1, Right = 2, Bottom = 3 };

// The pop-up window as the notifier logic moves it. Coordinates are screen-local pixels.
class IPopupWindow {
public:
    IPopupWindow() = default;
    IPopupWindow(const IPopupWindow&) = delete;
    IPopupWindow& operator=(const IPopupWindow&) = delete;
    virtual ~IPopupWindow() = default;

    // Shows without taking the focus, above other windows.
    virtual void ShowNoActivate() = 0;
    virtual void Hide() = 0;
    virtual void Place(int x, int y, int width, int height) = 0;
    virtual void Repaint() = 0;
};

// Where the panel is: the strip between the screen and its available area; where they are
// equal, the edge nearest the tray icon (top or bottom in a corner); with neither, a
// zero-height panel along the bottom. All rectangles screen-local.
PopupRect FindTaskbarRect(const PopupRect& screen, const PopupRect& available,
                          const std::optional<PopupRect>& trayIcon);

// The pop-up's states, slides, stay and mouse rules; geometry and timing only, driven by
// timers 1 (slide in), 2 (stay) and 3 (slide out).
class TaskbarNotifier : public INotifier {
public:
    static constexpr int kTimerAppear = 1;
    static constexpr int kTimerStay = 2;
    static constexpr int kTimerLeave = 3;

    // taskbar: the panel rectangle at this moment; screenWidth: the screen's width.
    TaskbarNotifier(IPopupWindow& window, ITimers& timers, std::function<PopupRect()> taskbar,
                    std::function<int()> screenWidth);

    // Hides, sets the times and the close box, and takes the skin's size (0: no skin).
    void SetUpSkin(int skinWidth, int skinHeight);

    void SetStayTime(int milliseconds) override { m_nStayTime = milliseconds; }
    void ShowPopup(const std::string& title, const std::string& text) override;
    void SetPopupText(const std::string& text) override { m_strText = text; }
    bool IsStaying() const override { return m_state == PopupState::Staying; }
    void MarkLeaving() override;
    void LeaveNow(int intervalMs) override;
    void HidePopup();

    void OnTimer(int id);
    void OnMouseHover();
    void OnMouseLeave();
    void OnLButtonUp(int x, int y);

    int m_nStayTime = 5000;
    std::string m_strText;
    std::string m_strTitle;
    PopupState m_state = PopupState::Hidden;
    int m_nSkinWidth = 200;
    int m_nSkinHeight = 100;
    PopupRect m_rcCloseBox;
    int m_bPointerInside = 0;
    TaskbarEdge m_edge = TaskbarEdge::Bottom;
    int m_nTimerResolution = 10;
    int m_nAppearInterval = 0;
    int m_nHideInterval = 0;
    int m_nTimeToShow = 500;
    int m_nTimeToHide = 200;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    int m_nAppearStep = 0;
    int m_nHideStep = 0;

private:
    void StartTimer(int id, int ms);
    // Stops the timer that belongs to the current state (1, 2 or 3).
    void KillStateTimer();
    void Apply() { m_window.Place(m_x, m_y, m_width, m_height); }

    IPopupWindow& m_window;
    ITimers& m_timers;
    std::function<PopupRect()> m_taskbar;
    std::function<int()> m_screenWidth;
};

}  // namespace torvane
