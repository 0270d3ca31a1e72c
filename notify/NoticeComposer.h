// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "decoding/AlertRecord.h"
#include "lang/LanguageTable.h"
#include "decoding/NoticeSink.h"
#include "notify/Notifier.h"
#include "decoding/ReceiverState.h"
#include "history/HistorySink.h"
#include "tray/TrayIcon.h"
#include "platform/Clock.h"
#include "platform/System.h"
#include "platform/Timers.h"

namespace torvane {

inline constexpr int IDT_BLOCK_COUNTDOWN = 3;
inline constexpr int kBlockSeconds = 300;

// Turns accepted alerts into notices: texts from the language table, the repeat filter,
// the history line, the tray icon, the sound and the pop-up; owns the block countdown and
// the recall of the current notice.
class NoticeComposer : public INoticeSink {
public:
    struct Services {
        const LanguageTable& language;
        ReceiverState& receiver;  // m_nThreatCount, m_bBlocked, m_bSoundOn
        const int& interval;      // the repeat threshold in seconds, 0 = none
        const IClock& clock;
        ITimers& timers;
        INotifier& notifier;
        ITrayIcon& tray;
        ISound& sound;
        IHistorySink& history;
    };
    explicit NoticeComposer(Services services);

    void ComposeNotice(AlertRecord record, int show) override;
    void ShowNotice(const std::string& title, const std::string& body, int type) override;
    void EndBlockNotice() override;
    void SetNoticeType(int type);
    void RecallNotice();
    // A left click on the tray icon: the notice comes back unless recall is barred.
    void RecallOnTrayClick();
    void OnBlockCountdownTick();

    std::string m_strNoticeTitle;
    std::string m_strNoticeText;
    std::string m_strLastNoticeText = "lastcontent";
    std::int64_t m_tLastNotice = 0;
    int m_nBlockSeconds = 0;
    int m_nBlockTicks = 0;
    int m_bNoRecall = 0;
    int m_nNoticeType = 1;
    // The alert whose notice is being shown, while the notifier shows it; nullptr for other
    // notices (messages, unblocks, recalls).
    const AlertRecord* m_pShownAlert = nullptr;

private:
    // Shows a notice without counting it (refreshes and recalls are no new notices).
    void Display(const std::string& title, const std::string& body, int type);
    // Files an alert that failed the clock check, changing nothing else.
    void FileStale(const AlertRecord& record);
    std::string L(const std::string& key) const { return m_s.language.GetText(key); }

    Services m_s;
    int m_nTrayIcon = -1;           // the icon last set on the tray, -1 before the first
    std::string m_strLastStaleKey;  // the last alert filed after a failed clock check
    std::int64_t m_tLastStale = 0;
};

}  // namespace torvane
