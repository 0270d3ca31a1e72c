// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ui/AboutBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "gui/OnScreen.h"
#include "tray/SystemTray.h"

namespace torvane {

AboutBox::AboutBox(const LanguageTable& language, QWidget* parent) : QDialog(parent) {
    auto text = [&](const char* key) { return QString::fromStdString(language.GetText(key)); };
    setObjectName("aboutBox");
    setWindowTitle(text("About_Title"));

    auto* icon = new QLabel(this);
    icon->setObjectName("appIcon");
    icon->setPixmap(ResourceIcon(TrayImage::Main).pixmap(32, 32));
    icon->setAlignment(Qt::AlignCenter);
    auto* name = new QLabel(text("About1"), this);
    name->setObjectName("nameLabel");
    name->setAlignment(Qt::AlignCenter);
    auto* notice = new QLabel(text("About2"), this);
    notice->setObjectName("noticeLabel");
    notice->setAlignment(Qt::AlignCenter);
    auto* ok = new QPushButton(text("BTN_OK"), this);
    ok->setObjectName("okButton");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // The icon in the middle of the top row with OK at its right end, the texts centred
    // under it; the first column is as wide as OK's so that the icon stays in the middle.
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setColumnMinimumWidth(0, ok->sizeHint().width());
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    grid->addWidget(icon, 0, 1);
    grid->addWidget(ok, 0, 2, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(name, 1, 0, 1, 3);
    grid->addWidget(notice, 2, 0, 1, 3);
}

void AboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    KeepOnScreen(*this);
    // Once more when the window manager has framed it and the frame's size is known.
    QTimer::singleShot(0, this, [this] { KeepOnScreen(*this); });
}

}  // namespace torvane
