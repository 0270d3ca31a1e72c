// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QIcon>
#include <QObject>
#include <functional>

#include "tray/sni/DBusTypes.h"

namespace torvane {

// The tray icon as an org.kde.StatusNotifierItem at /StatusNotifierItem, under a bus name of
// its own (org.kde.StatusNotifierItem-PID-N), for the StatusNotifierWatcher of a panel. Every
// bus call it makes is asynchronous. It is never Passive: some hosts hide Passive items.
class StatusNotifierItem : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ Category)
    Q_PROPERTY(QString Id READ Id)
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(int WindowId READ WindowId)
    Q_PROPERTY(QString IconThemePath READ IconThemePath)
    Q_PROPERTY(QString IconName READ IconName)
    Q_PROPERTY(torvane::IconPixmapList IconPixmap READ IconPixmap)
    Q_PROPERTY(QString OverlayIconName READ OverlayIconName)
    Q_PROPERTY(torvane::IconPixmapList OverlayIconPixmap READ OverlayIconPixmap)
    Q_PROPERTY(QString AttentionIconName READ AttentionIconName)
    Q_PROPERTY(torvane::IconPixmapList AttentionIconPixmap READ AttentionIconPixmap)
    Q_PROPERTY(QString AttentionMovieName READ AttentionMovieName)
    Q_PROPERTY(torvane::ItemToolTip ToolTip READ ToolTip)
    Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ Menu)

public:
    // What the host's calls do; each runs after the call is answered, x and y are where the
    // host was clicked (0 when it does not say).
    struct Calls {
        std::function<void(int x, int y)> activate;
        std::function<void(int x, int y)> secondaryActivate;
        std::function<void(int x, int y)> contextMenu;
    };

    // id: the application's id; menu: the path of the exported dbusmenu.
    StatusNotifierItem(QDBusConnection bus, QString id, QDBusObjectPath menu, Calls calls);
    ~StatusNotifierItem() override;

    // Registers with the StatusNotifierWatcher now on the bus (again, after a watcher came
    // or changed hands), once the item's own bus name is held.
    void Register();
    // The name given to watchers; empty until it is held.
    QString ServiceName() const { return m_serviceName; }
    // How many RegisterStatusNotifierItem calls the watcher answered.
    int Registrations() const { return m_registrations; }

    void SetTitle(const QString& title);
    void SetIcon(const QIcon& icon);
    void SetAttentionIcon(const QIcon& icon);
    // Plain text; the whole of it is the tooltip's title.
    void SetToolTip(const QString& text);
    // NeedsAttention (with the attention icon) or Active.
    void SetAttention(bool wanted);

    QString Category() const { return QStringLiteral("ApplicationStatus"); }
    QString Id() const { return m_id; }
    QString Title() const { return m_title; }
    QString Status() const;
    int WindowId() const { return 0; }
    QString IconThemePath() const { return {}; }
    QString IconName() const { return {}; }
    IconPixmapList IconPixmap() const { return m_icon; }
    QString OverlayIconName() const { return {}; }
    IconPixmapList OverlayIconPixmap() const { return {}; }
    QString AttentionIconName() const { return {}; }
    IconPixmapList AttentionIconPixmap() const { return m_attentionIcon; }
    QString AttentionMovieName() const { return {}; }
    ItemToolTip ToolTip() const;
    bool ItemIsMenu() const { return false; }
    QDBusObjectPath Menu() const { return m_menu; }

public slots:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    void RequestName();
    void SendRegistration();
    void Later(const std::function<void(int, int)>& call, int x, int y);

    QDBusConnection m_bus;
    QString m_id;
    QDBusObjectPath m_menu;
    Calls m_calls;
    bool m_exported = false;
    QString m_wantedName;
    QString m_serviceName;
    bool m_nameAsked = false;
    bool m_registerWanted = false;
    int m_registrations = 0;
    // Registrations refused in a row; asked again after 250 ms, 0.5, 1, 2 and 4 s.
    static constexpr int kMostRetries = 5;
    static constexpr int kFirstRetryMs = 250;
    int m_retries = 0;
    QString m_title;
    QString m_toolTip;
    IconPixmapList m_icon;
    IconPixmapList m_attentionIcon;
    bool m_attention = false;
};

}  // namespace torvane
