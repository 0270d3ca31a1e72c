// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NoticeFlow.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace torvane {

namespace {

// A burst: more than this many notices presented anew within kBurstSeconds.
constexpr std::size_t kBurstNotices = 5;
// Also how long a summary lives on after the last alert it took in.
constexpr std::int64_t kBurstSeconds = 10;
// An incident that goes on sounds again only after this long since its own last sound.
constexpr std::int64_t kSoundGapMs = 10000;
// Incidents kept before the stale are dropped; a flood of different names stays bounded.
constexpr std::size_t kIncidentsKept = 512;
// The quiet timer wakes at least this often, so that a clock set forward is noticed.
constexpr std::int64_t kLongestSleepSeconds = 3600;

// The topics that are grouped into incidents and summaries; every other topic stands alone.
bool Alike(NoticeTopic topic) {
    return topic == NoticeTopic::Attack || topic == NoticeTopic::Infection;
}

// Infections count as attacks. A Summary or CatchUp topic adds nothing.
void Count(NoticeTally& tally, NoticeTopic topic) {
    if (topic == NoticeTopic::Block)
        ++tally.blocks;
    else if (topic == NoticeTopic::Message)
        ++tally.messages;
    else if (Alike(topic))
        ++tally.attacks;
}

}  // namespace

// The timer's work reschedules, so each wake plans the next one.
NoticeFlow::NoticeFlow(Services services) : m_s(services), m_timer(m_s.timers.MakeTimer([this] { Recheck(true); })) {
}

void NoticeFlow::Configure(const NoticeFlowSettings& settings) {
    if (settings == m_settings) return;
    m_settings = settings;
    // Without grouping no incident may live on, or switching it back on would continue old counts.
    if (m_settings.groupSeconds <= 0) {
        m_incidents.clear();
        m_summary.reset();
    }
    Recheck(true);
}

// Decides what becomes of one fresh notice. Recheck comes first, so that if quiet has just ended,
// the catch-up is presented before this notice. The holds are asked next, then quiet, and only
// what passes both is counted towards a burst.
NoticeStep NoticeFlow::Admit(Notice notice) {
    Recheck(false);
    NoticeStep step{.notice = std::move(notice)};
    for (const auto& hold : m_holds)
        if (hold(step.notice)) {
            // A hold returns before Quietly, so what it keeps back is not in the catch-up's tally.
            step.show = NoticeStep::Show::Hold;
            step.sound = false;
            return step;
        }
    if (m_quiet) return Quietly(std::move(step));
    const std::int64_t now = m_s.clock.NowUnix();
    NoteArrival(step.notice, now);
    if (m_settings.groupSeconds <= 0) return step;
    if (!Alike(step.notice.topic) || !step.notice.alert) {
        // Never grouped: a block (the network is cut) and a message are read on their own.
        if (m_summary) Count(m_summary->tally, step.notice.topic);
        m_presented.push_back(now);
        // Another notice is on view now. No incident has the number 0, so the next alert of any
        // incident is presented anew rather than updated in place.
        m_currentId = 0;
        return step;
    }
    return Grouped(std::move(step), now);
}

void NoticeFlow::NoteArrival(const Notice& notice, std::int64_t now) {
    // With a window of 10, at second 100 an entry from 90 is stale and one from 91 stays. An entry
    // later than now comes from a clock set back and would otherwise linger.
    const auto stale = [now](std::int64_t at) { return now - at >= kBurstSeconds || at > now; };
    m_arrivals.emplace_back(now, notice.topic);
    // Needs no check for empty: the entry just added is not stale and ends the loop.
    while (stale(m_arrivals.front().first))
        m_arrivals.pop_front();
    while (!m_presented.empty() && stale(m_presented.front()))
        m_presented.pop_front();
    if (m_summary && stale(m_summary->incident.lastUnix)) m_summary.reset();
}

NoticeStep NoticeFlow::Quietly(NoticeStep step) {
    const std::int64_t now = m_s.clock.NowUnix();
    // The first notice counted opens the span; later ones only move its end. Blocks count here
    // too, though they are shown.
    if (m_away.tally.Total() == 0) m_away.span.fromUnix = now;
    m_away.span.toUnix = now;
    Count(m_away.tally, step.notice.topic);
    step.sound = false;
    if (step.notice.topic == NoticeTopic::Block) {
        // The network is cut: the user must know, whatever the desktop's quiet mode.
        step.notice.critical = true;
        m_currentId = 0;
        return step;
    }
    step.show = NoticeStep::Show::Hold;
    return step;
}

// Finds or starts the incident this notice belongs to and counts the notice in. Room is made
// before the lookup, so the entry returned cannot be the one dropped. The notice must carry an
// alert, which Admit has checked.
NoticeFlow::Incident& NoticeFlow::IncidentOf(const Notice& notice, std::int64_t now, bool& fresh) {
    // An attack and an infection of one name are alerts of two kinds.
    m_key.assign(notice.alert->category).append(1, '\n').append(notice.alert->direction).append(1, '\n');
    m_key.append(notice.alert->name).append(1, '\n').append(notice.alert->source);
    if (m_incidents.size() >= kIncidentsKept) {
        std::erase_if(m_incidents,
                      [&](const auto& entry) { return now - entry.second.lastUnix > m_settings.groupSeconds; });
        // Nothing was old enough to drop, so the incident unseen for longest goes, which keeps the
        // map within its limit.
        if (m_incidents.size() >= kIncidentsKept)
            m_incidents.erase(
                std::min_element(m_incidents.begin(), m_incidents.end(),
                                 [](const auto& a, const auto& b) { return a.second.lastUnix < b.second.lastUnix; }));
    }
    Incident& incident = m_incidents[m_key];
    // A clock set back counts as within the window, as the repeat filter has it.
    fresh = incident.id == 0 || now - incident.lastUnix > m_settings.groupSeconds;
    // The window runs from the last alert, not the first. With 60 seconds, alerts at 0, 50 and 100
    // are one incident of three, and one at 161 starts a new incident with a new number.
    if (fresh) incident = Incident{.id = ++m_lastId, .count = 0, .sinceUnix = now};
    ++incident.count;
    incident.lastUnix = now;
    return incident;
}

NoticeStep NoticeFlow::Grouped(NoticeStep step, std::int64_t now) {
    bool fresh = false;
    Incident& incident = IncidentOf(step.notice, now, fresh);
    step.notice.incident =
        NoticeIncident{incident.id, incident.count, incident.sinceUnix, ClockText(incident.sinceUnix)};
    // One alert opens itself; more open their span.
    if (incident.count > 1) step.notice.opens = NoticeSpan{incident.sinceUnix, now};
    // The sixth new notice within the window starts a summary, as five were presented before it.
    // While a summary runs, repeats of known incidents go into it too.
    if (m_summary || (fresh && m_presented.size() >= kBurstNotices)) return Summarised(step.notice, now);
    // Repeats are not noted, so one noisy incident alone never makes a burst.
    if (fresh) m_presented.push_back(now);
    Show(step, incident, fresh);
    return step;
}

NoticeStep NoticeFlow::Summarised(const Notice& notice, std::int64_t now) {
    if (!m_summary) {
        // The span starts at the oldest arrival still in the window, as that one is in the tally
        // as well. NoteArrival has already added the current notice, so it is not counted twice.
        m_summary = Summary{.incident = Incident{.id = ++m_lastId, .count = 0, .sinceUnix = m_arrivals.front().first},
                            .tally = {}};
        // What came in the burst so far, this one counted.
        for (const auto& [at, topic] : m_arrivals)
            Count(m_summary->tally, topic);
    } else {
        Count(m_summary->tally, notice.topic);
    }
    Incident& incident = m_summary->incident;
    incident.lastUnix = now;
    incident.count = m_summary->tally.Total();
    Notice summary;
    summary.kind = NoticeKind::Alert;
    summary.topic = NoticeTopic::Summary;
    summary.threatCount = notice.threatCount;
    summary.router = notice.router;
    summary.tally = m_summary->tally;
    summary.incident = NoticeIncident{incident.id, incident.count, incident.sinceUnix, ClockText(incident.sinceUnix)};
    summary.opens = NoticeSpan{incident.sinceUnix, now};
    // Show sets shownMs, so a summary is fresh only the first time it is shown.
    const bool fresh = m_currentId != incident.id && incident.shownMs == 0;
    NoticeStep step{.notice = std::move(summary)};
    Show(step, incident, fresh);
    return step;
}

void NoticeFlow::Show(NoticeStep& step, Incident& incident, bool fresh) {
    const std::int64_t ms = m_s.clock.MonotonicMs();
    // The sound time moves only when a sound is due: with repeats every 4 seconds, those at 4 and
    // 8 are silent and the one at 12 sounds.
    step.sound = fresh || ms - incident.soundMs >= kSoundGapMs;
    if (step.sound) incident.soundMs = ms;
    // Still on view: its values change in place. Gone from view, or another notice came
    // since: it is presented again, and a bubble of its own replaces its earlier one.
    const bool onView = !fresh && m_currentId == incident.id && ms - incident.shownMs < StayMsOf(step.notice.kind);
    step.show = onView ? NoticeStep::Show::Update : NoticeStep::Show::Present;
    incident.shownMs = ms;
    m_currentId = incident.id;
}

void NoticeFlow::SetDesktopQuiet(bool quiet) {
    if (quiet == m_desktopQuiet) return;
    m_desktopQuiet = quiet;
    // The timer follows only the pause and the quiet hours, so it is planned anew only if quiet
    // itself changed.
    Recheck(false);
}

void NoticeFlow::PauseFor(int seconds) {
    // Replaces a running pause rather than adding to it. Zero seconds or fewer is no pause.
    m_pausedUntil = m_s.clock.NowUnix() + seconds;
    Recheck(true);
}

void NoticeFlow::Resume() {
    // Lifts the pause only; quiet hours or the desktop can still keep notices quiet.
    m_pausedUntil = 0;
    Recheck(true);
}

bool NoticeFlow::Paused() const {
    const std::int64_t now = m_s.clock.NowUnix();
    return m_pausedUntil != 0 && now < m_pausedUntil;
}

bool NoticeFlow::QuietNow() const {
    return m_desktopQuiet || Paused() || InQuietHours(m_s.clock.NowUnix());
}

bool NoticeFlow::InQuietHours(std::int64_t unixSeconds) const {
    if (!m_settings.quietHours) return false;
    const CivilTime local = m_s.clock.ToLocal(unixSeconds);
    return m_settings.quietHours->Contains(local.hour * 60 + local.minute);
}

std::optional<std::int64_t> NoticeFlow::QuietEnd(std::int64_t now) const {
    // Quiet lasts while any reason holds: a pause that runs into the quiet hours ends with them.
    std::int64_t end = std::max(now, Paused() ? m_pausedUntil : now);
    for (int reason = 0; reason < 3; ++reason) {
        // Past this line quietHours is set, since InQuietHours is false without it.
        if (!InQuietHours(end)) return end;
        // Equal ends that still contain the time leave no edge at which quiet would stop.
        if (m_settings.quietHours->fromMinute == m_settings.quietHours->toMinute) return std::nullopt;
        const CivilTime local = m_s.clock.ToLocal(end);
        std::int64_t until =
            m_settings.quietHours->toMinute * 60 - (local.hour * 3600 + local.minute * 60 + local.second);
        // Today's end has passed, so tomorrow's counts: from 23:00 to an end at 07:00 is 25200 -
        // 82800 = -57600, plus 86400 gives 28800 seconds, or 8 hours.
        if (until <= 0) until += 86400;
        end += until;
        if (Paused() && m_pausedUntil > end) end = m_pausedUntil;
    }
    return end;
}

QuietState NoticeFlow::Quietness() const {
    const std::int64_t now = m_s.clock.NowUnix();
    QuietState state;
    state.desktop = m_desktopQuiet;
    state.quietHours = InQuietHours(now);
    state.paused = Paused();
    if (!state.Quiet()) return state;
    // Blocks are left out, as they were shown when they came.
    state.held = m_away.tally.attacks + m_away.tally.messages;
    // The desktop does not tell when its own quiet ends, so no end is given while it holds.
    if (!state.desktop) state.untilUnix = QuietEnd(now);
    return state;
}

std::string QuietStatusText(const QuietState& state, const IClock& clock) {
    std::string reasons;
    for (const auto& [on, name] : {std::pair{state.paused, "paused"}, std::pair{state.quietHours, "quiet hours"},
                                   std::pair{state.desktop, "do-not-disturb"}})
        if (on) reasons.append(reasons.empty() ? "" : ", ").append(name);
    const std::string until = !state.Quiet()    ? "none"
                              : state.untilUnix ? LocalTimeText(clock, *state.untilUnix, TimeTextStyle::DateTime)
                                                : "unknown";
    return "quiet: " + (reasons.empty() ? std::string("no") : reasons) + "\nquiet_until: " + until +
           "\nquiet_held: " + std::to_string(state.held) + "\n";
}

std::string QuietLine(const QuietState& state, const LanguageTable& language, const IClock& clock) {
    if (!state.Quiet()) return {};
    std::string text = language.GetText(state.untilUnix ? "STA_QuietUntil" : "STA_Quiet");
    // Takes five characters from index 11, so it relies on the DateTime style putting hours and
    // minutes there; substr throws on a text shorter than 11.
    const std::string until =
        state.untilUnix ? LocalTimeText(clock, *state.untilUnix, TimeTextStyle::DateTime).substr(11, 5) : "";
    // Replaces the first of each mark; a translation without one is left as it is.
    for (const auto& [mark, value] : {std::pair{"%1", until}, std::pair{"%2", std::to_string(state.held)}})
        if (const auto at = text.find(mark); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// Brings the stored state in line with the clock. The new state is set before the catch-up goes
// out, and the callback runs last, with the timer already planned. It also runs when only the
// pause changed, as when a pause ends inside quiet hours.
void NoticeFlow::Recheck(bool reschedule) {
    const bool was = m_quiet, wasPaused = m_paused;
    m_quiet = QuietNow();
    m_paused = Paused();
    if (was && !m_quiet) CatchUp();
    if (reschedule || was != m_quiet) Schedule();
    if ((was != m_quiet || wasPaused != m_paused) && m_quietChanged) m_quietChanged();
}

void NoticeFlow::CatchUp() {
    // Emptied even when nothing is told, so the next quiet time starts from zero.
    const Away away = std::exchange(m_away, Away{});
    // Blocks were shown as they came; only what was held back needs telling.
    if (away.tally.attacks + away.tally.messages == 0) return;
    Notice notice;
    notice.topic = NoticeTopic::CatchUp;
    notice.tally = away.tally;
    notice.opens = away.span;
    m_currentId = 0;
    // Goes straight to the notifier, not through Admit, so it makes no sound and counts towards no
    // burst.
    m_s.notifier.Present(notice);
}

void NoticeFlow::Schedule() {
    const std::int64_t now = m_s.clock.NowUnix();
    std::int64_t sleep = kLongestSleepSeconds;
    bool any = false;
    if (Paused()) {
        sleep = std::min(sleep, m_pausedUntil - now);
        any = true;
    }
    if (m_settings.quietHours) {
        const CivilTime local = m_s.clock.ToLocal(now);
        const std::int64_t second = local.hour * 3600 + local.minute * 60 + local.second;
        for (const int minute : {m_settings.quietHours->fromMinute, m_settings.quietHours->toMinute}) {
            // At 21:59:30 an edge at 22:00 is 79200 - 79170 = 30 seconds off. Exactly on the edge
            // the result is 0, which means tomorrow's.
            std::int64_t until = minute * 60 - second;
            if (until <= 0) until += 86400;
            sleep = std::min(sleep, until);
        }
        any = true;
    }
    // Only the desktop's quiet can apply now, and SetDesktopQuiet reports that without a timer.
    if (!any) {
        m_timer->Stop();
        return;
    }
    // At least one second, so the timer cannot spin; the cap of an hour keeps the milliseconds
    // within an int.
    m_timer->Start(static_cast<int>(std::max<std::int64_t>(sleep, 1) * 1000));
}

std::string NoticeFlow::ClockText(std::int64_t unixSeconds) const {
    const CivilTime local = m_s.clock.ToLocal(unixSeconds);
    char buffer[8];
    // The remainders keep each number to three characters at most, sign included, so the text and
    // its end mark fit in eight.
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", local.hour % 100, local.minute % 100);
    return buffer;
}

}  // namespace torvane
