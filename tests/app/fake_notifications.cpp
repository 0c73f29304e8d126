// A notification service for the process tests: takes org.freedesktop.Notifications on the
// session bus and writes each Notify call as one line "ms<TAB>app<TAB>summary<TAB>body" to CALLS,
// ms being the Unix time in milliseconds at which the call came.
// READY is created once the name is taken.

#include "notification_support.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDateTime>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: fake_notifications CALLS READY\n");
        return 2;
    }
    QFile calls(QString::fromLocal8Bit(argv[1]));
    if (!calls.open(QIODevice::WriteOnly | QIODevice::Append))
        return 1;
    pellory::test::FakeNotificationService service;
    service.onCall = [&calls](const pellory::test::NotifyCall& c) {
        calls.write((QString::number(QDateTime::currentMSecsSinceEpoch()) + '\t' + c.appName +
                     '\t' + c.summary + '\t' + c.body + '\n')
                        .toUtf8());
        calls.flush();
    };
    if (!service.registerOn(QDBusConnection::sessionBus())) {
        std::fprintf(stderr, "fake_notifications: cannot take the service's name\n");
        return 1;
    }
    QFile ready(QString::fromLocal8Bit(argv[2]));
    if (!ready.open(QIODevice::WriteOnly))
        return 1;
    ready.close();
    return app.exec();
}
