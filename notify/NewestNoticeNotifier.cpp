// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NewestNoticeNotifier.h"

namespace torvane {

// Holds back shows for m_target: the first one starts a zero-delay timer, later ones overwrite
// m_notice, and Flush delivers what is held. The other calls flush before forwarding, except
// SetStayTime.
NewestNoticeNotifier::NewestNoticeNotifier(INotifier& target, ITimers& timers)
    : m_target(target), m_nextTurn(timers.MakeTimer([this] { Flush(); })) {
}

void NewestNoticeNotifier::SetStayTime(int milliseconds) {
    m_stayMs = milliseconds;
    // With a show waiting, the stay time is handed on after it.
    if (!m_waiting) m_target.SetStayTime(milliseconds);
}

void NewestNoticeNotifier::Show(const Notice& notice) {
    m_notice = notice;
    m_waitingStayMs = m_stayMs;
    if (m_waiting) return;
    m_waiting = true;
    m_nextTurn->Start(0);
}

void NewestNoticeNotifier::Flush() const {
    if (!m_waiting) return;
    // Cleared before the target is called, so a nested Flush returns at once.
    m_waiting = false;
    m_nextTurn->Stop();
    m_target.SetStayTime(m_waitingStayMs);
    m_target.Show(m_notice);
    // Stay 5000, a show, then stay 10000 reaches the target in just that order.
    if (m_stayMs != m_waitingStayMs) m_target.SetStayTime(m_stayMs);
}

void NewestNoticeNotifier::Replace(const Notice& notice) {
    Flush();
    m_target.Replace(notice);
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
