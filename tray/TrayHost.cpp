// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/TrayHost.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <cstdlib>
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

xcb_atom_t InternAtom(xcb_connection_t* x, const QByteArray& name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return atom;
}

// The screen DISPLAY names: the one Qt's XEmbed icon docks on.
xcb_screen_t* DisplayScreen(xcb_connection_t* x, int* number) {
    char* host = nullptr;
    int display = 0;
    *number = 0;
    if (xcb_parse_display(nullptr, &host, &display, number) == 0) *number = 0;
    free(host);
    int index = 0;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x)); it.rem > 0; xcb_screen_next(&it))
        if (index++ == *number) return it.data;
    return nullptr;
}

// Adds StructureNotify to what this client already selects on the window: Qt's own choice of
// events there must stay. False when the window is gone.
bool SelectStructureNotify(xcb_connection_t* x, xcb_window_t window) {
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), &error);
    free(error);
    if (attributes == nullptr) return false;
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    free(attributes);
    error = xcb_request_check(x, xcb_change_window_attributes_checked(x, window, XCB_CW_EVENT_MASK, &mask));
    const bool selected = error == nullptr;
    free(error);
    return selected;
}

}  // namespace

TrayHost::TrayHost(QDBusConnection bus, std::function<void()> changed) : m_changed(std::move(changed)) {
    if (bus.isConnected()) {
        m_watcher = new QDBusServiceWatcher(kWatcherName, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        QObject::connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                         [this](const QString&, const QString& oldOwner, const QString& newOwner) {
                             m_watcherOwned = !newOwner.isEmpty();
                             Update();
                             if (!oldOwner.isEmpty() && m_watcherOwned && m_restarted) m_restarted();
                         });
        // Once, at start-up and before the event loop runs; later changes arrive as signals.
        m_watcherOwned = bus.interface()->isServiceRegistered(kWatcherName).value();
    }
    WatchXEmbedTray();
    m_kind = m_watcherOwned ? Kind::StatusNotifier : m_trayOwner != XCB_NONE ? Kind::XEmbed : Kind::None;
}

TrayHost::~TrayHost() = default;

void TrayHost::WatchXEmbedTray() {
    xcb_connection_t* x = XConnection();
    if (x == nullptr) return;
    int number = 0;
    xcb_screen_t* screen = DisplayScreen(x, &number);
    if (screen == nullptr) return;
    m_trayAtom = InternAtom(x, "_NET_SYSTEM_TRAY_S" + QByteArray::number(number));
    m_managerAtom = InternAtom(x, "MANAGER");
    // A tray that takes the selection tells the root window's StructureNotify listeners;
    // selected before the owner is asked, so no tray can come in between unseen.
    if (m_trayAtom == XCB_ATOM_NONE || m_managerAtom == XCB_ATOM_NONE || !SelectStructureNotify(x, screen->root)) {
        m_trayAtom = XCB_ATOM_NONE;
        return;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
    FollowTrayOwner();
}

void TrayHost::FollowTrayOwner() {
    xcb_connection_t* x = XConnection();
    m_trayOwner = XCB_NONE;
    if (x == nullptr || m_trayAtom == XCB_ATOM_NONE) return;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, m_trayAtom), nullptr);
    const xcb_window_t owner = reply != nullptr ? reply->owner : XCB_NONE;
    free(reply);
    // An owner gone before its destruction could be selected is no tray; one that took the
    // selection meanwhile sends its MANAGER message, which brings us here again.
    if (owner != XCB_NONE && SelectStructureNotify(x, owner)) m_trayOwner = owner;
}

bool TrayHost::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (m_trayAtom == XCB_ATOM_NONE || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    bool aboutTray = false;
    switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto* sent = static_cast<const xcb_client_message_event_t*>(message);
            aboutTray = sent->type == m_managerAtom && sent->format == 32 && sent->data.data32[1] == m_trayAtom;
            break;
        }
        case XCB_DESTROY_NOTIFY:
            aboutTray = static_cast<const xcb_destroy_notify_event_t*>(message)->window == m_trayOwner &&
                        m_trayOwner != XCB_NONE;
            break;
        default:
            break;
    }
    if (aboutTray && !m_followQueued) {
        // Not inside Qt's event processing: the change may make the tray icon.
        m_followQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_followQueued = false;
                FollowTrayOwner();
                Update();
            },
            Qt::QueuedConnection);
    }
    return false;
}

void TrayHost::Update() {
    const Kind kind = m_watcherOwned ? Kind::StatusNotifier : m_trayOwner != XCB_NONE ? Kind::XEmbed : Kind::None;
    if (kind == m_kind) return;
    m_kind = kind;
    if (m_changed) m_changed();
}

}  // namespace torvane
