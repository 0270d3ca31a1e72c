// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AlertCommandSetup.h"

#include <cstdlib>
#include <unistd.h>

#include "platform/posix/Files.h"
#include "platform/posix/PosixChildProcesses.h"
#include "platform/posix/PosixFileStore.h"
#include "platform/posix/ProgramTrust.h"
#include "platform/posix/SystemClock.h"

// Prepares the user's alert command and runs it once with a made-up sample alert. A plan comes
// from MakeCommandPlan with the file checks of CommandFilesOf, and SampleRequest turns it into a
// child process request. The window's test gets its result through a callback, while the
// command-line test waits for the child and answers with an exit status.
extern char** environ;

namespace torvane {

// The lambda owns the moved path, so the returned checks stay usable after the caller's string is
// gone.
CommandFiles CommandFilesOf(std::string settingsPath) {
    // A file not made yet is made by the program, mode 0600.
    return {.settingsTrusted = [path = std::move(settingsPath)] { return !FileExists(path) || TrustedFile(path); },
            .findProgram =
                [](const std::string& name) {
                    // Only an unset PATH takes the fallback list; a PATH set to nothing is passed
                    // on as it is.
                    const char* search = std::getenv("PATH");
                    return FindProgram(name, search != nullptr ? search : "/usr/local/bin:/usr/bin:/bin");
                },
            .programTrusted = [](const std::string& path) { return TrustedFile(path); }};
}

std::vector<std::string> ProgramEnvironment() {
    std::vector<std::string> env;
    // environ ends with a null entry, and is itself null after clearenv(), hence both tests.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        env.emplace_back(*entry);
    return env;
}

ChildRequest SampleRequest(const LanguageTable& language, const CommandPlan& plan) {
    SystemClock clock;
    const CommandAlert sample =
        SampleCommandAlert(language, LocalTimeText(clock, clock.NowUnix(), TimeTextStyle::Iso8601));
    return {plan.argv, CommandEnvironment(ProgramEnvironment(), sample), CommandInput(sample, 0), plan.seconds};
}

// A newline goes in only where a non-empty part lacks one: output "ok" and errors "bad" give "ok",
// "bad" and the end line, while a silent command gives the end line alone.
std::string TestReport(const LanguageTable& language, const CommandPlan& plan, const ChildResult& result) {
    std::string text = result.output;
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += result.errors;
    if (!text.empty() && text.back() != '\n') text += '\n';
    std::string end = language.GetText("Cmd_Test_Result");
    if (const auto at = end.find("%s"); at != std::string::npos)
        end.replace(at, 2, CommandEndText(language, plan.seconds, result));
    return text + end;
}

// On a refusal done runs before this returns; otherwise it runs later from the loop, so callers
// must cope with both.
void TestCommandLine(TestServices s, const Settings& settings, const std::string& settingsPath,
                     std::function<void(const std::string&)> done) {
    const PlanMade made = MakeCommandPlan(s.language, settings, CommandFilesOf(settingsPath));
    if (!made.refusal.empty() || made.plan.argv.empty())
        return done(made.refusal.empty() ? s.language.GetText("Cmd_None") : made.refusal);
    // Its end comes on the children's thread and goes back to the event loop.
    s.children.Start(SampleRequest(s.language, made.plan),
                     [s, plan = made.plan, done = std::move(done)](const ChildResult& result) {
                         s.loop.PostCall([s, plan, done, result] { done(TestReport(s.language, plan, result)); });
                     });
}

int RunTestAction(const LanguageTable& language, const SettingsLocation& settingsAt, std::ostream& out,
                  std::ostream& err) {
    PosixFileStore files;
    // Opened read-only whatever settingsAt says, since a test has nothing to store.
    const SettingsFile file(files, settingsAt.path, true);
    SettingValues values;
    if (file.Read(values) == SettingsFile::State::Unreadable) {
        err << "torvane-alert: the settings file " << settingsAt.path << " cannot be read" << std::endl;
        return 1;
    }
    const PlanMade made = MakeCommandPlan(language, ReadSettings(values), CommandFilesOf(settingsAt.path));
    if (!made.refusal.empty() || made.plan.argv.empty()) {
        err << "torvane-alert: "
            << (made.refusal.empty() ? "no AlertCommand is set in " + settingsAt.path : made.refusal) << std::endl;
        return 1;
    }
    PosixChildProcesses children;
    const ChildResult result = RunAndWait(children, SampleRequest(language, made.plan));
    // Unlike in TestReport, the two streams stay apart, so the command's output can be redirected
    // without its errors.
    out << result.output;
    if (!result.output.empty() && result.output.back() != '\n') out << '\n';
    err << result.errors;
    if (!result.errors.empty() && result.errors.back() != '\n') err << '\n';
    std::string end = language.GetText("Cmd_Test_Result");
    if (const auto at = end.find("%s"); at != std::string::npos)
        end.replace(at, 2, CommandEndText(language, made.plan.seconds, result));
    out << end << std::endl;
    // The end line is printed for a failed command too; only the status tells scripts the
    // difference.
    return result.Succeeded() ? 0 : 1;
}

}  // namespace torvane
