// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDBusConnection>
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

class DBusMenuExporter;
class StatusNotifierItem;

// The tray icon: our own StatusNotifierItem (with the menu over dbusmenu) while a
// StatusNotifierWatcher serves, registered with every watcher that comes; Qt's
// QSystemTrayIcon only while an XEmbed tray serves and no watcher does, so Qt never makes an
// item of its own, and never tries X on Wayland. A left click (Activate) recalls the notice;
// a double click on the embedded icon, or a middle click on the item (SecondaryActivate),
// runs the default item; a right click shows the menu, where the host asks for it
// (ContextMenu) too.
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

    // language: the table of the menu texts; it outlives the tray. bus: the program's
    // session-bus connection (a disconnected one: no item).
    SystemTray(const LanguageTable& language, Actions actions, QDBusConnection bus);
    ~SystemTray() override;

    bool CreateTrayIcon(const std::string& tooltip, TrayImage image) override;
    void SetDefaultMenuItem(int position) override;
    bool ChangeIcon(TrayImage image) override;
    bool ChangeTooltip(const std::string& tooltip) override;
    // The menu stays offered while the window is shown too: a host that finds no menu shows
    // its own instead, and Exit must stay within reach.
    void EnableMenu(bool enabled) override { m_menuEnabled = enabled; }
    // On the item: NeedsAttention with the attention icon; an embedded icon, which has no
    // attention state, shows the alert image in place of the main one while it lasts.
    void SetAttention(bool wanted) override;
    bool Attention() const { return m_attention; }
    // Fills the "Muted alerts" submenu and enables "Unmute all" from Actions::mutes; also
    // whenever the menu opens.
    void RefreshMutes();

    // The menu (items and texts of the language table).
    std::unique_ptr<QMenu> BuildMenu() const;
    // The items' texts anew, for a state they follow (paused or not).
    void RefreshLabels();
    // The menu handed to the icon; null before CreateTrayIcon.
    QMenu* Menu() const { return m_menu.get(); }
    // Qt's embedded icon: only while an XEmbed tray and no watcher serves.
    QSystemTrayIcon* Icon() const { return m_icon.get(); }
    // The StatusNotifierItem; null before CreateTrayIcon or without a bus.
    StatusNotifierItem* Item() const { return m_item.get(); }
    void OnActivated(QSystemTrayIcon::ActivationReason reason);
    // The tray host now: the item registers with a watcher, the embedded icon comes or goes.
    void OnHost(TrayHost::Kind host);
    // Whether the host now shows the icon.
    bool ShownBy(TrayHost::Kind host) const;
    // A new StatusNotifierWatcher: the item registers with it.
    void Reregister();

private:
    void Run(int position) const;
    // The image the icon shows now.
    TrayImage ShownImage() const;
    void MakeItem();
    void MakeEmbeddedIcon();
    // The menu at (x, y), for a host that draws none (ContextMenu).
    void PopUpMenu(int x, int y);

    const LanguageTable& m_language;
    Actions m_actions;
    bool m_iconAdded = false;
    bool m_menuEnabled = false;
    int m_defaultItem = 0;
    TrayImage m_image = TrayImage::Main;
    QString m_tooltip;
    bool m_wanted = false;
    bool m_attention = false;
    QDBusConnection m_bus;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<DBusMenuExporter> m_menuExporter;
    std::unique_ptr<StatusNotifierItem> m_item;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

// The icon of an image in every size we ship.
QIcon ResourceIcon(TrayImage image);
// The item's icon while alerts wait to be seen, in the same sizes.
QIcon AttentionIcon();

}  // namespace torvane
