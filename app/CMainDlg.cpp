// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CMainDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/CAboutDlg.h"
#include "app/CAdvancedDlg.h"
#include "history/CHistoryDlg.h"
#include "history/ui/ArchiveWindow.h"
#include "tray/CSystemTray.h"
#include "gui/DialogUnits.h"
#include "decoding/RouterPin.h"
#include "settings/ui/FirewallPanel.h"
#include "settings/PortCheck.h"
#include "settings/PanelTextRules.h"
#include "gui/TableText.h"

namespace torvane {

// Builds the settings window and wires it to the alert engine, the tray icon and the services
// handed in. The constructor creates the widgets and connections; OnInitDialog must follow,
// because it starts the engine, fills the controls, creates the tray icon and queues the first
// hide. After that, work comes in as queued messages, menu commands, button clicks and firewall
// answers. Whether a hide goes into the tray, waits or becomes a minimise depends on state shared
// by HideToTray, CheckTray and SetNoTray: m_bNoTray, m_nTrayWaits and m_bHidePending, with
// m_bHidden recording the result.
CMainDlg* g_pMainDlg = nullptr;

namespace {

// Reads the entries back from the list and converts them to table text, so that
// InitSettingsControls compares them with IntervalDisplayText in the same form.
std::vector<std::string> ItemTexts(const QComboBox* list, int resourceId) {
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i)
        items.push_back(ToTableText(list->itemText(i), resourceId));
    return items;
}

}  // namespace

// Members are initialised in the order of the class: m_s, the queue and m_settings exist before
// m_engine, which is built on them. The engine's arguments must come from m_s, since the parameter
// has been moved from by then. The callbacks capture this and run later, so they may use members
// that are set up after the engine.
CMainDlg::CMainDlg(MainDlgServices services, int hideAtStart)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint),
      m_s(std::move(services)),
      m_bHideAtStart(hideAtStart),
      m_engine({.language = m_s.language,
                .socket = m_s.socket,
                .poster = m_queue,
                .clock = m_s.clock,
                .timers = m_s.timers,
                .notifier = m_s.notifier,
                .tray = m_s.tray,
                .sound = m_s.sound,
                .files = m_s.files,
                .router = m_s.router,
                .historyPath = m_s.historyPath,
                .onHistoryWriteFailure = [this] { Warn("History_Write_Msg"); },
                .onHistoryReadFailure = [this] { Warn("Fail_to_readfile"); },
                .onForeignSender = [this](const std::string& address) { WarnForeignSender(address); },
                .archivePath = m_s.archivePath,
                .archiveRetention = m_s.archiveRetention,
                .onArchiveFailure =
                    [this](const std::string& reason) { WarnArchiveFailure(m_s.language, m_s.messageBox, reason); },
                .onRouterPinErrors =
                    [this](const std::string& text) {
                        // This text arrives complete from the engine, so Warn, which takes a table
                        // key, cannot be used.
                        m_s.messageBox.Show(Text("Warn_Title"), text, MessageIcon::Exclamation);
                    }},
               m_settings) {
    setObjectName("CMainDlg");
    // Has to be in place before OnInitDialog, which starts the engine and posts the first hide.
    m_queue.SetHandler([this](WindowMessage message) { OnWindowMessage(message); });

    // The font comes first: the dialog units below are taken from font(), and with another font
    // the whole layout would have another scale.
    setFont(DialogFont());
    const DialogUnits du(font(), m_s.language.GetResourceId() == kChineseResource);
    // The normal height of 172 units leaves room for the no-tray line, which ends at 160 + 10 =
    // 170.
    setFixedSize(du.Size(268, 172));
    auto label = [&](const char* name, QRect rect) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setGeometry(rect);
        return l;
    };
    auto check = [&](const char* name, QRect rect) {
        auto* c = new QCheckBox(this);
        c->setObjectName(name);
        c->setGeometry(rect);
        return c;
    };
    // The height in the rectangle is not used: a list given as 77 units high still gets 12, the
    // height of the closed box.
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
    // One pixel is added to the bottom, so that the line is taller than its single unit.
    line->setGeometry(du.Rect(22, 70, 221, 1).adjusted(0, 0, 0, 1));
    m_runBox = check("runAtStartupBox", du.Rect(27, 77, 228, 10));
    m_blockBox = check("blockBox", du.Rect(27, 90, 227, 10));
    m_alertBox = check("alertBox", du.Rect(27, 103, 225, 10));
    m_soundBox = check("soundBox", du.Rect(27, 116, 229, 10));
    auto* setup = new QPushButton(this);
    setup->setObjectName("okButton");
    setup->setGeometry(du.Rect(176, 132, 38, 14));
    auto* cancel = new QPushButton(this);
    cancel->setObjectName("cancelButton");
    cancel->setGeometry(du.Rect(218, 132, 41, 14));
    auto* advanced = new QPushButton(this);
    advanced->setObjectName("advancedButton");
    advanced->setGeometry(du.Rect(27, 132, 60, 14));
    m_statusLabel = label("statusLine", du.Rect(27, 150, 232, 8));
    // Neither button is a default button: Enter must not act.
    setup->setAutoDefault(false);
    cancel->setAutoDefault(false);
    advanced->setAutoDefault(false);
    connect(advanced, &QPushButton::clicked, this, &CMainDlg::ShowAdvanced);

    // Only without a tray host: the tray menu's Exit is out of reach then.
    m_noTrayLine = label("noTrayLine", du.Rect(27, 160, 232, 10));
    // Sits in the gap between Advanced, which ends at 27 + 60 = 87, and OK, which starts at 176:
    // it covers 132 to 172. It can therefore appear without moving the other buttons.
    m_exitButton = new QPushButton(this);
    m_exitButton->setObjectName("exitButton");
    m_exitButton->setGeometry(du.Rect(132, 132, 40, 14));
    m_exitButton->setAutoDefault(false);
    m_noTrayLine->hide();
    m_exitButton->hide();
    // Created here but not started: OnInitDialog starts it when a tray probe is set, and CheckTray
    // stops it.
    m_trayTimer = new QTimer(this);
    connect(m_trayTimer, &QTimer::timeout, this, [this] { CheckTray(); });

    if (m_s.firewall) {
        // Below everything, shown only while the firewall keeps the port closed.
        m_firewallPanel = new FirewallPanel(*m_s.firewall, m_s.language, this);
        // The panel begins at unit 172, just where the normal window ends, so it is outside the
        // window until the height becomes 198. It then ends at 196.
        m_firewallPanel->setGeometry(du.Rect(27, 172, 232, 24));
        // The answer is copied into the engine before the refresh, because RefreshStatusLine reads
        // it from there.
        connect(m_s.firewall, &FirewallCheck::changed, this, [this] {
            m_engine.m_firewall = m_s.firewall->State();
            RefreshStatusLine();
        });
        // The units are captured by value: the lambda is called long after the constructor's local
        // variable is gone.
        connect(m_firewallPanel, &FirewallPanel::updated, this,
                [this, du] { setFixedSize(du.Size(268, m_firewallPanel->Wanted() ? 198 : 172)); });
    }

    // Takes the same path as the command id for Exit, so both ways out end in the same signal.
    connect(m_exitButton, &QPushButton::clicked, this, [this] { OnCommand(kCmdExit); });
    connect(setup, &QPushButton::clicked, this, &CMainDlg::ApplySettings);
    connect(cancel, &QPushButton::clicked, this, &CMainDlg::RevertSettings);
    // Qt emits clicked for the user's action but not for setChecked, so InitSettingsControls has
    // to update the setting and the list itself.
    connect(m_timeCheckBox, &QCheckBox::clicked, this, &CMainDlg::OnTimeCheckClicked);
}

// Clears the global pointer only when it refers to this window, so that another window registered
// there stays registered.
CMainDlg::~CMainDlg() {
    if (g_pMainDlg == this) g_pMainDlg = nullptr;
}

std::string CMainDlg::Text(const char* key) const {
    return m_s.language.GetText(key);
}

// The resource id tells the conversion which language table the text belongs to.
QString CMainDlg::QText(const char* key) const {
    return FromTableText(Text(key), m_s.language.GetResourceId());
}

void CMainDlg::Warn(const char* textKey) {
    m_s.language.ShowMessage(m_s.messageBox, "Warn_Title", textKey, "Warn_Title", "");
}

// A null key shows no box, so OnInitDialog can hand over its bind result without testing it.
void CMainDlg::WarnBindFailure(SocketError error) {
    if (const char* key = BindFailureKey(error, WarningPlace::Window)) Warn(key);
}

// The pin is read from the engine when the warning is shown, so addresses changed in the advanced
// dialog count at once.
void CMainDlg::WarnForeignSender(const std::string& address) {
    m_s.messageBox.Show(Text("Warn_Title"), ForeignSenderText(m_s.language, m_engine.m_state.m_routerPin, address),
                        MessageIcon::Exclamation);
}

// Keeps the line as table text until the end: the label needs it converted to a QString, while the
// tray takes table text as it is. With the firewall closed, a line "A" becomes "A; " plus the
// STA_FirewallClosed text, in both places.
void CMainDlg::RefreshStatusLine() {
    std::string line = m_engine.StatusLine();
    if (FirewallBlocks(m_engine.m_firewall)) line += "; " + Text("STA_FirewallClosed");
    m_statusLabel->setText(FromTableText(line, m_s.language.GetResourceId()));
    m_s.tray.ChangeTooltip(Text("Main_Window_Title") + "\n" + line);
}

// Asks about the port reported by the socket, not the one in m_settings. The answer arrives
// through the changed signal connected in the constructor.
void CMainDlg::CheckFirewall() {
    if (m_s.firewall) m_s.firewall->Check(m_engine.m_receiver.m_socket.Listen().port);
}

void CMainDlg::ShowAdvanced() {
    if (m_advanced) {
        m_advanced->raise();
        m_advanced->activateWindow();
        return;
    }
    // Modal to this window only, and opened without a nested event loop: alerts go on.
    auto* dialog = new CAdvancedDlg(
        m_s.language, {m_s.settings.LoadRouterAddresses(), m_s.settings.LoadNoticeStyle()},
        [this](const char* key) { Warn(key); }, this);
    // The dialog deletes itself once closed, which also clears the QPointer m_advanced. The next
    // call then finds null and makes a new dialog with freshly loaded values.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_advanced = dialog;
    // Runs after open() has long returned. Deletion on close is deferred to the event loop, so the
    // reference into the dialog stays valid throughout this handler.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const CAdvancedDlg::Values& values = dialog->Result();
        // Applied even when the file cannot take them: they then last until the program ends.
        m_s.settings.SaveAdvanced(values.routerAddresses, values.noticeStyle);
        m_engine.LoadRouterPin(values.routerAddresses);
        if (m_s.applyNoticeStyle) m_s.applyNoticeStyle(values.noticeStyle);
    });
    dialog->open();
}

// Call once after construction, with m_nPortOverride and the tray probe already set: the override
// is passed to Start here, and the probe decides here whether the wait for a tray host begins.
void CMainDlg::OnInitDialog() {
    // There is no system menu to extend on Linux desktops.
    setWindowIcon(ResourceIcon(kIconMain));
    // The callback is optional, and calling an empty std::function would throw.
    if (m_s.applyNoticeStyle) m_s.applyNoticeStyle(m_s.settings.LoadNoticeStyle());
    // The engine starts before the controls are filled, because they show the port and interval
    // held in m_settings. The bind result is kept and reported further down, once the window
    // texts, tray icon and status line are in place.
    const SocketError bind = m_engine.Start(m_s.settings, m_s.interfaces, m_s.cpu, m_nPortOverride);
    InitSettingsControls();
    m_bHidden = 0;
    const int menu = m_s.language.GetResourceId() == kChineseResource ? kMenuChinese : kMenuEnglish;
    m_s.tray.CreateTrayIcon(Text("Main_Window_Title"), kIconMain, menu);
    m_s.tray.SetDefaultMenuItem(2, 1);
    RefreshStatusLine();
    CheckFirewall();
    WarnBindFailure(bind);
    m_s.sound.Play("tada.wav");
    if (m_s.createPopup) m_s.createPopup();
    // A port that could not be opened is chosen in this window: it stays shown.
    if (m_bHideAtStart && bind == SocketError::None) Post(WindowMessage::WM_HIDE_TO_TRAY);
    if (m_trayProbe) {
        // A tray host that starts with the session may answer a moment after us.
        m_nTrayWaits = 8;
        // Eight checks, 250 ms apart, give a tray host about two seconds. The hide posted above is
        // handled after this method returns, so HideToTray already sees the wait and can put
        // itself off.
        m_trayTimer->start(250);
    }
}

// Fills the panel from m_settings and the stored startup choice, so m_settings must hold its
// values by now. Both lists are cleared first, which keeps a second call from doubling their
// entries.
void CMainDlg::InitSettingsControls() {
    const int id = m_s.language.GetResourceId();
    setWindowTitle(QText("Main_Window_Title"));
    findChild<QLabel*>("portLabel")->setText(QText("STR_Port"));
    m_portEdit->setText(QString::number(m_settings.m_nPort));

    findChild<QLabel*>("intervalLabel")->setText(QText("STR_Interval"));
    const std::string none = Text("OPT_None");
    m_intervalList->clear();
    for (const std::string& item : IntervalItems(none))
        m_intervalList->addItem(FromTableText(item, id));
    // Selects by the displayed text rather than by number, since the entry for no interval is a
    // translated word.
    m_intervalList->setCurrentIndex(
        FindStringPrefix(ItemTexts(m_intervalList, id), IntervalDisplayText(m_settings.m_nInterval, none), 0));

    m_timeCheckBox->setText(QText("ENB_Timechk"));
    // The time check starts switched off; only its number of minutes is taken from the settings.
    // The box is then copied into m_bTimeCheck, so the setting and the greyed list agree with what
    // is shown.
    m_timeCheckBox->setChecked(false);
    findChild<QLabel*>("timeCheckLabel")->setText(QText("STR_Timechk"));
    m_timeCheckList->clear();
    for (const std::string& item : TimeCheckItems())
        m_timeCheckList->addItem(QString::fromStdString(item));
    m_timeCheckList->setCurrentIndex(
        FindStringPrefix(TimeCheckItems(), std::to_string(m_settings.m_timeCheck.m_nTimeCheckMinutes), 0));
    m_settings.m_timeCheck.m_bTimeCheck = m_timeCheckBox->isChecked() ? 1 : 0;
    m_timeCheckList->setEnabled(m_settings.m_timeCheck.m_bTimeCheck != 0);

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

// Works in stages: check the port number, take over the boxes, reopen the socket if needed, take
// over the lists, save, then hide. A refused port number changes nothing, but a port found busy or
// unusable later keeps the window open with the new values already applied and saved.
void CMainDlg::ApplySettings() {
    // A port the socket cannot take would be cut to 16 bits: refuse it and change nothing.
    const long port = ParsePortText(ToTableText(m_portEdit->text(), m_s.language.GetResourceId()));
    if (!IsValidPort(port)) {
        Warn("Port_Range_Msg");
        return;
    }

    // The engine's state is the applied copy of the boxes: RevertSettings reads them back from
    // here. Of these four, this method stores the startup choice alone.
    m_engine.m_state.m_bAlertNotice = m_alertBox->isChecked() ? 1 : 0;
    m_engine.m_state.m_bBlockNotice = m_blockBox->isChecked() ? 1 : 0;
    m_engine.m_state.m_bSoundOn = m_soundBox->isChecked() ? 1 : 0;
    m_engine.m_state.m_bRunAtStartup = m_runBox->isChecked() ? 1 : 0;

    // A port that failed to open is tried again even when the number stays: OK must never
    // hide the window while nothing listens.
    SocketError bind = SocketError::None;
    if (port != m_settings.m_nPort || !m_engine.m_receiver.m_socket.IsOpen()) {
        m_settings.m_nPort = static_cast<int>(port);
        // The cast keeps the number whole because the range was checked above; 70000 would become
        // 4464.
        bind = m_engine.m_receiver.OpenSocket(static_cast<std::uint16_t>(m_settings.m_nPort));
        RefreshStatusLine();
        CheckFirewall();
    }

    // Entry 0 is the translated word for no interval and has no number to parse, so it is mapped
    // to 0 directly. With nothing selected the index is -1 and the interval stays as it was.
    const int selected = m_intervalList->currentIndex();
    if (selected == 0) {
        m_settings.m_nInterval = 0;
    } else if (selected > 0) {
        m_settings.m_nInterval =
            ParseIntervalItem(ToTableText(m_intervalList->itemText(selected), m_s.language.GetResourceId()));
    }
    // The threshold list is applied too: the user sees and chooses it.
    if (m_timeCheckList->currentIndex() >= 0)
        m_settings.m_timeCheck.m_nTimeCheckMinutes = ParseIntervalItem(m_timeCheckList->currentText().toStdString());

    m_s.settings.SavePortAndInterval(m_settings.m_nPort, m_settings.m_nInterval);
    m_s.settings.SetAutostart(m_engine.m_state.m_bRunAtStartup != 0);

    // IsPortFree shows its own warning. Returning here keeps the bind warning below from appearing
    // as a second box for the same port.
    if (!IsPortFree()) return;
    // No other process holds the port, yet binding may still have failed (this process
    // holds it elsewhere, or the port is privileged).
    if (bind != SocketError::None) {
        WarnBindFailure(bind);
        return;
    }
    Post(WindowMessage::WM_HIDE_TO_TRAY);
}

// Restores the boxes from the engine's state and the port from m_settings, where ApplySettings
// puts them, and then hides. The socket is not touched and nothing is saved.
void CMainDlg::RevertSettings() {
    m_runBox->setChecked(m_engine.m_state.m_bRunAtStartup != 0);
    m_alertBox->setChecked(m_engine.m_state.m_bAlertNotice != 0);
    m_blockBox->setChecked(m_engine.m_state.m_bBlockNotice != 0);
    m_soundBox->setChecked(m_engine.m_state.m_bSoundOn != 0);
    m_portEdit->setText(QString::number(m_settings.m_nPort));
    Post(WindowMessage::WM_HIDE_TO_TRAY);
}

// More than a query: when another process holds the port it also shows the warning, so a caller
// just stops.
bool CMainDlg::IsPortFree() {
    if (PortIsFreeOfOthers(m_s.udpTable, m_settings.m_nPort)) return true;
    Warn("Port_Msg");
    return false;
}

// Set it before OnInitDialog. Without a probe TrayAvailable answers true and no wait is started.
void CMainDlg::SetTrayProbe(std::function<bool()> probe) {
    m_trayProbe = std::move(probe);
}

// Reached from the timer during the wait at start and from OnTrayHostChanged afterwards.
void CMainDlg::CheckTray() {
    // After the wait at start, changes are told (OnTrayHostChanged): nothing is polled.
    if (TrayAvailable()) {
        m_nTrayWaits = 0;
        m_trayTimer->stop();
        if (m_bNoTray) SetNoTray(0);
        // m_nTrayWaits is already 0 here, so HideToTray cannot put the hide off again.
        if (m_bHidePending) {
            m_bHidePending = 0;
            HideToTray();
        }
        return;
    }
    // Counts the failed checks of the start: from 8, seven calls return here with 7 down to 1
    // left, and the eighth reaches 0 and goes on to report the missing host. Once the count is 0,
    // a lost host is acted on at the first call.
    if (m_nTrayWaits > 0 && --m_nTrayWaits > 0) return;
    m_trayTimer->stop();
    if (!m_bNoTray) SetNoTray(1);
}

// Switches between the two layouts. A hide still waiting is dropped, so a window whose tray host
// never came stays open with the notice and the Exit button in view.
void CMainDlg::SetNoTray(int noTray) {
    m_bNoTray = noTray;
    m_bHidePending = 0;
    m_noTrayLine->setText(noTray ? QText("No_Tray_Msg") : QString());
    m_exitButton->setText(QText("BTN_Exit"));
    m_noTrayLine->setVisible(noTray != 0);
    m_exitButton->setVisible(noTray != 0);
    // The tray host went away while we were hidden in it: come back.
    if (noTray && m_bHidden) {
        show();
        m_s.tray.EnableMenu(0);
        m_bHidden = 0;
    }
}

// Has three outcomes: minimise when no tray host is there, remember the request while that is
// still unknown, or really hide. Only the last one sets m_bHidden and enables the tray menu, the
// two things RestoreFromTray undoes.
void CMainDlg::HideToTray() {
    if (m_bNoTray) {
        // Nowhere to hide: the taskbar keeps the window within reach.
        showMinimized();
        return;
    }
    if (m_nTrayWaits > 0 && !TrayAvailable()) {
        // Still waiting to learn whether a tray host is there.
        m_bHidePending = 1;
        return;
    }
    // The animation is asked for while the window is still shown, before hide().
    m_s.tray.AnimateToTray();
    hide();
    m_bHidden = 1;
    m_s.tray.EnableMenu(1);
    RefreshStatusLine();
}

void CMainDlg::RestoreFromTray() {
    if (!m_bHidden) {
        // Shown yet perhaps minimised by the window manager or under other windows.
        BringToFront();
        return;
    }
    m_s.sound.Play("start.wav");
    m_s.tray.AnimateFromTray();
    BringToFront();
    m_s.tray.EnableMenu(0);
    m_bHidden = 0;
}

// Clears just the minimised bit, so other window states survive. The window is shown before it is
// raised and activated, because a hidden window cannot take the focus.
void CMainDlg::BringToFront() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void CMainDlg::OnWindowMessage(WindowMessage message) {
    switch (message) {
        case WindowMessage::WM_SYSLOG_ARRIVED:
            // The engine handles the arrival first, so that the status line is built from its new
            // state.
            m_engine.OnSyslogArrived();
            RefreshStatusLine();
            return;
        case WindowMessage::WM_HIDE_TO_TRAY:
            HideToTray();
            return;
        case WindowMessage::WM_SHOW_MAIN:
            // Shown and restored; m_bHidden and the tray menu stay as they are.
            BringToFront();
            return;
    }
}

// Returns false for null, which tells the caller to create the window. The QPointers passed in
// become null when their window is deleted, so a closed box is never raised.
bool CMainDlg::RaiseIfOpen(QWidget* box) {
    if (box == nullptr) return false;
    box->show();
    box->raise();
    box->activateWindow();
    return true;
}

// The click goes to the notice composer and leaves this window alone; kCmdAlert is the command
// that brings the window back.
void CMainDlg::OnTrayClick() {
    m_engine.m_composer.RecallOnTrayClick();
}

// Takes the command ids of the tray menu and the Exit button; an unknown id does nothing.
void CMainDlg::OnCommand(int id) {
    switch (id) {
        case kCmdAbout: {
            if (RaiseIfOpen(m_about)) return;
            auto* about = new CAboutDlg(m_s.language, this);
            about->setAttribute(Qt::WA_DeleteOnClose);
            // Tied to finished, so the sound plays when the box closes, not when it opens.
            connect(about, &QDialog::finished, this, [this] { m_s.sound.Play("menu-command.wav"); });
            m_about = about;
            about->show();
            return;
        }
        case kCmdAlert:
            RestoreFromTray();
            return;
        case kCmdHistory: {
            // The archive window when the archive is kept, a window of its own that stays
            // while alerts come; it is read again each time it is asked for.
            if (m_engine.m_archive && m_engine.m_archive->Opened()) {
                // Made once and kept. m_archiveWindow is a plain pointer, not a QPointer, so this
                // window must not be set to delete itself on close: the pointer would dangle.
                if (!m_archiveWindow) m_archiveWindow = new ArchiveWindow(m_s.language, m_s.archivePath, this);
                m_archiveWindow->Refresh();
                RaiseIfOpen(m_archiveWindow);
                return;
            }
            // Owned by this window but not modal; it reads the accepted alerts, so those that
            // arrive while it is open show at its next refresh.
            if (RaiseIfOpen(m_history)) return;
            auto* history = new CHistoryDlg(m_s.language, m_engine.m_historyLog, this);
            history->setAttribute(Qt::WA_DeleteOnClose);
            m_history = history;
            history->show();
            return;
        }
        case kCmdExit:
            // Emits the signal instead of closing the window, since closeEvent would turn a close
            // into a hide.
            emit ended(0);
            return;
        default:
            return;
    }
}

// Takes effect at the click, without OK; the chosen minutes wait for ApplySettings.
void CMainDlg::OnTimeCheckClicked() {
    m_settings.m_timeCheck.m_bTimeCheck = m_timeCheckBox->isChecked() ? 1 : 0;
    m_timeCheckList->setEnabled(m_settings.m_timeCheck.m_bTimeCheck != 0);
}

void CMainDlg::closeEvent(QCloseEvent* event) {
    // Without ignore() Qt would go on to close the window; hiding is left to HideToTray, which may
    // also minimise or wait.
    event->ignore();
    HideToTray();
}

// Gets the keys that the focused control did not use. Enter is swallowed here, and other keys
// except Escape go on to Qt.
void CMainDlg::keyPressEvent(QKeyEvent* event) {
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
