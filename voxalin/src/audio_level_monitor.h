// Microphone and speaker levels, and the raw audio blocks for the sinks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "audio/audio_level.h"

namespace crv::voxalin {

// Receives raw blocks; kind 0 is the microphone, 1 the speaker.
class AudioDataSink {
public:
    virtual ~AudioDataSink() = default;
    // Runs on the thread that delivered the audio, with the monitor's mutex held: it should return
    // quickly and must not call addSink() or removeSink(), which would lock that mutex again. A
    // block of 480 samples per channel, 2 bytes each, in stereo holds 1920 bytes.
    virtual void onAudioData(int kind, const void* data, size_t samplesPerChannel,
                             size_t bytesPerSample, size_t channels, uint32_t sampleRate) = 0;
};

class AudioLevelMonitor {
public:
    virtual ~AudioLevelMonitor() = default;
    virtual void onRecordedData(const void* data, size_t samplesPerChannel, size_t bytesPerFrame,
                                size_t channels, uint32_t sampleRate);
    virtual void onPlayoutData(const void* data, size_t samplesPerChannel, size_t bytesPerFrame,
                               size_t channels, uint32_t sampleRate);

    // 0 silence .. 1 full scale.
    float recordingLevel() const;
    float playoutLevel() const;
    void reset();

    void addSink(AudioDataSink* sink);
    void removeSink(AudioDataSink* sink);

private:
    void measure(webrtc::voe::AudioLevel& meter, int kind, const void* data,
                 size_t samplesPerChannel, size_t bytesPerFrame, size_t channels,
                 uint32_t sampleRate);

    webrtc::voe::AudioLevel microphone_;
    webrtc::voe::AudioLevel speaker_;
    // Guards sinks_ alone; the meters do their own locking.
    std::mutex mutex_;
    // Not owned: a sink has to be removed before it is destroyed, or the next block calls a dead
    // object.
    std::vector<AudioDataSink*> sinks_;
};

}  // namespace crv::voxalin
