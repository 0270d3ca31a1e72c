// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <string>

namespace torvane {

// Sends one datagram; false when it could not be sent.
class IDatagramSender {
public:
    IDatagramSender() = default;
    IDatagramSender(const IDatagramSender&) = delete;
    IDatagramSender& operator=(const IDatagramSender&) = delete;
    virtual ~IDatagramSender() = default;

    virtual bool SendTo(const unsigned char* data, std::size_t size, unsigned short port,
                        const std::string& address) = 0;
};

}  // namespace torvane
