// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ui/AdvancedBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTimer>

#include "gui/OnScreen.h"
#include "router/RouterPin.h"

namespace torvane {

// Builds the dialog from a copy of the caller's values and writes the fields back into that copy
// only when OK finds them all acceptable, so a cancelled box leaves the copy as it was given. The
// constructor lays out the rows from top to bottom; the handlers then work on the widgets it
// stored in members. Warnings and the command test go out through the two callbacks, and a test's
// report comes back into the box if it still exists. The language table is held by reference and
// read again for later messages, so it must outlive the box.
AdvancedBox::AdvancedBox(const LanguageTable& language, Values values, std::function<void(const std::string&)> warn,
                         QWidget* parent, TestCommand testCommand)
    : QDialog(parent),
      m_language(language),
      m_values(std::move(values)),
      m_warn(std::move(warn)),
      m_testCommand(std::move(testCommand)) {
    setObjectName("advancedBox");
    setWindowTitle(Text("ADV_Title"));
    auto* layout = new QVBoxLayout(this);
    // As large as its texts ask.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* routersLabel = new QLabel(Text("STR_Routers"), this);
    routersLabel->setObjectName("routersLabel");
    m_routers = new QLineEdit(QString::fromStdString(m_values.routerAddresses), this);
    m_routers->setObjectName("routersEdit");
    routersLabel->setBuddy(m_routers);
    layout->addWidget(routersLabel);
    layout->addWidget(m_routers);
    // The notice style and the router values: each text beside its field.
    auto* grid = new QGridLayout;
    auto* styleLabel = new QLabel(Text("STR_NoticeStyle"), this);
    styleLabel->setObjectName("noticeStyleLabel");
    m_style = new QComboBox(this);
    m_style->setObjectName("noticeStyleList");
    m_style->addItem(Text("OPT_Popup"));
    m_style->addItem(Text("OPT_Desktop"));
    // Index 0 is Popup and 1 is Desktop, in the order the items were added. OnOk maps the index
    // back the same way, so a reordered or inserted item must change both places.
    m_style->setCurrentIndex(m_values.noticeStyle == NoticeStyle::Desktop ? 1 : 0);
    styleLabel->setBuddy(m_style);
    grid->addWidget(styleLabel, 0, 0);
    grid->addWidget(m_style, 0, 1);
    BuildRouterEntries(*grid);
    layout->addLayout(grid);
    BuildCommand(*layout);
    layout->addLayout(BuildButtons());
}

void AdvancedBox::BuildCommand(QVBoxLayout& layout) {
    auto* label = new QLabel(Text("STR_AlertCommand"), this);
    label->setObjectName("alertCommandLabel");
    m_command = new QLineEdit(QString::fromStdString(m_values.alertCommand), this);
    m_command->setObjectName("alertCommandEdit");
    label->setBuddy(m_command);
    m_test = new QPushButton(Text("BTN_TestCommand"), this);
    m_test->setObjectName("testCommandButton");
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field would
    // click one. With this off here and on OK and Cancel, Enter neither runs the command nor
    // closes the box.
    m_test->setAutoDefault(false);
    // An empty callback leaves the button disabled, which is what lets OnTest call it without a
    // check.
    m_test->setEnabled(m_testCommand != nullptr);
    connect(m_test, &QPushButton::clicked, this, [this] { OnTest(); });
    // What the command printed is shown as text, never as markup.
    m_testResult = new QLabel(this);
    m_testResult->setObjectName("testCommandResult");
    m_testResult->setTextFormat(Qt::PlainText);
    m_testResult->setWordWrap(true);
    m_testResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* row = new QHBoxLayout;
    row->addWidget(m_command, 1);
    row->addWidget(m_test);
    layout.addWidget(label);
    layout.addLayout(row);
    layout.addWidget(m_testResult);
}

// Tests the command as typed now, before OK has stored it. The button stays disabled until the
// report arrives, so one box has a single test running at a time.
void AdvancedBox::OnTest() {
    m_test->setEnabled(false);
    m_testResult->setText(Text("Cmd_Testing"));
    // The report may come after the box is destroyed. The QPointer is null by then and the report
    // is dropped, where a captured this would dangle.
    QPointer<AdvancedBox> box(this);
    m_testCommand(m_command->text().toStdString(), [box](const std::string& report) {
        if (AdvancedBox* open = box.data()) open->ShowTestReport(report);
    });
}

void AdvancedBox::ShowTestReport(const std::string& report) {
    // A long answer is cut: the box must stay on the screen.
    constexpr int kShownCharacters = 2000;
    // A report of 2500 characters shows its first 2000; a shorter one is shown whole.
    m_testResult->setText(QString::fromStdString(report).left(kShownCharacters));
    m_test->setEnabled(true);
}

QString AdvancedBox::Text(const char* key) const {
    return QString::fromStdString(m_language.GetText(key));
}

QHBoxLayout* AdvancedBox::BuildButtons() {
    m_show = new QCheckBox(Text("ENB_ShowValues"), this);
    m_show->setObjectName("showRouterValuesBox");
    // The entries are looked up at each toggle, not when connecting. The box starts unchecked,
    // which matches the Password mode the entries are built with.
    connect(m_show, &QCheckBox::toggled, this, [this](bool shown) {
        for (const RouterEntry& entry : m_entries)
            entry.edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    auto* ok = new QPushButton(Text("BTN_OK"), this);
    ok->setObjectName("okButton");
    auto* cancel = new QPushButton(Text("BTN_Cancel"), this);
    cancel->setObjectName("cancelButton");
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Made without a parent; the constructor's addLayout hands it to the dialog's layout.
    auto* row = new QHBoxLayout;
    row->addWidget(m_show);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

void AdvancedBox::BuildRouterEntries(QGridLayout& grid) {
    for (const RouterValueRule& rule : kRouterValueRules) {
        // A rule without a label gets no entry, so its value can't be edited here and passes
        // through OnOk unchanged.
        if (rule.labelKey == nullptr) continue;
        auto* label = new QLabel(Text(rule.labelKey), this);
        label->setObjectName(QString::fromLatin1(rule.name) + "Label");
        // Masked, and Qt refuses to copy a masked text out of the entry.
        auto* edit = new QLineEdit(QString::fromStdString(m_values.router.*rule.member), this);
        edit->setObjectName(QString::fromLatin1(rule.name) + "Edit");
        edit->setEchoMode(QLineEdit::Password);
        label->setBuddy(edit);
        // Read once before adding, since placing the label already raises the count. The notice
        // style holds row 0, so the first entry goes to row 1 and the next to row 2.
        const int row = grid.rowCount();
        grid.addWidget(label, row, 0);
        grid.addWidget(edit, row, 1);
        // Keeps a pointer to the rule in the table, so the loop must go by reference: a copy would
        // be gone after its turn.
        m_entries.push_back({&rule, edit});
    }
}

// Stops at the first entry that fails, when earlier entries may already be written to the target.
// The caller therefore passes a scratch copy.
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
            // The translated text may lack the placeholder and is then used as it is. With 5
            // characters typed, "%1" becomes "5".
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
    // Starts from the current values so that those without an entry are kept. The members of
    // m_values are assigned only after both checks have passed, so a refused OK changes nothing.
    RouterValues router = m_values.router;
    if (!TakeRouterValues(router)) return;
    m_values.routerAddresses = JoinRouterAddresses(pin);
    m_values.noticeStyle = m_style->currentIndex() == 1 ? NoticeStyle::Desktop : NoticeStyle::Popup;
    m_values.router = router;
    m_values.alertCommand = m_command->text().toStdString();
    accept();
}

// The delayed call has the box as its context object, so Qt drops it if the box is destroyed
// first.
void AdvancedBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    KeepOnScreen(*this);
    // Once more when the window manager has framed it and the frame's size is known.
    QTimer::singleShot(0, this, [this] { KeepOnScreen(*this); });
}

}  // namespace torvane
