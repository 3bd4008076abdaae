#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

class QWidget;

namespace crv::system {

// Process start: there is no application delegate on this desktop; links of
// the program's scheme arrive through the desktop entry's command line.
bool setApplicationDelegate();
// System set-up step of start-up.
bool initialize();
bool isInitialized();
void releaseDelegates();

// The user's data folder for the application ("<data home>/Brivola"), or an
// empty text when the system has none.
QString applicationSupportFolder();

// Idle time since the last user input.
void touchInputTime();
qint64 idleTime();

// The desktop's notification centre (org.freedesktop.Notifications on the
// session bus): available once system set-up has run and a notification
// service is on the bus.
bool hasNotificationCenter();
// An entry this process delivered to the centre, under the server's id, with
// the run and the chat it belongs to (peer type 255 and chat 0 for a plain
// notice).
struct DeliveredNotification {
    quint32 id = 0;
    quint64 appInstId = 0;
    qint32 organizationId = 0;
    quint8 peerType = 255;
    qint64 chatId = 0;
    qint32 messageId = -1;
};
// Called by whatever delivers an entry, so that it can be withdrawn later.
void noteDeliveredNotification(const DeliveredNotification& entry);
// Withdraws this run's delivered entries of one chat (peer type and chat id
// compared, the organisation not), or, when the organisation is 0 or the peer
// type 255, every delivered entry. False, doing nothing, without a centre or
// while it holds nothing this process delivered.
bool removeDeliveredNotifications(qint32 organizationId, quint8 peerType, qint64 chatId);

// The picture of a notification in the centre's raw form: rows of RGBA bytes.
struct NotificationPicture {
    int width = 0;
    int height = 0;
    int rowstride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;
};
// Hands a notification to the centre without waiting for it: app name
// "Brivola", the summary and body, the picture, no sound of the centre's own,
// one "default" action. The body is plain text: escaped for a centre that
// reads markup in it (or does not tell). When the centre answers with its id,
// the entry is noted under it. Nothing is sent before system set-up.
void deliverNotification(const QString& summary, const QString& body,
                         const NotificationPicture& picture, const DeliveredNotification& entry);
// This run's entry of a centre id, taken out of the table; none for an id
// another run or another program delivered.
std::optional<DeliveredNotification> takeDeliveredNotification(quint32 id);
// Drops the entry of a centre id, of whatever run, without closing it.
void forgetDeliveredNotification(quint32 id);
// Asks the centre to close one of its entries.
void closeNotification(quint32 id);
// The entries noted so far, oldest first.
QList<DeliveredNotification> deliveredNotifications();

// The text of the unread badge ("" for none). This desktop has no dock: the
// main window draws it over its tray icon and puts it in the tool tip.
void setDockBadge(const QString& text);
QString dockBadgeText();

// Keeps the widget's window above other windows; with keepStyle false it also
// becomes a tool window. A shown window stays shown.
void makeOverlayWindow(QWidget* widget, bool keepStyle);
// Returns the widget's window to the ordinary level (above it only the
// dialogs it opens).
void setModalPanelLevel(QWidget* widget);
// The native id of the widget's window; 0 for none.
quint64 windowNumber(QWidget* widget);
// Raises and activates the window.
void activateMainWindow(QWidget* window);

// Shows the file in the desktop's file manager, or opens the folder holding
// it where no file manager answers on the bus. Whether it was handed over.
bool showInFolder(const QString& path);

// "<Downloads>/Brivola", created when missing; the home folder when it cannot
// be made.
QString downloadFolder();

QString deviceModel();
QString deviceName();

// Features this platform does not offer: queries answer false, actions do
// nothing.
bool isAutostartSupported();
bool isAutostartEnabled();
void setAutostart(bool on);
bool canAddToCalendar();
bool canShareByOutlook();
bool sendMailWithAttachment(const QString& recipient, const QString& subject, const QString& body,
                            const QString& attachmentPath);
void prepareManagerStart();

}  // namespace crv::system
