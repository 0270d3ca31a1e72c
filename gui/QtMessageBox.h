// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QMessageBox>
#include <QPointer>
#include <map>
#include <string>

#include "platform/MessageBox.h"

namespace torvane {

// Warnings as QMessageBoxes with no owner window that never hold the event loop: each is
// shown and left to the user. A warning whose box is still open is not shown twice; its box
// comes to the front instead.
class QtMessageBox : public IMessageBox {
public:
    QtMessageBox() = default;
    QtMessageBox(const QtMessageBox&) = delete;
    QtMessageBox& operator=(const QtMessageBox&) = delete;
    ~QtMessageBox() override;
    void Show(const std::string& title, const std::string& text, MessageIcon icon) override;

private:
    std::map<std::string, QPointer<QMessageBox>> m_open;  // by title and text
};

}  // namespace torvane
