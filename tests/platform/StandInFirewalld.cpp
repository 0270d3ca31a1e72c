// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in firewalld for tests, on the bus DBUS_SYSTEM_BUS_ADDRESS names. Options:
//   --default ZONE        the default zone (public)
//   --open ZONE/PORT      UDP PORT is open in ZONE (repeatable)
//   --stored ZONE/PORT    UDP PORT is open in ZONE's stored configuration only (repeatable)
//   --service ZONE/NAME   service NAME is enabled in ZONE (repeatable)
//   --bind IFACE/ZONE     interface IFACE is bound to ZONE (repeatable)
//   --target ZONE/TARGET  the zone's target, e.g. ACCEPT (else "default")
//   --rich ZONE/RULE      the rich rule RULE is in ZONE (repeatable)
//   --refuse              changes are refused as polkit refuses them
// Prints "ready" once it owns the name, then one line per call.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <iostream>

namespace {

// endl flushes as well as ending the line. When output goes to a pipe it would otherwise sit in
// the buffer, and a test waiting for "ready" or for a call's line would hang.
void Print(const QString& line) {
    std::cout << line.toStdString() << std::endl;
}

// The one state behind all the adaptors, which hold it by reference, so it must outlive them. open
// and rich are the running configuration, permanent and permanentRich the stored one; a change to
// either never touches the other. A port is keyed as "public/514".
struct Firewall {
    QString defaultZone = QStringLiteral("public");
    QSet<QString> open, permanent, services;         // "zone/port", "zone/name"
    QMap<QString, QString> bound;                    // interface -> zone
    QMap<QString, QString> targets;                  // zone -> target
    QMap<QString, QStringList> rich, permanentRich;  // zone -> rich rules
    bool refuse = false;
};

// What polkit's refusal looks like to a caller of firewalld.
// Answers `call` with an error instead of its return value.
void Refuse(const QDBusMessage& call, const QString& name, const QString& text) {
    // Marks the reply as sent by hand, so QtDBus doesn't also send the slot's return value.
    // Without this the caller would get an ordinary reply to a refused call.
    call.setDelayedReply(true);
    QDBusConnection::systemBus().send(call.createErrorReply(name, text));
}

const QString kNotAuthorized = QStringLiteral(
    "org.fedoraproject.slip.dbus.service.PolKit.NotAuthorizedException.org.fedoraproject.FirewallD1.all");

}  // namespace

// firewalld's main and zone interfaces sit on one object: two adaptors on it.
class Root : public QObject {
public:
    // Holds no D-Bus methods itself: the adaptors made as its children supply them, and take the
    // shared state from here.
    explicit Root(Firewall& f) : m_f(f) {}
    Firewall& m_f;
};

// The public slots are the D-Bus methods, so their names and parameter types form the interface
// that callers see. Each prints its line before it answers, which lets a test follow the calls in
// order.
class Zone : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.fedoraproject.FirewallD1.zone")
public:
    explicit Zone(Root* root) : QDBusAbstractAdaptor(root), m_f(root->m_f) {}
public slots:
    QString getZoneOfInterface(const QString& interface) {
        Print(QStringLiteral("getZoneOfInterface %1").arg(interface));
        // An interface that isn't bound gives an empty string, not an error.
        return m_f.bound.value(interface);
    }
    bool queryPort(const QString& zone, const QString& port, const QString& protocol) {
        Print(QStringLiteral("queryPort %1 %2 %3").arg(zone, port, protocol));
        // Stored ports are UDP only, so a query for another protocol is false even when the number
        // is listed.
        return protocol == QLatin1String("udp") && m_f.open.contains(zone + '/' + port);
    }
    bool queryService(const QString& zone, const QString& service) {
        Print(QStringLiteral("queryService %1 %2").arg(zone, service));
        return m_f.services.contains(zone + '/' + service);
    }
    QVariantMap getZoneSettings2(const QString& zone) {
        Print(QStringLiteral("getZoneSettings2 %1").arg(zone));
        // The reply holds just the target; a zone without a --target option reports "default".
        return {{QStringLiteral("target"), m_f.targets.value(zone, QStringLiteral("default"))}};
    }
    // QtDBus fills in the trailing QDBusMessage itself; it isn't part of the method's signature on
    // the bus. The timeout is only printed: a port added here stays open until the process ends.
    QString addPort(const QString& zone, const QString& port, const QString& protocol, int timeout,
                    const QDBusMessage& call) {
        // Tells whether the caller allowed an authorization prompt for this call; it is printed so
        // that a test can check the flag.
        const bool interactive = call.isInteractiveAuthorizationAllowed();
        Print(QStringLiteral("addPort %1 %2 %3 %4%5")
                  .arg(zone, port, protocol)
                  .arg(timeout)
                  .arg(interactive ? " interactive" : ""));
        // Refusal is tested first, so with --refuse even a port that is already open gets the
        // authorization error and not ALREADY_ENABLED.
        if (m_f.refuse) {
            Refuse(call, kNotAuthorized, QStringLiteral("Not Authorized"));
        } else if (m_f.open.contains(zone + '/' + port)) {
            Refuse(call, QStringLiteral("org.fedoraproject.FirewallD1.Exception"),
                   QStringLiteral("ALREADY_ENABLED: '%1:%2' already in '%3'").arg(port, protocol, zone));
        } else if (protocol == QLatin1String("udp")) {
            m_f.open.insert(zone + '/' + port);
        }
        // Reaches the caller only when Refuse wasn't called; otherwise the error has already been
        // sent and this value is dropped.
        return zone;
    }
    QStringList getRichRules(const QString& zone) {
        Print(QStringLiteral("getRichRules %1").arg(zone));
        return m_f.rich.value(zone);
    }
    // Works as addPort does, but a rule counts as present only when its text is exactly the same,
    // so other spacing or order makes it a new rule.
    QString addRichRule(const QString& zone, const QString& rule, int timeout, const QDBusMessage& call) {
        const bool interactive = call.isInteractiveAuthorizationAllowed();
        Print(QStringLiteral("addRichRule %1 %2 %3%4")
                  .arg(zone, rule)
                  .arg(timeout)
                  .arg(interactive ? " interactive" : ""));
        if (m_f.refuse)
            Refuse(call, kNotAuthorized, QStringLiteral("Not Authorized"));
        else if (m_f.rich.value(zone).contains(rule))
            Refuse(call, QStringLiteral("org.fedoraproject.FirewallD1.Exception"),
                   QStringLiteral("ALREADY_ENABLED: '%1' already in '%2'").arg(rule, zone));
        else
            m_f.rich[zone].append(rule);
        return zone;
    }

private:
    Firewall& m_f;
};

class Main : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.fedoraproject.FirewallD1")
public:
    explicit Main(Root* root) : QDBusAbstractAdaptor(root), m_f(root->m_f) {}
public slots:
    QString getDefaultZone() {
        Print(QStringLiteral("getDefaultZone"));
        return m_f.defaultZone;
    }

private:
    Firewall& m_f;
};

// The stored configuration: one object per zone, found by name.
class ConfigZone : public QObject {
public:
    // Carries the zone's name, since the methods of the stored configuration take no zone: the
    // object that is called decides it.
    ConfigZone(Firewall& f, QString zone) : m_f(f), m_zone(std::move(zone)) {}
    Firewall& m_f;
    QString m_zone;
};

class ConfigZoneAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.fedoraproject.FirewallD1.config.zone")
public:
    // The zone object is both the adaptor's parent and its source of state, so m_zone stays valid
    // for the adaptor's whole life.
    explicit ConfigZoneAdaptor(ConfigZone* zone) : QDBusAbstractAdaptor(zone), m_zone(zone) {}
public slots:
    // With no return value, success is an empty reply. The entry goes into the stored set alone,
    // so queryPort still answers false for a port added only here.
    void addPort(const QString& port, const QString& protocol, const QDBusMessage& call) {
        const bool interactive = call.isInteractiveAuthorizationAllowed();
        Print(QStringLiteral("permanent addPort %1 %2 %3%4")
                  .arg(m_zone->m_zone, port, protocol, interactive ? " interactive" : ""));
        const QString entry = m_zone->m_zone + '/' + port;
        if (m_zone->m_f.refuse)
            Refuse(call, kNotAuthorized, QStringLiteral("Not Authorized"));
        else if (m_zone->m_f.permanent.contains(entry))
            Refuse(call, QStringLiteral("org.fedoraproject.FirewallD1.Exception"),
                   QStringLiteral("ALREADY_ENABLED: '%1:%2'").arg(port, protocol));
        else
            m_zone->m_f.permanent.insert(entry);
    }
    void addRichRule(const QString& rule, const QDBusMessage& call) {
        const bool interactive = call.isInteractiveAuthorizationAllowed();
        Print(QStringLiteral("permanent addRichRule %1 %2%3")
                  .arg(m_zone->m_zone, rule, interactive ? " interactive" : ""));
        // The reference lets the branches below test and extend the zone's list in place; a zone
        // without one gets an empty list first.
        QStringList& rules = m_zone->m_f.permanentRich[m_zone->m_zone];
        if (m_zone->m_f.refuse)
            Refuse(call, kNotAuthorized, QStringLiteral("Not Authorized"));
        else if (rules.contains(rule))
            Refuse(call, QStringLiteral("org.fedoraproject.FirewallD1.Exception"),
                   QStringLiteral("ALREADY_ENABLED: '%1'").arg(rule));
        else
            rules.append(rule);
    }

private:
    ConfigZone* m_zone;
};

class Config : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.fedoraproject.FirewallD1.config")
public:
    Config(QObject* parent, Firewall& f, QDBusConnection bus) : QDBusAbstractAdaptor(parent), m_f(f), m_bus(bus) {}
public slots:
    QDBusObjectPath getZoneByName(const QString& name) {
        Print(QStringLiteral("getZoneByName %1").arg(name));
        // A zone's object is made the first time it is asked for and its path kept, so later calls
        // for that name return the same path.
        if (!m_zones.contains(name)) {
            auto* zone = new ConfigZone(m_f, name);
            new ConfigZoneAdaptor(zone);
            // The path ends in a running number, 0 for the first zone, because D-Bus paths allow
            // only letters, digits and underscores, while a zone's name may hold a hyphen.
            m_zones.insert(name, QStringLiteral("/org/fedoraproject/FirewallD1/config/zone/%1").arg(m_zones.size()));
            m_bus.registerObject(m_zones.value(name), zone);
        }
        return QDBusObjectPath(m_zones.value(name));
    }

private:
    Firewall& m_f;
    QDBusConnection m_bus;
    // Zone name to object path.
    QMap<QString, QString> m_zones;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Firewall f;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& option = args[i];
        // value() gives an empty string past the end of the list, so an option standing last
        // without its value doesn't read out of range.
        const QString value = args.value(i + 1);
        if (option == QLatin1String("--refuse")) {
            f.refuse = true;
            continue;
        }
        // Steps over the value just read. --refuse takes none, which is why it leaves the loop's
        // body before this.
        ++i;
        if (option == QLatin1String("--default"))
            f.defaultZone = value;
        else if (option == QLatin1String("--open"))
            f.open.insert(value);
        else if (option == QLatin1String("--stored"))
            f.permanent.insert(value);
        else if (option == QLatin1String("--service"))
            f.services.insert(value);
        else if (option == QLatin1String("--target"))
            f.targets.insert(value.section('/', 0, 0), value.section('/', 1));
        else if (option == QLatin1String("--rich"))
            f.rich[value.section('/', 0, 0)].append(value.section('/', 1, -1));
        else if (option == QLatin1String("--bind"))
            f.bound.insert(value.section('/', 0, 0), value.section('/', 1));
        else
            return Print(QStringLiteral("unknown option ") + option), 2;
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    // Declared after f, so it and its adaptors are destroyed before the state they refer to.
    Root root(f);
    new Main(&root);
    new Zone(&root);
    QObject config;
    new Config(&config, f, bus);
    // The objects are registered before the name, so a client that sees the name appear finds them
    // in place. The chain stops at the first failure, and the name isn't taken if an object is
    // missing.
    if (!bus.registerObject(QStringLiteral("/org/fedoraproject/FirewallD1"), &root) ||
        !bus.registerObject(QStringLiteral("/org/fedoraproject/FirewallD1/config"), &config) ||
        !bus.registerService(QStringLiteral("org.fedoraproject.FirewallD1"))) {
        Print(QStringLiteral("cannot register: ") + bus.lastError().message());
        return 1;
    }
    // Printed only once the name is owned, so a test that has read this line can start calling.
    Print(QStringLiteral("ready"));
    return app.exec();
}

#include "StandInFirewalld.moc"
