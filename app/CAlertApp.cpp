// SPDX-License-Identifier: GPL-3.0-or-later
#include "CAlertApp.h"

#include <QApplication>
#include <QDBusConnection>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <unistd.h>

#include "CMainDlg.h"
#include "DBusNotifier.h"
#include "NewestNoticeNotifier.h"
#include "NoticeStyleChoice.h"
#include "CommandLine.h"
#include "CSystemTray.h"
#include "CTaskbarNotifier.h"
#include "Headless.h"
#include "HostIdentity.h"
#include "RouterPin.h"
#include "SettingsPanel.h"
#include "SingleInstance.h"
#include "platform/posix/CanberraSound.h"
#include "platform/posix/DisplayProbe.h"
#include "platform/posix/Files.h"
#include "platform/posix/PosixHostInfo.h"
#include "platform/posix/SystemClock.h"
#include "platform/posix/XdgPaths.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/QtTimers.h"
#include "platform/qt/QtTranslations.h"
#include "platform/qt/QtUdpSocket.h"

// The icons and the skin are compiled into the static GUI library; a static library's Qt
// resources must be registered by hand, from the global namespace.
void InitTorvaneResources() {
    Q_INIT_RESOURCE(resources);
}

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

// SIGINT and SIGTERM end the event loop through a pipe, so the handler does nothing unsafe.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

std::unique_ptr<QSocketNotifier> QuitOnSignals() {
    if (::pipe2(g_signalPipe, O_CLOEXEC) != 0) return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    return notifier;
}

// Ends a start that must not run: a second instance (after asking the first to show its
// window when "show" was given) with 0, a start that could take no lock at all with 1.
// Runs before any application object exists; the show request needs only the core one.
std::optional<int> SecondOrRefused(SingleInstance& instance, int hideAtStart, int argc, char** argv) {
    switch (instance.TryLock()) {
        case InstanceLock::First:
            return std::nullopt;
        case InstanceLock::Second:
            if (!hideAtStart) {
                QCoreApplication app(argc, argv);
                instance.SendShow(5000);
            }
            return 0;
        case InstanceLock::Refused:
            break;
    }
    std::cerr << "torvane-alert: no single-instance lock can be taken (" << instance.Reason()
              << "); not starting, or a second instance could run." << std::endl;
    return 1;
}

}  // namespace

std::string HistoryPath() {
    return DataHome() + "/torvane-alert/" + kHistoryFileName;
}

std::string SoundDirectory() {
    const std::string exeDir = DirectoryOf(ExecutablePath());
    const std::string installed = exeDir + "/../share/torvane-alert/sounds";
    if (FileExists(installed)) return installed;
    return exeDir + "/sounds";
}

CAlertApp::CAlertApp()
    : m_language(ResourceForLanguage(
          UserDefaultLanguageId(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")))) {
}

int CAlertApp::Run(int argc, char** argv) {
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
    if (line.status) return RunStatus(argc, argv);
    if (line.show) m_bHideAtStart = 0;
    if (line.portText) {
        const long port = CommandLinePort(*line.portText);
        if (!IsValidPort(port)) {
            std::cerr << "torvane-alert: --port " << *line.portText << ": "
                      << TableTextToUtf8(m_language.GetText("Port_Range_Msg"), m_language.GetResourceId()) << '\n'
                      << kTryHelp << std::endl;
            return kUsageExitStatus;
        }
        m_nPortOverride = static_cast<int>(port);
    }
    // The lock comes before anything that needs a display: a second start ends quietly,
    // with or without one.
    SingleInstance instance(RuntimeDir(), kLockName, kMeetingName, PrivateRuntimeDir);
    if (const auto ended = SecondOrRefused(instance, m_bHideAtStart, argc, argv)) return *ended;
    if (!line.headless) {
        const std::string problem = FindDisplayProblem(CurrentDisplayEnvironment());
        if (!problem.empty()) {
            std::cerr << "torvane-alert: " << problem << "; start it with --headless to receive alerts without windows"
                      << std::endl;
            return 1;
        }
    }
    return line.headless ? RunHeadless(argc, argv, instance) : RunWindows(argc, argv, instance);
}

int CAlertApp::RunWindows(int argc, char** argv, SingleInstance& instance) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InitTorvaneResources();
    const auto qtTexts = InstallQtTranslations(m_language.GetResourceId());

    const std::string exe = ExecutablePath();
    QtMessageBox messageBox(m_language.GetResourceId());
    const SettingsFile settingsFile(ConfigHome() + "/torvane-alert/settings.ini");
    const AutostartEntry autostart(ConfigHome() + "/autostart/Kivo.desktop");
    const RegistrySettings settings(settingsFile, autostart, exe, [&](const char* key) {
        m_language.ShowMessage(messageBox, "Warn_Title", key, "Warn_Title", "");
    });
    RouterValues router;
    settings.LoadRouterValues(router);

    SystemClock clock;
    QtUdpSocket socket;
    QtMessagePump pump;
    QtTimers timers;
    PosixNetworkInterfaces interfaces;
    PosixCpuId cpu;
    ProcUdpTable udpTable;
    CanberraSound sound(SoundDirectory(), &std::cerr);
    PosixSystemVersion system;
    PosixProcessRunner runner;
    FirewallRule firewall(runner, exe);
    CSystemTray tray(m_language.GetResourceId(),
                     {[](int command) {
                          if (g_pMainDlg != nullptr) g_pMainDlg->OnCommand(command);
                      },
                      [] {
                          if (g_pMainDlg != nullptr && g_pMainDlg->m_composer.m_bNoRecall == 0)
                              g_pMainDlg->m_composer.RecallNotice();
                      }});
    CTaskbarNotifier popup(m_language.GetResourceId(), [&tray]() -> std::optional<QRect> {
        if (tray.Icon() == nullptr) return std::nullopt;
        return tray.Icon()->geometry();
    });
    DBusNotifier desktop(
        QDBusConnection::sessionBus(),
        {m_language.GetResourceId(), [] { return g_pMainDlg != nullptr ? g_pMainDlg->m_composer.m_nNoticeType : 1; },
         [](int type) {
             const int icon = type == 2 ? kIconAlert : type == 3 ? kIconBlock : kIconMain;
             return ResourceIcon(icon).pixmap(48, 48).toImage();
         },
         [] {
             if (g_pMainDlg != nullptr && g_pMainDlg->m_composer.m_bNoRecall == 0)
                 g_pMainDlg->m_composer.RecallNotice();
         },
         [&clock] { return static_cast<qint64>(clock.MonotonicMs()); }},
        popup);
    SwitchingNotifier notifier(popup);
    NoticeStyle style = NoticeStyle::Popup;
    notifier.SetChooser([&]() -> INotifier* {
        const bool trayHost = QSystemTrayIcon::isSystemTrayAvailable();
        const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
                             qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
        const bool wanted = style == NoticeStyle::Desktop || !trayHost || wayland;
        // Ask the bus only when the service would be used.
        const bool service = wanted && (desktop.Available() || desktop.Probe());
        return UseDesktopNotifications(style == NoticeStyle::Desktop, trayHost, wayland, service)
                   ? static_cast<INotifier*>(&desktop)
                   : static_cast<INotifier*>(&popup);
    });
    // A storm of notices shows the newest once per event-loop turn.
    NewestNoticeNotifier newest(notifier, timers);

    CMainDlg dlg({m_language,
                  socket,
                  clock,
                  pump,
                  settings,
                  router,
                  interfaces,
                  cpu,
                  udpTable,
                  sound,
                  messageBox,
                  tray,
                  system,
                  firewall,
                  timers,
                  newest,
                  HistoryPath(),
                  [&popup] { popup.SetUpSkin(); },
                  [](int code) { std::exit(code); },
                  [&style](NoticeStyle chosen) { style = chosen; }},
                 m_bHideAtStart);
    dlg.m_nPortOverride = m_nPortOverride;
    dlg.SetTrayProbe([] { return QSystemTrayIcon::isSystemTrayAvailable(); });
    g_pMainDlg = &dlg;
    QObject::connect(&dlg, &CMainDlg::ended, &app, [](int code) { QCoreApplication::exit(code); });
    instance.SetStatusProvider([&dlg] { return dlg.StatusText(); });
    instance.Listen([&dlg] { dlg.OnWindowMessage(WindowMessage::WM_SHOW_MAIN); });

    dlg.OnInitDialog();
    dlg.show();
    return QApplication::exec();
}

int CAlertApp::RunHeadless(int argc, char** argv, SingleInstance& instance) {
    QCoreApplication app(argc, argv);
    // No window to show; a second start with "show" still gets its answer.
    AlertEngine* statusEngine = nullptr;
    instance.SetStatusProvider([&statusEngine] {
        return statusEngine != nullptr ? statusEngine->StatusText() : std::string("listening: no\n");
    });
    instance.Listen([] {});

    const int id = m_language.GetResourceId();
    StreamMessageBox messageBox(std::cerr, id);
    const SettingsFile settingsFile(ConfigHome() + "/torvane-alert/settings.ini");
    const AutostartEntry autostart(ConfigHome() + "/autostart/Kivo.desktop");
    const RegistrySettings settings(settingsFile, autostart, ExecutablePath(), [&](const char* key) {
        m_language.ShowMessage(messageBox, "Warn_Title", key, "Warn_Title", "");
    });
    RouterValues router;
    settings.LoadRouterValues(router);

    SystemClock clock;
    QtUdpSocket socket;
    QtMessageQueue queue;
    QtMessagePump pump;
    QtTimers timers;
    NoTray tray;
    NoSound sound;
    AlertEngine* enginePtr = nullptr;
    LineNotifier notifier(std::cout, id,
                          [&enginePtr] { return enginePtr != nullptr ? enginePtr->m_composer.m_nNoticeType : 1; });
    AlertEngine engine(
        {m_language, socket, queue, pump, clock, timers, notifier, tray, sound, router, HistoryPath(),
         [&] { m_language.ShowMessage(messageBox, "Warn_Title", "History_Write_Msg", "Warn_Title", ""); },
         [&] { m_language.ShowMessage(messageBox, "Warn_Title", "Fail_to_readfile", "Warn_Title", ""); },
         [&](const std::string& address) {
             std::string text = m_language.GetText("Pin_Foreign_Msg");
             if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, address);
             messageBox.Show(m_language.GetText("Warn_Title"), text, MessageIcon::Exclamation);
         }});
    enginePtr = &engine;
    statusEngine = &engine;
    queue.SetHandler([&engine](WindowMessage message) {
        if (message == WindowMessage::WM_SYSLOG_ARRIVED) engine.OnSyslogArrived();
    });

    engine.m_nPort = settings.LoadPortAndInterval(engine.m_nInterval);
    if (m_nPortOverride != 0) engine.m_nPort = m_nPortOverride;
    engine.m_receiver.m_routerPin = ParseRouterAddresses(settings.LoadRouterAddresses());
    PosixNetworkInterfaces interfaces;
    PosixCpuId cpu;
    ComputeHostIdentity(interfaces.ListAdapters(), cpu.FeatureWordEdx(), router.cpuTail, engine.m_receiver);
    engine.m_historyLog.LoadHistory();
    const SocketError error = engine.m_receiver.OpenSocket(static_cast<std::uint16_t>(engine.m_nPort));
    if (const char* key = BindFailureKey(error, WarningPlace::Headless))
        m_language.ShowMessage(messageBox, "Warn_Title", key, "Warn_Title", "");
    else
        std::cerr << "torvane-alert: listening on UDP " << engine.m_nPort << std::endl;

    const auto quitter = QuitOnSignals();
    const int code = QCoreApplication::exec();
    std::cout.flush();
    return code;
}

int CAlertApp::RunStatus(int argc, char** argv) {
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
