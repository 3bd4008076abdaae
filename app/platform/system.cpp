#include "app/platform/system.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>

#include <atomic>
#include <utility>

#include "app/core/appservices.h"
#include "app/core/clock.h"

namespace crv::system {
namespace {

bool initialized = false;
QList<DeliveredNotification> delivered;

const QString kNotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

quint64 runInstanceId()
{
    return AppServices::instance()->instanceId();
}

void closeNotification(quint32 id)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kNotificationsService, kNotificationsPath,
                                       kNotificationsService, QStringLiteral("CloseNotification"));
    call << id;
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}
std::atomic<qint64> lastInputMs{0};

}  // namespace

bool setApplicationDelegate()
{
    return true;
}

bool initialize()
{
    initialized = true;
    return true;
}

bool isInitialized()
{
    return initialized;
}

void releaseDelegates()
{
    initialized = false;
}

QString applicationSupportFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + QCoreApplication::applicationName();
}

void touchInputTime()
{
    lastInputMs.store(appClock()->elapsedMs(), std::memory_order_relaxed);
}

qint64 idleTime()
{
    return appClock()->elapsedMs() - lastInputMs.load(std::memory_order_relaxed);
}

bool hasNotificationCenter()
{
    if (!initialized)
        return false;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface* busInterface = bus.isConnected() ? bus.interface() : nullptr;
    return busInterface && busInterface->isServiceRegistered(kNotificationsService).value();
}

void noteDeliveredNotification(const DeliveredNotification& entry)
{
    delivered.append(entry);
}

bool removeDeliveredNotifications(qint32 organizationId, quint8 peerType, qint64 chatId)
{
    // Nothing of this process is in the centre: its notices are its own
    // popups, and the bus is not asked.
    if (delivered.isEmpty() || !hasNotificationCenter())
        return false;
    const bool filtered = organizationId != 0 && peerType != 255;
    const quint64 run = runInstanceId();
    delivered.removeIf([&](const DeliveredNotification& entry) {
        if (entry.appInstId != run)
            return false;
        if (filtered && (entry.peerType != peerType || entry.chatId != chatId))
            return false;
        closeNotification(entry.id);
        return true;
    });
    if (filtered)
        return true;
    // The centre lists nothing back: the application's entries it can reach
    // are those this process delivered, of any run.
    for (const DeliveredNotification& entry : std::exchange(delivered, {}))
        closeNotification(entry.id);
    return true;
}

QString deviceModel()
{
    return QStringLiteral("PC (Linux)");
}
QString deviceName()
{
    return QStringLiteral("Brivola Desktop");
}

bool isAutostartSupported()
{
    return false;
}
bool isAutostartEnabled()
{
    return false;
}
void setAutostart(bool) {}
bool canAddToCalendar()
{
    return false;
}
bool canShareByOutlook()
{
    return false;
}
bool sendMailWithAttachment(const QString&, const QString&, const QString&, const QString&)
{
    return false;
}
void prepareManagerStart() {}

QString downloadFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) +
                           QStringLiteral("/Brivola");
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return QDir::toNativeSeparators(QDir::homePath());
    return QDir::toNativeSeparators(folder);
}

}  // namespace crv::system
