// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QWidget>
#include <functional>
#include <string>

#include "engine/AlertEngine.h"
#include "lang/LanguageTable.h"
#include "platform/HostInfo.h"
#include "platform/MessageBox.h"
#include "settings/SettingsStore.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace torvane {

// What the settings window works with, all owned elsewhere. Built with designated initialisers.
struct SettingsWindowServices {
    const LanguageTable& language;
    AlertEngine& engine;
    const SettingsStore& settings;
    IUdpTable& udpTable;
    IMessageBox& messageBox;
    // Asks the host firewall about the port and opens it; none: the window says nothing of it.
    class FirewallCheck* firewall = nullptr;
    // While the intake is closed for settings that cannot be read, OK calls this to read them
    // again and open the intake on them; false while they still cannot be read (it has said
    // why). None: OK changes nothing then.
    std::function<bool()> reopenIntake;
};

// The settings window: the panel of the engine's settings. Closing it hides it into the
// tray; only the tray menu's Exit ends the program. The tray icon, the sounds and the boxes
// are the program's (app/DesktopShell), which follows the window's signals.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    SettingsWindow(SettingsWindowServices services, bool hideAtStart);
    ~SettingsWindow() override;

    // After the engine's start, whose bind result is given: fills the panel, says a failed
    // bind, and shows the window or hides it into the tray.
    void Open(SocketError bind);
    void HideToTray();
    // The tray's "Alert..." item: out of the tray, or to the front when shown.
    void RestoreFromTray();
    // A second start asked to see the window: shown and raised; the tray menu stays as it is.
    void BringToFront();
    // Puts the status line into the settings window and hands it on (statusShown).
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
    // Signals are named as Qt names its own.
    // NOLINTBEGIN(readability-identifier-naming)
    // The user asked to end the program (the Exit button, shown without a tray host).
    void exitRequested();
    // The Advanced button.
    void advancedRequested();
    // The window went into the tray (true) or came out of it (false).
    void hiddenChanged(bool hidden);
    // The status line as the window now shows it, and whether the built-in router key is in use.
    void statusShown(const std::string& line, bool builtInKey);
    // NOLINTEND(readability-identifier-naming)

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* MakeLabel(const char* name);
    QCheckBox* MakeCheckBox(const char* name);
    // The port, the interval and the clock check, each text beside its field.
    QGridLayout* BuildFields();
    // The line and the boxes under the fields.
    void BuildPanel(QVBoxLayout& layout);
    QHBoxLayout* BuildButtons();
    // The status line and the lines shown under it only when they have something to say.
    void BuildLines(QVBoxLayout& layout);
    void BuildFirewallPanel(QVBoxLayout& layout);
    // Fits the window to the lines and the panel shown now.
    void FitHeight();
    void InitSettingsControls();
    void ApplySettings();
    void RevertSettings();
    bool IsPortFree();
    // The time-check box enables its list of minutes.
    void OnTimeCheckClicked();
    // The clock check's box and threshold list as the engine runs with them.
    void ShowTimeCheck(const TimeCheckSettings& check);
    // The run, notice and sound boxes as the engine runs with them.
    void ShowSwitches();
    std::string Text(const char* key) const;
    QString QText(const char* key) const;
    void Warn(const char* textKey);
    void WarnBindFailure(SocketError error);
    bool TrayAvailable() const { return !m_trayProbe || m_trayProbe(); }
    void CheckTray();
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
    // Runs while a tray host is still awaited at start; its end makes a missing one absent.
    QTimer* m_trayTimer = nullptr;
    // A hide into the tray waits for the tray host's answer.
    bool m_hidePending = false;
};

}  // namespace torvane
