/*
 * Measures microphone and speaker blocks and hands the same raw blocks to the registered sinks.
 * Both entry points end in measure(), which drops unusable blocks, feeds the direction's own meter
 * and then calls the sinks under the mutex that guards their list. The level getters read the
 * meters without that mutex.
 */
#include "voxalin/src/audio_level_monitor.h"

#include <algorithm>

#include "api/audio/audio_frame.h"

namespace crv::voxalin {

void AudioLevelMonitor::onRecordedData(const void* data, size_t samplesPerChannel,
                                       size_t bytesPerFrame, size_t channels, uint32_t sampleRate)
{
    measure(microphone_, 0, data, samplesPerChannel, bytesPerFrame, channels, sampleRate);
}

void AudioLevelMonitor::onPlayoutData(const void* data, size_t samplesPerChannel,
                                      size_t bytesPerFrame, size_t channels, uint32_t sampleRate)
{
    measure(speaker_, 1, data, samplesPerChannel, bytesPerFrame, channels, sampleRate);
}

void AudioLevelMonitor::measure(webrtc::voe::AudioLevel& meter, int kind, const void* data,
                                size_t samplesPerChannel, size_t bytesPerFrame, size_t channels,
                                uint32_t sampleRate)
{
    // Also keeps the divisions below from dividing by zero. AudioFrame has a fixed capacity over
    // all channels, so 480 stereo samples count as 960 against it.
    if (!data || samplesPerChannel == 0 || channels == 0 || sampleRate == 0 ||
        samplesPerChannel * channels > webrtc::AudioFrame::kMaxDataSizeSamples)
        return;
    webrtc::AudioFrame frame;
    frame.UpdateFrame(0, static_cast<const int16_t*>(data), samplesPerChannel, int(sampleRate),
                      webrtc::AudioFrame::kUndefined, webrtc::AudioFrame::kVadUnknown, channels);
    meter.ComputeLevel(frame, double(samplesPerChannel) / sampleRate);
    // Held while the sinks run, so once removeSink() returns, no call to that sink is still in
    // progress.
    std::lock_guard lock(mutex_);
    // bytesPerFrame spans all channels: 16-bit stereo gives 4 / 2 = 2 bytes per sample.
    for (AudioDataSink* sink : sinks_)
        sink->onAudioData(kind, data, samplesPerChannel, bytesPerFrame / channels, channels,
                          sampleRate);
}

float AudioLevelMonitor::recordingLevel() const
{
    // 32767 is the largest int16_t value; a level of 16384 gives about 0.5.
    return microphone_.LevelFullRange() / 32767.0f;
}

float AudioLevelMonitor::playoutLevel() const
{
    return speaker_.LevelFullRange() / 32767.0f;
}

void AudioLevelMonitor::reset()
{
    microphone_.Reset();
    speaker_.Reset();
}

void AudioLevelMonitor::addSink(AudioDataSink* sink)
{
    std::lock_guard lock(mutex_);
    sinks_.push_back(sink);
}

void AudioLevelMonitor::removeSink(AudioDataSink* sink)
{
    std::lock_guard lock(mutex_);
    // Removes every entry of the sink; addSink() does not check for duplicates.
    std::erase(sinks_, sink);
}

}  // namespace crv::voxalin
