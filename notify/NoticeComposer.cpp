// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NoticeComposer.h"

#include "decoding/TextCut.h"

namespace torvane {

NoticeComposer::NoticeComposer(Services services) : m_s(services) {
}

void NoticeComposer::ComposeNotice(AlertRecord record, int show) {
    if (show == 0) {
        FileStale(record);
        return;
    }
    m_strNoticeTitle = L("Title_" + record.category);
    if (record.category == "BLK") {
        m_strNoticeText =
            L("L1_BLK") + "\r\n" + L("L3_L2W") + "\r\n" + L("L3_BLK") + " 1/300 (" + L("L3_Sec") + ")\r\n";
        m_nBlockSeconds = 1;
        m_nBlockTicks = 1;
        m_s.receiver.m_bBlocked = 1;
        m_nNoticeType = 3;
        m_s.timers.SetTimer(IDT_BLOCK_COUNTDOWN, 1000, [this] { OnBlockCountdownTick(); });
    } else {
        m_strNoticeText = L(record.direction == "L2W" ? "L1_L2W" : "L1_W2L") + " [\"" + record.name + "\".]\r\n" +
                          L("L2_Has") + " [" + L(record.actionKey) + "] " + L("L2_Attack") + "\r\n";
        const std::string severity = L("L3_Severity") + " " + L("L3_Severity" + record.severity) + "\r\n";
        if (record.direction == "L2W") {
            m_strNoticeText += severity + L("L3_L2W") + "\r\n";
        } else {
            ++m_s.receiver.m_nThreatCount;
            m_strNoticeText += severity + L("L3_W2L") + " " + std::to_string(m_s.receiver.m_nThreatCount) + "\r\n";
        }
        m_nNoticeType = 2;
    }

    const std::int64_t now = m_s.clock.NowUnix();
    IntakeCounters& counters = m_s.receiver.m_counters;
    if (m_strNoticeText == m_strLastNoticeText && m_s.interval != 0 && now - m_tLastNotice < m_s.interval) {
        ++counters.repeats;
        return;
    }
    m_strLastNoticeText = m_strNoticeText;
    m_tLastNotice = now;
    counters.lastAlertUnix = now;
    m_s.history.AppendHistory(record);

    if (show != 0) {
        m_pShownAlert = &record;
        ShowNotice(m_strNoticeTitle, m_strNoticeText, m_nNoticeType);
        m_pShownAlert = nullptr;
    }
}

void NoticeComposer::FileStale(const AlertRecord& record) {
    // A line the clock check failed may be a captured one played again: it starts no block,
    // moves no threat count, repeat filter or last-alert time, and is only filed. Replays of
    // one line within the interval are filed once, so they cannot push genuine alerts out.
    const std::string key = record.category + '|' + record.direction + '|' + record.name + '|' + record.action + '|' +
                            record.severity + '|' + record.sid;
    const std::int64_t now = m_s.clock.NowUnix();
    if (key == m_strLastStaleKey && m_s.interval != 0 && now - m_tLastStale < m_s.interval) return;
    m_strLastStaleKey = key;
    m_tLastStale = now;
    m_s.history.AppendHistory(record);
}

void NoticeComposer::ShowNotice(const std::string& title, const std::string& body, int type) {
    ++m_s.receiver.m_counters.shown;
    Display(title, body, type);
}

void NoticeComposer::Display(const std::string& title, const std::string& body, int type) {
    m_s.notifier.SetStayTime(5000);
    SetNoticeType(type);
    // In a storm the alert sound plays to its end instead of restarting with every notice.
    if (type == 2 && m_s.receiver.m_bSoundOn && !m_s.sound.IsPlaying("ding.wav")) m_s.sound.Play("ding.wav");
    if (type != 2 && type != 3) m_s.notifier.SetStayTime(10000);
    m_s.notifier.ShowPopup(title, body);
    if (type == 2 || type == 3) m_bNoRecall = 0;
}

void NoticeComposer::SetNoticeType(int type) {
    m_nNoticeType = type;
    const int icon = type == 2 ? kIconAlert : type == 3 ? kIconBlock : kIconMain;
    // The composer is the icon's only writer: setting the same icon again only costs the tray host.
    if (icon == m_nTrayIcon) return;
    if (m_s.tray.ChangeIcon(icon) != 0) m_nTrayIcon = icon;
}

void NoticeComposer::OnBlockCountdownTick() {
    ++m_nBlockSeconds;
    ++m_nBlockTicks;
    const int c = Find(m_strNoticeText, ":");
    const int s = Find(m_strNoticeText, "/");
    const std::string old = Mid(m_strNoticeText, c + 2, s - c - 2) + "/300";
    const std::string fresh = std::to_string(m_nBlockSeconds) + "/300";
    if (m_nBlockSeconds == kBlockSeconds) {
        m_s.receiver.m_bBlocked = 0;
        m_bNoRecall = 1;
        SetNoticeType(1);
    }
    for (std::size_t at = m_strNoticeText.find(old); at != std::string::npos;
         at = m_strNoticeText.find(old, at + fresh.size()))
        m_strNoticeText.replace(at, old.size(), fresh);
    m_s.notifier.SetPopupText(m_strNoticeText);

    if (m_nBlockTicks <= 10 && m_s.notifier.IsStaying() && m_nBlockSeconds <= kBlockSeconds)
        Display(m_strNoticeTitle, m_strNoticeText, m_nNoticeType);
    else if (m_nBlockTicks == 11 || m_nBlockSeconds > kBlockSeconds)
        m_s.notifier.LeaveNow(20);
    if (m_nBlockSeconds >= kBlockSeconds) m_s.timers.KillTimer(IDT_BLOCK_COUNTDOWN);
}

void NoticeComposer::EndBlockNotice() {
    SetNoticeType(1);
    m_s.notifier.MarkLeaving();
    m_bNoRecall = 1;
    m_s.timers.KillTimer(IDT_BLOCK_COUNTDOWN);
}

void NoticeComposer::RecallOnTrayClick() {
    if (m_bNoRecall == 0) RecallNotice();
}

void NoticeComposer::RecallNotice() {
    if (m_strNoticeText.empty() || m_strNoticeTitle.empty()) return;
    if (m_bNoRecall == 0 && m_nNoticeType == 2) m_bNoRecall = 1;
    if (Find(m_strNoticeText, "(") > 0 && m_strNoticeText.find('"') == std::string::npos)
        m_nBlockTicks = 1;
    else
        m_nNoticeType = 1;
    Display(m_strNoticeTitle, m_strNoticeText, m_nNoticeType);
}

}  // namespace torvane
