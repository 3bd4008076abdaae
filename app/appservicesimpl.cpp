#include "app/appservicesimpl.h"

#include "app/appupdater.h"
#include "app/dumpssender.h"
#include "app/eventhandoff.h"
#include "app/filedialogs.h"
#include "app/logsender.h"
#include "app/rvapp.h"

namespace crv {

bool RVAppServices::isLocked() const
{
    const RVApp* app = rvApp();
    return app && app->isLocked();
}

bool RVAppServices::hasPasscode() const
{
    const RVApp* app = rvApp();
    return app && app->hasPasscode();
}

void RVAppServices::setPasscode(const QString& passcode)
{
    if (RVApp* app = rvApp())
        app->setPasscode(passcode);
}

void RVAppServices::removePasscode()
{
    if (RVApp* app = rvApp())
        app->removePasscode();
}

void RVAppServices::lock()
{
    if (RVApp* app = rvApp())
        app->lock();
}

void RVAppServices::connectPasscodeChanged(QObject* receiver, std::function<void()> handler)
{
    RVApp* app = rvApp();
    if (!app || !receiver || !handler)
        return;
    QObject::connect(app, &RVApp::passcodeChanged, receiver,
                     [handler = std::move(handler)](const QString&) { handler(); });
}

bool RVAppServices::unlock(const QString& passcode)
{
    RVApp* app = rvApp();
    return !app || app->unlock(passcode);
}

bool RVAppServices::saveSettings(int index)
{
    RVApp* app = rvApp();
    return app && app->saveSettings(index);
}

bool RVAppServices::startedAfterCrash() const
{
    const RVApp* app = rvApp();
    return app && app->startedAfterCrash();
}

quint64 RVAppServices::instanceId() const
{
    const RVApp* app = rvApp();
    return app ? app->instanceId() : 0;
}

void RVAppServices::sendAppLog(bool afterCrash)
{
    if (RVApp* app = rvApp())
        app->sendAppLog(afterCrash);
}

void RVAppServices::sendLog(const QByteArray& data, const QString& logId)
{
    AppLogSender::instance()->send(data, logId);
}

void RVAppServices::checkUpdates()
{
    if (RVApp* app = rvApp())
        app->checkUpdates();
}

int RVAppServices::updaterState() const
{
    return autoupdate::AppUpdater::exists() ? int(autoupdate::AppUpdater::instance()->state()) : 0;
}

qint64 RVAppServices::updateBytesLoaded() const
{
    return autoupdate::AppUpdater::exists() ? autoupdate::AppUpdater::instance()->bytesLoaded() : 0;
}

qint64 RVAppServices::updateBytesTotal() const
{
    return autoupdate::AppUpdater::exists() ? autoupdate::AppUpdater::instance()->bytesTotal() : 0;
}

QString RVAppServices::availableUpdateVersion() const
{
    return autoupdate::AppUpdater::exists() ? autoupdate::AppUpdater::instance()->availableVersion()
                                            : QString();
}

void RVAppServices::installUpdate()
{
    if (RVApp* app = rvApp())
        app->installUpdate();
}

void RVAppServices::connectUpdater(QObject* receiver)
{
    if (!receiver)
        return;
    autoupdate::AppUpdater* updater = autoupdate::AppUpdater::instance();
    QObject::connect(updater, &autoupdate::AppUpdater::stateChanged, receiver,
                     [receiver](autoupdate::States state) {
                         QMetaObject::invokeMethod(receiver, "onUpdaterStateChanged",
                                                   Q_ARG(int, int(state)));
                     });
    QObject::connect(updater, &autoupdate::AppUpdater::notifyDownloadProgress, receiver,
                     [receiver](tint64 loaded, tint64 total) {
                         QMetaObject::invokeMethod(receiver, "onUpdaterDownloadProgress",
                                                   Q_ARG(tint64, loaded), Q_ARG(tint64, total));
                     });
    QObject::connect(updater, &autoupdate::AppUpdater::notifyNewVersion, receiver,
                     [receiver](const QString& version) {
                         QMetaObject::invokeMethod(receiver, "showNewVersionNotification",
                                                   Q_ARG(QString, version));
                     });
    QObject::connect(updater, &autoupdate::AppUpdater::readyToUpdate, receiver,
                     [receiver](const QString& version, bool mandatory) {
                         QMetaObject::invokeMethod(receiver, "askAboutUpdate",
                                                   Q_ARG(QString, version), Q_ARG(bool, mandatory));
                     });
}

void RVAppServices::sendDumps()
{
    crashdumps::DumpsSender::instance()->send();
}

void RVAppServices::selectFile(const QString& filter,
                               const std::function<void(const QString&)>& callback)
{
    system::selectFile(filter, callback);
}

void RVAppServices::selectFiles(const QString& filter,
                                const std::function<void(const QStringList&)>& callback,
                                const QString& title)
{
    system::selectFiles(filter, callback, title);
}

void RVAppServices::selectSaveFileName(const QString& suggestedName, const QString& filter,
                                       const std::function<void(const QString&)>& callback)
{
    system::selectSaveFileName(suggestedName, filter, callback);
}

bool RVAppServices::openMailDraft(const QString& recipient, const QString& subject,
                                  const QString& body)
{
    return system::openMailDraft(recipient, subject, body);
}

bool RVAppServices::exportIcsEvent(const QString& suggestedName, const QString& event)
{
    return system::exportIcsEvent(suggestedName, event);
}

bool RVAppServices::openIcsEvent(const QString& event)
{
    return system::openIcsEvent(event);
}

bool RVAppServices::shareIcsEventByMail(const QString& recipient, const QString& subject,
                                        const QString& body, const QString& event)
{
    return system::shareIcsEventByMail(recipient, subject, body, event);
}

bool RVAppServices::openWebCalendarEvent(const QString& title, const QString& details,
                                         const QDateTime& start, const QDateTime& end)
{
    return system::openWebCalendarEvent(title, details, start, end);
}

}  // namespace crv
