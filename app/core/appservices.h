#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QObject;

namespace crv {

// What the core asks of the application object: its foreground and lock
// state, the settings files and the passcode, the crash, log and update
// services, and the file dialogs. The program registers its implementation at
// start-up and tests may register their own. With none registered each call
// answers as a process without an application object: not locked, no
// passcode, nothing saved, sent or checked, every dialog cancelled.
class AppServices {
public:
    // The two settings files: "settings" and the passcode-protected
    // "settings1".
    enum SettingsFile : int { Settings = 0, SecureSettings = 1 };

    AppServices() = default;
    virtual ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // The registered implementation, or the built-in one described above.
    static AppServices* instance();
    static bool isRegistered();
    // Null removes the registration; a registered implementation is removed
    // when it is destroyed.
    static void registerImplementation(AppServices* services);

    // True while the application has an active window and the main window
    // exists and is neither minimised nor hidden.
    virtual bool isInForeground() const;
    virtual bool isLocked() const;
    virtual bool hasPasscode() const;
    // Re-keys the passcode-protected file with the passcode and saves it;
    // changes nothing while locked.
    virtual void setPasscode(const QString& passcode);
    virtual void removePasscode();
    // Locks the application at once when a passcode is set.
    virtual void lock();
    // Calls the handler, for as long as the receiver lives, each time the
    // local passcode is set, changed or removed.
    virtual void connectPasscodeChanged(QObject* receiver, std::function<void()> handler);
    // Opens the passcode-protected file with the passcode; true when the
    // application is unlocked afterwards.
    virtual bool unlock(const QString& passcode);
    // False for another index, and for the secure file while locked.
    virtual bool saveSettings(int index);
    virtual bool startedAfterCrash() const;
    // The run's instance id; 0 without an application.
    virtual quint64 instanceId() const;
    virtual void sendAppLog(bool afterCrash);
    // Uploads a prepared report under the log id through the log sender.
    virtual void sendLog(const QByteArray& data, const QString& logId);
    virtual void checkUpdates();
    // The self-updater: its state (0 idle, 1 checking, 2 downloading, 3 ready
    // to install, 4 installing, 5 restarting, 6 failed), its download
    // progress, the version it found, and the install of that version.
    virtual int updaterState() const;
    virtual qint64 updateBytesLoaded() const;
    virtual qint64 updateBytesTotal() const;
    virtual QString availableUpdateVersion() const;
    virtual void installUpdate();
    // Connects the updater's signals to the receiver's slots
    // onUpdaterStateChanged(int), onUpdaterDownloadProgress(tint64, tint64),
    // showNewVersionNotification(QString) and askAboutUpdate(QString, bool).
    virtual void connectUpdater(QObject* receiver);
    // Uploads the crash dumps of earlier runs.
    virtual void sendDumps();

    // Modal file dialogs; a cancelled dialog calls nothing. An empty title
    // gives the dialog's default one.
    virtual void selectFile(const QString& filter,
                            const std::function<void(const QString&)>& callback);
    virtual void selectFiles(const QString& filter,
                             const std::function<void(const QStringList&)>& callback,
                             const QString& title = QString());
    virtual void selectSaveFileName(const QString& suggestedName, const QString& filter,
                                    const std::function<void(const QString&)>& callback);
    // A "mailto:" draft in the user's mail program; false when it cannot be
    // opened (always, unregistered).
    virtual bool openMailDraft(const QString& recipient, const QString& subject,
                               const QString& body);
    // A meeting's calendar event (a VEVENT block) handed to the desktop: saved
    // where the user chooses, opened in the calendar program, attached to a
    // mail, or opened as the web calendar's event template between two
    // moments. False when it cannot be handed over (always, unregistered).
    virtual bool exportIcsEvent(const QString& suggestedName, const QString& event);
    virtual bool openIcsEvent(const QString& event);
    virtual bool shareIcsEventByMail(const QString& recipient, const QString& subject,
                                     const QString& body, const QString& event);
    virtual bool openWebCalendarEvent(const QString& title, const QString& details,
                                      const QDateTime& start, const QDateTime& end);
};

}  // namespace crv
