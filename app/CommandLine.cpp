// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QStringList>

#include "decoding/TextCut.h"

namespace torvane {

namespace {
constexpr char kProgram[] = "torvane-alert";
constexpr int kMaxNamesQuoted = 5;

// Qt's text, but an unknown option is the user's word: a few of them, each cut and with
// its control bytes escaped, so that a huge or hostile argument cannot flood the terminal.
std::string UsageErrorText(const QCommandLineParser& parser) {
    QStringList unknown = parser.unknownOptionNames();
    unknown.removeDuplicates();  // "-xxxx" is four unknown x
    if (unknown.isEmpty()) return parser.errorText().toStdString();
    if (unknown.size() == 1) return "Unknown option '" + QuotableText(unknown.front().toStdString()) + "'.";
    std::string names;
    for (int i = 0; i < unknown.size() && i < kMaxNamesQuoted; ++i)
        names += (i > 0 ? ", " : "") + QuotableText(unknown[i].toStdString());
    if (unknown.size() > kMaxNamesQuoted) names += " and " + std::to_string(unknown.size() - kMaxNamesQuoted) + " more";
    return "Unknown options: " + names + ".";
}
}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Tray companion of the security router: receives its syslog alerts on UDP and shows them as "
        "notices.");
    // Our own help and version options: Qt's would add --help-all for options that are not
    // parsed here.
    const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
    const QCommandLineOption version({"v", "version"}, "Show the version and exit.");
    const QCommandLineOption headless("headless",
                                      "Run without window, tray or sound: notices go to standard output as lines, "
                                      "warnings to standard error.");
    const QCommandLineOption port("port", "Listen on UDP <port> (1-65535) for this run only; the stored port stays.",
                                  "port");
    const QCommandLineOption since("since", "history: alerts received at or after <time>.", "time");
    const QCommandLineOption until("until", "history: alerts received before <time>.", "time");
    const QCommandLineOption kind("kind",
                                  "history: only alerts of kind <k> (attack, virus, block, unblock, message); "
                                  "several by commas or repeats.",
                                  "k");
    const QCommandLineOption search("search", "history: only alerts with <text> in any field.", "text");
    const QCommandLineOption format("format",
                                    "How to print: notices with --headless as text (the default) or json; the "
                                    "history command as text, csv or json.",
                                    "format");
    parser.addOptions({help, version, headless, port, since, until, kind, search, format});
    // One word: "show", "status" or "history".
    parser.addPositionalArgument("command",
                                 "show: keep the settings window open; a second start with it shows the running "
                                 "instance's window. status: print how the running instance is doing (listening, "
                                 "counters) as name: value lines; exit status 1 when none runs. history: print the "
                                 "alert archive, oldest first; a <time> is YYYY-MM-DD, YYYY-MM-DD HH:MM[:SS] (local) "
                                 "or a span back from now such as 90m, 24h or 7d.",
                                 "[show | status | history]");

    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    CommandLine result;
    if (!parser.parse(args)) {
        result.action = CommandLine::Action::UsageError;
        result.message = std::string(kProgram) + ": " + UsageErrorText(parser);
        return result;
    }
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Help;
        result.message = parser.helpText().replace("<executable_name>", kProgram).trimmed().toStdString();
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
        result.message = std::string(kProgram) + " " + TORVANE_VERSION;
        return result;
    }
    result.headless = parser.isSet(headless);
    if (parser.isSet(format)) {
        const QString value = parser.value(format);
        if (value != QLatin1String("text") && value != QLatin1String("csv") && value != QLatin1String("json")) {
            result.action = CommandLine::Action::UsageError;
            result.message = std::string(kProgram) + ": --format " + value.toStdString() + ": not text, csv or json";
            return result;
        }
        result.json = value == QLatin1String("json");
    }
    if (parser.isSet(port)) result.portText = parser.value(port).toStdString();
    if (parser.isSet(since)) result.since = parser.value(since).toStdString();
    if (parser.isSet(until)) result.until = parser.value(until).toStdString();
    if (parser.isSet(search)) result.search = parser.value(search).toStdString();
    if (parser.isSet(format)) result.format = parser.value(format).toStdString();
    for (const QString& value : parser.values(kind))
        for (const QString& one : value.split(',', Qt::SkipEmptyParts))
            result.kinds.push_back(one.trimmed().toStdString());
    // The first word that is not a switch ('-' or '/') decides; all others are ignored.
    for (const QString& word : parser.positionalArguments()) {
        if (word.startsWith('-') || word.startsWith('/')) continue;
        result.show = word == QLatin1String("show");
        result.status = word == QLatin1String("status");
        result.history = word == QLatin1String("history");
        break;
    }
    if (result.format == "csv" && !result.history) {
        result.action = CommandLine::Action::UsageError;
        result.message = std::string(kProgram) + ": --format csv: only for the history command";
    }
    return result;
}

}  // namespace torvane
