// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/dbus/DBusNotifier.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QVariantMap>

#include "notify/NoticeBody.h"

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
constexpr qsizetype kOursKept = 512;
constexpr std::size_t kUnsentKept = 8;  // in a storm, the newest notices

// Blocks always show (the network is cut): only an attack's notice can be muted.
bool Mutable(const torvane::Notice& notice) {
    return notice.alert && notice.topic != torvane::NoticeTopic::Block;
}

// The "image-data" hint: width, height, row stride, alpha, bits per sample, channels, bytes.
struct NotificationImage {
    int width = 0, height = 0, rowStride = 0;
    // These defaults describe RGBA8888 pixels, four 8-bit channels with alpha, so NotifyCall sets
    // only the size, stride and bytes.
    bool hasAlpha = true;
    int bitsPerSample = 8, channels = 4;
    QByteArray data;
};

// The order and types of the fields form the structure's D-Bus signature, so operator>> must read
// them in the same order.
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

// Has to stand outside every namespace and before the first QVariant::fromValue of this type.
Q_DECLARE_METATYPE(NotificationImage)

namespace torvane {

DBusNotifier::DBusNotifier(QDBusConnection bus, Options options, INotifier& fallback)
    : m_bus(std::move(bus)), m_o(std::move(options)), m_language(m_o.language), m_fallback(fallback) {
    qDBusRegisterMetaType<NotificationImage>();
    m_bus.connect(kService, kPath, kInterface, "NotificationClosed", this, SLOT(OnClosed(uint, uint)));
    m_bus.connect(kService, kPath, kInterface, "ActionInvoked", this, SLOT(OnAction(uint, QString)));
    // Another service (a daemon restarted or replaced) may offer other capabilities.
    auto* watcher =
        new QDBusServiceWatcher(QString::fromLatin1(kService), m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    QObject::connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
        m_capabilitiesKnown = false;
        m_failed = false;
        m_id = 0;
        m_ours.clear();
        m_bubbles.clear();
    });
}

bool DBusNotifier::Usable() const {
    // With a failure at 1000 ms and a retry time of 30000, this stays false until 31000 unless the
    // service's owner changes first.
    return m_bus.isConnected() && (!m_failed || Now() - m_failedAtMs >= m_o.retryAfterMs);
}

QDBusMessage DBusNotifier::NotifyCall(const Notice& notice, uint replaces) const {
    QString summary = QString::fromStdString(NoticeBubbleSummary(notice, m_language));
    if (summary.isEmpty()) summary = QStringLiteral("Torvane Alert");
    const bool markup = m_capabilities.contains(QStringLiteral("body-markup"));
    QStringList lines;
    for (const BodyLine& line : NoticeBubbleLines(notice, m_language)) {
        QString words;
        for (const BodyPiece& piece : line) {
            const QString text = QString::fromStdString(piece.text);
            // A service that reads markup would take quotes and ampersands as markup.
            if (!markup)
                words += text;
            else if (piece.emphasis)
                words += QStringLiteral("<b>") + text.toHtmlEscaped() + QStringLiteral("</b>");
            else
                words += text.toHtmlEscaped();
        }
        lines << words;
    }

    QVariantMap hints;
    hints.insert(
        QStringLiteral("urgency"),
        QVariant::fromValue(static_cast<uchar>(NoticeKindInfoOf(notice.kind).urgent || notice.critical ? 2 : 1)));
    if (!m_o.appId.isEmpty()) hints.insert(QStringLiteral("desktop-entry"), m_o.appId);
    hints.insert(QStringLiteral("category"), QStringLiteral("network"));
    if (m_o.icon) {
        const QImage picture = m_o.icon(TrayIconOf(notice.kind)).convertToFormat(QImage::Format_RGBA8888);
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
    if (m_capabilities.contains(QStringLiteral("actions"))) {
        QString label = QString::fromStdString(m_o.actionLabel);
        actions << QStringLiteral("default") << (label.isEmpty() ? summary : label);
        if (m_o.onMute && Mutable(notice)) actions << QStringLiteral("mute") << QString::fromStdString(m_o.muteLabel);
    }

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    call << QStringLiteral("torvane-alert") << replaces << m_o.iconName << summary << lines.join(QLatin1Char('\n'))
         << actions << hints << StayMsOf(notice.kind);
    return call;
}

void DBusNotifier::Send() {
    if (m_callPending) {
        m_sendAgain = true;
        return;
    }
    m_callPending = true;
    const bool asking = !m_capabilitiesKnown;
    QDBusMessage call;
    quint64 generation = 0;  // a notice since followed by another
    Notice sent;
    if (asking) {
        call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities");
        m_sendAgain = true;
    } else if (!m_unsent.empty()) {
        // Notices that came while the service was busy are each a notification of their own.
        sent = std::move(m_unsent.front());
        m_unsent.pop_front();
        call = NotifyCall(sent, BubbleOf(sent));
        m_sendAgain = true;
    } else {
        sent = m_notice;
        call = NotifyCall(sent, m_id);
        generation = m_sentGeneration = m_generation;
        m_sendAgain = false;
    }
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_o.callTimeoutMs), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                     [this, asking, generation, sent = std::move(sent)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         OnReply(w->reply(), asking, generation, sent);
                     });
}

uint DBusNotifier::BubbleOf(const Notice& notice) const {
    return notice.incident ? m_bubbles.value(notice.incident->id, 0) : 0;
}

void DBusNotifier::OnReply(const QDBusMessage& reply, bool asking, quint64 generation, const Notice& sent) {
    m_callPending = false;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        m_sendAgain = false;
        Failed();
        return;
    }
    m_failed = false;
    if (asking) {
        m_capabilities = reply.arguments().first().toStringList();
        m_capabilitiesKnown = true;
    } else {
        const uint id = reply.arguments().first().toUInt();
        // A service that never says its notifications closed leaves no more than a bound.
        if (m_ours.size() >= kOursKept) m_ours.clear();
        if (m_bubbles.size() >= kOursKept) m_bubbles.clear();
        m_ours.insert(id, sent);
        if (sent.incident) m_bubbles.insert(sent.incident->id, id);
        // Only the notice presented now is updated in place; an earlier one keeps its own.
        if (generation != 0 && generation == m_generation) m_id = id;
    }
    if (m_sendAgain) Send();
}

void DBusNotifier::Failed() {
    m_failed = true;
    m_failedAtMs = Now();
    m_capabilitiesKnown = false;
    m_id = 0;
    m_unsent.clear();
    if (m_onFallback || m_leaving) return;
    m_onFallback = true;
    // The notice still has its stay time: the pop-up shows it now.
    m_fallback.Present(m_notice);
}

void DBusNotifier::Present(const Notice& notice) {
    m_leaving = false;
    m_shownAtMs = Now();
    // A new notice is a notification of its own: the one before stays in the desktop's list,
    // and one not sent yet (the service was busy) is still sent.
    if (m_callPending && m_sentGeneration != m_generation && m_generation != 0 && !m_onFallback) {
        if (m_unsent.size() >= kUnsentKept) m_unsent.pop_front();
        m_unsent.push_back(m_notice);
    }
    m_notice = notice;
    ++m_generation;
    // An incident presented again takes the place of its own notification.
    m_id = BubbleOf(notice);
    if (!Usable()) {
        m_onFallback = true;
        m_fallback.Present(notice);
        return;
    }
    m_onFallback = false;
    Send();
}

bool DBusNotifier::OnScreen() const {
    // Closed by the user, withdrawn, or expired by the service.
    if ((m_id == 0 && !m_callPending) || m_leaving) return false;
    return !m_o.monotonicMs || Now() - m_shownAtMs < StayMsOf(m_notice.kind);
}

void DBusNotifier::Update(const Notice& notice) {
    if (m_onFallback) {
        m_notice = notice;
        m_fallback.Update(notice);
        return;
    }
    // Only the block's count-down and the incident presented last change a notification in
    // place; a message or an attack shown since keeps its own.
    const bool block = m_notice.topic == NoticeTopic::Block && notice.topic == NoticeTopic::Block;
    const bool incident = m_notice.incident && notice.incident && m_notice.incident->id == notice.incident->id;
    if (!block && !incident) return;
    const bool onScreen = OnScreen();
    m_notice = notice;
    if (!onScreen) return;
    // Sent again in place: the service shows the new values and its expiry starts over.
    m_shownAtMs = Now();
    Send();
}

void DBusNotifier::Withdraw() {
    if (m_onFallback) {
        m_fallback.Withdraw();
        return;
    }
    // The notification is not closed: it expires by the service's own timeout and stays in
    // the desktop's list of notifications; only the updates stop.
    m_leaving = true;
}

void DBusNotifier::OnClosed(uint id, uint) {
    m_ours.remove(id);
    for (auto it = m_bubbles.begin(); it != m_bubbles.end();)
        it = it.value() == id ? m_bubbles.erase(it) : std::next(it);
    if (id == m_id) m_id = 0;
}

void DBusNotifier::OnAction(uint id, const QString& key) {
    // Any of our notifications still in the list acts, not only the newest.
    const auto ours = m_ours.constFind(id);
    if (ours == m_ours.constEnd()) return;
    const Notice& notice = *ours;
    if (key == QLatin1String("default") && m_o.onClick) m_o.onClick(notice);
    // Only where it was offered.
    if (key == QLatin1String("mute") && m_o.onMute && Mutable(notice)) m_o.onMute(notice);
}

}  // namespace torvane
