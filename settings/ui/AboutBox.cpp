// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ui/AboutBox.h"

#include <QLabel>
#include <QPushButton>

#include "gui/DialogUnits.h"
#include "tray/SystemTray.h"
#include "gui/TableText.h"

namespace torvane {

AboutBox::AboutBox(const LanguageTable& language, QWidget* parent) : QDialog(parent) {
    const int id = language.GetResourceId();
    auto text = [&](const char* key) { return FromTableText(language.GetText(key), id); };
    setObjectName("aboutBox");
    setWindowTitle(text("About_Title"));
    setFont(DialogFont());
    const DialogUnits du(font(), language.GetResourceId() == kChineseResource);
    setFixedSize(du.Size(235, 65));

    auto* icon = new QLabel(this);
    icon->setObjectName("appIcon");
    icon->setPixmap(ResourceIcon(TrayImage::Main).pixmap(32, 32));
    icon->setGeometry(du.Rect(112, 7, 21, 20));
    icon->setAlignment(Qt::AlignCenter);

    auto* name = new QLabel(text("About1"), this);
    name->setObjectName("nameLabel");
    name->setAlignment(Qt::AlignCenter);
    name->setGeometry(du.Rect(38, 36, 153, 8));

    auto* notice = new QLabel(text("About2"), this);
    notice->setObjectName("noticeLabel");
    notice->setAlignment(Qt::AlignCenter);
    notice->setGeometry(du.Rect(7, 47, 221, 11));

    auto* ok = new QPushButton(text("BTN_OK"), this);
    ok->setObjectName("okButton");
    ok->setDefault(true);
    ok->setGeometry(du.Rect(178, 7, 50, 16));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace torvane
