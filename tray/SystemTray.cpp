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
    // The text while the state says so, and that state.
    const char* keyWhileOn = nullptr;
    std::function<bool()> SystemTray::Actions::*state = nullptr;
    bool mutesList = false;  // the submenu of the mutes in force
};

using A = SystemTray::Actions;
const MenuItem kMenu[] = {
    {"MENU_About", &A::about},
    {nullptr, nullptr},
    {"MENU_Alert", &A::showWindow},
    {"MENU_History", &A::history},
    {"MENU_Pause", &A::pause, "MENU_Resume", &A::paused},
    {"MENU_Mutes", nullptr, nullptr, nullptr, true},
    {"MENU_UnmuteAll", &A::unmuteAll},
    {nullptr, nullptr},
    {"MENU_Exit", &A::exit},
};
constexpr int kUnmuteAllItem = 6;
const QString kMutesName = QStringLiteral("trayMutes");

// The item's text for the state now.
const char* KeyOf(const MenuItem& item, const SystemTray::Actions& actions) {
    const bool on = item.state != nullptr && actions.*item.state && (actions.*item.state)();
    return on ? item.keyWhileOn : item.key;
}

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
    QObject::connect(m_menu.get(), &QMenu::aboutToShow, this, [this] { RefreshMutes(); });
    RefreshMutes();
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
    m_icon = std::make_unique<QSystemTrayIcon>(ResourceIcon(ShownImage()));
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
    if (m_icon) m_icon->setIcon(ResourceIcon(ShownImage()));
    if (m_item) m_item->SetIcon(ResourceIcon(image));
    return true;
}

TrayImage SystemTray::ShownImage() const {
    return m_attention && m_image == TrayImage::Main ? TrayImage::Alert : m_image;
}

void SystemTray::SetAttention(bool wanted) {
    if (wanted == m_attention) return;
    m_attention = wanted;
    if (m_item) m_item->SetAttention(wanted);
    // An embedded icon has no attention state of its own: it keeps the alert image instead.
    if (m_icon) m_icon->setIcon(ResourceIcon(ShownImage()));
}

void SystemTray::RefreshMutes() {
    if (!m_menu) return;
    const std::vector<std::string> mutes = m_actions.mutes ? m_actions.mutes() : std::vector<std::string>();
    if (auto* list = m_menu->findChild<QMenu*>(kMutesName)) {
        list->clear();
        // Lines to read, not commands.
        for (const std::string& line : mutes)
            list->addAction(QString::fromStdString(line))->setEnabled(false);
        if (mutes.empty())
            list->addAction(QString::fromStdString(m_language.GetText("MENU_NoMutes")))->setEnabled(false);
        for (QAction* line : list->actions())
            line->setData(-1);
    }
    const auto actions = m_menu->actions();
    if (kUnmuteAllItem < actions.size()) actions[kUnmuteAllItem]->setEnabled(!mutes.empty());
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

void SystemTray::RefreshLabels() {
    if (!m_menu) return;
    for (QAction* action : m_menu->actions()) {
        const int position = action->data().toInt();
        if (action->isSeparator() || position < 0 || position >= static_cast<int>(std::size(kMenu))) continue;
        const QString text = QString::fromStdString(m_language.GetText(KeyOf(kMenu[position], m_actions)));
        if (action->text() != text) action->setText(text);
    }
}

std::unique_ptr<QMenu> SystemTray::BuildMenu() const {
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("trayMenu"));
    int position = 0;
    for (const MenuItem& item : kMenu) {
        if (item.key == nullptr) {
            menu->addSeparator();
        } else if (item.mutesList) {
            QMenu* list = menu->addMenu(QString::fromStdString(m_language.GetText(item.key)));
            list->setObjectName(kMutesName);
            list->menuAction()->setData(position);
        } else {
            QAction* action = menu->addAction(QString::fromStdString(m_language.GetText(KeyOf(item, m_actions))));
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
