#include "mmedia/callsaudiomixer.h"

#include "app/core/applog.h"
#include "mmedia/mediareader.h"

#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace crv::calls {

namespace {

constexpr const char* kCategory = "calls:audiomixer";
constexpr int kRate = 48000;
constexpr int kOutChannels = 2;
constexpr int kOutFrameBytes = 4;

}  // namespace

void MixerAudioState::setUp()
{
    for (Input& in : inputs) {
        in.frames.clear();
        swr_free(&in.resampler);
        in.ring.init(kRingSlots, kSlotBytes);
    }
}

void MixerAudioState::reset()
{
    for (Input& in : inputs) {
        in.frames.clear();
        if (!in.ring.isEmpty())
            in.ring.clear();
        swr_free(&in.resampler);
    }
}

void MixerAudioState::tearDown()
{
    reset();
    for (Input& in : inputs) {
        in.ring.clear();
        in.frames.squeeze();
    }
}

CallsAudioMixer::CallsAudioMixer()
{
    state_.setUp();
}

CallsAudioMixer::~CallsAudioMixer()
{
    state_.tearDown();
}

bool CallsAudioMixer::openResampler(Input& in, const voxalin::EncodedAudioData& chunk)
{
    in.resampler = swr_alloc();
    if (!in.resampler) {
        AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal,
                                 "call recorder: swr_alloc failed");
        failed_ = true;
        return false;
    }
    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, int(chunk.channels));
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, kOutChannels);
    av_opt_set_chlayout(in.resampler, "in_chlayout", &inLayout, 0);
    av_opt_set_int(in.resampler, "in_sample_rate", chunk.sampleRate, 0);
    av_opt_set_sample_fmt(in.resampler, "in_sample_fmt", AV_SAMPLE_FMT_S16, 0);
    av_opt_set_chlayout(in.resampler, "out_chlayout", &outLayout, 0);
    av_opt_set_int(in.resampler, "out_sample_rate", kRate, 0);
    av_opt_set_sample_fmt(in.resampler, "out_sample_fmt", AV_SAMPLE_FMT_S16, 0);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    const int res = swr_init(in.resampler);
    if (res < 0) {
        mmedia::logFFmpegError(res, "call recorder: swr_init failed");
        failed_ = true;
        return false;
    }
    return true;
}

bool CallsAudioMixer::addAudioFrame(const voxalin::EncodedAudioData& chunk)
{
    if (failed_)
        return false;
    // Only the two inputs exist.
    if (chunk.direction != 0 && chunk.direction != 1)
        return false;
    Input& in = state_.inputs[size_t(chunk.direction)];
    const void* bytes = chunk.data;
    quint64 length = chunk.size;
    quint64 frames = chunk.samplesPerChannel;
    if (chunk.sampleRate != kRate || chunk.channels != quint64(kOutChannels)) {
        if (!in.resampler && !openResampler(in, chunk))
            return false;
        const qint64 wanted =
            av_rescale_rnd(swr_get_delay(in.resampler, kRate) + qint64(chunk.samplesPerChannel),
                           kRate, chunk.sampleRate, AV_ROUND_UP);
        // More than the output buffer holds is refused, never overrun.
        if (wanted > qint64(kMaxChunkBytes / kOutFrameBytes)) {
            AppLog::instance()->msgv(
                kCategory, AppLog::Error, true, LogNormal,
                "CallsAudioMixer::addAudioFrame() audio data enqueue is failed");
            return false;
        }
        uint8_t* out = converted_.data();
        const auto* input = static_cast<const uint8_t*>(chunk.data);
        const int res =
            swr_convert(in.resampler, &out, int(wanted), &input, int(chunk.samplesPerChannel));
        if (res < 0) {
            mmedia::logFFmpegError(res, "call recorder: swr_convert");
            failed_ = true;
            return false;
        }
        bytes = converted_.data();
        frames = quint64(res);
        length = frames * kOutFrameBytes;
    }
    // A ring freed by `reset` while it held chunks is set up again here.
    in.ring.init(kRingSlots, kMaxChunkBytes);
    if (BuffersQueue::Slot* slot = in.ring.push(bytes, length)) {
        voxalin::EncodedAudioData queued;
        queued.direction = chunk.direction;
        queued.data = slot->data.get();
        queued.size = length;
        queued.samplesPerChannel = frames;
        queued.bytesPerSample = 2;
        queued.channels = kOutChannels;
        queued.sampleRate = kRate;
        in.frames.append(queued);
        return true;
    }
    if (in.ring.isFull()) {
        AppLog::instance()->msgv(kCategory, AppLog::Warn, true, LogExtended,
                                 "CallsAudioMixer::addAudioFrame() audio buffers queue is full");
    } else {
        AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal,
                                 "CallsAudioMixer::addAudioFrame() audio data enqueue is failed");
    }
    return false;
}

CallsAudioMixer::MixResult CallsAudioMixer::mixAudioFrames(voxalin::EncodedAudioData& output)
{
    if (failed_)
        return Failed;
    QList<voxalin::EncodedAudioData>& a = state_.inputs[0].frames;
    QList<voxalin::EncodedAudioData>& b = state_.inputs[1].frames;
    if ((a.isEmpty() && b.size() < kLoneSourceChunks) ||
        (b.isEmpty() && a.size() < kLoneSourceChunks))
        return NotReady;
    if (!a.isEmpty() && !b.isEmpty() && a.first().size != b.first().size) {
        AppLog::instance()->msgv(kCategory, AppLog::Warn, true, LogNormal,
                                 "CallsAudioMixer: different frame sizes, discarding them");
        a.removeFirst();
        b.removeFirst();
        state_.inputs[0].ring.pop();
        state_.inputs[1].ring.pop();
        return Discarded;
    }
    const bool both = !a.isEmpty() && !b.isEmpty();
    const voxalin::EncodedAudioData first = a.isEmpty() ? b.takeFirst() : a.takeFirst();
    const quint64 frames = first.samplesPerChannel;
    const quint64 channels = first.channels;
    const quint64 samples = frames * channels;
    if (both) {
        const voxalin::EncodedAudioData second = b.takeFirst();
        const auto* x = static_cast<const qint16*>(first.data);
        const auto* y = static_cast<const qint16*>(second.data);
        for (quint64 i = 0; i < samples; ++i) {
            accumulator_[i] = qint32(x[i]) + qint32(y[i]);
            // An arithmetic shift halves toward minus infinity.
            mixed_[i] = qint16(accumulator_[i] >> 1);
        }
    } else {
        std::memcpy(mixed_.data(), first.data, size_t(samples * 2));
    }
    for (Input& in : state_.inputs) {
        if (!in.ring.isEmpty())
            in.ring.pop();
    }
    output = voxalin::EncodedAudioData();
    output.direction = 0;
    output.data = mixed_.data();
    output.size = frames * kOutFrameBytes;
    output.samplesPerChannel = frames;
    output.bytesPerSample = 2;
    output.channels = kOutChannels;
    output.sampleRate = kRate;
    return Mixed;
}

void CallsAudioMixer::reset()
{
    state_.reset();
    failed_ = false;
}

}  // namespace crv::calls
