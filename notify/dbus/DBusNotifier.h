// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDBusConnection>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>

#include "lang/LanguageTable.h"
#include "notify/Notifier.h"

namespace torvane {

// Notices through the desktop's notification service (org.freedesktop.Notifications):
// title, the pop-up's sentences, the notice's tray icon as image data, urgency critical
// for AI/AV alerts. Each notice is a notification of its own that stays in the desktop's list;
// only the block count-down and an incident (alike alerts counted) update their own in place
// (replaces_id), an incident also when it is presented again. Where the service has actions, the
// default one opens the notice's alert and an alert's notice offers a mute. Every call is asynchronous: a slow or hung
// service never holds the event loop. When the service does not answer in time, that notice goes to the fallback (the
// pop-up) and the service is asked again after a while.
class DBusNotifier : public QObject, public INotifier {
    Q_OBJECT
public:
    struct Options {
        Language language;                            // the language the notices are worded in
        std::function<QImage(TrayImage image)> icon;  // the picture of a tray icon
        std::function<void(const Notice&)> onClick;   // the default action, with the notice clicked
        std::function<qint64()> monotonicMs;          // for the stay time
        QString appId;                                // the desktop entry's name, without ".desktop"
        QString iconName;                             // the installed icon's theme name
        std::string actionLabel;                      // the default action's label
        int callTimeoutMs = 2000;
        int retryAfterMs = 30000;                             // after a failure, notices use the fallback meanwhile
        std::function<void(const Notice&)> onMute = nullptr;  // the mute action, with the notice; none: not offered
        std::string muteLabel = {};                           // the mute action's label
    };

    DBusNotifier(QDBusConnection bus, Options options, INotifier& fallback);

    // False while a service that failed is left alone; an unknown service is worth a try.
    bool Usable() const;
    const QStringList& Capabilities() const { return m_capabilities; }

    void Present(const Notice& notice) override;
    void Update(const Notice& notice) override;
    void Withdraw() override;

private slots:
    void OnClosed(uint id, uint reason);
    void OnAction(uint id, const QString& key);

private:
    // Sends the current notice (capabilities first when unknown); one call at a time, so an
    // update replaces the notification its predecessor made.
    void Send();
    void OnReply(const QDBusMessage& reply, bool asking, quint64 generation, const Notice& sent);
    // The notification an incident's notice replaces: its own, while the service keeps it.
    uint BubbleOf(const Notice& notice) const;
    QDBusMessage NotifyCall(const Notice& notice, uint replaces) const;
    // The service did not answer: the current notice goes to the fallback.
    void Failed();
    qint64 Now() const { return m_o.monotonicMs ? m_o.monotonicMs() : 0; }
    // Whether the notification of the notice presented is still up, as far as is known.
    bool OnScreen() const;

    QDBusConnection m_bus;
    Options m_o;
    LanguageTable m_language;
    INotifier& m_fallback;
    bool m_onFallback = false;
    bool m_capabilitiesKnown = false;
    bool m_callPending = false;
    bool m_sendAgain = false;
    bool m_failed = false;
    qint64 m_failedAtMs = 0;
    QStringList m_capabilities;
    uint m_id = 0;                   // the notification of the notice presented, 0 for none
    quint64 m_generation = 0;        // counts the notices presented, so a late reply finds its own
    quint64 m_sentGeneration = 0;    // the notice presented last sent
    QHash<uint, Notice> m_ours;      // our notifications the service has not closed, with their notices
    QHash<quint64, uint> m_bubbles;  // each incident's notification, while the service keeps it
    std::deque<Notice> m_unsent;     // presented while the service was busy, then followed by another
    qint64 m_shownAtMs = 0;
    bool m_leaving = false;
    Notice m_notice;
};

}  // namespace torvane
