/*
 * Hands callers one services object and gives the base class plain default answers, so code can
 * call through instance() without a null check. A registered object is returned first; otherwise a
 * static base object answers. The registration pointer has no lock, so registering belongs before
 * other threads start calling.
 */
#include "app/core/appservices.h"

#include "app/core/uifacade.h"

#include <QApplication>

namespace crv {
namespace {

AppServices* registered = nullptr;

}  // namespace

AppServices::~AppServices()
{
    // Destroying an object that has since been replaced must not unregister its successor: with A
    // registered, then B, deleting A leaves B in place.
    if (registered == this)
        registered = nullptr;
}

AppServices* AppServices::instance()
{
    if (registered)
        return registered;
    // Built on the first call that finds nothing registered. It is not entered in the registration
    // pointer, so isRegistered() stays false while it answers.
    static AppServices standIn;
    return &standIn;
}

bool AppServices::isRegistered()
{
    return registered != nullptr;
}

void AppServices::registerImplementation(AppServices* services)
{
    // Stores the pointer without taking ownership; the previous object is neither deleted nor
    // told.
    registered = services;
}

bool AppServices::isInForeground() const
{
    if (!QApplication::activeWindow())
        return false;
    UiFacade* facade = UiFacade::instance();
    return facade->mainWindowHandle() && !facade->isMainWindowMinimized();
}

bool AppServices::isLocked() const
{
    return false;
}

bool AppServices::hasPasscode() const
{
    return false;
}

void AppServices::setPasscode(const QString&) {}

void AppServices::removePasscode() {}

bool AppServices::unlock(const QString&)
{
    // Matches isLocked() above: nothing is locked here, so whatever passcode is given, the result
    // is unlocked.
    return true;
}

bool AppServices::saveSettings(int)
{
    return false;
}

bool AppServices::startedAfterCrash() const
{
    return false;
}

quint64 AppServices::instanceId() const
{
    return 0;
}

void AppServices::sendAppLog(bool) {}

void AppServices::sendLog(const QByteArray&, const QString&) {}

void AppServices::checkUpdates() {}

int AppServices::updaterState() const
{
    return 0;
}

qint64 AppServices::updateBytesLoaded() const
{
    return 0;
}

qint64 AppServices::updateBytesTotal() const
{
    return 0;
}

QString AppServices::availableUpdateVersion() const
{
    return QString();
}

void AppServices::installUpdate() {}

void AppServices::connectUpdater(QObject*) {}

void AppServices::lock() {}

// The handler is dropped: setPasscode() and removePasscode() do nothing here, so there is no
// change to announce.
void AppServices::connectPasscodeChanged(QObject*, std::function<void()>) {}

void AppServices::sendDumps() {}

void AppServices::selectFile(const QString&, const std::function<void(const QString&)>&) {}

void AppServices::selectFiles(const QString&, const std::function<void(const QStringList&)>&,
                              const QString&)
{
}

void AppServices::selectSaveFileName(const QString&, const QString&,
                                     const std::function<void(const QString&)>&)
{
}

bool AppServices::openMailDraft(const QString&, const QString&, const QString&)
{
    return false;
}

bool AppServices::exportIcsEvent(const QString&, const QString&)
{
    return false;
}

bool AppServices::openIcsEvent(const QString&)
{
    return false;
}

bool AppServices::shareIcsEventByMail(const QString&, const QString&, const QString&,
                                      const QString&)
{
    return false;
}

bool AppServices::openWebCalendarEvent(const QString&, const QString&, const QDateTime&,
                                       const QDateTime&)
{
    return false;
}

}  // namespace crv
