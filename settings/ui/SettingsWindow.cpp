// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ui/SettingsWindow.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "settings/ui/AboutBox.h"
#include "settings/ui/AdvancedBox.h"
#include "history/ui/HistoryDialog.h"
#include "history/ui/ArchiveWindow.h"
#include "tray/SystemTray.h"
#include "gui/DialogUnits.h"
#include "decoding/RouterPin.h"
#include "settings/ui/FirewallPanel.h"
#include "settings/PortCheck.h"
#include "settings/PanelTextRules.h"
#include "gui/TableText.h"

namespace torvane {

namespace {

std::vector<std::string> ItemTexts(const QComboBox* list, int resourceId) {
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i)
        items.push_back(ToTableText(list->itemText(i), resourceId));
    return items;
}

}  // namespace

SettingsWindow::SettingsWindow(SettingsWindowServices services, bool hideAtStart)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint),
      m_s(std::move(services)),
      m_engine(m_s.engine),
      m_hideAtStart(hideAtStart) {
    setObjectName("settingsWindow");
    setFont(DialogFont());
    const DialogUnits du(font(), m_s.language.GetResourceId() == kChineseResource);
    setFixedSize(du.Size(268, 172));
    BuildPanel(du);
    BuildButtons(du);
    BuildFirewallPanel(du);
    m_trayTimer = new QTimer(this);
    connect(m_trayTimer, &QTimer::timeout, this, [this] { CheckTray(); });
    connect(m_timeCheckBox, &QCheckBox::clicked, this, &SettingsWindow::OnTimeCheckClicked);
    m_drainFollower = m_engine.FollowDrains([this] { RefreshStatusLine(); });
}

void SettingsWindow::BuildPanel(const DialogUnits& du) {
    auto label = [&](const char* name, QRect rect) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        // QLabel guesses rich text; the status line carries text from the network.
        l->setTextFormat(Qt::PlainText);
        l->setGeometry(rect);
        return l;
    };
    auto check = [&](const char* name, QRect rect) {
        auto* c = new QCheckBox(this);
        c->setObjectName(name);
        c->setGeometry(rect);
        return c;
    };
    auto list = [&](const char* name, QRect rect) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setGeometry(rect.x(), rect.y(), rect.width(), du.Y(12));
        return c;
    };
    label("portLabel", du.Rect(29, 8, 142, 8));
    m_portEdit = new QLineEdit(this);
    m_portEdit->setObjectName("portEdit");
    m_portEdit->setGeometry(du.Rect(177, 6, 40, 12));
    label("intervalLabel", du.Rect(29, 22, 142, 8));
    m_intervalList = list("intervalList", du.Rect(177, 20, 41, 77));
    m_timeCheckBox = check("timeCheckBox", du.Rect(27, 39, 228, 10));
    label("timeCheckLabel", du.Rect(30, 54, 142, 8));
    m_timeCheckList = list("timeCheckList", du.Rect(177, 52, 41, 53));
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(du.Rect(22, 70, 221, 1).adjusted(0, 0, 0, 1));
    m_runBox = check("runAtStartupBox", du.Rect(27, 77, 228, 10));
    m_blockBox = check("blockBox", du.Rect(27, 90, 227, 10));
    m_alertBox = check("alertBox", du.Rect(27, 103, 225, 10));
    m_soundBox = check("soundBox", du.Rect(27, 116, 229, 10));
    m_statusLabel = label("statusLine", du.Rect(27, 150, 232, 8));
    // Only without a tray host: the tray menu's Exit is out of reach then.
    m_noTrayLine = label("noTrayLine", du.Rect(27, 160, 232, 10));
    m_noTrayLine->hide();
    // Only while the built-in router key is in use; the window grows to hold it.
    m_keyLine = label("routerKeyLine", du.Rect(27, 170, 232, 18));
    m_keyLine->setWordWrap(true);
    m_keyLine->hide();
}

void SettingsWindow::BuildButtons(const DialogUnits& du) {
    auto button = [&](const char* name, QRect rect) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setGeometry(rect);
        // No button is a default button: Enter must not act.
        b->setAutoDefault(false);
        return b;
    };
    connect(button("okButton", du.Rect(176, 132, 38, 14)), &QPushButton::clicked, this, &SettingsWindow::ApplySettings);
    connect(button("cancelButton", du.Rect(218, 132, 41, 14)), &QPushButton::clicked, this,
            &SettingsWindow::RevertSettings);
    connect(button("advancedButton", du.Rect(27, 132, 60, 14)), &QPushButton::clicked, this,
            &SettingsWindow::ShowAdvanced);
    // Only without a tray host, like the line under it.
    m_exitButton = button("exitButton", du.Rect(132, 132, 40, 14));
    m_exitButton->hide();
    connect(m_exitButton, &QPushButton::clicked, this, &SettingsWindow::exitRequested);
}

void SettingsWindow::BuildFirewallPanel(const DialogUnits& du) {
    if (!m_s.firewall) return;
    // Below everything, shown only while the firewall keeps the port closed.
    // Open port lets in the routers the engine knows: the pinned ones, else the last signed sender.
    m_s.firewall->SetRouters([this] { return m_engine.RouterAddresses(); });
    m_firewallPanel = new FirewallPanel(*m_s.firewall, m_s.language, this);
    m_firewallPanel->setGeometry(du.Rect(27, 172, 232, 24));
    connect(m_s.firewall, &FirewallCheck::changed, this, [this] {
        m_engine.SetFirewall(m_s.firewall->State());
        RefreshStatusLine();
    });
    connect(m_firewallPanel, &FirewallPanel::updated, this, [this] { FitHeight(); });
}

void SettingsWindow::FitHeight() {
    const DialogUnits du(font(), m_s.language.GetResourceId() == kChineseResource);
    const int keyLine = m_keyNoticeShown ? 20 : 0;
    const bool firewall = m_firewallPanel != nullptr && m_firewallPanel->Wanted();
    if (m_firewallPanel) m_firewallPanel->setGeometry(du.Rect(27, 172 + keyLine, 232, 24));
    setFixedSize(du.Size(268, 172 + keyLine + (firewall ? 26 : 0)));
}

SettingsWindow::~SettingsWindow() {
    m_engine.StopFollowingDrains(m_drainFollower);
}

std::string SettingsWindow::Text(const char* key) const {
    return m_s.language.GetText(key);
}

QString SettingsWindow::QText(const char* key) const {
    return FromTableText(Text(key), m_s.language.GetResourceId());
}

void SettingsWindow::Warn(const char* textKey) {
    m_s.language.ShowMessage(m_s.messageBox, "Warn_Title", textKey, "Warn_Title", "");
}

void SettingsWindow::WarnBindFailure(SocketError error) {
    if (const char* key = BindFailureKey(error, WarningPlace::Window)) Warn(key);
}

void SettingsWindow::RefreshStatusLine() {
    std::string line = m_engine.StatusLine();
    if (FirewallBlocks(m_engine.Firewall())) line += "; " + Text("STA_FirewallClosed");
    m_statusLabel->setText(FromTableText(line, m_s.language.GetResourceId()));
    const bool builtInKey = UsesBuiltInKey(m_engine.Router());
    if (builtInKey != m_keyNoticeShown) {
        m_keyNoticeShown = builtInKey;
        m_keyLine->setText(builtInKey ? QText("STA_BuiltInKey") : QString());
        m_keyLine->setVisible(builtInKey);
        FitHeight();
    }
    m_s.tray.ChangeTooltip(Text("Main_Window_Title") + "\n" + line + (builtInKey ? "\n" + Text("STA_BuiltInKey") : ""));
}

void SettingsWindow::CheckFirewall() {
    if (m_s.firewall) m_s.firewall->Check(m_engine.Listening().port);
}

void SettingsWindow::ShowAdvanced() {
    if (m_advanced) {
        m_advanced->raise();
        m_advanced->activateWindow();
        return;
    }
    // Modal to this window only, and opened without a nested event loop: alerts go on.
    // The router values as the intake uses them, which are the stored ones unless the file
    // refused the last change.
    auto* dialog = new AdvancedBox(
        m_s.language, {m_s.settings.LoadRouterAddresses(), m_s.settings.LoadNoticeStyle(), m_engine.Router()},
        [this](const std::string& text) { m_s.messageBox.Show(Text("Warn_Title"), text, MessageIcon::Exclamation); },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_advanced = dialog;
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const AdvancedBox::Values& values = dialog->Result();
        // Applied even when the file cannot take them: they then last until the program ends.
        const bool stored = m_s.settings.SaveAdvanced(values.routerAddresses, values.noticeStyle);
        m_engine.SetRouterPin(values.routerAddresses);
        // Stored only when changed, so the built-in values stay out of the file; a file that
        // refused the first save has said so once.
        if (values.router != m_engine.Router()) {
            if (stored) m_s.settings.SaveRouterValues(values.router);
            m_engine.SetRouterValues(values.router);
            RefreshStatusLine();
        }
        if (m_s.applyNoticeStyle) m_s.applyNoticeStyle(values.noticeStyle);
    });
    dialog->open();
}

void SettingsWindow::Open(SocketError bind) {
    // There is no system menu to extend on Linux desktops.
    setWindowIcon(ResourceIcon(TrayImage::Main));
    InitSettingsControls();
    m_hidden = false;
    const int menu = m_s.language.GetResourceId() == kChineseResource ? kMenuChinese : kMenuEnglish;
    m_s.tray.CreateTrayIcon(Text("Main_Window_Title"), TrayImage::Main, menu);
    m_s.tray.SetDefaultMenuItem(2);
    RefreshStatusLine();
    CheckFirewall();
    WarnBindFailure(bind);
    m_s.sound.Play("tada.wav");
    if (m_trayProbe) {
        // A tray host that starts with the session may answer a moment after us.
        m_trayWaits = 8;
        m_trayTimer->start(250);
    }
    show();
    // A port that could not be opened is chosen in this window: it stays shown. The hide
    // waits for the event loop, which by then has told the tray icon its host.
    if (m_hideAtStart && bind == SocketError::None && !m_engine.IntakeClosed())
        QMetaObject::invokeMethod(this, &SettingsWindow::HideToTray, Qt::QueuedConnection);
}

void SettingsWindow::InitSettingsControls() {
    const int id = m_s.language.GetResourceId();
    setWindowTitle(QText("Main_Window_Title"));
    findChild<QLabel*>("portLabel")->setText(QText("STR_Port"));
    const PanelValues panel = m_engine.Panel();
    m_portEdit->setText(QString::number(panel.port));

    findChild<QLabel*>("intervalLabel")->setText(QText("STR_Interval"));
    const std::string none = Text("OPT_None");
    m_intervalList->clear();
    for (const std::string& item : IntervalItems(none))
        m_intervalList->addItem(FromTableText(item, id));
    m_intervalList->setCurrentIndex(
        FindStringPrefix(ItemTexts(m_intervalList, id), IntervalDisplayText(panel.interval, none), 0));

    m_timeCheckBox->setText(QText("ENB_Timechk"));
    findChild<QLabel*>("timeCheckLabel")->setText(QText("STR_Timechk"));
    m_timeCheckList->clear();
    for (const std::string& item : TimeCheckItems())
        m_timeCheckList->addItem(QString::fromStdString(item));
    ShowTimeCheck(panel);

    m_runBox->setText(QText("ENB_Run"));
    m_runBox->setChecked(m_s.settings.LoadLaunchOnStartup() != 0);
    m_alertBox->setText(QText("ENB_Aa"));
    m_blockBox->setText(QText("ENB_Access"));
    m_soundBox->setText(QText("ENB_Sound"));
    m_alertBox->setChecked(true);
    m_blockBox->setChecked(true);
    m_soundBox->setChecked(true);
    findChild<QPushButton*>("cancelButton")->setText(QText("BTN_Cancel"));
    findChild<QPushButton*>("okButton")->setText(QText("BTN_OK"));
    findChild<QPushButton*>("advancedButton")->setText(QText("BTN_Advanced"));
}

void SettingsWindow::ApplySettings() {
    // Nothing typed here is taken while the file's own values cannot be read: OK reads
    // them again, and the panel then shows what it holds.
    if (m_engine.IntakeClosed()) {
        if (m_s.reopenIntake && m_s.reopenIntake()) InitSettingsControls();
        RefreshStatusLine();
        CheckFirewall();
        return;
    }
    // A port the socket cannot take would be cut to 16 bits: refuse it and change nothing.
    const long port = ParsePortText(ToTableText(m_portEdit->text(), m_s.language.GetResourceId()));
    if (!IsValidPort(port)) {
        Warn("Port_Range_Msg");
        return;
    }

    PanelValues values = m_engine.Panel();
    values.port = static_cast<int>(port);
    values.alertNotice = m_alertBox->isChecked();
    values.blockNotice = m_blockBox->isChecked();
    values.sound = m_soundBox->isChecked();
    values.runAtStartup = m_runBox->isChecked();
    values.timeCheck = m_timeCheckBox->isChecked();
    const int selected = m_intervalList->currentIndex();
    if (selected == 0) {
        values.interval = 0;
    } else if (selected > 0) {
        values.interval =
            ParseIntervalItem(ToTableText(m_intervalList->itemText(selected), m_s.language.GetResourceId()));
    }
    // The threshold list is applied too: the user sees and chooses it.
    if (m_timeCheckList->currentIndex() >= 0)
        values.timeCheckMinutes = ParseIntervalItem(m_timeCheckList->currentText().toStdString());

    // A port that failed to open is tried again even when the number stays: OK must never
    // hide the window while nothing listens.
    const AlertEngine::PanelApplied applied = m_engine.ApplyPanel(values);
    if (applied.reopened) {
        RefreshStatusLine();
        CheckFirewall();
    }
    // A file that cannot be read refuses the first save, and says so once.
    if (m_s.settings.SavePortAndInterval(values.port, values.interval))
        m_s.settings.SaveTimeCheck(m_engine.TimeCheck());
    m_s.settings.SetAutostart(values.runAtStartup);

    if (!IsPortFree()) return;
    // No other process holds the port, yet binding may still have failed (this process
    // holds it elsewhere, or the port is privileged).
    if (applied.bind != SocketError::None) {
        WarnBindFailure(applied.bind);
        return;
    }
    HideToTray();
}

void SettingsWindow::ShowTimeCheck(const PanelValues& panel) {
    // As the engine runs with it, which is as stored.
    m_timeCheckBox->setChecked(panel.timeCheck);
    // The item itself: a prefix search would take "10" for 1.
    const std::vector<std::string> minutes = TimeCheckItems();
    const auto shown = std::find(minutes.begin(), minutes.end(), std::to_string(panel.timeCheckMinutes));
    m_timeCheckList->setCurrentIndex(shown == minutes.end() ? -1 : static_cast<int>(shown - minutes.begin()));
    m_timeCheckList->setEnabled(panel.timeCheck);
}

void SettingsWindow::RevertSettings() {
    const PanelValues panel = m_engine.Panel();
    ShowTimeCheck(panel);
    m_runBox->setChecked(panel.runAtStartup);
    m_alertBox->setChecked(panel.alertNotice);
    m_blockBox->setChecked(panel.blockNotice);
    m_soundBox->setChecked(panel.sound);
    m_portEdit->setText(QString::number(panel.port));
    HideToTray();
}

bool SettingsWindow::IsPortFree() {
    if (PortIsFreeOfOthers(m_s.udpTable, m_engine.Panel().port)) return true;
    Warn("Port_Msg");
    return false;
}

void SettingsWindow::SetTrayProbe(std::function<bool()> probe) {
    m_trayProbe = std::move(probe);
}

void SettingsWindow::CheckTray() {
    // After the wait at start, changes are told (OnTrayHostChanged): nothing is polled.
    if (TrayAvailable()) {
        m_trayWaits = 0;
        m_trayTimer->stop();
        if (m_noTray) SetNoTray(false);
        if (m_hidePending) {
            m_hidePending = false;
            HideToTray();
        }
        return;
    }
    if (m_trayWaits > 0 && --m_trayWaits > 0) return;
    m_trayTimer->stop();
    if (!m_noTray) SetNoTray(true);
}

void SettingsWindow::SetNoTray(bool noTray) {
    m_noTray = noTray;
    m_hidePending = false;
    m_noTrayLine->setText(noTray ? QText("No_Tray_Msg") : QString());
    m_exitButton->setText(QText("BTN_Exit"));
    m_noTrayLine->setVisible(noTray);
    m_exitButton->setVisible(noTray);
    // The tray host went away while we were hidden in it: come back.
    if (noTray && m_hidden) {
        show();
        m_s.tray.EnableMenu(false);
        m_hidden = false;
    }
}

void SettingsWindow::HideToTray() {
    if (m_noTray) {
        // Nowhere to hide: the taskbar keeps the window within reach.
        showMinimized();
        return;
    }
    if (m_trayWaits > 0 && !TrayAvailable()) {
        // Still waiting to learn whether a tray host is there.
        m_hidePending = true;
        return;
    }
    hide();
    m_hidden = true;
    m_s.tray.EnableMenu(true);
    RefreshStatusLine();
}

void SettingsWindow::RestoreFromTray() {
    if (!m_hidden) {
        // Shown yet perhaps minimised by the window manager or under other windows.
        BringToFront();
        return;
    }
    m_s.sound.Play("start.wav");
    BringToFront();
    m_s.tray.EnableMenu(false);
    m_hidden = false;
}

void SettingsWindow::BringToFront() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

bool SettingsWindow::RaiseIfOpen(QWidget* box) {
    if (box == nullptr) return false;
    box->show();
    box->raise();
    box->activateWindow();
    return true;
}

void SettingsWindow::ShowAbout() {
    if (RaiseIfOpen(m_about)) return;
    auto* about = new AboutBox(m_s.language, this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    connect(about, &QDialog::finished, this, [this] { m_s.sound.Play("menu-command.wav"); });
    m_about = about;
    about->show();
}

void SettingsWindow::ShowHistory() {
    // The archive window when the archive is kept, a window of its own that stays while
    // alerts come; it is read again each time it is asked for.
    if (m_engine.ArchiveKept()) {
        if (!m_archiveWindow) m_archiveWindow = new ArchiveWindow(m_s.language, m_s.archivePath, this);
        m_archiveWindow->Refresh();
        RaiseIfOpen(m_archiveWindow);
        return;
    }
    // Owned by this window but not modal; it reads the accepted alerts, so those that
    // arrive while it is open show at its next refresh.
    if (RaiseIfOpen(m_history)) return;
    auto* history = new HistoryDialog(m_s.language, m_engine.History(), this);
    history->setAttribute(Qt::WA_DeleteOnClose);
    m_history = history;
    history->show();
}

void SettingsWindow::OnTimeCheckClicked() {
    // The box acts at once, and is kept at once: a check switched on must hold after a restart.
    m_engine.SetTimeCheck(m_timeCheckBox->isChecked());
    m_timeCheckList->setEnabled(m_timeCheckBox->isChecked());
    m_s.settings.SaveTimeCheck(m_engine.TimeCheck());
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    HideToTray();
}

void SettingsWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            // A stray Escape must not end monitoring: it closes into the tray like the title bar.
            HideToTray();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

}  // namespace torvane
