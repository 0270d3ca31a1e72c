// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "notify/Notifier.h"
#include "platform/Timers.h"

namespace torvane {

inline constexpr int IDT_SHOW_NEWEST = 4;

// The pop-up in a storm of notices: ShowPopup is handed on once per event-loop turn, with the
// newest title, text and stay time, instead of once per notice. Any other call first hands
// on a show still waiting, so the pop-up sees the same calls in the same order, only with the
// shows of one turn folded into the last of them.
class NewestNoticeNotifier : public INotifier {
public:
    // timerId: a timer of timers that nothing else uses.
    NewestNoticeNotifier(INotifier& target, ITimers& timers, int timerId = IDT_SHOW_NEWEST);

    void SetStayTime(int milliseconds) override;
    void ShowPopup(const std::string& title, const std::string& text) override;
    void SetPopupText(const std::string& text) override;
    bool IsStaying() const override;
    void MarkLeaving() override;
    void LeaveNow(int intervalMs) override;

    // Hands on a show still waiting (the timer's work; also before any other call).
    void Flush() const;

private:
    INotifier& m_target;
    ITimers& m_timers;
    int m_timerId;
    int m_stayMs = 5000;
    mutable bool m_bWaiting = false;
    int m_waitingStayMs = 0;
    std::string m_title, m_text;
};

}  // namespace torvane
