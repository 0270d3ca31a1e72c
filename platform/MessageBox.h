// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace torvane {

enum class MessageIcon { Exclamation, Error };

// A warning with one OK button. Show returns at once and never runs a nested event loop: the
// warning stays up (or, without a desktop, is printed) while the program goes on. Title and
// text are in the language table's encoding (ASCII or GBK bytes).
class IMessageBox {
public:
    IMessageBox() = default;
    IMessageBox(const IMessageBox&) = delete;
    IMessageBox& operator=(const IMessageBox&) = delete;
    virtual ~IMessageBox() = default;

    virtual void Show(const std::string& title, const std::string& text, MessageIcon icon) = 0;
};

}  // namespace torvane
