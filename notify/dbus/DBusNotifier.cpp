// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/dbus/DBusNotifier.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QVariantMap>

#include "lang/qt/TableText.h"

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
// A service that does not answer within this time counts as absent; the UI thread waits.
constexpr int kCallTimeoutMs = 2000;

// The "image-data" hint: width, height, row stride, alpha, bits per sample, channels, bytes.
struct NotificationImage {
    int width = 0, height = 0, rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8, channels = 4;
    QByteArray data;
};

QDBusArgument& operator<<(QDBusArgument& arg, const NotificationImage& image) {
    arg.beginStructure();
    arg << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample << image.channels
        << image.data;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, NotificationImage& image) {
    arg.beginStructure();
    arg >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample >> image.channels >>
        image.data;
    arg.endStructure();
    return arg;
}

}  // namespace

Q_DECLARE_METATYPE(NotificationImage)

namespace torvane {

DBusNotifier::DBusNotifier(QDBusConnection bus, Options options, INotifier& fallback)
    : m_bus(std::move(bus)), m_o(std::move(options)), m_fallback(fallback) {
    qDBusRegisterMetaType<NotificationImage>();
    m_bus.connect(kService, kPath, kInterface, "NotificationClosed", this, SLOT(OnClosed(uint, uint)));
    m_bus.connect(kService, kPath, kInterface, "ActionInvoked", this, SLOT(OnAction(uint, QString)));
}

bool DBusNotifier::Probe() {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities");
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    m_available = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
    m_capabilities = m_available ? reply.arguments().first().toStringList() : QStringList();
    return m_available;
}

uint DBusNotifier::Notify(const std::string& title, const std::string& text) {
    if (!m_available && !Probe()) return 0;
    const int type = m_o.noticeType ? m_o.noticeType() : 1;
    QString summary = FromTableText(title, m_o.resourceId);
    QString body = FromTableText(text, m_o.resourceId).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
    // A service that reads markup would take the brackets and quotes of a notice as tags.
    if (m_capabilities.contains(QStringLiteral("body-markup"))) body = body.toHtmlEscaped();
    if (summary.isEmpty()) summary = QStringLiteral("Torvane Alert");

    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(type == 2 ? 2 : 1)));
    if (m_o.icon) {
        const QImage picture = m_o.icon(type).convertToFormat(QImage::Format_RGBA8888);
        if (!picture.isNull()) {
            NotificationImage image;
            image.width = picture.width();
            image.height = picture.height();
            image.rowStride = static_cast<int>(picture.bytesPerLine());
            image.data = QByteArray(reinterpret_cast<const char*>(picture.constBits()),
                                    static_cast<qsizetype>(picture.sizeInBytes()));
            hints.insert(QStringLiteral("image-data"), QVariant::fromValue(image));
        }
    }
    QStringList actions;
    if (m_capabilities.contains(QStringLiteral("actions"))) actions << QStringLiteral("default") << summary;

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    call << QStringLiteral("torvane-alert") << static_cast<uint>(m_id) << QString() << summary << body << actions
         << hints << static_cast<int>(m_stayMs);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        m_available = false;
        return 0;
    }
    return reply.arguments().first().toUInt();
}

void DBusNotifier::SetStayTime(int milliseconds) {
    m_stayMs = milliseconds;
    m_fallback.SetStayTime(milliseconds);
}

void DBusNotifier::ShowPopup(const std::string& title, const std::string& text) {
    m_title = title;
    m_text = text;
    const uint id = Notify(title, text);
    if (id == 0) {
        m_onFallback = true;
        m_id = 0;
        m_fallback.ShowPopup(title, text);
        return;
    }
    m_onFallback = false;
    m_id = id;
    m_leaving = false;
    m_shownAtMs = m_o.monotonicMs ? m_o.monotonicMs() : 0;
}

void DBusNotifier::SetPopupText(const std::string& text) {
    m_text = text;
    if (m_onFallback) m_fallback.SetPopupText(text);
}

bool DBusNotifier::IsStaying() const {
    if (m_onFallback) return m_fallback.IsStaying();
    if (m_id == 0 || m_leaving) return false;
    return !m_o.monotonicMs || m_o.monotonicMs() - m_shownAtMs < m_stayMs;
}

void DBusNotifier::MarkLeaving() {
    if (m_onFallback) {
        m_fallback.MarkLeaving();
        return;
    }
    // The service ends the notification when its time is up.
    m_leaving = true;
}

void DBusNotifier::LeaveNow(int intervalMs) {
    if (m_onFallback) {
        m_fallback.LeaveNow(intervalMs);
        return;
    }
    if (m_id == 0) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "CloseNotification");
    call << static_cast<uint>(m_id);
    m_bus.call(call, QDBus::NoBlock);
    m_id = 0;
}

void DBusNotifier::OnClosed(uint id, uint) {
    if (id == m_id) m_id = 0;
}

void DBusNotifier::OnAction(uint id, const QString& key) {
    if (id != m_id || key != QLatin1String("default")) return;
    if (m_o.onClick) m_o.onClick();
}

}  // namespace torvane
