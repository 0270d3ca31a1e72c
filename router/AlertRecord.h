// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace torvane {

// The twelve texts of one alert or block line; the field order is part of the interface.
struct AlertRecord {
    std::string category;   // "ATK", "BLK", or whatever the router sent
    std::string direction;  // "L2W" or "W2L"
    std::string actionKey;  // "L2_" + action
    std::string name;
    std::string systemTime;
    std::string routerTime;
    std::string sid;
    std::string attackType;
    std::string severity;  // "L", "M", "H" or empty
    std::string source;
    std::string destination;
    std::string action;

    bool operator==(const AlertRecord&) const = default;
};

}  // namespace torvane
