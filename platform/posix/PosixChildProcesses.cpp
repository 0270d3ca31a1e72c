// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/PosixChildProcesses.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace torvane {

namespace {

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A write to a pipe whose reader is gone must fail with EPIPE, not end the program: the
// signal stays blocked on this thread, and one that came is taken back.
void BlockBrokenPipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void ForgetBrokenPipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    const timespec none{};
    while (sigtimedwait(&set, nullptr, &none) > 0) {
    }
}

// Owns what posix_spawn needs and frees it on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    SpawnSetup(int in, int out, int err) {
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in, 0);
        posix_spawn_file_actions_adddup2(&actions, out, 1);
        posix_spawn_file_actions_adddup2(&actions, err, 2);
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

struct PosixChildProcesses::Child {
    std::function<void(ChildResult)> done;
    ChildResult result;
    pid_t pid = -1;
    int pidfd = -1;
    int out = -1;
    int err = -1;
    bool exited = false;
    std::int64_t termAt = 0;  // when SIGTERM goes to its group
    std::int64_t killAt = 0;  // when SIGKILL does; 0 before SIGTERM went

    ~Child() {
        CloseFd(pidfd);
        CloseFd(out);
        CloseFd(err);
    }
    // Starts it; false (result says why) when it could not start.
    bool Spawn(ChildRequest& request);
    // Reads what fd holds now into text; closes it at its end.
    void Read(int& fd, std::string& text);
    void CheckExit();
    // Sends SIGTERM or SIGKILL when its time came; the milliseconds until the next, or -1.
    std::int64_t Police(std::int64_t now);
    bool Ended() const { return exited && out < 0 && err < 0; }
};

bool PosixChildProcesses::Child::Spawn(ChildRequest& request) {
    int in[2], o[2], e[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return result.code = errno, false;
    if (::pipe2(o, O_CLOEXEC) != 0) {
        result.code = errno;
        ::close(in[0]), ::close(in[1]);
        return false;
    }
    if (::pipe2(e, O_CLOEXEC) != 0) {
        result.code = errno;
        ::close(in[0]), ::close(in[1]), ::close(o[0]), ::close(o[1]);
        return false;
    }
    int spawned = 0;
    {
        const SpawnSetup setup(in[0], o[1], e[1]);
        std::vector<char*> argv = Pointers(request.argv);
        std::vector<char*> envp = Pointers(request.environment);
        spawned = posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), envp.data());
    }
    ::close(in[0]), ::close(o[1]), ::close(e[1]);
    out = o[0];
    err = e[0];
    if (spawned != 0) {
        result.code = spawned;
        ::close(in[1]);
        return false;
    }
    pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    ::fcntl(out, F_SETFL, O_NONBLOCK);
    ::fcntl(err, F_SETFL, O_NONBLOCK);
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    // One alert's object fits a pipe's buffer many times over: what a child does not read
    // is its own business.
    [[maybe_unused]] const ssize_t written = ::write(in[1], request.input.data(), request.input.size());
    ::close(in[1]);
    ForgetBrokenPipe();
    termAt = NowMs() + std::int64_t{request.seconds} * 1000;
    return true;
}

void PosixChildProcesses::Child::Read(int& fd, std::string& text) {
    char buffer[4096];
    // A bounded share a turn: a child that writes without end must not keep the others' time
    // limits waiting; once it has gone, what is left (a grandchild's stream) is not waited on.
    for (int turn = 0; turn < 16; ++turn) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            const std::size_t room = ChildResult::kKeptBytes - std::min(text.size(), ChildResult::kKeptBytes);
            const auto got = static_cast<std::size_t>(n);
            text.append(buffer, std::min(room, got));
            if (got > room) result.cut = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN && !exited) return;
        return CloseFd(fd);  // its end, or what was there when the child had gone
    }
    if (exited) CloseFd(fd);
}

void PosixChildProcesses::Child::CheckExit() {
    int status = 0;
    const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped != pid) return;
    exited = true;
    if (result.end == ChildResult::End::TimedOut) return;
    if (WIFEXITED(status)) {
        result.end = ChildResult::End::Exited;
        result.code = WEXITSTATUS(status);
    } else {
        result.end = ChildResult::End::Signalled;
        result.code = WTERMSIG(status);
    }
}

std::int64_t PosixChildProcesses::Child::Police(std::int64_t now) {
    if (exited) return -1;
    if (killAt == 0 && now >= termAt) {
        ::kill(-pid, SIGTERM);
        result.end = ChildResult::End::TimedOut;
        killAt = now + kKillAfterMs;
    } else if (killAt != 0 && now >= killAt) {
        ::kill(-pid, SIGKILL);
        killAt = now + 1000;  // and again, should it outlive this
    }
    return (killAt != 0 ? killAt : termAt) - now;
}

PosixChildProcesses::PosixChildProcesses() {
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) m_wake[0] = m_wake[1] = -1;
    m_thread = std::thread([this] { Loop(); });
}

PosixChildProcesses::~PosixChildProcesses() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], "x", 1);
    m_thread.join();
    CloseFd(m_wake[0]);
    CloseFd(m_wake[1]);
}

void PosixChildProcesses::Start(ChildRequest request, std::function<void(ChildResult)> done) {
    {
        const std::lock_guard lock(m_mutex);
        if (m_stop) return;
        m_new.emplace_back(std::move(request), std::move(done));
    }
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], "x", 1);
}

void PosixChildProcesses::Loop() {
    BlockBrokenPipe();
    std::vector<std::unique_ptr<Child>> children;
    bool stopping = false;
    for (;;) {
        std::deque<std::pair<ChildRequest, std::function<void(ChildResult)>>> fresh;
        {
            const std::lock_guard lock(m_mutex);
            fresh.swap(m_new);
            if (m_stop && !stopping) {
                stopping = true;
                // Ending: every child is past its time now.
                for (const auto& child : children)
                    child->termAt = std::min(child->termAt, NowMs());
            }
        }
        // Once ending, nothing new starts: it could outlive the program by its whole time.
        if (stopping) fresh.clear();
        for (auto& [request, done] : fresh) {
            auto child = std::make_unique<Child>();
            child->done = std::move(done);
            if (child->Spawn(request))
                children.push_back(std::move(child));
            else
                child->done(std::move(child->result));
        }
        if (stopping && children.empty()) return;
        Wait(children);
        for (auto it = children.begin(); it != children.end();) {
            if (!(*it)->Ended()) {
                ++it;
                continue;
            }
            (*it)->done(std::move((*it)->result));
            it = children.erase(it);
        }
    }
}

void PosixChildProcesses::Wait(std::vector<std::unique_ptr<Child>>& children) {
    std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}};
    std::int64_t timeout = -1;
    const std::int64_t now = NowMs();
    for (const auto& child : children) {
        const std::int64_t next = child->Police(now);
        if (next >= 0) timeout = timeout < 0 ? next : std::min(timeout, next);
        // Without a pidfd its end is looked for every 50 ms.
        if (child->pidfd < 0 && !child->exited) timeout = timeout < 0 ? 50 : std::min<std::int64_t>(timeout, 50);
        for (const int fd : {child->out, child->err, child->exited ? -1 : child->pidfd})
            if (fd >= 0) fds.push_back({fd, POLLIN, 0});
    }
    ::poll(fds.data(), fds.size(), static_cast<int>(std::min<std::int64_t>(timeout, 60'000)));
    char drain[64];
    while (::read(m_wake[0], drain, sizeof drain) > 0) {
    }
    for (const auto& child : children) {
        if (child->out >= 0) child->Read(child->out, child->result.output);
        if (child->err >= 0) child->Read(child->err, child->result.errors);
        if (!child->exited) child->CheckExit();
        // What it wrote before it went is still read; a pipe a grandchild keeps open is not waited on.
        if (child->exited) {
            if (child->out >= 0) child->Read(child->out, child->result.output);
            if (child->err >= 0) child->Read(child->err, child->result.errors);
        }
    }
}

ChildResult RunAndWait(IChildProcesses& children, ChildRequest request) {
    auto promise = std::make_shared<std::promise<ChildResult>>();
    std::future<ChildResult> result = promise->get_future();
    children.Start(std::move(request), [promise](ChildResult ended) { promise->set_value(std::move(ended)); });
    return result.get();
}

}  // namespace torvane
