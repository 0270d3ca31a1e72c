// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>
#include <functional>

#include "lang/LanguageTable.h"
#include "settings/SettingsStore.h"

class QComboBox;
class QLineEdit;

namespace torvane {

// The Advanced box of the settings window: the routers whose signed lines are taken
// (RouterAddresses) and the notice style. OK checks the addresses; a list that is not
// IPv4 addresses separated by commas is refused with a warning and the box stays open.
class AdvancedBox : public QDialog {
public:
    struct Values {
        std::string routerAddresses;
        NoticeStyle noticeStyle = NoticeStyle::Popup;
    };
    // warn shows the warning of a text key; the caller applies the values after accept.
    AdvancedBox(const LanguageTable& language, Values values, std::function<void(const char*)> warn, QWidget* parent);

    // The values as accepted (the addresses normalised to "a, b").
    const Values& Result() const { return m_values; }

private:
    void OnOk();

    const LanguageTable& m_language;
    Values m_values;
    std::function<void(const char*)> m_warn;
    QLineEdit* m_routers = nullptr;
    QComboBox* m_style = nullptr;
};

}  // namespace torvane
