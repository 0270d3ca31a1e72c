// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lang/LanguageTable.h"
#include "notify/Notice.h"
#include "notify/Notifier.h"
#include "platform/Clock.h"
#include "platform/Timers.h"
#include "text/DailySpan.h"

namespace torvane {

// What becomes of a fresh notice before a presenter sees it.
struct NoticeStep {
    enum class Show { Present, Update, Hold };
    Show show = Show::Present;
    bool sound = true;  // the alert sound may play with it
    Notice notice;      // as the presenter gets it (or would have)
};

struct NoticeFlowSettings {
    int groupSeconds = 60;  // alike alerts this close are one incident; 0: no incidents and no summaries
    std::optional<DailySpan> quietHours;
    bool operator==(const NoticeFlowSettings&) const = default;
};

// Whether notices are quiet, why and until when, and what they held back meanwhile.
struct QuietState {
    bool desktop = false;     // the desktop's own do-not-disturb
    bool quietHours = false;  // within QuietHours
    bool paused = false;      // the tray menu's pause
    // When notices show again; none when no end is known (the desktop ends its own mode;
    // quiet hours of the whole day never end) or notices are not quiet.
    std::optional<std::int64_t> untilUnix;
    int held = 0;  // attacks and messages held back so far, which the catch-up will tell
    bool Quiet() const { return desktop || quietHours || paused; }
};

// `status`'s lines of it: "quiet: paused, quiet hours, do-not-disturb" (or "no"), "quiet_until:"
// the local time notices show again ("none" while not quiet, "unknown" for no known end),
// "quiet_held:" the count.
std::string QuietStatusText(const QuietState& state, const IClock& clock);
// The tray tooltip's line while quiet, "Notices are quiet until 15:02; 2 held back"; "" when not.
std::string QuietLine(const QuietState& state, const LanguageTable& language, const IClock& clock);

// Where the composer hands each fresh notice (an accepted alert to show, a message) before it
// is shown; without one, every notice is presented with its sound.
class INoticeGate {
public:
    INoticeGate() = default;
    INoticeGate(const INoticeGate&) = delete;
    INoticeGate& operator=(const INoticeGate&) = delete;
    virtual ~INoticeGate() = default;

    virtual NoticeStep Admit(Notice notice) = 0;
    // The composer presented a notice of its own accord (a recall): that is what shows now.
    virtual void Bypassed() = 0;
    virtual void Configure(const NoticeFlowSettings& settings) = 0;
};

// Keeps the desktop's notices bearable: alike alerts (one category, name and source, each
// within groupSeconds of the last) are one incident whose notice is updated with its count; more
// than five different notices within ten seconds become one summary that counts them; while
// notices are quiet (the desktop's own quiet mode, the quiet hours, a pause) only blocks show,
// critical, and a catch-up tells afterwards what came. The alert sound plays at most once per
// incident or summary every ten seconds. Blocks and messages are never grouped.
class NoticeFlow : public INoticeGate {
public:
    struct Services {
        const IClock& clock;
        ITimers& timers;
        INotifier& notifier;  // where a catch-up goes; the same presenter as the composer's
    };
    explicit NoticeFlow(Services services);

    NoticeStep Admit(Notice notice) override;
    void Bypassed() override { m_currentId = 0; }
    void Configure(const NoticeFlowSettings& settings) override;

    // A notice any hold says true for is held back without a sound and counted nowhere (a
    // muted alert); it is still on record, as every alert is.
    void AddHold(std::function<bool(const Notice&)> hold) { m_holds.push_back(std::move(hold)); }

    // The desktop's own quiet mode, as last read.
    void SetDesktopQuiet(bool quiet);
    // Notices are quiet for seconds from now; Resume ends it early.
    void PauseFor(int seconds);
    void Resume();
    bool Paused() const;
    // Whether notices are quiet now, for any reason.
    bool Quiet() const { return m_quiet; }
    // Why notices are quiet now, until when, and what they held back.
    QuietState Quietness() const;
    // Runs after Quiet() or Paused() changed.
    void OnQuietChanged(std::function<void()> changed) { m_quietChanged = std::move(changed); }

private:
    struct Incident {
        std::uint64_t id = 0;
        int count = 0;
        std::int64_t sinceUnix = 0;
        std::int64_t lastUnix = 0;
        std::int64_t shownMs = 0;  // when it was last presented or updated
        std::int64_t soundMs = 0;  // when its sound last played
    };
    // A summary counts like an incident of its own.
    struct Summary {
        Incident incident;
        NoticeTally tally;
    };
    struct Away {
        NoticeTally tally;
        NoticeSpan span;
    };

    NoticeStep Quietly(NoticeStep step);
    NoticeStep Grouped(NoticeStep step, std::int64_t now);
    NoticeStep Summarised(const Notice& notice, std::int64_t now);
    // Present or, while it is the notice on view, Update; the sound at most every ten seconds.
    void Show(NoticeStep& step, Incident& incident, bool fresh);
    Incident& IncidentOf(const Notice& notice, std::int64_t now, bool& fresh);
    void NoteArrival(const Notice& notice, std::int64_t now);
    bool QuietNow() const;
    bool InQuietHours(std::int64_t unixSeconds) const;
    // When quiet ends, as far as the pause and the quiet hours tell; none for never.
    std::optional<std::int64_t> QuietEnd(std::int64_t now) const;
    // Follows the quiet state; when it ended, the catch-up. reschedule: the timer anew.
    void Recheck(bool reschedule);
    void CatchUp();
    void Schedule();
    std::string ClockText(std::int64_t unixSeconds) const;

    Services m_s;
    NoticeFlowSettings m_settings;
    std::vector<std::function<bool(const Notice&)>> m_holds;
    std::map<std::string, Incident> m_incidents;
    std::string m_key;
    std::uint64_t m_lastId = 0;
    std::uint64_t m_currentId = 0;         // the incident or summary presented last, 0 for another notice
    std::deque<std::int64_t> m_presented;  // when notices were presented anew, the last ten seconds
    std::deque<std::pair<std::int64_t, NoticeTopic>> m_arrivals;  // every notice admitted, the last ten seconds
    std::optional<Summary> m_summary;
    Away m_away;
    bool m_desktopQuiet = false;
    std::int64_t m_pausedUntil = 0;
    bool m_quiet = false;
    bool m_paused = false;  // as last told
    std::function<void()> m_quietChanged;
    std::unique_ptr<ITimer> m_timer;  // wakes at the next end or start of quiet
};

}  // namespace torvane
