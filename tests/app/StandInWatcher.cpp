// SPDX-License-Identifier: GPL-3.0-or-later
// A StatusNotifierWatcher for tests: owns org.kde.StatusNotifierWatcher on the session bus,
// says a host is registered, and prints "ready" once it owns the name, then
// "registered SERVICE" for each item that registers with it.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QStringList>
#include <iostream>

class StandInWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ HostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ Items)

public:
    bool HostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }
    QStringList Items() const { return m_items; }

public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        // A bus name means its /StatusNotifierItem; a path is one on the caller's connection.
        const QString item = service.startsWith(QLatin1Char('/')) ? message().service() + service
                                                                  : service + QStringLiteral("/StatusNotifierItem");
        m_items << item;
        std::cout << "registered " << item.toStdString() << std::endl;
        emit StatusNotifierItemRegistered(item);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    StandInWatcher watcher;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::cerr << "cannot own org.kde.StatusNotifierWatcher" << std::endl;
        return 1;
    }
    std::cout << "ready" << std::endl;
    return QCoreApplication::exec();
}

#include "StandInWatcher.moc"
