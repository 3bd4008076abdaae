/*
 * Keeps the configured microphone and speaker in step with the devices present. check() reads
 * fresh lists, compares them with those of the last reading, and saves and applies a changed
 * choice through the calls configuration; callStateChanged() runs it on a timer while a call is
 * ACTIVE. Cameras are only listed, with no choice made for them. The old lists must stay in place
 * until the comparisons are done, since they are the only record of what changed.
 */
#include "calls/phonedevicesmanager.h"

#include "app/core/uifacade.h"
#include "calls/callstimings.h"
#include "config/callsconfig.h"
#include "config/globalconfig.h"

namespace crv::calls {

namespace {

PhoneDevicesManager* theManager = nullptr;

// The devices of `now` that `before` does not hold.
QList<PhoneDevice> added(const QList<PhoneDevice>& before, const QList<PhoneDevice>& now)
{
    QList<PhoneDevice> out;
    for (const PhoneDevice& device : now) {
        if (!before.contains(device))
            out.append(device);
    }
    return out;
}

using Getter = QString (config::CallsConfig::*)() const;
using Setter = void (config::CallsConfig::*)(const QString&);

// A first device where there was none becomes the configured one at once;
// other new devices are offered through the device dialog of `kind`.
void takeNew(config::CallsConfig& settings, const QList<PhoneDevice>& before,
             const QList<PhoneDevice>& now, Setter set, void (*apply)(), int kind)
{
    // Going from no device to one takes it silently; going from none to two offers both in the
    // dialog.
    if (before.isEmpty() && now.size() == 1) {
        (settings.*set)(now.first().id);
        config::setCallsConfig(settings);
        apply();
        return;
    }
    const QList<PhoneDevice> fresh = added(before, now);
    if (!fresh.isEmpty())
        UiFacade::instance()->showPhoneDevicesDialog(kind, fresh);
}

// When the configured device is among the removed ones, the first listed
// device takes its place.
void replaceRemoved(const QList<PhoneDevice>& before, const QList<PhoneDevice>& now, Getter get,
                    Setter set, void (*apply)())
{
    if (now.isEmpty())
        return;
    const QString configured = (config::callsConfig().*get)();
    // Swapping the lists makes added() return what is gone. With A configured and the list going
    // from A, B to B alone, B becomes the configured one.
    for (const PhoneDevice& gone : added(now, before)) {
        if (gone.id != configured)
            continue;
        config::CallsConfig settings = config::callsConfig();
        (settings.*set)(now.first().id);
        config::setCallsConfig(settings);
        apply();
        return;
    }
}

}  // namespace

PhoneDevicesManager::PhoneDevicesManager()
    : cameras_(videoCaptureDevices()),
      microphones_(audioInputDevices()),
      speakers_(audioPlaybackDevices())
{
    // The timer is a member and also a child. It is destroyed before the QObject base deletes its
    // children, so it is not deleted twice.
    timer_.setParent(this);
    connect(&timer_, &QTimer::timeout, this, &PhoneDevicesManager::check);
}

PhoneDevicesManager::~PhoneDevicesManager()
{
    // Another instance going away must not clear the shared pointer.
    if (theManager == this)
        theManager = nullptr;
}

PhoneDevicesManager* PhoneDevicesManager::instance()
{
    if (!theManager)
        theManager = new PhoneDevicesManager();
    return theManager;
}

bool PhoneDevicesManager::exists()
{
    return theManager != nullptr;
}

void PhoneDevicesManager::callStateChanged(CallStates state)
{
    switch (state) {
        case INACTIVE:
        case ERROR:
        case DISCONNECTING:
            timer_.stop();
            break;
        case ACTIVE:
            // Checked at once, since the stored lists may date from long before this call.
            check();
            timer_.start(callsTimings().devicePoll);
            break;
        default:
            break;
    }
}

void PhoneDevicesManager::check()
{
    QList<PhoneDevice> cameras = videoCaptureDevices();
    QList<PhoneDevice> microphones = audioInputDevices();
    QList<PhoneDevice> speakers = audioPlaybackDevices();

    // The speaker step works on the copy the microphone step may have changed.
    config::CallsConfig settings = config::callsConfig();
    takeNew(settings, microphones_, microphones, &config::CallsConfig::setAudioInputDevice,
            &updateAudioInputDevice, AudioInput);
    takeNew(settings, speakers_, speakers, &config::CallsConfig::setAudioPlaybackDevice,
            &updateAudioPlaybackDevice, AudioPlayback);

    // Reads the configuration afresh, so it sees a first device that takeNew() has just saved.
    replaceRemoved(speakers_, speakers, &config::CallsConfig::audioPlaybackDevice,
                   &config::CallsConfig::setAudioPlaybackDevice, &updateAudioPlaybackDevice);
    replaceRemoved(microphones_, microphones, &config::CallsConfig::audioInputDevice,
                   &config::CallsConfig::setAudioInputDevice, &updateAudioInputDevice);

    cameras_ = std::move(cameras);
    microphones_ = std::move(microphones);
    speakers_ = std::move(speakers);
    emit devicesChecked();
}

}  // namespace crv::calls
