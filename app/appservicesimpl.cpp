#include "app/appservicesimpl.h"

#include "app/dumpssender.h"
#include "app/filedialogs.h"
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

void RVAppServices::removePasscode()
{
    if (RVApp* app = rvApp())
        app->removePasscode();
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

void RVAppServices::checkUpdates()
{
    if (RVApp* app = rvApp())
        app->checkUpdates();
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

}  // namespace crv
