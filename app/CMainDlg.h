// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "app/AlertEngine.h"
#include "platform/FileStore.h"
#include "lang/LanguageTable.h"
#include "settings/RegistrySettings.h"
#include "tray/TrayIcon.h"
#include "platform/HostInfo.h"
#include "platform/System.h"
#include "platform/qt/QtMessageQueue.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace torvane {

class CAboutDlg;
class CAdvancedDlg;
class CHistoryDlg;

// What the main window works with, all owned elsewhere. Built with designated initialisers.
struct MainDlgServices {
    const LanguageTable& language;
    IUdpSocket& socket;
    const IClock& clock;
    const RegistrySettings& settings;
    const RouterValues& router;
    INetworkInterfaces& interfaces;
    ICpuId& cpu;
    IUdpTable& udpTable;
    ISound& sound;
    IMessageBox& messageBox;
    ITrayIcon& tray;
    ITimers& timers;
    INotifier& notifier;
    IFileStore& files;
    std::string historyPath;
    // Creates the pop-up window and loads its skin (initialisation step 13).
    std::function<void()> createPopup;
    // Applies the notice style (pop-up or the desktop's notification service).
    std::function<void(NoticeStyle)> applyNoticeStyle;
    // The alert archive; empty: none is kept.
    std::string archivePath;
    ArchiveRetention archiveRetention;
    // Asks the host firewall about the port and opens it; none: the window says nothing of it.
    class FirewallCheck* firewall = nullptr;
};

// The main window: the settings panel and the hub that owns the engine (intake, notices,
// history). Closing it hides it into the tray; only the tray menu's Exit ends the program.
class CMainDlg : public QWidget {
    Q_OBJECT
public:
    CMainDlg(MainDlgServices services, int hideAtStart);
    ~CMainDlg() override;

    void OnInitDialog();
    void OnCommand(int id);
    void OnWindowMessage(WindowMessage message);
    // A left click on the tray icon.
    void OnTrayClick();
    void HideToTray();
    void RestoreFromTray();
    void InitSettingsControls();
    void ApplySettings();
    void RevertSettings();
    bool IsPortFree();
    // Puts the status line into the settings window and under the tray icon's tooltip.
    void RefreshStatusLine();
    // Asks the host's firewall about the listening port; the answer comes later.
    void CheckFirewall();
    void ShowAdvanced();

    // Tells whether a tray host shows our icon; without one (or before it is set) the
    // window never hides where nobody could bring it back.
    void SetTrayProbe(std::function<bool()> probe);
    // The probe's answer may have changed (a tray host came or went).
    void OnTrayHostChanged() { CheckTray(); }

    int m_bHidden = 0;
    // A port given for this run only (0: the stored one); the panel shows it.
    int m_nPortOverride = 0;
    // 1 while no tray host is there: the window stays shown, closing minimises.
    int m_bNoTray = 0;

signals:
    // The program is to end with this exit code.
    void ended(int code);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class ArchiveWindow* m_archiveWindow = nullptr;  // made at the first History, owned as a child
    // The time-check box enables its list of minutes.
    void OnTimeCheckClicked();
    std::string Text(const char* key) const;
    QString QText(const char* key) const;
    void Warn(const char* textKey);
    void WarnBindFailure(SocketError error);
    void WarnForeignSender(const std::string& address);
    void Post(WindowMessage message) { m_queue.Post(message); }
    bool TrayAvailable() const { return !m_trayProbe || m_trayProbe(); }
    void CheckTray();
    // About and History: asked again while open (from the tray), the open one is raised.
    static bool RaiseIfOpen(QWidget* box);
    // Un-minimised, shown and raised.
    void BringToFront();
    void SetNoTray(int noTray);

    MainDlgServices m_s;
    int m_bHideAtStart;
    QtMessageQueue m_queue;

public:
    AlertSettings m_settings;  // m_nPort, m_nInterval, the time check
    AlertEngine m_engine;

private:
    QLineEdit* m_portEdit = nullptr;
    QComboBox* m_intervalList = nullptr;
    QCheckBox* m_timeCheckBox = nullptr;
    QComboBox* m_timeCheckList = nullptr;
    QCheckBox* m_runBox = nullptr;
    QCheckBox* m_blockBox = nullptr;
    QCheckBox* m_alertBox = nullptr;
    QCheckBox* m_soundBox = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_noTrayLine = nullptr;
    QPushButton* m_exitButton = nullptr;

    class FirewallPanel* m_firewallPanel = nullptr;
    std::function<bool()> m_trayProbe;
    QTimer* m_trayTimer = nullptr;
    // Checks left before a missing tray host counts as absent at start.
    int m_nTrayWaits = 0;
    // A hide into the tray waits for the tray host's answer.
    int m_bHidePending = 0;
    // The open boxes, one of each at a time; none holds the event loop.
    QPointer<CAboutDlg> m_about;
    QPointer<CHistoryDlg> m_history;
    QPointer<CAdvancedDlg> m_advanced;
};

extern CMainDlg* g_pMainDlg;

}  // namespace torvane
