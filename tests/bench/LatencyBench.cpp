// SPDX-License-Identifier: GPL-3.0-or-later
// Datagram to pop-up latency: genuine, distinct alerts sent over loopback at a fixed rate to
// the engine on a real socket (read by the intake's own thread) with a full history on disk; the time from each
// sendto() to the composer's Show for that alert. Prints count, p50, p99 and max in microseconds. usage:
// intake_latency_bench [ALERTS=5000] [RATE=1000] [HISTORY_LINES=100] (with 100 lines every write of the history is an
// atomic rewrite with its syncs; with 0 the first 100 alerts are plain appends)
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/AlertEngine.h"
#include "tools/RouterLines.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeEventLoop.h"
#include "fakes/FakeSystem.h"
#include "fakes/RecordingNotifier.h"
#include "platform/posix/PosixFileStore.h"
#include "platform/posix/PosixUdpSocket.h"
#include "platform/posix/SystemClock.h"
#include "settings/TempDir.h"

using namespace torvane;
using Clock = std::chrono::steady_clock;

namespace {

// The event loop the program runs, cut down to what the intake needs: the calls posted to
// it (the intake's thread posts one per batch of lines), run in order, waiting while none is.
class PostedCalls : public ICallPoster {
public:
    void PostCall(std::function<void()> call) override {
        const std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
        m_posted.notify_one();
    }
    void Turn(int timeoutMs) {
        std::deque<std::function<void()>> calls;
        {
            std::unique_lock lock(m_mutex);
            m_posted.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_calls.empty(); });
            calls.swap(m_calls);
        }
        // Calls posted while these run wait for the next turn, as in Qt.
        for (auto& call : calls)
            call();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_calls;
};

// The engine's warnings (a history that cannot be written) on standard error.
class StderrWarnings : public IMessageBox {
public:
    void Show(const std::string&, const std::string& text, MessageIcon) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
};

// An old history of the given length: what the engine reads before its first alert.
void WriteOldHistory(const std::string& path, int lines) {
    std::string full;
    for (int i = 0; i < lines; ++i)
        full += "2026-01-01 00:00:00][Jan  1 00:00:00][" + std::to_string(i) +
                "][Worm][Old][H][198.51.100.1:1][192.168.1.10:445][Block\r\n";
    PosixFileStore().Replace(path, full, 0600);
}

// Bound on loopback, on a free port: find one, then let the engine's start open it.
bool StartOnAFreePort(AlertEngine& engine, PosixFileStore& files, const std::string& dir) {
    PosixUdpSocket probe;
    if (probe.OpenOn("127.0.0.1", 0, nullptr) != SocketError::None) return false;
    const std::uint16_t free = probe.LocalPort();
    probe.Close();
    SettingsFile file(files, dir + "/settings.ini");
    AutostartEntry autostart(files, dir + "/torvane-alert.desktop");
    const SettingsStore stored(file, autostart, "/usr/bin/torvane-alert", nullptr);
    file.Set({{"Port", std::to_string(free)}});
    test::FakeInterfaces interfaces;
    test::FakeCpu cpu;
    return engine.Start(stored, interfaces, cpu) == SocketError::None;
}

// Sends `alerts` signed alert lines at `rate` per second to the port, noting when each left.
void SendAlerts(const RouterValues& router, const IClock& clock, std::uint16_t port, int alerts, int rate,
                std::vector<Clock::time_point>& sent) {
    PosixUdpSocket out;
    out.OpenOn("127.0.0.1", 0, nullptr);
    const auto period = std::chrono::nanoseconds(1000000000LL / rate);
    auto next = Clock::now();
    for (int i = 0; i < alerts; ++i) {
        sim::AlertFields f;
        f.sid = std::to_string(100000 + i);
        const CivilTime now = clock.ToLocal(clock.NowUnix());
        const std::string text = sim::SyslogText(16, now, sim::AlertLine(sim::SignedHead(router, now), f));
        std::this_thread::sleep_until(next);
        sent[static_cast<std::size_t>(i)] = Clock::now();
        out.SendTo(reinterpret_cast<const unsigned char*>(text.data()), text.size(), port, "127.0.0.1");
        next += period;
    }
}

// One line: the median, 99th percentile and longest time from sending to showing.
void PrintLatencies(const std::vector<Clock::time_point>& sent, const std::vector<Clock::time_point>& shown, int alerts,
                    int rate) {
    std::vector<double> us;
    for (std::size_t i = 0; i < shown.size(); ++i)
        us.push_back(std::chrono::duration<double, std::micro>(shown[i] - sent[i]).count());
    std::sort(us.begin(), us.end());
    auto at = [&](double q) {
        return us.empty() ? 0.0
                          : us[std::min(us.size() - 1, static_cast<std::size_t>(q * static_cast<double>(us.size())))];
    };
    std::printf("alerts=%d rate=%d shown=%zu p50_us=%.0f p99_us=%.0f max_us=%.0f\n", alerts, rate, shown.size(),
                at(0.50), at(0.99), us.empty() ? 0.0 : us.back());
}

}  // namespace

int main(int argc, char** argv) {
    const int alerts = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int rate = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int historyLines = argc > 3 ? std::atoi(argv[3]) : kHistoryLines;
    test::TempDir dir;
    const std::string history = dir.Path() + "/Nimbrel_HistoryLog.txt";
    WriteOldHistory(history, historyLines);

    SystemClock clock;
    test::FakeClock timerClock;
    test::FakeEventLoop timers{timerClock};
    LanguageTable language{Language::English};
    test::RecordingNotifier notifier;
    test::RecordingTray tray;
    test::RecordingSound sound;
    RouterValues router;
    PosixUdpSocket socket;
    PostedCalls loop;
    PosixFileStore files;
    StderrWarnings warnings;
    AlertEngine engine{{.language = language,
                        .socket = socket,
                        .poster = loop,
                        .clock = clock,
                        .timers = timers,
                        .notifier = notifier,
                        .tray = tray,
                        .sound = sound,
                        .files = files,
                        .warnings = warnings,
                        .historyPath = history,
                        .archivePath = {},
                        .archiveRetention = {}}};
    if (!StartOnAFreePort(engine, files, dir.Path()) || socket.Fd() < 0) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    const std::uint16_t port = socket.LocalPort();

    std::vector<Clock::time_point> sent(static_cast<std::size_t>(alerts));
    std::vector<Clock::time_point> shown;
    shown.reserve(static_cast<std::size_t>(alerts));
    notifier.onShow = [&] { shown.push_back(Clock::now()); };

    std::thread sender([&] { SendAlerts(router, clock, port, alerts, rate, sent); });
    const auto deadline = Clock::now() + std::chrono::seconds(alerts / rate + 10);
    while (shown.size() < static_cast<std::size_t>(alerts) && Clock::now() < deadline)
        loop.Turn(10);
    sender.join();

    PrintLatencies(sent, shown, alerts, rate);
    return shown.size() == static_cast<std::size_t>(alerts) ? 0 : 1;
}
