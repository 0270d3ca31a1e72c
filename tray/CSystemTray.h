// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

#include "lang/LanguageTable.h"
#include "tray/TrayIcon.h"

class QMenu;

namespace torvane {

// The tray icon on QSystemTrayIcon. The right-click menu is shown by hand, only while
// enabled; a left click recalls the notice; a double click sends the default item's command.
class CSystemTray : public QObject, public ITrayIcon {
public:
    struct Callbacks {
        std::function<void(int command)> command;  // to the main window
        std::function<void()> recall;              // left button, when recall is allowed
    };

    // language: the table of the menu texts; it outlives the tray.
    CSystemTray(const LanguageTable& language, Callbacks callbacks);
    ~CSystemTray() override;

    int CreateTrayIcon(const std::string& tooltip, int iconId, int menuId) override;
    int SetDefaultMenuItem(int item, int byPosition) override;
    int ChangeIcon(int iconId) override;
    int ChangeTooltip(const std::string& tooltip) override;
    void EnableMenu(int enabled) override { m_bMenuEnabled = enabled; }
    // Linux desktops draw no window animation to the tray.
    int AnimateToTray() override { return 0; }
    int AnimateFromTray() override { return 0; }

    int m_bIconAdded = 0;
    int m_bMenuEnabled = 0;
    int m_nDefaultItem = 0;
    int m_bDefaultByPos = 1;

    // The menu (items, texts of the language table and command ids), built anew when needed.
    std::unique_ptr<QMenu> BuildMenu() const;
    QSystemTrayIcon* Icon() const { return m_icon.get(); }
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

private:
    const LanguageTable& m_language;
    int m_resourceId;
    int m_menuId = kMenuEnglish;
    Callbacks m_callbacks;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QMenu> m_openMenu;
};

// The icon of a resource number (210, 250, 251) in every size we ship.
QIcon ResourceIcon(int iconId);

}  // namespace torvane
