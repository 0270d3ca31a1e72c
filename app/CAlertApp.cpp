#include "app/CAlertApp.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <unistd.h>

#include "app/CMainDlg.h"
#include "app/Headless.h"
#include "app/SingleInstance.h"
#include "notify/ui/CTaskbarNotifier.h"
#include "platform/posix/CanberraSound.h"
#include "platform/posix/Files.h"
#include "platform/posix/PosixFileStore.h"
#include "platform/posix/PosixHostInfo.h"
#include "platform/posix/PosixSystem.h"
#include "platform/posix/SystemClock.h"
#include "platform/posix/XdgPaths.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/QtMessagePump.h"
#include "platform/qt/QtTimers.h"
#include "platform/qt/QtTranslations.h"
#include "platform/qt/QtUdpSocket.h"
#include "res/Resources.h"
#include "tray/CSystemTray.h"

namespace torvane {

namespace {

constexpr char kLockName[] = "TorvaneAlert";
constexpr char kMeetingName[] = "ZeravPro Alert Notice Setting";

bool HasWord(int argc, char** argv, const char* word) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], word) == 0) return true;
    return false;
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
std::optional<int> SecondOrRefused(SingleInstance& instance, int hideAtStart) {
    switch (instance.TryLock()) {
        case InstanceLock::First:
            return std::nullopt;
        case InstanceLock::Second:
            if (!hideAtStart) instance.SendShow(5000);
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

// What both modes run on: the stored settings, the router values and the platform.
struct CAlertApp::Platform {
    Platform(std::string exe, const LanguageTable& language, IMessageBox& box)
        : executable(std::move(exe)),
          messageBox(box),
          settingsFile(files, ConfigHome() + "/torvane-alert/settings.ini"),
          autostart(files, ConfigHome() + "/autostart/Kivo.desktop"),
          settings(settingsFile, autostart, executable, [&language, &box](const char* key) {
              language.ShowMessage(box, "Warn_Title", key, "Warn_Title", "");
          }) {
        settings.LoadRouterValues(router);
    }

    std::string executable;
    IMessageBox& messageBox;
    PosixFileStore files;
    SettingsFile settingsFile;
    AutostartEntry autostart;
    RegistrySettings settings;
    RouterValues router;
    SystemClock clock;
    QtUdpSocket socket;
    QtMessagePump pump;
    QtTimers timers;
    PosixNetworkInterfaces interfaces;
    PosixCpuId cpu;
};

int CAlertApp::Run(int argc, char** argv) {
    if (CommandLineAsksToShow(argc, argv)) m_bHideAtStart = 0;
    const bool headless = HasWord(argc, argv, "--headless");
    const int id = m_language.GetResourceId();

    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<QTranslator> qtTexts;
    std::unique_ptr<IMessageBox> messageBox;
    if (headless) {
        app = std::make_unique<QCoreApplication>(argc, argv);
        messageBox = std::make_unique<StreamMessageBox>(std::cerr, id);
    } else {
        app = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        InitTorvaneResources();
        qtTexts = InstallQtTranslations(id);
        messageBox = std::make_unique<QtMessageBox>(id);
    }

    SingleInstance instance(RuntimeDir(), kLockName, kMeetingName, PrivateRuntimeDir);
    if (const auto ended = SecondOrRefused(instance, m_bHideAtStart)) return *ended;

    Platform platform(ExecutablePath(), m_language, *messageBox);
    return headless ? RunHeadless(instance, platform) : RunWindow(instance, platform);
}

int CAlertApp::RunWindow(SingleInstance& instance, Platform& p) {
    ProcUdpTable udpTable;
    CanberraSound sound(SoundDirectory());
    PosixSystemVersion system;
    PosixProcessRunner runner;
    FirewallRule firewall(runner, p.executable);
    CSystemTray tray(m_language, {.command =
                                      [](int command) {
                                          if (g_pMainDlg != nullptr) g_pMainDlg->OnCommand(command);
                                      },
                                  .recall =
                                      [] {
                                          if (g_pMainDlg != nullptr) g_pMainDlg->OnTrayClick();
                                      }});
    CTaskbarNotifier notifier(m_language.GetResourceId(), [&tray]() -> std::optional<QRect> {
        if (tray.Icon() == nullptr) return std::nullopt;
        return tray.Icon()->geometry();
    });

    CMainDlg dlg({.language = m_language,
                  .socket = p.socket,
                  .clock = p.clock,
                  .pump = p.pump,
                  .settings = p.settings,
                  .router = p.router,
                  .interfaces = p.interfaces,
                  .cpu = p.cpu,
                  .udpTable = udpTable,
                  .sound = sound,
                  .messageBox = p.messageBox,
                  .tray = tray,
                  .system = system,
                  .firewall = firewall,
                  .timers = p.timers,
                  .notifier = notifier,
                  .files = p.files,
                  .historyPath = HistoryPath(),
                  .createPopup = [&notifier] { notifier.SetUpSkin(); },
                  .exitProcess = [](int code) { std::exit(code); }},
                 m_bHideAtStart);
    g_pMainDlg = &dlg;
    QObject::connect(&dlg, &CMainDlg::ended, QCoreApplication::instance(),
                     [](int code) { QCoreApplication::exit(code); });
    instance.Listen([&dlg] { dlg.OnWindowMessage(WindowMessage::WM_SHOW_MAIN); });

    dlg.OnInitDialog();
    dlg.show();
    return QCoreApplication::exec();
}

int CAlertApp::RunHeadless(SingleInstance& instance, Platform& p) {
    // No window to show; a second start with "show" still gets its answer.
    instance.Listen([] {});

    const int id = m_language.GetResourceId();
    QtMessageQueue queue;
    NoTray tray;
    NoSound sound;
    AlertEngine* enginePtr = nullptr;
    LineNotifier notifier(std::cout, id,
                          [&enginePtr] { return enginePtr != nullptr ? enginePtr->m_composer.m_nNoticeType : 1; });
    AlertSettings settings;
    AlertEngine engine(
        {.language = m_language,
         .socket = p.socket,
         .poster = queue,
         .pump = p.pump,
         .clock = p.clock,
         .timers = p.timers,
         .notifier = notifier,
         .tray = tray,
         .sound = sound,
         .files = p.files,
         .router = p.router,
         .historyPath = HistoryPath(),
         .onHistoryWriteFailure =
             [&] { m_language.ShowMessage(p.messageBox, "Warn_Title", "History_Write_Msg", "Warn_Title", ""); },
         .onHistoryReadFailure =
             [&] { m_language.ShowMessage(p.messageBox, "Warn_Title", "Fail_to_readfile", "Warn_Title", ""); }},
        settings);
    enginePtr = &engine;
    queue.SetHandler([&engine](WindowMessage message) {
        if (message == WindowMessage::WM_SYSLOG_ARRIVED) engine.OnSyslogArrived();
    });

    const SocketError error = engine.Start(p.settings, p.interfaces, p.cpu);
    if (const char* key = BindFailureKey(error))
        m_language.ShowMessage(p.messageBox, "Warn_Title", key, "Warn_Title", "");
    else
        std::cerr << "torvane-alert: listening on UDP " << settings.m_nPort << std::endl;

    const auto quitter = QuitOnSignals();
    const int code = QCoreApplication::exec();
    std::cout.flush();
    return code;
}

}  // namespace torvane
