// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/dbus/DesktopQuiet.h"

#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QStandardPaths>

namespace torvane {

namespace {

constexpr char kNotifications[] = "org.freedesktop.Notifications";
constexpr char kNotificationsPath[] = "/org/freedesktop/Notifications";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
constexpr char kDunst[] = "org.dunstproject.cmd0";
constexpr char kXfconf[] = "org.xfce.Xfconf";
constexpr char kXfconfPath[] = "/org/xfce/Xfconf";
// A call that gets no answer within this time finishes with an error, which the reply handlers
// pass over, leaving the source's flag as it was.
constexpr int kCallTimeoutMs = 2000;

// The variable is a colon-separated list, so "ubuntu:GNOME" matches "GNOME" whatever its case;
// unset, it matches none of the names asked for here.
bool OnDesktop(const char* name) {
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'));
    for (const QString& desktop : desktops)
        if (desktop.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The value a property answer carries, unwrapped from its variant.
QVariant Unwrapped(const QVariant& value) {
    // A Get reply arrives with its value still inside a QDBusVariant, while the values of a
    // signal's map can come plain; both forms pass through here.
    return value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
}

}  // namespace

DesktopQuiet::DesktopQuiet(QDBusConnection bus, std::function<void(bool)> changed)
    : m_bus(std::move(bus)), m_changed(std::move(changed)) {
    // Matched by path and interface, from any sender: a well-known name here would have Qt
    // ask the bus for its owner and wait for the answer.
    m_bus.connect(QString(), kNotificationsPath, kProperties, "PropertiesChanged", this,
                  SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList)));
    m_bus.connect(QString(), kXfconfPath, kXfconf, "PropertyChanged", this,
                  SLOT(OnXfconfChanged(QString, QString, QDBusVariant)));
    // A notification service that comes (or another that replaces it) is asked afresh.
    auto* watcher = new QDBusServiceWatcher(QString::fromLatin1(kNotifications), m_bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    QObject::connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
        // The flags of the service that left are cleared first: the new one may not have these
        // properties, and a failed question changes no flag, so an old true would stay for good. A
        // pause that still holds is set again by the answer.
        Set(Kde, false);
        Set(Dunst, false);
        AskNotificationProperty(kNotifications, QStringLiteral("Inhibited"), Kde);
        AskNotificationProperty(kDunst, QStringLiteral("paused"), Dunst);
    });
    // Asked after the signals are connected, so a change that follows the answer is not missed.
    AskNotificationProperty(kNotifications, QStringLiteral("Inhibited"), Kde);
    AskNotificationProperty(kDunst, QStringLiteral("paused"), Dunst);
    AskXfconf();
    // One desktop at most is followed, since both schemas would write the same GSettings flag.
    if (OnDesktop("GNOME") || OnDesktop("Unity"))
        FollowGSettings(QStringLiteral("org.gnome.desktop.notifications"), QStringLiteral("show-banners"));
    else if (OnDesktop("X-Cinnamon") || OnDesktop("Cinnamon"))
        FollowGSettings(QStringLiteral("org.cinnamon.desktop.notifications"), QStringLiteral("display-notifications"));
}

DesktopQuiet::~DesktopQuiet() {
    for (const auto& process : m_processes) {
        // Disconnected before the wait, during which output could still arrive and run
        // ReadGSettingsLine on an object being destroyed. The wait holds the thread for at most
        // 100 ms per process.
        process->disconnect(this);
        process->kill();
        process->waitForFinished(100);
    }
}

bool DesktopQuiet::Quiet() const {
    for (const bool quiet : m_quiet)
        if (quiet) return true;
    return false;
}

// Reports the sources' combined state, not each flag: with Dunst already true, Kde turning true
// gives before and now both true, and the callback does not run. The first call is reported even
// when nothing changed, so the listener learns the starting state. The flag is stored before the
// callback, which therefore sees the new state in Quiet().
void DesktopQuiet::Set(Source source, bool quiet) {
    const bool before = Quiet();
    m_quiet[source] = quiet;
    const bool now = Quiet();
    if (now == before && m_told) return;
    m_told = true;
    if (m_changed) m_changed(now);
}

void DesktopQuiet::AskNotificationProperty(const QString& interface, const QString& name, Source source) {
    // Both questions go to the same service and object; only the interface argument tells KDE's
    // property from dunst's.
    QDBusMessage call = QDBusMessage::createMethodCall(kNotifications, kNotificationsPath, kProperties, "Get");
    call << interface << name;
    call.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, source](QDBusPendingCallWatcher* w) {
        // The watcher is the sender of the signal being handled, so it is deleted only once
        // control is back in the event loop.
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            Set(source, Unwrapped(reply.arguments().first()).toBool());
    });
}

void DesktopQuiet::AskXfconf() {
    QDBusMessage call = QDBusMessage::createMethodCall(kXfconf, kXfconfPath, kXfconf, "GetProperty");
    call << QStringLiteral("xfce4-notifyd") << QStringLiteral("/do-not-disturb");
    call.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            Set(Xfce, Unwrapped(reply.arguments().first()).toBool());
    });
}

void DesktopQuiet::OnPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (interface == QLatin1String(kNotifications) && changed.contains(QStringLiteral("Inhibited")))
        Set(Kde, Unwrapped(changed.value(QStringLiteral("Inhibited"))).toBool());
    if (interface == QLatin1String(kDunst) && changed.contains(QStringLiteral("paused")))
        Set(Dunst, Unwrapped(changed.value(QStringLiteral("paused"))).toBool());
}

void DesktopQuiet::OnXfconfChanged(const QString& channel, const QString& property, const QDBusVariant& value) {
    // The signal comes for every xfconf channel and property, so both names must match.
    if (channel == QLatin1String("xfce4-notifyd") && property == QLatin1String("/do-not-disturb"))
        Set(Xfce, value.variant().toBool());
}

void DesktopQuiet::FollowGSettings(const QString& schema, const QString& key) {
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    // Without the tool the flag stays false, and this source never makes the desktop quiet.
    if (gsettings.isEmpty()) return;
    // The value now, then each change as the monitor prints it ("show-banners: false").
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("get"), schema, key}, QStringList{QStringLiteral("monitor"), schema, key}}) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->setStandardInputFile(QProcess::nullDevice());
        // The pointer stays good after the move into m_processes: the vector moves the owners, not
        // the processes.
        QProcess* raw = process.get();
        // Connected before the start, so the first output is not missed.
        QObject::connect(raw, &QProcess::readyReadStandardOutput, this, [this, raw] { ReadGSettingsLine(*raw); });
        raw->start(gsettings, arguments);
        m_processes.push_back(std::move(process));
    }
}

void DesktopQuiet::ReadGSettingsLine(QProcess& process) {
    // Output can arrive in fragments; a line without its end stays buffered until the rest comes.
    while (process.canReadLine()) {
        const QString line = QString::fromUtf8(process.readLine()).trimmed();
        // The last word serves both commands: "show-banners: false" from monitor and a bare
        // "false" from get each give "false".
        const QString value = line.section(QLatin1Char(' '), -1);
        // The keys say whether banners are shown, so the sense is reversed here; a line ending in
        // another word changes nothing.
        if (value == QLatin1String("false"))
            Set(GSettings, true);
        else if (value == QLatin1String("true"))
            Set(GSettings, false);
    }
}

}  // namespace torvane
