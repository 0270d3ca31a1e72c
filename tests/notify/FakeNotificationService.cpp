// SPDX-License-Identifier: GPL-3.0-or-later
// A small org.freedesktop.Notifications service for tests. It offers the capabilities
// given as its argument (comma-separated), prints one line per call it receives on
// standard output, and on standard input takes "click ID" (emits ActionInvoked with the
// default action), "action ID KEY" (ActionInvoked with that action), "close ID" (emits
// NotificationClosed) and "inhibit 1" or "inhibit 0" (sets the Inhibited property, as KDE's
// do-not-disturb does, and says so by PropertiesChanged). It prints "ready" once it owns the
// name on the session bus. The capability "hang" makes Notify never answer; "slow-capabilities"
// answers GetCapabilities only after a quarter of a second, as a daemon that is still starting does.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// std::endl flushes after each line, so a test reading this output through a pipe gets a line as
// soon as the event happens instead of when a buffer fills.
void Print(const QString& line) {
    std::cout << line.toStdString() << std::endl;
}

// Backslashes are doubled before newlines become \n; in the other order the backslash written for
// a newline would itself be doubled. A real newline ends up with one backslash and a typed
// backslash-n with two, so a test can tell them apart, and each call stays on one output line.
QString Escaped(QString text) {
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

}  // namespace

// The public slots are the D-Bus methods, so changing a slot's signature changes what clients can
// call. Click, Close and Inhibit are not slots and so stay off the bus; the command reader in main
// calls them. QDBusContext gives a slot its connection() and message(), which are valid only while
// a D-Bus call is being handled.
class FakeNotifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    Q_PROPERTY(bool Inhibited READ Inhibited)
public:
    // The list has two roles: GetCapabilities returns it unchanged, and "hang" and
    // "slow-capabilities" in it also switch behaviour, so those two words appear in the answer to
    // clients too.
    explicit FakeNotifications(QStringList capabilities) : m_capabilities(std::move(capabilities)) {}

    void Click(uint id, const QString& key = QStringLiteral("default")) { emit ActionInvoked(id, key); }
    // Reason 2 means the user dismissed the notification; CloseNotification sends 3, for one
    // closed on request.
    void Close(uint id) { emit NotificationClosed(id, 2); }
    bool Inhibited() const { return m_inhibited; }
    void Inhibit(bool on) {
        // Set before the signal goes out, so a client that reads the property on hearing of the
        // change gets the new value.
        m_inhibited = on;
        // The property declares no NOTIFY signal and Qt does not send PropertiesChanged by itself,
        // so the message is put together here.
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        // The order is fixed: interface name, changed properties with their values, then names of
        // properties changed without a value. The last is empty because the new value is already
        // in the map.
        signal << QStringLiteral("org.freedesktop.Notifications")
               << QVariantMap{{QStringLiteral("Inhibited"), QVariant::fromValue(on)}} << QStringList();
        QDBusConnection::sessionBus().send(signal);
        Print(QStringLiteral("Inhibited=%1").arg(on ? 1 : 0));
    }

public slots:
    QStringList GetCapabilities() {
        Print(QStringLiteral("GetCapabilities"));
        // With a delayed reply Qt discards the slot's return value, so the client gets only the
        // answer the timer sends. The connection and the finished reply are captured by value
        // because the call's context is gone by the time the timer fires.
        if (m_capabilities.contains(QStringLiteral("slow-capabilities"))) {
            setDelayedReply(true);
            QTimer::singleShot(250, this,
                               [bus = connection(), reply = message().createReply(QVariant(m_capabilities))] {
                                   QDBusConnection(bus).send(reply);
                               });
        }
        return m_capabilities;
    }
    uint Notify(const QString& app, uint replacesId, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout) {
        // A replacement keeps the caller's id and leaves the counter alone. Calls with replacesId
        // 0, 0, 1 return 1, 2, 1; counting up before use keeps 0, which means "replace nothing",
        // from being the first id.
        const uint id = replacesId != 0 ? replacesId : ++m_next;
        QString image = QStringLiteral("none");
        if (hints.contains(QStringLiteral("image-data"))) {
            // Qt hands over a structure inside a variant undecoded, so the fields must be read in
            // exactly the order and types in which they were sent.
            const QDBusArgument arg = hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
            int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
            bool alpha = false;
            QByteArray data;
            arg.beginStructure();
            arg >> width >> height >> stride >> alpha >> bits >> channels >> data;
            arg.endStructure();
            // For a 2x2 image with 4 channels and a stride of 8, 16 bytes print as 2x2x4, while 15
            // print as 2x2x4-short. The cast widens the product before multiplying.
            const bool whole = data.size() == static_cast<qsizetype>(stride) * height;
            image = QStringLiteral("%1x%2x%3%4").arg(width).arg(height).arg(channels).arg(whole ? "" : "-short");
        }
        // Each arg() call fills the lowest-numbered markers left, so the calls must follow the
        // numbering: two ids, five strings, urgency, three strings, timeout. A missing urgency
        // hint prints as 0.
        Print(QStringLiteral("Notify id=%1 replaces=%2 app=%3 icon=%4 summary=%5 body=%6 actions=%7 urgency=%8 "
                             "image=%9 entry=%10 category=%11 expire=%12")
                  .arg(id)
                  .arg(replacesId)
                  .arg(app, icon.isEmpty() ? QStringLiteral("-") : icon, Escaped(summary), Escaped(body),
                       actions.join(QLatin1Char('|')))
                  .arg(hints.value(QStringLiteral("urgency")).toInt())
                  .arg(image, hints.value(QStringLiteral("desktop-entry")).toString(),
                       hints.value(QStringLiteral("category")).toString())
                  .arg(timeout));
        // Held like a hung service: the caller's call stays unanswered.
        if (m_capabilities.contains(QStringLiteral("hang"))) setDelayedReply(true);
        return id;
    }
    void CloseNotification(uint id) {
        Print(QStringLiteral("CloseNotification id=%1").arg(id));
        emit NotificationClosed(id, 3);
    }
    // Qt sends the return value as the first output and the reference parameters after it, so a
    // client receives name, vendor, version and specification version in that order.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake-notifications");
    }

signals:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString& actionKey);

private:
    QStringList m_capabilities;
    uint m_next = 0;
    bool m_inhibited = false;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList capabilities =
        argc > 1 ? QString::fromLocal8Bit(argv[1]).split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
    FakeNotifications service(capabilities);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is exported before the name is claimed, so a client that sees the name appear can
    // call it at once. If the export fails, the name is not requested.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::cerr << "cannot own org.freedesktop.Notifications: " << bus.lastError().message().toStdString()
                  << std::endl;
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        // Input at its end stays readable, so without switching the notifier off it would fire
        // over and over.
        if (n <= 0) {
            input.setEnabled(false);  // no more commands; keep serving
            return;
        }
        // One read may bring several commands; "click 1" and "close 1" on two lines are carried
        // out in that order.
        for (const QString& line : QString::fromLatin1(buffer, n).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList words = line.split(QLatin1Char(' '));
            // "action 3 reply" has three words and is finished here; the check below then skips
            // it, leaving the two-word commands.
            if (words.size() == 3 && words[0] == QLatin1String("action")) service.Click(words[1].toUInt(), words[2]);
            if (words.size() != 2) continue;
            if (words[0] == QLatin1String("click")) service.Click(words[1].toUInt());
            if (words[0] == QLatin1String("close")) service.Close(words[1].toUInt());
            if (words[0] == QLatin1String("inhibit")) service.Inhibit(words[1] == QLatin1String("1"));
        }
    });
    Print(QStringLiteral("ready"));
    return QCoreApplication::exec();
}

#include "FakeNotificationService.moc"
