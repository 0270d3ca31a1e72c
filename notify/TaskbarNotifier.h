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

// Where the pop-up may go at one moment, in screen-local pixels.
struct PopupDesk {
    PopupRect taskbar;   // the panel it slides out of (FindTaskbarRect)
    PopupRect workArea;  // the screen less all its panels: the pop-up stays inside it
    // The window system places windows itself (Wayland): the pop-up is shown whole at once,
    // wherever the compositor puts it, and goes at once; a slide would be a toplevel resized.
    bool compositorPlaces = false;
};

// The pop-up's states, slides, stay and mouse rules; geometry and timing only, driven by
// its slide-in, stay and slide-out timers.
class TaskbarNotifier : public INotifier {
public:
    // desk: where the pop-up may go, asked anew at each show.
    TaskbarNotifier(IPopupWindow& window, ITimers& timers, std::function<PopupDesk()> desk);

    // Hides, sets the times and the close box, and takes the skin's size (0: no skin).
    void SetUpSkin(int skinWidth, int skinHeight);

    void Present(const Notice& notice) override;
    void Update(const Notice& notice) override;
    void Withdraw() override;
    void HidePopup();
    // The notice to draw.
    const Notice& Shown() const { return m_notice; }

    void OnMouseHover();
    void OnMouseLeave();
    // A left click at x, y in the window: the close box sends the pop-up away; a click
    // elsewhere opens the notice (see SetOpen) and sends it away too.
    void OnClick(int x, int y);
    // What a click on the notice opens (the History window at its alert); none: nothing.
    void SetOpen(std::function<void(const Notice&)> open) { m_open = std::move(open); }
    // The window system asked the window to close (a compositor's close): it goes as by its
    // close box, and the next notice shows it again.
    void OnCloseAsked();

    // Times in ms, sizes and places in screen-local pixels.
    PopupState m_state = PopupState::Hidden;
    int m_skinWidth = 200;
    int m_skinHeight = 100;
    PopupRect m_closeBox;
    bool m_pointerInside = false;
    TaskbarEdge m_edge = TaskbarEdge::Bottom;
    int m_timerResolution = 10;
    int m_appearInterval = 0;
    int m_hideInterval = 0;
    int m_timeToShow = 500;
    int m_timeToHide = 200;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    int m_appearStep = 0;
    int m_hideStep = 0;
    // Where the whole window stands once out: its left edge along a top or bottom panel, its
    // top edge along a left or right one, and the panel's side it slides out of.
    int m_alongPanel = 0;
    int m_panelSide = 0;

private:
    void OnAppearTick();
    void OnStayEnd();
    void OnLeaveTick();
    // Grows (or, negative, shrinks) the window along its slide by delta pixels.
    void Slide(int delta);
    // The window's extent along its slide: its height at the top or bottom edge, else its width.
    int& SlideSize();
    int FullSize() const;
    // Stops the timer that belongs to the current state.
    void StopStateTimer();
    void Apply() { m_window.Place(m_x, m_y, m_width, m_height); }
    int StayMs() const { return StayMsOf(m_notice.kind); }
    // Sets the edge, the slide steps and the full rectangle's far corner for a show at desk.
    void SetUpShow(const PopupDesk& desk);

    IPopupWindow& m_window;
    std::function<PopupDesk()> m_desk;
    Notice m_notice;
    std::function<void(const Notice&)> m_open;
    std::unique_ptr<ITimer> m_appearTimer, m_stayTimer, m_leaveTimer;
};

}  // namespace torvane
