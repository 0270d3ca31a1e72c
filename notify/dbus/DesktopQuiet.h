// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

namespace torvane {

// Follows the desktop's own do-not-disturb, every source read without waiting: KDE's
// org.freedesktop.Notifications Inhibited property and dunst's paused one (asked
// asynchronously, then followed by their PropertiesChanged signal), xfce4-notifyd's
// /do-not-disturb in xfconf (asked, then its PropertyChanged signal), and on GNOME and
// Cinnamon their GSettings keys through `gsettings get` and `gsettings monitor` run as child
// processes whose output is read as it comes. A desktop that has none of them is never quiet.
// No call starts a service that is not running.
class DesktopQuiet : public QObject {
    Q_OBJECT
public:
    // changed: runs with the new state whenever the sources together change it.
    DesktopQuiet(QDBusConnection bus, std::function<void(bool quiet)> changed);
    ~DesktopQuiet() override;

    bool Quiet() const;

private slots:
    void OnPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void OnXfconfChanged(const QString& channel, const QString& property, const QDBusVariant& value);

private:
    enum Source { Kde, Dunst, Xfce, GSettings, SourceCount };
    void Set(Source source, bool quiet);
    // Asks a property of the notification service once; an error or no service is not quiet.
    void AskNotificationProperty(const QString& interface, const QString& name, Source source);
    void AskXfconf();
    // GNOME's show-banners or Cinnamon's display-notifications: false is quiet.
    void FollowGSettings(const QString& schema, const QString& key);
    void ReadGSettingsLine(QProcess& process);

    QDBusConnection m_bus;
    std::function<void(bool)> m_changed;
    bool m_quiet[SourceCount] = {};
    bool m_told = false;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

}  // namespace torvane
