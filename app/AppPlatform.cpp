// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppPlatform.h"

#include "app/CAlertApp.h"
#include "platform/posix/XdgPaths.h"

namespace torvane {

namespace {

ArchiveRetention StoredRetention(const SettingsStore& settings) {
    ArchiveRetention retention;
    settings.LoadArchiveLimits(retention.days, retention.maxMegabytes);
    return retention;
}

}  // namespace

AppPlatform::AppPlatform(std::string exe, const LanguageTable& table, IMessageBox& box)
    : language(table),
      executable(std::move(exe)),
      messageBox(box),
      settingsFile(files, ConfigHome() + "/torvane-alert/settings.ini"),
      autostart(files, ConfigHome() + "/autostart/" + kAppId + ".desktop", ConfigHome() + "/autostart/Kivo.desktop"),
      settings(settingsFile, autostart, executable,
               [&table, &box](const char* key) { table.ShowMessage(box, "Warn_Title", key, "Warn_Title", ""); }) {
    autostart.ReplaceLegacy(executable);
}

std::unique_ptr<AlertEngine> AppPlatform::BuildEngine(INotifier& notifier, ITrayIcon& tray, ISound& sound) {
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
                                                        .archiveRetention = StoredRetention(settings)});
}

SocketError AppPlatform::StartEngine(AlertEngine& engine, int portOverride) {
    return engine.Start(settings, interfaces, cpu, portOverride);
}

}  // namespace torvane
