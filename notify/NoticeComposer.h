// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "router/AlertRecord.h"
#include "lang/LanguageTable.h"
#include "notify/Notice.h"
#include "notify/NoticeFlow.h"
#include "notify/NoticeMaker.h"
#include "notify/NoticeMutes.h"
#include "notify/Notifier.h"
#include "platform/Clock.h"
#include "platform/System.h"
#include "platform/Timers.h"
#include "tray/TrayIcon.h"

namespace torvane {

// Turns what the engine accepted into notices of values, for the presenter to render: the
// tray icon, the sound and the presenter's calls; shows the block count-down the engine runs,
// and recalls the current notice.
class NoticeComposer : public INoticeMaker {
public:
    struct Services {
        const LanguageTable& language;
        const bool& soundOn;
        INotifier& notifier;
        ITrayIcon& tray;
        ISound& sound;
        // Decides what becomes of each fresh notice on the desktop; none: each is presented.
        INoticeGate* gate = nullptr;
        // Alerts the user muted: their notices are made but not shown. None: nothing is muted.
        const NoticeMutes* mutes = nullptr;
    };
    explicit NoticeComposer(Services services);

    Notice ComposeNotice(AlertRecord record, const std::string& router, int threatCount) override;
    Notice ShowNotice(Notice notice) override;
    Notice ShowMessage(const std::string& message, const std::string& router) override;
    void EndBlockNotice() override;
    void OnBlockTick(int seconds) override;
    // Shows the current notice again: an alert once and as plain, a block with ten more
    // seconds of refreshes. An alert muted since (or when it came) stays away: the newest
    // alert that is not muted comes back instead, and none when every one is.
    void RecallNotice();
    // A left click on the tray icon: the notice comes back unless recall is barred.
    void RecallOnTrayClick();

private:
    Notice AttackNotice(const AlertRecord& record);
    Notice BlockNotice() const;
    // Shows a notice (also refreshes and recalls; fresh: through the gate); returns it as the
    // notifier got it.
    Notice Display(Notice notice, bool fresh);
    void SetKind(NoticeKind kind);
    std::string L(const std::string& key) const { return m_s.language.GetText(key); }

    // An alert's notice as composed, with what a mute of it matches.
    struct Recallable {
        MuteKey key;
        Notice notice;
    };
    // The notice a recall brings back: the current one, unless it is a muted alert.
    const Notice* RecallCandidate() const;

    Services m_s;
    std::vector<Recallable> m_alerts;       // the alerts composed lately, one per mute key, the newest last
    Notice m_notice;                        // the last composed notice; its title is empty before the first
    NoticeKind m_kind = NoticeKind::Plain;  // what shows now: the tray icon's notice kind
    int m_blockTicks = 0;                   // count-down ticks since the block notice was shown or recalled
    bool m_noRecall = false;
    std::optional<TrayImage> m_trayIcon;  // the icon last set on the tray, none before the first
    int m_threatCount = 0;                // as the engine gave it with the last alert: what every notice shows
};

}  // namespace torvane
