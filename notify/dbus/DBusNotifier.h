// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <functional>

#include "notify/Notifier.h"

namespace torvane {

// Notices through the desktop's notification service (org.freedesktop.Notifications):
// title, text, the notice's icon as image data, urgency critical for AI/AV alerts. A shown
// notice is updated in place (replaces_id), so the block count-down is one notification.
// When the service does not answer, the notice goes to the fallback (the pop-up).
class DBusNotifier : public QObject, public INotifier {
    Q_OBJECT
public:
    struct Options {
        int resourceId;                        // the language table's encoding of texts
        std::function<int()> noticeType;       // 1 plain, 2 AI/AV alert, 3 access block
        std::function<QImage(int type)> icon;  // the notice's icon picture
        std::function<void()> onClick;         // the default action: recall, as a tray click
        std::function<qint64()> monotonicMs;   // for the stay time
    };

    DBusNotifier(QDBusConnection bus, Options options, INotifier& fallback);

    // Asks the service for its capabilities; false when no service answers.
    bool Probe();
    bool Available() const { return m_available; }
    const QStringList& Capabilities() const { return m_capabilities; }

    void SetStayTime(int milliseconds) override;
    void ShowPopup(const std::string& title, const std::string& text) override;
    void SetPopupText(const std::string& text) override;
    bool IsStaying() const override;
    void MarkLeaving() override;
    void LeaveNow(int intervalMs) override;

private slots:
    void OnClosed(uint id, uint reason);
    void OnAction(uint id, const QString& key);

private:
    // Sends Notify; the id the service gave, 0 when it did not answer.
    uint Notify(const std::string& title, const std::string& text);

    QDBusConnection m_bus;
    Options m_o;
    INotifier& m_fallback;
    bool m_available = false;
    bool m_onFallback = false;
    QStringList m_capabilities;
    uint m_id = 0;  // the notification on screen, 0 for none
    int m_stayMs = 5000;
    qint64 m_shownAtMs = 0;
    bool m_leaving = false;
    std::string m_title, m_text;
};

}  // namespace torvane
