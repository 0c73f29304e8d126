#pragma once
// A stand-in for the desktop's notification service, and a private session bus to run it on.

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace pellory::test {

struct NotifyCall {
    QString appName;
    QString appIcon;
    QString summary;
    QString body;
    bool hasImage = false;
};

// Records every Notify call made to org.freedesktop.Notifications.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Exports the object and takes the service's name on `bus`; false when that failed.
    bool registerOn(QDBusConnection bus);

    std::vector<NotifyCall> calls;
    std::function<void(const NotifyCall&)> onCall;

public slots:
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expire_timeout);
    QStringList GetCapabilities();
};

// A dbus-daemon of the test's own on the tests' bus configuration (session-bus.conf), where
// nothing installed on the machine is activated; stopped with the object.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    // Empty when the daemon could not be started.
    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

} // namespace pellory::test
