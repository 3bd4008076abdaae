#include "app/platform/system.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <atomic>

#include "app/clock.h"

namespace crv::system {
namespace {

bool initialized = false;
std::atomic<qint64> lastInputMs{0};

}  // namespace

bool setApplicationDelegate() { return true; }

bool initialize()
{
    initialized = true;
    return true;
}

bool isInitialized() { return initialized; }

void releaseDelegates() { initialized = false; }

QString applicationSupportFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty()) return QString();
    return folder + QLatin1Char('/') + QCoreApplication::applicationName();
}

void touchInputTime() { lastInputMs.store(appClock()->elapsedMs(), std::memory_order_relaxed); }

qint64 idleTime() { return appClock()->elapsedMs() - lastInputMs.load(std::memory_order_relaxed); }

QString deviceModel() { return QStringLiteral("PC (Linux)"); }
QString deviceName() { return QStringLiteral("Brivola Desktop"); }

bool isAutostartSupported() { return false; }
bool isAutostartEnabled() { return false; }
void setAutostart(bool) {}
bool canAddToCalendar() { return false; }
bool canShareByOutlook() { return false; }
bool sendMailWithAttachment(const QString&, const QString&, const QString&, const QString&)
{
    return false;
}
void prepareManagerStart() {}

}  // namespace crv::system
