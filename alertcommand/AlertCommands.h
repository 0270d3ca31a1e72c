// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "alertcommand/CommandAlert.h"
#include "lang/LanguageTable.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "router/RouterLine.h"

namespace torvane {

// What the settings ask to be run, checked: no words, no command.
struct CommandPlan {
    std::vector<std::string> argv;  // argv[0] the program's absolute path
    CommandKinds kinds = ParseCommandKinds(kDefaultCommandKinds);
    int seconds = 10;
    // One run per incident (its first alert) rather than per alert; an alert in no incident,
    // as every alert of a headless run, is an incident of its own.
    bool perIncident = false;
};

struct CommandCounts {
    std::uint64_t run = 0;      // commands that ended (or could not start)
    std::uint64_t failed = 0;   // of them, those that did not exit with status 0
    std::uint64_t dropped = 0;  // alerts that found the queue full and ran nothing
};

// Runs the command for each shown alert of the plan's kinds, with the alert as JSON on
// standard input and its main fields in the environment: at most kMostAtOnce at once, at most
// kMostWaiting waiting (what comes beyond is counted and said once). A failure is said once
// per kind of failure (its exit status, signal, time-out or start error) with its first line
// of error. Takes outcomes on the event loop and never waits there: the children run through
// the child processes' own thread, whose ends come back on it; warnings are posted back.
class AlertCommands : public ILineOutcomes {
public:
    struct Services {
        const LanguageTable& language;
        const IClock& clock;
        ICallPoster& poster;
        IChildProcesses& children;
        // On the event loop: one warning text.
        std::function<void(const std::string&)> warn;
        // The environment the children inherit, before CommandEnvironment filters it.
        std::vector<std::string> environment;
    };
    explicit AlertCommands(Services services);
    ~AlertCommands() override;

    // Takes effect for the runs that start from now on; a plan without a command forgets what
    // waits.
    void SetPlan(CommandPlan plan);
    void Take(const LineOutcome& outcome) override;

    // The archive keeps each shown alert in a row whose id it learns only when its thread has
    // written it: with rowTag set, an alert waits for KnowArchiveIds to hand that row's id
    // (0: not archived) before its command runs. rowTag gives the tag of the row the outcome
    // just taken made.
    void WaitForArchive(std::function<std::uint64_t()> rowTag);
    // From any thread: the ids of the rows written (or, with 0, lost) by their tags.
    void KnowArchiveIds(const std::vector<std::pair<std::uint64_t, std::int64_t>>& ids);

    CommandCounts Counts() const;
    // "commands_run: N" and so on, a line each, for the status.
    std::string StatusText() const;

    static constexpr std::size_t kMostAtOnce = 4;
    static constexpr std::size_t kMostWaiting = 64;

private:
    struct Job {
        CommandAlert alert;
        std::uint64_t tag = 0;  // the archive row's, 0 when none is awaited
        std::int64_t id = 0;    // the archive row's id, 0 for none
    };
    // Under the lock: the requests to start now.
    std::vector<ChildRequest> Ready();
    void StartAll(std::vector<ChildRequest> requests);
    void Finished(const std::string& program, int seconds, const ChildResult& result);
    void Post(std::string text);
    bool Queue(Job job);  // under the lock; false when dropped

    Services m_s;
    std::function<std::uint64_t()> m_rowTag;
    mutable std::mutex m_mutex;
    CommandPlan m_plan;
    std::deque<Job> m_waiting;       // ready to run
    std::deque<Job> m_waitingForId;  // for the archive's id, in the order written
    std::size_t m_running = 0;
    CommandCounts m_counts;
    std::set<std::string> m_saidFailures;
    bool m_saidDropped = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>();
};

// The warning for a command that failed: the program, how it ended and its first line of
// error (or of output when it wrote no error).
std::string CommandFailureText(const LanguageTable& language, const std::string& program, int seconds,
                               const ChildResult& result);
// How it ended in the language's words, e.g. "exit status 3".
std::string CommandEndText(const LanguageTable& language, int seconds, const ChildResult& result);

}  // namespace torvane
