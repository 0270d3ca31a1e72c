// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DesktopShell.h"

#include "firewall/dbus/FirewallCheck.h"
#include "history/ui/ArchiveWindow.h"
#include "history/ui/HistoryDialog.h"
#include "settings/ui/AboutBox.h"
#include "settings/ui/AdvancedBox.h"
#include "settings/ui/SettingsWindow.h"
#include "tray/SystemTray.h"

namespace torvane {

namespace {

// Asked again while open, the open box is raised.
bool RaiseIfOpen(QWidget* box) {
    if (box == nullptr) return false;
    box->show();
    box->raise();
    box->activateWindow();
    return true;
}

}  // namespace

DesktopShell::DesktopShell(DesktopShellServices services, SettingsWindow& window)
    : m_s(std::move(services)), m_window(window) {
    connect(&m_window, &SettingsWindow::statusShown, this, [this](const std::string& line, bool builtInKey) {
        m_statusLine = line;
        m_builtInKey = builtInKey;
        ShowTooltip();
    });
    m_s.engine.OnUnseenChanged([this] { FollowUnseen(); });
    // Hidden in the tray, its menu acts; while the window is shown, the window does.
    connect(&m_window, &SettingsWindow::hiddenChanged, this, [this](bool hidden) { m_s.tray.EnableMenu(hidden); });
    connect(&m_window, &SettingsWindow::advancedRequested, this, &DesktopShell::ShowAdvanced);
    WireFirewall();
}

void DesktopShell::ShowTooltip() {
    std::string tip = Text("Main_Window_Title");
    if (!m_statusLine.empty()) tip += "\n" + m_statusLine;
    if (m_builtInKey) tip += "\n" + Text("STA_BuiltInKey");
    if (const std::int64_t unseen = m_s.engine.Unseen(); unseen > 0) {
        std::string text = Text(unseen == 1 ? "STA_UnseenOne" : "STA_Unseen");
        if (const auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, std::to_string(unseen));
        tip += "\n" + text;
    }
    if (const std::string quiet = m_s.quietLine ? m_s.quietLine() : ""; !quiet.empty()) tip += "\n" + quiet;
    m_s.tray.ChangeTooltip(tip);
}

void DesktopShell::FollowUnseen() {
    ShowTooltip();
    if (m_archiveWindow) m_archiveWindow->SetUnseen(m_s.engine.Unseen());
}

void DesktopShell::WireFirewall() {
    if (!m_s.firewall) return;
    // Open port lets in the routers the engine knows: the pinned ones, else the last signed sender.
    m_s.firewall->SetRouters([this] { return m_s.engine.RouterAddresses(); });
    // The engine first: the status line and `status` read its verdict.
    connect(m_s.firewall, &FirewallCheck::changed, this, [this] {
        m_s.engine.SetFirewall(m_s.firewall->State());
        m_window.RefreshStatusLine();
    });
}

void DesktopShell::Open(SocketError bind) {
    m_s.tray.CreateTrayIcon(Text("Main_Window_Title"), TrayImage::Main);
    m_s.tray.SetDefaultMenuItem(2);
    // There is no system menu to extend on Linux desktops.
    m_window.setWindowIcon(ResourceIcon(TrayImage::Main));
    m_window.Open(bind);
    m_s.sound.Play("tada.wav");
}

void DesktopShell::RestoreWindow() {
    const bool fromTray = m_window.IsHidden();
    m_window.RestoreFromTray();
    if (fromTray) m_s.sound.Play("start.wav");
}

void DesktopShell::ShowAbout() {
    if (RaiseIfOpen(m_about)) return;
    auto* about = new AboutBox(m_s.language, &m_window);
    about->setAttribute(Qt::WA_DeleteOnClose);
    connect(about, &QDialog::finished, this, [this] { m_s.sound.Play("menu-command.wav"); });
    m_about = about;
    about->show();
}

void DesktopShell::ShowHistory() {
    // The archive window when the archive is kept, a window of its own that stays while
    // alerts come; it is read again each time it is asked for.
    if (m_s.engine.ArchiveKept()) {
        OpenArchiveWindow().Refresh();
        RaiseIfOpen(m_archiveWindow);
        return;
    }
    // Owned by the window but not modal; it reads the accepted alerts, so those that arrive
    // while it is open show at its next refresh.
    if (RaiseIfOpen(m_history)) return;
    auto* history = new HistoryDialog(m_s.language, m_s.engine.History(), &m_window);
    history->setAttribute(Qt::WA_DeleteOnClose);
    m_history = history;
    history->show();
}

ArchiveWindow& DesktopShell::OpenArchiveWindow() {
    if (m_archiveWindow) return *m_archiveWindow;
    m_archiveWindow = new ArchiveWindow(m_s.language, m_s.archivePath, &m_window);
    m_archiveWindow->OnRowsShown([this](const std::vector<std::int64_t>& ids) { m_s.engine.MarkSeen(ids); });
    m_archiveWindow->OnMarkAllSeen([this] { m_s.engine.MarkAllSeen(); });
    m_archiveWindow->SetUnseen(m_s.engine.Unseen());
    return *m_archiveWindow;
}

void DesktopShell::OpenNotice(const Notice& notice) {
    if (!m_s.engine.ArchiveKept()) {
        ShowHistory();
        return;
    }
    if (notice.alert) m_s.engine.MarkSeen(*notice.alert);
    if (notice.opens) {
        // A summary, a catch-up or an incident: the span it tells about, both ends included.
        OpenArchiveWindow().ShowSpan(notice.opens->fromUnix, notice.opens->toUnix + 1);
    } else if (notice.alert) {
        const AlertRecord& alert = *notice.alert;
        ArchiveRow alike;
        alike.kind = KindOfAlert(alert.category, alert.direction);
        alike.received = alert.systemTime;
        alike.name = alert.name;
        alike.source = alert.source;
        alike.destination = alert.destination;
        OpenArchiveWindow().SelectAlert(std::move(alike));
    } else {
        OpenArchiveWindow().Refresh();
    }
    RaiseIfOpen(m_archiveWindow);
}

void DesktopShell::MuteAlert(const Notice& notice) {
    if (notice.alert) m_s.engine.Mutes().Mute(MuteKeyOf(*notice.alert));
}

void DesktopShell::ShowAdvanced() {
    if (m_advanced) {
        m_advanced->raise();
        m_advanced->activateWindow();
        return;
    }
    // Modal to the window only, and opened without a nested event loop: alerts go on.
    // The router values as the intake uses them, which are the stored ones unless the file
    // refused the last change.
    const Settings kept = m_s.settings.Load();
    auto* dialog = new AdvancedBox(
        m_s.language, {kept.routerAddresses, kept.noticeStyle, m_s.engine.Router(), kept.alertCommand},
        [this](const std::string& text) { m_s.messageBox.Show(Text("Warn_Title"), text, MessageIcon::Exclamation); },
        &m_window, m_s.testCommand);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_advanced = dialog;
    connect(dialog, &QDialog::accepted, this, [this, dialog] { TakeAdvanced(*dialog); });
    dialog->open();
}

void DesktopShell::TakeAdvanced(const AdvancedBox& box) {
    const AdvancedBox::Values& values = box.Result();
    // Applied even when the file cannot take them: they then last until the program ends.
    Settings chosen = m_s.engine.Panel();
    chosen.routerAddresses = values.routerAddresses;
    chosen.noticeStyle = values.noticeStyle;
    const bool stored = m_s.settings.Store(chosen, {"RouterAddresses", "NoticeStyle"});
    // Only a command changed here is written: the file of one who never set it stays without.
    if (stored && values.alertCommand != m_s.settings.Load().alertCommand) {
        chosen.alertCommand = values.alertCommand;
        m_s.settings.Store(chosen, {"AlertCommand"});
        if (m_s.commandChanged) m_s.commandChanged();
    }
    m_s.engine.SetRouterPin(values.routerAddresses);
    // Stored only when changed, so the built-in values stay out of the file; a file that
    // refused the first save has said so once.
    if (values.router != m_s.engine.Router()) {
        if (stored) m_s.settings.SaveRouterValues(values.router);
        m_s.engine.SetRouterValues(values.router);
        m_window.RefreshStatusLine();
    }
    if (m_s.applyNoticeStyle) m_s.applyNoticeStyle(values.noticeStyle);
}

}  // namespace torvane
