/*
 * Hands an alert to the freedesktop Notify method without blocking. connectBus settles the
 * connection once: either the shared session bus, or a named connection to the address that was
 * given. It keeps the outcome in connected_, and notify calls it first, so connected_ holds a
 * value before it is read. When no bus answered, or the asynchronous call ends in an error or a
 * time-out, the caller's fallback runs instead. The icon travels as pixels in the image-data hint,
 * marshalled by the two operators as one D-Bus structure.
 */
#include "desktop/notifier.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QImage>
#include <QMetaObject>

namespace pellory::desktop {

namespace {

// How long the Notify call may go unanswered; after that the pending reply finishes as an error,
// and the fallback runs.
constexpr int kReplyTimeoutMs = 5000;

// The "image-data" hint: the icon's pixels, so the notification shows it also when the program
// runs uninstalled and no icon theme knows its name.
struct ImageData {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;
};

// The fields go out in the hint's signature order (iiibiiay: width, height, stride, alpha, bits
// per sample, channels, bytes); reordering them yields a structure the service does not read as
// image-data.
QDBusArgument& operator<<(QDBusArgument& arg, const ImageData& image) {
    arg.beginStructure();
    arg << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample
        << image.channels << image.data;
    arg.endStructure();
    return arg;
}

// Mirrors the writer field by field; qDBusRegisterMetaType needs both operators.
const QDBusArgument& operator>>(const QDBusArgument& arg, ImageData& image) {
    arg.beginStructure();
    arg >> image.width >> image.height >> image.rowStride >> image.hasAlpha >>
        image.bitsPerSample >> image.channels >> image.data;
    arg.endStructure();
    return arg;
}

// Converting to RGBA8888 makes the pixels match the defaults of 4 channels of 8 bits; the stride
// comes from the image, so any row padding is described. A 48x48 icon gives a stride of 192 and
// 9216 bytes.
ImageData iconData(const QImage& icon) {
    const QImage image = icon.convertToFormat(QImage::Format_RGBA8888);
    ImageData d;
    d.width = image.width();
    d.height = image.height();
    d.rowStride = static_cast<int>(image.bytesPerLine());
    d.data = QByteArray(reinterpret_cast<const char*>(image.constBits()),
                        static_cast<qsizetype>(image.sizeInBytes()));
    return d;
}

} // namespace

} // namespace pellory::desktop

Q_DECLARE_METATYPE(pellory::desktop::ImageData)

namespace pellory::desktop {

DesktopNotifier::DesktopNotifier(QImage icon, QString busAddress, QObject* parent)
    : QObject(parent), icon_(std::move(icon)), address_(std::move(busAddress)) {}

// Only a named connection that this object opened is dropped; the shared session bus stays open
// for others.
DesktopNotifier::~DesktopNotifier() {
    if (connected_ && !connectionName_.isEmpty())
        QDBusConnection::disconnectFromBus(connectionName_);
}

void DesktopNotifier::connectBus() {
    if (connected_)
        return;
    qDBusRegisterMetaType<ImageData>();
    if (address_.isEmpty()) {
        connected_ = QDBusConnection::sessionBus().isConnected();
    } else {
        // The object's address in hex keeps the connection names of two notifiers apart.
        connectionName_ = QStringLiteral("pellory-alerts-%1").arg(quintptr(this), 0, 16);
        connected_ = QDBusConnection::connectToBus(address_, connectionName_).isConnected();
    }
}

void DesktopNotifier::notify(const QString& title, const QString& body,
                             std::function<void()> fallback) {
    connectBus();
    // Queued, so the fallback runs after notify has returned, on this object's thread and never
    // inside the caller's frame.
    const auto runFallback = [this, fallback] {
        if (fallback)
            QMetaObject::invokeMethod(this, fallback, Qt::QueuedConnection);
    };
    if (!*connected_) {
        runFallback();
        return;
    }
    QDBusConnection bus = connectionName_.isEmpty() ? QDBusConnection::sessionBus()
                                                    : QDBusConnection(connectionName_);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    // The desktop file's id, by which desktops group notifications and keep their settings.
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(PELLORY_APP_ID));
    hints.insert(QStringLiteral("image-data"), QVariant::fromValue(iconData(icon_)));
    // Arguments in Notify's order: application name, replaces id 0 (a new notification), icon
    // name, summary, body, no actions, hints, and expire timeout -1 (the server decides).
    call << QStringLiteral("Pellory") << 0u << QStringLiteral("pellory") << title << body
         << QStringList() << hints << -1;
    // Parented to this, so a watcher whose reply never arrives is deleted with the notifier; with
    // this as the connection's context, the lambda never runs once the notifier is gone.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kReplyTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [fallback](QDBusPendingCallWatcher* w) {
                // No service, or one that failed: the alert still reaches the user.
                if (w->isError() && fallback)
                    fallback();
                w->deleteLater();
            });
}

} // namespace pellory::desktop
