// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/LanguageTable.h"
#include "router/AlertKind.h"
#include "router/RouterLine.h"

namespace torvane {

// Which kinds of alert run the command, by AlertKind.
struct CommandKinds {
    std::array<bool, std::size(kAlertKindTable)> on{};
    bool Has(AlertKind kind) const { return on[static_cast<std::size_t>(kind)]; }
};
// "attack,virus,block,message": names of the kind table apart by commas, blanks around them
// ignored; the names it does not know go to unknown.
CommandKinds ParseCommandKinds(std::string_view text, std::vector<std::string>* unknown = nullptr);
inline constexpr char kDefaultCommandKinds[] = "attack,virus,block,message";

// One alert as the command hears of it. All texts UTF-8, as the router sent them.
struct CommandAlert {
    AlertKind kind = AlertKind::Attack;
    std::string name;  // the threat's name, the message's text
    std::string router;
    std::string source;
    std::string destination;
    std::string time;  // local, ISO 8601 with the UTC offset
    // The notice's fields as one JSON object without its closing brace (see NoticeJsonLine).
    std::string json;
};

// The alert a line that was shown makes (an unblock, which shows nothing, too); nothing for
// any other line, or a kind the table does not know. time is when it was received.
std::optional<CommandAlert> CommandAlertOf(const LineOutcome& outcome, const LanguageTable& language,
                                           const std::string& time);
// The sample `test-action` and the Test button run the command with.
CommandAlert SampleCommandAlert(const LanguageTable& language, const std::string& time);

// The JSON object on the command's standard input: the notice's members and "id", the
// archive row's id, or null when the archive does not keep it.
std::string CommandInput(const CommandAlert& alert, std::int64_t archiveId);

// The command's environment: inherited ("NAME=value" each) without anything secret or meant
// for this program alone (names holding TOKEN, SECRET, PASSWORD, PASSWD, CREDENTIAL, API_KEY,
// ACCESS_KEY or PRIVATE_KEY; the service manager's sockets, descriptors and credentials; any
// TORVANE_ variable), then TORVANE_KIND, _NAME, _ROUTER, _SOURCE, _DESTINATION and _TIME of
// the alert. A NUL byte, which no environment can hold, is dropped from a value.
std::vector<std::string> CommandEnvironment(const std::vector<std::string>& inherited, const CommandAlert& alert);

}  // namespace torvane
