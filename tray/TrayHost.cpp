// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/TrayHost.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <xcb/xcb.h>

namespace torvane {

namespace {

// Works out which kind of tray host is present from two sources: the owner of a D-Bus name,
// reported by signals, and the owner of an X selection, polled by a timer. The constructor sets
// the first answer without a callback; later news goes through Update, which also starts or stops
// the polling. The D-Bus watcher wins when both are there.
const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");

// Null without an application object or when Qt does not run on X11; callers then take it that
// there is no XEmbed tray.
xcb_connection_t* XConnection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

}  // namespace

TrayHost::TrayHost(QDBusConnection bus, std::function<void()> changed) : m_changed(std::move(changed)) {
    if (bus.isConnected()) {
        m_watcher = new QDBusServiceWatcher(kWatcherName, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        QObject::connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                         [this](const QString&, const QString& oldOwner, const QString& newOwner) {
                             m_watcherOwned = !newOwner.isEmpty();
                             Update();
                             // A direct handover, say from :1.5 to :1.9, leaves the kind
                             // unchanged, so Update stays silent and this call reports it. If the
                             // name was free in between, oldOwner is empty and m_changed has
                             // reported both steps.
                             if (!oldOwner.isEmpty() && m_watcherOwned && m_restarted) m_restarted();
                         });
        // Once, at start-up and before the event loop runs; later changes arrive as signals.
        m_watcherOwned = bus.interface()->isServiceRegistered(kWatcherName).value();
    }
    if (xcb_connection_t* x = XConnection()) {
        // The tray of the first screen, as Qt's own XEmbed icon uses it.
        const QByteArray name = "_NET_SYSTEM_TRAY_S0";
        // The 0 asks the server to create the atom if it is missing, so a tray that starts later
        // can still be found.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            x, xcb_intern_atom(x, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
        if (reply != nullptr) {
            m_trayAtom = reply->atom;
            free(reply);
        }
        m_xPoll.setInterval(1000);
        QObject::connect(&m_xPoll, &QTimer::timeout, this, [this] { Update(); });
    }
    m_kind = m_watcherOwned ? Kind::StatusNotifier : XEmbedTrayOwned() ? Kind::XEmbed : Kind::None;
    if (m_trayAtom != 0 && m_kind != Kind::StatusNotifier) m_xPoll.start();
}

TrayHost::~TrayHost() = default;

bool TrayHost::XEmbedTrayOwned() const {
    xcb_connection_t* x = XConnection();
    if (x == nullptr || m_trayAtom == 0) return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, m_trayAtom), nullptr);
    const bool owned = reply != nullptr && reply->owner != XCB_NONE;
    free(reply);
    return owned;
}

void TrayHost::Update() {
    const Kind kind = m_watcherOwned ? Kind::StatusNotifier : XEmbedTrayOwned() ? Kind::XEmbed : Kind::None;
    if (m_trayAtom != 0) {
        // A running timer is left alone below, since start() would begin its interval anew.
        if (kind == Kind::StatusNotifier)
            m_xPoll.stop();
        else if (!m_xPoll.isActive())
            m_xPoll.start();
    }
    if (kind == m_kind) return;
    m_kind = kind;
    if (m_changed) m_changed();
}

}  // namespace torvane
