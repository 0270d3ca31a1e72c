// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ChildProcess.h"

namespace torvane {

// Children on a thread of their own: each started with posix_spawn in a process group of its
// own, with the default signal handling and an empty signal mask, standard input a pipe that
// holds the request's input, standard output and error pipes read as they come (kept up to
// ChildResult::kKeptBytes each, the rest read and dropped, 64 KiB a turn so that one child
// that writes without end cannot starve the others' time limits), and no other descriptor of ours
// (everything from 3 up is closed in the child). A child past its time gets SIGTERM for its
// group, SIGKILL 2 s later. Its end is seen through a pidfd (a short poll where there is
// none). The destructor stops every child the same way, waits for them and joins.
class PosixChildProcesses : public IChildProcesses {
public:
    PosixChildProcesses();
    ~PosixChildProcesses() override;

    void Start(ChildRequest request, std::function<void(ChildResult)> done) override;

    static constexpr int kKillAfterMs = 2000;

private:
    struct Child;
    void Loop();
    // Polls the children's pipes and ends until one moves, a time is up or Start wakes it.
    void Wait(std::vector<std::unique_ptr<Child>>& children);

    std::mutex m_mutex;
    std::deque<std::pair<ChildRequest, std::function<void(ChildResult)>>> m_new;
    bool m_stop = false;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

// Runs request through children and waits for its end (a command line tool's way).
ChildResult RunAndWait(IChildProcesses& children, ChildRequest request);

}  // namespace torvane
