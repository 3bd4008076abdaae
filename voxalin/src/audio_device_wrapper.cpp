#include "voxalin/src/audio_device_wrapper.h"

#include <algorithm>
#include <cstring>

#include "api/audio/audio_frame.h"
#include "audio/remix_resample.h"
#include "voxalin/src/audio_level_monitor.h"
#include "voxalin/src/openal_audio_device.h"

namespace crv::voxalin {

TestSoundPlayer::TestSoundPlayer() = default;
TestSoundPlayer::~TestSoundPlayer() = default;

void TestSoundPlayer::load(const void* data, int size, int channels, int sampleRate)
{
    auto sound = std::make_unique<Sound>();
    const int bytes = std::max(size, 0);
    sound->samples.resize((size_t(bytes) + 1) / 2);
    if (data && bytes > 0)
        std::memcpy(sound->samples.data(), data, size_t(bytes));
    sound->sizeBytes = bytes;
    sound->channels = channels;
    sound->sampleRate = sampleRate;
    std::lock_guard lock(mutex_);
    sound_ = std::move(sound);
}

void TestSoundPlayer::clear()
{
    std::lock_guard lock(mutex_);
    sound_.reset();
}

bool TestSoundPlayer::loaded()
{
    std::lock_guard lock(mutex_);
    return sound_ != nullptr;
}

int32_t TestSoundPlayer::NeedMorePlayData(size_t nSamples, size_t nBytesPerSample, size_t nChannels,
                                          uint32_t samplesPerSec, void* audioSamples,
                                          size_t& nSamplesOut, int64_t*, int64_t*)
{
    auto* out = static_cast<int16_t*>(audioSamples);
    auto silence = [&] {
        std::fill(out, out + nSamples * nChannels, int16_t(0));
        nSamplesOut = nSamples * nChannels;
    };
    std::lock_guard lock(mutex_);
    if (nBytesPerSample == 0 || nSamples == 0 || nChannels == 0 || !sound_ ||
        sound_->channels <= 0 || sound_->sampleRate <= 0) {
        silence();
        return 0;
    }
    Sound& sound = *sound_;
    const int32_t remaining = (sound.sizeBytes / 2 - sound.position) / sound.channels;
    const int32_t chunk = sound.sampleRate / 100;
    if (remaining >= chunk && chunk > 0) {
        webrtc::AudioFrame frame;
        frame.samples_per_channel_ = nSamples;
        frame.num_channels_ = nChannels;
        frame.sample_rate_hz_ = int(samplesPerSec);
        webrtc::voe::RemixAndResample(sound.samples.data() + sound.position, size_t(chunk),
                                      size_t(sound.channels), sound.sampleRate, &resampler_,
                                      &frame);
        if (frame.samples_per_channel_ < nSamples)
            std::fill(out, out + nSamples * nChannels, int16_t(0));
        const size_t count = frame.samples_per_channel_ * frame.num_channels_;
        std::memcpy(out, frame.data(), count * sizeof(int16_t));
        nSamplesOut = count;
        sound.position += chunk * sound.channels;
        if (sound.position * 2 >= sound.sizeBytes)
            sound_.reset();
        return 0;
    }
    if (sound.position * 2 >= sound.sizeBytes)
        sound_.reset();
    silence();
    return 0;
}

rtc::scoped_refptr<AudioDeviceModuleWrapper> AudioDeviceModuleWrapper::create(
    AudioLayer, webrtc::TaskQueueFactory*, AudioLevelMonitor* levels)
{
    // OpenAL Soft is the platform module for every layer.
    return create(OpenAlAudioDevice::create(), levels);
}

rtc::scoped_refptr<AudioDeviceModuleWrapper> AudioDeviceModuleWrapper::create(
    rtc::scoped_refptr<webrtc::AudioDeviceModule> inner, AudioLevelMonitor* levels)
{
    auto* wrapper = new AudioDeviceModuleWrapper(std::move(inner), levels);
    rtc::scoped_refptr<AudioDeviceModuleWrapper> ref(wrapper);
    if (!wrapper->valid_)
        return nullptr;
    return ref;
}

AudioDeviceModuleWrapper::AudioDeviceModuleWrapper(
    rtc::scoped_refptr<webrtc::AudioDeviceModule> inner, AudioLevelMonitor* levels)
    : inner_(std::move(inner)), levels_(levels), player_(std::make_unique<TestSoundPlayer>())
{
    valid_ = inner_ && inner_->RegisterAudioCallback(this) == 0;
}

AudioDeviceModuleWrapper::~AudioDeviceModuleWrapper()
{
    levels_ = nullptr;
    transport_ = nullptr;
    if (inner_)
        inner_->RegisterAudioCallback(nullptr);
    player_.reset();
    inner_ = nullptr;
}

void AudioDeviceModuleWrapper::AddRef() const
{
    refs_.fetch_add(1);
}

rtc::RefCountReleaseStatus AudioDeviceModuleWrapper::Release() const
{
    if (refs_.fetch_sub(1) == 1) {
        delete this;
        return rtc::RefCountReleaseStatus::kDroppedLastRef;
    }
    return rtc::RefCountReleaseStatus::kOtherRefsRemained;
}

bool AudioDeviceModuleWrapper::HasOneRef() const
{
    return refs_.load() == 1;
}

int32_t AudioDeviceModuleWrapper::RegisterAudioCallback(webrtc::AudioTransport* audioCallback)
{
    transport_ = audioCallback;
    return 0;
}

#define VOX_FORWARD(ret, name, params, args)  \
    ret AudioDeviceModuleWrapper::name params \
    {                                         \
        return inner_->name args;             \
    }
#define VOX_FORWARD_CONST(ret, name, params, args)  \
    ret AudioDeviceModuleWrapper::name params const \
    {                                               \
        return inner_->name args;                   \
    }

VOX_FORWARD_CONST(int32_t, ActiveAudioLayer, (AudioLayer * audioLayer), (audioLayer))
VOX_FORWARD(int32_t, Init, (), ())
VOX_FORWARD(int32_t, Terminate, (), ())
VOX_FORWARD_CONST(bool, Initialized, (), ())
VOX_FORWARD(int16_t, PlayoutDevices, (), ())
VOX_FORWARD(int16_t, RecordingDevices, (), ())
VOX_FORWARD(int32_t, PlayoutDeviceName,
            (uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
             char guid[webrtc::kAdmMaxGuidSize]),
            (index, name, guid))
VOX_FORWARD(int32_t, RecordingDeviceName,
            (uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
             char guid[webrtc::kAdmMaxGuidSize]),
            (index, name, guid))
VOX_FORWARD(int32_t, SetPlayoutDevice, (uint16_t index), (index))
VOX_FORWARD(int32_t, SetPlayoutDevice, (WindowsDeviceType device), (device))
VOX_FORWARD(int32_t, SetRecordingDevice, (uint16_t index), (index))
VOX_FORWARD(int32_t, SetRecordingDevice, (WindowsDeviceType device), (device))
VOX_FORWARD(int32_t, PlayoutIsAvailable, (bool* available), (available))
VOX_FORWARD(int32_t, InitPlayout, (), ())
VOX_FORWARD_CONST(bool, PlayoutIsInitialized, (), ())
VOX_FORWARD(int32_t, RecordingIsAvailable, (bool* available), (available))
VOX_FORWARD(int32_t, InitRecording, (), ())
VOX_FORWARD_CONST(bool, RecordingIsInitialized, (), ())
VOX_FORWARD(int32_t, StartPlayout, (), ())
VOX_FORWARD(int32_t, StopPlayout, (), ())
VOX_FORWARD_CONST(bool, Playing, (), ())
VOX_FORWARD(int32_t, StartRecording, (), ())
VOX_FORWARD(int32_t, StopRecording, (), ())
VOX_FORWARD_CONST(bool, Recording, (), ())
VOX_FORWARD(int32_t, InitSpeaker, (), ())
VOX_FORWARD_CONST(bool, SpeakerIsInitialized, (), ())
VOX_FORWARD(int32_t, InitMicrophone, (), ())
VOX_FORWARD_CONST(bool, MicrophoneIsInitialized, (), ())
VOX_FORWARD(int32_t, SpeakerVolumeIsAvailable, (bool* available), (available))
VOX_FORWARD(int32_t, SetSpeakerVolume, (uint32_t volume), (volume))
VOX_FORWARD_CONST(int32_t, SpeakerVolume, (uint32_t * volume), (volume))
VOX_FORWARD_CONST(int32_t, MaxSpeakerVolume, (uint32_t * maxVolume), (maxVolume))
VOX_FORWARD_CONST(int32_t, MinSpeakerVolume, (uint32_t * minVolume), (minVolume))
VOX_FORWARD(int32_t, MicrophoneVolumeIsAvailable, (bool* available), (available))
VOX_FORWARD(int32_t, SetMicrophoneVolume, (uint32_t volume), (volume))
VOX_FORWARD_CONST(int32_t, MicrophoneVolume, (uint32_t * volume), (volume))
VOX_FORWARD_CONST(int32_t, MaxMicrophoneVolume, (uint32_t * maxVolume), (maxVolume))
VOX_FORWARD_CONST(int32_t, MinMicrophoneVolume, (uint32_t * minVolume), (minVolume))
VOX_FORWARD(int32_t, SpeakerMuteIsAvailable, (bool* available), (available))
VOX_FORWARD(int32_t, SetSpeakerMute, (bool enable), (enable))
VOX_FORWARD_CONST(int32_t, SpeakerMute, (bool* enabled), (enabled))
VOX_FORWARD(int32_t, MicrophoneMuteIsAvailable, (bool* available), (available))
VOX_FORWARD(int32_t, SetMicrophoneMute, (bool enable), (enable))
VOX_FORWARD_CONST(int32_t, MicrophoneMute, (bool* enabled), (enabled))
VOX_FORWARD_CONST(int32_t, StereoPlayoutIsAvailable, (bool* available), (available))
VOX_FORWARD(int32_t, SetStereoPlayout, (bool enable), (enable))
VOX_FORWARD_CONST(int32_t, StereoPlayout, (bool* enabled), (enabled))
VOX_FORWARD_CONST(int32_t, StereoRecordingIsAvailable, (bool* available), (available))
VOX_FORWARD(int32_t, SetStereoRecording, (bool enable), (enable))
VOX_FORWARD_CONST(int32_t, StereoRecording, (bool* enabled), (enabled))
VOX_FORWARD_CONST(int32_t, PlayoutDelay, (uint16_t * delayMS), (delayMS))
VOX_FORWARD_CONST(bool, BuiltInAECIsAvailable, (), ())
VOX_FORWARD_CONST(bool, BuiltInAGCIsAvailable, (), ())
VOX_FORWARD_CONST(bool, BuiltInNSIsAvailable, (), ())
VOX_FORWARD(int32_t, EnableBuiltInAEC, (bool enable), (enable))
VOX_FORWARD(int32_t, EnableBuiltInAGC, (bool enable), (enable))
VOX_FORWARD(int32_t, EnableBuiltInNS, (bool enable), (enable))
VOX_FORWARD_CONST(int32_t, GetPlayoutUnderrunCount, (), ())

#undef VOX_FORWARD
#undef VOX_FORWARD_CONST

void AudioDeviceModuleWrapper::setTestMode(bool enable)
{
    if (testMode_ == enable)
        return;
    testMode_ = enable;
    if (enable) {
        StopRecording();
        StopPlayout();
        if (InitPlayout() == 0)
            StartPlayout();
        bool available = false;
        RecordingIsAvailable(&available);
        if (available && InitRecording() == 0)
            StartRecording();
        return;
    }
    stopTestSound();
    StopRecording();
    StopPlayout();
}

void AudioDeviceModuleWrapper::playTestSound(const void* data, int size, int channels,
                                             int sampleRate)
{
    player_->load(data, size, channels, sampleRate);
}

void AudioDeviceModuleWrapper::stopTestSound()
{
    player_->clear();
}

int32_t AudioDeviceModuleWrapper::RecordedDataIsAvailable(const void* audioSamples, size_t nSamples,
                                                          size_t nBytesPerSample, size_t nChannels,
                                                          uint32_t samplesPerSec,
                                                          uint32_t totalDelayMS, int32_t clockDrift,
                                                          uint32_t currentMicLevel, bool keyPressed,
                                                          uint32_t& newMicLevel)
{
    if (levels_)
        levels_->onRecordedData(audioSamples, nSamples, nBytesPerSample, nChannels, samplesPerSec);
    if (webrtc::AudioTransport* transport = transport_)
        return transport->RecordedDataIsAvailable(
            audioSamples, nSamples, nBytesPerSample, nChannels, samplesPerSec, totalDelayMS,
            clockDrift, currentMicLevel, keyPressed, newMicLevel);
    return 0;
}

int32_t AudioDeviceModuleWrapper::NeedMorePlayData(size_t nSamples, size_t nBytesPerSample,
                                                   size_t nChannels, uint32_t samplesPerSec,
                                                   void* audioSamples, size_t& nSamplesOut,
                                                   int64_t* elapsedTimeMs, int64_t* ntpTimeMs)
{
    nSamplesOut = 0;
    if (elapsedTimeMs)
        *elapsedTimeMs = -1;
    if (ntpTimeMs)
        *ntpTimeMs = -1;
    int32_t result = 0;
    if (testMode_) {
        player_->NeedMorePlayData(nSamples, nBytesPerSample, nChannels, samplesPerSec, audioSamples,
                                  nSamplesOut, elapsedTimeMs, ntpTimeMs);
    } else if (webrtc::AudioTransport* transport = transport_) {
        result = transport->NeedMorePlayData(nSamples, nBytesPerSample, nChannels, samplesPerSec,
                                             audioSamples, nSamplesOut, elapsedTimeMs, ntpTimeMs);
    }
    if (levels_)
        levels_->onPlayoutData(audioSamples, nSamples, nBytesPerSample, nChannels, samplesPerSec);
    return testMode_ ? 0 : result;
}

void AudioDeviceModuleWrapper::PullRenderData(int, int, size_t, size_t, void*, int64_t*, int64_t*)
{
}

}  // namespace crv::voxalin
