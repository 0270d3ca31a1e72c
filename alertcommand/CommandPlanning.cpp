// SPDX-License-Identifier: GPL-3.0-or-later
#include "alertcommand/CommandPlanning.h"

#include "alertcommand/ExecSplit.h"
#include "text/TextCut.h"

namespace torvane {

namespace {

// Filled in two steps: the value goes into the reason, then the reason into the message. Each step
// replaces one "%s", so a value that holds "%s" itself is left as it is, and a reason without a
// place for a value stays whole.
std::string Refusal(const LanguageTable& language, const char* why, const std::string& value) {
    std::string reason = language.GetText(why);
    if (const auto at = reason.find("%s"); at != std::string::npos) reason.replace(at, 2, value);
    std::string text = language.GetText("Cmd_Refused_Msg");
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, reason);
    return text;
}

const char* SplitWhy(SplitProblem problem) {
    switch (problem) {
        case SplitProblem::OpenQuote:
            return "Cmd_Why_OpenQuote";
        case SplitProblem::BadEscape:
            return "Cmd_Why_Escape";
        // Stands for Unquoted: MakeCommandPlan deals with None and Empty before it asks.
        default:
            return "Cmd_Why_Quote";
    }
}

}  // namespace

PlanMade MakeCommandPlan(const LanguageTable& language, const Settings& settings, const CommandFiles& files) {
    PlanMade made;
    std::vector<std::string> unknown;
    // Read before the command is looked at, so unknown names are reported even when no command is
    // set or it is refused.
    made.plan.kinds = ParseCommandKinds(settings.alertCommandKinds, &unknown);
    if (!unknown.empty()) {
        std::string names;
        for (const std::string& name : unknown)
            names += (names.empty() ? "" : ", ") + QuotableText(name);
        made.unknownKinds = language.GetText("Cmd_Unknown_Kinds");
        if (const auto at = made.unknownKinds.find("%s"); at != std::string::npos)
            made.unknownKinds.replace(at, 2, names);
    }
    made.plan.seconds = settings.alertCommandSeconds;
    made.plan.perIncident = settings.alertCommandPerIncident;
    ExecWords split = SplitExec(settings.alertCommand);
    // No command set is no refusal: the plan goes back without words and nothing is said.
    if (split.problem == SplitProblem::Empty) return made;
    if (split.problem != SplitProblem::None) {
        made.refusal = Refusal(language, SplitWhy(split.problem), std::string(1, split.offending));
        return made;
    }
    if (!files.settingsTrusted()) {
        made.refusal = Refusal(language, "Cmd_Why_Settings", "");
        return made;
    }
    // Looked up only after the settings file has passed, since the name comes from that file.
    const std::string program = files.findProgram(split.words.front());
    if (program.empty()) {
        made.refusal = Refusal(language, "Cmd_Why_Missing", split.words.front());
        return made;
    }
    if (!files.programTrusted(program)) {
        made.refusal = Refusal(language, "Cmd_Why_Program", program);
        return made;
    }
    // The path that was checked replaces the name, so the file that runs is not searched for in
    // PATH a second time.
    split.words.front() = program;
    // The words are filled in only here; each return above leaves them empty, which is how a plan
    // says that nothing runs.
    made.plan.argv = std::move(split.words);
    return made;
}

}  // namespace torvane
