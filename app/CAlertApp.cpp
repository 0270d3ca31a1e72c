// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CAlertApp.h"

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

#include "app/CMainDlg.h"
#include "app/CommandLine.h"
#include "app/Headless.h"
#include "app/SingleInstance.h"
#include "lang/TableEncoding.h"
#include "notify/NewestNoticeNotifier.h"
#include "notify/NoticeStyleChoice.h"
#include "notify/dbus/DBusNotifier.h"
#include "notify/ui/CTaskbarNotifier.h"
#include "platform/posix/CanberraSound.h"
#include "platform/posix/DisplayProbe.h"
#include "platform/posix/Files.h"
#include "platform/posix/PosixFileStore.h"
#include "platform/posix/PosixHostInfo.h"
#include "platform/posix/PosixSystem.h"
#include "platform/posix/SystemClock.h"
#include "platform/posix/XdgPaths.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/QtMessagePump.h"
#include "platform/qt/QtTimers.h"
#include "decoding/TextCut.h"
#include "platform/qt/QtTranslations.h"
#include "platform/qt/QtUdpSocket.h"
#include "res/Resources.h"
#include "settings/PanelTextRules.h"
#include "tray/CSystemTray.h"

namespace torvane {

namespace {

// Takes the process from its command line to its exit code. Run parses the arguments, settles the
// single-instance lock, looks for a display, creates the Qt application object and the message
// box, then builds Platform and hands it to RunWindow or RunHeadless, whose event loop supplies
// the exit code. The order matters: a second start must end before a display is needed, and the
// application object must exist before the sockets, timers and notifiers built on Qt. Several
// callbacks are created before the dialog or engine they call, so they reach it through a pointer
// that is filled in later.
constexpr char kLockName[] = "TorvaneAlert";
// Run and RunStatus both build their SingleInstance from these two names. They must stay the same
// in both places, or a status query would look for another instance than the running one.
constexpr char kMeetingName[] = "ZeravPro Alert Notice Setting";

constexpr char kTryHelp[] = "Try 'torvane-alert --help' for more information.";

// A port on the command line is all digits; its range is the settings panel's rule.
long CommandLinePort(const std::string& text) {
    // Signs, blanks and the empty string give -1, which is no port, so Run answers with the usage
    // error. The limit of nine digits keeps the number within a long of any size: "514" goes on to
    // ParsePortText, while "+514" and a ten-digit number stop here.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
    return ParsePortText(text);
}

// SIGINT and SIGTERM end the event loop through a pipe, so the handler does nothing unsafe.
int g_signalPipe[2] = {-1, -1};

// write is one of the calls POSIX allows in a signal handler; quitting Qt is not. The byte only
// wakes the notifier that QuitOnSignals puts on the read end. The result is dropped because a
// handler could do nothing about a failure.
void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// The caller must keep the returned notifier for as long as the loop runs, since it alone turns
// the byte into a quit. The pipe is made before the handlers are installed, so OnSignal finds a
// valid descriptor. When no pipe can be made the result is null and the signals keep the effect
// they had before.
std::unique_ptr<QSocketNotifier> QuitOnSignals() {
    // Close-on-exec keeps programs started by this process from inheriting the pipe's ends.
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
            // hideAtStart is 0 only after "show" on the command line. A plain second start
            // therefore ends silently with 0, and a show request that gets no answer is reported
            // but also ends with 0.
            if (!hideAtStart) {
                // This application object lives only for the request. Run returns straight
                // afterwards, so it never meets the one Run would create for a real start.
                QCoreApplication app(argc, argv);
                if (!instance.SendShow(5000))
                    std::cerr << "torvane-alert: the running instance does not answer" << std::endl;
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

// Both modes give this path to their engine, so a headless run and a run with windows work on the
// same history file.
std::string HistoryPath() {
    return DataHome() + "/torvane-alert/" + kHistoryFileName;
}

// Both candidates are relative to the binary, not to the working directory: /usr/bin/torvane-alert
// looks in /usr/bin/../share/torvane-alert/sounds. Only that first folder is tested; the fallback
// is returned whether it exists or not.
std::string SoundDirectory() {
    const std::string exeDir = DirectoryOf(ExecutablePath());
    const std::string installed = exeDir + "/../share/torvane-alert/sounds";
    if (FileExists(installed)) return installed;
    return exeDir + "/sounds";
}

// The three variables are passed in the order of precedence POSIX gives them, LC_ALL before
// LC_MESSAGES before LANG. getenv yields null for one that is not set, so UserDefaultLanguageId
// has to accept null.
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
              // Captured by reference and kept by settings, so language and box must outlive this
              // struct. In Run the message box is declared before the platform and is therefore
              // destroyed after it.
              language.ShowMessage(box, "Warn_Title", key, "Warn_Title", "");
          }) {
        // Done in the body because router is declared after settings and does not exist yet while
        // settings is being initialised.
        settings.LoadRouterValues(router);
    }

    // Members are built in the order of declaration. files must stay above settingsFile and
    // autostart, and those two and executable above settings, or a constructor would be given an
    // object that is not built yet.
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

// Help, usage errors and a bad port are answered before the lock is tried, so they come out the
// same whether or not an instance is running.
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
    // RunStatus makes its own SingleInstance and application object, so it has to branch off
    // before Run creates either.
    if (line.status) return RunStatus(argc, argv);
    // The 0 serves twice: SecondOrRefused then asks the running instance to show itself, and in a
    // first instance RunWindow passes it on to the main window.
    if (line.show) m_bHideAtStart = 0;
    const int id = m_language.GetResourceId();
    if (line.portText) {
        const long port = CommandLinePort(*line.portText);
        if (!IsValidPort(port)) {
            // No message box exists at this point, so the table's text is converted here and
            // written straight to standard error.
            std::cerr << "torvane-alert: --port " << QuotableText(*line.portText) << ": "
                      << TableTextToUtf8(m_language.GetText("Port_Range_Msg"), id) << '\n'
                      << kTryHelp << std::endl;
            return kUsageExitStatus;
        }
        m_nPortOverride = static_cast<int>(port);
    }
    // The lock comes before anything that needs a display: a second start ends quietly,
    // with or without one.
    SingleInstance instance(RuntimeDir(), kLockName, kMeetingName, PrivateRuntimeDir);
    // A value ends the run with that exit code; no value means this process is the first instance.
    // instance is a local of Run so that it outlasts the event loop of either mode.
    if (const auto ended = SecondOrRefused(instance, m_bHideAtStart, argc, argv)) return *ended;
    const bool headless = line.headless;
    if (!headless) {
        // QApplication aborts the process when it cannot reach a display. Looking first gives a
        // readable message, the hint to use --headless and a normal exit status.
        const std::string problem = FindDisplayProblem(CurrentDisplayEnvironment());
        if (!problem.empty()) {
            std::cerr << "torvane-alert: " << problem << "; start it with --headless to receive alerts without windows"
                      << std::endl;
            return 1;
        }
    }

    // Declared before the translator and the message box, so that it is destroyed after them. The
    // base type holds either kind of application; headless mode takes the core one, which needs no
    // display.
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<QTranslator> qtTexts;
    std::unique_ptr<IMessageBox> messageBox;
    if (headless) {
        app = std::make_unique<QCoreApplication>(argc, argv);
        messageBox = std::make_unique<StreamMessageBox>(std::cerr, id);
    } else {
        app = std::make_unique<QApplication>(argc, argv);
        // Closing the main window hides it into the tray. Without this line Qt could end the event
        // loop as soon as the last window is closed.
        QApplication::setQuitOnLastWindowClosed(false);
        InitTorvaneResources();
        qtTexts = InstallQtTranslations(id);
        messageBox = std::make_unique<QtMessageBox>(id);
    }

    // Built only now because it holds a Qt socket and timers, which need the application object.
    // As the last local it is also the first to be destroyed.
    Platform platform(ExecutablePath(), m_language, *messageBox);
    return headless ? RunHeadless(instance, platform) : RunWindow(instance, platform);
}

int CAlertApp::RunWindow(SingleInstance& instance, Platform& p) {
    ProcUdpTable udpTable;
    CanberraSound sound(SoundDirectory(), &std::cerr);
    PosixSystemVersion system;
    PosixProcessRunner runner;
    FirewallRule firewall(runner, p.executable);
    // The tray is built before the dialog because the dialog takes it as a service. Both callbacks
    // therefore go through g_pMainDlg and do nothing while it is null.
    CSystemTray tray(m_language, {.command =
                                      [](int command) {
                                          if (g_pMainDlg != nullptr) g_pMainDlg->OnCommand(command);
                                      },
                                  .recall =
                                      [] {
                                          if (g_pMainDlg != nullptr) g_pMainDlg->OnTrayClick();
                                      }});
    // The popup gets a function instead of a rectangle, so the icon's place is looked up when
    // asked for; no value means there is no icon at that moment.
    CTaskbarNotifier popup(m_language.GetResourceId(), [&tray]() -> std::optional<QRect> {
        if (tray.Icon() == nullptr) return std::nullopt;
        return tray.Icon()->geometry();
    });
    DBusNotifier desktop(
        QDBusConnection::sessionBus(),
        {.resourceId = m_language.GetResourceId(),
         .noticeType = [] { return g_pMainDlg != nullptr ? g_pMainDlg->m_engine.m_composer.m_nNoticeType : 1; },
         .icon =
             [](int type) {
                 // Type 2 takes the alert icon and 3 the block icon; 1 and any other number fall
                 // back to the main icon.
                 const int icon = type == 2 ? kIconAlert : type == 3 ? kIconBlock : kIconMain;
                 return ResourceIcon(icon).pixmap(48, 48).toImage();
             },
         // A click on the notification recalls as a tray click does.
         .onClick =
             [] {
                 if (g_pMainDlg != nullptr) g_pMainDlg->OnTrayClick();
             },
         .monotonicMs = [&p] { return static_cast<qint64>(p.clock.MonotonicMs()); }},
        popup);
    SwitchingNotifier notifier(popup);
    // Captured by reference twice: applyNoticeStyle writes it and the chooser reads it, so a style
    // picked in the dialog counts from the chooser's next run without rebuilding a notifier.
    NoticeStyle style = NoticeStyle::Popup;
    notifier.SetChooser([&]() -> INotifier* {
        const bool trayHost = QSystemTrayIcon::isSystemTrayAvailable();
        // Two tests, because a program running through XWayland reports an X11 platform name
        // although the session itself is Wayland.
        const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
                             qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
        // One reason is enough. With the popup style, a tray host and an X11 session none applies,
        // so the bus is left alone and service is false.
        const bool wanted = style == NoticeStyle::Desktop || !trayHost || wayland;
        // Ask the bus only when the service would be used.
        const bool service = wanted && (desktop.Available() || desktop.Probe());
        return UseDesktopNotifications(style == NoticeStyle::Desktop, trayHost, wayland, service)
                   ? static_cast<INotifier*>(&desktop)
                   : static_cast<INotifier*>(&popup);
    });
    // A storm of notices shows the newest once per event-loop turn.
    NewestNoticeNotifier newest(notifier, p.timers);

    // MainDlgServices holds mostly references, and its callbacks capture locals of this function.
    // The dialog is declared after all of them so that it is destroyed first.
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
                  .notifier = newest,
                  .files = p.files,
                  .historyPath = HistoryPath(),
                  .createPopup = [&popup] { popup.SetUpSkin(); },
                  .exitProcess = [](int code) { std::exit(code); },
                  .applyNoticeStyle = [&style](NoticeStyle chosen) { style = chosen; }},
                 m_bHideAtStart);
    // The port override, the tray probe and g_pMainDlg are set before OnInitDialog, so the
    // initialisation already finds them.
    dlg.m_nPortOverride = m_nPortOverride;
    dlg.SetTrayProbe([] { return QSystemTrayIcon::isSystemTrayAvailable(); });
    g_pMainDlg = &dlg;
    // The code carried by ended becomes the return value of exec below, and so the exit status of
    // the process.
    QObject::connect(&dlg, &CMainDlg::ended, QCoreApplication::instance(),
                     [](int code) { QCoreApplication::exit(code); });
    instance.SetStatusProvider([&dlg] { return dlg.m_engine.StatusText(); });
    // The receiving end of SendShow: a second start with "show" arrives here and is handled like a
    // window message.
    instance.Listen([&dlg] { dlg.OnWindowMessage(WindowMessage::WM_SHOW_MAIN); });
    if (!instance.Note().empty()) std::cerr << "torvane-alert: " << instance.Note() << std::endl;

    dlg.OnInitDialog();
    dlg.show();
    return QCoreApplication::exec();
}

int CAlertApp::RunHeadless(SingleInstance& instance, Platform& p) {
    // No window to show; a second start with "show" still gets its answer.
    AlertEngine* statusEngine = nullptr;
    // The provider is installed before the engine exists; a status query is answered with
    // "listening: no" until statusEngine is filled in.
    instance.SetStatusProvider([&statusEngine] {
        return statusEngine != nullptr ? statusEngine->StatusText() : std::string("listening: no\n");
    });
    instance.Listen([] {});
    if (!instance.Note().empty()) std::cerr << "torvane-alert: " << instance.Note() << std::endl;

    const int id = m_language.GetResourceId();
    QtMessageQueue queue;
    NoTray tray;
    NoSound sound;
    // The engine needs the notifier at construction, while the notifier needs the engine's notice
    // type. This pointer breaks the circle; until it is set, type 1 is reported.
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
             [&] { m_language.ShowMessage(p.messageBox, "Warn_Title", "Fail_to_readfile", "Warn_Title", ""); },
         .onForeignSender =
             [&](const std::string& address) {
                 p.messageBox.Show(m_language.GetText("Warn_Title"),
                                   ForeignSenderText(m_language, enginePtr->m_state.m_routerPin, address),
                                   MessageIcon::Exclamation);
             },
         .onRouterPinErrors =
             [&](const std::string& text) {
                 p.messageBox.Show(m_language.GetText("Warn_Title"), text, MessageIcon::Exclamation);
             }},
        settings);
    enginePtr = &engine;
    statusEngine = &engine;
    // The engine posts arrivals to the queue and this handler passes them back to it from the
    // event loop. It is set before Start, so it is in place when the socket is bound.
    queue.SetHandler([&engine](WindowMessage message) {
        if (message == WindowMessage::WM_SYSLOG_ARRIVED) engine.OnSyslogArrived();
    });

    const SocketError error = engine.Start(p.settings, p.interfaces, p.cpu, m_nPortOverride);
    // No key means there is nothing to warn about. A failed bind does not end the run: the loop
    // still starts and status queries can be answered. The success line goes to standard error
    // because standard output carries the notice lines.
    if (const char* key = BindFailureKey(error, WarningPlace::Headless))
        m_language.ShowMessage(p.messageBox, "Warn_Title", key, "Warn_Title", "");
    else
        std::cerr << "torvane-alert: listening on UDP " << settings.m_nPort << std::endl;

    // Kept in a named variable until after exec; a discarded result would destroy the notifier at
    // once. quit makes exec return 0, so SIGINT and SIGTERM end the run with status 0.
    const auto quitter = QuitOnSignals();
    const int code = QCoreApplication::exec();
    std::cout.flush();
    return code;
}

// Uses the lock as a test: getting it as First proves that nobody else held it, so there is no
// instance to ask. Only Second goes on to the query. Each failure returns 1, which lets scripts
// tell a missing or silent instance from an answer.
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
    // Printed as received, since the text brings its own line ends, as "listening: no\n" does.
    std::cout << *status << std::flush;
    return 0;
}

}  // namespace torvane
