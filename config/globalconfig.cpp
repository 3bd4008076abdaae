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
    CallsConfig callsConfig;
    TurnConfig customTurnConfig;
    qint32 failedPasscodeAttempts = 0;
    WindowPlacement windowPlacement;
    float mainSplitterRatio = 0.35f;
    quint32 messageIdCounter = 0;
    QString signInPhone;
    DcEndpoints dcEndpoints;
    DcEndpoint savedEndpoint;
    QString oauthToken;
    AuthKeyRecord authKeyRecord;
};

GlobalValues& values()
{
    static GlobalValues v;
    return v;
}

}  // namespace

quint8 guiScaleIndex()
{
    return values().guiScaleIndex;
}
void setGuiScaleIndex(quint8 index)
{
    values().guiScaleIndex = index;
}
bool isHiDpi()
{
    return values().hiDpi;
}
void setHiDpi(bool on)
{
    values().hiDpi = on;
}
float devicePixelRatio()
{
    return values().devicePixelRatio;
}
void setDevicePixelRatio(float ratio)
{
    values().devicePixelRatio = ratio;
}
qint32 integerDevicePixelRatio()
{
    return values().integerDevicePixelRatio;
}
void setIntegerDevicePixelRatio(qint32 ratio)
{
    values().integerDevicePixelRatio = ratio;
}

QString bundlePath()
{
    return values().bundlePath;
}
void setBundlePath(const QString& path)
{
    values().bundlePath = path;
}

// The install root holds bin/ and lang/ side by side, so the contents folder
// is the bundle folder itself.
QString contentsPath()
{
    return values().bundlePath;
}

QString storageRootPath()
{
    return values().storageRootPath;
}
void setStorageRootPath(const QString& path)
{
    values().storageRootPath = path;
}

QString lastSaveFolder()
{
    return values().lastSaveFolder;
}
void setLastSaveFolder(const QString& path)
{
    values().lastSaveFolder = path;
}
QString lastOpenFolder()
{
    return values().lastOpenFolder;
}
void setLastOpenFolder(const QString& path)
{
    values().lastOpenFolder = path;
}

quint8 previousExitReason()
{
    return values().previousExitReason;
}
void setPreviousExitReason(quint8 reason)
{
    values().previousExitReason = reason;
}
quint8 exitReason()
{
    return values().exitReason;
}
void setExitReason(quint8 reason)
{
    values().exitReason = reason;
}

const CallsConfig& callsConfig()
{
    return values().callsConfig;
}
void setCallsConfig(const CallsConfig& config)
{
    values().callsConfig = config;
}
const TurnConfig& customTurnConfig()
{
    return values().customTurnConfig;
}
void setCustomTurnConfig(const TurnConfig& config)
{
    values().customTurnConfig = config;
}

qint32 failedPasscodeAttempts()
{
    return values().failedPasscodeAttempts;
}
void setFailedPasscodeAttempts(qint32 attempts)
{
    values().failedPasscodeAttempts = attempts;
}
const WindowPlacement& windowPlacement()
{
    return values().windowPlacement;
}
void setWindowPlacement(const WindowPlacement& placement)
{
    values().windowPlacement = placement;
}
float mainSplitterRatio()
{
    return values().mainSplitterRatio;
}
void setMainSplitterRatio(float ratio)
{
    values().mainSplitterRatio = ratio;
}

quint32 messageIdCounter()
{
    return values().messageIdCounter;
}
void setMessageIdCounter(quint32 counter)
{
    values().messageIdCounter = counter;
}
QString signInPhone()
{
    return values().signInPhone;
}
void setSignInPhone(const QString& phone)
{
    values().signInPhone = phone;
}

const DcEndpoints& dcEndpoints()
{
    return values().dcEndpoints;
}
void setDcEndpoints(const DcEndpoints& endpoints)
{
    values().dcEndpoints = endpoints;
}
const DcEndpoint& savedEndpoint()
{
    return values().savedEndpoint;
}
void setSavedEndpoint(const DcEndpoint& endpoint)
{
    values().savedEndpoint = endpoint;
}

QString oauthToken()
{
    return values().oauthToken;
}
void setOAuthToken(const QString& token)
{
    values().oauthToken = token;
}

AuthKeyRecord& authKeyRecord()
{
    return values().authKeyRecord;
}

qint32 backendEnvironment()
{
    return 0;
}
void setBackendEnvironment(qint32) {}
bool autoConferences()
{
    return false;
}
void setAutoConferences(bool) {}
bool testMode()
{
    return false;
}
void setTestMode(bool) {}

void resetConfiguration()
{
    GlobalValues& v = values();
    v.dcEndpoints.clear();
    v.guiScaleIndex = 1;
    v.hiDpi = false;
    v.devicePixelRatio = 1.0f;
    v.integerDevicePixelRatio = 1;
    v.bundlePath = QString();
    v.storageRootPath = QString();
    v.exitReason = ExitReasonRunning;
    v.messageIdCounter = 0;
    v.windowPlacement = WindowPlacement();
    v.signInPhone = QString();
    setAppSettings(AppSettings());
    setRuntimeConfig(RuntimeConfig());
    v.callsConfig = CallsConfig();
}

}  // namespace crv::config
