// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ui/SettingsWindow.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "router/RouterPin.h"
#include "firewall/ui/FirewallPanel.h"
#include "firewall/PortCheck.h"
#include "settings/PanelTextRules.h"

namespace torvane {

namespace {

std::vector<std::string> ItemTexts(const QComboBox* list) {
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i)
        items.push_back(list->itemText(i).toStdString());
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
    auto* layout = new QVBoxLayout(this);
    // The window is as large as its texts ask, and follows them when a line comes or goes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(BuildFields());
    BuildPanel(*layout);
    layout->addLayout(BuildButtons());
    BuildLines(*layout);
    BuildFirewallPanel(*layout);
    m_trayTimer = new QTimer(this);
    m_trayTimer->setSingleShot(true);
    connect(m_trayTimer, &QTimer::timeout, this, [this] { CheckTray(); });
    connect(m_timeCheckBox, &QCheckBox::clicked, this, &SettingsWindow::OnTimeCheckClicked);
    m_drainFollower = m_engine.FollowDrains([this] { RefreshStatusLine(); });
}

QLabel* SettingsWindow::MakeLabel(const char* name) {
    auto* label = new QLabel(this);
    label->setObjectName(name);
    // QLabel guesses rich text; the status line carries text from the network.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QCheckBox* SettingsWindow::MakeCheckBox(const char* name) {
    auto* box = new QCheckBox(this);
    box->setObjectName(name);
    return box;
}

QGridLayout* SettingsWindow::BuildFields() {
    auto list = [this](const char* name) {
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        return box;
    };
    m_portEdit = new QLineEdit(this);
    m_portEdit->setObjectName("portEdit");
    // As wide as the lists under it, not as wide as a line edit asks by default.
    m_portEdit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_intervalList = list("intervalList");
    m_timeCheckBox = MakeCheckBox("timeCheckBox");
    m_timeCheckList = list("timeCheckList");
    // Texts on the left, their fields in one column on the right.
    auto* grid = new QGridLayout;
    grid->setColumnStretch(0, 1);
    // Room for a port's five digits.
    grid->setColumnMinimumWidth(1, m_portEdit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    grid->addWidget(MakeLabel("portLabel"), 0, 0);
    grid->addWidget(m_portEdit, 0, 1);
    grid->addWidget(MakeLabel("intervalLabel"), 1, 0);
    grid->addWidget(m_intervalList, 1, 1);
    grid->addWidget(m_timeCheckBox, 2, 0, 1, 2);
    grid->addWidget(MakeLabel("timeCheckLabel"), 3, 0);
    grid->addWidget(m_timeCheckList, 3, 1);
    return grid;
}

void SettingsWindow::BuildPanel(QVBoxLayout& layout) {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout.addWidget(line);
    m_runBox = MakeCheckBox("runAtStartupBox");
    m_blockBox = MakeCheckBox("blockBox");
    m_alertBox = MakeCheckBox("alertBox");
    m_soundBox = MakeCheckBox("soundBox");
    for (QCheckBox* box : {m_runBox, m_blockBox, m_alertBox, m_soundBox})
        layout.addWidget(box);
}

void SettingsWindow::BuildLines(QVBoxLayout& layout) {
    // Wrapped to the window's width: a long status or router text makes the window taller,
    // never wider.
    auto wrapped = [&](const char* name) {
        QLabel* label = MakeLabel(name);
        label->setWordWrap(true);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout.addWidget(label);
        return label;
    };
    m_statusLabel = wrapped("statusLine");
    // Only without a tray host: the tray menu's Exit is out of reach then.
    m_noTrayLine = wrapped("noTrayLine");
    m_noTrayLine->hide();
    // Only while the built-in router key is in use; the window grows to hold it.
    m_keyLine = wrapped("routerKeyLine");
    m_keyLine->hide();
}

QHBoxLayout* SettingsWindow::BuildButtons() {
    auto button = [&](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        // No button is a default button: Enter must not act.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* advanced = button("advancedButton");
    // Only without a tray host, like the line under it.
    m_exitButton = button("exitButton");
    m_exitButton->hide();
    QPushButton* ok = button("okButton");
    QPushButton* cancel = button("cancelButton");
    auto* row = new QHBoxLayout;
    row->addWidget(advanced);
    row->addStretch(1);
    for (QPushButton* b : {m_exitButton, ok, cancel})
        row->addWidget(b);
    connect(ok, &QPushButton::clicked, this, &SettingsWindow::ApplySettings);
    connect(cancel, &QPushButton::clicked, this, &SettingsWindow::RevertSettings);
    connect(advanced, &QPushButton::clicked, this, &SettingsWindow::advancedRequested);
    connect(m_exitButton, &QPushButton::clicked, this, &SettingsWindow::exitRequested);
    return row;
}

void SettingsWindow::BuildFirewallPanel(QVBoxLayout& layout) {
    if (!m_s.firewall) return;
    // Below everything, shown only while the firewall keeps the port closed.
    m_firewallPanel = new FirewallPanel(*m_s.firewall, m_s.language, this);
    layout.addWidget(m_firewallPanel);
    connect(m_firewallPanel, &FirewallPanel::updated, this, [this] { FitHeight(); });
}

void SettingsWindow::FitHeight() {
    // At once, so that the window's size is right before the event loop turns again.
    layout()->activate();
}

SettingsWindow::~SettingsWindow() {
    m_engine.StopFollowingDrains(m_drainFollower);
}

std::string SettingsWindow::Text(const char* key) const {
    return m_s.language.GetText(key);
}

QString SettingsWindow::QText(const char* key) const {
    return QString::fromStdString(Text(key));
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
    m_statusLabel->setText(QString::fromStdString(line));
    const bool builtInKey = UsesBuiltInKey(m_engine.Router());
    if (builtInKey != m_keyNoticeShown) {
        m_keyNoticeShown = builtInKey;
        m_keyLine->setText(builtInKey ? QText("STA_BuiltInKey") : QString());
        m_keyLine->setVisible(builtInKey);
        FitHeight();
    }
    emit statusShown(line, builtInKey);
}

void SettingsWindow::CheckFirewall() {
    if (m_s.firewall) m_s.firewall->Check(m_engine.Listening().port);
}

void SettingsWindow::Open(SocketError bind) {
    InitSettingsControls();
    m_hidden = false;
    RefreshStatusLine();
    CheckFirewall();
    WarnBindFailure(bind);
    if (m_trayProbe) {
        // A tray host that starts with the session may come a moment after us; one that comes
        // is told (OnTrayHostChanged), so only the end of the wait is a timer.
        m_trayTimer->start(2000);
    }
    show();
    // A port that could not be opened is chosen in this window: it stays shown. The hide
    // waits for the event loop, which by then has told the tray icon its host.
    if (m_hideAtStart && bind == SocketError::None && !m_engine.IntakeClosed())
        QMetaObject::invokeMethod(this, &SettingsWindow::HideToTray, Qt::QueuedConnection);
}

void SettingsWindow::InitSettingsControls() {
    setWindowTitle(QText("Main_Window_Title"));
    findChild<QLabel*>("portLabel")->setText(QText("STR_Port"));
    const Settings& panel = m_engine.Panel();
    m_portEdit->setText(QString::number(panel.port));

    findChild<QLabel*>("intervalLabel")->setText(QText("STR_Interval"));
    const std::string none = Text("OPT_None");
    m_intervalList->clear();
    for (const std::string& item : IntervalItems(none))
        m_intervalList->addItem(QString::fromStdString(item));
    m_intervalList->setCurrentIndex(
        FindStringPrefix(ItemTexts(m_intervalList), IntervalDisplayText(panel.interval, none), 0));

    m_timeCheckBox->setText(QText("ENB_Timechk"));
    findChild<QLabel*>("timeCheckLabel")->setText(QText("STR_Timechk"));
    m_timeCheckList->clear();
    for (const std::string& item : TimeCheckItems())
        m_timeCheckList->addItem(QString::fromStdString(item));
    ShowTimeCheck(panel.timeCheck);

    m_runBox->setText(QText("ENB_Run"));
    m_alertBox->setText(QText("ENB_Aa"));
    m_blockBox->setText(QText("ENB_Access"));
    m_soundBox->setText(QText("ENB_Sound"));
    ShowSwitches();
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
    const long port = ParsePortText(m_portEdit->text().toStdString());
    if (!IsValidPort(port)) {
        Warn("Port_Range_Msg");
        return;
    }

    Settings values = m_engine.Panel();
    values.port = static_cast<int>(port);
    values.alertNotices = m_alertBox->isChecked();
    values.blockNotices = m_blockBox->isChecked();
    values.launchOnStartup = m_runBox->isChecked();
    values.timeCheck.m_enabled = m_timeCheckBox->isChecked();
    const int selected = m_intervalList->currentIndex();
    if (selected == 0) {
        values.interval = 0;
    } else if (selected > 0) {
        values.interval = ParseIntervalItem(m_intervalList->itemText(selected).toStdString());
    }
    // The threshold list is applied too: the user sees and chooses it.
    if (m_timeCheckList->currentIndex() >= 0)
        values.timeCheck.m_minutes = ParseIntervalItem(m_timeCheckList->currentText().toStdString());

    // A port that failed to open is tried again even when the number stays: OK must never
    // hide the window while nothing listens.
    m_engine.SetSoundOn(m_soundBox->isChecked());
    const AlertEngine::PanelApplied applied = m_engine.ApplyPanel(values);
    if (applied.reopened) {
        RefreshStatusLine();
        CheckFirewall();
    }
    // A file that cannot be read refuses the first save, and says so once.
    if (m_s.settings.Store(m_engine.Panel(), {"Port", "Interval"}))
        m_s.settings.Store(m_engine.Panel(), {"TimeCheck", "TimeCheckMinutes"});
    m_s.settings.SetAutostart(values.launchOnStartup);

    if (!IsPortFree()) return;
    // No other process holds the port, yet binding may still have failed (this process
    // holds it elsewhere, or the port is privileged).
    if (applied.bind != SocketError::None) {
        WarnBindFailure(applied.bind);
        return;
    }
    HideToTray();
}

void SettingsWindow::ShowTimeCheck(const TimeCheckSettings& check) {
    // As the engine runs with it, which is as stored.
    m_timeCheckBox->setChecked(check.m_enabled);
    // The item itself: a prefix search would take "10" for 1.
    const std::vector<std::string> minutes = TimeCheckItems();
    const auto shown = std::find(minutes.begin(), minutes.end(), std::to_string(check.m_minutes));
    m_timeCheckList->setCurrentIndex(shown == minutes.end() ? -1 : static_cast<int>(shown - minutes.begin()));
    m_timeCheckList->setEnabled(check.m_enabled);
}

void SettingsWindow::ShowSwitches() {
    const Settings& panel = m_engine.Panel();
    m_runBox->setChecked(panel.launchOnStartup);
    m_alertBox->setChecked(panel.alertNotices);
    m_blockBox->setChecked(panel.blockNotices);
    m_soundBox->setChecked(m_engine.SoundOn());
}

void SettingsWindow::RevertSettings() {
    ShowTimeCheck(m_engine.TimeCheck());
    ShowSwitches();
    m_portEdit->setText(QString::number(m_engine.Panel().port));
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
    // Called when the host changes and once when the wait at start ends: nothing is polled.
    if (TrayAvailable()) {
        m_trayTimer->stop();
        if (m_noTray) SetNoTray(false);
        if (m_hidePending) {
            m_hidePending = false;
            HideToTray();
        }
        return;
    }
    if (m_trayTimer->isActive()) return;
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
        m_hidden = false;
        emit hiddenChanged(false);
    }
}

void SettingsWindow::HideToTray() {
    if (m_noTray) {
        // Nowhere to hide: the taskbar keeps the window within reach.
        showMinimized();
        return;
    }
    if (m_trayTimer->isActive() && !TrayAvailable()) {
        // Still waiting to learn whether a tray host is there.
        m_hidePending = true;
        return;
    }
    hide();
    m_hidden = true;
    emit hiddenChanged(true);
    RefreshStatusLine();
}

void SettingsWindow::RestoreFromTray() {
    if (!m_hidden) {
        // Shown yet perhaps minimised by the window manager or under other windows.
        BringToFront();
        return;
    }
    BringToFront();
    m_hidden = false;
    emit hiddenChanged(false);
}

void SettingsWindow::BringToFront() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void SettingsWindow::OnTimeCheckClicked() {
    // The box acts at once, and is kept at once: a check switched on must hold after a restart.
    m_engine.SetTimeCheck(m_timeCheckBox->isChecked());
    m_timeCheckList->setEnabled(m_timeCheckBox->isChecked());
    m_s.settings.Store(m_engine.Panel(), {"TimeCheck", "TimeCheckMinutes"});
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
