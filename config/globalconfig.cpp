#include "config/globalconfig.h"

#include "config/appsettings.h"
#include "config/runtimeconfig.h"

namespace crv::config {
namespace {

struct GlobalValues {
    quint8 guiScaleIndex = 1;
    bool hiDpi = false;
    float devicePixelRatio = 1.0f;
    qint32 integerDevicePixelRatio = 1;
    QString bundlePath;
    QString storageRootPath;
    QString lastSaveFolder;
    QString lastOpenFolder;
    quint8 previousExitReason = ExitReasonRunning;
    quint8 exitReason = ExitReasonRunning;
};

GlobalValues& values()
{
    static GlobalValues v;
    return v;
}

}  // namespace

quint8 guiScaleIndex() { return values().guiScaleIndex; }
void setGuiScaleIndex(quint8 index) { values().guiScaleIndex = index; }
bool isHiDpi() { return values().hiDpi; }
void setHiDpi(bool on) { values().hiDpi = on; }
float devicePixelRatio() { return values().devicePixelRatio; }
void setDevicePixelRatio(float ratio) { values().devicePixelRatio = ratio; }
qint32 integerDevicePixelRatio() { return values().integerDevicePixelRatio; }
void setIntegerDevicePixelRatio(qint32 ratio) { values().integerDevicePixelRatio = ratio; }

QString bundlePath() { return values().bundlePath; }
void setBundlePath(const QString& path) { values().bundlePath = path; }

// The install root holds bin/ and lang/ side by side, so the contents folder
// is the bundle folder itself.
QString contentsPath() { return values().bundlePath; }

QString storageRootPath() { return values().storageRootPath; }
void setStorageRootPath(const QString& path) { values().storageRootPath = path; }

QString lastSaveFolder() { return values().lastSaveFolder; }
void setLastSaveFolder(const QString& path) { values().lastSaveFolder = path; }
QString lastOpenFolder() { return values().lastOpenFolder; }
void setLastOpenFolder(const QString& path) { values().lastOpenFolder = path; }

quint8 previousExitReason() { return values().previousExitReason; }
void setPreviousExitReason(quint8 reason) { values().previousExitReason = reason; }
quint8 exitReason() { return values().exitReason; }
void setExitReason(quint8 reason) { values().exitReason = reason; }

qint32 backendEnvironment() { return 0; }
void setBackendEnvironment(qint32) {}
bool autoConferences() { return false; }
void setAutoConferences(bool) {}
bool testMode() { return false; }
void setTestMode(bool) {}

void resetConfiguration()
{
    GlobalValues& v = values();
    v.guiScaleIndex = 1;
    v.hiDpi = false;
    v.devicePixelRatio = 1.0f;
    v.integerDevicePixelRatio = 1;
    v.bundlePath = QString();
    v.storageRootPath = QString();
    v.exitReason = ExitReasonRunning;
    setAppSettings(AppSettings());
    setRuntimeConfig(RuntimeConfig());
}

}  // namespace crv::config
