// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decoding/AlertRecord.h"
#include "decoding/NoticeSink.h"
#include "decoding/ReceiverState.h"
#include "history/HistorySink.h"
#include "lang/LanguageTable.h"
#include "notify/Notice.h"
#include "notify/Notifier.h"
#include "platform/Clock.h"
#include "platform/System.h"
#include "platform/Timers.h"
#include "tray/TrayIcon.h"

namespace torvane {

// Turns accepted alerts into notices: texts from the language table, the repeat filter,
// the history line, the tray icon, the sound and the pop-up; owns the block count-down and
// the recall of the current notice.
class NoticeComposer : public INoticeSink {
public:
    struct Services {
        const LanguageTable& language;
        ReceiverState& receiver;  // the threat count, the block and sound switches, the sender
        const int& interval;      // the repeat threshold in seconds, 0 = none
        const IClock& clock;
        ITimers& timers;
        INotifier& notifier;
        ITrayIcon& tray;
        ISound& sound;
        IHistorySink& history;
    };
    explicit NoticeComposer(Services services);

    LineFate ComposeNotice(AlertRecord record, int show) override;
    void ShowMessage(const std::string& message) override;
    void EndBlockNotice() override;
    // Shows the current notice again: an alert once and as plain, a block with ten more
    // seconds of refreshes.
    void RecallNotice();
    // A left click on the tray icon: the notice comes back unless recall is barred.
    void RecallOnTrayClick();

private:
    Notice AttackNotice(const AlertRecord& record);
    Notice BlockNotice() const;
    void OnBlockCountdownTick();
    // Counts and shows a notice.
    void ShowNotice(Notice notice);
    // Shows a notice without counting it (refreshes and recalls are no new notices).
    void Display(Notice notice);
    void SetKind(NoticeKind kind);
    // Files an alert that failed the clock check, changing nothing else.
    void FileStale(const AlertRecord& record);
    std::string L(const std::string& key) const { return m_s.language.GetText(key); }

    Services m_s;
    std::unique_ptr<ITimer> m_blockCountdown;
    Notice m_notice;                        // the last composed notice; its title is empty before the first
    NoticeKind m_kind = NoticeKind::Plain;  // what shows now: the tray icon's notice kind
    std::optional<std::vector<NoticeSentence>> m_lastSentences;  // of the last accepted notice
    std::int64_t m_lastNoticeUnix = 0;
    int m_blockTicks = 0;  // count-down ticks since the block notice was shown or recalled
    bool m_noRecall = false;
    std::optional<TrayImage> m_trayIcon;  // the icon last set on the tray, none before the first
    std::string m_lastStaleKey;           // the last alert filed after a failed clock check
    std::int64_t m_lastStaleUnix = 0;
};

}  // namespace torvane
