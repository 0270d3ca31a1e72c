// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppPlatform.h"

#include "app/AlertApp.h"
#include "platform/posix/XdgPaths.h"

namespace torvane {

namespace {

ArchiveRetention StoredRetention(const SettingsStore& settings) {
    const Settings stored = settings.Load();
    ArchiveRetention retention;
    retention.days = stored.archiveDays;
    retention.maxMegabytes = stored.archiveMaxMB;
    return retention;
}

}  // namespace

AppPlatform::AppPlatform(std::string exe, const LanguageTable& table, IMessageBox& box,
                         const SettingsLocation& settingsAt)
    : language(table),
      executable(std::move(exe)),
      messageBox(box),
      settingsFile(files, settingsAt.path, settingsAt.readOnly),
      autostart(files, ConfigHome() + "/autostart/" + kAppId + ".desktop", ConfigHome() + "/autostart/Kivo.desktop"),
      settings(settingsFile, autostart, executable, [this](const char* key) { WarnAboutSettings(key); }) {
}

std::unique_ptr<AlertEngine> AppPlatform::BuildEngine(INotifier& notifier, ITrayIcon& tray, ISound& sound,
                                                      INoticeGate* gate, bool awaitsSight) {
    return std::make_unique<AlertEngine>(EngineServices{.language = language,
                                                        .socket = socket,
                                                        .poster = loop,
                                                        .clock = clock,
                                                        .timers = timers,
                                                        .notifier = notifier,
                                                        .tray = tray,
                                                        .sound = sound,
                                                        .files = files,
                                                        .warnings = messageBox,
                                                        .historyPath = HistoryPath(),
                                                        .archivePath = ArchivePath(),
                                                        .archiveRetention = StoredRetention(settings),
                                                        .noticeGate = gate,
                                                        .awaitsSight = awaitsSight});
}

SocketError AppPlatform::StartEngine(AlertEngine& engine, int portOverride) {
    return engine.Start(settings, interfaces, cpu, portOverride);
}

}  // namespace torvane

namespace torvane {

void AppPlatform::TakeEarlyStart(EarlyStart& early) {
    socket.TakeEarlyBind(early.socket, early.port, early.bind);
    if (early.lowPortsGivenUp) socket.GiveUpLowPorts();
    if (early.secretExposed) WarnAboutSettings("Settings_Secret_Msg");
}

bool AppPlatform::ReopenIntake(AlertEngine& engine, int portOverride) {
    if (settings.Unreadable()) {
        WarnAboutSettings("Settings_Read_Msg");
        return false;
    }
    const SocketError bind = engine.Reload(settings, portOverride);
    if (const char* key = BindFailureKey(bind, WarningPlace::Window))
        language.ShowMessage(messageBox, "Warn_Title", key, "Warn_Title", "");
    return true;
}

void AppPlatform::WarnAboutSettings(const char* key) const {
    messageBox.Show(language.GetText("Warn_Title"), SettingsWarningText(language, key, settingsFile.Path()),
                    MessageIcon::Exclamation);
}

}  // namespace torvane
