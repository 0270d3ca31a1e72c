// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QObject>
#include <cstdint>
#include <functional>

class QDBusServiceWatcher;

namespace torvane {

// Whether a tray host is there, learnt without opening bus connections and without polling:
// the bus name of the StatusNotifierWatcher is watched on the one session-bus connection, and
// an XEmbed tray is the owner of its X selection, which says so when it comes (a MANAGER
// message to the root window) and is followed until its window goes. Nothing is asked while
// idle. QSystemTrayIcon::isSystemTrayAvailable() is never asked: it opens a new bus
// connection per call, and its first call fixes for the whole run whether Qt's icon speaks
// StatusNotifierItem, so it must not come before a watcher could be seen.
class TrayHost : public QObject, public QAbstractNativeEventFilter {
public:
    enum class Kind { None, XEmbed, StatusNotifier };

    // changed: called after the kind of host changed (a host came, went or was replaced).
    TrayHost(QDBusConnection bus, std::function<void()> changed);
    ~TrayHost() override;

    // The host now; the first answer about the watcher is read once at construction.
    Kind Current() const { return m_kind; }
    bool Available() const { return m_kind != Kind::None; }
    // The watcher's name got a new owner (a panel restarted): an icon must register again.
    void OnWatcherRestarted(std::function<void()> restarted) { m_restarted = std::move(restarted); }

    // Sees the X events about the tray's selection; every event goes on to Qt.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void WatchXEmbedTray();
    // Asks X once who owns the selection now and selects that window's destruction.
    void FollowTrayOwner();
    void Update();

    QDBusServiceWatcher* m_watcher = nullptr;
    bool m_watcherOwned = false;
    Kind m_kind = Kind::None;
    std::function<void()> m_changed;
    std::function<void()> m_restarted;
    // X ids (atoms and a window); 0 while unknown or none.
    uint32_t m_trayAtom = 0;
    uint32_t m_managerAtom = 0;
    uint32_t m_trayOwner = 0;
    // An event about the tray is handled after Qt's event processing, once per burst.
    bool m_followQueued = false;
};

}  // namespace torvane
