// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/TaskbarNotifier.h"

#include <algorithm>
#include <cstdlib>

namespace torvane {

namespace {

// Interval and step of a slide of `time` ms over `dimension` px at timer resolution r. At
// least one step, so a dimension or time too small for the rule still ends the slide.
void SlideSteps(int time, int dimension, int r, int& interval, int& step) {
    if (time > r) {
        const unsigned n =
            std::max(1u, std::min(static_cast<unsigned>(time / r) / 2u, static_cast<unsigned>(std::max(dimension, 1))));
        interval = static_cast<int>(static_cast<unsigned>(time) / n);
        step = std::max(1, static_cast<int>(static_cast<unsigned>(std::max(dimension, 0)) / n));
    } else {
        interval = r;
        step = std::max(1, dimension);
    }
}

}  // namespace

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
        if (std::min(toTop, toBottom) <= std::min(toLeft, toRight)) {
            if (toBottom <= toTop) return {screen.left, t.top, screen.right, screen.bottom};
            return {screen.left, screen.top, screen.right, t.bottom};
        }
        if (toLeft <= toRight) return {screen.left, screen.top, t.right, screen.bottom};
        return {t.left, screen.top, screen.right, screen.bottom};
    }
    return {screen.left, screen.bottom, screen.right, screen.bottom};
}

TaskbarNotifier::TaskbarNotifier(IPopupWindow& window, ITimers& timers, std::function<PopupRect()> taskbar,
                                 std::function<int()> screenWidth)
    : m_window(window), m_timers(timers), m_taskbar(std::move(taskbar)), m_screenWidth(std::move(screenWidth)) {
}

void TaskbarNotifier::StartTimer(int id, int ms) {
    m_timers.SetTimer(id, ms, [this, id] { OnTimer(id); });
}

void TaskbarNotifier::SetUpSkin(int skinWidth, int skinHeight) {
    HidePopup();
    m_nStayTime = 5000;
    m_nTimeToShow = 300;
    m_nTimeToHide = 200;
    m_rcCloseBox = {214, 7, 232, 25};
    if (skinWidth > 0 && skinHeight > 0) {
        m_nSkinWidth = skinWidth;
        m_nSkinHeight = skinHeight;
    }
    m_window.Repaint();
}

void TaskbarNotifier::ShowPopup(const std::string& title, const std::string& text) {
    m_strText = text;
    m_strTitle = title;

    const PopupRect t = m_taskbar();
    const int screen = m_screenWidth();
    int dimension;
    if (std::abs(t.left) < 5 && std::abs(t.right - screen) < 5) {
        m_edge = std::abs(t.top) < 5 ? TaskbarEdge::Top : TaskbarEdge::Bottom;
        dimension = m_nSkinHeight;
    } else {
        m_edge = std::abs(t.left) < 5 ? TaskbarEdge::Left : TaskbarEdge::Right;
        dimension = m_nSkinWidth;
    }
    SlideSteps(m_nTimeToShow, dimension, m_nTimerResolution, m_nAppearInterval, m_nAppearStep);
    SlideSteps(m_nTimeToHide, dimension, m_nTimerResolution, m_nHideInterval, m_nHideStep);

    const int W = m_nSkinWidth, H = m_nSkinHeight;
    switch (m_state) {
        case PopupState::Hidden:
            switch (m_edge) {
                case TaskbarEdge::Bottom:
                    m_x = t.right - W, m_y = t.top, m_width = W, m_height = 0;
                    break;
                case TaskbarEdge::Top:
                    m_x = t.right - W, m_y = t.bottom, m_width = W, m_height = 0;
                    break;
                case TaskbarEdge::Left:
                    m_x = t.right, m_y = t.bottom - H, m_width = 0, m_height = H;
                    break;
                case TaskbarEdge::Right:
                    m_x = t.left, m_y = t.bottom - H, m_width = 0, m_height = H;
                    break;
            }
            m_window.ShowNoActivate();
            StartTimer(kTimerAppear, m_nAppearInterval);
            return;
        case PopupState::Appearing:
            m_window.Repaint();
            return;
        case PopupState::Staying:
            m_window.Repaint();
            m_timers.KillTimer(kTimerStay);
            StartTimer(kTimerStay, m_nStayTime);
            return;
        case PopupState::Leaving:
            m_timers.KillTimer(kTimerLeave);
            StartTimer(kTimerStay, m_nStayTime);
            switch (m_edge) {
                case TaskbarEdge::Bottom:
                    m_y = t.top - H, m_height = H;
                    break;
                case TaskbarEdge::Top:
                    m_y = t.bottom, m_height = H;
                    break;
                case TaskbarEdge::Left:
                    m_x = t.right, m_width = W;
                    break;
                case TaskbarEdge::Right:
                    m_x = t.left - W, m_width = W;
                    break;
            }
            Apply();
            m_window.Repaint();
            return;
    }
}

void TaskbarNotifier::MarkLeaving() {
    if (m_state == PopupState::Staying) m_state = PopupState::Leaving;
}

void TaskbarNotifier::LeaveNow(int intervalMs) {
    m_timers.KillTimer(kTimerStay);
    m_state = PopupState::Leaving;
    StartTimer(kTimerLeave, intervalMs);
}

void TaskbarNotifier::KillStateTimer() {
    switch (m_state) {
        case PopupState::Appearing:
            m_timers.KillTimer(kTimerAppear);
            break;
        case PopupState::Staying:
            m_timers.KillTimer(kTimerStay);
            break;
        case PopupState::Leaving:
            m_timers.KillTimer(kTimerLeave);
            break;
        case PopupState::Hidden:
            break;
    }
}

void TaskbarNotifier::HidePopup() {
    KillStateTimer();
    m_x = m_y = m_width = m_height = 0;
    m_window.Place(0, 0, 0, 0);
    m_window.Hide();
    m_state = PopupState::Hidden;
}

void TaskbarNotifier::OnTimer(int id) {
    const int W = m_nSkinWidth, H = m_nSkinHeight;
    switch (id) {
        case kTimerAppear: {
            m_state = PopupState::Appearing;
            bool full = false;
            switch (m_edge) {
                case TaskbarEdge::Bottom:
                    if (m_height < H)
                        m_y -= m_nAppearStep, m_height += m_nAppearStep;
                    else
                        full = true;
                    break;
                case TaskbarEdge::Top:
                    if (m_height < H)
                        m_height += m_nAppearStep;
                    else
                        full = true;
                    break;
                case TaskbarEdge::Left:
                    if (m_width < W)
                        m_width += m_nAppearStep;
                    else
                        full = true;
                    break;
                case TaskbarEdge::Right:
                    if (m_width < W)
                        m_x -= m_nAppearStep, m_width += m_nAppearStep;
                    else
                        full = true;
                    break;
            }
            if (full) {
                m_timers.KillTimer(kTimerAppear);
                StartTimer(kTimerStay, m_nStayTime);
                m_state = PopupState::Staying;
            }
            Apply();
            return;
        }
        case kTimerStay:
            m_timers.KillTimer(kTimerStay);
            StartTimer(kTimerLeave, m_nHideInterval);
            return;
        case kTimerLeave: {
            m_state = PopupState::Leaving;
            bool gone = false;
            switch (m_edge) {
                case TaskbarEdge::Bottom:
                    if (m_height > 0)
                        m_y += m_nHideStep, m_height -= m_nHideStep;
                    else
                        gone = true;
                    break;
                case TaskbarEdge::Top:
                    if (m_height > 0)
                        m_height -= m_nHideStep;
                    else
                        gone = true;
                    break;
                case TaskbarEdge::Left:
                    if (m_width > 0)
                        m_width -= m_nHideStep;
                    else
                        gone = true;
                    break;
                case TaskbarEdge::Right:
                    if (m_width > 0)
                        m_x += m_nHideStep, m_width -= m_nHideStep;
                    else
                        gone = true;
                    break;
            }
            if (gone) {
                m_timers.KillTimer(kTimerLeave);
                HidePopup();
                return;  // a hidden window stays hidden
            }
            Apply();
            return;
        }
        default:
            return;
    }
}

void TaskbarNotifier::OnMouseHover() {
    if (m_state == PopupState::Staying) m_timers.KillTimer(kTimerStay);
    if (m_bPointerInside == 0) {
        m_bPointerInside = 1;
        m_window.Repaint();
    }
}

void TaskbarNotifier::OnMouseLeave() {
    if (m_bPointerInside != 1) return;
    m_bPointerInside = 0;
    m_window.Repaint();
    if (m_state == PopupState::Staying) StartTimer(kTimerStay, m_nStayTime);
}

void TaskbarNotifier::OnLButtonUp(int x, int y) {
    if (!m_rcCloseBox.Contains(x, y)) return;
    KillStateTimer();
    m_state = PopupState::Leaving;
    StartTimer(kTimerLeave, m_nHideInterval);
}

}  // namespace torvane
