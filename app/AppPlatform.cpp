// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppPlatform.h"

#include "app/AlertApp.h"
#include "app/AlertCommandSetup.h"
#include "platform/posix/XdgPaths.h"

namespace torvane {

namespace {

// Ties the engine, the alert commands and the stored settings to the platform's services.
// BuildEngine creates the engine and the commands and links them to each other, then StartEngine
// starts the intake and reads the first command plan. ReopenIntake repeats the reading while the
// program runs. Warnings from these steps go through the one message box, and the texts of the
// last plan warnings are kept so that an unchanged one is not shown again.
ArchiveRetention StoredRetention(const SettingsStore& settings) {
    const Settings stored = settings.Load();
    ArchiveRetention retention;
    retention.days = stored.archiveDays;
    retention.maxMegabytes = stored.archiveMaxMB;
    return retention;
}

}  // namespace

// The settings store keeps a callback holding this, so the object must stay at its address for as
// long as the store is used.
AppPlatform::AppPlatform(std::string exe, const LanguageTable& table, IMessageBox& box,
                         const SettingsLocation& settingsAt)
    : language(table),
      executable(std::move(exe)),
      messageBox(box),
      settingsFile(files, settingsAt.path, settingsAt.readOnly),
      autostart(files, ConfigHome() + "/autostart/" + kAppId + ".desktop", ConfigHome() + "/autostart/Kivo.desktop"),
      settings(settingsFile, autostart, executable, [this](const char* key) { WarnAboutSettings(key); }) {
}

// The caller owns the returned engine while the commands stay here, and each is reached from the
// other by reference or raw pointer. Neither may be used through those links once the other is
// gone, and a second call replaces the commands the first engine was linked to.
std::unique_ptr<AlertEngine> AppPlatform::BuildEngine(INotifier& notifier, ITrayIcon& tray, ISound& sound,
                                                      INoticeGate* gate, bool awaitsSight) {
    auto engine = std::make_unique<AlertEngine>(EngineServices{.language = language,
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
    commands = std::make_unique<AlertCommands>(
        AlertCommands::Services{.language = language,
                                .clock = clock,
                                .poster = loop,
                                .children = children,
                                .warn =
                                    [this](const std::string& text) {
                                        messageBox.Show(language.GetText("Warn_Title"), text, MessageIcon::Exclamation);
                                    },
                                .environment = ProgramEnvironment()});
    engine->FollowOutcomes(*commands);
    // Each command waits, on no one's loop, for the id its alert's row gets.
    engine->FollowArchiveIds([raw = commands.get()](const ArchiveRowIds& ids) { raw->KnowArchiveIds(ids); });
    // The reverse link: the commands ask the engine for its latest archive tag, so the engine has
    // to be alive whenever they do.
    commands->WaitForArchive([raw = engine.get()] { return raw->LastArchiveTag(); });
    return engine;
}

// The plan is read even when the bind failed, because the command settings do not depend on the
// port. BuildEngine comes first, or ReadCommandPlan finds no commands and does nothing.
SocketError AppPlatform::StartEngine(AlertEngine& engine, int portOverride) {
    const SocketError bind = engine.Start(settings, interfaces, cpu, portOverride);
    ReadCommandPlan();
    return bind;
}

void AppPlatform::ReadCommandPlan() {
    if (!commands) return;
    PlanMade made = MakeCommandPlan(language, settings.Load(), CommandFilesOf(settingsFile.Path()));
    // Each said once while it stays; again when it changes.
    for (const std::string& said : {made.refusal, made.unknownKinds})
        if (!said.empty() && said != m_commandRefusal && said != m_unknownKinds)
            messageBox.Show(language.GetText("Warn_Title"), said, MessageIcon::Exclamation);
    // Stored after the loop, so both texts were compared with those of the previous reading. An
    // empty text is stored too: a refusal that goes away and later returns is shown again.
    m_commandRefusal = made.refusal;
    m_unknownKinds = made.unknownKinds;
    // Set on every reading, refused or not, so an earlier plan does not stay in force after the
    // settings change.
    commands->SetPlan(std::move(made.plan));
}

std::string AppPlatform::StatusText(const AlertEngine& engine) const {
    return engine.StatusText() + (commands ? commands->StatusText() : std::string());
}

}  // namespace torvane

namespace torvane {

// Takes over the socket, port and bind result of the early start, so the bind made there is used
// here.
void AppPlatform::TakeEarlyStart(EarlyStart& early) {
    socket.TakeEarlyBind(early.socket, early.port, early.bind);
    if (early.lowPortsGivenUp) socket.GiveUpLowPorts();
    if (early.secretExposed) WarnAboutSettings("Settings_Secret_Msg");
}

// False means the settings could not be read, and then neither the engine nor the plan is touched.
// A failed bind still returns true: the other settings were taken over, and the user gets a
// warning about the port.
bool AppPlatform::ReopenIntake(AlertEngine& engine, int portOverride) {
    if (settings.Unreadable()) {
        WarnAboutSettings("Settings_Read_Msg");
        return false;
    }
    const SocketError bind = engine.Reload(settings, portOverride);
    ReadCommandPlan();
    // BindFailureKey gives nullptr for a bind without failure, which skips the message.
    if (const char* key = BindFailureKey(bind, WarningPlace::Window))
        language.ShowMessage(messageBox, "Warn_Title", key, "Warn_Title", "");
    return true;
}

void AppPlatform::WarnAboutSettings(const char* key) const {
    messageBox.Show(language.GetText("Warn_Title"), SettingsWarningText(language, key, settingsFile.Path()),
                    MessageIcon::Exclamation);
}

}  // namespace torvane
