#pragma once
// Hands an alert to the desktop's notification service (org.freedesktop.Notifications on the
// session bus). The bus is connected only when first needed, never at start-up; when there is no
// bus or no service answers, the caller's fallback runs instead.

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QDBusConnection;

namespace pellory::desktop {

class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    // `icon` goes with every notification. An empty address means the session bus; tests give
    // the address of a private bus.
    explicit DesktopNotifier(QImage icon, QString busAddress = {}, QObject* parent = nullptr);
    ~DesktopNotifier() override;

    // Connects to the bus, once; later calls do nothing.
    void connectBus();
    bool connectionMade() const { return connected_.has_value(); }

    // Sends the notification; `fallback` runs (later, on this thread) when it cannot be shown.
    void notify(const QString& title, const QString& body, std::function<void()> fallback);

private:
    QImage icon_;
    QString address_;
    QString connectionName_;
    std::optional<bool> connected_; // set by connectBus: whether the bus answered
};

} // namespace pellory::desktop
