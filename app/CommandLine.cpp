// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QStringList>

#include "router/AlertKind.h"
#include "text/TextCut.h"

namespace torvane {

namespace {
// Turns argv into a CommandLine that tells the caller what to do, and prints nothing itself.
// ParseCommandLine registers the options through Describe, parses, and then settles on the first
// that applies: a parse error, help, version, or the values gathered by ReadValues. Refusals all
// go through Refused, so the caller gets a usage error with its text ready. Values such as the
// port and the times are passed on as text, to be judged by their users.
constexpr char kProgram[] = "torvane-alert";
constexpr int kMaxNamesQuoted = 5;

// Qt's text, but an unknown option is the user's word: a few of them, each cut and with
// its control bytes escaped, so that a huge or hostile argument cannot flood the terminal.
std::string UsageErrorText(const QCommandLineParser& parser) {
    QStringList unknown = parser.unknownOptionNames();
    unknown.removeDuplicates();  // "-xxxx" is four unknown x
    // Errors other than unknown options, such as a missing value, keep Qt's own wording.
    if (unknown.isEmpty()) return parser.errorText().toStdString();
    if (unknown.size() == 1) return "Unknown option '" + QuotableText(unknown.front().toStdString()) + "'.";
    std::string names;
    for (int i = 0; i < unknown.size() && i < kMaxNamesQuoted; ++i)
        names += (i > 0 ? ", " : "") + QuotableText(unknown[i].toStdString());
    // With seven unknown names, five are listed and " and 2 more" follows; with exactly five
    // nothing is added.
    if (unknown.size() > kMaxNamesQuoted) names += " and " + std::to_string(unknown.size() - kMaxNamesQuoted) + " more";
    return "Unknown options: " + names + ".";
}

// The options we parse. Our own help and version options: Qt's would add --help-all for
// options that are not parsed here.
struct Options {
    // A new option needs a member here, an entry in Describe's addOptions list and a read in
    // ReadValues. One left out of that list is refused as unknown.
    QCommandLineOption help{{"h", "help"}, "Show this help and exit."};
    QCommandLineOption version{{"v", "version"}, "Show the version and exit."};
    QCommandLineOption headless{"headless",
                                "Run without window, tray or sound: notices go to standard output as lines, "
                                "warnings to standard error."};
    // The last argument names the value, and that is what makes the option take one; without it,
    // --port would be a plain switch.
    QCommandLineOption port{"port", "Listen on UDP <port> (1-65535) for this run only; the stored port stays.", "port"};
    QCommandLineOption since{"since", "history: alerts received at or after <time>.", "time"};
    QCommandLineOption until{"until", "history: alerts received before <time>.", "time"};
    QCommandLineOption kind{"kind",
                            QString::fromStdString("history: only alerts of kind <k> (" + KindNameList() +
                                                   "); several by commas or repeats."),
                            "k"};
    QCommandLineOption search{"search", "history: only alerts with <text> in any field.", "text"};
    QCommandLineOption format{"format",
                              "How to print: notices with --headless as text (the default) or json; the "
                              "history command as text, csv or json.",
                              "format"};
};

// The command word is described here for the help text only. Qt does not check positional words;
// ReadValues decides what they mean.
void Describe(QCommandLineParser& parser, const Options& o) {
    parser.setApplicationDescription(
        "Tray companion of the security router: receives its syslog alerts on UDP and shows them as "
        "notices.");
    parser.addOptions({o.help, o.version, o.headless, o.port, o.since, o.until, o.kind, o.search, o.format});
    // One word: "show", "status", "history" or "test-action".
    parser.addPositionalArgument("command",
                                 "show: keep the settings window open; a second start with it shows the running "
                                 "instance's window. status: print how the running instance is doing (listening, "
                                 "counters) as name: value lines; exit status 1 when none runs. history: print the "
                                 "alert archive, oldest first; a <time> is YYYY-MM-DD, YYYY-MM-DD HH:MM[:SS] (local) "
                                 "or a span back from now such as 90m, 24h or 7d. test-action: run the "
                                 "AlertCommand once with a sample alert and print what it said and how it "
                                 "ended; exit status 1 when it failed.",
                                 "[show | status | history | test-action]");
}

// Starts from a fresh CommandLine, so nothing read before the refusal reaches the caller.
CommandLine Refused(const std::string& text) {
    CommandLine result;
    result.action = CommandLine::Action::UsageError;
    result.message = std::string(kProgram) + ": " + text;
    return result;
}

// The options' values and the command word of a parsed command line.
CommandLine ReadValues(const QCommandLineParser& parser, const Options& o) {
    CommandLine result;
    result.headless = parser.isSet(o.headless);
    if (parser.isSet(o.format)) {
        // Of a repeated option, value gives the last one. The comparison is exact, so "JSON" is
        // refused.
        const QString value = parser.value(o.format);
        if (value != QLatin1String("text") && value != QLatin1String("csv") && value != QLatin1String("json"))
            return Refused("--format " + value.toStdString() + ": not text, csv or json");
        result.json = value == QLatin1String("json");
        result.format = value.toStdString();
    }
    // Only options that were given are copied, so the caller can tell a missing port from one
    // given as an empty text. The port's range is checked in CAlertApp::Run.
    if (parser.isSet(o.port)) result.portText = parser.value(o.port).toStdString();
    if (parser.isSet(o.since)) result.since = parser.value(o.since).toStdString();
    if (parser.isSet(o.until)) result.until = parser.value(o.until).toStdString();
    if (parser.isSet(o.search)) result.search = parser.value(o.search).toStdString();
    // "--kind a,b --kind c" gives the three entries a, b and c. The names are not checked here.
    for (const QString& value : parser.values(o.kind))
        for (const QString& one : value.split(',', Qt::SkipEmptyParts))
            result.kinds.push_back(one.trimmed().toStdString());
    // The first word that is not a switch ('-' or '/') decides; all others are ignored.
    for (const QString& word : parser.positionalArguments()) {
        // Words with a leading dash can still turn up here, since everything after "--" is
        // positional.
        if (word.startsWith('-') || word.startsWith('/')) continue;
        // At most one of the four flags is set. The loop ends even at an unknown word, so "foo
        // show" sets none and counts as a plain start.
        result.show = word == QLatin1String("show");
        result.status = word == QLatin1String("status");
        result.history = word == QLatin1String("history");
        result.testAction = word == QLatin1String("test-action");
        break;
    }
    // Has to wait until the command word is known. Only csv is tied to history; text and json pass
    // with any command.
    if (result.format == "csv" && !result.history) return Refused("--format csv: only for the history command");
    return result;
}
}  // namespace

// A parse error wins over --help, and --help over --version. Values are looked at only when
// neither was given, so a bad --format does not get in the way of the help.
CommandLine ParseCommandLine(int argc, char** argv) {
    QCommandLineParser parser;
    const Options options;
    Describe(parser, options);
    QStringList args;
    // The program's name is included because parse expects it as the first entry and skips it.
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    // parse reports a failure to us, whereas Qt's process would print the error and exit by
    // itself.
    if (!parser.parse(args)) return Refused(UsageErrorText(parser));
    CommandLine result;
    if (parser.isSet(options.help)) {
        result.action = CommandLine::Action::Help;
        // Run parses before any application object exists, so Qt cannot know the program's name
        // and leaves this placeholder in the usage line.
        result.message = parser.helpText().replace("<executable_name>", kProgram).trimmed().toStdString();
        return result;
    }
    if (parser.isSet(options.version)) {
        result.action = CommandLine::Action::Version;
        result.message = std::string(kProgram) + " " + TORVANE_VERSION;
        return result;
    }
    return ReadValues(parser, options);
}

}  // namespace torvane
