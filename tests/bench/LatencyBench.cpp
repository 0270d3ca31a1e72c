// SPDX-License-Identifier: GPL-3.0-or-later
// Datagram to notice latency: genuine, distinct alerts sent over loopback at a fixed rate to the
// engine the headless program builds (AppPlatform: the Qt event loop, the intake's own thread,
// the history file and the archive), with a full history on disk; the time from each sendto()
// to the headless notice line handed to its stream. Prints count, p50, p99 and max in
// microseconds. usage: intake_latency_bench [ALERTS=5000] [RATE=1000] [HISTORY_LINES=100]
// (with 100 lines every write of the history is an atomic rewrite with its syncs; with 0 the
// first 100 alerts are plain appends)
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>
#include <iostream>
#include <ostream>
#include <streambuf>
#include <thread>
#include <vector>

#include "app/AlertApp.h"
#include "app/AppPlatform.h"
#include "app/Headless.h"
#include "platform/posix/Files.h"
#include "settings/TempDir.h"
#include "tools/RouterLines.h"

using namespace torvane;
using Clock = std::chrono::steady_clock;

namespace {

// The headless line's stream: notes when each line is flushed, as standard output writes it.
class TimedLines : public std::streambuf {
public:
    explicit TimedLines(std::size_t expected) { flushed.reserve(expected); }
    std::vector<Clock::time_point> flushed;
    std::function<void()> onLine;

private:
    int overflow(int c) override {
        if (c == '\n') m_line = true;
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    int sync() override {
        if (!m_line) return 0;
        m_line = false;
        flushed.push_back(Clock::now());
        if (onLine) onLine();
        return 0;
    }
    bool m_line = false;
};

// An old history of the given length: what the engine reads before its first alert.
void WriteOldHistory(const std::string& path, int lines) {
    std::string full;
    for (int i = 0; i < lines; ++i)
        full += "2026-01-01 00:00:00][Jan  1 00:00:00][" + std::to_string(i) +
                "][Worm][Old][H][198.51.100.1:1][192.168.1.10:445][Block\r\n";
    MakeDirectories(DirectoryOf(path));
    PosixFileStore().Replace(path, full, 0600);
}

// A port nobody listens on now.
std::uint16_t FreePort() {
    PosixUdpSocket probe;
    if (probe.OpenOn("127.0.0.1", 0, nullptr) != SocketError::None) return 0;
    return probe.LocalPort();
}

// Sends `alerts` signed alert lines at `rate` per second to the port, noting when each left.
void SendAlerts(std::uint16_t port, int alerts, int rate, std::vector<Clock::time_point>& sent) {
    const RouterValues router;
    const SystemClock clock;
    PosixUdpSocket out;
    out.OpenOn("127.0.0.1", 0, nullptr);
    const auto period = std::chrono::nanoseconds(1000000000LL / rate);
    auto next = Clock::now() + std::chrono::milliseconds(100);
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

// The same two hand-offs with no work on them, over the same loopback at the same rate: a
// thread blocked in its socket passes each datagram through an eventfd to a thread blocked in
// poll(), as the intake's thread wakes the event loop. What the program adds is beyond this.
std::vector<Clock::time_point> BareHandOffs(int alerts, int rate, std::vector<Clock::time_point>& sent) {
    PosixUdpSocket in;
    if (in.OpenOn("127.0.0.1", 0, nullptr) != SocketError::None) return {};
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    std::thread reader([&] {
        unsigned char buffer[2048];
        for (int i = 0; i < alerts; ++i) {
            pollfd readable{in.Fd(), POLLIN, 0};
            if (::poll(&readable, 1, 10000) <= 0 || ::recv(in.Fd(), buffer, sizeof buffer, 0) < 0) break;
            const std::uint64_t one = 1;
            if (::write(wake, &one, sizeof one) < 0) break;
        }
    });
    std::thread sender([&] { SendAlerts(in.LocalPort(), alerts, rate, sent); });
    std::vector<Clock::time_point> woken;
    while (woken.size() < sent.size()) {
        pollfd readable{wake, POLLIN, 0};
        std::uint64_t count = 0;
        if (::poll(&readable, 1, 10000) <= 0 || ::read(wake, &count, sizeof count) < 0) break;
        woken.insert(woken.end(), count, Clock::now());
    }
    sender.join();
    reader.join();
    ::close(wake);
    return woken;
}

// The CPU time the process has used, every thread's (the sender's too), in microseconds.
double ProcessCpuUs() {
    rusage used{};
    ::getrusage(RUSAGE_SELF, &used);
    const auto us = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec);
    };
    return us(used.ru_utime) + us(used.ru_stime);
}

// The median, 99th percentile and longest time from sending to the end of each.
std::string Latencies(const std::vector<Clock::time_point>& sent, const std::vector<Clock::time_point>& ended) {
    std::vector<double> us;
    for (std::size_t i = 0; i < ended.size() && i < sent.size(); ++i)
        us.push_back(std::chrono::duration<double, std::micro>(ended[i] - sent[i]).count());
    std::sort(us.begin(), us.end());
    auto at = [&](double q) {
        return us.empty() ? 0.0
                          : us[std::min(us.size() - 1, static_cast<std::size_t>(q * static_cast<double>(us.size())))];
    };
    char text[128];
    std::snprintf(text, sizeof text, "p50_us=%.0f p99_us=%.0f max_us=%.0f", at(0.50), at(0.99),
                  us.empty() ? 0.0 : us.back());
    return text;
}

// The alerts through the program's engine; when each one's notice line was flushed. cpuUs: what
// the process used from the first alert sent to the last line.
std::vector<Clock::time_point> ThroughTheProgram(const std::string& dir, char* program, int alerts, int rate,
                                                 std::vector<Clock::time_point>& sent, double& cpuUs) {
    const LanguageTable language{Language::English};
    StreamMessageBox warnings(std::cerr);
    AppPlatform platform(program, language, warnings, SettingsLocation{dir + "/settings.ini"});
    TimedLines lines(static_cast<std::size_t>(alerts));
    std::ostream out(&lines);
    LineNotifier notifier(out, false, platform.clock, language);
    NoTray tray;
    NoSound sound;
    const std::unique_ptr<AlertEngine> engine = platform.BuildEngine(notifier, tray, sound, nullptr, false);
    const std::uint16_t port = FreePort();
    if (port == 0 || platform.StartEngine(*engine, port) != SocketError::None) {
        std::fprintf(stderr, "cannot listen\n");
        return {};
    }
    lines.onLine = [&] {
        if (lines.flushed.size() == sent.size()) QCoreApplication::quit();
    };
    const double cpuBefore = ProcessCpuUs();
    std::thread sender([&] { SendAlerts(port, alerts, rate, sent); });
    QTimer::singleShot(std::chrono::seconds(alerts / rate + 10), QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    cpuUs = ProcessCpuUs() - cpuBefore;
    sender.join();
    return lines.flushed;
}

}  // namespace

int main(int argc, char** argv) {
    const int alerts = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int rate = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int historyLines = argc > 3 ? std::atoi(argv[3]) : kHistoryLines;
    test::TempDir dir;
    for (const char* place : {"XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        ::setenv(place, dir.Path().c_str(), 1);
    QCoreApplication app(argc, argv);
    WriteOldHistory(HistoryPath(), historyLines);

    std::vector<Clock::time_point> sent(static_cast<std::size_t>(alerts));
    double cpuUs = 0;
    const std::vector<Clock::time_point> shown = ThroughTheProgram(dir.Path(), argv[0], alerts, rate, sent, cpuUs);
    std::vector<Clock::time_point> bareSent(static_cast<std::size_t>(alerts));
    const std::vector<Clock::time_point> bare = BareHandOffs(alerts, rate, bareSent);
    std::printf("alerts=%d rate=%d shown=%zu %s cpu_us_per_alert=%.0f; bare hand-offs: %s\n", alerts, rate,
                shown.size(), Latencies(sent, shown).c_str(), cpuUs / alerts, Latencies(bareSent, bare).c_str());
    return shown.size() == sent.size() ? 0 : 1;
}
