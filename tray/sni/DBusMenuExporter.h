// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include "tray/sni/DBusTypes.h"

class QAction;
class QMenu;

namespace torvane {

// A QMenu offered over com.canonical.dbusmenu, for tray hosts that draw the menu themselves.
// Item 0 is the menu; every action (separators too) gets an id of its own, kept while it
// lives. Texts, enabled and visible states, check marks and submenus follow the QMenu as it
// changes: hosts are told once per event-loop turn. A chosen item runs after the call that
// chose it has been answered.
class DBusMenuExporter : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ Version)
    Q_PROPERTY(QString TextDirection READ TextDirection)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(QStringList IconThemePath READ IconThemePath)

public:
    // menu outlives the exporter; the object is at path on bus until the exporter goes.
    DBusMenuExporter(QDBusConnection bus, const QString& path, QMenu* menu);
    ~DBusMenuExporter() override;

    bool Exported() const { return m_exported; }
    uint Version() const { return 3; }
    QString TextDirection() const;
    QString Status() const { return QStringLiteral("normal"); }
    QStringList IconThemePath() const { return {}; }

    // The item's properties as the protocol names them (only those named, if any).
    QVariantMap PropertiesOf(int id, const QStringList& names = {});

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames, torvane::MenuLayout& layout);
    torvane::MenuItemPropertiesList GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const torvane::MenuEventList& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    void ItemsPropertiesUpdated(const torvane::MenuItemPropertiesList& updated,
                                const torvane::MenuItemRemovedPropertiesList& removed);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int IdOf(QAction* action);
    // The menu an id opens: the root menu for 0, an action's submenu, or null.
    QMenu* MenuOf(int id) const;
    bool Known(int id) const { return id == 0 || m_actions.contains(id); }
    MenuLayout Layout(int id, int depth, const QStringList& names);
    void Watch(QMenu* menu);
    // Runs one event; false for an unknown item.
    bool Handle(int id, const QString& eventId);
    void QueueFlush();
    void Flush();

    QDBusConnection m_bus;
    QString m_path;
    QPointer<QMenu> m_menu;
    bool m_exported = false;
    int m_nextId = 1;
    uint m_revision = 1;
    QHash<QAction*, int> m_ids;
    QHash<int, QPointer<QAction>> m_actions;
    QSet<QMenu*> m_watched;
    // What changed since the hosts were last told.
    bool m_layoutChanged = false;
    QSet<int> m_changed;
    bool m_flushQueued = false;
    QHash<int, QVariantMap> m_told;
};

}  // namespace torvane
