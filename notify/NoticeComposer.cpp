// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NoticeComposer.h"

namespace torvane {

namespace {

// Ticks after a block notice is shown or recalled during which it is kept on screen.
constexpr int kBlockRefreshTicks = 10;

NoticePiece Words(std::string text) {
    return {std::move(text), PieceRole::Words};
}
NoticePiece Value(std::string text) {
    return {std::move(text), PieceRole::Value};
}
NoticePiece Mark(std::string text) {
    return {std::move(text), PieceRole::Mark};
}

}  // namespace

NoticeComposer::NoticeComposer(Services services)
    : m_s(services), m_blockCountdown(m_s.timers.MakeTimer([this] { OnBlockCountdownTick(); })) {
}

Notice NoticeComposer::AttackNotice(const AlertRecord& record) {
    const bool outward = record.direction == "L2W";  // this host may be infected
    Notice notice;
    notice.kind = NoticeKind::Alert;
    notice.layout = NoticeLayout::Attack;
    notice.title = L("Title_" + record.category);
    notice.sentences = {
        {Words(L(outward ? "L1_L2W" : "L1_W2L") + " "), Mark("["), Value("\"" + record.name + "\"."), Mark("]")},
        {Words(L("L2_Has") + " "), Mark("["), Value(L(record.actionKey)), Mark("]"), Words(" " + L("L2_Attack"))},
        {Words(L("L3_Severity")), Words(" "), Value(L("L3_Severity" + record.severity))},
    };
    if (outward) {
        notice.sentences.push_back({Words(L("L3_L2W"))});
    } else {
        ++m_s.receiver.m_threatCount;
        notice.sentences.push_back({Words(L("L3_W2L")), Words(" "), Value(std::to_string(m_s.receiver.m_threatCount))});
    }
    return notice;
}

Notice NoticeComposer::BlockNotice() const {
    Notice notice;
    notice.kind = NoticeKind::Block;
    notice.layout = NoticeLayout::Block;
    notice.title = L("Title_BLK");
    notice.blockSeconds = 1;
    notice.sentences = {
        {Words(L("L1_BLK"))},
        {Words(L("L3_L2W"))},
        {Words(L("L3_BLK")), Words(" "), Value("1"),
         Words("/" + std::to_string(kBlockSeconds) + " (" + L("L3_Sec") + ")")},
    };
    return notice;
}

LineFate NoticeComposer::ComposeNotice(AlertRecord record, int show) {
    if (show == 0) {
        FileStale(record);
        return LineFate::Withheld;
    }
    Notice notice = record.category == "BLK" ? BlockNotice() : AttackNotice(record);
    if (notice.layout == NoticeLayout::Block) {
        m_blockTicks = 1;
        m_s.receiver.m_blocked = true;
        m_blockCountdown->Start(1000);
    }
    // Composed is current, even when the repeat filter holds it back below; a recall names
    // the router of this line, not of whatever came after it.
    notice.router = m_s.receiver.m_router;
    m_kind = notice.kind;
    m_notice = notice;

    const std::int64_t now = m_s.clock.NowUnix();
    IntakeCounters& counters = m_s.receiver.m_counters;
    if (notice.sentences == m_lastSentences && m_s.interval != 0 && now - m_lastNoticeUnix < m_s.interval) {
        ++counters.repeats;
        return LineFate::Repeat;
    }
    m_lastSentences = notice.sentences;
    m_lastNoticeUnix = now;
    counters.lastAlertUnix = now;
    m_s.history.AppendHistory(record);

    notice.alert = std::move(record);
    ShowNotice(std::move(notice));
    return LineFate::Shown;
}

void NoticeComposer::FileStale(const AlertRecord& record) {
    // A line the clock check failed may be a captured one played again: it starts no block,
    // moves no threat count, repeat filter or last-alert time, and is only filed. Replays of
    // one line within the interval are filed once, so they cannot push genuine alerts out.
    const std::string key = record.category + '|' + record.direction + '|' + record.name + '|' + record.action + '|' +
                            record.severity + '|' + record.sid;
    const std::int64_t now = m_s.clock.NowUnix();
    if (key == m_lastStaleKey && m_s.interval != 0 && now - m_lastStaleUnix < m_s.interval) return;
    m_lastStaleKey = key;
    m_lastStaleUnix = now;
    m_s.history.AppendHistory(record);
}

void NoticeComposer::ShowMessage(const std::string& message) {
    Notice notice;
    notice.sentences = {{Mark(kMessageMark), Words(message)}};
    // Messages are shown, never stored: a recall brings back the last composed notice.
    ShowNotice(std::move(notice));
}

void NoticeComposer::ShowNotice(Notice notice) {
    ++m_s.receiver.m_counters.shown;
    notice.router = m_s.receiver.m_router;
    Display(std::move(notice));
}

void NoticeComposer::Display(Notice notice) {
    notice.threatCount = m_s.receiver.m_threatCount;
    SetKind(notice.kind);
    // In a storm the alert sound plays to its end instead of restarting with every notice.
    if (notice.kind == NoticeKind::Alert && m_s.receiver.m_soundOn && !m_s.sound.IsPlaying("ding.wav"))
        m_s.sound.Play("ding.wav");
    m_s.notifier.Show(notice);
    if (notice.kind != NoticeKind::Plain) m_noRecall = false;
}

void NoticeComposer::SetKind(NoticeKind kind) {
    m_kind = kind;
    const TrayImage icon = TrayIconOf(kind);
    // The composer is the icon's only writer: setting the same icon again only costs the tray host.
    if (icon == m_trayIcon) return;
    if (m_s.tray.ChangeIcon(icon)) m_trayIcon = icon;
}

void NoticeComposer::OnBlockCountdownTick() {
    const int seconds = ++m_notice.blockSeconds;
    ++m_blockTicks;
    if (seconds == kBlockSeconds) {
        m_s.receiver.m_blocked = false;
        m_noRecall = true;
        SetKind(NoticeKind::Plain);
    }
    for (NoticePiece& piece : m_notice.sentences.back())
        if (piece.role == PieceRole::Value) piece.text = std::to_string(seconds);
    Notice current = m_notice;
    current.kind = m_kind;
    m_s.notifier.Replace(current);

    if (m_blockTicks <= kBlockRefreshTicks && m_s.notifier.IsStaying() && seconds <= kBlockSeconds)
        Display(std::move(current));
    else if (m_blockTicks == kBlockRefreshTicks + 1 || seconds > kBlockSeconds)
        m_s.notifier.Withdraw();
    if (seconds >= kBlockSeconds) m_blockCountdown->Stop();
}

void NoticeComposer::EndBlockNotice() {
    SetKind(NoticeKind::Plain);
    m_s.notifier.MarkLeaving();
    m_noRecall = true;
    m_blockCountdown->Stop();
}

void NoticeComposer::RecallOnTrayClick() {
    if (!m_noRecall) RecallNotice();
}

void NoticeComposer::RecallNotice() {
    if (m_notice.title.empty() || m_notice.sentences.empty()) return;
    if (!m_noRecall && m_kind == NoticeKind::Alert) m_noRecall = true;
    if (m_notice.layout == NoticeLayout::Block)
        m_blockTicks = 1;
    else
        m_kind = NoticeKind::Plain;
    Notice current = m_notice;
    current.kind = m_kind;
    Display(std::move(current));
}

}  // namespace torvane
