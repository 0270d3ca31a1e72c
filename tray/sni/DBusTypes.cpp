// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/sni/DBusTypes.h"

#include <QDBusMetaType>
#include <QIcon>
#include <QImage>
#include <QtEndian>

namespace torvane {

// Turns icons into raw pictures for tray hosts and teaches QtDBus to carry the tray's structs.
// RegisterTrayDBusTypes has to run before those structs cross the bus; it ties them to the stream
// operators below. Every pair of operators writes and reads the same fields in the same order, and
// that order fixes the D-Bus signature, so a change to one side needs the same change in the other
// and in what hosts expect. Lists have no operators here, as QtDBus builds them from those of
// their elements.
IconPixmapList IconPixmaps(const QIcon& icon) {
    IconPixmapList pixmaps;
    for (const QSize& size : icon.availableSizes()) {
        const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        // A size that yields no picture is left out, so the result can be shorter than the list of
        // sizes.
        if (image.isNull()) continue;
        // Takes the dimensions from the image, since the pixmap an icon returns may differ from
        // the size asked for.
        IconPixmap pixmap{.width = image.width(), .height = image.height(), .argb = {}};
        // Four bytes a pixel: a 22 by 22 picture takes 1936. The cast comes first so that the
        // product is computed as qsizetype, not int.
        pixmap.argb.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<uchar*>(pixmap.argb.data());
        // The out pointer runs on across rows, packing them without gaps. A pixel 0xFF102030 is
        // written as the bytes FF 10 20 30 whatever the machine's byte order.
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x, out += 4)
                qToBigEndian(row[x], out);
        }
        pixmaps.append(pixmap);
    }
    return pixmaps;
}

void RegisterTrayDBusTypes() {
    // The static's initializer runs once, on the first call, even with several threads; later
    // calls find it done.
    static const bool kRegistered = [] {
        qDBusRegisterMetaType<IconPixmap>();
        qDBusRegisterMetaType<IconPixmapList>();
        qDBusRegisterMetaType<ItemToolTip>();
        qDBusRegisterMetaType<MenuLayout>();
        qDBusRegisterMetaType<MenuItemProperties>();
        qDBusRegisterMetaType<MenuItemPropertiesList>();
        qDBusRegisterMetaType<MenuItemRemovedProperties>();
        qDBusRegisterMetaType<MenuItemRemovedPropertiesList>();
        qDBusRegisterMetaType<MenuEvent>();
        qDBusRegisterMetaType<MenuEventList>();
        // Signals and properties name the lists by these names.
        qRegisterMetaType<IconPixmapList>("torvane::IconPixmapList");
        qRegisterMetaType<MenuItemPropertiesList>("torvane::MenuItemPropertiesList");
        qRegisterMetaType<MenuItemRemovedPropertiesList>("torvane::MenuItemRemovedPropertiesList");
        qRegisterMetaType<MenuEventList>("torvane::MenuEventList");
        return true;
    }();
    (void)kRegistered;
}

// On the bus this is (iiay): width, height, then the bytes.
QDBusArgument& operator<<(QDBusArgument& arg, const IconPixmap& pixmap) {
    arg.beginStructure();
    arg << pixmap.width << pixmap.height << pixmap.argb;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, IconPixmap& pixmap) {
    arg.beginStructure();
    arg >> pixmap.width >> pixmap.height >> pixmap.argb;
    arg.endStructure();
    return arg;
}

// The signature is (sa(iiay)ss); the pictures are nested through the IconPixmap operator above.
QDBusArgument& operator<<(QDBusArgument& arg, const ItemToolTip& tip) {
    arg.beginStructure();
    arg << tip.iconName << tip.images << tip.title << tip.description;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, ItemToolTip& tip) {
    arg.beginStructure();
    arg >> tip.iconName >> tip.images >> tip.title >> tip.description;
    arg.endStructure();
    return arg;
}

// The children go as variants, each holding a layout of its own: (ia{sv}av).
QDBusArgument& operator<<(QDBusArgument& arg, const MenuLayout& layout) {
    arg.beginStructure();
    arg << layout.id << layout.properties;
    // Names the element type up front, so that an item without children still sends a well-formed
    // empty array of variants.
    arg.beginArray(qMetaTypeId<QDBusVariant>());
    for (const MenuLayout& child : layout.children)
        arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, MenuLayout& layout) {
    arg.beginStructure();
    arg >> layout.id >> layout.properties;
    // The loop below appends, so children left in a reused layout would otherwise stay in front of
    // the new ones.
    layout.children.clear();
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        MenuLayout item;
        // A struct inside a variant arrives as a QDBusArgument still to be read; streaming it
        // calls this operator again, one level deeper, until an item has no children.
        child.variant().value<QDBusArgument>() >> item;
        layout.children.append(item);
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

// Sent as (ia{sv}), the same first two fields as a MenuLayout but without children.
QDBusArgument& operator<<(QDBusArgument& arg, const MenuItemProperties& item) {
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, MenuItemProperties& item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.endStructure();
    return arg;
}

// Sent as (ias): only names, as a removed property has no value left to tell.
QDBusArgument& operator<<(QDBusArgument& arg, const MenuItemRemovedProperties& item) {
    arg.beginStructure();
    arg << item.id << item.names;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, MenuItemRemovedProperties& item) {
    arg.beginStructure();
    arg >> item.id >> item.names;
    arg.endStructure();
    return arg;
}

// Sent as (isvu); the data stays wrapped in a QDBusVariant, so its type may differ from event to
// event.
QDBusArgument& operator<<(QDBusArgument& arg, const MenuEvent& event) {
    arg.beginStructure();
    arg << event.id << event.eventId << event.data << event.timestamp;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, MenuEvent& event) {
    arg.beginStructure();
    arg >> event.id >> event.eventId >> event.data >> event.timestamp;
    arg.endStructure();
    return arg;
}

}  // namespace torvane
