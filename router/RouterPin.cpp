// SPDX-License-Identifier: GPL-3.0-or-later
#include "router/RouterPin.h"

#include <algorithm>

#include "router/RouterProtocol.h"

namespace torvane {

namespace {

// Turns the user's router list into a pin and decides from it whether a line's sender counts.
// ParseRouterAddresses fills the list that SenderAllowed searches through Pinned, and the two text
// functions write it out again, one with every piece and one with the valid addresses only. An
// invalid piece still makes the pin set but matches no sender.
bool Pinned(const RouterPin& pin, std::string_view address) {
    // Compared as numbers, so "192.168.001.1" in the setting still names 192.168.1.1.
    const auto wanted = ParseDottedIPv4(address);
    // Two empty optionals compare equal, so without this return an unparsable address would match
    // an unparsable entry.
    if (!wanted) return false;
    return std::any_of(pin.addresses.begin(), pin.addresses.end(),
                       [&](const std::string& entry) { return ParseDottedIPv4(entry) == wanted; });
}

}  // namespace

RouterPin ParseRouterAddresses(std::string_view text, std::vector<std::string>* invalid) {
    RouterPin pin;
    constexpr std::string_view kSeparators = ",; \t\r\n";
    while (true) {
        const auto end = text.find_first_of(kSeparators);
        const std::string_view piece = text.substr(0, end);
        if (!piece.empty()) {
            pin.addresses.emplace_back(piece);
            if (invalid != nullptr && !ParseDottedIPv4(piece) &&
                std::find(invalid->begin(), invalid->end(), piece) == invalid->end())
                invalid->emplace_back(piece);
        }
        if (end == std::string_view::npos) break;
        // Drops the piece and its separator. "a, b" gives "a", then an empty piece before the
        // blank, then "b", which ends the loop.
        text.remove_prefix(end + 1);
    }
    return pin;
}

std::string JoinRouterAddresses(const RouterPin& pin) {
    std::string text;
    for (const std::string& address : pin.addresses) {
        if (!text.empty()) text += ", ";
        text += address;
    }
    return text;
}

std::string PinnedAddressesText(const RouterPin& pin) {
    std::string text;
    for (const std::string& address : pin.addresses) {
        if (!ParseDottedIPv4(address)) continue;
        if (!text.empty()) text += ", ";
        text += address;
    }
    return text;
}

bool SenderAllowed(const RouterPin& pin, std::string_view peer, std::string_view first) {
    if (!pin.IsSet()) return true;
    return Pinned(pin, peer) && Pinned(pin, first);
}

}  // namespace torvane
