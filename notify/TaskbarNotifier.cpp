// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/TaskbarNotifier.h"

#include <algorithm>
#include <cstdlib>

namespace torvane {

namespace {

// Interval and step of a slide of `time` ms over `dimension` px at timer resolution r. At
// least one step, so a dimension or time too small for the rule still ends the slide.
void SlideSteps(int time, int dimension, int r, int& interval, int& step) {
    // For 300 ms over 100 px at r = 10, n is min(30 / 2, 100) = 15, which gives a tick every 20 ms
    // and a step of 6 px. Keeping n at 1 or more also avoids dividing by zero.
    if (time > r) {
        const unsigned n =
            std::max(1u, std::min(static_cast<unsigned>(time / r) / 2u, static_cast<unsigned>(std::max(dimension, 1))));
        interval = static_cast<int>(static_cast<unsigned>(time) / n);
        step = std::max(1, static_cast<int>(static_cast<unsigned>(std::max(dimension, 0)) / n));
    } else {
        // Too short for more than one tick, so one step covers the whole dimension.
        interval = r;
        step = std::max(1, dimension);
    }
}

}  // namespace

// Takes the strip that the available area leaves free as the panel, trying bottom, top, left and
// right in that order. When nothing is reserved, as with a panel that hides itself, the tray
// icon's nearest screen edge decides.
PopupRect FindTaskbarRect(const PopupRect& screen, const PopupRect& available,
                          const std::optional<PopupRect>& trayIcon) {
    if (available.bottom < screen.bottom) return {screen.left, available.bottom, screen.right, screen.bottom};
    if (available.top > screen.top) return {screen.left, screen.top, screen.right, available.top};
    if (available.left > screen.left) return {screen.left, screen.top, available.left, screen.bottom};
    if (available.right < screen.right) return {available.right, screen.top, screen.right, screen.bottom};
    if (trayIcon && trayIcon->Width() > 0 && trayIcon->Height() > 0) {
        const PopupRect& t = *trayIcon;
        const int toTop = t.top - screen.top, toBottom = screen.bottom - t.bottom;
        const int toLeft = t.left - screen.left, toRight = screen.right - t.right;
        // On a 1920 x 1080 screen an icon at 1800, 1050 to 1824, 1074 is 6 px from the bottom and
        // 96 from the right, so the panel is taken as the full-width strip from y 1050 down. Ties
        // go to top or bottom first.
        if (std::min(toTop, toBottom) <= std::min(toLeft, toRight)) {
            if (toBottom <= toTop) return {screen.left, t.top, screen.right, screen.bottom};
            return {screen.left, screen.top, screen.right, t.bottom};
        }
        if (toLeft <= toRight) return {screen.left, screen.top, t.right, screen.bottom};
        return {t.left, screen.top, screen.right, screen.bottom};
    }
    // With no hint at all, a strip of zero height at the bottom still gives the window an edge to
    // slide from.
    return {screen.left, screen.bottom, screen.right, screen.bottom};
}

namespace {

// How the window slides out of each panel edge: along y (top, bottom) or x (left, right),
// and whether it grows by moving its origin away from the panel (bottom, right) or by
// moving its far edge (top, left). Indexed by TaskbarEdge.
struct EdgeSlide {
    bool vertical;
    bool movesOrigin;
};
// The rows stand for left, top, right and bottom, and must keep the order of the enum's values.
constexpr EdgeSlide kEdgeSlides[] = {{false, false}, {true, false}, {false, true}, {true, true}};

const EdgeSlide& SlideOf(TaskbarEdge edge) {
    return kEdgeSlides[static_cast<int>(edge)];
}

}  // namespace

TaskbarNotifier::TaskbarNotifier(IPopupWindow& window, ITimers& timers, std::function<PopupDesk()> desk)
    : m_window(window),
      m_desk(std::move(desk)),
      m_appearTimer(timers.MakeTimer([this] { OnAppearTick(); })),
      m_stayTimer(timers.MakeTimer([this] { OnStayEnd(); })),
      m_leaveTimer(timers.MakeTimer([this] { OnLeaveTick(); })) {
}

void TaskbarNotifier::SetUpSkin(int skinWidth, int skinHeight) {
    HidePopup();
    m_timeToShow = 300;
    m_timeToHide = 200;
    m_closeBox = {214, 7, 232, 25};
    if (skinWidth > 0 && skinHeight > 0) {
        m_skinWidth = skinWidth;
        m_skinHeight = skinHeight;
    }
    m_window.Repaint();
}

int& TaskbarNotifier::SlideSize() {
    return SlideOf(m_edge).vertical ? m_height : m_width;
}

int TaskbarNotifier::FullSize() const {
    return SlideOf(m_edge).vertical ? m_skinHeight : m_skinWidth;
}

// Moving the origin against the growth keeps the panel's side fixed: at the bottom edge, 6 px more
// height goes with a y 6 px smaller. A negative delta reverses both.
void TaskbarNotifier::Slide(int delta) {
    const EdgeSlide& slide = SlideOf(m_edge);
    SlideSize() += delta;
    if (slide.movesOrigin) (slide.vertical ? m_y : m_x) -= delta;
}

void TaskbarNotifier::SetUpShow(const PopupDesk& desk) {
    const PopupRect& t = desk.taskbar;
    const PopupRect& work = desk.workArea;
    // A strip at least as wide as high lies along the top or bottom.
    if (t.Width() >= t.Height())
        m_edge = std::abs(t.top) < 5 ? TaskbarEdge::Top : TaskbarEdge::Bottom;
    else
        m_edge = std::abs(t.left) < 5 ? TaskbarEdge::Left : TaskbarEdge::Right;
    const EdgeSlide& slide = SlideOf(m_edge);
    // Shown whole in one step where the compositor places it.
    const int show = desk.compositorPlaces ? 0 : m_timeToShow;
    const int hide = desk.compositorPlaces ? 0 : m_timeToHide;
    SlideSteps(show, FullSize(), m_timerResolution, m_appearInterval, m_appearStep);
    SlideSteps(hide, FullSize(), m_timerResolution, m_hideInterval, m_hideStep);
    // The panel's side of the window: it slides out of the panel from there.
    m_panelSide = slide.vertical ? (slide.movesOrigin ? t.top : t.bottom) : (slide.movesOrigin ? t.left : t.right);
    // At the panel's far end (the tray's end), yet inside the work area: a panel at another
    // edge is never covered.
    if (slide.vertical)
        m_alongPanel = std::max(work.left, std::min(t.right, work.right) - m_skinWidth);
    else
        m_alongPanel = std::max(work.top, std::min(t.bottom, work.bottom) - m_skinHeight);
}

void TaskbarNotifier::Present(const Notice& notice) {
    m_notice = notice;
    SetUpShow(m_desk());
    const EdgeSlide& slide = SlideOf(m_edge);

    switch (m_state) {
        case PopupState::Hidden:
            if (slide.vertical)
                m_x = m_alongPanel, m_y = m_panelSide, m_width = m_skinWidth, m_height = 0;
            else
                m_x = m_panelSide, m_y = m_alongPanel, m_width = 0, m_height = m_skinHeight;
            m_window.ShowNoActivate();
            m_appearTimer->Start(m_appearInterval);
            return;
        case PopupState::Appearing:
            m_window.Repaint();
            return;
        case PopupState::Staying:
            m_window.Repaint();
            m_stayTimer->Start(StayMs());
            return;
        case PopupState::Leaving:
            m_leaveTimer->Stop();
            m_stayTimer->Start(StayMs());
            SlideSize() = FullSize();
            (slide.vertical ? m_y : m_x) = slide.movesOrigin ? m_panelSide - FullSize() : m_panelSide;
            (slide.vertical ? m_x : m_y) = m_alongPanel;
            Apply();
            m_window.Repaint();
            return;
    }
}

void TaskbarNotifier::Update(const Notice& notice) {
    m_notice = notice;
    if (m_state == PopupState::Hidden) return;
    m_window.Repaint();
    // A changed notice is read anew: a staying pop-up stays its time again.
    if (m_state == PopupState::Staying) m_stayTimer->Start(StayMs());
}

void TaskbarNotifier::Withdraw() {
    // Faster than a stay running out: the notice is over.
    constexpr int kWithdrawStepMs = 20;
    m_stayTimer->Stop();
    m_state = PopupState::Leaving;
    m_leaveTimer->Start(kWithdrawStepMs);
}

// Picks the timer by m_state, so callers must run this before they change the state.
void TaskbarNotifier::StopStateTimer() {
    switch (m_state) {
        case PopupState::Appearing:
            m_appearTimer->Stop();
            break;
        case PopupState::Staying:
            m_stayTimer->Stop();
            break;
        case PopupState::Leaving:
            m_leaveTimer->Stop();
            break;
        case PopupState::Hidden:
            break;
    }
}

void TaskbarNotifier::HidePopup() {
    StopStateTimer();
    m_x = m_y = m_width = m_height = 0;
    m_window.Place(0, 0, 0, 0);
    m_window.Hide();
    m_state = PopupState::Hidden;
}

void TaskbarNotifier::OnAppearTick() {
    m_state = PopupState::Appearing;
    if (SlideSize() < FullSize()) {
        Slide(m_appearStep);
    } else {
        m_appearTimer->Stop();
        m_stayTimer->Start(StayMs());
        m_state = PopupState::Staying;
    }
    Apply();
}

void TaskbarNotifier::OnStayEnd() {
    // The stay ends once, even if the timer would repeat. The state changes only with the first
    // leave tick.
    m_stayTimer->Stop();
    m_leaveTimer->Start(m_hideInterval);
}

void TaskbarNotifier::OnLeaveTick() {
    m_state = PopupState::Leaving;
    if (SlideSize() <= 0) {
        m_leaveTimer->Stop();
        HidePopup();
        return;  // a hidden window stays hidden
    }
    Slide(-m_hideStep);
    Apply();
}

void TaskbarNotifier::OnMouseHover() {
    // The notice stays for as long as the pointer rests on it. The flag below limits repainting to
    // the pointer's entry, however often hovering is reported.
    if (m_state == PopupState::Staying) m_stayTimer->Stop();
    if (!m_pointerInside) {
        m_pointerInside = true;
        m_window.Repaint();
    }
}

void TaskbarNotifier::OnMouseLeave() {
    if (!m_pointerInside) return;
    m_pointerInside = false;
    m_window.Repaint();
    if (m_state == PopupState::Staying) m_stayTimer->Start(StayMs());
}

void TaskbarNotifier::OnClick(int x, int y) {
    if (m_state == PopupState::Hidden || m_state == PopupState::Leaving) return;
    if (!m_closeBox.Contains(x, y)) {
        if (!m_open) return;
        // Copied: what it opens may present another notice.
        const Notice clicked = m_notice;
        m_open(clicked);
    }
    OnCloseAsked();
}

void TaskbarNotifier::OnCloseAsked() {
    if (m_state == PopupState::Hidden) return;
    StopStateTimer();
    m_state = PopupState::Leaving;
    m_leaveTimer->Start(m_hideInterval);
}

}  // namespace torvane
