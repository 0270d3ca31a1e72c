// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QWidget>

#include "lang/LanguageTable.h"
#include "firewall/dbus/FirewallCheck.h"

class QLabel;
class QPushButton;

namespace torvane {

// The settings window's word on the host firewall: shown only while the firewall keeps the
// port closed or an attempt to open it failed. With firewalld it offers to let the router in
// (in the zone of the interface that reaches it, for its address alone), asking on its own
// line before it touches the zone "public"; with ufw it gives the command to type.
class FirewallPanel : public QWidget {
    Q_OBJECT
public:
    FirewallPanel(FirewallCheck& check, const LanguageTable& language, QWidget* parent);

    // True while the panel has something to say.
    bool Wanted() const { return m_wanted; }

signals:
    // Wanted() or the text changed.
    // Named as Qt names its own signals.
    // NOLINTNEXTLINE(readability-identifier-naming)
    void updated();

private:
    void Update();
    void Open();
    void Planned(const FirewallOpening& opening);
    void StartOpening(const FirewallOpening& opening);
    void Answered(bool yes);
    void ShowQuestion(bool shown);
    void Opened(const FirewalldOpenResult& result);
    QString QText(const char* key) const;

    FirewallCheck& m_check;
    const LanguageTable& m_language;
    QLabel* m_note;
    QPushButton* m_openButton;
    QPushButton* m_yesButton;
    QPushButton* m_noButton;
    FirewallOpening m_asked;  // waits for Yes or No while the question is shown
    bool m_wanted = false;
    bool m_opening = false;
};

}  // namespace torvane
