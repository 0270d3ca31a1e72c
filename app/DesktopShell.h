// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

#include "engine/AlertEngine.h"
#include "lang/LanguageTable.h"
#include "platform/MessageBox.h"
#include "platform/System.h"
#include "settings/SettingsStore.h"
#include "settings/ui/AdvancedBox.h"
#include "tray/TrayIcon.h"

namespace torvane {

class AboutBox;
class ArchiveWindow;
class FirewallCheck;
class HistoryDialog;
class SettingsWindow;

// What the desktop parts around the settings window work with, all owned elsewhere.
struct DesktopShellServices {
    const LanguageTable& language;
    AlertEngine& engine;
    const SettingsStore& settings;
    ISound& sound;
    IMessageBox& messageBox;
    ITrayIcon& tray;
    // Applies the notice style (pop-up or the desktop's notification service).
    std::function<void(NoticeStyle)> applyNoticeStyle;
    // The alert archive the History window reads when the engine keeps one.
    std::string archivePath;
    // Asks the host firewall about the port; none: nobody asks.
    FirewallCheck* firewall = nullptr;
    // The Advanced box's Test button; and what follows a command stored there.
    AdvancedBox::TestCommand testCommand;
    std::function<void()> commandChanged;
    // The tooltip's line about quiet notices, "" while they show; none: no such line.
    std::function<std::string()> quietLine = nullptr;
};

// The desktop's parts around the settings window: the tray icon (its tooltip follows the
// window's status line, its menu the window's place), the sounds, and the boxes the tray and
// the window open (About, History, Advanced), each one at a time and none holding the event
// loop. The window is only the panel; this follows its signals.
class DesktopShell : public QObject {
public:
    DesktopShell(DesktopShellServices services, SettingsWindow& window);

    // After the engine's start, whose bind result is given: makes the tray icon, opens the
    // window and plays the start sound.
    void Open(SocketError bind);
    // The tray's "Alert..." item: the window out of the tray (with its sound), or to the front.
    void RestoreWindow();
    void ShowAbout();
    void ShowHistory();
    void ShowAdvanced();
    // A click on a notice (the pop-up or the desktop's notification): its alert is seen, and
    // History opens with it selected, or with the span a summary, catch-up or incident tells
    // about; another notice opens History.
    void OpenNotice(const Notice& notice);
    // The notification's mute action: alerts like the notice's are muted for an hour.
    void MuteAlert(const Notice& notice);
    // The tray's tooltip anew: the status line, the key, the unseen alerts, the quiet.
    void ShowTooltip();

private:
    std::string Text(const char* key) const { return m_s.language.GetText(key); }
    void WireFirewall();
    // The tooltip and History's button follow the alerts waiting unseen.
    void FollowUnseen();
    ArchiveWindow& OpenArchiveWindow();
    // Stores and applies what the Advanced box took.
    void TakeAdvanced(const AdvancedBox& box);

    DesktopShellServices m_s;
    SettingsWindow& m_window;
    QPointer<AboutBox> m_about;
    QPointer<HistoryDialog> m_history;
    QPointer<AdvancedBox> m_advanced;
    ArchiveWindow* m_archiveWindow = nullptr;  // made at the first History, owned by the window
    std::string m_statusLine;
    bool m_builtInKey = false;
};

}  // namespace torvane
