/*
 * Keeps the host's choice of camera, microphone, speaker and desktop source, and carries the audio
 * choices out on the audio device module. Listing and lookup share one walk over the module's
 * devices, so an id taken from a list is found again by the same rule. mutex_ guards the selection
 * and is released before work that blocks or opens a device; the audio work then runs on the
 * worker thread through BlockingCall. A desktop capturer is shared with its track source, and
 * making a new one stops the one before.
 */
#include "voxalin/src/device_manager.h"

#include <cstring>
#include <utility>

#include "api/make_ref_counted.h"

#include "voxalin/src/rtc_manager.h"

namespace crv::voxalin {

namespace {

DeviceManagerImpl* gDeviceManager = nullptr;

using Entry = std::pair<std::string, std::string>;

// Calls f(index, entry) for the devices whose names can be read, until f returns false. The index
// is the module's own and counts the skipped devices too, so it can be handed back to the module.
template <typename F>
void forEachAudioDevice(webrtc::AudioDeviceModule* module, bool recording, F&& f)
{
    // A zero or negative count leaves the loop without a pass.
    const int count = recording ? module->RecordingDevices() : module->PlayoutDevices();
    for (int i = 0; i < count; ++i) {
        char name[webrtc::kAdmMaxDeviceNameSize] = {};
        char guid[webrtc::kAdmMaxGuidSize] = {};
        const int32_t result = recording ? module->RecordingDeviceName(uint16_t(i), name, guid)
                                         : module->PlayoutDeviceName(uint16_t(i), name, guid);
        if (result == -1)
            continue;
        // Ends both strings whatever the module wrote, as Entry is built by reading them up to the
        // terminator.
        name[sizeof name - 1] = '\0';
        guid[sizeof guid - 1] = '\0';
        // The name stands in as the id, so that a device without a GUID can still be selected. The
        // copy reads sizeof guid bytes from name, so name must be at least that large.
        if (guid[0] == '\0' && name[0] != '\0')
            std::memcpy(guid, name, sizeof guid);
        if (!f(i, Entry(guid, name)))
            return;
    }
}

}  // namespace

// Without a module the result is an empty list, not null, so callers can use it unchecked.
DeviceList listAudioDevices(webrtc::AudioDeviceModule* module, bool recording)
{
    auto list = std::make_shared<std::vector<Entry>>();
    if (!module)
        return list;
    forEachAudioDevice(module, recording, [&](int, Entry entry) {
        list->push_back(std::move(entry));
        return true;
    });
    return list;
}

// Gives the module's index, which can differ from the position in the list: if device 1 fails to
// give its name, device 2 is second in the list but is still found as 2.
int findAudioDevice(webrtc::AudioDeviceModule* module, bool recording, const std::string& id)
{
    int found = -1;
    if (!module)
        return found;
    forEachAudioDevice(module, recording, [&](int index, const Entry& entry) {
        if (entry.first != id)
            return true;
        found = index;
        // Stops the walk, so the first of several equal ids wins.
        return false;
    });
    return found;
}

DeviceManagerImpl* deviceManager()
{
    if (!gDeviceManager)
        gDeviceManager = new DeviceManagerImpl;
    return gDeviceManager;
}

DeviceManagerImpl* existingDeviceManager()
{
    return gDeviceManager;
}

// Pointers handed out earlier dangle after this. Clearing the global lets the next deviceManager()
// make a new manager, which starts without the old selection.
void destroyDeviceManager()
{
    delete gDeviceManager;
    gDeviceManager = nullptr;
}

DeviceManagerImpl::DeviceManagerImpl() = default;
DeviceManagerImpl::~DeviceManagerImpl() = default;

// The audio operations below take the module on the caller's thread (which
// may itself block on "rtc_wrk" to make it) and then work on "rtc_wrk".

bool DeviceManagerImpl::hasVideoCaptureDevices()
{
    return !enumerateCameras()->empty();
}

bool DeviceManagerImpl::hasAudioPlayoutDevices()
{
    RtcManagerImpl* manager = rtcManager();
    rtc::scoped_refptr<AudioDeviceModuleWrapper> module = manager->audioDeviceModule();
    if (!module)
        return false;
    // The call waits for the lambda, so capturing the local reference is sound, and that reference
    // keeps the module alive meanwhile. Through the int16_t cast a negative count reads as no
    // devices.
    return manager->workerThread()->BlockingCall(
        [&] { return int16_t(module->PlayoutDevices()) > 0; });
}

bool DeviceManagerImpl::hasAudioRecordingDevices()
{
    RtcManagerImpl* manager = rtcManager();
    rtc::scoped_refptr<AudioDeviceModuleWrapper> module = manager->audioDeviceModule();
    if (!module)
        return false;
    return manager->workerThread()->BlockingCall(
        [&] { return int16_t(module->RecordingDevices()) > 0; });
}

DeviceList DeviceManagerImpl::videoCaptureDevices()
{
    return enumerateCameras();
}

DeviceList DeviceManagerImpl::audioRecordingDevices()
{
    RtcManagerImpl* manager = rtcManager();
    rtc::scoped_refptr<AudioDeviceModuleWrapper> module = manager->audioDeviceModule();
    if (!module)
        return std::make_shared<std::vector<Entry>>();
    return manager->workerThread()->BlockingCall(
        [&] { return listAudioDevices(module.get(), true); });
}

DeviceList DeviceManagerImpl::audioPlayoutDevices()
{
    RtcManagerImpl* manager = rtcManager();
    rtc::scoped_refptr<AudioDeviceModuleWrapper> module = manager->audioDeviceModule();
    if (!module)
        return std::make_shared<std::vector<Entry>>();
    return manager->workerThread()->BlockingCall(
        [&] { return listAudioDevices(module.get(), false); });
}

DesktopCaptureSourceList DeviceManagerImpl::desktopCaptureSources()
{
    return std::make_shared<std::vector<DesktopCaptureSource>>(
        DesktopCapturerFactory::GetDesktopCaptureSources());
}

void DeviceManagerImpl::setVideoCaptureDevice(const std::string& id)
{
    std::lock_guard lock(mutex_);
    cameraId_ = id;
}

// Choosing the id already stored returns true without touching the module. A new id is stored
// before it is applied and stays stored when applying fails, so false means that the device was
// not set, not that the choice was forgotten.
bool DeviceManagerImpl::setAudioRecordingDevice(const std::string& id)
{
    {
        std::lock_guard lock(mutex_);
        if (recordingId_ == id)
            return true;
        recordingId_ = id;
    }
    // Runs after the lock is released: applying blocks on the worker thread, and readers of the
    // selection must not wait for that.
    return applyRecordingDevice(id);
}

bool DeviceManagerImpl::setAudioPlayoutDevice(const std::string& id)
{
    {
        std::lock_guard lock(mutex_);
        if (playoutId_ == id)
            return true;
        playoutId_ = id;
    }
    return applyPlayoutDevice(id);
}

void DeviceManagerImpl::setAudioTestMode(bool enabled)
{
    RtcManagerImpl* manager = rtcManager();
    rtc::scoped_refptr<AudioDeviceModuleWrapper> module = manager->currentAudioDeviceModule();
    if (!module)
        return;
    manager->workerThread()->BlockingCall([&] { module->setTestMode(enabled); });
}

void DeviceManagerImpl::playTestSound(const void* data, int32_t size)
{
    RtcManagerImpl* manager = rtcManager();
    rtc::scoped_refptr<AudioDeviceModuleWrapper> module = manager->currentAudioDeviceModule();
    if (!module)
        return;
    manager->workerThread()->BlockingCall([&] { module->playTestSound(data, size, 2, 44100); });
}

// Without a level monitor the level reads as 0, the same as silence.
float DeviceManagerImpl::recordingLevel()
{
    RtcManagerImpl* manager = rtcManager();
    AudioLevelMonitor* levels = manager->currentLevelMonitor();
    if (!levels)
        return 0;
    return manager->workerThread()->BlockingCall([&] { return levels->recordingLevel(); });
}

float DeviceManagerImpl::playoutLevel()
{
    RtcManagerImpl* manager = rtcManager();
    AudioLevelMonitor* levels = manager->currentLevelMonitor();
    if (!levels)
        return 0;
    return manager->workerThread()->BlockingCall([&] { return levels->playoutLevel(); });
}

std::string DeviceManagerImpl::recordingDevice()
{
    std::lock_guard lock(mutex_);
    return recordingId_;
}

std::string DeviceManagerImpl::playoutDevice()
{
    std::lock_guard lock(mutex_);
    return playoutId_;
}

bool DeviceManagerImpl::applyRecordingDevice(const std::string& id)
{
    return applyDevice(id, true);
}

bool DeviceManagerImpl::applyPlayoutDevice(const std::string& id)
{
    return applyDevice(id, false);
}

// Switches one direction to the device with this id. Both directions are normally stopped around
// the change and brought back to their former state. False means an empty id, no module, an
// unknown id or a refused device; failures to start again are not reported.
bool DeviceManagerImpl::applyDevice(const std::string& id, bool recording)
{
    if (id.empty())
        return false;
    RtcManagerImpl* manager = rtcManager();
    rtc::scoped_refptr<AudioDeviceModuleWrapper> module = manager->audioDeviceModule();
    if (!module)
        return false;
    AudioLevelMonitor* levels = manager->currentLevelMonitor();
    return manager->workerThread()->BlockingCall([&] {
        bool result = false;
        const int index = findAudioDevice(module.get(), recording, id);
        if (index >= 0) {
            // The four states are read before the stops below, which change them; the restart
            // relies on these copies.
            const bool playoutInitialized = module->PlayoutIsInitialized();
            const bool playing = module->Playing();
            const bool recordingInitialized = module->RecordingIsInitialized();
            const bool isRecording = module->Recording();
            // A direction is only initialised together with its start, so one that is
            // initialised but stopped lost its device. It is left as it is until its own
            // device is chosen, and then runs again on that one.
            const bool playoutLost = playoutInitialized && !playing;
            const bool recordingLost = recordingInitialized && !isRecording;
            // The direction being chosen is always touched, the other one unless it is lost.
            // Choosing a microphone while playout is initialised but not playing gives
            // touchPlayout false, so playout is neither stopped nor started.
            const bool touchPlayout = !recording || !playoutLost;
            const bool touchRecording = recording || !recordingLost;
            if (touchRecording)
                module->StopRecording();
            if (touchPlayout)
                module->StopPlayout();
            // A refusal does not return early, because the stopped directions still have to be
            // started again.
            result = (recording ? module->SetRecordingDevice(uint16_t(index))
                                : module->SetPlayoutDevice(uint16_t(index))) == 0;
            // Init comes before start. A direction that was neither initialised nor running stays
            // stopped, so choosing a device does not by itself open it.
            if (touchPlayout) {
                if (playoutInitialized)
                    module->InitPlayout();
                if (playing || playoutLost)
                    module->StartPlayout();
            }
            if (touchRecording) {
                if (recordingInitialized)
                    module->InitRecording();
                if (isRecording || recordingLost)
                    module->StartRecording();
            }
        }
        // Runs even when the id was not found, so old levels do not outlast an attempted switch.
        if (levels)
            levels->reset();
        return result;
    });
}

std::unique_ptr<CameraSource> DeviceManagerImpl::createCameraSource(int32_t width, int32_t height,
                                                                    int32_t fps)
{
    std::string id;
    {
        // The id is copied so that the source is made without holding the lock.
        std::lock_guard lock(mutex_);
        id = cameraId_;
    }
    return makeCameraSource(id, width, height, fps);
}

// The new capturer takes the previous one's place under the lock, and the previous one is stopped
// outside it. The source chosen earlier carries over to the new capturer.
rtc::scoped_refptr<DesktopVideoTrackSource> DeviceManagerImpl::createDesktopSource(
    int32_t fps, bool captureCursor)
{
    auto capturer = std::make_shared<DesktopCapturer>(fps, captureCursor);
    std::shared_ptr<DesktopCapturer> previous;
    int64_t requested = -1;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(desktopCapturer_, capturer);
        requested = desktopSource_.id;
    }
    // The previous capturer stops; it is freed once its own track source lets it go.
    if (previous)
        previous->stop();
    previous.reset();
    // With -1 nothing is passed on and the capturer keeps its own default of 0, the first screen.
    if (requested != -1)
        capturer->setRequestedSource(requested);
    return rtc::make_ref_counted<DesktopVideoTrackSource>(std::move(capturer));
}

rtc::scoped_refptr<LocalVideoTrackSource> DeviceManagerImpl::createPlaceholderSource()
{
    return rtc::make_ref_counted<LocalVideoTrackSource>();
}

void DeviceManagerImpl::setDesktopCaptureSource(const DesktopCaptureSourceId& source,
                                                int64_t excludedWindow)
{
    // This extra reference keeps the capturer alive if createDesktopSource() replaces it after the
    // lock is released.
    std::shared_ptr<DesktopCapturer> capturer;
    {
        std::lock_guard lock(mutex_);
        desktopSource_ = source;
        capturer = desktopCapturer_;
    }
    // An id of -1 is stored for later capturers, but the present one keeps its source.
    if (capturer && source.id != -1) {
        capturer->setRequestedSource(source.id);
        capturer->setExcludedWindow(excludedWindow);
    }
}

}  // namespace crv::voxalin
