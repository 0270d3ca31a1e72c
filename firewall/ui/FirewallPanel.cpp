// SPDX-License-Identifier: GPL-3.0-or-later
#include "firewall/ui/FirewallPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace torvane {

// Shows how the host firewall stands and walks the user through opening the port. Each finished
// check reaches Update, which sets the note and the buttons. A click runs Open, whose plan comes
// back in Planned; that reports a problem, starts the opening or puts a yes/no question that ends
// in Answered, and the outcome arrives in Opened. m_opening marks a request under way, and m_asked
// holds the plan while the question waits. The check and the language table are held by reference
// and must outlive the panel.
FirewallPanel::FirewallPanel(FirewallCheck& check, const LanguageTable& language, QWidget* parent)
    : QWidget(parent), m_check(check), m_language(language) {
    setObjectName("firewallPanel");
    m_note = new QLabel(this);
    m_note->setObjectName("firewallNote");
    // Zone names and firewalld's messages are shown as they came.
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    // The ufw command is there to be copied.
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_openButton = new QPushButton(QText("BTN_OpenPort"), this);
    m_openButton->setObjectName("openPortButton");
    m_openButton->setAutoDefault(false);
    m_yesButton = new QPushButton(QText("BTN_Yes"), this);
    m_yesButton->setObjectName("openPublicYesButton");
    m_noButton = new QPushButton(QText("BTN_No"), this);
    m_noButton->setObjectName("openPublicNoButton");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_note, 1);
    for (QPushButton* button : {m_openButton, m_yesButton, m_noButton}) {
        button->setAutoDefault(false);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    ShowQuestion(false);
    connect(m_openButton, &QPushButton::clicked, this, &FirewallPanel::Open);
    connect(m_yesButton, &QPushButton::clicked, this, [this] { Answered(true); });
    connect(m_noButton, &QPushButton::clicked, this, [this] { Answered(false); });
    connect(&m_check, &FirewallCheck::changed, this, &FirewallPanel::Update);
    // A check that finished before the connect sends this panel no signal, so its state is read
    // now. While one still runs Update returns early, and hide() then keeps the panel from
    // appearing with its parent.
    hide();
    Update();
}

QString FirewallPanel::QText(const char* key) const {
    return QString::fromStdString(m_language.GetText(key));
}

void FirewallPanel::Update() {
    const FirewallState& state = m_check.State();
    // While a check runs the last word stays: no flicker between two answers.
    if (state.kind == FirewallKind::Checking) return;
    // A new answer (another port, a reload) makes a pending question stale.
    ShowQuestion(false);
    // For kinds other than the two below the note keeps its last text.
    m_wanted = FirewallBlocks(state);
    if (state.kind == FirewallKind::FirewalldClosed) {
        QStringList zones;
        for (const std::string& zone : state.zones)
            zones << QString::fromStdString(zone);
        // Zones "public" and "home" end the note as "public, home".
        m_note->setText(QText("FW_Firewalld_Blocks") + ' ' + zones.join(QStringLiteral(", ")));
    } else if (state.kind == FirewallKind::UfwNotAllowed) {
        m_note->setText(QText("FW_Ufw_Blocks") + ' ' + QString::fromStdString(UfwAllowCommand(state.port)));
    }
    // A check can finish while a request is under way; the button then stays off, so that no
    // second request starts.
    m_openButton->setEnabled(!m_opening);
    setVisible(m_wanted);
    emit updated();
}

void FirewallPanel::Open() {
    m_opening = true;
    m_openButton->setEnabled(false);
    // The answer may come after the window is gone.
    m_check.PlanOpening([self = QPointer(this)](const FirewallOpening& opening) {
        if (self) self->Planned(opening);
    });
}

void FirewallPanel::Planned(const FirewallOpening& opening) {
    // Cleared whatever the plan says: after a problem the user can try again, and StartOpening
    // sets it once more when the plan goes ahead.
    m_opening = false;
    m_openButton->setEnabled(true);
    switch (opening.problem) {
        case FirewallOpening::Problem::NoRouter:
            m_note->setText(QText("FW_No_Router"));
            return emit updated();
        case FirewallOpening::Problem::NoRoute:
            m_note->setText(QText("FW_No_Route") + ' ' + QString::fromStdString(opening.unreachable));
            return emit updated();
        case FirewallOpening::Problem::NoAnswer:
            m_note->setText(QText("FW_No_Zone"));
            return emit updated();
        case FirewallOpening::Problem::None:
            break;
    }
    if (!opening.TouchesPublic()) return StartOpening(opening);
    // Asked here, on the panel's own line: the event loop goes on meanwhile.
    m_asked = opening;
    m_note->setText(QText("FW_Ask_Public") + ' ' + QString::fromStdString(opening.Addresses()) + '?');
    ShowQuestion(true);
    emit updated();
}

void FirewallPanel::ShowQuestion(bool shown) {
    if (!shown) m_asked = {};
    m_yesButton->setVisible(shown);
    m_noButton->setVisible(shown);
    // The open button never shows beside Yes and No. For ufw, where the note gives a command, no
    // button shows at all.
    m_openButton->setVisible(!shown && m_check.State().kind == FirewallKind::FirewalldClosed);
}

void FirewallPanel::Answered(bool yes) {
    // Copied first, because ShowQuestion(false) empties m_asked and StartOpening would get an
    // empty plan.
    const FirewallOpening opening = m_asked;
    ShowQuestion(false);
    if (yes) return StartOpening(opening);
    Update();
}

void FirewallPanel::StartOpening(const FirewallOpening& opening) {
    m_opening = true;
    m_openButton->setEnabled(false);
    m_note->setText(QText("FW_Opening"));
    emit updated();
    m_check.Open(opening, [self = QPointer(this)](const FirewalldOpenResult& result) {
        if (self) self->Opened(result);
    });
}

void FirewallPanel::Opened(const FirewalldOpenResult& result) {
    m_opening = false;
    m_openButton->setEnabled(true);
    switch (result.outcome) {
        // The note still reads FW_Opening and updated() is not emitted; Update replaces the text
        // when it next runs to its end.
        case FirewalldOpenResult::Outcome::Opened:
            // The check that follows says whether the port is open now.
            return;
        case FirewalldOpenResult::Outcome::Refused:
            // A refusal gets a fixed text without result.message; a failure shows the message too.
            m_note->setText(QText("FW_Open_Refused"));
            break;
        case FirewalldOpenResult::Outcome::Failed:
            m_note->setText(QText("FW_Open_Failed") + ' ' + QString::fromStdString(result.message));
            break;
    }
    emit updated();
}

}  // namespace torvane
