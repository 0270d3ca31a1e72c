// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

// The routers this program takes signed lines from (the RouterAddresses setting).
// Empty: every sender, as a router on the LAN is found without configuration.
struct RouterPin {
    std::vector<std::string> addresses;  // dotted IPv4, as written by the user

    bool IsSet() const { return !addresses.empty(); }
};

// Splits "a.b.c.d, e.f.g.h" at commas, semicolons and blanks (a list written by hand uses
// any of them); empty pieces are skipped. Every other piece is kept, valid or not, so that a
// mistyped list pins to its valid addresses and, with none valid, to no sender rather than
// to every one. invalid receives the pieces that are no strict dotted IPv4 address, each once.
RouterPin ParseRouterAddresses(std::string_view text, std::vector<std::string>* invalid = nullptr);
// The valid addresses of the pin joined by ", ", as a warning names them.
std::string PinnedAddressesText(const RouterPin& pin);
// The list as stored: the addresses joined by ", ".
std::string JoinRouterAddresses(const RouterPin& pin);

// Whether a signed line may be acted on. peer: the address the datagram came from; first:
// the first sender named by a relay prefix, or the peer when there was none. With a pin set
// both must be pinned routers: a relay prefix can name any address.
bool SenderAllowed(const RouterPin& pin, std::string_view peer, std::string_view first);

}  // namespace torvane
