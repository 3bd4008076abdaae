/*
 * Connects the program to the desktop: notifications and the file manager over the session bus,
 * windows through Qt, folders through the standard paths. A notification takes two asynchronous
 * steps: deliverNotification() asks the centre for its capabilities, then notify() sends the
 * notice, and the id in the answer is recorded in the delivered list. Withdrawal, lookup and
 * forgetting work on that list. The initialized flag gates delivery and the search for a centre.
 * Features not offered here are stubs.
 */
#include "app/platform/system.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>
#include <QWindow>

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

QString dockBadge;

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

bool isOnSessionBus(const QString& service)
{
    // Waits for the bus to answer; an unreachable bus or a failed query counts as no such service.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface* busInterface = bus.isConnected() ? bus.interface() : nullptr;
    return busInterface && busInterface->isServiceRegistered(service).value();
}

// The centre's "image-data" hint: (iiibiiay).
QDBusArgument pictureArgument(const NotificationPicture& picture)
{
    // The order and types of the streamed fields form the signature: three ints, a bool, two ints,
    // then the bytes. Reordering them would change what the centre reads.
    QDBusArgument argument;
    argument.beginStructure();
    argument << picture.width << picture.height << picture.rowstride << picture.hasAlpha
             << picture.bitsPerSample << picture.channels << picture.data;
    argument.endStructure();
    return argument;
}

// Null for a null widget, and also while the top-level window has no native window yet.
QWindow* nativeWindow(QWidget* widget)
{
    return widget ? widget->window()->windowHandle() : nullptr;
}

// Sets the flags without QWidget::setWindowFlags, which hides a shown window.
void setTopLevelFlags(QWidget* widget, Qt::WindowFlags add, Qt::WindowFlags remove)
{
    if (!widget)
        return;
    QWidget* window = widget->window();
    // Removal comes last, so a flag given in both sets ends up cleared.
    const Qt::WindowFlags flags = (window->windowFlags() | add) & ~remove;
    if (QWindow* handle = nativeWindow(widget)) {
        // This call updates only the widget's own record; the handle's setFlags() below carries
        // the change to the screen. Both are needed to stay in step.
        window->overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        // Without a native window nothing is on screen, so the hiding does not matter.
        window->setWindowFlags(flags);
    }
}

// Starts at 0, so until the first touchInputTime() the idle time is the clock's whole reading.
std::atomic<qint64> lastInputMs{0};

}  // namespace

bool setApplicationDelegate()
{
    return true;
}

bool initialize()
{
    // Only sets the flag and makes no bus connection, so success does not tell whether a
    // notification service exists.
    initialized = true;
    return true;
}

bool isInitialized()
{
    return initialized;
}

void releaseDelegates()
{
    // The delivered list is kept; an answer to a capability query that is still on its way is
    // dropped once the flag is down.
    initialized = false;
}

QString applicationSupportFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A relative XDG_DATA_HOME is no folder by the XDG rules (the storage would
    // follow the working folder): the default under home instead.
    if (!folder.isEmpty() && QDir::isRelativePath(folder))
        folder = QDir::homePath() + QStringLiteral("/.local/share");
    // Tested again after the fallback: a base that is still relative gives the empty text, not a
    // folder that depends on the working folder.
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return QString();
    return folder + QLatin1Char('/') + QCoreApplication::applicationName();
}

// Counted with the time the machine slept: nobody gave input during a sleep.
void touchInputTime()
{
    // Relaxed order is enough, since no other data is published along with this value.
    lastInputMs.store(appClock()->elapsedWithSleepMs(), std::memory_order_relaxed);
}

qint64 idleTime()
{
    // Input at 5000 and a reading at 65000 give 60000 ms.
    return appClock()->elapsedWithSleepMs() - lastInputMs.load(std::memory_order_relaxed);
}

bool hasNotificationCenter()
{
    if (!initialized)
        return false;
    return isOnSessionBus(kNotificationsService);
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
    // Both parts must be given: organisation 7 with peer type 255 still withdraws everything.
    const bool filtered = organizationId != 0 && peerType != 255;
    const quint64 run = runInstanceId();
    delivered.removeIf([&](const DeliveredNotification& entry) {
        if (entry.appInstId != run)
            return false;
        if (filtered && (entry.peerType != peerType || entry.chatId != chatId))
            return false;
        // Only sends a message and leaves the list alone, so it may run inside the predicate while
        // removeIf() walks the list.
        closeNotification(entry.id);
        return true;
    });
    // True even when no entry matched the chat.
    if (filtered)
        return true;
    // The centre lists nothing back: the application's entries it can reach
    // are those this process delivered, of any run.
    for (const DeliveredNotification& entry : std::exchange(delivered, {}))
        closeNotification(entry.id);
    return true;
}

void closeNotification(quint32 id)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kNotificationsService, kNotificationsPath,
                                       kNotificationsService, QStringLiteral("CloseNotification"));
    call << id;
    // Returns without waiting for an answer, so a close that fails goes unnoticed.
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}

namespace {

// Either error means that nobody owns the service name, as opposed to a service that answered with
// an error.
bool noCentre(const QDBusError& error)
{
    return error.type() == QDBusError::ServiceUnknown ||
           error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

void notify(QDBusConnection bus, const QString& summary, const QString& body,
            const NotificationPicture& picture, const DeliveredNotification& entry)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kNotificationsService, kNotificationsPath, kNotificationsService, QStringLiteral("Notify"));
    // Keeps the bus from launching a notification service just for this notice.
    call.setAutoStartService(false);
    QVariantMap hints;
    if (picture.width > 0 && picture.height > 0)
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(pictureArgument(picture)));
    hints.insert(QStringLiteral("suppress-sound"), true);
    // The arguments follow the order of the Notify method: application name, id to replace, icon,
    // summary, body, actions, hints, timeout. Id 0 replaces nothing, and -1 leaves the timeout to
    // the centre.
    call << QStringLiteral("Brivola") << quint32(0) << QString() << summary << body
         << QStringList{QStringLiteral("default"), QString()} << hints << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The answer comes after this function has returned, so the lambda holds its own copy of the
    // entry.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [entry](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<quint32> reply = *finished;
                         // Without an id the notice could not be closed or looked up later, so
                         // nothing is noted.
                         if (reply.isError())
                             return;
                         DeliveredNotification noted = entry;
                         noted.id = reply.value();
                         noteDeliveredNotification(noted);
                     });
}

}  // namespace

void deliverNotification(const QString& summary, const QString& body,
                         const NotificationPicture& picture, const DeliveredNotification& entry)
{
    if (!initialized)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // A centre that reads markup in the body would make a sender's
    // "<a href=...>" a link it opens and "<img src=...>" a local picture it
    // loads: the body always reaches it as text.
    QDBusMessage query =
        QDBusMessage::createMethodCall(kNotificationsService, kNotificationsPath,
                                       kNotificationsService, QStringLiteral("GetCapabilities"));
    query.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(query));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [bus, summary, body, picture, entry](QDBusPendingCallWatcher* finished) {
                         // Scheduled first so that each early return below frees the watcher; it
                         // stays valid until control is back in the event loop.
                         finished->deleteLater();
                         // The set-up may have been released while the query was under way.
                         if (!initialized)
                             return;
                         const QDBusPendingReply<QStringList> reply = *finished;
                         // No centre on the bus: lost, as the notice itself
                         // would be.
                         if (noCentre(reply.error()))
                             return;
                         // A query that failed for some other reason counts as a centre that reads
                         // markup, so the body is escaped.
                         const bool markup = reply.isError() ||
                                             reply.value().contains(QStringLiteral("body-markup"));
                         notify(bus, summary, markup ? body.toHtmlEscaped() : body, picture, entry);
                     });
}

std::optional<DeliveredNotification> takeDeliveredNotification(quint32 id)
{
    const quint64 run = runInstanceId();
    for (qsizetype i = 0; i < delivered.size(); ++i) {
        // The id alone is not enough: an entry of another run under the same id is passed over and
        // stays in the list.
        if (delivered[i].id == id && delivered[i].appInstId == run)
            return delivered.takeAt(i);
    }
    return std::nullopt;
}

void forgetDeliveredNotification(quint32 id)
{
    // Drops duplicates of the id as well, not just the first.
    delivered.removeIf([id](const DeliveredNotification& entry) { return entry.id == id; });
}

QList<DeliveredNotification> deliveredNotifications()
{
    // The caller gets a copy, so it may close or forget entries while going through it.
    return delivered;
}

void setDockBadge(const QString& text)
{
    dockBadge = text;
}

QString dockBadgeText()
{
    return dockBadge;
}

void makeOverlayWindow(QWidget* widget, bool keepStyle)
{
    setTopLevelFlags(
        widget, keepStyle ? Qt::WindowStaysOnTopHint : Qt::WindowStaysOnTopHint | Qt::Tool, {});
}

void setModalPanelLevel(QWidget* widget)
{
    setTopLevelFlags(widget, {}, Qt::WindowStaysOnTopHint);
}

quint64 windowNumber(QWidget* widget)
{
    // winId() creates the native window when there is none yet, so asking for the number can have
    // that side effect.
    return widget ? quint64(widget->window()->winId()) : 0;
}

void activateMainWindow(QWidget* window)
{
    if (!window)
        return;
    window->raise();
    window->activateWindow();
    // A window not yet created natively has no handle, and this request is skipped.
    if (QWindow* handle = nativeWindow(window))
        handle->requestActivate();
}

bool showInFolder(const QString& path)
{
    const QFileInfo file(path);
    if (isOnSessionBus(kFileManagerService)) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kFileManagerService, kFileManagerPath,
                                           kFileManagerService, QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(file.absoluteFilePath()).toString()} << QString();
        // True means that the message was queued for the bus, not that the file manager showed the
        // file.
        return QDBusConnection::sessionBus().send(call);
    }
    // absolutePath() is the folder without the file name: /tmp/a/b.txt opens /tmp/a, with nothing
    // selected in it.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absolutePath()));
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
    QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // A relative XDG_DOWNLOAD_DIR is none by the user-dirs rules: the default.
    if (QDir::isRelativePath(downloads))
        downloads = QDir::homePath() + QStringLiteral("/Downloads");
    const QString folder = downloads + QStringLiteral("/Brivola");
    // mkpath() also creates missing parents. It fails, for example, when a plain file already has
    // the name, and the home folder is returned instead.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return QDir::toNativeSeparators(QDir::homePath());
    return QDir::toNativeSeparators(folder);
}

}  // namespace crv::system
