// Helpers of the audio tests: a recording audio transport and sound makers.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "modules/audio_device/include/audio_device.h"

namespace voxtest {

using Clock = std::chrono::steady_clock;

// Keeps what was recorded and plays a sine tone on every channel.
class RecordingTransport : public webrtc::AudioTransport {
public:
    explicit RecordingTransport(double frequency = 1000, double amplitude = 0.25)
        : frequency_(frequency), amplitude_(amplitude)
    {
    }

    int32_t RecordedDataIsAvailable(const void* audioSamples, size_t nSamples, size_t,
                                    size_t nChannels, uint32_t samplesPerSec, uint32_t, int32_t,
                                    uint32_t, bool, uint32_t&) override
    {
        std::lock_guard lock(mutex_);
        const auto* p = static_cast<const int16_t*>(audioSamples);
        recorded_.insert(recorded_.end(), p, p + nSamples * nChannels);
        recordChannels_ = nChannels;
        recordRate_ = samplesPerSec;
        ++recordCalls_;
        return 0;
    }

    int32_t NeedMorePlayData(size_t nSamples, size_t, size_t nChannels, uint32_t samplesPerSec,
                             void* audioSamples, size_t& nSamplesOut, int64_t*, int64_t*) override
    {
        std::lock_guard lock(mutex_);
        auto* out = static_cast<int16_t*>(audioSamples);
        for (size_t i = 0; i < nSamples; ++i) {
            const double v = amplitude_ * 32767.0 *
                             std::sin(2.0 * M_PI * frequency_ * double(phase_++) / samplesPerSec);
            for (size_t c = 0; c < nChannels; ++c)
                out[i * nChannels + c] = int16_t(std::lround(v));
        }
        nSamplesOut = nSamples * nChannels;
        ++playCalls_;
        return 0;
    }

    void PullRenderData(int, int, size_t, size_t, void*, int64_t*, int64_t*) override {}

    std::vector<int16_t> recorded()
    {
        std::lock_guard lock(mutex_);
        return recorded_;
    }
    size_t recordedSamples()
    {
        std::lock_guard lock(mutex_);
        return recorded_.size();
    }
    size_t recordChannels()
    {
        std::lock_guard lock(mutex_);
        return recordChannels_;
    }
    uint32_t recordRate()
    {
        std::lock_guard lock(mutex_);
        return recordRate_;
    }
    int playCalls()
    {
        std::lock_guard lock(mutex_);
        return playCalls_;
    }
    int recordCalls()
    {
        std::lock_guard lock(mutex_);
        return recordCalls_;
    }

private:
    std::mutex mutex_;
    double frequency_;
    double amplitude_;
    uint64_t phase_ = 0;
    std::vector<int16_t> recorded_;
    size_t recordChannels_ = 0;
    uint32_t recordRate_ = 0;
    int playCalls_ = 0;
    int recordCalls_ = 0;
};

// Interleaved stereo 16-bit sine of `frames` frames.
inline std::vector<int16_t> stereoTone(int frames, double frequency, int rate, double amplitude)
{
    std::vector<int16_t> samples(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const auto v =
            int16_t(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * i / rate)));
        samples[size_t(i) * 2] = v;
        samples[size_t(i) * 2 + 1] = v;
    }
    return samples;
}

// Runs of frames (of 10 ms windows) whose peak exceeds `threshold`: the
// number of loud 10 ms windows, and the index of the first and last.
struct LoudSpan {
    int windows = 0;
    int first = -1;
    int last = -1;
};

inline LoudSpan loudWindows(const std::vector<int16_t>& samples, int channels, int rate,
                            int threshold)
{
    LoudSpan span;
    const size_t window = size_t(rate / 100) * size_t(channels);
    for (size_t w = 0; (w + 1) * window <= samples.size(); ++w) {
        int peak = 0;
        for (size_t i = w * window; i < (w + 1) * window; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        if (peak > threshold) {
            ++span.windows;
            if (span.first < 0)
                span.first = int(w);
            span.last = int(w);
        }
    }
    return span;
}

}  // namespace voxtest
