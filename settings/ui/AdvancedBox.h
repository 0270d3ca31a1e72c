// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>
#include <functional>
#include <vector>

#include "router/RouterValues.h"
#include "lang/LanguageTable.h"
#include "settings/SettingsStore.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace torvane {

// The Advanced box of the settings window: the routers whose signed lines are taken
// (RouterAddresses), the notice style, and the values shared with the router (key, vector,
// suffix, filler) in masked entries. OK checks them all; a list that is not IPv4 addresses
// separated by commas, or a router value not of its form, is refused with a warning and the
// box stays open.
class AdvancedBox : public QDialog {
    Q_OBJECT

public:
    struct Values {
        std::string routerAddresses;
        NoticeStyle noticeStyle = NoticeStyle::Popup;
        RouterValues router;
        std::string alertCommand;  // as the settings file holds it
    };
    // Runs a command line once with a sample alert, off the event loop, and hands back on it
    // what the command said and how it ended (or why it was not run).
    using TestCommand = std::function<void(const std::string& command, std::function<void(const std::string&)> done)>;
    // warn shows a warning text; the caller applies the values after accept. testCommand, when
    // given, backs the Test button beside the command.
    AdvancedBox(const LanguageTable& language, Values values, std::function<void(const std::string&)> warn,
                QWidget* parent, TestCommand testCommand = nullptr);

    // The values as accepted (the addresses normalised to "a, b").
    const Values& Result() const { return m_values; }

private:
    struct RouterEntry {
        const RouterValueRule* rule;
        QLineEdit* edit;
    };
    // One row of the grid per router value: its text, its masked entry.
    void BuildRouterEntries(QGridLayout& grid);
    // The show-values box and OK and Cancel, on the box's last line.
    QHBoxLayout* BuildButtons();
    // The command for each alert, its Test button and what the last test said.
    void BuildCommand(QVBoxLayout& layout);
    void OnTest();
    void ShowTestReport(const std::string& report);
    QString Text(const char* key) const;
    void OnOk();
    // False, with the warning said and the entry focused, when an entry is not of its form.
    bool TakeRouterValues(RouterValues& into);

    const LanguageTable& m_language;
    Values m_values;
    std::function<void(const std::string&)> m_warn;
    QLineEdit* m_routers = nullptr;
    QComboBox* m_style = nullptr;
    QCheckBox* m_show = nullptr;
    std::vector<RouterEntry> m_entries;
    TestCommand m_testCommand;
    QLineEdit* m_command = nullptr;
    QPushButton* m_test = nullptr;
    QLabel* m_testResult = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace torvane
