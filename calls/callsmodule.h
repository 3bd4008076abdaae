#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include "voxalin/voxalin.h"

namespace crv::config {
class CallsConfig;
}

namespace crv::calls {

enum PhoneDeviceType : qint32 { VideoCapture = 1, AudioInput = 2, AudioPlayback = 3 };

// One entry of a device list: the id the settings store and the name lists show.
struct PhoneDevice {
    qint32 type = 0;
    QString id;
    QString name;

    friend bool operator==(const PhoneDevice&, const PhoneDevice&) = default;
};

// True when the list holds a device with that id.
bool holdsDevice(const QList<PhoneDevice>& devices, const QString& id);

// What rtcCreateConnection derives from the call settings.
enum RtcConnectionFlags : int {
    Conference = 0x1,  // several streams side by side, no encrypted header offer
    Broadcast = 0x2,   // a broadcasting publisher: no echo cancellation
    Layering = 0x4,    // video layering from the settings
};

// Starts the call library with the log bridge and applies the call settings;
// false when the library refuses (nothing else is done then).
bool initializeCallLibrary();
void cleanupCallLibrary();

// The library's log lines, written under "voxalin" at the extended level.
void voxalinLogCallback(int level, const char* text);

// Applies the extended-log switch and the three device choices.
void updateConfig();
void updateVideoCaptureDevice();
void updateAudioInputDevice();
void updateAudioPlaybackDevice();

bool hasVideoCaptureDevices();
QList<PhoneDevice> videoCaptureDevices();
QList<PhoneDevice> audioInputDevices();
QList<PhoneDevice> audioPlaybackDevices();

// The connection options for `flags` from `settings`; every feature key read
// is appended to `featuresRead` when given.
voxalin::RtcConnectionOptions rtcConnectionOptions(int flags, const config::CallsConfig& settings,
                                                   QStringList* featuresRead = nullptr);

// A library connection reporting to `events` (kept alive by the caller until
// the connection is released); null when the library refuses.
voxalin::IRtcConnection* rtcCreateConnection(voxalin::IRtcConnectionEvents* events, int flags);
void rtcReleaseConnection(voxalin::IRtcConnection* connection);

// Whether an ICE candidate attribute may be used, by its transport and type.
// Safe on any thread: off the GUI thread it reads the settings as the GUI
// thread last saw them.
bool filterIceCandidate(const QString& candidate);

}  // namespace crv::calls

Q_DECLARE_METATYPE(crv::voxalin::DesktopCaptureSourceId)
