// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "engine/AlertEngine.h"
#include "lang/LanguageTable.h"
#include "platform/HostInfo.h"
#include "platform/MessageBox.h"
#include "platform/System.h"
#include "settings/SettingsStore.h"
#include "tray/TrayIcon.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace torvane {

class AboutBox;
class AdvancedBox;
class ArchiveWindow;
class HistoryDialog;
class DialogUnits;

// What the settings window works with, all owned elsewhere. Built with designated initialisers.
struct SettingsWindowServices {
    const LanguageTable& language;
    AlertEngine& engine;
    const SettingsStore& settings;
    IUdpTable& udpTable;
    ISound& sound;
    IMessageBox& messageBox;
    ITrayIcon& tray;
    // Applies the notice style (pop-up or the desktop's notification service).
    std::function<void(NoticeStyle)> applyNoticeStyle;
    // The alert archive the History window reads when the engine keeps one.
    std::string archivePath;
    // Asks the host firewall about the port and opens it; none: the window says nothing of it.
    class FirewallCheck* firewall = nullptr;
    // While the intake is closed for settings that cannot be read, OK calls this to read them
    // again and open the intake on them; false while they still cannot be read (it has said
    // why). None: OK changes nothing then.
    std::function<bool()> reopenIntake;
};

// The settings window: the panel of the engine's settings, and the boxes the tray opens.
// Closing it hides it into the tray; only the tray menu's Exit ends the program.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    SettingsWindow(SettingsWindowServices services, bool hideAtStart);
    ~SettingsWindow() override;

    // After the engine's start, whose bind result is given: fills the panel, makes the tray
    // icon, says a failed bind, and shows the window or hides it into the tray.
    void Open(SocketError bind);
    void HideToTray();
    // The tray's "Alert..." item: out of the tray, or to the front when shown.
    void RestoreFromTray();
    // A second start asked to see the window: shown and raised; the tray menu stays as it is.
    void BringToFront();
    void ShowAbout();
    void ShowHistory();
    void ShowAdvanced();
    // Puts the status line into the settings window and under the tray icon's tooltip.
    void RefreshStatusLine();
    // Asks the host's firewall about the listening port; the answer comes later.
    void CheckFirewall();
    bool IsHidden() const { return m_hidden; }

    // Tells whether a tray host shows our icon; without one (or before it is set) the
    // window never hides where nobody could bring it back.
    void SetTrayProbe(std::function<bool()> probe);
    // The probe's answer may have changed (a tray host came or went).
    void OnTrayHostChanged() { CheckTray(); }

signals:
    // The user asked to end the program (the Exit button, shown without a tray host).
    // NOLINTNEXTLINE(readability-identifier-naming)
    void exitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildPanel(const DialogUnits& du);
    void BuildButtons(const DialogUnits& du);
    void BuildFirewallPanel(const DialogUnits& du);
    // The window's height for the lines and the panel shown under the status line.
    void FitHeight();
    void InitSettingsControls();
    void ApplySettings();
    void RevertSettings();
    bool IsPortFree();
    // The time-check box enables its list of minutes.
    void OnTimeCheckClicked();
    // The clock check's box and threshold list as the engine runs with them.
    void ShowTimeCheck(const PanelValues& panel);
    std::string Text(const char* key) const;
    QString QText(const char* key) const;
    void Warn(const char* textKey);
    void WarnBindFailure(SocketError error);
    bool TrayAvailable() const { return !m_trayProbe || m_trayProbe(); }
    void CheckTray();
    // About and History: asked again while open (from the tray), the open one is raised.
    static bool RaiseIfOpen(QWidget* box);
    void SetNoTray(bool noTray);

    SettingsWindowServices m_s;
    AlertEngine& m_engine;
    int m_drainFollower = 0;  // the status line follows the engine's drains
    bool m_hideAtStart;
    bool m_hidden = false;
    // True while no tray host is there: the window stays shown, closing minimises.
    bool m_noTray = false;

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
    QLabel* m_keyLine = nullptr;
    bool m_keyNoticeShown = false;
    QPushButton* m_exitButton = nullptr;

    class FirewallPanel* m_firewallPanel = nullptr;
    std::function<bool()> m_trayProbe;
    QTimer* m_trayTimer = nullptr;
    // Checks left before a missing tray host counts as absent at start.
    int m_trayWaits = 0;
    // A hide into the tray waits for the tray host's answer.
    bool m_hidePending = false;
    // The open boxes, one of each at a time; none holds the event loop.
    QPointer<AboutBox> m_about;
    QPointer<HistoryDialog> m_history;
    QPointer<AdvancedBox> m_advanced;
    ArchiveWindow* m_archiveWindow = nullptr;  // made at the first History, owned as a child
};

}  // namespace torvane
