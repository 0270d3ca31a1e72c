// SPDX-License-Identifier: GPL-3.0-or-later
#include "alertcommand/AlertCommands.h"

#include <cstring>

#include "notify/Notice.h"

namespace torvane {

namespace {

// text with each "%s" in turn replaced by the next of values.
std::string Fill(std::string text, std::initializer_list<std::string> values) {
    std::size_t at = 0;
    for (const std::string& value : values) {
        at = text.find("%s", at);
        // With more values than places the rest are left out.
        if (at == std::string::npos) break;
        text.replace(at, 2, value);
        // The search goes on behind the inserted value, so a "%s" that a program's path or its
        // error line happens to hold is not taken for the next place.
        at += value.size();
    }
    return text;
}

std::string FirstLine(const std::string& text) {
    const auto start = text.find_first_not_of("\r\n");
    if (start == std::string::npos) return {};
    // Without a further line end the count is far beyond the text, and substr stops at its end.
    // "\n\nno route\nbye" gives "no route".
    return text.substr(start, text.find_first_of("\r\n", start) - start);
}

// A kind of failure, said once: how it ended and with which status.
std::string FailureKey(const ChildResult& result) {
    // The way it ended leads the key, so exit status 9 and signal 9 are two kinds of failure, each
    // said once.
    return std::to_string(static_cast<int>(result.end)) + ":" + std::to_string(result.code);
}

}  // namespace

std::string CommandEndText(const LanguageTable& language, int seconds, const ChildResult& result) {
    switch (result.end) {
        case ChildResult::End::Exited:
            return Fill(language.GetText("Cmd_Exit"), {std::to_string(result.code)});
        case ChildResult::End::Signalled:
            return Fill(language.GetText("Cmd_Signal"), {std::to_string(result.code)});
        case ChildResult::End::TimedOut:
            return Fill(language.GetText("Cmd_Timeout"), {std::to_string(seconds)});
        case ChildResult::End::NotStarted:
            break;
    }
    // Only a command that could not be started comes here, and its code is read as an errno value.
    return Fill(language.GetText("Cmd_NoStart"), {std::strerror(result.code)});
}

std::string CommandFailureText(const LanguageTable& language, const std::string& program, int seconds,
                               const ChildResult& result) {
    std::string text = Fill(language.GetText("Cmd_Failed_Msg"), {program, CommandEndText(language, seconds, result)});
    std::string said = FirstLine(result.errors);
    if (said.empty()) said = FirstLine(result.output);
    if (!said.empty()) text += " " + Fill(language.GetText("Cmd_Said_Msg"), {said});
    return text;
}

AlertCommands::AlertCommands(Services services) : m_s(std::move(services)) {
}

AlertCommands::~AlertCommands() = default;

// Jobs hold no command of their own: Ready reads the plan when it makes a request, so what already
// waits runs with the new plan's words and seconds.
void AlertCommands::SetPlan(CommandPlan plan) {
    std::vector<ChildRequest> ready;
    {
        const std::lock_guard lock(m_mutex);
        m_plan = std::move(plan);
        // Without a command, what waited would run, long after its alert, under a later one.
        if (m_plan.argv.empty()) {
            m_waiting.clear();
            m_waitingForId.clear();
        }
        ready = Ready();
    }
    // Started after the lock is released: Finished takes the same mutex, which is not recursive,
    // so an end reported from within Start would otherwise deadlock.
    StartAll(std::move(ready));
}

void AlertCommands::WaitForArchive(std::function<std::uint64_t()> rowTag) {
    m_rowTag = std::move(rowTag);
}

void AlertCommands::Take(const LineOutcome& outcome) {
    {
        const std::lock_guard lock(m_mutex);
        // Without a command the alert's texts need not be built at all.
        if (m_plan.argv.empty()) return;
    }
    const std::string time = LocalTimeText(m_s.clock, m_s.clock.NowUnix(), TimeTextStyle::Iso8601);
    std::optional<CommandAlert> alert = CommandAlertOf(outcome, m_s.language, time);
    if (!alert) return;
    // The tag decides the queue: 0, as when no rowTag is set, goes straight to those ready to run,
    // any other waits for KnowArchiveIds.
    Job job{std::move(*alert), m_rowTag ? m_rowTag() : 0, 0};
    std::vector<ChildRequest> ready;
    bool dropped = false;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_plan.kinds.Has(job.alert.kind)) return;
        // An alert that joined an incident (or a burst's summary) was told of by its first one.
        if (m_plan.perIncident && outcome.notice && outcome.notice->incident && outcome.notice->incident->count > 1)
            return;
        // Queued first and then asked for with Ready, so that older jobs keep their turn and a new
        // one starts at once only when a slot is left for it.
        dropped = !Queue(std::move(job));
        ready = Ready();
    }
    if (dropped) Post("");
    StartAll(std::move(ready));
}

bool AlertCommands::Queue(Job job) {
    // Both queues share the one limit: 40 waiting for their ids and 24 ready make 64, and the next
    // alert is dropped. Running commands do not count, since Ready has already taken them out.
    if (m_waiting.size() + m_waitingForId.size() >= kMostWaiting) {
        ++m_counts.dropped;
        return false;
    }
    (job.tag != 0 ? m_waitingForId : m_waiting).push_back(std::move(job));
    return true;
}

void AlertCommands::KnowArchiveIds(const std::vector<std::pair<std::uint64_t, std::int64_t>>& ids) {
    std::vector<ChildRequest> ready;
    {
        const std::lock_guard lock(m_mutex);
        for (const auto& [tag, id] : ids) {
            for (auto it = m_waitingForId.begin(); it != m_waitingForId.end(); ++it) {
                // A tag that no job waits with is passed over, as for an alert whose kind runs no
                // command.
                if (it->tag != tag) continue;
                it->id = id;
                // A job whose row was lost moves on too: its id stays 0 and CommandInput writes
                // null.
                m_waiting.push_back(std::move(*it));
                m_waitingForId.erase(it);
                // The erase has invalidated the iterator, so the search must end here.
                break;
            }
        }
        ready = Ready();
    }
    StartAll(std::move(ready));
}

// Takes jobs from the front while slots are free: with 3 running and 5 waiting, one request is
// made and 4 jobs stay. The caller must hand all requests to StartAll, as only Finished gives a
// slot back.
std::vector<ChildRequest> AlertCommands::Ready() {
    std::vector<ChildRequest> ready;
    while (m_running < kMostAtOnce && !m_waiting.empty() && !m_plan.argv.empty()) {
        Job job = std::move(m_waiting.front());
        m_waiting.pop_front();
        // The slot is taken under the lock, before the child starts, so two threads cannot both
        // fill the last one.
        ++m_running;
        ready.push_back({m_plan.argv, CommandEnvironment(m_s.environment, job.alert), CommandInput(job.alert, job.id),
                         m_plan.seconds});
    }
    return ready;
}

void AlertCommands::StartAll(std::vector<ChildRequest> requests) {
    for (ChildRequest& request : requests) {
        // Copied before the request is moved away, for the failure text. There is a first word
        // because Ready makes no request from a plan without one.
        const std::string program = request.argv.front();
        const int seconds = request.seconds;
        m_s.children.Start(std::move(request),
                           [this, program, seconds](const ChildResult& result) { Finished(program, seconds, result); });
    }
}

void AlertCommands::Finished(const std::string& program, int seconds, const ChildResult& result) {
    std::vector<ChildRequest> ready;
    bool say = false;
    {
        const std::lock_guard lock(m_mutex);
        --m_running;
        ++m_counts.run;
        if (!result.Succeeded()) {
            ++m_counts.failed;
            // The insert succeeds only for a key not seen before, so a command that fails the same
            // way at every alert warns once.
            say = m_saidFailures.insert(FailureKey(result)).second;
        }
        // The slot just freed goes to the next waiting job; without this the queue would stand
        // still until another alert came.
        ready = Ready();
    }
    if (say) Post(CommandFailureText(m_s.language, program, seconds, result));
    StartAll(std::move(ready));
}

// An empty text stands for the queue's overflow, said once.
void AlertCommands::Post(std::string text) {
    m_s.poster.PostCall([this, alive = std::weak_ptr<int>(m_alive), text = std::move(text)] {
        // The call may run after this object is gone, so this must be asked before any member is
        // touched.
        if (alive.expired()) return;
        if (!text.empty()) return m_s.warn(text);
        // Needs no lock, as the flag is used only inside posted calls.
        if (std::exchange(m_saidDropped, true)) return;
        m_s.warn(Fill(m_s.language.GetText("Cmd_Dropped_Msg"), {std::to_string(kMostWaiting)}));
    });
}

CommandCounts AlertCommands::Counts() const {
    const std::lock_guard lock(m_mutex);
    return m_counts;
}

std::string AlertCommands::StatusText() const {
    // One copy taken under the lock, so that the three numbers belong to the same moment.
    const CommandCounts counts = Counts();
    return "commands_run: " + std::to_string(counts.run) + "\ncommands_failed: " + std::to_string(counts.failed) +
           "\ncommands_dropped: " + std::to_string(counts.dropped) + "\n";
}

}  // namespace torvane
