// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DesktopRun.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <iostream>

#include "app/AlertApp.h"
#include "app/AlertCommandSetup.h"
#include "res/Resources.h"

namespace torvane {

namespace {

// The tray menu's pause of notices.
constexpr int kPauseSeconds = 3600;

}  // namespace

// Builds the parts that show alerts and joins them through callbacks: the flow passes notices to
// m_notifier, whose chooser picks the pop-up or the notification service. Members are initialised
// in the header's order, so the engine, window and shell pointers are still null while the tray,
// host and presenters are made. The body then fills them, engine first, because the window and the
// shell take references to it. Start may run only after all of this.
DesktopRun::DesktopRun(const LanguageTable& language, AppPlatform& platform, bool hideAtStart)
    : m_language(language),
      m_p(platform),
      m_sound(SoundDirectory(), &std::cerr),
      m_tray(language, TrayActions(), QDBusConnection::sessionBus()),
      m_host(QDBusConnection::sessionBus(),
             [this] {
                 m_tray.OnHost(m_host.Current());
                 // The window is made only in the constructor's body, so a host change before that
                 // updates the tray alone.
                 if (m_window) m_window->OnTrayHostChanged();
             }),
      m_popup(language,
              [this]() -> std::optional<QRect> {
                  // Asked through a callback rather than stored, since the icon may not exist yet;
                  // nullopt tells the pop-up there is no icon to place itself by.
                  if (m_tray.Icon() == nullptr) return std::nullopt;
                  return m_tray.Icon()->geometry();
              }),
      m_desktop(QDBusConnection::sessionBus(), DesktopOptions(), m_popup),
      m_newest(m_popup, platform.timers),
      m_notifier(m_newest),
      m_flow({platform.clock, platform.timers, m_notifier}),
      m_quiet(QDBusConnection::sessionBus(), [this](bool quiet) { m_flow.SetDesktopQuiet(quiet); }),
      m_firewall(QDBusConnection::systemBus(), platform.interfaces, platform.files) {
    m_engine = platform.BuildEngine(m_notifier, m_tray, m_sound, &m_flow);
    m_flow.OnQuietChanged([this] {
        m_tray.RefreshLabels();
        // This callback is registered before the shell is made, and the destructor resets the
        // shell before the flow goes, so the pointer can be null here.
        if (m_shell) m_shell->ShowTooltip();
    });
    m_engine->Mutes().OnChanged([this] { m_tray.RefreshMutes(); });
    m_popup.Core().SetOpen([this](const Notice& notice) { m_shell->OpenNotice(notice); });
    m_host.OnWatcherRestarted([this] { m_tray.Reregister(); });
    m_notifier.SetChooser([this] { return ChooseNotifier(); });
    m_window = std::make_unique<SettingsWindow>(
        SettingsWindowServices{.language = language,
                               .engine = *m_engine,
                               .settings = platform.settings,
                               .udpTable = m_udpTable,
                               .messageBox = platform.messageBox,
                               .firewall = &m_firewall,
                               .reopenIntake = [this] { return m_p.ReopenIntake(*m_engine, m_portOverride); }},
        hideAtStart);
    // Takes the window by reference, so it is made after the window and destroyed before it.
    m_shell = std::make_unique<DesktopShell>(
        DesktopShellServices{.language = language,
                             .engine = *m_engine,
                             .settings = platform.settings,
                             .sound = m_sound,
                             .messageBox = platform.messageBox,
                             .tray = m_tray,
                             .applyNoticeStyle = [this](NoticeStyle chosen) { m_style = chosen; },
                             .archivePath = ArchivePath(),
                             .firewall = &m_firewall,
                             .testCommand =
                                 [this](const std::string& command, std::function<void(const std::string&)> done) {
                                     TestCommand(command, std::move(done));
                                 },
                             .commandChanged = [this] { m_p.ReadCommandPlan(); },
                             .quietLine = [this] { return QuietLine(m_flow.Quietness(), m_language, m_p.clock); }},
        *m_window);
    m_window->SetTrayProbe([this] { return m_tray.ShownBy(m_host.Current()); });
    QObject::connect(m_window.get(), &SettingsWindow::exitRequested, QCoreApplication::instance(),
                     [] { QCoreApplication::exit(0); });
}

// Members are destroyed in reverse order of declaration, which would leave the engine, declared
// ahead of the tray, sound and notifiers, alive after them. The explicit resets keep the order
// right, so a new part the engine uses needs no place of its own here.
DesktopRun::~DesktopRun() {
    // The shell and the window first, then the engine, whose history writer writes every
    // alert still queued; the notifiers, tray and sound it used go after it.
    m_shell.reset();
    m_window.reset();
    m_engine.reset();
}

SystemTray::Actions DesktopRun::TrayActions() {
    // Runs while m_tray is being initialised, when the shell and the engine are still null. The
    // lambdas therefore capture this and follow the pointers only when an item is chosen.
    return {.about = [this] { m_shell->ShowAbout(); },
            .showWindow = [this] { m_shell->RestoreWindow(); },
            .history = [this] { m_shell->ShowHistory(); },
            .exit = [] { QCoreApplication::exit(0); },
            .recall = [this] { m_engine->RecallFromTray(); },
            .unmuteAll = [this] { m_engine->Mutes().UnmuteAll(); },
            .mutes = [this] { return MuteLines(m_engine->Mutes(), m_language, m_p.clock); },
            .pause =
                [this] {
                    // One menu item does both: chosen while paused it resumes, otherwise it pauses
                    // for 3600 seconds, one hour.
                    if (m_flow.Paused())
                        m_flow.Resume();
                    else
                        m_flow.PauseFor(kPauseSeconds);
                },
            .paused = [this] { return m_flow.Paused(); }};
}

DBusNotifier::Options DesktopRun::DesktopOptions() {
    // The language and the two labels are read once, when m_desktop is made; the callbacks reach
    // the shell only when called.
    return {.language = m_language.GetLanguage(),
            .icon = [](TrayImage image) { return ResourceIcon(image).pixmap(48, 48).toImage(); },
            // A click on the notification opens its alert in History.
            .onClick = [this](const Notice& notice) { m_shell->OpenNotice(notice); },
            .monotonicMs = [this] { return static_cast<qint64>(m_p.clock.MonotonicMs()); },
            .appId = QString::fromLatin1(kAppId),
            .iconName = QStringLiteral("torvane-alert"),
            .actionLabel = m_language.GetText("Notify_Show"),
            .onMute = [this](const Notice& notice) { m_shell->MuteAlert(notice); },
            .muteLabel = m_language.GetText("Notify_Mute")};
}

INotifier* DesktopRun::ChooseNotifier() {
    const bool trayHost = m_tray.ShownBy(m_host.Current());
    // Both checks are needed: a Qt program running through XWayland reports the platform xcb
    // although the session is Wayland.
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
                         qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    const bool wanted = m_style == NoticeStyle::Desktop || !trayHost || wayland;
    // The service is asked only when something calls for it. With the pop-up style, a tray host
    // and an X11 session, wanted is false and Usable is not called.
    const bool service = wanted && m_desktop.Usable();
    if (UseDesktopNotifications(m_style == NoticeStyle::Desktop, trayHost, wayland, service)) return &m_desktop;
    return &m_newest;
}

void DesktopRun::TestCommand(const std::string& command, std::function<void(const std::string&)> done) {
    // Only this local copy gets the typed command; the stored settings stay as they are, and the
    // test runs with the rest of them.
    Settings settings = m_p.settings.Load();
    settings.alertCommand = command;
    TestCommandLine({m_language, m_p.children, m_p.loop}, settings, m_p.settingsFile.Path(), std::move(done));
}

void DesktopRun::Start(SingleInstance& instance, int portOverride) {
    // Set before Listen, so the first status request already finds its provider.
    instance.SetStatusProvider(
        [this] { return m_p.StatusText(*m_engine) + QuietStatusText(m_flow.Quietness(), m_p.clock); });
    instance.Listen([this] { m_window->BringToFront(); });
    if (!instance.Note().empty()) std::cerr << "torvane-alert: " << instance.Note() << std::endl;

    // Kept because the settings window's reopenIntake passes it on again, so reopening the intake
    // stays with this run's port.
    m_portOverride = portOverride;
    // Before the engine loads the switch the box shows. A headless run never writes a
    // desktop's autostart entry.
    m_p.settings.SettleAutostart();
    // Read before the engine starts, so that the first notice is already routed by the stored
    // style and not by the Popup default.
    m_style = m_p.settings.Load().noticeStyle;
    const SocketError bind = m_p.StartEngine(*m_engine, portOverride);
    m_shell->Open(bind);
    m_popup.SetUpSkin();
    // The shell's Open has just created the icon, so the tray is given the current host again.
    m_tray.OnHost(m_host.Current());
}

}  // namespace torvane
