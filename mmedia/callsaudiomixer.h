#pragma once

#include "mmedia/buffersqueue.h"
#include "voxalin/voxalin.h"

#include <QList>

#include <array>

struct SwrContext;

namespace crv::calls {

// Mixes the PCM of the two sides of a call into one interleaved stereo
// signed 16-bit stream at 48000 Hz. Used by one recorder worker thread.
class CallsAudioMixer {
public:
    enum MixResult : qint32 { Mixed = 0, NotReady = 1, Discarded = 2, Failed = 3 };

    // 960 stereo frames of 16 bits: 20 ms at 48000 Hz.
    static constexpr quint32 kMaxChunkBytes = 3840;
    static constexpr quint32 kRingSlots = 128;
    // A lone source is passed on only while this many of its chunks wait.
    static constexpr qsizetype kLoneSourceChunks = 64;

    CallsAudioMixer();
    ~CallsAudioMixer();
    CallsAudioMixer(const CallsAudioMixer&) = delete;
    CallsAudioMixer& operator=(const CallsAudioMixer&) = delete;

    bool addAudioFrame(const voxalin::EncodedAudioData& chunk);
    // On `Mixed` the output points into the mixer until the next call.
    MixResult mixAudioFrames(voxalin::EncodedAudioData& output);
    void reset();

    bool isFailed() const { return failed_; }

private:
    struct Input {
        QList<voxalin::EncodedAudioData> frames;
        BuffersQueue ring;
        SwrContext* resampler = nullptr;
    };

    bool openResampler(Input& in, const voxalin::EncodedAudioData& chunk);

    std::array<Input, 2> inputs_;
    std::array<qint32, kMaxChunkBytes / 2> accumulator_{};
    std::array<qint16, kMaxChunkBytes / 2> mixed_{};
    std::array<quint8, kMaxChunkBytes> converted_{};
    bool failed_ = false;
};

}  // namespace crv::calls
