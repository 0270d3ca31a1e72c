// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NoticeComposer.h"

#include <algorithm>

#include "router/RouterLine.h"

namespace torvane {

namespace {

// Ticks after a block notice is shown or recalled during which it is kept on screen.
constexpr int kBlockRefreshTicks = 10;
// Alerts of this many mute keys are kept for a recall when the newest are muted.
constexpr std::size_t kRecallableAlerts = 16;

}  // namespace

NoticeComposer::NoticeComposer(Services services) : m_s(services) {
}

Notice NoticeComposer::AttackNotice(const AlertRecord& record) {
    Notice notice;
    notice.kind = NoticeKind::Alert;
    // An alert from the inside out: this host may be infected.
    notice.topic = record.direction == "L2W" ? NoticeTopic::Infection : NoticeTopic::Attack;
    notice.category = record.category;
    notice.name = record.name;
    notice.action = record.action;
    notice.severity = record.severity;
    notice.threatCount = m_threatCount;
    return notice;
}

Notice NoticeComposer::BlockNotice() const {
    Notice notice;
    notice.kind = NoticeKind::Block;
    notice.topic = NoticeTopic::Block;
    notice.category = "BLK";
    notice.blockSeconds = 1;
    return notice;
}

Notice NoticeComposer::ComposeNotice(AlertRecord record, const std::string& router, int threatCount) {
    m_threatCount = threatCount;
    Notice notice = record.category == "BLK" ? BlockNotice() : AttackNotice(record);
    if (notice.topic == NoticeTopic::Block) m_blockTicks = 1;
    // Composed is current, even when the repeat filter holds it back; a recall names the
    // router of this line, not of whatever came after it.
    notice.router = router;
    m_kind = notice.kind;
    m_notice = notice;
    if (notice.topic != NoticeTopic::Block) {
        MuteKey key = MuteKeyOf(record);
        std::erase_if(m_alerts, [&key](const Recallable& kept) { return kept.key == key; });
        if (m_alerts.size() >= kRecallableAlerts) m_alerts.erase(m_alerts.begin());
        m_alerts.push_back({std::move(key), notice});
    }
    notice.alert = std::move(record);
    return notice;
}

Notice NoticeComposer::ShowMessage(const std::string& message, const std::string& router) {
    Notice notice;
    notice.message = message;
    notice.router = router;
    // Messages are shown, never stored: a recall brings back the last composed notice.
    return Display(std::move(notice), true);
}

Notice NoticeComposer::ShowNotice(Notice notice) {
    // A block always shows: the network is cut.
    if (notice.alert && notice.topic != NoticeTopic::Block && m_s.mutes != nullptr && m_s.mutes->Muted(*notice.alert)) {
        notice.threatCount = m_threatCount;
        notice.muted = true;
        return notice;
    }
    return Display(std::move(notice), true);
}

Notice NoticeComposer::Display(Notice notice, bool fresh) {
    notice.threatCount = m_threatCount;
    SetKind(notice.kind);
    NoticeStep step{.notice = std::move(notice)};
    if (m_s.gate != nullptr) {
        if (fresh)
            step = m_s.gate->Admit(std::move(step.notice));
        else
            m_s.gate->Bypassed();
    }
    step.notice.held = step.show == NoticeStep::Show::Hold;
    const Notice& shown = step.notice;
    // In a storm the alert sound plays to its end instead of restarting with every notice.
    if (step.sound && shown.kind == NoticeKind::Alert && m_s.soundOn && !m_s.sound.IsPlaying("ding.wav"))
        m_s.sound.Play("ding.wav");
    if (step.show == NoticeStep::Show::Present)
        m_s.notifier.Present(shown);
    else if (step.show == NoticeStep::Show::Update)
        m_s.notifier.Update(shown);
    if (shown.kind != NoticeKind::Plain) m_noRecall = false;
    return std::move(step.notice);
}

void NoticeComposer::SetKind(NoticeKind kind) {
    m_kind = kind;
    const TrayImage icon = TrayIconOf(kind);
    // The composer is the icon's only writer: setting the same icon again only costs the tray host.
    if (icon == m_trayIcon) return;
    if (m_s.tray.ChangeIcon(icon)) m_trayIcon = icon;
}

void NoticeComposer::OnBlockTick(int seconds) {
    m_notice.blockSeconds = seconds;
    ++m_blockTicks;
    if (seconds == kBlockSeconds) {
        m_noRecall = true;
        SetKind(NoticeKind::Plain);
    }
    // The notice is kept on view for ten ticks after it was shown or recalled; its count then
    // runs on unseen.
    if (m_blockTicks == kBlockRefreshTicks + 1 || seconds > kBlockSeconds) m_s.notifier.Withdraw();
    Notice current = m_notice;
    current.kind = m_kind;
    current.threatCount = m_threatCount;
    m_s.notifier.Update(current);
}

void NoticeComposer::EndBlockNotice() {
    // The notice on view runs out its stay.
    SetKind(NoticeKind::Plain);
    m_noRecall = true;
}

void NoticeComposer::RecallOnTrayClick() {
    if (!m_noRecall) RecallNotice();
}

const Notice* NoticeComposer::RecallCandidate() const {
    if (m_notice.topic == NoticeTopic::Message) return nullptr;  // nothing composed yet
    // A block is never muted: the network is cut.
    if (m_notice.topic == NoticeTopic::Block || m_s.mutes == nullptr) return &m_notice;
    const auto unmuted = std::find_if(m_alerts.rbegin(), m_alerts.rend(),
                                      [this](const Recallable& kept) { return !m_s.mutes->Muted(kept.key); });
    return unmuted == m_alerts.rend() ? nullptr : &unmuted->notice;
}

void NoticeComposer::RecallNotice() {
    const Notice* recalled = RecallCandidate();
    if (recalled == nullptr) return;
    if (!m_noRecall && m_kind == NoticeKind::Alert) m_noRecall = true;
    if (m_notice.topic == NoticeTopic::Block)
        m_blockTicks = 1;
    else
        m_kind = NoticeKind::Plain;
    Notice current = *recalled;
    current.kind = m_kind;
    Display(std::move(current), false);
}

}  // namespace torvane
