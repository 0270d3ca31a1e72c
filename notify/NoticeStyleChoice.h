// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>

#include "notify/Notifier.h"

namespace torvane {

// Whether notices go to the desktop's notification service: when the user chose it, when
// no tray host is there to anchor the pop-up, or on Wayland, where a client cannot place
// its own window at the panel edge; never when no service answers.
bool UseDesktopNotifications(bool desktopChosen, bool trayHost, bool wayland, bool serviceAvailable);

// Forwards every call to the notifier that presented the last notice. The choice is made anew
// for each notice, so a tray host that appears after start (autostart before the panel)
// or a changed setting takes effect with the next notice.
class SwitchingNotifier : public INotifier {
public:
    explicit SwitchingNotifier(INotifier& initial) : m_current(&initial) {}
    void SetChooser(std::function<INotifier*()> choose) { m_choose = std::move(choose); }
    const INotifier& Current() const { return *m_current; }

    void Present(const Notice& notice) override {
        if (m_choose)
            if (INotifier* chosen = m_choose()) m_current = chosen;
        m_current->Present(notice);
    }
    void Update(const Notice& notice) override { m_current->Update(notice); }
    void Withdraw() override { m_current->Withdraw(); }

private:
    INotifier* m_current;
    std::function<INotifier*()> m_choose;
};

}  // namespace torvane
