#include "calls/callsmodule.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include "app/core/applog.h"
#include "config/callsconfig.h"
#include "config/globalconfig.h"

namespace crv::calls {

namespace {

const char* const kCategory = "calls::module";
const char* const kLibraryCategory = "voxalin";

template <typename... Args>
void logLine(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv(kCategory, type, true, level, args...);
}

// The settings the candidate filter reads off the GUI thread.
std::atomic<std::shared_ptr<const config::CallsConfig>> filterSettings;

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

std::shared_ptr<const config::CallsConfig> refreshFilterSettings()
{
    auto settings = std::make_shared<const config::CallsConfig>(config::callsConfig());
    filterSettings.store(settings);
    return settings;
}

std::shared_ptr<const config::CallsConfig> currentFilterSettings()
{
    if (onGuiThread())
        return refreshFilterSettings();
    std::shared_ptr<const config::CallsConfig> settings = filterSettings.load();
    if (!settings)
        settings = std::make_shared<const config::CallsConfig>();
    return settings;
}

QList<PhoneDevice> toDevices(qint32 type, const voxalin::DeviceList& list)
{
    QList<PhoneDevice> devices;
    if (!list)
        return devices;
    for (const auto& [id, name] : *list)
        devices.append(PhoneDevice{type, QString::fromUtf8(id.data(), qsizetype(id.size())),
                                   QString::fromUtf8(name.data(), qsizetype(name.size()))});
    return devices;
}

// The setting when a listed id equals it byte for byte, otherwise empty.
std::string chooseDevice(const QString& setting, const voxalin::DeviceList& list)
{
    const QByteArray wanted = setting.toUtf8();
    if (list) {
        for (const auto& entry : *list) {
            if (entry.first == std::string(wanted.constData(), size_t(wanted.size())))
                return entry.first;
        }
    }
    return {};
}

QString shownDevice(const std::string& chosen, const QString& setting)
{
    return chosen.empty() ? QStringLiteral("default") : setting;
}

qint32 layeringFor(quint8 setting)
{
    switch (setting) {
        case 0:
            return 3;
        case 1:
            return 0;
        case 2:
            return 1;
        case 3:
            return 2;
        case 4:
            return 3;
        default:
            return 0;
    }
}

void updateAudioDevice(bool input)
{
    voxalin::IDeviceManager* devices = voxalin::GetDeviceManager();
    if (!devices)
        return;
    const voxalin::DeviceList list =
        input ? devices->audioRecordingDevices() : devices->audioPlayoutDevices();
    if (!list || list->empty())
        return;
    const config::CallsConfig& settings = config::callsConfig();
    const QString setting = input ? settings.audioInputDevice() : settings.audioPlaybackDevice();
    const std::string chosen = chooseDevice(setting, list);
    const bool ok =
        input ? devices->setAudioRecordingDevice(chosen) : devices->setAudioPlayoutDevice(chosen);
    const char* what = input ? "input" : "playback";
    if (ok)
        logLine(AppLog::Info, LogExtended,
                QStringLiteral("calls:updateConfig() set audio %1 device:").arg(what),
                shownDevice(chosen, setting));
    else
        logLine(AppLog::Error, LogNormal,
                QStringLiteral("calls:updateConfig() failed to set audio %1 device:").arg(what),
                shownDevice(chosen, setting));
}

}  // namespace

bool initializeCallLibrary()
{
    const bool forceAlsa =
        QCoreApplication::arguments().contains(QStringLiteral("calls-force-alsa"));
    if (!voxalin::Initialize(&voxalinLogCallback, config::callsConfig().h264Enabled(), forceAlsa))
        return false;
    qRegisterMetaType<voxalin::DesktopCaptureSourceId>();
    voxalin::EnableLog(config::callsConfig().extendedLogs());
    updateVideoCaptureDevice();
    updateAudioInputDevice();
    updateAudioPlaybackDevice();
    return true;
}

void cleanupCallLibrary()
{
    voxalin::Cleanup();
}

void voxalinLogCallback(int level, const char* text)
{
    AppLog::MessageType type = AppLog::Critical;
    switch (level) {
        case 0:
            type = AppLog::Info;
            break;
        case 1:
            type = AppLog::Warn;
            break;
        case 2:
            type = AppLog::Error;
            break;
        default:
            break;
    }
    const QString line = QString::fromLocal8Bit(text ? text : "").trimmed();
    AppLog::instance()->msgv(kLibraryCategory, type, true, LogExtended, line);
}

void updateConfig()
{
    voxalin::EnableLog(config::callsConfig().extendedLogs());
    updateVideoCaptureDevice();
    updateAudioInputDevice();
    updateAudioPlaybackDevice();
}

void updateVideoCaptureDevice()
{
    voxalin::IDeviceManager* devices = voxalin::GetDeviceManager();
    if (!devices)
        return;
    const QString setting = config::callsConfig().videoCaptureDevice();
    const std::string chosen = chooseDevice(setting, devices->videoCaptureDevices());
    devices->setVideoCaptureDevice(chosen);
    logLine(AppLog::Info, LogExtended,
            "calls:updateConfig() set video capture device:", shownDevice(chosen, setting));
}

void updateAudioInputDevice()
{
    updateAudioDevice(true);
}

void updateAudioPlaybackDevice()
{
    updateAudioDevice(false);
}

bool hasVideoCaptureDevices()
{
    voxalin::IDeviceManager* devices = voxalin::GetDeviceManager();
    return devices && devices->hasVideoCaptureDevices();
}

QList<PhoneDevice> videoCaptureDevices()
{
    voxalin::IDeviceManager* devices = voxalin::GetDeviceManager();
    return devices ? toDevices(VideoCapture, devices->videoCaptureDevices()) : QList<PhoneDevice>();
}

bool holdsDevice(const QList<PhoneDevice>& devices, const QString& id)
{
    return std::any_of(devices.cbegin(), devices.cend(),
                       [&id](const PhoneDevice& device) { return device.id == id; });
}

QList<PhoneDevice> audioInputDevices()
{
    voxalin::IDeviceManager* devices = voxalin::GetDeviceManager();
    return devices ? toDevices(AudioInput, devices->audioRecordingDevices()) : QList<PhoneDevice>();
}

QList<PhoneDevice> audioPlaybackDevices()
{
    voxalin::IDeviceManager* devices = voxalin::GetDeviceManager();
    return devices ? toDevices(AudioPlayback, devices->audioPlayoutDevices())
                   : QList<PhoneDevice>();
}

voxalin::RtcConnectionOptions rtcConnectionOptions(int flags, const config::CallsConfig& settings,
                                                   QStringList* featuresRead)
{
    auto feature = [&](const char* name) {
        const QString key = QLatin1String(name);
        if (featuresRead)
            featuresRead->append(key);
        return settings.getFeature(key);
    };
    voxalin::RtcConnectionOptions options;
    const quint8 resolution = settings.cameraResolution();
    options.cameraPreset = resolution >= 1 && resolution <= 3 ? resolution : 0;
    options.videoLayering = (flags & Layering) ? layeringFor(settings.videoLayering()) : 0;
    options.cameraFps = 25;
    options.desktopFps = 5;
    options.multiStream = (flags & Conference) != 0;
    // Read in this order; the two forced switches do not read theirs.
    options.screencastMouseCursorCapturing = feature("screencastMouseCursorCapturing");
    options.continualIceGathering = feature("continualIceGathering");
    options.echoCancellation = (flags & Broadcast) ? false : feature("echoCancellation");
    options.autoGainControl = feature("autoGainControl");
    options.noiseSuppression = feature("noiseSuppression");
    options.highpassFilter = feature("highpassFilter");
    options.audioMirroring = feature("audioMirroring");
    options.enableEncryptedRtpHeader = feature("enableEncryptedRtpHeader");
    options.enableGCMCryptoSuitesForSrtp = feature("enableGCMCryptoSuitesForSrtp");
    options.sdpRemoveExperimentalExtensions = feature("sdpRemoveExperimentalExtensions");
    options.sdpOfferAddRtpHdrextEncrypt =
        (flags & Conference) ? false : feature("sdpOfferAddRtpHdrextEncrypt");
    options.desktopPeerVP9CodecPreference = feature("desktopPeerVP9CodecPreference");
    return options;
}

voxalin::IRtcConnection* rtcCreateConnection(voxalin::IRtcConnectionEvents* events, int flags)
{
    voxalin::IRtcManager* manager = voxalin::GetRtcManager();
    if (!manager)
        return nullptr;
    // The filter on the library's threads reads the settings of this moment.
    refreshFilterSettings();
    voxalin::RtcConnectionOptions options = rtcConnectionOptions(flags, config::callsConfig());
    return manager->createConnection(events, options);
}

void rtcReleaseConnection(voxalin::IRtcConnection* connection)
{
    if (!connection)
        return;
    if (voxalin::IRtcManager* manager = voxalin::GetRtcManager())
        manager->releaseConnection(connection);
}

bool filterIceCandidate(const QString& candidate)
{
    const QStringList parts = candidate.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (parts.size() < 8) {
        logLine(AppLog::Error, LogNormal,
                QStringLiteral("filterIceCandidate() unknown format: %1").arg(candidate));
        return true;
    }
    const std::shared_ptr<const config::CallsConfig> settings = currentFilterSettings();
    const QString& transport = parts.at(2);
    if (transport == QLatin1String("udp") && !settings->udpEnabled())
        return false;
    if (transport == QLatin1String("tcp") && !settings->tcpEnabled())
        return false;
    const qsizetype typ = parts.indexOf(QStringLiteral("typ"));
    if (typ < 0)
        return true;
    if (typ == parts.size() - 1) {
        logLine(
            AppLog::Error, LogNormal,
            QStringLiteral("filterIceCandidate() unable to find 'typ' token: %1").arg(candidate));
        return true;
    }
    return settings->isIceCandidateEnabled(parts.at(typ + 1));
}

}  // namespace crv::calls
