// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NewestNoticeNotifier.h"

namespace torvane {

// Holds back presents behind a zero-delay timer that the first of them starts, and each later one
// just replaces the stored notice until Flush hands it on.
NewestNoticeNotifier::NewestNoticeNotifier(INotifier& target, ITimers& timers)
    : m_target(target), m_nextTurn(timers.MakeTimer([this] { Flush(); })) {
}

void NewestNoticeNotifier::Present(const Notice& notice) {
    m_notice = notice;
    if (m_waiting) return;
    m_waiting = true;
    m_nextTurn->Start(0);
}

void NewestNoticeNotifier::Flush() {
    // With nothing waiting this does nothing, so Update and Withdraw can call it first every time.
    if (!m_waiting) return;
    m_waiting = false;
    m_nextTurn->Stop();
    m_target.Present(m_notice);
}

void NewestNoticeNotifier::Update(const Notice& notice) {
    Flush();
    m_target.Update(notice);
}

void NewestNoticeNotifier::Withdraw() {
    Flush();
    m_target.Withdraw();
}

}  // namespace torvane
