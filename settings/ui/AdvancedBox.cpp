// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ui/AdvancedBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/DialogUnits.h"
#include "decoding/RouterPin.h"
#include "gui/TableText.h"

namespace torvane {

// Edits a private copy of the values. The constructor fills the controls from m_values, and OnOk
// writes them back only once the whole address list has parsed. A refused list or Cancel leaves
// m_values as it was, so Result() changes only through an accepted OK.
AdvancedBox::AdvancedBox(const LanguageTable& language, Values values, std::function<void(const char*)> warn,
                         QWidget* parent)
    : QDialog(parent), m_language(language), m_values(std::move(values)), m_warn(std::move(warn)) {
    const int id = language.GetResourceId();
    auto text = [&](const char* key) { return FromTableText(language.GetText(key), id); };
    setObjectName("advancedBox");
    setWindowTitle(text("ADV_Title"));
    setFont(DialogFont());
    const DialogUnits du(font(), id == kChineseResource);
    setFixedSize(du.Size(268, 72));

    auto* routersLabel = new QLabel(text("STR_Routers"), this);
    routersLabel->setObjectName("routersLabel");
    routersLabel->setGeometry(du.Rect(7, 8, 254, 8));
    m_routers = new QLineEdit(QString::fromStdString(m_values.routerAddresses), this);
    m_routers->setObjectName("routersEdit");
    m_routers->setGeometry(du.Rect(7, 19, 254, 12));

    auto* styleLabel = new QLabel(text("STR_NoticeStyle"), this);
    styleLabel->setObjectName("noticeStyleLabel");
    styleLabel->setGeometry(du.Rect(7, 38, 100, 8));
    m_style = new QComboBox(this);
    m_style->setObjectName("noticeStyleList");
    m_style->setGeometry(du.Rect(110, 36, 151, 12));
    m_style->addItem(text("OPT_Popup"));
    m_style->addItem(text("OPT_Desktop"));
    // The item order carries the meaning: index 0 is Popup, 1 is Desktop. OnOk reads the same
    // numbers back, so moving an item means changing both places.
    m_style->setCurrentIndex(m_values.noticeStyle == NoticeStyle::Desktop ? 1 : 0);

    auto* ok = new QPushButton(text("BTN_OK"), this);
    ok->setObjectName("okButton");
    ok->setGeometry(du.Rect(176, 54, 38, 14));
    auto* cancel = new QPushButton(text("BTN_Cancel"), this);
    cancel->setObjectName("cancelButton");
    cancel->setGeometry(du.Rect(218, 54, 41, 14));
    // Buttons in a QDialog are auto-default, so Enter in the address field would press one of
    // them.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void AdvancedBox::OnOk() {
    std::vector<std::string> invalid;
    const RouterPin pin = ParseRouterAddresses(m_routers->text().toStdString(), &invalid);
    if (!invalid.empty()) {
        // The callback may be empty, and calling an empty std::function throws.
        if (m_warn) m_warn("Router_Addr_Msg");
        return;
    }
    m_values.routerAddresses = JoinRouterAddresses(pin);
    // Every index but 1 gives Popup, even -1 for no selection.
    m_values.noticeStyle = m_style->currentIndex() == 1 ? NoticeStyle::Desktop : NoticeStyle::Popup;
    accept();
}

}  // namespace torvane
