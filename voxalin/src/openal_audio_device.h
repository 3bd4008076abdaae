// The platform audio device module: playback and capture over OpenAL Soft.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "modules/audio_device/include/audio_device.h"

struct ALCdevice_struct;
struct ALCcontext_struct;

namespace crv::voxalin {

// Playout is stereo 16-bit at 48 kHz, capture mono 16-bit at 48 kHz, both in
// 10 ms blocks, each direction on its own thread. Device lists are read
// afresh on every count query, so added and removed devices show at once.
// A direction on a chosen device stops when that device goes; one on the
// default device (none chosen, or the first listed one, which is the default
// when chosen) goes on on whatever device is the default then.
class OpenAlAudioDevice : public webrtc::AudioDeviceModule {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kBlockFrames = kSampleRate / 100;
    static constexpr int kPlayoutBuffers = 10;
    static constexpr int kCaptureBufferFrames = kSampleRate;  // 1 s

    static rtc::scoped_refptr<OpenAlAudioDevice> create();

    int32_t ActiveAudioLayer(AudioLayer* audioLayer) const override;
    int32_t RegisterAudioCallback(webrtc::AudioTransport* audioCallback) override;

    int32_t Init() override;
    int32_t Terminate() override;
    bool Initialized() const override;

    int16_t PlayoutDevices() override;
    int16_t RecordingDevices() override;
    int32_t PlayoutDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                              char guid[webrtc::kAdmMaxGuidSize]) override;
    int32_t RecordingDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                                char guid[webrtc::kAdmMaxGuidSize]) override;

    int32_t SetPlayoutDevice(uint16_t index) override;
    int32_t SetPlayoutDevice(WindowsDeviceType device) override;
    int32_t SetRecordingDevice(uint16_t index) override;
    int32_t SetRecordingDevice(WindowsDeviceType device) override;

    int32_t PlayoutIsAvailable(bool* available) override;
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

    // The device names OpenAL Soft offers now, in its order.
    static std::vector<std::string> playoutDeviceNames();
    static std::vector<std::string> recordingDeviceNames();

protected:
    OpenAlAudioDevice();
    ~OpenAlAudioDevice() override;

private:
    void playoutLoop(ALCdevice_struct* device, ALCcontext_struct* context, bool followDefault);
    bool playOn(ALCdevice_struct* device, ALCcontext_struct* context);
    void recordingLoop(ALCdevice_struct* device, bool followDefault);
    bool recordFrom(ALCdevice_struct* device);
    void stopPlayoutLocked();
    void stopRecordingLocked();
    webrtc::AudioTransport* transport();

    mutable std::mutex mutex_;  // state below, not held by the audio threads
    bool initialized_ = false;
    bool speakerInitialized_ = false;
    bool microphoneInitialized_ = false;
    bool playoutSelected_ = false;  // else the default device
    bool recordingSelected_ = false;
    bool playoutFollows_ = true;  // goes on on the default device when lost
    bool recordingFollows_ = true;
    std::string playoutName_;
    std::string recordingName_;
    // Also replaced by a direction's thread when it moves to the new default.
    std::atomic<ALCdevice_struct*> playoutDevice_{nullptr};
    std::atomic<ALCcontext_struct*> playoutContext_{nullptr};
    std::atomic<ALCdevice_struct*> recordingDevice_{nullptr};
    std::thread playoutThread_;
    std::thread recordingThread_;

    std::mutex transportMutex_;
    webrtc::AudioTransport* transport_ = nullptr;

    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::atomic<bool> stopPlayout_{false};
    std::atomic<bool> stopRecording_{false};
    std::atomic<bool> playing_{false};
    std::atomic<bool> recording_{false};
    std::atomic<int> queuedBuffers_{0};
};

}  // namespace crv::voxalin
