// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/sni/DBusMenuExporter.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QMenu>

namespace torvane {

namespace {

// Qt marks a mnemonic with '&' ("&&" is an ampersand); dbusmenu marks it with '_' ("__" is
// an underscore).
QString MnemonicLabel(const QString& text) {
    // Reserving the text's size is only a starting guess, since doubled underscores can make the
    // label longer. "&Save_as" becomes "_Save__as" and "A && B" becomes "A & B"; a lone '&' at the
    // very end marks nothing and is dropped.
    QString label;
    label.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c == QLatin1Char('_')) {
            label += QStringLiteral("__");
        } else if (c == QLatin1Char('&') && at + 1 < text.size()) {
            // Steps past the '&' so that the character it marks is consumed here and not read
            // again by the loop.
            ++at;
            label += text[at] == QLatin1Char('&') ? QStringLiteral("&") : QStringLiteral("_") + text[at];
        } else if (c != QLatin1Char('&')) {
            label += c;
        }
    }
    return label;
}

// Builds the map from the action's present state and leaves out what is at its default: a visible,
// enabled, plain item yields just its label. Flush relies on this, because a state that returns to
// its default shows up as a key that has gone.
QVariantMap ActionProperties(const QAction* action) {
    QVariantMap properties;
    if (!action->isVisible()) properties.insert(QStringLiteral("visible"), false);
    // Separators stop here, without label or toggle state; visibility is set before this, so a
    // hidden separator is still reported as hidden.
    if (action->isSeparator()) {
        properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        return properties;
    }
    properties.insert(QStringLiteral("label"), MnemonicLabel(action->text()));
    if (!action->isEnabled()) properties.insert(QStringLiteral("enabled"), false);
    if (action->isCheckable()) {
        // Only membership of an exclusive group makes a radio item; a checkable action in a
        // non-exclusive group stays a checkmark.
        const bool radio = action->actionGroup() != nullptr && action->actionGroup()->isExclusive();
        properties.insert(QStringLiteral("toggle-type"), radio ? QStringLiteral("radio") : QStringLiteral("checkmark"));
        properties.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
    }
    if (action->menu() != nullptr) properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    return properties;
}

// An empty list of names means all properties; a name the item lacks is skipped, not filled in
// with a default.
QVariantMap Only(const QVariantMap& properties, const QStringList& names) {
    if (names.isEmpty()) return properties;
    QVariantMap chosen;
    for (const QString& name : names)
        if (properties.contains(name)) chosen.insert(name, properties.value(name));
    return chosen;
}

}  // namespace

DBusMenuExporter::DBusMenuExporter(QDBusConnection bus, const QString& path, QMenu* menu)
    : m_bus(std::move(bus)), m_path(path), m_menu(menu) {
    // The types have to be known to QtDBus before the object is registered, as the exported slots
    // and signals carry them.
    RegisterTrayDBusTypes();
    Watch(menu);
    m_exported = m_bus.isConnected() &&
                 m_bus.registerObject(m_path, this,
                                      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                          QDBusConnection::ExportAllProperties);
}

DBusMenuExporter::~DBusMenuExporter() {
    if (m_exported) m_bus.unregisterObject(m_path);
    // Menus destroyed earlier have already left the set through the connection made in Watch, so
    // the pointers still in it can be used.
    for (QMenu* menu : std::as_const(m_watched))
        menu->removeEventFilter(this);
}

QString DBusMenuExporter::TextDirection() const {
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

void DBusMenuExporter::Watch(QMenu* menu) {
    // The early return keeps a menu from getting a second destroyed connection when Layout passes
    // it here again on a later call.
    if (menu == nullptr || m_watched.contains(menu)) return;
    m_watched.insert(menu);
    menu->installEventFilter(this);
    QObject::connect(menu, &QObject::destroyed, this, [this, menu] { m_watched.remove(menu); });
}

// Gives an action its id on first sight and the same one afterwards. Counting starts at 1, because
// 0 is the root menu, and a destroyed action's number is not handed out again, so a host with an
// old id cannot hit a newer item.
int DBusMenuExporter::IdOf(QAction* action) {
    const auto known = m_ids.constFind(action);
    if (known != m_ids.constEnd()) return *known;
    const int id = m_nextId++;
    m_ids.insert(action, id);
    m_actions.insert(id, action);
    // By the time destroyed is emitted the QAction part is gone, so the captured pointer serves
    // only as a hash key.
    QObject::connect(action, &QObject::destroyed, this, [this, action, id] {
        m_ids.remove(action);
        m_actions.remove(id);
        m_told.remove(id);
    });
    return id;
}

QMenu* DBusMenuExporter::MenuOf(int id) const {
    if (id == 0) return m_menu;
    const QAction* action = m_actions.value(id);
    return action != nullptr ? action->menu() : nullptr;
}

QVariantMap DBusMenuExporter::PropertiesOf(int id, const QStringList& names) {
    QVariantMap properties;
    if (id == 0) {
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (const QAction* action = m_actions.value(id)) {
        properties = ActionProperties(action);
    }
    // Only a complete set is remembered as told. Storing a filtered one would make Flush take the
    // properties left out for missing ones.
    if (names.isEmpty()) m_told.insert(id, properties);
    return Only(properties, names);
}

// Describes one item and recurses into its submenu. Depth 0 gives the item alone, 1 adds its
// direct children, and a negative depth is passed down unchanged and so has no limit.
MenuLayout DBusMenuExporter::Layout(int id, int depth, const QStringList& names) {
    MenuLayout layout{.id = id, .properties = PropertiesOf(id, names), .children = {}};
    QMenu* menu = MenuOf(id);
    if (menu == nullptr) return layout;
    // Comes before the depth check so that a submenu whose children are not sent yet is still
    // watched for changes.
    Watch(menu);
    if (depth == 0) return layout;
    for (QAction* action : menu->actions())
        layout.children.append(Layout(IdOf(action), depth < 0 ? depth : depth - 1, names));
    return layout;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                 MenuLayout& layout) {
    if (!Known(parentId)) {
        // An error reply needs a D-Bus message to answer, so a direct C++ call just gets 0 and an
        // untouched layout.
        if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such menu item"));
        return 0;
    }
    layout = Layout(parentId, recursionDepth, propertyNames);
    return m_revision;
}

MenuItemPropertiesList DBusMenuExporter::GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames) {
    MenuItemPropertiesList items;
    for (int id : ids)
        if (Known(id)) items.append({.id = id, .properties = PropertiesOf(id, propertyNames)});
    return items;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name) {
    // An unknown id gives an empty map here, so one check below covers both a missing item and a
    // missing property.
    const QVariantMap properties = PropertiesOf(id, {name});
    if (!Known(id) || !properties.contains(name)) {
        if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property"));
        return QDBusVariant(QString());
    }
    return QDBusVariant(properties.value(name));
}

bool DBusMenuExporter::Handle(int id, const QString& eventId) {
    if (!Known(id)) return false;
    if (eventId == QLatin1String("clicked")) {
        // The QPointer turns null if the action is deleted before the queued call runs.
        QPointer<QAction> action = m_actions.value(id);
        // After the reply: what the item does may take its time or end the program.
        if (action && action->menu() == nullptr && !action->isSeparator())
            QMetaObject::invokeMethod(
                this,
                [action] {
                    // Checked again here because the action may have been disabled or hidden since
                    // the click was queued.
                    if (action && action->isEnabled() && action->isVisible()) action->trigger();
                },
                Qt::QueuedConnection);
    } else if (QMenu* menu = MenuOf(id)) {
        if (eventId == QLatin1String("opened")) emit menu->aboutToShow();
        if (eventId == QLatin1String("closed")) emit menu->aboutToHide();
    }
    return true;
}

void DBusMenuExporter::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (!Handle(id, eventId) && calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such menu item"));
}

QList<int> DBusMenuExporter::EventGroup(const MenuEventList& events) {
    QList<int> errors;
    for (const MenuEvent& event : events)
        if (!Handle(event.id, event.eventId)) errors.append(event.id);
    return errors;
}

bool DBusMenuExporter::AboutToShow(int id) {
    QMenu* menu = MenuOf(id);
    if (menu == nullptr) return false;
    // A menu that changes itself as it is about to open is sent again.
    const bool before = m_layoutChanged;
    // Cleared so that only changes made by the aboutToShow handlers are seen; the event filter
    // sets it again while the signal is being emitted.
    m_layoutChanged = false;
    emit menu->aboutToShow();
    const bool changed = m_layoutChanged;
    // Puts back a change that was already pending, so the queued Flush still announces it along
    // with any new one.
    m_layoutChanged = before || changed;
    return changed;
}

// Unknown ids go to idErrors and menus whose layout changed to the result; a known item without a
// submenu lands in neither.
QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    QList<int> updates;
    for (int id : ids) {
        if (!Known(id))
            idErrors.append(id);
        else if (AboutToShow(id))
            updates.append(id);
    }
    return updates;
}

// Only records what changed and leaves the telling to Flush; the event is passed on, so the menu
// handles it as usual.
bool DBusMenuExporter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ActionAdded:
        case QEvent::ActionRemoved:
            m_layoutChanged = true;
            QueueFlush();
            break;
        case QEvent::ActionChanged:
            m_changed.insert(IdOf(static_cast<QActionEvent*>(event)->action()));
            QueueFlush();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

// Many changes in one turn share a single queued Flush: adding ten actions leads to one
// LayoutUpdated.
void DBusMenuExporter::QueueFlush() {
    if (m_flushQueued) return;
    m_flushQueued = true;
    QMetaObject::invokeMethod(this, &DBusMenuExporter::Flush, Qt::QueuedConnection);
}

void DBusMenuExporter::Flush() {
    // Reset first, so that a change made by a slot of the signals below queues a new Flush.
    m_flushQueued = false;
    MenuItemPropertiesList updated;
    MenuItemRemovedPropertiesList removed;
    for (int id : std::as_const(m_changed)) {
        // The action may have been destroyed after its change was noted.
        if (!Known(id)) continue;
        // Must be read before PropertiesOf, which overwrites the remembered set with the current
        // one.
        const QVariantMap before = m_told.value(id);
        const QVariantMap now = PropertiesOf(id);
        if (now == before) continue;
        updated.append({.id = id, .properties = now});
        // An item told as disabled and then enabled again loses its "enabled" key, so that name is
        // sent as removed.
        QStringList gone;
        for (auto it = before.constBegin(); it != before.constEnd(); ++it)
            if (!now.contains(it.key())) gone.append(it.key());
        if (!gone.isEmpty()) removed.append({.id = id, .names = gone});
    }
    m_changed.clear();
    if (!updated.isEmpty() || !removed.isEmpty()) emit ItemsPropertiesUpdated(updated, removed);
    if (m_layoutChanged) {
        m_layoutChanged = false;
        // Parent 0 declares the whole tree out of date. The revision starts at 1, so the first
        // signal carries 2, the number GetLayout returns from then on.
        emit LayoutUpdated(++m_revision, 0);
    }
}

}  // namespace torvane
