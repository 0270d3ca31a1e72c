// SPDX-License-Identifier: GPL-3.0-or-later
// torvane-routersim: stands in for the security router. Sends signed syslog alert lines
// of every kind to a workstation and prints the answers to its queries.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tools/RouterLines.h"
#include "router/RouterProtocol.h"
#include "platform/posix/PosixUdpSocket.h"
#include "platform/posix/SystemClock.h"
#include "settings/Settings.h"

using namespace torvane;

namespace {

const char kUsage[] =
    "usage: torvane-routersim [options] KIND [VALUE]\n"
    "\n"
    "KIND\n"
    "  attack          AI/AV alert (category ATK)\n"
    "  block           network access block (category BLK)\n"
    "  unblock         lift the block\n"
    "  message TEXT    administrator message (TEXT without '=' or ']')\n"
    "  id              identity query; prints the workstation's answer\n"
    "  port PORT       port query; prints the workstation's answer\n"
    "\n"
    "Options\n"
    "  --to ADDR           workstation address (127.0.0.1)\n"
    "  --port N            workstation UDP port (514)\n"
    "  --from ADDR         local address to send from; answers are awaited on\n"
    "                      UDP 56415 of it (127.0.0.1)\n"
    "  --direction W2L|L2W attack on the host, or the host infected (W2L)\n"
    "  --name TEXT         attack or virus name (Nimda.A)\n"
    "  --action WORD       Block, Pass, Reset or Destroy (Block)\n"
    "  --severity L|M|H    severity letter; 'none' leaves the tag out (H)\n"
    "  --sid N             signature number (1001)\n"
    "  --attack-type TEXT  attack type (Worm)\n"
    "  --src ENDPOINT      source endpoint (203.0.113.5:4444)\n"
    "  --dst ENDPOINT      destination endpoint (192.168.1.10:445)\n"
    "  --relay ADDR:PORT   put a relay prefix naming ADDR:PORT as the first sender\n"
    "  --wrong-token       sign with a token that fails the check\n"
    "  --key TEXT          token key, 32 printable ASCII characters (the built-in one)\n"
    "  --iv TEXT           initial vector, 16 printable ASCII characters (the built-in one)\n"
    "  --suffix NNNN       token suffix, 4 digits (the built-in one)\n"
    "  --filler NNNN       port filler, 4 digits (the built-in one)\n"
    "  --clock-offset S    router clock offset in seconds, negative = behind (0)\n"
    "  --facility N        syslog facility (16)\n"
    "  --count N           send N datagrams (1)\n"
    "  --distinct          number the signatures of the N alerts SID, SID+1, ...\n"
    "  --rate N            datagrams per second, 0 = as fast as possible (10)\n"
    "  --wait MS           how long to wait for answers (2000)\n"
    "  --print             write the datagram to stdout instead of sending it\n"
    "  --help, -h          show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Exit status: 0 when sent (and, for queries, every answer arrived and checked out).\n";

struct Options {
    std::string kind, value;
    std::string to = "127.0.0.1", from = "127.0.0.1";
    int port = Settings{}.port;  // where the program listens unless told otherwise
    sim::AlertFields fields;
    std::string relayAddress;
    int relayPort = 0;
    RouterValues router;  // what lines are signed and answers checked with
    bool wrongToken = false, print = false, distinct = false;
    long clockOffset = 0;
    int facility = 16, count = 1, rate = 10, waitMs = 2000;
};

// Being noreturn, it can stand at the end of a function that returns a value, as in BuildLine.
[[noreturn]] void Fail(const std::string& message) {
    std::cerr << "torvane-routersim: " << message << "\n" << kUsage;
    std::exit(2);
}

int ToInt(const std::string& text, const char* what) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: for "12x" end stops at the x and the call fails. The range
    // is tested while the value is still a long, so with a 64-bit long 3000000000 is refused
    // instead of being cut down by the cast.
    if (text.empty() || *end != '\0' || value < -2147483647L || value > 2147483647L)
        Fail(std::string("not a number for ") + what + ": " + text);
    return static_cast<int>(value);
}

// Sets the router value stored under name, checked as the workstation checks it.
void SetRouterValue(Options& o, const char* name, const char* option, const std::string& value) {
    for (const RouterValueRule& rule : kRouterValueRules) {
        if (std::strcmp(rule.name, name) != 0) continue;
        if (CheckRouterValue(rule, value) != RouterValueFault::None)
            Fail(std::string(option) + " wants " + std::to_string(rule.length) +
                 (rule.digits ? " digits" : " printable ASCII characters, no blank at either end"));
        o.router.*rule.member = value;
    }
}

using Setter = void (*)(Options&, const std::string&);

// The options that take a value, and where the value goes.
const std::map<std::string, Setter>& ValueOptions() {
    static const std::map<std::string, Setter> kTable = {
        {"--to", [](Options& o, const std::string& v) { o.to = v; }},
        {"--port", [](Options& o, const std::string& v) { o.port = ToInt(v, "--port"); }},
        {"--from", [](Options& o, const std::string& v) { o.from = v; }},
        {"--direction", [](Options& o, const std::string& v) { o.fields.direction = v; }},
        {"--name", [](Options& o, const std::string& v) { o.fields.name = v; }},
        {"--action", [](Options& o, const std::string& v) { o.fields.action = v; }},
        {"--severity", [](Options& o, const std::string& v) { o.fields.severity = v == "none" ? "" : v; }},
        {"--sid", [](Options& o, const std::string& v) { o.fields.sid = v; }},
        {"--attack-type", [](Options& o, const std::string& v) { o.fields.attackType = v; }},
        {"--src", [](Options& o, const std::string& v) { o.fields.source = v; }},
        {"--dst", [](Options& o, const std::string& v) { o.fields.destination = v; }},
        {"--relay",
         [](Options& o, const std::string& v) {
             const auto colon = v.rfind(':');
             if (colon == std::string::npos) Fail("--relay wants ADDR:PORT");
             o.relayAddress = v.substr(0, colon);
             o.relayPort = ToInt(v.substr(colon + 1), "--relay");
         }},
        {"--clock-offset", [](Options& o, const std::string& v) { o.clockOffset = ToInt(v, "--clock-offset"); }},
        {"--facility", [](Options& o, const std::string& v) { o.facility = ToInt(v, "--facility"); }},
        {"--count", [](Options& o, const std::string& v) { o.count = ToInt(v, "--count"); }},
        {"--rate", [](Options& o, const std::string& v) { o.rate = ToInt(v, "--rate"); }},
        {"--wait", [](Options& o, const std::string& v) { o.waitMs = ToInt(v, "--wait"); }},
        {"--key", [](Options& o, const std::string& v) { SetRouterValue(o, "TokenKey", "--key", v); }},
        {"--iv", [](Options& o, const std::string& v) { SetRouterValue(o, "TokenIV", "--iv", v); }},
        {"--suffix", [](Options& o, const std::string& v) { SetRouterValue(o, "TokenSuffix", "--suffix", v); }},
        {"--filler", [](Options& o, const std::string& v) { SetRouterValue(o, "PortFiller", "--filler", v); }},
    };
    return kTable;
}

// The options that are switches.
const std::map<std::string, bool Options::*>& SwitchOptions() {
    static const std::map<std::string, bool Options::*> kTable = {
        {"--wrong-token", &Options::wrongToken}, {"--distinct", &Options::distinct}, {"--print", &Options::print}};
    return kTable;
}

// The KIND and VALUE words, and the values no option may take.
void CheckWords(Options& o, const std::vector<std::string>& words) {
    // Runs after all arguments are read, so options may stand before or after the words. Whether
    // the KIND is a known one is left to BuildLine.
    if (words.empty()) Fail("no KIND given");
    o.kind = words[0];
    const bool wantsValue = o.kind == "message" || o.kind == "port";
    if (wantsValue && words.size() != 2) Fail(o.kind + " wants one VALUE");
    if (!wantsValue && words.size() != 1) Fail(o.kind + " takes no VALUE");
    if (wantsValue) o.value = words[1];
    if (!IsValidPort(o.port)) Fail("--port must lie in 1..65535");
    if (o.count < 1) Fail("--count must be at least 1");
    // Called only for its check: main adds the loop index to the SID. Without --distinct the SID
    // may be any text.
    if (o.distinct) ToInt(o.fields.sid, "--sid");
    if (o.fields.direction != "W2L" && o.fields.direction != "L2W") Fail("--direction is W2L or L2W");
}

// Arguments take effect from left to right, so "--port x --help" fails on the port before the help
// is reached.
Options ParseArgs(int argc, char** argv) {
    Options o;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            std::exit(0);
        }
        if (arg == "--version") {
            std::cout << "torvane-routersim " << TORVANE_VERSION << "\n";
            std::exit(0);
        }
        if (const auto value = ValueOptions().find(arg); value != ValueOptions().end()) {
            if (i + 1 >= argc) Fail("missing value for " + arg);
            // The next word is taken as the value whatever it looks like, which is what lets
            // "--clock-offset -90" through.
            value->second(o, argv[++i]);
        } else if (const auto flag = SwitchOptions().find(arg); flag != SwitchOptions().end()) {
            o.*(flag->second) = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            Fail("unknown option " + arg);
        } else {
            // A lone "-" has size 1 and therefore counts as a word, not as an unknown option.
            words.push_back(arg);
        }
    }
    CheckWords(o, words);
    return o;
}

std::string BuildLine(const Options& o, const RouterValues& values, const CivilTime& routerTime) {
    const std::string head = sim::SignedHead(values, routerTime, o.wrongToken);
    if (o.kind == "attack" || o.kind == "block") {
        sim::AlertFields fields = o.fields;
        // The KIND decides the category, replacing the default in AlertFields.
        fields.category = o.kind == "attack" ? "ATK" : "BLK";
        return sim::AlertLine(head, fields);
    }
    if (o.kind == "unblock") return sim::UnblockLine(head);
    if (o.kind == "message") return sim::MessageLine(head, o.value);
    if (o.kind == "id") return sim::IdentityQuery(head);
    if (o.kind == "port") return sim::PortQuery(head, o.value);
    // Every pass in main has the same kind, so an unknown one ends the program in the first pass,
    // before anything is sent.
    Fail("unknown KIND " + o.kind);
}

// Waits for `expected` answers on UDP 56415 and checks each against its query.
int AwaitAnswers(PosixUdpSocket& listener, const RouterValues& values, const std::vector<std::string>& queries,
                 int waitMs) {
    // One deadline covers all the answers together, not each of them. The steady clock keeps it
    // unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    std::size_t good = 0, received = 0;
    while (received < queries.size()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Also keeps a negative timeout from poll, which would take it as a wait without end. Less
        // than a full millisecond counts as 0 and ends the wait.
        if (left.count() <= 0) break;
        pollfd pfd{listener.Fd(), POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the remaining time decides
        // whether to go on.
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
        // Large enough for the biggest UDP datagram, so no answer is cut short.
        std::vector<unsigned char> buffer(65536);
        const ReceiveResult r = listener.Receive(buffer.data(), buffer.size());
        if (r.status != ReceiveStatus::Ok) continue;
        const auto text = UnframeAnswer(buffer.data(), r.size);
        std::cout << "answer from " << r.senderAddress << ":" << r.senderPort << " (" << r.size << " bytes)\n";
        if (!text) {
            std::cout << "  malformed frame (length field does not match the datagram)\n";
            // A malformed answer uses up the place of its query. With two queries, one malformed
            // and one good answer leave good at 1, and the result is 1.
            ++received;
            continue;
        }
        std::cout << "  text: " << *text << "\n";
        const sim::AnswerCheck check = sim::CheckAnswer(values, queries[received], *text);
        std::cout << "  echoes the query: " << (check.echoesQuery ? "yes" : "no") << "\n"
                  << "  workstation time code: " << check.workstationTimeCode << "\n"
                  << "  token: " << (check.tokenOk ? "ok" : "WRONG") << "\n";
        if (!check.kind.empty()) std::cout << "  " << check.kind << " value: " << check.payload << "\n";
        // All three are needed: a correct token on an answer with no recognised kind does not
        // count.
        if (check.echoesQuery && check.tokenOk && !check.kind.empty()) ++good;
        ++received;
    }
    if (received < queries.size())
        std::cout << "no answer within " << waitMs << " ms (" << received << " of " << queries.size() << ")\n";
    return good == queries.size() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = ParseArgs(argc, argv);
    const RouterValues& values = o.router;
    const SystemClock clock;
    const bool query = o.kind == "id" || o.kind == "port";

    PosixUdpSocket sender, listener;
    if (!o.print) {
        if (sender.OpenOn(o.from, 0, nullptr) != SocketError::None) Fail("cannot bind a socket on " + o.from);
        if (query && listener.OpenOn(o.relayAddress.empty() ? o.from : o.relayAddress, kAnswerPort, nullptr) !=
                         SocketError::None)
            Fail("cannot listen on UDP 56415 of " + (o.relayAddress.empty() ? o.from : o.relayAddress) +
                 " (another simulator there?)");
    }

    std::vector<std::string> queries;
    for (int i = 0; i < o.count; ++i) {
        const CivilTime routerTime = clock.ToLocal(clock.NowUnix() + o.clockOffset);
        Options one = o;
        if (o.distinct) one.fields.sid = std::to_string(ToInt(o.fields.sid, "--sid") + i);
        const std::string line = BuildLine(one, values, routerTime);
        std::string datagram = sim::SyslogText(o.facility, routerTime, line);
        if (!o.relayAddress.empty()) datagram = sim::RelayPrefix(o.relayAddress, o.relayPort) + datagram;
        if (o.print) {
            std::cout << datagram << "\n";
        } else {
            if (!sender.SendTo(reinterpret_cast<const unsigned char*>(datagram.data()), datagram.size(),
                               static_cast<std::uint16_t>(o.port), o.to)) {
                std::cerr << "torvane-routersim: send to " << o.to << ":" << o.port << " failed\n";
                return 1;
            }
            queries.push_back(line);
        }
        if (o.rate > 0 && i + 1 < o.count) std::this_thread::sleep_for(std::chrono::microseconds(1000000 / o.rate));
    }
    if (o.print || !query) return 0;
    return AwaitAnswers(listener, values, queries, o.waitMs);
}
