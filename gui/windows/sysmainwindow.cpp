/*
 * Sends notifications to the desktop service, handles its replies, and gives the main window its
 * size, tray icon, unread badge and way of hiding. Each notification is delivered with an entry
 * that says where it came from. When the service reports an action, the entry is looked up by id
 * and the chat it names is opened; a report of closing drops the entry. Those reports arrive over
 * D-Bus only after showWindow has connected the window's slots, which needs isInitialized() to
 * hold.
 */
#include "gui/windows/sysmainwindow.h"

#include <QDBusConnection>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/core/appservices.h"
#include "app/core/uifacade.h"
#include "app/platform/system.h"
#include "base/appmanager/rvappmanager.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/participants.h"
#include "base/model/peerdata.h"
#include "gui/core/images.h"
#include "gui/painting/painting.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/style.h"

namespace crv::system {
namespace {

// Serves as both the bus name and the interface name in the connections below.
const QString kNotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

NotificationPicture toPicture(const QPixmap& pixmap)
{
    NotificationPicture picture;
    if (pixmap.isNull())
        return picture;
    const gui::NotificationImage image = gui::toNotificationImage(pixmap);
    picture.width = image.width;
    picture.height = image.height;
    picture.rowstride = image.rowstride;
    picture.hasAlpha = image.hasAlpha;
    picture.bitsPerSample = image.bitsPerSample;
    picture.channels = image.channels;
    picture.data = image.data;
    return picture;
}

QPixmap applicationImage()
{
    const gui::RVPixmap* logo = gui::style.pixmap(gui::icons::kLogoMain);
    return logo ? logo->pixmap() : QPixmap();
}

}  // namespace

// A message without a peer still goes out, with an empty title and organization 0; a click on it
// then only brings up the main window.
void showMessageNotification(base::HistoryBaseMessage* message)
{
    if (!message || !isInitialized())
        return;
    base::History* history = message->history();
    base::RVPeerData* peer = history ? history->peer() : nullptr;
    const PeerId chat = message->peerId();
    QString body = message->previewText();
    // In a group the title names the chat, so the sender is put in front of the text, as in
    // "Sender: text".
    if (chat.type == PeerId::Chat && message->sender())
        body = message->sender()->name() + QStringLiteral(": ") + body;
    const int size = gui::style.notificationPopup.avatarSize;
    const QPixmap photo = gui::avatarPixmap(peer, QSize(size, size), gui::AvatarShape::Ellipse,
                                            gui::style.fontRegular13);
    DeliveredNotification entry;
    entry.appInstId = AppServices::instance()->instanceId();
    entry.organizationId = peer ? peer->organizationId() : 0;
    entry.peerType = quint8(chat.type);
    entry.chatId = chat.id;
    entry.messageId = message->id();
    deliverNotification(peer ? peer->name() : QString(), body, toPicture(photo), entry);
}

void showTextNotification(const QString& text)
{
    if (!isInitialized())
        return;
    DeliveredNotification entry;
    entry.appInstId = AppServices::instance()->instanceId();
    deliverNotification(QStringLiteral("Brivola"), text, toPicture(applicationImage()), entry);
}

void onNotificationAction(quint32 id, const QString& action)
{
    // An id without an entry is ignored; the session bus can carry ids of other programs'
    // notifications as well.
    const std::optional<DeliveredNotification> entry = takeDeliveredNotification(id);
    if (!entry)
        return;
    if (action == QLatin1String("default")) {
        // The type was stored through a cast to quint8, where -1 becomes 255. Such an entry names
        // no chat to open; for the others the cast to qint8 restores the sign.
        if (entry->organizationId != 0 && entry->peerType != 255) {
            PeerId peer;
            peer.type = qint8(entry->peerType);
            peer.id = entry->chatId;
            if (base::RVAppManager* manager = base::RVAppManager::instance())
                manager->activateContext(entry->organizationId, peer, true);
        }
        UiFacade::instance()->activateMainWindow();
    }
    // Reached for other actions too, which close the notification without raising the window.
    closeNotification(id);
}

void onNotificationClosed(quint32 id)
{
    forgetDeliveredNotification(id);
}

SysMainWindow::Timings& SysMainWindow::timings()
{
    static Timings value;
    return value;
}

SysMainWindow::SysMainWindow(QWidget* parent) : QMainWindow(parent) {}

SysMainWindow::~SysMainWindow() = default;

void SysMainWindow::setupWindow()
{
    setWindowIcon(QIcon(applicationImage()));
    const gui::MainWindowMetrics& metrics = gui::style.mainWindow;
    setMinimumSize(metrics.minWidth, metrics.minHeight);
    // Comes after the minimum size, which resize() cannot go below.
    resize(metrics.defaultWidth, metrics.defaultHeight);
}

// May be called again and again: the tray icon is made on the first call, and the D-Bus
// connections are made once the notification system is initialized.
void SysMainWindow::showWindow()
{
    if (!trayIconMade_) {
        trayIconMade_ = true;
        initTrayIcon();
    }
    show();
    if (isInitialized() && !listening_) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Keeps the result of this first connection, so a failed attempt is repeated the next time
        // the window is shown. The slot's parameter types have to match the signal's arguments, or
        // the connection fails.
        listening_ = bus.connect(kNotificationsService, kNotificationsPath, kNotificationsService,
                                 QStringLiteral("ActionInvoked"), this,
                                 SLOT(onActionInvoked(uint, QString)));
        bus.connect(kNotificationsService, kNotificationsPath, kNotificationsService,
                    QStringLiteral("NotificationClosed"), this,
                    SLOT(onNotificationClosed(uint, uint)));
    }
}

bool SysMainWindow::hasCustomTitleBar() const
{
    return false;
}

bool SysMainWindow::isSystemTrayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

// A count of 0 clears the badge, 999 is written out, and 1000 or more becomes "..". An unchanged
// count returns early and leaves the dock and the tray alone.
void SysMainWindow::setUnreadBadge(qint32 count)
{
    if (count == unreadCount_)
        return;
    unreadCount_ = count;
    QString text;
    if (count > 999)
        text = QStringLiteral("..");
    else if (count != 0)
        text = QString::number(count);
    setDockBadge(text);
    updateTrayIcon();
}

void SysMainWindow::hideWindow()
{
    if (isFullScreen()) {
        showNormal();
        // The window leaves full screen first and hides after the delay. As it is the timer's
        // context, the pending hide is dropped if the window is destroyed meanwhile.
        QTimer::singleShot(timings().fullScreenHideDelayMs, this, &QWidget::hide);
        return;
    }
    hide();
}

void SysMainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // Moves and resizes both end here, after the base class has handled the event.
    onGeometryChanged();
}

void SysMainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    onGeometryChanged();
}

void SysMainWindow::onActionInvoked(uint id, const QString& action)
{
    system::onNotificationAction(id, action);
}

// The unnamed argument is the reason for closing; the entry is dropped whatever it is.
void SysMainWindow::onNotificationClosed(uint id, uint)
{
    // The qualifier is needed: inside the class the bare name finds this two-argument slot, which
    // hides the free function.
    system::onNotificationClosed(id);
}

}  // namespace crv::system
