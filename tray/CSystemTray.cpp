// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/CSystemTray.h"

#include <QIcon>
#include <QMenu>

#include "gui/TableText.h"

namespace torvane {

namespace {

// Runs a tray icon whose menu comes from one fixed table and whose clicks leave through the
// caller's callbacks. CreateTrayIcon builds the menu and stores the icon's state, but nothing is
// visible until OnHost reports a tray host and makes the Qt icon. Later changes go into the stored
// state and, once the icon exists, to it as well. Table order matters, because a default item can
// be named by its position.
struct MenuItem {
    int id;           // 0: separator
    const char* key;  // its text in the language table
};

constexpr MenuItem kMenu[] = {
    {kCmdAbout, "MENU_About"},     {0, nullptr}, {kCmdAlert, "MENU_Alert"},
    {kCmdHistory, "MENU_History"}, {0, nullptr}, {kCmdExit, "MENU_Exit"},
};

}  // namespace

QIcon ResourceIcon(int iconId) {
    QIcon icon;
    // Image 210 at size 16 is read from ":/icons/icon210-16.png".
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/icon%1-%2.png").arg(iconId).arg(size), QSize(size, size));
    return icon;
}

CSystemTray::CSystemTray(const LanguageTable& language, Callbacks callbacks)
    : m_language(language), m_resourceId(language.GetResourceId()), m_callbacks(std::move(callbacks)) {
}

CSystemTray::~CSystemTray() {
    if (m_icon) m_icon->hide();
}

// Must run before OnHost can show anything. A return of 1 means the request is stored, not that an
// icon is on screen.
int CSystemTray::CreateTrayIcon(const std::string& tooltip, int iconId, int menuId) {
    m_menuId = menuId;
    m_iconId = iconId;
    m_tooltip = FromTableText(tooltip, m_resourceId);
    m_menu = BuildMenu();
    QObject::connect(m_menu.get(), &QMenu::triggered, this, [this](QAction* action) {
        if (m_callbacks.command) m_callbacks.command(action->data().toInt());
    });
    m_bMenuEnabled = 0;
    m_wanted = true;
    m_bIconAdded = 1;
    return m_bIconAdded;
}

// An icon made under StatusNotifier counts as shown only by that kind of host; one made under
// XEmbed counts for either kind.
bool CSystemTray::ShownBy(TrayHost::Kind host) const {
    if (m_madeFor == TrayHost::Kind::StatusNotifier) return host == TrayHost::Kind::StatusNotifier;
    return host != TrayHost::Kind::None;
}

void CSystemTray::OnHost(TrayHost::Kind host) {
    // An existing icon is kept when the host goes or changes, so m_madeFor stays at the kind it
    // was made for.
    if (host == TrayHost::Kind::None || !m_wanted || m_icon) return;
    // Qt decides here, once for the run, whether its icon speaks StatusNotifierItem.
    m_madeFor = host;
    m_icon = std::make_unique<QSystemTrayIcon>(ResourceIcon(m_iconId));
    m_icon->setToolTip(m_tooltip);
    // Qt does not take ownership of the menu, so m_menu must live as long as the icon uses it.
    m_icon->setContextMenu(m_menu.get());
    QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, this,
                     [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); });
    m_icon->show();
}

void CSystemTray::Reregister() {
    if (!m_icon) return;
    m_icon->hide();
    m_icon->show();
}

int CSystemTray::SetDefaultMenuItem(int item, int byPosition) {
    m_nDefaultItem = item;
    m_bDefaultByPos = byPosition;
    if (m_menu) {
        const auto actions = m_menu->actions();
        for (int position = 0; position < actions.size(); ++position) {
            QAction* action = actions[position];
            // A separator carries no data, which reads as command 0 and could match a default of
            // 0.
            if (action->isSeparator()) continue;
            QFont font = action->font();
            font.setBold(IsDefault(position, action->data().toInt()));
            action->setFont(font);
        }
    }
    return 1;
}

int CSystemTray::ChangeIcon(int iconId) {
    // Refused until CreateTrayIcon has run; between that and OnHost the new id is only stored, and
    // OnHost uses it.
    if (!m_bIconAdded) return 0;
    m_iconId = iconId;
    if (m_icon) m_icon->setIcon(ResourceIcon(iconId));
    return 1;
}

int CSystemTray::ChangeTooltip(const std::string& tooltip) {
    if (!m_bIconAdded) return 0;
    m_tooltip = FromTableText(tooltip, m_resourceId);
    if (m_icon) m_icon->setToolTip(m_tooltip);
    return 1;
}

bool CSystemTray::IsDefault(int position, int command) const {
    return m_bDefaultByPos ? position == m_nDefaultItem : command == m_nDefaultItem;
}

std::unique_ptr<QMenu> CSystemTray::BuildMenu() const {
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("trayMenu%1").arg(m_menuId));
    int position = 0;
    for (const MenuItem& item : kMenu) {
        if (item.id == 0) {
            menu->addSeparator();
        } else {
            QAction* action = menu->addAction(FromTableText(m_language.GetText(item.key), m_resourceId));
            // The triggered handler and SetDefaultMenuItem read the command back from here.
            action->setData(item.id);
            if (IsDefault(position, item.id)) {
                QFont bold = action->font();
                bold.setBold(true);
                action->setFont(bold);
            }
        }
        // Separators count too, so positions agree with the menu's action list and with kMenu:
        // About is 0, Alert is 2, Exit is 5.
        ++position;
    }
    return menu;
}

void CSystemTray::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Context:
            // The host (or Qt, on an XEmbed tray) shows the menu handed to the icon.
            return;
        case QSystemTrayIcon::Trigger:
            if (m_callbacks.recall) m_callbacks.recall();
            return;
        case QSystemTrayIcon::DoubleClick: {
            int command = m_nDefaultItem;
            if (m_bDefaultByPos) {
                // A position outside the table sends nothing; position 2 sends kCmdAlert.
                if (m_nDefaultItem < 0 || m_nDefaultItem >= static_cast<int>(std::size(kMenu))) return;
                command = kMenu[m_nDefaultItem].id;
            }
            if (m_callbacks.command) m_callbacks.command(command);
            return;
        }
        default:
            return;
    }
}

}  // namespace torvane
