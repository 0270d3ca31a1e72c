// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AlertApp.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <unistd.h>

#include "app/AlertCommandSetup.h"
#include "app/AppPlatform.h"
#include "app/CommandLine.h"
#include "app/DesktopRun.h"
#include "app/Headless.h"
#include "history/archive/HistoryCommand.h"
#include "app/SingleInstance.h"
#include "platform/posix/DisplayProbe.h"
#include "platform/posix/Files.h"
#include "platform/posix/PosixFileStore.h"
#include "platform/posix/PosixHostInfo.h"
#include "platform/posix/Privileges.h"
#include "platform/posix/ServiceManager.h"
#include "platform/posix/SystemClock.h"
#include "platform/posix/DirectoryCheck.h"
#include "platform/posix/XdgPaths.h"
#include "gui/QtMessageBox.h"
#include "platform/qt/QtTimers.h"
#include "text/TextCut.h"
#include "platform/qt/QtTranslations.h"
#include "platform/qt/QtUdpSocket.h"
#include "res/Resources.h"
#include "firewall/dbus/FirewallCheck.h"
#include "settings/PanelTextRules.h"

namespace torvane {

namespace {

constexpr char kLockName[] = "TorvaneAlert";
constexpr char kMeetingName[] = "ZeravPro Alert Notice Setting";

constexpr char kTryHelp[] = "Try 'torvane-alert --help' for more information.";

// A port on the command line is all digits; its range is the settings panel's rule.
long CommandLinePort(const std::string& text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
    return ParsePortText(text);
}

// SIGINT and SIGTERM end the event loop and SIGHUP runs onHangup, through a pipe that
// carries the signal number, so the handler does nothing unsafe.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int signal) {
    const auto byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

std::unique_ptr<QSocketNotifier> WatchSignals(std::function<void()> onHangup) {
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [onHangup = std::move(onHangup)] {
        char signal = 0;
        while (::read(g_signalPipe[0], &signal, 1) == 1) {
            if (signal == SIGHUP)
                onHangup();
            else  // exit, not quit: with windows, quit asks them to close, and the settings window refuses.
                QCoreApplication::exit(0);
        }
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    return notifier;
}

// Ends a start that must not run: a second instance (after asking the first to show its
// window when "show" was given) with 0, a second headless one with 1 (a service manager must
// see that it did not start), a start that could take no lock at all with 1.
// Runs before any application object exists; the show request needs only the core one.
// `torvane-alert status` holds the lock for a moment to tell "none runs" from "does not answer";
// a start that meets it there must not take it for a running instance.
InstanceLock LockOrWaitForStatus(SingleInstance& instance) {
    InstanceLock lock = instance.TryLock();
    for (int tries = 0; lock == InstanceLock::Second && tries < 10; ++tries) {
        ::usleep(50'000);
        lock = instance.TryLock();
    }
    return lock;
}

// One line on standard error, with the journal's priority prefix when it goes there.
void Say(LogPriority priority, const std::string& text) {
    std::cerr << PriorityPrefix(priority, StderrIsJournal()) << "torvane-alert: " << text << std::endl;
}

void SayCapabilitiesKept(const std::string& reason) {
    Say(LogPriority::Error, "cannot give up its capabilities (" + reason + "); not starting");
}

// A start that does not listen gives up its capabilities before Qt runs any code.
bool GiveUpCapabilities() {
    std::string reason;
    if (DropCapabilities(reason)) return true;
    SayCapabilitiesKept(reason);
    return false;
}

// Under AT_SECURE (a file capability) the caller's environment must not choose code for Qt
// to load; said once, so a user knows why a variable had no effect.
void ClearPluginVariablesIfSecure() {
    if (!StartedWithMoreRights()) return;
    std::string names;
    for (const std::string& name : ClearPluginVariables())
        names += (names.empty() ? "" : ", ") + name;
    if (!names.empty())
        std::cerr << "torvane-alert: started with more rights than its caller: " << names << " left unused"
                  << std::endl;
}

std::optional<int> SecondOrRefused(SingleInstance& instance, bool hideAtStart, bool headless, int argc, char** argv) {
    switch (LockOrWaitForStatus(instance)) {
        case InstanceLock::First:
            return std::nullopt;
        case InstanceLock::Second:
            if (headless) {
                std::cerr << PriorityPrefix(LogPriority::Error, StderrIsJournal())
                          << "torvane-alert: another instance is running for this user; not starting" << std::endl;
                return 1;
            }
            if (!hideAtStart) {
                if (!GiveUpCapabilities()) return 1;
                QCoreApplication app(argc, argv);
                if (!instance.SendShow(5000))
                    std::cerr << "torvane-alert: the running instance does not answer" << std::endl;
            }
            return 0;
        case InstanceLock::Refused:
            break;
    }
    std::cerr << PriorityPrefix(LogPriority::Error, StderrIsJournal())
              << "torvane-alert: no single-instance lock can be taken (" << instance.Reason()
              << "); not starting, or a second instance could run." << std::endl;
    return 1;
}

// Chooses the Qt platform for the desktop there is; false, said on standard error, when
// there is none to show windows on.
// The service manager hears that the socket is bound and, at most once a second while
// alerts come, the counters; nothing runs while idle. Null when no service manager listens.
std::unique_ptr<QTimer> TellServiceManager(AlertEngine& engine, int& follower) {
    if (!NotifyServiceManager("READY=1\nSTATUS=" + engine.ServiceStatusLine())) return nullptr;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setInterval(1000);
    QObject::connect(timer.get(), &QTimer::timeout,
                     [&engine] { NotifyServiceManager("STATUS=" + engine.ServiceStatusLine()); });
    follower = engine.FollowDrains([raw = timer.get()] {
        if (!raw->isActive()) raw->start();
    });
    return timer;
}

bool PickDisplay() {
    const QString plugin =
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqwayland-generic.so");
    const DisplayChoice display = ChooseDisplay(CurrentDisplayEnvironment(), QFileInfo::exists(plugin));
    if (!display.problem.empty()) {
        std::cerr << "torvane-alert: " << display.problem
                  << "; start it with --headless to receive alerts without windows" << std::endl;
        return false;
    }
    if (!display.platform.empty()) qputenv("QT_QPA_PLATFORM", display.platform.c_str());
    return true;
}

}  // namespace

std::string HistoryPath() {
    return StateHome() + "/torvane-alert/" + kHistoryFileName;
}

void MoveOldHistory() {
    // Earlier releases kept the history with the data files.
    MoveFileOnce(DataHome() + "/torvane-alert/" + kHistoryFileName, HistoryPath());
}

std::string ArchivePath() {
    return ArchivePathIn(StateHome());
}

namespace {

bool RefusedPlaces() {
    // Made first, so that no one else can make them between the check and their use.
    for (const std::string& dir : {DirectoryOf(ArchivePath()), ConfigHome() + "/torvane-alert"}) {
        MakeDirectories(dir);
        if (const std::string problem = UnsafeDirectory(dir); !problem.empty()) {
            std::cerr << "torvane-alert: " << problem << "; it keeps no settings or history there" << std::endl;
            return true;
        }
    }
    return false;
}

}  // namespace

std::string SoundDirectory() {
    const std::string exeDir = DirectoryOf(ExecutablePath());
    const std::string installed = exeDir + "/../share/torvane-alert/sounds";
    if (FileExists(installed)) return installed;
    return exeDir + "/sounds";
}

AlertApp::AlertApp()
    : m_language(LanguageForLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"))) {
}

int AlertApp::Run(int argc, char** argv) {
    ClearPluginVariablesIfSecure();
    const CommandLine line = ParseCommandLine(argc, argv);
    switch (line.action) {
        case CommandLine::Action::Help:
        case CommandLine::Action::Version:
            std::cout << line.message << std::endl;
            return 0;
        case CommandLine::Action::UsageError:
            std::cerr << line.message << '\n' << kTryHelp << std::endl;
            return kUsageExitStatus;
        case CommandLine::Action::Run:
            break;
    }
    if ((line.status || line.history || line.testAction) && !GiveUpCapabilities()) return 1;
    if (line.status) return RunStatus(argc, argv);
    if (line.testAction) return RunTestAction(m_language, FindSettings(), std::cout, std::cerr);
    if (line.history) return RunHistory(line);
    if (line.show) m_hideAtStart = false;
    m_jsonNotices = line.json;
    if (line.portText) {
        const long port = CommandLinePort(*line.portText);
        if (!IsValidPort(port)) {
            std::cerr << "torvane-alert: --port " << QuotableText(*line.portText) << ": "
                      << m_language.GetText("Port_Range_Msg") << '\n'
                      << kTryHelp << std::endl;
            return kUsageExitStatus;
        }
        m_portOverride = static_cast<int>(port);
    }
    // The lock comes before anything that needs a display: a second start ends quietly,
    // with or without one.
    SingleInstance instance(RuntimeDir(), kLockName, kMeetingName, PrivateRuntimeDir);
    if (const auto ended = SecondOrRefused(instance, m_hideAtStart, line.headless, argc, argv)) return *ended;
    if (RefusedPlaces()) return 1;
    // Under the lock: no other instance writes either file.
    MoveOldHistory();
    if (!line.headless && !PickDisplay()) return 1;
    // Bound under the lock, so a second start never meets the port; before Qt, so that
    // nothing Qt loads holds a capability.
    const SettingsLocation settingsAt = FindSettings();
    EarlyStart early;
    if (const auto ended = StartIntake(early, settingsAt, line.headless)) return *ended;
    return RunApplication({argc, argv, line.headless}, instance, early, settingsAt);
}

std::optional<int> AlertApp::StartIntake(EarlyStart& early, const SettingsLocation& settingsAt, bool headless) {
    PosixFileStore files;
    const SettingsFile file(files, settingsAt.path, settingsAt.readOnly);
    StartEarly(early, file, m_portOverride);
    if (!early.dropFailure.empty()) {
        SayCapabilitiesKept(early.dropFailure);
        return 1;
    }
    // Run on the built-in key and no router pin, the service would take forged alerts.
    if (headless && early.settings == SettingsFile::State::Unreadable) {
        const std::string text = SettingsWarningText(m_language, "Settings_Closed_Headless_Msg", settingsAt.path);
        Say(LogPriority::Error, text);
        return 1;
    }
    return std::nullopt;
}

int AlertApp::RunApplication(const Arguments& arguments, SingleInstance& instance, EarlyStart& early,
                             const SettingsLocation& settingsAt) {
    auto [argc, argv, headless] = arguments;
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<QTranslator> qtTexts;
    std::unique_ptr<IMessageBox> messageBox;
    if (headless) {
        app = std::make_unique<QCoreApplication>(argc, argv);
        messageBox = std::make_unique<StreamMessageBox>(std::cerr, StderrIsJournal());
    } else {
        app = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        // Windows and notifications name the desktop entry (Wayland's app id).
        QGuiApplication::setDesktopFileName(QString::fromLatin1(kAppId));
        InitTorvaneResources();
        // The English texts are Qt's own.
        qtTexts =
            InstallQtTranslations(m_language.GetLanguage() == Language::Chinese ? QStringLiteral("zh_CN") : QString());
        messageBox = std::make_unique<QtMessageBox>();
    }

    AppPlatform platform(ExecutablePath(), m_language, *messageBox, settingsAt);
    platform.TakeEarlyStart(early);
    return headless ? RunHeadless(instance, platform) : RunWindow(instance, platform);
}

int AlertApp::RunWindow(SingleInstance& instance, AppPlatform& platform) {
    // SIGTERM (a session ending) and SIGINT end the run as Exit does: the window goes before
    // the return, and with it the engine, once its history writer has written every alert.
    // SIGHUP, which ends a program left behind by its terminal, is let pass with windows.
    // Watched before the port opens: a stop right after "listening" must not kill the program.
    const auto signalWatch = WatchSignals([] {});
    DesktopRun run(m_language, platform, m_hideAtStart);
    run.Start(instance, m_portOverride);
    return QCoreApplication::exec();
}

namespace {

// SIGHUP in headless mode: the settings file read again (unless it cannot be read, which
// keeps what was read before), said on standard error; whether it was read.
bool ReloadHeadless(AppPlatform& p, AlertEngine& engine, int portOverride, const std::string& keyNotice,
                    const std::function<std::string(SocketError)>& bindFailure) {
    if (p.settings.Unreadable()) {  // none of its values can be had now
        Say(LogPriority::Warning,
            "the settings file " + p.settings.Path() + " cannot be read; the settings read before stay");
        return false;
    }
    NotifyServiceManager("RELOADING=1");
    const bool keyWasSet = !UsesBuiltInKey(engine.Router());
    const SocketError moved = engine.Reload(p.settings, portOverride);
    p.ReadCommandPlan();
    if (keyWasSet && UsesBuiltInKey(engine.Router())) Say(LogPriority::Warning, keyNotice);
    if (moved != SocketError::None)
        Say(LogPriority::Warning,
            bindFailure(moved) + " (still listening on UDP " + std::to_string(engine.Panel().port) + ")");
    Say(LogPriority::Info, "settings read again; listening on UDP " + std::to_string(engine.Panel().port));
    return true;
}

}  // namespace

int AlertApp::RunHeadless(SingleInstance& instance, AppPlatform& p) {
    // No window to show; a second start with "show" still gets its answer.
    const AlertEngine* built = nullptr;
    instance.SetStatusProvider(
        [&built, &p] { return built != nullptr ? p.StatusText(*built) : std::string("listening: no\n"); });
    instance.Listen([] {});
    if (!instance.Note().empty()) std::cerr << "torvane-alert: " << instance.Note() << std::endl;

    NoTray tray;
    NoSound sound;
    LineNotifier notifier(std::cout, m_jsonNotices, p.clock, m_language);
    // Nobody is there to see a headless line's alert: none waits unseen.
    const std::unique_ptr<AlertEngine> owned = p.BuildEngine(notifier, tray, sound, nullptr, false);
    AlertEngine& engine = *owned;
    built = &engine;

    const auto bindFailure = [&](SocketError error) {
        const char* key = BindFailureKey(error, WarningPlace::Headless);
        return "UDP " + std::to_string(engine.Listening().port) + ": " + m_language.GetText(key);
    };
    // Watched before the port opens and readiness is told: a stop right after "listening"
    // ends the run as any stop does, every alert written, instead of killing the program.
    std::function<void()> reload;  // none until the engine listens
    const auto signalWatch = WatchSignals([&reload] {
        if (reload) reload();
    });
    const SocketError error = p.StartEngine(engine, m_portOverride);
    if (error != SocketError::None) {
        // A service that cannot receive must not look as if it runs.
        Say(LogPriority::Error, bindFailure(error));
        return 1;
    }
    Say(LogPriority::Info, "listening on UDP " + std::to_string(engine.Panel().port));
    const auto keyNotice = m_language.GetText("Key_BuiltIn_Headless_Msg");
    if (UsesBuiltInKey(engine.Router())) Say(LogPriority::Warning, keyNotice);
    // The firewall is asked at start and at each reload, never polled.
    FirewallCheck firewall(QDBusConnection::systemBus(), p.interfaces, p.files);
    firewall.SetRouters([&engine] { return engine.RouterAddresses(); });
    QObject::connect(&firewall, &FirewallCheck::changed, [&] { engine.SetFirewall(firewall.State()); });
    firewall.Check(engine.Listening().port);

    int statusFollower = 0;
    const auto statusTimer = TellServiceManager(engine, statusFollower);

    reload = [&] {
        if (!ReloadHeadless(p, engine, m_portOverride, keyNotice, bindFailure)) return;
        firewall.Check(engine.Listening().port);
        NotifyServiceManager("READY=1\nSTATUS=" + engine.ServiceStatusLine());
    };
    const int code = QCoreApplication::exec();
    engine.StopFollowingDrains(statusFollower);
    NotifyServiceManager("STOPPING=1");
    std::cout.flush();
    // The engine's history writer writes what is still queued as the engine goes.
    return code;
}

int AlertApp::RunHistory(const CommandLine& line) {
    SystemClock clock;
    ArchiveFilter filter;
    const auto time = [&clock](const std::optional<std::string>& text, const char* option,
                               std::optional<std::int64_t>& into) {
        if (!text) return true;
        into = ParseHistoryTime(*text, clock);
        if (into) return true;
        std::cerr << "torvane-alert: --" << option << " " << *text
                  << ": not a time (YYYY-MM-DD, YYYY-MM-DD HH:MM[:SS], or 90m, 24h, 7d)\n"
                  << kTryHelp << std::endl;
        return false;
    };
    if (!time(line.since, "since", filter.sinceUnix) || !time(line.until, "until", filter.untilUnix))
        return kUsageExitStatus;
    for (const std::string& kind : line.kinds) {
        if (FindKind(kind) == nullptr) {
            std::cerr << "torvane-alert: --kind " << kind << ": not one of " << KindNameList() << "\n"
                      << kTryHelp << std::endl;
            return kUsageExitStatus;
        }
        filter.kinds.push_back(kind);
    }
    const auto format = ParseHistoryFormat(line.format.value_or("text"));
    if (!format) {
        std::cerr << "torvane-alert: --format " << *line.format << ": not text, csv or json\n" << kTryHelp << std::endl;
        return kUsageExitStatus;
    }
    filter.search = line.search.value_or(std::string());
    // The archive is read on a read-only connection, beside a running instance or without one.
    ArchiveReader reader;
    if (!reader.Open(ArchivePath())) {
        std::cerr << "torvane-alert: " << reader.Error() << std::endl;
        return 1;
    }
    PrintHistory(reader, filter, *format, std::cout);
    std::cout.flush();
    // A failed query is never an empty answer.
    if (!reader.Error().empty()) {
        std::cerr << "torvane-alert: cannot read the archive " << ArchivePath() << ": " << reader.Error() << std::endl;
        return 1;
    }
    return std::cout ? 0 : 1;
}

int AlertApp::RunStatus(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SingleInstance instance(RuntimeDir(), kLockName, kMeetingName, PrivateRuntimeDir);
    switch (instance.TryLock()) {
        case InstanceLock::First:
            std::cerr << "torvane-alert: no instance is running" << std::endl;
            return 1;
        case InstanceLock::Refused:
            std::cerr << "torvane-alert: no single-instance lock can be looked at (" << instance.Reason() << ")"
                      << std::endl;
            return 1;
        case InstanceLock::Second:
            break;
    }
    const auto status = instance.QueryStatus(5000);
    if (!status || status->empty()) {
        std::cerr << "torvane-alert: the running instance does not answer" << std::endl;
        return 1;
    }
    std::cout << *status << std::flush;
    return 0;
}

}  // namespace torvane
