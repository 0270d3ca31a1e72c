// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "router/RouterValues.h"
#include "platform/Clock.h"

// Builds the lines a genuine router sends, signed with the shared router values.
namespace torvane::sim {

struct AlertFields {
    std::string category = "ATK";   // "ATK" or "BLK"
    std::string direction = "W2L";  // "W2L" or "L2W"
    std::string name = "Nimda.A";
    std::string action = "Block";
    std::string severity = "H";  // empty: no [v4=] tag
    std::string sid = "1001";
    std::string attackType = "Worm";
    std::string source = "203.0.113.5:4444";
    std::string destination = "192.168.1.10:445";
};

// "[Alert][p=CODE][t=TOKEN]" for the router clock reading `routerTime`.
std::string SignedHead(const RouterValues& values, const CivilTime& routerTime, bool wrongToken = false);

std::string AlertLine(const std::string& head, const AlertFields& fields);
std::string UnblockLine(const std::string& head);
std::string MessageLine(const std::string& head, const std::string& text);
std::string IdentityQuery(const std::string& head);
std::string PortQuery(const std::string& head, const std::string& port);

// "<PRI>Mmm dd hh:mm:ss gateway: " + line, with an optional relay prefix in front.
std::string SyslogText(int facility, const CivilTime& routerTime, const std::string& line);
std::string RelayPrefix(const std::string& address, int port);

// What a workstation's answer to a query says, checked against the query's head.
struct AnswerCheck {
    bool echoesQuery = false;  // the answer starts with the query line
    bool tokenOk = false;      // the workstation's token matches its time code
    std::string workstationTimeCode;
    std::string kind;     // "ID", "PORT" or empty
    std::string payload;  // the decrypted 16-byte identity block, zero bytes cut
};
AnswerCheck CheckAnswer(const RouterValues& values, const std::string& query, const std::string& answerText);

}  // namespace torvane::sim
