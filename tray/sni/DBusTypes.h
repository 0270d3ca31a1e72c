// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QIcon;

namespace torvane {

// One picture of an icon as StatusNotifierItem hosts take it: ARGB32 in network byte order.
struct IconPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};
using IconPixmapList = QList<IconPixmap>;

// The item's tooltip: an icon (by name or pictures), a title and a longer text.
struct ItemToolTip {
    QString iconName;
    IconPixmapList images;
    QString title;
    QString description;
};

// A menu item and, as deep as asked, the items under it.
struct MenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<MenuLayout> children;
};

// A menu item's properties, as GetGroupProperties answers and ItemsPropertiesUpdated tells.
struct MenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
using MenuItemPropertiesList = QList<MenuItemProperties>;

// The names of properties an item no longer has.
struct MenuItemRemovedProperties {
    int id = 0;
    QStringList names;
};
using MenuItemRemovedPropertiesList = QList<MenuItemRemovedProperties>;

// One event of an EventGroup call.
struct MenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using MenuEventList = QList<MenuEvent>;

// The pictures of every size the icon has; none for a null icon.
IconPixmapList IconPixmaps(const QIcon& icon);

// Makes the types above known to QtDBus; safe to call more than once.
void RegisterTrayDBusTypes();

QDBusArgument& operator<<(QDBusArgument& arg, const IconPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& arg, IconPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& arg, const ItemToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& arg, ItemToolTip& tip);
QDBusArgument& operator<<(QDBusArgument& arg, const MenuLayout& layout);
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuLayout& layout);
QDBusArgument& operator<<(QDBusArgument& arg, const MenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& arg, const MenuItemRemovedProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuItemRemovedProperties& item);
QDBusArgument& operator<<(QDBusArgument& arg, const MenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuEvent& event);

}  // namespace torvane

Q_DECLARE_METATYPE(torvane::IconPixmap)
Q_DECLARE_METATYPE(torvane::ItemToolTip)
Q_DECLARE_METATYPE(torvane::MenuLayout)
Q_DECLARE_METATYPE(torvane::MenuItemProperties)
Q_DECLARE_METATYPE(torvane::MenuItemRemovedProperties)
Q_DECLARE_METATYPE(torvane::MenuEvent)
