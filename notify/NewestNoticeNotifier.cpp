// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NewestNoticeNotifier.h"

namespace torvane {

NewestNoticeNotifier::NewestNoticeNotifier(INotifier& target, ITimers& timers, int timerId)
    : m_target(target), m_timers(timers), m_timerId(timerId) {
}

void NewestNoticeNotifier::SetStayTime(int milliseconds) {
    m_stayMs = milliseconds;
    // With a show waiting, the stay time is handed on after it.
    if (!m_bWaiting) m_target.SetStayTime(milliseconds);
}

void NewestNoticeNotifier::ShowPopup(const std::string& title, const std::string& text) {
    m_title = title;
    m_text = text;
    m_waitingStayMs = m_stayMs;
    if (m_bWaiting) return;
    m_bWaiting = true;
    // A timer of 0 ms runs at the next turn of the event loop.
    m_timers.SetTimer(m_timerId, 0, [this] { Flush(); });
}

void NewestNoticeNotifier::Flush() const {
    if (!m_bWaiting) return;
    m_bWaiting = false;
    m_timers.KillTimer(m_timerId);
    m_target.SetStayTime(m_waitingStayMs);
    m_target.ShowPopup(m_title, m_text);
    if (m_stayMs != m_waitingStayMs) m_target.SetStayTime(m_stayMs);
}

void NewestNoticeNotifier::SetPopupText(const std::string& text) {
    Flush();
    m_target.SetPopupText(text);
}

bool NewestNoticeNotifier::IsStaying() const {
    Flush();
    return m_target.IsStaying();
}

void NewestNoticeNotifier::MarkLeaving() {
    Flush();
    m_target.MarkLeaving();
}

void NewestNoticeNotifier::LeaveNow(int intervalMs) {
    Flush();
    m_target.LeaveNow(intervalMs);
}

}  // namespace torvane
