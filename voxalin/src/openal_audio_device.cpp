/*
 * Implements WebRTC's audio device module on OpenAL, with one thread that pulls stereo blocks from
 * the transport for playout and one that pushes captured mono blocks to it. Callers run Init,
 * choose a device, then InitPlayout or InitRecording, then the matching start; a stop also closes
 * the device, so the init step is needed again before the next start. mutex_ guards this control
 * side, transportMutex_ the registered callback, and wakeMutex_ with wake_ cuts the threads' idle
 * waits short. When a device is lost, its thread moves to the default device if the selection
 * follows it, and otherwise ends.
 */
#include "voxalin/src/openal_audio_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
#include <cstring>

#include "api/make_ref_counted.h"
#include "voxalin/src/log.h"

namespace crv::voxalin {

namespace {

// The longest pause between two polls of a device; a stop request ends it early through wake_.
constexpr auto kIdleWait = std::chrono::milliseconds(2);

// OpenAL returns names back to back, each ended by a zero, with an empty name closing the list.
// "A\0Bc\0\0" gives "A" and "Bc": the pointer moves on by 2, then by 3, and then meets the closing
// zero. A null list gives no names.
std::vector<std::string> splitList(const ALCchar* list)
{
    std::vector<std::string> names;
    if (!list)
        return names;
    while (*list) {
        names.emplace_back(list);
        list += names.back().size() + 1;
    }
    return names;
}

// Copies the name into a 128-byte buffer, truncating and always terminating.
void copyName(const std::string& name, char* out)
{
    const size_t n = std::min(name.size(), size_t(webrtc::kAdmMaxDeviceNameSize - 1));
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
}

// The guid gets the same text as the name, since devices are told apart by name alone here. Either
// buffer may be null and is then skipped; an index past the list fails with -1.
int32_t deviceName(const std::vector<std::string>& names, uint16_t index, char* name, char* guid)
{
    if (index >= names.size())
        return -1;
    if (name)
        copyName(names[index], name);
    if (guid)
        copyName(names[index], guid);
    return 0;
}

using SetThreadContext = ALCboolean(ALC_APIENTRY*)(ALCcontext*);

// Looks the function up once and keeps the result, which is null when OpenAL lacks the extension.
// InitPlayout refuses to open a device in that case, which is why playOn can call through the
// pointer without a check.
SetThreadContext setThreadContext()
{
    static const SetThreadContext f = [] {
        if (!alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context"))
            return SetThreadContext(nullptr);
        return reinterpret_cast<SetThreadContext>(
            alcGetProcAddress(nullptr, "alcSetThreadContext"));
    }();
    return f;
}

// Without the disconnect extension a loss can't be seen, so the device counts as connected. The
// value starts at 1 so that a query that writes nothing is not taken for a loss.
bool disconnected(ALCdevice* device, bool canTell)
{
    if (!canTell)
        return false;
    ALCint connected = 1;
    alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
    return connected == 0;
}

ALCdevice* openCapture(const std::string* name)
{
    return alcCaptureOpenDevice(name ? name->c_str() : nullptr, OpenAlAudioDevice::kSampleRate,
                                AL_FORMAT_MONO16, OpenAlAudioDevice::kCaptureBufferFrames);
}

// Opens the named device (the default one without a name) with a context
// at the playout rate; false when either fails.
bool openPlayout(const std::string* name, ALCdevice** device, ALCcontext** context)
{
    *device = alcOpenDevice(name ? name->c_str() : nullptr);
    if (!*device)
        return false;
    // Pairs of key and value, closed by a zero.
    const ALCint attributes[] = {ALC_FREQUENCY, OpenAlAudioDevice::kSampleRate, 0};
    *context = alcCreateContext(*device, attributes);
    if (*context)
        return true;
    // The caller gets either both handles or neither, so a device without a context is closed
    // again here.
    alcCloseDevice(*device);
    *device = nullptr;
    return false;
}

}  // namespace

rtc::scoped_refptr<OpenAlAudioDevice> OpenAlAudioDevice::create()
{
    return rtc::make_ref_counted<OpenAlAudioDevice>();
}

OpenAlAudioDevice::OpenAlAudioDevice() = default;

OpenAlAudioDevice::~OpenAlAudioDevice()
{
    // Both threads work on this object, so they must be joined before its members go.
    Terminate();
}

std::vector<std::string> OpenAlAudioDevice::playoutDeviceNames()
{
    // With this extension OpenAL lists every output; the older query is the fallback.
    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT"))
        return splitList(alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER));
    return splitList(alcGetString(nullptr, ALC_DEVICE_SPECIFIER));
}

std::vector<std::string> OpenAlAudioDevice::recordingDeviceNames()
{
    return splitList(alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER));
}

int32_t OpenAlAudioDevice::ActiveAudioLayer(AudioLayer* audioLayer) const
{
    if (!audioLayer)
        return -1;
    *audioLayer = kPlatformDefaultAudio;
    return 0;
}

int32_t OpenAlAudioDevice::RegisterAudioCallback(webrtc::AudioTransport* audioCallback)
{
    // The audio threads hold this mutex throughout a transport call. Once this method returns, no
    // call into the former callback is still running, so its owner may then destroy it.
    std::lock_guard lock(transportMutex_);
    transport_ = audioCallback;
    return 0;
}

int32_t OpenAlAudioDevice::Init()
{
    std::lock_guard lock(mutex_);
    initialized_ = true;
    return 0;
}

int32_t OpenAlAudioDevice::Terminate()
{
    // The Locked variants are used because mutex_ is already held here. They join the threads
    // under it, which works only as long as the loops themselves never lock mutex_.
    std::lock_guard lock(mutex_);
    stopPlayoutLocked();
    stopRecordingLocked();
    initialized_ = false;
    speakerInitialized_ = false;
    microphoneInitialized_ = false;
    return 0;
}

bool OpenAlAudioDevice::Initialized() const
{
    std::lock_guard lock(mutex_);
    return initialized_;
}

int16_t OpenAlAudioDevice::PlayoutDevices()
{
    // Capped, so that a very long list can't wrap to a negative count.
    return int16_t(std::min<size_t>(playoutDeviceNames().size(), INT16_MAX));
}

int16_t OpenAlAudioDevice::RecordingDevices()
{
    return int16_t(std::min<size_t>(recordingDeviceNames().size(), INT16_MAX));
}

int32_t OpenAlAudioDevice::PlayoutDeviceName(uint16_t index,
                                             char name[webrtc::kAdmMaxDeviceNameSize],
                                             char guid[webrtc::kAdmMaxGuidSize])
{
    return deviceName(playoutDeviceNames(), index, name, guid);
}

int32_t OpenAlAudioDevice::RecordingDeviceName(uint16_t index,
                                               char name[webrtc::kAdmMaxDeviceNameSize],
                                               char guid[webrtc::kAdmMaxGuidSize])
{
    return deviceName(recordingDeviceNames(), index, name, guid);
}

int32_t OpenAlAudioDevice::SetPlayoutDevice(uint16_t index)
{
    // Listing the devices can take a while, so it happens before the lock is taken.
    const std::vector<std::string> names = playoutDeviceNames();
    std::lock_guard lock(mutex_);
    // The choice can't change while a device is open; StopPlayout closes it and allows a new one.
    if (playoutDevice_ || index >= names.size())
        return -1;
    // Kept by name rather than index, as the list may have changed by the time InitPlayout opens
    // the device.
    playoutName_ = names[index];
    playoutSelected_ = true;
    // OpenAL Soft lists the default device first.
    playoutFollows_ = index == 0;
    return 0;
}

int32_t OpenAlAudioDevice::SetPlayoutDevice(WindowsDeviceType)
{
    return -1;
}

int32_t OpenAlAudioDevice::SetRecordingDevice(uint16_t index)
{
    const std::vector<std::string> names = recordingDeviceNames();
    std::lock_guard lock(mutex_);
    // Same rule as for playout: no change while a capture device is open.
    if (recordingDevice_ || index >= names.size())
        return -1;
    recordingName_ = names[index];
    recordingSelected_ = true;
    // OpenAL Soft lists the default device first.
    recordingFollows_ = index == 0;
    return 0;
}

int32_t OpenAlAudioDevice::SetRecordingDevice(WindowsDeviceType)
{
    return -1;
}

int32_t OpenAlAudioDevice::PlayoutIsAvailable(bool* available)
{
    if (!available)
        return -1;
    std::lock_guard lock(mutex_);
    // A device that is already open counts as available and is not opened a second time.
    if (playoutDevice_) {
        *available = true;
        return 0;
    }
    // The only test made is to open the device and close it again. The return value is 0 even when
    // that fails; the answer is in the out parameter.
    ALCdevice* device = alcOpenDevice(playoutSelected_ ? playoutName_.c_str() : nullptr);
    *available = device != nullptr;
    if (device)
        alcCloseDevice(device);
    return 0;
}

int32_t OpenAlAudioDevice::InitPlayout()
{
    std::lock_guard lock(mutex_);
    if (!initialized_ || !setThreadContext())
        return -1;
    if (playoutDevice_)
        return 0;
    // Opened into locals, so the members stay null unless both the device and its context are
    // there.
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    if (!openPlayout(playoutSelected_ ? &playoutName_ : nullptr, &device, &context))
        return -1;
    playoutDevice_ = device;
    playoutContext_ = context;
    return 0;
}

bool OpenAlAudioDevice::PlayoutIsInitialized() const
{
    std::lock_guard lock(mutex_);
    return playoutDevice_ != nullptr;
}

int32_t OpenAlAudioDevice::RecordingIsAvailable(bool* available)
{
    if (!available)
        return -1;
    std::lock_guard lock(mutex_);
    if (recordingDevice_) {
        *available = true;
        return 0;
    }
    // Tried out by opening, as in PlayoutIsAvailable.
    ALCdevice* device = openCapture(recordingSelected_ ? &recordingName_ : nullptr);
    *available = device != nullptr;
    if (device)
        alcCaptureCloseDevice(device);
    return 0;
}

int32_t OpenAlAudioDevice::InitRecording()
{
    std::lock_guard lock(mutex_);
    if (!initialized_)
        return -1;
    // A repeated call succeeds and keeps the open device.
    if (recordingDevice_)
        return 0;
    recordingDevice_ = openCapture(recordingSelected_ ? &recordingName_ : nullptr);
    return recordingDevice_ ? 0 : -1;
}

bool OpenAlAudioDevice::RecordingIsInitialized() const
{
    std::lock_guard lock(mutex_);
    return recordingDevice_ != nullptr;
}

int32_t OpenAlAudioDevice::StartPlayout()
{
    std::lock_guard lock(mutex_);
    if (!playoutDevice_)
        return -1;
    if (playoutThread_.joinable()) {
        // A joinable thread with playing_ set is still at work, so a second start changes nothing.
        // With playing_ cleared it has ended by itself and must be joined before the thread object
        // can be assigned again.
        if (playing_)
            return 0;
        playoutThread_.join();  // ended by a lost device
    }
    // Both flags are set before the thread exists: it would otherwise see an old stop request, or
    // its own clearing of playing_ on a lost device could be overwritten.
    stopPlayout_ = false;
    playing_ = true;
    // The handles and the follow flag are passed as copies, which lets the loop run without
    // mutex_.
    playoutThread_ =
        std::thread([this, device = playoutDevice_.load(), context = playoutContext_.load(),
                     follow = playoutFollows_] { playoutLoop(device, context, follow); });
    return 0;
}

int32_t OpenAlAudioDevice::StopPlayout()
{
    std::lock_guard lock(mutex_);
    stopPlayoutLocked();
    return 0;
}

// Needs mutex_ held. Also works when playout was initialized but never started, or not initialized
// at all: there is then no thread to join, and just the handles that exist are closed.
void OpenAlAudioDevice::stopPlayoutLocked()
{
    if (playoutThread_.joinable()) {
        {
            // Set under wakeMutex_, so the request can't fall between the thread's check of the
            // flag and its wait, where the notification would be missed.
            std::lock_guard wake(wakeMutex_);
            stopPlayout_ = true;
        }
        wake_.notify_all();
        playoutThread_.join();
    }
    // The thread has ended, so the handles are free to close. They are read from the members
    // because the loop may have moved to another device since the start. The context goes first,
    // as OpenAL does not close a device that still has one.
    playing_ = false;
    queuedBuffers_ = 0;
    if (playoutContext_)
        alcDestroyContext(playoutContext_);
    if (playoutDevice_)
        alcCloseDevice(playoutDevice_);
    playoutContext_ = nullptr;
    playoutDevice_ = nullptr;
}

bool OpenAlAudioDevice::Playing() const
{
    // Can turn false without StopPlayout, when the device is lost and no other one takes over.
    return playing_;
}

int32_t OpenAlAudioDevice::StartRecording()
{
    std::lock_guard lock(mutex_);
    if (!recordingDevice_)
        return -1;
    if (recordingThread_.joinable()) {
        if (recording_)
            return 0;
        // Ended by itself after a lost device, as in StartPlayout.
        recordingThread_.join();
    }
    stopRecording_ = false;
    recording_ = true;
    recordingThread_ = std::thread([this, device = recordingDevice_.load(),
                                    follow = recordingFollows_] { recordingLoop(device, follow); });
    return 0;
}

int32_t OpenAlAudioDevice::StopRecording()
{
    std::lock_guard lock(mutex_);
    stopRecordingLocked();
    return 0;
}

void OpenAlAudioDevice::stopRecordingLocked()
{
    // Same order as for playout: request, wake, join, and only then close the device the thread
    // was reading from.
    if (recordingThread_.joinable()) {
        {
            std::lock_guard wake(wakeMutex_);
            stopRecording_ = true;
        }
        wake_.notify_all();
        recordingThread_.join();
    }
    recording_ = false;
    if (recordingDevice_)
        alcCaptureCloseDevice(recordingDevice_);
    recordingDevice_ = nullptr;
}

bool OpenAlAudioDevice::Recording() const
{
    return recording_;
}

// Runs on the playout thread. Each pass of the loop replaces a lost device by the current default
// one and plays on until the next loss or a stop. If no replacement opens, the lost pair stays in
// the members for stopPlayoutLocked to close.
void OpenAlAudioDevice::playoutLoop(ALCdevice* device, ALCcontext* context, bool followDefault)
{
    bool lost = playOn(device, context);
    while (lost && followDefault && !stopPlayout_) {
        ALCdevice* nextDevice = nullptr;
        ALCcontext* nextContext = nullptr;
        if (!openPlayout(nullptr, &nextDevice, &nextContext))
            break;
        // The members move to the new pair before the old one is closed, so they don't keep
        // handles that are already gone.
        playoutContext_ = nextContext;
        playoutDevice_ = nextDevice;
        alcDestroyContext(context);
        alcCloseDevice(device);
        device = nextDevice;
        context = nextContext;
        logError("OpenAlAudioDevice: playout device lost, playout goes on on the default device");
        lost = playOn(device, context);
    }
    queuedBuffers_ = 0;
    playing_ = false;
    if (lost)
        logError("OpenAlAudioDevice: playout device lost, playout stopped");
}

// Plays until stopped (false) or until the device is lost (true).
bool OpenAlAudioDevice::playOn(ALCdevice* device, ALCcontext* context)
{
    // This thread's own context; the process-wide current one stays as it is.
    setThreadContext()(context);
    // Asked once per device, since the answer decides whether the loss check can be used at all.
    const bool canTell = alcIsExtensionPresent(device, "ALC_EXT_disconnect");

    ALuint source = 0;
    ALuint buffers[kPlayoutBuffers] = {};
    alGenSources(1, &source);
    alGenBuffers(kPlayoutBuffers, buffers);
    // Two samples per frame, left and right interleaved.
    std::vector<int16_t> block(kBlockFrames * 2);
    // Fills one buffer from the transport. The block is zeroed first, so without a transport
    // silence is queued and the source keeps running.
    auto fill = [&](ALuint buffer) {
        std::fill(block.begin(), block.end(), int16_t(0));
        if (webrtc::AudioTransport* t = transport()) {
            size_t samplesOut = 0;
            int64_t elapsed = -1;
            int64_t ntp = -1;
            // 4 is the bytes per frame: two channels of 16 bits.
            t->NeedMorePlayData(kBlockFrames, 4, 2, kSampleRate, block.data(), samplesOut, &elapsed,
                                &ntp);
            // Releases the lock that transport() took; a null result holds none.
            transportMutex_.unlock();
        }
        // The size is in bytes: 480 frames, for example, would be 960 samples and 1920 bytes.
        alBufferData(buffer, AL_FORMAT_STEREO16, block.data(), ALsizei(block.size() * 2),
                     kSampleRate);
    };
    // All buffers are queued before the start, which gives the source a reserve while the thread
    // sleeps or waits for the transport.
    for (ALuint buffer : buffers) {
        fill(buffer);
        alSourceQueueBuffers(source, 1, &buffer);
    }
    queuedBuffers_ = kPlayoutBuffers;
    alSourcePlay(source);

    bool lost = false;
    while (!stopPlayout_) {
        if (disconnected(device, canTell)) {
            lost = true;
            break;
        }
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        // Played buffers come back in queue order; each is refilled and put at the end. The stop
        // flag is checked for each one, so that a stop does not wait for the whole batch.
        for (ALint i = 0; i < processed && !stopPlayout_; ++i) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source, 1, &buffer);
            fill(buffer);
            alSourceQueueBuffers(source, 1, &buffer);
        }
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING)
            alSourcePlay(source);  // ran dry: start again with what is queued
        ALint queued = 0;
        ALint done = 0;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &done);
        // The queued count still includes buffers already played, so these are taken off: 4 queued
        // with 1 done leaves 3, which PlayoutDelay reports as 30 ms.
        queuedBuffers_ = queued - done;
        // Waits only when nothing was due; after a refill the loop looks again at once, as more
        // may have finished meanwhile.
        if (processed == 0) {
            std::unique_lock wake(wakeMutex_);
            wake_.wait_for(wake, kIdleWait, [this] { return stopPlayout_.load(); });
        }
    }
    // The order matters: OpenAL refuses to delete a buffer still attached to a source, so the
    // source is stopped, its queue detached and the source deleted first.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
    alDeleteBuffers(kPlayoutBuffers, buffers);
    // Lets go of the context on this thread, as the caller or stopPlayoutLocked destroys it next.
    setThreadContext()(nullptr);
    return lost;
}

// The recording counterpart of playoutLoop, on its own thread. The default device is opened before
// the lost one is closed, so if that fails recordingDevice_ still holds a handle for
// stopRecordingLocked to close.
void OpenAlAudioDevice::recordingLoop(ALCdevice* device, bool followDefault)
{
    bool lost = recordFrom(device);
    while (lost && followDefault && !stopRecording_) {
        ALCdevice* next = openCapture(nullptr);
        if (!next)
            break;
        recordingDevice_ = next;
        alcCaptureCloseDevice(device);
        device = next;
        logError(
            "OpenAlAudioDevice: recording device lost, recording goes on on the default device");
        lost = recordFrom(device);
    }
    recording_ = false;
    if (lost)
        logError("OpenAlAudioDevice: recording device lost, recording stopped");
}

// Records until stopped (false) or until the device is lost (true).
bool OpenAlAudioDevice::recordFrom(ALCdevice* device)
{
    const bool canTell = alcIsExtensionPresent(device, "ALC_EXT_disconnect");
    std::vector<int16_t> block(kBlockFrames);
    alcCaptureStart(device);
    bool lost = false;
    while (!stopRecording_) {
        if (disconnected(device, canTell)) {
            lost = true;
            break;
        }
        ALCint available = 0;
        alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &available);
        // Only whole blocks are read. With less captured, the thread waits briefly and then checks
        // for a stop or a lost device again.
        if (available < kBlockFrames) {
            std::unique_lock wake(wakeMutex_);
            wake_.wait_for(wake, kIdleWait, [this] { return stopRecording_.load(); });
            continue;
        }
        // Read even when no transport is registered, so the capture buffer keeps draining and old
        // sound is not delivered later.
        alcCaptureSamples(device, block.data(), kBlockFrames);
        if (webrtc::AudioTransport* t = transport()) {
            uint32_t newLevel = 0;
            // The audio still waiting behind this block, in milliseconds. available was counted
            // before the read, so the block itself is taken off; a remainder of a hundredth of
            // kSampleRate gives 10.
            const uint32_t delayMs = uint32_t((available - kBlockFrames) * 1000 / kSampleRate);
            // 2 bytes per frame and 1 channel, as capture is 16-bit mono. The level the transport
            // hands back is not used.
            t->RecordedDataIsAvailable(block.data(), kBlockFrames, 2, 1, kSampleRate, delayMs, 0, 0,
                                       false, newLevel);
            transportMutex_.unlock();
        }
    }
    alcCaptureStop(device);
    return lost;
}

// The transport with transportMutex_ held, or null (and the mutex free).
webrtc::AudioTransport* OpenAlAudioDevice::transport()
{
    // Locked by hand because the lock outlives this method: a caller that gets a pointer must
    // unlock transportMutex_ after its call.
    transportMutex_.lock();
    if (!transport_) {
        transportMutex_.unlock();
        return nullptr;
    }
    return transport_;
}

int32_t OpenAlAudioDevice::InitSpeaker()
{
    // Nothing is opened for the speaker itself; the flag just answers SpeakerIsInitialized until
    // Terminate clears it.
    std::lock_guard lock(mutex_);
    speakerInitialized_ = true;
    return 0;
}

bool OpenAlAudioDevice::SpeakerIsInitialized() const
{
    std::lock_guard lock(mutex_);
    return speakerInitialized_;
}

int32_t OpenAlAudioDevice::InitMicrophone()
{
    std::lock_guard lock(mutex_);
    microphoneInitialized_ = true;
    return 0;
}

bool OpenAlAudioDevice::MicrophoneIsInitialized() const
{
    std::lock_guard lock(mutex_);
    return microphoneInitialized_;
}

// Volume control is not offered: this query succeeds with false, and the volume methods below fail
// with -1. The microphone volume and both mutes follow the same pattern.
int32_t OpenAlAudioDevice::SpeakerVolumeIsAvailable(bool* available)
{
    if (!available)
        return -1;
    *available = false;
    return 0;
}

int32_t OpenAlAudioDevice::SetSpeakerVolume(uint32_t)
{
    return -1;
}

int32_t OpenAlAudioDevice::SpeakerVolume(uint32_t*) const
{
    return -1;
}

int32_t OpenAlAudioDevice::MaxSpeakerVolume(uint32_t*) const
{
    return -1;
}

int32_t OpenAlAudioDevice::MinSpeakerVolume(uint32_t*) const
{
    return -1;
}

int32_t OpenAlAudioDevice::MicrophoneVolumeIsAvailable(bool* available)
{
    if (!available)
        return -1;
    *available = false;
    return 0;
}

int32_t OpenAlAudioDevice::SetMicrophoneVolume(uint32_t)
{
    return -1;
}

int32_t OpenAlAudioDevice::MicrophoneVolume(uint32_t*) const
{
    return -1;
}

int32_t OpenAlAudioDevice::MaxMicrophoneVolume(uint32_t*) const
{
    return -1;
}

int32_t OpenAlAudioDevice::MinMicrophoneVolume(uint32_t*) const
{
    return -1;
}

int32_t OpenAlAudioDevice::SpeakerMuteIsAvailable(bool* available)
{
    if (!available)
        return -1;
    *available = false;
    return 0;
}

int32_t OpenAlAudioDevice::SetSpeakerMute(bool)
{
    return -1;
}

int32_t OpenAlAudioDevice::SpeakerMute(bool*) const
{
    return -1;
}

int32_t OpenAlAudioDevice::MicrophoneMuteIsAvailable(bool* available)
{
    if (!available)
        return -1;
    *available = false;
    return 0;
}

int32_t OpenAlAudioDevice::SetMicrophoneMute(bool)
{
    return -1;
}

int32_t OpenAlAudioDevice::MicrophoneMute(bool*) const
{
    return -1;
}

int32_t OpenAlAudioDevice::StereoPlayoutIsAvailable(bool* available) const
{
    if (!available)
        return -1;
    *available = true;
    return 0;
}

int32_t OpenAlAudioDevice::SetStereoPlayout(bool enable)
{
    // Playout is stereo at all times, so asking for stereo succeeds without a change and asking
    // for mono fails.
    return enable ? 0 : -1;
}

int32_t OpenAlAudioDevice::StereoPlayout(bool* enabled) const
{
    if (!enabled)
        return -1;
    *enabled = true;
    return 0;
}

int32_t OpenAlAudioDevice::StereoRecordingIsAvailable(bool* available) const
{
    if (!available)
        return -1;
    *available = false;
    return 0;
}

int32_t OpenAlAudioDevice::SetStereoRecording(bool enable)
{
    // The reverse of playout: capture is mono, so only turning stereo off succeeds.
    return enable ? -1 : 0;
}

int32_t OpenAlAudioDevice::StereoRecording(bool* enabled) const
{
    if (!enabled)
        return -1;
    *enabled = false;
    return 0;
}

int32_t OpenAlAudioDevice::PlayoutDelay(uint16_t* delayMS) const
{
    // Each queued buffer counts as 10 ms. The number comes from the playout thread's latest pass
    // and is 0 once playout has ended.
    if (!delayMS)
        return -1;
    *delayMS = uint16_t(queuedBuffers_ * 10);
    return 0;
}

// No echo cancellation, gain control or noise suppression is offered by the device, so the three
// queries say false and the enable calls fail.
bool OpenAlAudioDevice::BuiltInAECIsAvailable() const
{
    return false;
}

bool OpenAlAudioDevice::BuiltInAGCIsAvailable() const
{
    return false;
}

bool OpenAlAudioDevice::BuiltInNSIsAvailable() const
{
    return false;
}

int32_t OpenAlAudioDevice::EnableBuiltInAEC(bool)
{
    return -1;
}

int32_t OpenAlAudioDevice::EnableBuiltInAGC(bool)
{
    return -1;
}

int32_t OpenAlAudioDevice::EnableBuiltInNS(bool)
{
    return -1;
}

int32_t OpenAlAudioDevice::GetPlayoutUnderrunCount() const
{
    // Underruns are not counted; playOn just restarts a source that ran dry.
    return -1;
}

}  // namespace crv::voxalin
