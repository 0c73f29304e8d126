/*
 * Provides a fake desktop notification service exported on D-Bus, and a private dbus-daemon for it
 * to run on. A test starts PrivateBus, connects to its address, and calls registerOn. From then
 * on, each Notify call is appended to calls and passed to onCall when set.
 */
#include "notification_support.h"

namespace pellory::test {

bool FakeNotificationService::registerOn(QDBusConnection bus) {
    // The && skips requesting the service name when exporting the object failed.
    return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                              QDBusConnection::ExportAllSlots) &&
           bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

uint FakeNotificationService::Notify(const QString& app_name, uint, const QString& app_icon,
                                     const QString& summary, const QString& body,
                                     const QStringList&, const QVariantMap& hints, int) {
    // Of the hints, only the presence of image-data is kept. The returned id is the call count, so
    // the first notification gets 1.
    calls.push_back(
        {app_name, app_icon, summary, body, hints.contains(QStringLiteral("image-data"))});
    if (onCall)
        onCall(calls.back());
    return static_cast<uint>(calls.size());
}

QStringList FakeNotificationService::GetCapabilities() {
    return {QStringLiteral("body")};
}

PrivateBus::PrivateBus() {
    // The tests' own configuration: nothing installed on the machine is activated on this bus.
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QString::fromUtf8("--config-file=" PELLORY_TEST_BUS_CONFIG),
                   QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // On a failed start, address_ stays empty, which address() reports.
    if (!daemon_.waitForStarted(5000))
        return;
    // The address is the first line the daemon prints once it listens.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    daemon_.terminate();
    daemon_.waitForFinished(5000);
}

} // namespace pellory::test
