#pragma once

#include <QString>
#include <QtGlobal>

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
