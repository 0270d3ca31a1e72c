// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtMessageBox.h"

#include <QMessageBox>

#include "lang/qt/TableText.h"

namespace torvane {

// Shows an error box for Error and a warning box for any other icon; exec runs a nested event loop
// and returns once the box is closed.
void QtMessageBox::Show(const std::string& title, const std::string& text, MessageIcon icon) {
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Warning,
                    FromTableText(title, m_resourceId), FromTableText(text, m_resourceId), QMessageBox::Ok);
    box.exec();
}

}  // namespace torvane
