#pragma once
#include <QWidget>
#include <functional>
#include <string>

#include "app/AlertEngine.h"
#include "platform/FileStore.h"
#include "settings/FirewallRule.h"
#include "lang/LanguageTable.h"
#include "settings/RegistrySettings.h"
#include "tray/TrayIcon.h"
#include "platform/HostInfo.h"
#include "platform/System.h"
#include "platform/qt/QtMessageQueue.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace torvane {

// The main window's own controls, by their historic ids (object names "button1028", ...).
inline constexpr int kCmdSetup = 1028;      // OK: apply the panel
inline constexpr int kCmdCancel = 1240;     // Cancel: revert the panel
inline constexpr int kCmdTimeCheck = 1239;  // the time-check box

// What the main window works with, all owned elsewhere. Built with designated initialisers.
struct MainDlgServices {
    const LanguageTable& language;
    IUdpSocket& socket;
    const IClock& clock;
    IMessagePump& pump;
    const RegistrySettings& settings;
    const RouterValues& router;
    INetworkInterfaces& interfaces;
    ICpuId& cpu;
    IUdpTable& udpTable;
    ISound& sound;
    IMessageBox& messageBox;
    ITrayIcon& tray;
    ISystemVersion& system;
    FirewallRule& firewall;
    ITimers& timers;
    INotifier& notifier;
    IFileStore& files;
    std::string historyPath;
    // Creates the pop-up window and loads its skin (initialisation step 13).
    std::function<void()> createPopup;
    // Ends the process at once (a netsh that cannot be started: exit code 1).
    std::function<void(int)> exitProcess;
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

    int m_bHidden = 0;
    int m_nOsVersionCode = 0;

signals:
    // The program is to end with this exit code.
    void ended(int code);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string Text(const char* key) const;
    QString QText(const char* key) const;
    void Warn(const char* textKey);
    void WarnBindFailure(SocketError error);
    void Post(WindowMessage message) { m_queue.Post(message); }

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
};

extern CMainDlg* g_pMainDlg;

}  // namespace torvane
