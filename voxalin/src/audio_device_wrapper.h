// The audio device module handed to WebRTC: forwards to the platform module
// and stands in its audio path for the levels, the sinks and the device test.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "api/task_queue/task_queue_factory.h"
#include "common_audio/resampler/include/push_resampler.h"
#include "modules/audio_device/include/audio_device.h"

namespace crv::voxalin {

// Only pointers to the monitor appear in this header, so a forward declaration is enough; a member
// held by value would need the full type.
class AudioLevelMonitor;

// Plays the host's test sound in 10 ms blocks, resampled to the device.
class TestSoundPlayer : public webrtc::AudioTransport {
public:
    TestSoundPlayer();
    ~TestSoundPlayer() override;

    void load(const void* data, int size, int channels, int sampleRate);
    void clear();
    bool loaded();

    // Recorded blocks are dropped, and the last argument, the new microphone level, is left
    // unwritten, so a caller that reads it must give it a value beforehand.
    int32_t RecordedDataIsAvailable(const void*, size_t, size_t, size_t, uint32_t, uint32_t,
                                    int32_t, uint32_t, bool, uint32_t&) override
    {
        return 0;
    }
    int32_t NeedMorePlayData(size_t nSamples, size_t nBytesPerSample, size_t nChannels,
                             uint32_t samplesPerSec, void* audioSamples, size_t& nSamplesOut,
                             int64_t* elapsedTimeMs, int64_t* ntpTimeMs) override;
    // Leaves the audio buffer and both time outputs as they were.
    void PullRenderData(int, int, size_t, size_t, void*, int64_t*, int64_t*) override {}

private:
    // The samples are counted in int16_t elements, the size in bytes: 480 mono samples take 960
    // bytes.
    struct Sound {
        std::vector<int16_t> samples;
        int32_t sizeBytes = 0;
        int32_t position = 0;
        int32_t channels = 0;
        int32_t sampleRate = 0;
    };

    // std::mutex is not recursive: a method that holds it must not call another one that locks it.
    std::mutex mutex_;
    // A resampler carries filter state from one block to the next, so it has to outlive a single
    // play call.
    webrtc::PushResampler<int16_t> resampler_;
    std::unique_ptr<Sound> sound_;
};

// Statistics of the module: this wrapper never has any.
struct AudioDeviceStats {
    double playoutDelaySeconds = 0;
};

// Two interfaces meet in one object: as an AudioDeviceModule it is driven from above, as an
// AudioTransport it is called from below with the blocks a device recorded or needs. Such block
// calls usually arrive on a module's own audio threads, so transport_ and testMode_ are atomic and
// can be read there while a control call changes them.
class AudioDeviceModuleWrapper : public webrtc::AudioDeviceModule, public webrtc::AudioTransport {
public:
    // The wrapper over the platform module, or none when the module does not
    // take the wrapper as its transport.
    static rtc::scoped_refptr<AudioDeviceModuleWrapper> create(
        AudioLayer layer, webrtc::TaskQueueFactory* taskQueueFactory, AudioLevelMonitor* levels);
    // The same over a given inner module.
    static rtc::scoped_refptr<AudioDeviceModuleWrapper> create(
        rtc::scoped_refptr<webrtc::AudioDeviceModule> inner, AudioLevelMonitor* levels);

    void AddRef() const override;
    rtc::RefCountReleaseStatus Release() const override;
    // A snapshot: while other threads hold references, the count may change right after it is
    // read.
    bool HasOneRef() const;

    // By WebRTC's convention the int32_t results are 0 on success and -1 on failure, while the
    // answer itself goes through the pointer, so a caller has to check the result before it uses
    // the answer.
    int32_t ActiveAudioLayer(AudioLayer* audioLayer) const override;
    int32_t RegisterAudioCallback(webrtc::AudioTransport* audioCallback) override;
    int32_t Init() override;
    int32_t Terminate() override;
    bool Initialized() const override;
    int16_t PlayoutDevices() override;
    int16_t RecordingDevices() override;
    // The array bounds bind nobody: C++ passes plain char pointers here, so the caller must supply
    // buffers of kAdmMaxDeviceNameSize and kAdmMaxGuidSize bytes.
    int32_t PlayoutDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                              char guid[webrtc::kAdmMaxGuidSize]) override;
    int32_t RecordingDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                                char guid[webrtc::kAdmMaxGuidSize]) override;
    int32_t SetPlayoutDevice(uint16_t index) override;
    // The argument's type picks the overload. WindowsDeviceType has negative values, so one cast
    // to uint16_t would reach the index overload instead, with -1 arriving as index 65535.
    int32_t SetPlayoutDevice(WindowsDeviceType device) override;
    int32_t SetRecordingDevice(uint16_t index) override;
    int32_t SetRecordingDevice(WindowsDeviceType device) override;
    int32_t PlayoutIsAvailable(bool* available) override;
    // WebRTC's order is Init(), the choice of device, InitPlayout(), then StartPlayout();
    // recording follows the same steps.
    int32_t InitPlayout() override;
    bool PlayoutIsInitialized() const override;
    int32_t RecordingIsAvailable(bool* available) override;
    int32_t InitRecording() override;
    bool RecordingIsInitialized() const override;
    int32_t StartPlayout() override;
    int32_t StopPlayout() override;
    bool Playing() const override;
    int32_t StartRecording() override;
    int32_t StopRecording() override;
    bool Recording() const override;
    int32_t InitSpeaker() override;
    bool SpeakerIsInitialized() const override;
    int32_t InitMicrophone() override;
    bool MicrophoneIsInitialized() const override;
    int32_t SpeakerVolumeIsAvailable(bool* available) override;
    int32_t SetSpeakerVolume(uint32_t volume) override;
    int32_t SpeakerVolume(uint32_t* volume) const override;
    int32_t MaxSpeakerVolume(uint32_t* maxVolume) const override;
    int32_t MinSpeakerVolume(uint32_t* minVolume) const override;
    int32_t MicrophoneVolumeIsAvailable(bool* available) override;
    int32_t SetMicrophoneVolume(uint32_t volume) override;
    int32_t MicrophoneVolume(uint32_t* volume) const override;
    int32_t MaxMicrophoneVolume(uint32_t* maxVolume) const override;
    int32_t MinMicrophoneVolume(uint32_t* minVolume) const override;
    int32_t SpeakerMuteIsAvailable(bool* available) override;
    int32_t SetSpeakerMute(bool enable) override;
    int32_t SpeakerMute(bool* enabled) const override;
    int32_t MicrophoneMuteIsAvailable(bool* available) override;
    int32_t SetMicrophoneMute(bool enable) override;
    int32_t MicrophoneMute(bool* enabled) const override;
    int32_t StereoPlayoutIsAvailable(bool* available) const override;
    int32_t SetStereoPlayout(bool enable) override;
    int32_t StereoPlayout(bool* enabled) const override;
    int32_t StereoRecordingIsAvailable(bool* available) const override;
    int32_t SetStereoRecording(bool enable) override;
    int32_t StereoRecording(bool* enabled) const override;
    int32_t PlayoutDelay(uint16_t* delayMS) const override;
    bool BuiltInAECIsAvailable() const override;
    bool BuiltInAGCIsAvailable() const override;
    bool BuiltInNSIsAvailable() const override;
    int32_t EnableBuiltInAEC(bool enable) override;
    int32_t EnableBuiltInAGC(bool enable) override;
    int32_t EnableBuiltInNS(bool enable) override;
    int32_t GetPlayoutUnderrunCount() const override;

    // An empty optional says that no figures exist, which a default AudioDeviceStats could not:
    // its delay of 0 s reads like a measurement.
    std::optional<AudioDeviceStats> GetStats() const { return std::nullopt; }

    void setTestMode(bool enable);
    void playTestSound(const void* data, int size, int channels, int sampleRate);
    void stopTestSound();
    // An atomic load, so it needs no lock on whatever thread asks.
    bool testMode() const { return testMode_; }

    int32_t RecordedDataIsAvailable(const void* audioSamples, size_t nSamples,
                                    size_t nBytesPerSample, size_t nChannels,
                                    uint32_t samplesPerSec, uint32_t totalDelayMS,
                                    int32_t clockDrift, uint32_t currentMicLevel, bool keyPressed,
                                    uint32_t& newMicLevel) override;
    int32_t NeedMorePlayData(size_t nSamples, size_t nBytesPerSample, size_t nChannels,
                             uint32_t samplesPerSec, void* audioSamples, size_t& nSamplesOut,
                             int64_t* elapsedTimeMs, int64_t* ntpTimeMs) override;
    void PullRenderData(int bitsPerSample, int sampleRate, size_t numberOfChannels,
                        size_t numberOfFrames, void* audioData, int64_t* elapsedTimeMs,
                        int64_t* ntpTimeMs) override;

private:
    // Private, like the destructor: outside code can neither place a wrapper on the stack nor
    // delete it, and gets one from create() as a counted reference.
    AudioDeviceModuleWrapper(rtc::scoped_refptr<webrtc::AudioDeviceModule> inner,
                             AudioLevelMonitor* levels);
    ~AudioDeviceModuleWrapper() override;

    // Mutable because AddRef() and Release() are const. The count starts at 0, so a raw pointer to
    // a fresh wrapper owns nothing until a first holder adds its reference.
    mutable std::atomic<int> refs_{0};
    // The counted reference keeps the inner module alive as long as the wrapper holds it.
    rtc::scoped_refptr<webrtc::AudioDeviceModule> inner_;
    // A raw pointer: nothing in its type keeps the monitor alive, so the monitor must outlive its
    // last use by the audio calls.
    AudioLevelMonitor* levels_;
    // The atomic covers the pointer, not the object behind it: a block call that has loaded the
    // old transport may still be using it after a new one is stored.
    std::atomic<webrtc::AudioTransport*> transport_{nullptr};
    std::atomic<bool> testMode_{false};
    std::unique_ptr<TestSoundPlayer> player_;
    bool valid_ = false;
};

}  // namespace crv::voxalin
