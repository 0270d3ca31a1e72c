// SPDX-License-Identifier: GPL-3.0-or-later
#include "firewall/dbus/FirewalldClient.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <memory>

namespace torvane {
namespace {

// Talks to firewalld over D-Bus without blocking: messages are built by Call or Change, sent in
// batches by AskAll, and the replies handed to callbacks. Check runs three rounds, first whether
// firewalld is on the bus, then the zones, then four questions per zone. ZonesOf needs one round.
// AddRichRules looks up the stored zones and then makes its changes one by one through
// ChangeInTurn. Replies are matched to questions by position alone, so the order in which calls
// are appended must agree with the code that reads them.
const QString kService = QStringLiteral("org.fedoraproject.FirewallD1");
const QString kPath = QStringLiteral("/org/fedoraproject/FirewallD1");
const QString kZone = QStringLiteral("org.fedoraproject.FirewallD1.zone");
const QString kConfigPath = QStringLiteral("/org/fedoraproject/FirewallD1/config");
const QString kConfig = QStringLiteral("org.fedoraproject.FirewallD1.config");
const QString kConfigZone = QStringLiteral("org.fedoraproject.FirewallD1.config.zone");
// An administrator may take a while to answer polkit's question.
constexpr int kAuthorisationTimeoutMs = 10 * 60 * 1000;

// Only builds the message; nothing is sent until AskAll gets it.
QDBusMessage Call(const QString& path, const QString& interface, const QString& method, const QVariantList& args) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(args);
    return message;
}

// A change of the firewall: polkit may ask the administrator before firewalld acts.
QDBusMessage Change(const QString& path, const QString& interface, const QString& method, const QVariantList& args) {
    QDBusMessage message = Call(path, interface, method, args);
    message.setInteractiveAuthorizationAllowed(true);
    return message;
}

// Anything but a proper reply counts as failed, and that includes the error Qt delivers when a
// call times out.
bool Failed(const QDBusMessage& reply) {
    return reply.type() != QDBusMessage::ReplyMessage;
}

// A reply without arguments gives an invalid QVariant, which converts to false or an empty string,
// so callers need no check of their own.
QVariant First(const QDBusMessage& reply) {
    return reply.arguments().isEmpty() ? QVariant() : reply.arguments().constFirst();
}

// Sends all `calls` at once and runs `then` with the replies, in the calls' order, once the
// last has come. The watchers belong to `owner`: nothing runs after it is gone.
void AskAll(QDBusConnection& bus, const QList<QDBusMessage>& calls, QObject* owner,
            std::function<void(const QList<QDBusMessage>&)> then, int timeoutMs = -1) {
    // With no calls no watcher would ever finish, so the callback runs here, before AskAll
    // returns.
    if (calls.isEmpty()) return then({});
    auto replies = std::make_shared<QList<QDBusMessage>>(calls.size());
    // The counter, the replies and the callback are shared by all the watchers' handlers and must
    // outlive this function; the last handler to go frees them.
    auto left = std::make_shared<qsizetype>(calls.size());
    auto shared = std::make_shared<std::function<void(const QList<QDBusMessage>&)>>(std::move(then));
    for (qsizetype i = 0; i < calls.size(); ++i) {
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(calls[i], timeoutMs), owner);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                         [replies, left, shared, i](QDBusPendingCallWatcher* w) {
                             // The watcher is still emitting its signal here, so it cannot be
                             // deleted on the spot.
                             w->deleteLater();
                             (*replies)[i] = w->reply();
                             // Replies may come in any order, and each lands in its own slot i.
                             // With three calls the counter goes 2, 1, 0, and only the last
                             // arrival runs the callback.
                             if (--*left == 0) (*shared)(*replies);
                         });
    }
}

// firewalld says ALREADY_ENABLED when the port is open already: that is what was wanted.
bool AlreadyOpen(const QDBusMessage& reply) {
    return reply.errorMessage().startsWith(QStringLiteral("ALREADY_ENABLED"));
}

// Takes the first failure in the calls' order, not in order of arrival. The text falls back to the
// error's name when firewalld sent no message.
std::optional<FirewalldOpenResult> FirstFailure(const QList<QDBusMessage>& replies) {
    for (const QDBusMessage& reply : replies) {
        if (!Failed(reply) || AlreadyOpen(reply)) continue;
        // polkit's refusal comes as an error whose name says "not authorized" in one spelling
        // or another, or as the bus's own access refusal.
        const QString name = reply.errorName();
        const bool refused = name.contains(QStringLiteral("NotAuthorized"), Qt::CaseInsensitive) ||
                             name == QStringLiteral("org.freedesktop.DBus.Error.AccessDenied") ||
                             name == QStringLiteral("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired");
        return FirewalldOpenResult{
            refused ? FirewalldOpenResult::Outcome::Refused : FirewalldOpenResult::Outcome::Failed,
            (reply.errorMessage().isEmpty() ? name : reply.errorMessage()).toStdString()};
    }
    return std::nullopt;
}

// Sends the changes one after another, so that polkit asks one question at a time, and stops
// at the first that fails.
void ChangeInTurn(QDBusConnection& bus, QList<QDBusMessage> changes, QObject* owner,
                  std::function<void(FirewalldOpenResult)> done) {
    // An empty list ends the recursion: every change before it went through, or was in place
    // already.
    if (changes.isEmpty()) return done({FirewalldOpenResult::Outcome::Opened, {}});
    const QDBusMessage next = changes.takeFirst();
    // The bus is captured by reference, so it must live as long as the chain. The caller passes
    // its own member as bus and itself as owner, and the handlers end with the owner.
    AskAll(
        bus, {next}, owner,
        [&bus, changes, owner, done](const QList<QDBusMessage>& reply) {
            // Changes made before the failing one stay in force; nothing is rolled back.
            if (auto failure = FirstFailure(reply)) return done(*failure);
            ChangeInTurn(bus, changes, owner, done);
        },
        kAuthorisationTimeoutMs);
}

// The four answers asked for each zone, in the zones' order; nothing when firewalld failed one
// it must know.
std::optional<FirewalldAnswer> ZoneAnswers(const std::vector<std::string>& zones, const QList<QDBusMessage>& answers,
                                           int port) {
    FirewalldAnswer answer;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        // Each zone takes four consecutive replies: zone 0 has 0 to 3, zone 1 has 4 to 7. The
        // order is port, service, settings, rich rules, as Check queues them.
        const QDBusMessage& portReply = answers[qsizetype(4 * i)];
        const QDBusMessage& service = answers[qsizetype(4 * i + 1)];
        // These two must be answered. A failed settings or rich rules reply merely counts as "does
        // not open the port".
        if (Failed(portReply) || Failed(service)) return std::nullopt;
        // firewalld before 0.9 lacks getZoneSettings2: its zones count by their ports.
        const QDBusMessage& settings = answers[qsizetype(4 * i + 2)];
        const bool acceptsAll =
            !Failed(settings) && qdbus_cast<QVariantMap>(First(settings)).value(QStringLiteral("target")).toString() ==
                                     QLatin1String("ACCEPT");
        std::vector<std::string> rules;
        if (const QDBusMessage& rich = answers[qsizetype(4 * i + 3)]; !Failed(rich))
            for (const QString& rule : First(rich).toStringList())
                rules.push_back(rule.toStdString());
        // The values fill FirewalldZone by position, so their order must follow its fields.
        answer.zones.push_back(
            {zones[i], First(portReply).toBool(), First(service).toBool(), acceptsAll, RichRulesAccept(rules, port)});
    }
    return answer;
}

}  // namespace

FirewalldClient::FirewalldClient(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus)) {
}

void FirewalldClient::Check(int port, const std::vector<std::string>& interfaces,
                            std::function<void(std::optional<FirewalldAnswer>)> done) {
    // Each call takes a new number, and finish drops an answer whose number is no longer the
    // latest. The callback of an overtaken check therefore never runs, and a late reply cannot
    // replace a newer result.
    const unsigned check = ++m_check;
    auto finish = [this, check, done = std::move(done)](std::optional<FirewalldAnswer> answer) {
        if (check == m_check) done(std::move(answer));
    };
    // Without a bus the callback runs before Check returns, and nullopt tells the caller that
    // firewalld is not there.
    if (!m_bus.isConnected()) return finish(std::nullopt);
    const FirewalldAnswer failed{{}, true};
    // Asked first so that a call never starts a firewalld that the bus could activate.
    QDBusMessage hasOwner =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    hasOwner.setArguments({kService});
    // The default zone is asked first, so reply 0 is the default and reply i belongs to interface
    // i - 1.
    QList<QDBusMessage> zoneCalls{Call(kPath, kService, QStringLiteral("getDefaultZone"), {})};
    for (const std::string& name : interfaces)
        zoneCalls.append(Call(kPath, kZone, QStringLiteral("getZoneOfInterface"), {QString::fromStdString(name)}));

    AskAll(m_bus, {hasOwner}, this, [=, this](const QList<QDBusMessage>& owner) {
        // No owner means firewalld is not running, reported as nullopt so that ufw gets its turn.
        // Errors after this point give the failed answer instead, because firewalld does run.
        if (Failed(owner[0]) || !First(owner[0]).toBool()) return finish(std::nullopt);
        AskAll(m_bus, zoneCalls, this, [=, this](const QList<QDBusMessage>& zoneReplies) {
            for (const QDBusMessage& reply : zoneReplies)
                if (Failed(reply)) return finish(failed);
            std::vector<std::string> bound;
            // An interface bound to no zone yields an empty name, which ListeningZones replaces
            // with the default zone.
            for (qsizetype i = 1; i < zoneReplies.size(); ++i)
                bound.push_back(First(zoneReplies[i]).toString().toStdString());
            const std::vector<std::string> zones =
                ListeningZones(bound, First(zoneReplies[0]).toString().toStdString());
            // Appending, removing or reordering a query here requires the same change to the
            // indexes in ZoneAnswers.
            QList<QDBusMessage> queries;
            for (const std::string& zone : zones) {
                const QString z = QString::fromStdString(zone);
                queries.append(
                    Call(kPath, kZone, QStringLiteral("queryPort"), {z, QString::number(port), QStringLiteral("udp")}));
                queries.append(Call(kPath, kZone, QStringLiteral("queryService"), {z, QStringLiteral("syslog")}));
                queries.append(Call(kPath, kZone, QStringLiteral("getZoneSettings2"), {z}));
                queries.append(Call(kPath, kZone, QStringLiteral("getRichRules"), {z}));
            }
            AskAll(m_bus, queries, this, [=](const QList<QDBusMessage>& answers) {
                const std::optional<FirewalldAnswer> answer = ZoneAnswers(zones, answers, port);
                finish(answer.value_or(failed));
            });
        });
    });
}

void FirewalldClient::ZonesOf(const std::vector<std::string>& interfaces,
                              std::function<void(std::optional<std::vector<std::string>>)> done) {
    if (!m_bus.isConnected()) return done(std::nullopt);
    QList<QDBusMessage> calls{Call(kPath, kService, QStringLiteral("getDefaultZone"), {})};
    for (const std::string& name : interfaces)
        calls.append(Call(kPath, kZone, QStringLiteral("getZoneOfInterface"), {QString::fromStdString(name)}));
    AskAll(m_bus, calls, this, [done](const QList<QDBusMessage>& replies) {
        for (const QDBusMessage& reply : replies)
            if (Failed(reply)) return done(std::nullopt);
        const std::string defaultZone = First(replies[0]).toString().toStdString();
        std::vector<std::string> zones;
        // Unlike ListeningZones this keeps duplicates, so that the result has exactly one zone per
        // interface, in the same order. PlanOpening indexes it that way.
        for (qsizetype i = 1; i < replies.size(); ++i) {
            const std::string bound = First(replies[i]).toString().toStdString();
            zones.push_back(bound.empty() ? defaultZone : bound);
        }
        done(zones);
    });
}

void FirewalldClient::AddRichRules(const std::vector<std::pair<std::string, std::string>>& rules,
                                   std::function<void(FirewalldOpenResult)> done) {
    if (!m_bus.isConnected()) return done({FirewalldOpenResult::Outcome::Failed, "no system bus"});
    QList<QDBusMessage> lookups;
    for (const auto& [zone, rule] : rules)
        lookups.append(Call(kConfigPath, kConfig, QStringLiteral("getZoneByName"), {QString::fromStdString(zone)}));
    // All the stored zones are looked up before anything is changed, so an unknown zone name fails
    // the whole request with the firewall untouched.
    AskAll(m_bus, lookups, this, [=, this](const QList<QDBusMessage>& paths) {
        if (auto failure = FirstFailure(paths)) return done(*failure);
        // Now, then in the stored configuration so that it outlasts a restart. Timeout 0: the
        // runtime rule stays until firewalld reloads, which reads the stored one.
        QList<QDBusMessage> changes;
        // Path i answers the lookup for rule i. Every rule adds two changes, runtime first and
        // stored second, so two routers make four.
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const auto& [zone, rule] = rules[std::size_t(i)];
            const QString text = QString::fromStdString(rule);
            changes.append(
                Change(kPath, kZone, QStringLiteral("addRichRule"), {QString::fromStdString(zone), text, 0}));
            // The stored zone is an object with its own path, so this call takes the rule alone,
            // without a zone name or timeout.
            changes.append(Change(qvariant_cast<QDBusObjectPath>(First(paths[i])).path(), kConfigZone,
                                  QStringLiteral("addRichRule"), {text}));
        }
        ChangeInTurn(m_bus, changes, this, done);
    });
}

}  // namespace torvane
