// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <memory>

#include "app/AppPlatform.h"
#include "app/DesktopShell.h"
#include "app/SingleInstance.h"
#include "notify/NewestNoticeNotifier.h"
#include "notify/NoticeStyleChoice.h"
#include "notify/NoticeFlow.h"
#include "notify/dbus/DBusNotifier.h"
#include "notify/dbus/DesktopQuiet.h"
#include "notify/ui/PopupWindow.h"
#include "platform/posix/CanberraSound.h"
#include "firewall/dbus/FirewallCheck.h"
#include "settings/ui/SettingsWindow.h"
#include "tray/SystemTray.h"

namespace torvane {

// The run with windows: the tray icon and its menu, the notices on the desktop (pop-up or
// notification service), the settings window and the shell of tray, sounds and boxes
// around it, around the run's one engine.
class DesktopRun {
public:
    DesktopRun(const LanguageTable& language, AppPlatform& platform, bool hideAtStart);
    ~DesktopRun();

    // Starts the engine (portOverride: for this run only, 0 for the stored port), answers
    // the instance's requests and opens the window; the event loop runs next.
    void Start(SingleInstance& instance, int portOverride);

private:
    // Pop-up or notification service, as the notice style and the desktop allow.
    INotifier* ChooseNotifier();
    // The Advanced box's Test: the command line as typed, checked as a stored one is, run once
    // with the sample alert on the children's thread; done gets the report on the event loop.
    void TestCommand(const std::string& command, std::function<void(const std::string&)> done);
    SystemTray::Actions TrayActions();
    DBusNotifier::Options DesktopOptions();

    const LanguageTable& m_language;
    AppPlatform& m_p;
    // Made after the parts they use, and gone before them (see the destructor).
    std::unique_ptr<AlertEngine> m_engine;
    std::unique_ptr<SettingsWindow> m_window;
    std::unique_ptr<DesktopShell> m_shell;
    ProcUdpTable m_udpTable;
    CanberraSound m_sound;
    SystemTray m_tray;
    TrayHost m_host;
    PopupWindow m_popup;
    DBusNotifier m_desktop;
    // A storm of notices shows the newest on the pop-up once per event-loop turn; each
    // desktop notification is one of its own (a burst becomes the flow's summary instead).
    NewestNoticeNotifier m_newest;
    SwitchingNotifier m_notifier;
    // Incidents, summaries and quiet, before the notices reach the presenters.
    NoticeFlow m_flow;
    DesktopQuiet m_quiet;
    NoticeStyle m_style = NoticeStyle::Popup;
    int m_portOverride = 0;
    // Asks the host's firewall about the listening port for the window and the status.
    FirewallCheck m_firewall;
};

}  // namespace torvane
