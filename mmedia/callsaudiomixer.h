#pragma once

#include "mmedia/buffersqueue.h"
#include "voxalin/voxalin.h"

#include <QList>

#include <array>

struct SwrContext;

namespace crv::calls {

// The mixer's two inputs: the chunks waiting in each, the ring holding their
// bytes and the resampler bringing them to the mixed format.
struct MixerAudioState {
    static constexpr quint32 kRingSlots = 128;
    static constexpr quint32 kSlotBytes = 3840;

    struct Input {
        QList<voxalin::EncodedAudioData> frames;
        BuffersQueue ring;
        SwrContext* resampler = nullptr;
    };

    ~MixerAudioState() { tearDown(); }

    // Empty lists, no resamplers, both rings allocated.
    void setUp();
    // Drops every waiting chunk and frees the resamplers. A ring still holding
    // chunks is freed and must be set up again before its next use; an empty
    // ring stays as it is.
    void reset();
    void tearDown();

    std::array<Input, 2> inputs;
};

// Mixes the PCM of the two sides of a call into one interleaved stereo
// signed 16-bit stream at 48000 Hz. Used by one recorder worker thread.
class CallsAudioMixer {
public:
    enum MixResult : qint32 { Mixed = 0, NotReady = 1, Discarded = 2, Failed = 3 };

    // 960 stereo frames of 16 bits: 20 ms at 48000 Hz.
    static constexpr quint32 kMaxChunkBytes = MixerAudioState::kSlotBytes;
    static constexpr quint32 kRingSlots = MixerAudioState::kRingSlots;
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
    const MixerAudioState& state() const { return state_; }

private:
    using Input = MixerAudioState::Input;

    bool openResampler(Input& in, const voxalin::EncodedAudioData& chunk);

    MixerAudioState state_;
    std::array<qint32, kMaxChunkBytes / 2> accumulator_{};
    std::array<qint16, kMaxChunkBytes / 2> mixed_{};
    std::array<quint8, kMaxChunkBytes> converted_{};
    bool failed_ = false;
};

}  // namespace crv::calls
