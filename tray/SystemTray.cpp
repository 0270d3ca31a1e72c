// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/SystemTray.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>

#include "gui/PlainToolTip.h"
#include "tray/sni/DBusMenuExporter.h"
#include "tray/sni/StatusNotifierItem.h"

namespace torvane {

namespace {

struct MenuItem {
    const char* key;  // its text in the language table; nullptr: a separator
    std::function<void()> SystemTray::Actions::*action;
};

using A = SystemTray::Actions;
const MenuItem kMenu[] = {
    {"MENU_About", &A::about},     {nullptr, nullptr}, {"MENU_Alert", &A::showWindow},
    {"MENU_History", &A::history}, {nullptr, nullptr}, {"MENU_Exit", &A::exit},
};

const QString kMenuPath = QStringLiteral("/MenuBar");

QIcon IconOfStem(const QString& stem) {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/%1-%2.png").arg(stem).arg(size), QSize(size, size));
    return icon;
}

}  // namespace

QIcon ResourceIcon(TrayImage image) {
    const std::string_view file = TrayImageFile(image);
    return IconOfStem(QString::fromLatin1(file.data(), static_cast<qsizetype>(file.size())));
}

QIcon AttentionIcon() {
    return IconOfStem(QStringLiteral("attention"));
}

SystemTray::SystemTray(const LanguageTable& language, Actions actions, QDBusConnection bus)
    : m_language(language), m_actions(std::move(actions)), m_bus(std::move(bus)) {
}

SystemTray::~SystemTray() {
    if (m_icon) m_icon->hide();
    m_item.reset();
    m_menuExporter.reset();
}

bool SystemTray::CreateTrayIcon(const std::string& tooltip, TrayImage image) {
    m_image = image;
    m_tooltip = QString::fromStdString(tooltip);
    m_menu = BuildMenu();
    QObject::connect(m_menu.get(), &QMenu::triggered, this, [this](QAction* action) { Run(action->data().toInt()); });
    m_menuEnabled = false;
    m_wanted = true;
    m_iconAdded = true;
    if (m_bus.isConnected()) MakeItem();
    return true;
}

void SystemTray::MakeItem() {
    m_menuExporter = std::make_unique<DBusMenuExporter>(m_bus, kMenuPath, m_menu.get());
    StatusNotifierItem::Calls calls{
        .activate = [this](int, int) { OnActivated(QSystemTrayIcon::Trigger); },
        .secondaryActivate = [this](int, int) { Run(m_defaultItem); },
        .contextMenu = [this](int x, int y) { PopUpMenu(x, y); },
    };
    m_item = std::make_unique<StatusNotifierItem>(m_bus, QStringLiteral("torvane-alert"), QDBusObjectPath(kMenuPath),
                                                  std::move(calls));
    m_item->SetTitle(QString::fromStdString(m_language.GetText("Main_Window_Title")));
    m_item->SetIcon(ResourceIcon(m_image));
    m_item->SetAttentionIcon(AttentionIcon());
    m_item->SetToolTip(m_tooltip);
    m_item->SetAttention(m_attention);
}

void SystemTray::PopUpMenu(int x, int y) {
    // On Wayland a menu with no window of ours under it cannot be a popup and becomes a
    // window of its own: one of fixed size, which tiling compositors (sway) float instead of
    // filling the screen with it.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        m_menu->ensurePolished();
        m_menu->setFixedSize(m_menu->sizeHint());
    }
    // No nested event loop: the menu opens and the call is over. A host that gives no point
    // gets the menu at the pointer.
    m_menu->popup(x == 0 && y == 0 ? QCursor::pos() : QPoint(x, y));
}

void SystemTray::MakeEmbeddedIcon() {
    m_icon = std::make_unique<QSystemTrayIcon>(ResourceIcon(m_image));
    m_icon->setToolTip(PlainToolTip(m_tooltip));
    m_icon->setContextMenu(m_menu.get());
    QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, this,
                     [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); });
    m_icon->show();
}

void SystemTray::Run(int position) const {
    if (position < 0 || position >= static_cast<int>(std::size(kMenu))) return;
    const auto action = kMenu[position].action;
    if (action != nullptr && m_actions.*action) (m_actions.*action)();
}

bool SystemTray::ShownBy(TrayHost::Kind host) const {
    if (host == TrayHost::Kind::StatusNotifier) return m_item != nullptr;
    return host == TrayHost::Kind::XEmbed && m_wanted;
}

void SystemTray::OnHost(TrayHost::Kind host) {
    if (!m_wanted) return;
    if (host != TrayHost::Kind::XEmbed && m_icon) {
        m_icon->hide();
        m_icon.reset();
    }
    if (host == TrayHost::Kind::StatusNotifier && m_item) m_item->Register();
    // Qt decides at its first icon, once for the run, whether that icon speaks
    // StatusNotifierItem: with no watcher there it never does.
    if (host == TrayHost::Kind::XEmbed && !m_icon) MakeEmbeddedIcon();
}

void SystemTray::Reregister() {
    if (m_item) m_item->Register();
}

void SystemTray::SetAttention(bool wanted) {
    m_attention = wanted;
    if (m_item) m_item->SetAttention(wanted);
}

void SystemTray::SetDefaultMenuItem(int position) {
    m_defaultItem = position;
    if (!m_menu) return;
    const auto actions = m_menu->actions();
    for (int at = 0; at < actions.size(); ++at) {
        if (actions[at]->isSeparator()) continue;
        QFont font = actions[at]->font();
        font.setBold(at == m_defaultItem);
        actions[at]->setFont(font);
    }
}

bool SystemTray::ChangeIcon(TrayImage image) {
    if (!m_iconAdded) return false;
    m_image = image;
    if (m_icon) m_icon->setIcon(ResourceIcon(image));
    if (m_item) m_item->SetIcon(ResourceIcon(image));
    return true;
}

bool SystemTray::ChangeTooltip(const std::string& tooltip) {
    if (!m_iconAdded) return false;
    m_tooltip = QString::fromStdString(tooltip);
    // An embedded icon shows its tooltip through QToolTip, which guesses rich text; a
    // StatusNotifierItem host gets the plain title its protocol asks for.
    if (m_icon) m_icon->setToolTip(PlainToolTip(m_tooltip));
    if (m_item) m_item->SetToolTip(m_tooltip);
    return true;
}

std::unique_ptr<QMenu> SystemTray::BuildMenu() const {
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("trayMenu"));
    int position = 0;
    for (const MenuItem& item : kMenu) {
        if (item.key == nullptr) {
            menu->addSeparator();
        } else {
            QAction* action = menu->addAction(QString::fromStdString(m_language.GetText(item.key)));
            action->setData(position);
            if (position == m_defaultItem) {
                QFont bold = action->font();
                bold.setBold(true);
                action->setFont(bold);
            }
        }
        ++position;
    }
    return menu;
}

void SystemTray::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Context:
            // The host (or Qt, on an XEmbed tray) shows the menu handed to the icon.
            return;
        case QSystemTrayIcon::Trigger:
            if (m_actions.recall) m_actions.recall();
            return;
        case QSystemTrayIcon::DoubleClick:
            Run(m_defaultItem);
            return;
        default:
            return;
    }
}

}  // namespace torvane
