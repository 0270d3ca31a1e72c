// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace torvane {

// A program to run once: argv[0] its path (absolute, no search), its whole environment, the
// bytes its standard input reads before its end, and how long it may run.
struct ChildRequest {
    std::vector<std::string> argv;
    std::vector<std::string> environment;  // "NAME=value" each
    std::string input;
    int seconds = 10;
};

// How a child ended, and the start of what it wrote.
struct ChildResult {
    enum class End { Exited, Signalled, TimedOut, NotStarted };
    End end = End::NotStarted;
    int code = 0;        // Exited: the exit status; Signalled: the signal; NotStarted: the errno
    std::string output;  // standard output, cut at kKeptBytes
    std::string errors;  // standard error, cut at kKeptBytes
    bool cut = false;    // either was longer
    bool Succeeded() const { return end == End::Exited && code == 0; }
    static constexpr std::size_t kKeptBytes = 16384;
};

// Runs children off the caller's thread. Start returns at once; done runs on another thread
// when the child has ended (a child past its time gets SIGTERM, and SIGKILL 2 s later), or
// could not start. Whoever calls Start bounds how many run.
class IChildProcesses {
public:
    IChildProcesses() = default;
    IChildProcesses(const IChildProcesses&) = delete;
    IChildProcesses& operator=(const IChildProcesses&) = delete;
    virtual ~IChildProcesses() = default;

    virtual void Start(ChildRequest request, std::function<void(ChildResult)> done) = 0;
};

}  // namespace torvane
