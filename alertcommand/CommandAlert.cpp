// SPDX-License-Identifier: GPL-3.0-or-later
#include "alertcommand/CommandAlert.h"

#include <algorithm>

#include "notify/NoticeLine.h"
#include "text/TextCut.h"

namespace torvane {

namespace {

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Text of blanks alone ends here, before npos could enter the arithmetic below.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The kind of a shown line by the archive's table, which the filter names.
std::optional<AlertKind> KindOfLine(const RouterLine& line) {
    if (line.kind == LineKind::Message) return AlertKind::Message;
    if (line.kind == LineKind::Unblock) return AlertKind::Unblock;
    if (line.kind != LineKind::Alert) return std::nullopt;
    // An alert line has no kind of its own: category and direction together give it, and a pair
    // the table does not hold runs no command.
    const AlertKindInfo* info = FindKind(KindOfAlert(line.alert.category, line.alert.direction));
    if (info == nullptr) return std::nullopt;
    return info->kind;
}

std::string OpenJson(NoticeLineFields fields, AlertKind kind) {
    std::string json = NoticeJsonLine(fields);
    // Relies on NoticeJsonLine ending in the brace itself, with no line end after it, and on at
    // least one member before it, as what is added starts with a comma.
    json.pop_back();  // its closing brace: the id follows
    return json + ",\"alert_kind\":" + JsonString(KindName(kind));
}

std::string WithoutNul(std::string value) {
    // What follows a NUL is kept: "a", NUL, "b" becomes "ab" instead of ending at "a".
    value.erase(std::remove(value.begin(), value.end(), '\0'), value.end());
    return value;
}

bool SecretName(std::string_view name) {
    std::string upper(name);
    // Only ASCII letters are raised, whatever the locale, so "github_token" is matched as
    // "GITHUB_TOKEN". The parts below match anywhere in the name, which drops "TOKENIZER_PATH" as
    // well; the service manager's names must match whole.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
    for (const char* part :
         {"TOKEN", "SECRET", "PASSWORD", "PASSWD", "CREDENTIAL", "API_KEY", "APIKEY", "ACCESS_KEY", "PRIVATE_KEY"})
        if (upper.find(part) != std::string::npos) return true;
    // The service manager's: the child must not speak for us to it or take our descriptors.
    for (const char* own :
         {"NOTIFY_SOCKET", "LISTEN_FDS", "LISTEN_PID", "LISTEN_FDNAMES", "WATCHDOG_USEC", "WATCHDOG_PID", "MAINPID"})
        if (upper == own) return true;
    // Found at position 0 means a prefix. Inherited variables of this family go, so those
    // CommandEnvironment adds stand there once.
    return upper.rfind("TORVANE_", 0) == 0;
}

}  // namespace

// Kinds start switched off, so an empty text lets no alert run the command. A name given twice
// sets the same flag again.
CommandKinds ParseCommandKinds(std::string_view text, std::vector<std::string>* unknown) {
    CommandKinds kinds;
    while (!text.empty()) {
        const auto comma = text.find(',');
        // Without a comma the count is npos, which takes all that is left; the next line then
        // empties the text and ends the loop.
        const std::string_view name = Trimmed(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        // "attack,,virus," has two empty pieces, which are neither kinds nor unknown names.
        if (name.empty()) continue;
        if (const AlertKindInfo* info = FindKind(name))
            kinds.on[static_cast<std::size_t>(info->kind)] = true;
        else if (unknown != nullptr)
            unknown->emplace_back(name);
    }
    return kinds;
}

std::optional<CommandAlert> CommandAlertOf(const LineOutcome& outcome, const LanguageTable& language,
                                           const std::string& time) {
    if (outcome.fate != LineFate::Shown) return std::nullopt;
    const std::optional<AlertKind> kind = KindOfLine(outcome.line);
    if (!kind) return std::nullopt;
    NoticeLineFields fields;
    if (outcome.notice) {
        fields = LineFieldsOf(*outcome.notice, language);
    } else {
        // Without a notice, as for an unblock, only the title and the sender are known; name,
        // source and destination stay empty.
        fields.title = language.GetText(KindInfo(*kind).languageKey);
        fields.router = outcome.line.sender;
    }
    fields.time = time;
    CommandAlert alert;
    alert.kind = *kind;
    // A message has no threat name, so its text takes that place and reaches the command as
    // TORVANE_NAME.
    alert.name = *kind == AlertKind::Message ? outcome.line.message : fields.name;
    alert.router = fields.router;
    alert.source = fields.source;
    alert.destination = fields.destination;
    alert.time = time;
    // Comes last because it moves the fields away, which the lines above still copy from.
    alert.json = OpenJson(std::move(fields), *kind);
    return alert;
}

CommandAlert SampleCommandAlert(const LanguageTable& language, const std::string& time) {
    NoticeLineFields fields;
    fields.kind = NoticeKind::Alert;
    fields.time = time;
    fields.title = language.GetText("Title_ATK");
    fields.text = "torvane-alert test-action";
    // This address and the source are from the ranges reserved for documentation, so the sample
    // points at no real host.
    fields.router = "192.0.2.1";
    fields.source = "203.0.113.5:4444";
    fields.destination = "192.168.1.10:445";
    fields.name = "Test.Sample";
    fields.action = "Block";
    fields.severity = "L";
    CommandAlert alert{AlertKind::Attack, fields.name, fields.router, fields.source, fields.destination, time, ""};
    alert.json = OpenJson(std::move(fields), AlertKind::Attack);
    return alert;
}

std::string CommandInput(const CommandAlert& alert, std::int64_t archiveId) {
    // Closes the object OpenJson left open: id 17 ends it with "id":17 and 0 with "id":null. The
    // line end makes it one complete line for a command that reads by lines.
    return alert.json + ",\"id\":" + (archiveId > 0 ? std::to_string(archiveId) : std::string("null")) + "}\n";
}

std::vector<std::string> CommandEnvironment(const std::vector<std::string>& inherited, const CommandAlert& alert) {
    std::vector<std::string> env;
    for (const std::string& entry : inherited) {
        const auto equals = entry.find('=');
        // An entry without '=' or without a name is dropped too. The order matters: the name is
        // cut out only once '=' is known to be there.
        if (equals == std::string::npos || equals == 0 || SecretName(std::string_view(entry).substr(0, equals)))
            continue;
        env.push_back(entry);
    }
    const std::pair<const char*, const std::string*> own[] = {
        {"TORVANE_NAME", &alert.name},     {"TORVANE_ROUTER", &alert.router},
        {"TORVANE_SOURCE", &alert.source}, {"TORVANE_DESTINATION", &alert.destination},
        {"TORVANE_TIME", &alert.time},
    };
    // The kind comes from the table's own names, so it needs no NUL taken out, unlike the texts
    // that came with the alert.
    env.push_back(std::string("TORVANE_KIND=") + KindName(alert.kind));
    for (const auto& [name, value] : own)
        env.push_back(std::string(name) + "=" + WithoutNul(*value));
    return env;
}

}  // namespace torvane
