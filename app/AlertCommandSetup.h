// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "alertcommand/CommandPlanning.h"
#include "app/EarlyStart.h"
#include "platform/ChildProcess.h"
#include "platform/EventLoop.h"

namespace torvane {

// The file system's answers for the command's plan: the settings file at settingsPath, the
// program searched in this process's PATH.
CommandFiles CommandFilesOf(std::string settingsPath);
// This process's environment, "NAME=value" each.
std::vector<std::string> ProgramEnvironment();

// The sample alert's run of the plan; plan has its words.
ChildRequest SampleRequest(const LanguageTable& language, const CommandPlan& plan);
// What a test run said and how it ended, for people: its output and error as they came, then
// one line with its end.
std::string TestReport(const LanguageTable& language, const CommandPlan& plan, const ChildResult& result);

// What a test from a window runs with; all outlive the run.
struct TestServices {
    const LanguageTable& language;
    IChildProcesses& children;
    ICallPoster& loop;
};
// The Advanced box's Test: settings' AlertCommand, checked as a stored one is (the file at
// settingsPath), run once with the sample alert through children; done gets the report, or
// why it was not run, on loop.
void TestCommandLine(TestServices services, const Settings& settings, const std::string& settingsPath,
                     std::function<void(const std::string&)> done);

// `torvane-alert test-action`: runs the stored command once with the sample alert; prints its
// output to out, its errors to err, then how it ended. 0 when it exited with status 0, else 1.
int RunTestAction(const LanguageTable& language, const SettingsLocation& settingsAt, std::ostream& out,
                  std::ostream& err);

}  // namespace torvane
