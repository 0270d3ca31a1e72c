#include "CAlertApp.h"

#include <QApplication>
#include <cstdlib>
#include <iostream>

#include "CMainDlg.h"
#include "CSystemTray.h"
#include "SingleInstance.h"
#include "platform/posix/CanberraSound.h"
#include "platform/posix/Files.h"
#include "platform/posix/PosixHostInfo.h"
#include "platform/posix/SystemClock.h"
#include "platform/posix/XdgPaths.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/QtUdpSocket.h"

namespace torvane {

namespace {

constexpr char kLockName[] = "TorvaneAlert";
constexpr char kMeetingName[] = "ZeravPro Alert Notice Setting";

// Until notices pop up, accepted alerts are reported on standard output.
class PrintedNotices : public INoticeSink {
public:
    void ComposeNotice(AlertRecord a, int showFlag) override {
        std::cout << "alert " << a.category << " " << a.direction << " " << a.name << " " << a.action << " "
                  << a.severity << " show=" << showFlag << std::endl;
    }
    void ShowNotice(const std::string&, const std::string& text, int type) override {
        std::cout << "notice " << type << " " << text << std::endl;
    }
    void EndBlockNotice() override { std::cout << "unblock" << std::endl; }
};

}  // namespace

std::string SoundDirectory() {
    const std::string exeDir = DirectoryOf(ExecutablePath());
    const std::string installed = exeDir + "/../share/torvane-alert/sounds";
    if (FileExists(installed)) return installed;
    return exeDir + "/sounds";
}

CAlertApp::CAlertApp()
    : m_language(ResourceForLanguage(
          UserDefaultLanguageId(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")))) {
}

int CAlertApp::Run(int argc, char** argv) {
    if (CommandLineAsksToShow(argc, argv)) m_bHideAtStart = 0;
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(RuntimeDir(), kLockName, kMeetingName);
    if (!instance.TryLock()) {
        if (!m_bHideAtStart) instance.SendShow(5000);
        return 0;
    }

    const std::string exe = ExecutablePath();
    const SettingsFile settingsFile(ConfigHome() + "/torvane-alert/settings.ini");
    const AutostartEntry autostart(ConfigHome() + "/autostart/Kivo.desktop");
    const RegistrySettings settings(settingsFile, autostart, exe);
    RouterValues router;
    settings.LoadRouterValues(router);

    SystemClock clock;
    QtUdpSocket socket;
    QtMessagePump pump;
    PosixNetworkInterfaces interfaces;
    PosixCpuId cpu;
    ProcUdpTable udpTable;
    CanberraSound sound(SoundDirectory());
    QtMessageBox messageBox(m_language.GetResourceId());
    PosixSystemVersion system;
    PosixProcessRunner runner;
    FirewallRule firewall(runner, exe);
    PrintedNotices notices;
    CSystemTray tray(m_language.GetResourceId(), {[](int command) {
                                                      if (g_pMainDlg != nullptr) g_pMainDlg->OnCommand(command);
                                                  },
                                                  nullptr});

    CMainDlg dlg({m_language, socket, clock, pump, settings, router, interfaces, cpu, udpTable, sound, messageBox, tray,
                  system, firewall, notices, [](int code) { std::exit(code); }},
                 m_bHideAtStart);
    g_pMainDlg = &dlg;
    QObject::connect(&dlg, &CMainDlg::ended, &app, [](int code) { QCoreApplication::exit(code); });
    instance.Listen([&dlg] { dlg.OnWindowMessage(WindowMessage::WM_SHOW_MAIN); });

    dlg.OnInitDialog();
    dlg.show();
    return QApplication::exec();
}

}  // namespace torvane
