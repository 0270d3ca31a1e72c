// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace torvane {

// Values shared with the router. They are secrets of the installation: the settings
// store may replace the defaults, and nothing may log or display them.
struct RouterValues {
    std::string tokenKey = "K1vo.Alert-Token+Router@2009/AES";  // 32 bytes, AES-256 key
    std::string tokenIv = "Torvane-IV-0514!";                   // 16 bytes, CBC initial vector
    std::string tokenSuffix = "2715";                           // appended to a time code
    std::string portFiller = "0906";                            // behind the hex port of a port answer
    std::string cpuTail = "01";                                 // behind the CPU identity text
};

}  // namespace torvane
