// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "alertcommand/AlertCommands.h"
#include "alertcommand/CommandPlanning.h"
#include "alertcommand/ExecSplit.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeEventLoop.h"
#include "notify/Notice.h"

namespace torvane {
namespace {

using Words = std::vector<std::string>;

// Each row gives a line and the whole result expected of it: the words, the problem and the
// character at fault. Inside double quotes a backslash is accepted before a quote, a dollar sign,
// a backtick or another backslash; before n it is a BadEscape. Unquoted shell characters are
// refused, but the same characters inside quotes are plain text, so "a|b;c&d>e" stays one word.
TEST(ExecSplit, SplitsAsAnExecLineAndRefusesWhatAShellWouldAct) {
    struct Case {
        const char* line;
        Words words;
        SplitProblem problem;
        // Set for Unquoted and BadEscape, where one character can be blamed; 0 for None, Empty and
        // OpenQuote.
        char offending;
    } cases[] = {
        {"/usr/bin/mail -s Alert root", {"/usr/bin/mail", "-s", "Alert", "root"}, SplitProblem::None, 0},
        {"  prog\t a  ", {"prog", "a"}, SplitProblem::None, 0},
        {R"(prog "two words" "" x)", {"prog", "two words", "", "x"}, SplitProblem::None, 0},
        {R"(prog "a\"b" "\$HOME" "\`x\`" "c\\d")", {"prog", "a\"b", "$HOME", "`x`", "c\\d"}, SplitProblem::None, 0},
        {R"(prog "a|b;c&d>e" pre"mid"post)", {"prog", "a|b;c&d>e", "premidpost"}, SplitProblem::None, 0},
        // No field codes: a percent sign is a character.
        {"prog %f %%", {"prog", "%f", "%%"}, SplitProblem::None, 0},
        {"", {}, SplitProblem::Empty, 0},
        {" \t ", {}, SplitProblem::Empty, 0},
        {R"(prog "open)", {}, SplitProblem::OpenQuote, 0},
        {R"(prog "ends in \)", {}, SplitProblem::OpenQuote, 0},
        {R"(prog "\n")", {}, SplitProblem::BadEscape, 'n'},
        {"prog | mail", {}, SplitProblem::Unquoted, '|'},
        {"prog; rm x", {}, SplitProblem::Unquoted, ';'},
        {"prog $(touch X)", {}, SplitProblem::Unquoted, '$'},
        {"prog `id`", {}, SplitProblem::Unquoted, '`'},
        {"sh -c 'echo'", {}, SplitProblem::Unquoted, '\''},
        {"prog > out", {}, SplitProblem::Unquoted, '>'},
        {"prog a\\ b", {}, SplitProblem::Unquoted, '\\'},
        {"~/bin/prog", {}, SplitProblem::Unquoted, '~'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ExecWords split = SplitExec(c.line);
        EXPECT_EQ(split.problem, c.problem);
        // Refused rows expect no words at all, even where "prog" was read before the fault, so a
        // caller can't run half a line by mistake.
        EXPECT_EQ(split.words, c.words);
        EXPECT_EQ(split.offending, c.offending);
    }
}

TEST(CommandKinds, NamesOfTheKindTableApartByCommas) {
    std::vector<std::string> unknown;
    // Blanks around a name are dropped and the empty piece between two commas is passed over
    // without a report. Names match by exact case, so "Attack" lands in the unknown list although
    // "attack" was accepted just before.
    const CommandKinds kinds = ParseCommandKinds(" attack , unblock,,Attack,bogus", &unknown);
    EXPECT_TRUE(kinds.Has(AlertKind::Attack));
    EXPECT_TRUE(kinds.Has(AlertKind::Unblock));
    EXPECT_FALSE(kinds.Has(AlertKind::Virus));
    EXPECT_FALSE(kinds.Has(AlertKind::Message));
    EXPECT_EQ(unknown, (Words{"Attack", "bogus"}));
    const CommandKinds defaults = ParseCommandKinds(kDefaultCommandKinds);
    // Walking the table rather than a list written here means that a kind added to it must also be
    // in the defaults, or this fails. Unblock is the one kind left out.
    for (const AlertKindInfo& info : kAlertKindTable)
        EXPECT_EQ(defaults.Has(info.kind), info.kind != AlertKind::Unblock) << info.name;
}

// Of the fifteen inherited entries four survive. Names that speak of tokens, passwords, secrets,
// keys or credentials go, in lower case too, as do systemd's variables for the service itself,
// which a child must not act on. Entries without a name or an equals sign go as well. An inherited
// TORVANE_NAME is dropped so that the alert's own value is the only one.
TEST(CommandEnvironment, KeepsTheProgramsButNothingSecretAndAddsTheAlert) {
    const Words inherited = {"PATH=/usr/bin",
                             "HOME=/home/u",
                             "LANG=C.UTF-8",
                             "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus",
                             "GITHUB_TOKEN=t",
                             "my_password=p",
                             "AWS_SECRET_ACCESS_KEY=s",
                             "OPENAI_API_KEY=k",
                             "CREDENTIALS_DIRECTORY=/run/credentials/torvane-alert.service",
                             "NOTIFY_SOCKET=/run/systemd/notify",
                             "LISTEN_FDS=1",
                             "WATCHDOG_USEC=1",
                             "TORVANE_NAME=forged",
                             "NOEQUALS",
                             "=nameless"};
    CommandAlert alert;
    alert.kind = AlertKind::Virus;
    // The length is given because a plain literal would end at the NUL: 4 characters, the NUL and
    // 9 more make 14. An environment entry is a C string, so a NUL left in would cut the name to
    // "Evil"; the expected value has it removed and keeps the shell characters as they are.
    alert.name = std::string("Evil\0Name;$(x)", 14);
    alert.router = "192.0.2.1";
    alert.source = "203.0.113.5:4444";
    alert.destination = "192.168.1.10:445";
    alert.time = "2026-12-15T14:48:35+01:00";
    const Words expected = {"PATH=/usr/bin",
                            "HOME=/home/u",
                            "LANG=C.UTF-8",
                            "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus",
                            "TORVANE_KIND=virus",
                            "TORVANE_NAME=EvilName;$(x)",
                            "TORVANE_ROUTER=192.0.2.1",
                            "TORVANE_SOURCE=203.0.113.5:4444",
                            "TORVANE_DESTINATION=192.168.1.10:445",
                            "TORVANE_TIME=2026-12-15T14:48:35+01:00"};
    // The comparison includes order: what was inherited comes first, in its own order, then the
    // alert's six variables.
    EXPECT_EQ(CommandEnvironment(inherited, alert), expected);
}

// An unblock line carries no notice here, so the alert has to be made from the line alone: the
// sender becomes the router, and fields with no value are written as empty strings or 0 rather
// than left out. The kind reads "message" while alert_kind tells that it was an unblock.
TEST(CommandInput, IsTheNoticesJsonWithTheKindAndTheArchiveId) {
    LanguageTable language(Language::English);
    LineOutcome outcome;
    outcome.fate = LineFate::Shown;
    outcome.line.kind = LineKind::Unblock;
    outcome.line.sender = "192.0.2.1";
    const auto unblock = CommandAlertOf(outcome, language, "T");
    ASSERT_TRUE(unblock);
    // Archive id 0 stands for no row and is written as null; a real id such as 42 is written as a
    // number. The object is one line that ends in a newline.
    EXPECT_EQ(CommandInput(*unblock, 0),
              "{\"time\":\"T\",\"kind\":\"message\",\"title\":\"unblock\",\"text\":\"\",\"router\":\"192.0.2.1\","
              "\"source\":\"\",\"destination\":\"\",\"name\":\"\",\"action\":\"\",\"severity\":\"\",\"count\":0,"
              "\"alert_kind\":\"unblock\",\"id\":null}\n");
    EXPECT_NE(CommandInput(*unblock, 42).find(",\"id\":42}\n"), std::string::npos);
    // Lines that showed nothing run nothing.
    for (const LineFate fate : {LineFate::Repeat, LineFate::Withheld, LineFate::DuringBlock, LineFate::Rejected}) {
        outcome.fate = fate;
        EXPECT_FALSE(CommandAlertOf(outcome, language, "T")) << static_cast<int>(fate);
    }
}

// Children that start when the test says and end when it says.
struct HeldChildren : IChildProcesses {
    struct Started {
        ChildRequest request;
        std::function<void(ChildResult)> done;
    };
    // In order of start. End leaves its entry in place, so an index keeps meaning the same child,
    // and the size counts starts, not children still running.
    std::vector<Started> started;
    void Start(ChildRequest request, std::function<void(ChildResult)> done) override {
        started.push_back({std::move(request), std::move(done)});
    }
    // The meaning of code follows end: an exit status for Exited, an errno value for NotStarted, a
    // signal number for Signalled. An index that was never started throws from at().
    void End(std::size_t i, ChildResult::End end, int code, std::string errors = {}) {
        ChildResult result;
        result.end = end;
        result.code = code;
        result.errors = std::move(errors);
        // Moved out before the call because done may start the next waiting command, which calls
        // Start and grows the vector. A callback run in place could be moved away while it runs.
        // It also means that a child can be ended only once.
        auto done = std::move(started.at(i).done);
        done(result);
    }
};

struct CommandsFixture : ::testing::Test {
    test::FakeClock clock;
    test::FakeEventLoop loop{clock};
    LanguageTable language{Language::English};
    HeldChildren children;
    Words warnings;
    // Declared after everything it refers to, so it is built last and destroyed first. Moving it
    // up would hand it members that are not built yet.
    AlertCommands commands{{language,
                            clock,
                            loop,
                            children,
                            [this](const std::string& text) { warnings.push_back(text); },
                            {"PATH=/bin"}}};

    void SetUp() override {
        CommandPlan plan;
        plan.argv = {"/bin/record", "fixed"};
        plan.seconds = 7;
        commands.SetPlan(plan);
    }
    // Builds the outcome of a shown alert, with the same alert in the line and in the notice.
    // Category "ATK" counts as an attack and "BLK" as a block when a plan selects by kind.
    static LineOutcome Alert(const std::string& name, const char* category = "ATK") {
        LineOutcome outcome;
        outcome.fate = LineFate::Shown;
        outcome.line.alert.category = category;
        outcome.line.alert.name = name;
        Notice notice;
        notice.kind = NoticeKind::Alert;
        notice.alert = outcome.line.alert;
        outcome.notice = std::make_shared<const Notice>(notice);
        return outcome;
    }
};

TEST_F(CommandsFixture, RunsAtMostFourAtOnceQueuesTheRestAndDropsBeyondTheQueue) {
    // Fills every running place and every waiting place, then offers three more, which are the
    // three dropped.
    const std::size_t offered = AlertCommands::kMostAtOnce + AlertCommands::kMostWaiting + 3;
    for (std::size_t i = 0; i < offered; ++i)
        commands.Take(Alert("A" + std::to_string(i)));
    ASSERT_EQ(children.started.size(), AlertCommands::kMostAtOnce);
    EXPECT_EQ(commands.Counts().dropped, 3u);
    const ChildRequest& first = children.started.front().request;
    EXPECT_EQ(first.argv, (Words{"/bin/record", "fixed"}));
    EXPECT_EQ(first.seconds, 7);
    EXPECT_NE(std::find(first.environment.begin(), first.environment.end(), "TORVANE_NAME=A0"),
              first.environment.end());
    EXPECT_NE(first.input.find("\"name\":\"A0\""), std::string::npos);
    // An end lets the next waiting one start, in order.
    children.End(0, ChildResult::End::Exited, 0);
    // A0 to A3 are running, so A4 is the oldest one waiting and takes the place that A0 left.
    ASSERT_EQ(children.started.size(), AlertCommands::kMostAtOnce + 1);
    EXPECT_NE(children.started.back().request.input.find("\"name\":\"A4\""), std::string::npos);
    // Warnings are read only after the loop has dispatched what waits on it. Three drops give one
    // warning.
    loop.DispatchWaiting();
    ASSERT_EQ(warnings.size(), 1u);  // the overflow, once
    EXPECT_NE(warnings[0].find("64"), std::string::npos);
    // Five commands have started but commands_run is 1: a run is counted when it ends, not when it
    // starts.
    EXPECT_EQ(commands.StatusText(), "commands_run: 1\ncommands_failed: 0\ncommands_dropped: 3\n");
}

TEST_F(CommandsFixture, SaysEachKindOfFailureOnceWithItsFirstLineOfError) {
    // Six alerts with four places: children 4 and 5 exist only once children 0 and 1 have ended,
    // so the order of the ends below matters.
    for (int i = 0; i < 6; ++i)
        commands.Take(Alert("A"));
    // The output starts with an empty line, and the warning quotes the first line that holds text.
    // Child 1 fails with the same exit status, so it adds to the failed count but gives no second
    // warning.
    children.End(0, ChildResult::End::Exited, 3, "\nmail: no such user\nmore");
    children.End(1, ChildResult::End::Exited, 3, "mail: no such user");
    children.End(2, ChildResult::End::TimedOut, 0);
    children.End(3, ChildResult::End::Exited, 0);
    children.End(4, ChildResult::End::NotStarted, ENOENT);
    children.End(5, ChildResult::End::Signalled, 9);
    loop.DispatchWaiting();
    EXPECT_EQ(warnings,
              (Words{
                  "The alert command /bin/record failed: exit status 3. Each kind of failure is said once. "
                  "It said: mail: no such user",
                  "The alert command /bin/record failed: stopped after 7 seconds without an end. Each kind "
                  "of failure is said once.",
                  "The alert command /bin/record failed: could not be started: No such file or directory. "
                  "Each kind of failure is said once.",
                  "The alert command /bin/record failed: ended by signal 9. Each kind of failure is said once.",
              }));
    const CommandCounts counts = commands.Counts();
    // A command that could not be started counts as run and as failed. Only child 3, which exited
    // with 0, is not a failure, hence 6 and 5 with four warnings.
    EXPECT_EQ(counts.run, 6u);
    EXPECT_EQ(counts.failed, 5u);
}

TEST_F(CommandsFixture, FollowsTheKindsAndWaitsForTheArchiveRowsId) {
    CommandPlan plan;
    plan.argv = {"/bin/record"};
    plan.kinds = ParseCommandKinds("block");
    commands.SetPlan(plan);
    std::uint64_t tag = 0;
    // The callback gives the tag of the archive row that belongs to the alert being taken, here 1,
    // 2, 3 and so on. KnowArchiveIds later pairs such tags with row ids, and that releases the
    // command.
    commands.WaitForArchive([&tag] { return ++tag; });
    commands.Take(Alert("attack"));
    commands.Take(Alert("blocked", "BLK"));
    commands.Take(Alert("blocked again", "BLK"));
    EXPECT_TRUE(children.started.empty());
    // The attack took tag 1 but ran nothing; the blocks wait for rows 2 and 3.
    commands.KnowArchiveIds({{3, 0}, {9, 5}});
    ASSERT_EQ(children.started.size(), 1u);
    EXPECT_NE(children.started[0].request.input.find("\"name\":\"blocked again\""), std::string::npos);
    EXPECT_NE(children.started[0].request.input.find("\"id\":null}"), std::string::npos);
    commands.KnowArchiveIds({{2, 17}});
    ASSERT_EQ(children.started.size(), 2u);
    EXPECT_NE(children.started[1].request.input.find("\"id\":17}"), std::string::npos);
    // No command: nothing is taken, and what waited is forgotten.
    commands.Take(Alert("waits for its id", "BLK"));
    // A plan without argv means no command. Tag 4 was waiting at this point, and it is answered
    // both while there is no command and again after the plan is back; the count staying at 2
    // shows that it was forgotten, not just held.
    commands.SetPlan({});
    commands.Take(Alert("blocked", "BLK"));
    commands.KnowArchiveIds({{4, 1}, {5, 1}});
    commands.SetPlan(plan);
    commands.KnowArchiveIds({{4, 1}});
    EXPECT_EQ(children.started.size(), 2u);
}

// Per incident, only an incident's first alert runs the command; per alert, each one does.
TEST_F(CommandsFixture, PerIncidentRunsForTheFirstAlertOfEachIncident) {
    const auto inIncident = [](const std::string& name, std::uint64_t id, int count) {
        LineOutcome outcome = Alert(name);
        // The notice is shared as const, so the incident is put into a copy, which then replaces
        // it.
        Notice notice = *outcome.notice;
        NoticeIncident incident;
        incident.id = id;
        incident.count = count;
        notice.incident = incident;
        outcome.notice = std::make_shared<const Notice>(notice);
        return outcome;
    };
    struct Case {
        bool perIncident;
        // Of the five alerts, per incident runs three: the first Slammer, the first Nimda and the
        // one that belongs to no incident. The Slammer alerts with counts 2 and 3 are passed over.
        std::size_t runs;
    } cases[] = {{false, 5}, {true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perIncident);
        // Both rounds use the same commands object. All children of the round before have ended,
        // so the list can be emptied and its indexes start at 0 again.
        children.started.clear();
        CommandPlan plan;
        plan.argv = {"/bin/record"};
        plan.perIncident = c.perIncident;
        commands.SetPlan(plan);
        // Each run ends before the next alert, so the limit of runs at once plays no part.
        for (const LineOutcome& outcome : {inIncident("Slammer", 1, 1), inIncident("Slammer", 1, 2),
                                           inIncident("Slammer", 1, 3), inIncident("Nimda", 2, 1), Alert("alone")}) {
            // The size before Take is the index that a new child gets, if one starts; a skipped
            // alert leaves the size as it was and there is nothing to end.
            const std::size_t before = children.started.size();
            commands.Take(outcome);
            if (children.started.size() > before) children.End(before, ChildResult::End::Exited, 0);
        }
        EXPECT_EQ(children.started.size(), c.runs);
    }
}

// The questions about files are answered by stubs, so each row sets one reason for refusal without
// touching the disk. An empty command is no refusal even when the settings file fails its check,
// since there is nothing to run. Every refusal leaves argv empty, also where the program was
// found.
TEST(CommandPlanning, RefusesWhatOthersMayWriteAndWhatASplitRefuses) {
    LanguageTable language(Language::English);
    struct Case {
        const char* command;
        bool settingsTrusted;
        const char* found;
        bool programTrusted;
        Words argv;
        const char* refusal;  // a piece of it, "" for none
    } cases[] = {
        {"notify \"a b\"", true, "/usr/bin/notify", true, {"/usr/bin/notify", "a b"}, ""},
        {"", false, "", false, {}, ""},
        {"notify", false, "/usr/bin/notify", true, {}, "the settings file can be written by other users"},
        {"notify", true, "", true, {}, "no program notify can be found"},
        {"notify", true, "/home/u/notify", false, {}, "the program /home/u/notify, or a directory above it"},
        {"notify | x", true, "/usr/bin/notify", true, {}, "the character | must be inside double quotes"},
        {"notify \"x", true, "/usr/bin/notify", true, {}, "a double quote is not closed"},
        {"notify \"\\a\"", true, "/usr/bin/notify", true, {}, "not before a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Settings settings;
        settings.alertCommand = c.command;
        settings.alertCommandSeconds = 3;
        settings.alertCommandPerIncident = true;
        const CommandFiles files{[&c] { return c.settingsTrusted; },
                                 [&c](const std::string&) { return std::string(c.found); },
                                 [&c](const std::string&) { return c.programTrusted; }};
        const PlanMade made = MakeCommandPlan(language, settings, files);
        EXPECT_EQ(made.unknownKinds, "");
        EXPECT_EQ(made.plan.argv, c.argv);
        // The time limit and the per-incident choice come through on refused rows too; an empty
        // argv is what marks a plan with nothing to run.
        EXPECT_EQ(made.plan.seconds, 3);
        EXPECT_TRUE(made.plan.perIncident);
        // Rows without a refusal need their own comparison: searching for an empty piece succeeds
        // in any text and would prove nothing.
        if (*c.refusal == '\0')
            EXPECT_EQ(made.refusal, "");
        else
            EXPECT_NE(made.refusal.find(c.refusal), std::string::npos) << made.refusal;
    }
    Settings settings;
    // The last name starts with an escape byte. The message must show it as the visible text \x1b,
    // so that a terminal printing the message doesn't act on it.
    settings.alertCommandKinds = "attack, worm,\x1b[2J";
    const CommandFiles none{[] { return true; }, [](const std::string&) { return std::string(); },
                            [](const std::string&) { return true; }};
    const PlanMade made = MakeCommandPlan(language, settings, none);
    EXPECT_EQ(made.unknownKinds,
              "AlertCommandKinds names kinds that do not exist: worm, \\x1b[2J. They are left out; the kinds are "
              "attack, virus, block, message and unblock.");
    // Unknown names don't spoil the list: the valid one beside them still counts.
    EXPECT_TRUE(made.plan.kinds.Has(AlertKind::Attack));
}

}  // namespace
}  // namespace torvane
