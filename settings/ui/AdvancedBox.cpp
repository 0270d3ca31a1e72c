// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ui/AdvancedBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/DialogUnits.h"
#include "decoding/RouterPin.h"
#include "gui/TableText.h"

namespace torvane {

namespace {
constexpr int kRouterTop = 54;  // dialog units: the first router value's row
constexpr int kRowHeight = 14;
}  // namespace

AdvancedBox::AdvancedBox(const LanguageTable& language, Values values, std::function<void(const std::string&)> warn,
                         QWidget* parent)
    : QDialog(parent), m_language(language), m_values(std::move(values)), m_warn(std::move(warn)) {
    const int id = language.GetResourceId();
    auto text = [&](const char* key) { return FromTableText(language.GetText(key), id); };
    setObjectName("advancedBox");
    setWindowTitle(text("ADV_Title"));
    setFont(DialogFont());
    const DialogUnits du(font(), id == kChineseResource);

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
    m_style->setCurrentIndex(m_values.noticeStyle == NoticeStyle::Desktop ? 1 : 0);

    BuildRouterEntries(kRouterTop);
    const int bottom = kRouterTop + static_cast<int>(m_entries.size()) * kRowHeight + 2;
    m_show = new QCheckBox(text("ENB_ShowValues"), this);
    m_show->setObjectName("showRouterValuesBox");
    m_show->setGeometry(du.Rect(7, bottom + 2, 160, 10));
    connect(m_show, &QCheckBox::toggled, this, [this](bool shown) {
        for (const RouterEntry& entry : m_entries)
            entry.edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });

    auto* ok = new QPushButton(text("BTN_OK"), this);
    ok->setObjectName("okButton");
    ok->setGeometry(du.Rect(176, bottom, 38, 14));
    auto* cancel = new QPushButton(text("BTN_Cancel"), this);
    cancel->setObjectName("cancelButton");
    cancel->setGeometry(du.Rect(218, bottom, 41, 14));
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(du.Size(268, bottom + 18));
}

void AdvancedBox::BuildRouterEntries(int top) {
    const int id = m_language.GetResourceId();
    const DialogUnits du(font(), id == kChineseResource);
    for (const RouterValueRule& rule : kRouterValueRules) {
        if (rule.labelKey == nullptr) continue;
        const int y = top + static_cast<int>(m_entries.size()) * kRowHeight;
        auto* label = new QLabel(FromTableText(m_language.GetText(rule.labelKey), id), this);
        label->setObjectName(QString::fromLatin1(rule.name) + "Label");
        label->setGeometry(du.Rect(7, y + 2, 120, 8));
        // Masked, and Qt refuses to copy a masked text out of the entry.
        auto* edit = new QLineEdit(QString::fromStdString(m_values.router.*rule.member), this);
        edit->setObjectName(QString::fromLatin1(rule.name) + "Edit");
        edit->setEchoMode(QLineEdit::Password);
        edit->setGeometry(du.Rect(130, y, 131, 12));
        label->setBuddy(edit);
        m_entries.push_back({&rule, edit});
    }
}

bool AdvancedBox::TakeRouterValues(RouterValues& into) {
    for (const RouterEntry& entry : m_entries) {
        const std::string value = entry.edit->text().toStdString();
        const RouterValueFault fault = CheckRouterValue(*entry.rule, value);
        if (fault == RouterValueFault::None) {
            into.*entry.rule->member = value;
            continue;
        }
        std::string said = m_language.GetText(entry.rule->ruleKey) + " ";
        if (fault == RouterValueFault::Length) {
            std::string count = m_language.GetText("Router_Length_Msg");
            if (const auto at = count.find("%1"); at != std::string::npos)
                count.replace(at, 2, std::to_string(entry.edit->text().size()));
            said += count;
        } else {
            said += m_language.GetText("Router_Char_Msg");
        }
        if (m_warn) m_warn(said);
        entry.edit->setFocus();
        entry.edit->selectAll();
        return false;
    }
    return true;
}

void AdvancedBox::OnOk() {
    std::vector<std::string> invalid;
    const RouterPin pin = ParseRouterAddresses(m_routers->text().toStdString(), &invalid);
    if (!invalid.empty()) {
        if (m_warn) m_warn(m_language.GetText("Router_Addr_Msg"));
        return;
    }
    RouterValues router = m_values.router;
    if (!TakeRouterValues(router)) return;
    m_values.routerAddresses = JoinRouterAddresses(pin);
    m_values.noticeStyle = m_style->currentIndex() == 1 ? NoticeStyle::Desktop : NoticeStyle::Popup;
    m_values.router = router;
    accept();
}

}  // namespace torvane
