// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/sni/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTimer>
#include <QDBusPendingReply>

namespace torvane {

namespace {

const QString kItemPath = QStringLiteral("/StatusNotifierItem");

// One name per item the process makes: a test may make several in turn.
int NextItemNumber() {
    static int made = 0;
    return ++made;
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QString id, QDBusObjectPath menu, Calls calls)
    : m_bus(std::move(bus)), m_id(std::move(id)), m_menu(std::move(menu)), m_calls(std::move(calls)) {
    RegisterTrayDBusTypes();
    m_wantedName = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(NextItemNumber());
    m_exported = m_bus.isConnected() &&
                 m_bus.registerObject(kItemPath, this,
                                      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                          QDBusConnection::ExportAllProperties);
    if (m_exported) RequestName();
}

StatusNotifierItem::~StatusNotifierItem() {
    if (!m_exported) return;
    m_bus.unregisterObject(kItemPath);
    // The watcher drops the item when its name goes.
    if (m_serviceName == m_wantedName)
        m_bus.asyncCall(QDBusMessage::createMethodCall(
                            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"))
                        << m_wantedName);
}

void StatusNotifierItem::RequestName() {
    m_nameAsked = true;
    QDBusMessage request =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    // Flags 4: do not queue for a name someone else holds.
    request << m_wantedName << 4U;
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(request), this);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        // 1: now the owner. Without the name, watchers still reach the item by the
        // connection's own name.
        m_serviceName = !reply.isError() && reply.value() == 1U ? m_wantedName : m_bus.baseService();
        if (m_registerWanted) SendRegistration();
    });
}

void StatusNotifierItem::Register() {
    if (!m_exported) return;
    m_registerWanted = true;
    m_retries = 0;
    if (!m_serviceName.isEmpty()) SendRegistration();
}

void StatusNotifierItem::SendRegistration() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("RegisterStatusNotifierItem"));
    call << m_serviceName;
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        if (!answered->isError()) {
            ++m_registrations;
            m_retries = 0;
            return;
        }
        // A watcher that holds its name but does not take items yet (a shell still starting
        // its extension, a host too busy to answer) is asked again a few times, later each
        // time; a watcher gone meanwhile: the next one to come is registered with.
        if (m_retries >= kMostRetries) return;
        QTimer::singleShot(kFirstRetryMs << m_retries++, this, [this] { SendRegistration(); });
    });
}

void StatusNotifierItem::SetTitle(const QString& title) {
    if (title == m_title) return;
    m_title = title;
    emit NewTitle();
}

void StatusNotifierItem::SetIcon(const QIcon& icon) {
    m_icon = IconPixmaps(icon);
    emit NewIcon();
}

void StatusNotifierItem::SetAttentionIcon(const QIcon& icon) {
    m_attentionIcon = IconPixmaps(icon);
    emit NewAttentionIcon();
}

void StatusNotifierItem::SetToolTip(const QString& text) {
    if (text == m_toolTip) return;
    m_toolTip = text;
    emit NewToolTip();
}

void StatusNotifierItem::SetAttention(bool wanted) {
    if (wanted == m_attention) return;
    m_attention = wanted;
    emit NewStatus(Status());
}

QString StatusNotifierItem::Status() const {
    return m_attention ? QStringLiteral("NeedsAttention") : QStringLiteral("Active");
}

ItemToolTip StatusNotifierItem::ToolTip() const {
    return {.iconName = {}, .images = {}, .title = m_toolTip, .description = {}};
}

void StatusNotifierItem::Later(const std::function<void(int, int)>& call, int x, int y) {
    if (!call) return;
    QMetaObject::invokeMethod(
        this, [call, x, y] { call(x, y); }, Qt::QueuedConnection);
}

void StatusNotifierItem::Activate(int x, int y) {
    Later(m_calls.activate, x, y);
}

void StatusNotifierItem::SecondaryActivate(int x, int y) {
    Later(m_calls.secondaryActivate, x, y);
}

void StatusNotifierItem::ContextMenu(int x, int y) {
    Later(m_calls.contextMenu, x, y);
}

void StatusNotifierItem::Scroll(int, const QString&) {
    // Nothing of ours changes by steps.
}

}  // namespace torvane
