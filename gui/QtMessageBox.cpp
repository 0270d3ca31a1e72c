// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/QtMessageBox.h"

namespace torvane {

QtMessageBox::~QtMessageBox() {
    for (auto& [kind, box] : m_open)
        delete box.data();
}

void QtMessageBox::Show(const std::string& title, const std::string& text, MessageIcon icon) {
    QPointer<QMessageBox>& open = m_open[title + '\n' + text];
    // A box closed a moment ago is hidden until its deletion runs: it counts as gone.
    if (QMessageBox* shown = open.data(); shown != nullptr && shown->isVisible()) {
        shown->raise();
        shown->activateWindow();
        return;
    }
    auto* box = new QMessageBox(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Warning,
                                QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok);
    box->setObjectName("warningBox");
    // A warning may quote an address or a setting from outside: never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    open = box;
    box->show();
}

}  // namespace torvane
