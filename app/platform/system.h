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
