// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDBusConnection>
#include <QObject>
#include <QTimer>
#include <functional>

class QDBusServiceWatcher;

namespace torvane {

// Whether a tray host is there, learnt without opening bus connections: the bus name of the
// StatusNotifierWatcher is watched on the one session-bus connection, and an XEmbed tray is
// the owner of its X selection. QSystemTrayIcon::isSystemTrayAvailable() is never asked: it
// opens a new bus connection per call, and its first call fixes for the whole run whether
// Qt's icon speaks StatusNotifierItem, so it must not come before a watcher could be seen.
class TrayHost : public QObject {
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

private:
    void Update();
    bool XEmbedTrayOwned() const;

    QDBusServiceWatcher* m_watcher = nullptr;
    bool m_watcherOwned = false;
    Kind m_kind = Kind::None;
    std::function<void()> m_changed;
    std::function<void()> m_restarted;
    // An XEmbed tray is looked for only while no StatusNotifierWatcher serves: one X round
    // trip a second, no bus traffic.
    QTimer m_xPoll;
    unsigned m_trayAtom = 0;
};

}  // namespace torvane
