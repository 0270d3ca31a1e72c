// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/MessageBox.h"

namespace torvane {

// A modal QMessageBox with no owner window.
class QtMessageBox : public IMessageBox {
public:
    explicit QtMessageBox(int resourceId) : m_resourceId(resourceId) {}
    void Show(const std::string& title, const std::string& text, MessageIcon icon) override;

private:
    int m_resourceId;
};

}  // namespace torvane
