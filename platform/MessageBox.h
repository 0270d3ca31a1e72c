// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace torvane {

enum class MessageIcon { Exclamation, Error };

// A modal message box with one OK button; returns when the user closed it.
// Title and text are in the language table's encoding (ASCII or GBK bytes).
class IMessageBox {
public:
    IMessageBox() = default;
    IMessageBox(const IMessageBox&) = delete;
    IMessageBox& operator=(const IMessageBox&) = delete;
    virtual ~IMessageBox() = default;

    virtual void Show(const std::string& title, const std::string& text, MessageIcon icon) = 0;
};

}  // namespace torvane
