// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lang/LanguageTable.h"
#include "tray/TrayHost.h"
#include "tray/TrayIcon.h"

class QMenu;

namespace torvane {

// The tray icon on QSystemTrayIcon. Its menu is handed to Qt once and kept, so a
// StatusNotifierItem host can read it over D-Bus and an XEmbed tray shows it on a right
// click; a left click recalls the notice; a double click sends the default item's command.
// The icon is made only once a tray host is there (see TrayHost), and registers again when
// a StatusNotifierWatcher is replaced (a panel restarted).
class SystemTray : public QObject, public ITrayIcon {
public:
    // What the menu's items and the clicks do; an empty one does nothing.
    struct Actions {
        std::function<void()> about;
        std::function<void()> showWindow;  // the "Alert..." item: the settings window
        std::function<void()> history;
        std::function<void()> exit;
        std::function<void()> recall;  // left button, when recall is allowed
        std::function<void()> unmuteAll = nullptr;
        // The mutes in force, one line each, for the "Muted alerts" submenu.
        std::function<std::vector<std::string>()> mutes = nullptr;
        std::function<void()> pause = nullptr;   // notices paused for an hour, or resumed while paused
        std::function<bool()> paused = nullptr;  // whether they are paused: the item then offers to resume
    };

    // language: the table of the menu texts; it outlives the tray.
    SystemTray(const LanguageTable& language, Actions actions);
    ~SystemTray() override;

    bool CreateTrayIcon(const std::string& tooltip, TrayImage image) override;
    void SetDefaultMenuItem(int position) override;
    bool ChangeIcon(TrayImage image) override;
    bool ChangeTooltip(const std::string& tooltip) override;
    // The menu stays offered while the window is shown too: a host that finds no menu shows
    // its own instead, and Exit must stay within reach.
    void EnableMenu(bool enabled) override { m_menuEnabled = enabled; }
    // Remembers the wish; the icon shows the alert image in place of the main one while it
    // lasts (an XEmbed tray has no attention state of its own).
    void SetAttention(bool wanted) override;
    bool Attention() const { return m_attention; }
    // Fills the "Muted alerts" submenu and enables "Unmute all" from Actions::mutes; also
    // whenever the menu opens.
    void RefreshMutes();

    // The menu (items and texts of the language table).
    std::unique_ptr<QMenu> BuildMenu() const;
    // The items' texts anew, for a state they follow (paused or not).
    void RefreshLabels();
    QString ShownTooltip() const;
    // The menu handed to the icon; null before CreateTrayIcon.
    QMenu* Menu() const { return m_menu.get(); }
    // Null until a tray host has been seen.
    QSystemTrayIcon* Icon() const { return m_icon.get(); }
    void OnActivated(QSystemTrayIcon::ActivationReason reason);
    // The tray host now; the icon is made at the first one, for its protocol.
    void OnHost(TrayHost::Kind host);
    // Whether the host now shows the icon: one made for a StatusNotifierWatcher needs one.
    bool ShownBy(TrayHost::Kind host) const;
    // A new StatusNotifierWatcher: the icon registers with it.
    void Reregister();

private:
    void Run(int position) const;
    // The image the icon shows now.
    TrayImage ShownImage() const;

    const LanguageTable& m_language;
    Actions m_actions;
    bool m_iconAdded = false;
    bool m_menuEnabled = false;
    int m_defaultItem = 0;
    TrayImage m_image = TrayImage::Main;
    QString m_tooltip;
    bool m_wanted = false;
    bool m_attention = false;
    TrayHost::Kind m_madeFor = TrayHost::Kind::None;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

// The icon of an image in every size we ship.
QIcon ResourceIcon(TrayImage image);

}  // namespace torvane
