/*
 * Records the default microphone as 48 kHz mono and encodes it into an Opus file held in memory.
 * AudioRecorder posts start and stop to AudioRecorderWorker on a thread of its own; the worker
 * polls the capture device every 100 ms and cuts the PCM into encoder frames. AudioRecorderCore
 * owns the device, the FFmpeg objects and the output, which the muxer fills through the _write and
 * _seek callbacks. A recording that is kept must be flushed and given its trailer before release()
 * clears the output, and release() comes before each delete of the core.
 */
#include "mmedia/audiorecorder.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/platform/environment.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/mediareader.h"

#include <atomic>
#include <cstring>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace crv::mmedia {

namespace {

constexpr const char* kCategory = "mmedia:recoder";
constexpr int kIoBufferSize = 8192;
constexpr int kRate = 48000;
// 200 ms of sound at 48000 Hz, twice the polling interval; samples are lost when a poll comes
// later than that.
constexpr int kCaptureFrames = 9600;
constexpr qsizetype kMiB = 1024 * 1024;

template <typename... Args>
void logError(const Args&... args)
{
    AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal, args...);
}

// The core keeps the device as an untyped pointer; this gives it back its OpenAL type.
ALCdevice* captureOf(const AudioRecorderCore* core)
{
    return static_cast<ALCdevice*>(core->captureDevice);
}

// False once the device reports that it went away (unplugged, or its
// sound server dropped it); such a device never delivers again.
bool captureConnected(ALCdevice* device)
{
    // Without the extension a loss cannot be detected, so the device counts as connected.
    if (!alcIsExtensionPresent(device, "ALC_EXT_disconnect"))
        return true;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
    return connected != ALC_FALSE;
}

// -1 nothing known yet, 0 no microphone, 1 a microphone opened.
std::atomic<int> captureAnswer{-1};

}  // namespace

// Hands out at most what lies between the position and the end of the output. Reading and writing
// share outputPos.
int AudioRecorderCore::_read(void* opaque, uint8_t* buffer, int size)
{
    auto* core = static_cast<AudioRecorderCore*>(opaque);
    const qint32 left = qint32(core->output.size()) - core->outputPos;
    const qint32 count = qMax(0, qMin(size, left));
    if (count > 0) {
        std::memcpy(buffer, core->output.constData() + core->outputPos, size_t(count));
        core->outputPos += count;
    }
    return count;
}

int AudioRecorderCore::_write(void* opaque, uint8_t* buffer, int size)
{
    auto* core = static_cast<AudioRecorderCore*>(opaque);
    if (size <= 0)
        return 0;
    // Grows the output only when the write passes its end, so after a seek back the muxer
    // overwrites in place: with 1000 bytes and the position at 200, a write of 100 replaces bytes
    // 200 to 299 and the size stays 1000.
    if (core->output.size() < core->outputPos + size)
        core->output.resize(core->outputPos + size);
    std::memcpy(core->output.data() + core->outputPos, buffer, size_t(size));
    core->outputPos += size;
    return size;
}

int64_t AudioRecorderCore::_seek(void* opaque, int64_t offset, int whence)
{
    auto* core = static_cast<AudioRecorderCore*>(opaque);
    qint32 target = 0;
    switch (whence) {
        case SEEK_SET:
            target = qint32(offset);
            break;
        case SEEK_CUR:
            target = qint32(offset) + core->outputPos;
            break;
        case SEEK_END:
            target = qint32(offset) + qint32(core->output.size());
            break;
        // FFmpeg's size query (AVSEEK_SIZE) arrives here too and is answered as unsupported.
        default:
            return -1;
    }
    // The end itself is a valid target, since appending starts there. A refused seek leaves the
    // position as it was.
    if (target < 0 || target > core->output.size())
        return -1;
    core->outputPos = target;
    return target;
}

// On failure the parts opened so far stay in place; the caller has to call release(), which copes
// with a half-built core.
bool AudioRecorderCore::open()
{
    return openCapture() && openEncoder();
}

bool AudioRecorderCore::openCapture()
{
    const ALCchar* name = alcGetString(nullptr, ALC_CAPTURE_DEFAULT_DEVICE_SPECIFIER);
    captureDevice = alcCaptureOpenDevice(name, kRate, AL_FORMAT_MONO16, kCaptureFrames);
    if (!captureDevice) {
        logError("unable to open device:", QString::fromUtf8(name ? name : ""));
        return false;
    }
    alcCaptureStart(captureOf(this));
    // checkALError() is true when there was an error, hence the negation.
    return !checkALError("capture start failed", captureDevice);
}

// Builds the chain from the back: memory I/O, muxer, encoder, resampler, conversion buffer, and
// last the file header. The header needs the stream's parameters, which exist only once the
// encoder is open.
bool AudioRecorderCore::openEncoder()
{
    ioBuffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!ioBuffer) {
        logError("av_malloc failed");
        return false;
    }
    // From here on the buffer belongs to the context, and FFmpeg may replace it with another. That
    // is why release() frees ioContext->buffer and not ioBuffer when there is a context.
    ioContext = avio_alloc_context(ioBuffer, kIoBufferSize, 1, this, &_read, &_write, &_seek);
    if (!ioContext) {
        logError("io context alloc failed");
        return false;
    }
    const AVOutputFormat* muxer = nullptr;
    void* iterator = nullptr;
    while (const AVOutputFormat* format = av_muxer_iterate(&iterator)) {
        if (std::strcmp(format->name, "opus") == 0) {
            muxer = format;
            break;
        }
    }
    if (!muxer) {
        logError("audio recorder: unable to find opus codec");
        return false;
    }
    int res = avformat_alloc_output_context2(&formatContext, muxer, nullptr, nullptr);
    if (res < 0 || !formatContext) {
        logFFmpegError(res, "output context alloc failed");
        return false;
    }
    formatContext->pb = ioContext;
    // Tells libavformat that the I/O context belongs to the caller.
    formatContext->flags |= AVFMT_FLAG_CUSTOM_IO;
    encoder = avcodec_find_encoder(muxer->audio_codec);
    if (!encoder) {
        logError("unable to find encoder");
        return false;
    }
    stream = avformat_new_stream(formatContext, encoder);
    if (!stream) {
        logError("audio recorder: avformat_new_stream");
        return false;
    }
    stream->id = int(formatContext->nb_streams) - 1;
    codecContext = avcodec_alloc_context3(encoder);
    if (!codecContext) {
        logError("audio recorder: avcodec_alloc_context3");
        return false;
    }
    // The same format as the captured AL_FORMAT_MONO16. An encoder that does not take it makes
    // avcodec_open2() fail.
    codecContext->sample_fmt = AV_SAMPLE_FMT_S16;
    codecContext->bit_rate = 64000;
    codecContext->sample_rate = kRate;
    // One tick per sample, so the time stamps set in encodeFrame() are plain sample counts.
    codecContext->time_base = AVRational{1, kRate};
    av_channel_layout_from_mask(&codecContext->ch_layout, AV_CH_LAYOUT_MONO);
    // Has to be set before the encoder opens, because that is when it produces the header data for
    // the container.
    if (formatContext->oformat->flags & AVFMT_GLOBALHEADER)
        codecContext->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    res = avcodec_open2(codecContext, encoder, nullptr);
    if (res < 0) {
        logFFmpegError(res, "audio recorder: avcodec_open2");
        return false;
    }
    // The encoder sets frame_size when it opens. One that takes frames of variable size dictates
    // none, so 10000 samples are used.
    frameSize = (encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)
                    ? 10000
                    : codecContext->frame_size;
    // Input and output have the same rate, layout and sample format, so the resampler changes
    // nothing in the sound; it fills the buffer the encoder reads from.
    resampler = swr_alloc();
    if (!resampler) {
        logError("audio recorder: swr_alloc");
        return false;
    }
    av_opt_set_chlayout(resampler, "in_chlayout", &codecContext->ch_layout, 0);
    av_opt_set_chlayout(resampler, "out_chlayout", &codecContext->ch_layout, 0);
    av_opt_set_int(resampler, "in_sample_rate", codecContext->sample_rate, 0);
    av_opt_set_int(resampler, "out_sample_rate", codecContext->sample_rate, 0);
    av_opt_set_sample_fmt(resampler, "in_sample_fmt", AV_SAMPLE_FMT_S16, 0);
    av_opt_set_sample_fmt(resampler, "out_sample_fmt", codecContext->sample_fmt, 0);
    res = swr_init(resampler);
    if (res < 0) {
        logFFmpegError(res, "audio recorder: swr_init");
        return false;
    }
    const int channels = codecContext->ch_layout.nb_channels;
    convCapacity = frameSize;
    res = av_samples_alloc_array_and_samples(&samples, nullptr, channels, frameSize,
                                             codecContext->sample_fmt, 0);
    if (res < 0) {
        logFFmpegError(res, "audio recorder: av_samples_alloc_array_and_samples");
        return false;
    }
    bufferSize =
        av_samples_get_buffer_size(nullptr, channels, convCapacity, codecContext->sample_fmt, 0);
    // Copied after the encoder has opened, so that its header data reaches the stream as well.
    res = avcodec_parameters_from_context(stream->codecpar, codecContext);
    if (res < 0) {
        logFFmpegError(res, "audio recorder: avcodec_parameters_from_context");
        return false;
    }
    res = avformat_write_header(formatContext, nullptr);
    if (res < 0) {
        logFFmpegError(res, "audio recorder: avformat_write_header");
        return false;
    }
    return true;
}

// Works at any stage of open(), since each part is tested or its free function accepts null. It
// also discards the encoded file, so the output must have been copied before.
void AudioRecorderCore::release()
{
    if (captureDevice) {
        alcCaptureStop(captureOf(this));
        alcCaptureCloseDevice(captureOf(this));
        captureDevice = nullptr;
    }
    if (ioContext) {
        av_freep(&ioContext->buffer);
        // Reached with a buffer but no context when avio_alloc_context() failed; the buffer is
        // then still the core's own.
        avio_context_free(&ioContext);
    } else if (ioBuffer) {
        av_free(ioBuffer);
    }
    ioBuffer = nullptr;
    if (codecContext)
        avcodec_free_context(&codecContext);
    if (samples) {
        // Two allocations: the sample data, then the array of channel pointers.
        av_freep(&samples[0]);
        av_freep(&samples);
    }
    swr_free(&resampler);
    if (formatContext) {
        // The I/O context has been freed above, so the format context must not keep a pointer to
        // it.
        formatContext->pb = nullptr;
        avformat_free_context(formatContext);
        formatContext = nullptr;
    }
    // The stream went with the format context, and the encoder is a static description of FFmpeg;
    // neither is freed here.
    stream = nullptr;
    encoder = nullptr;
    totalSamples = 0;
    output.clear();
    outputPos = 0;
}

AudioRecorderWorker::AudioRecorderWorker(QThread* thread)
    : thread_(thread), timer_(new QTimer(this))
{
    timer_->setObjectName(QStringLiteral("captureTimer"));
    timer_->setInterval(100);
    // Re-armed at the end of timerShot(), so a slow pass delays the next one instead of letting
    // them pile up.
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &AudioRecorderWorker::timerShot);
    moveToThread(thread_);
    connect(thread_, &QThread::finished, this, &QObject::deleteLater);
}

// A recording still running when the thread ends is dropped without dataReady.
AudioRecorderWorker::~AudioRecorderWorker()
{
    if (core_) {
        core_->release();
        delete core_;
        core_ = nullptr;
    }
}

void AudioRecorderWorker::setState(qint32 state)
{
    state_ = state;
    emit stateChanged(state);
}

// State 0 is recording and 1 is idle. A start during a recording discards that one and begins
// afresh; when opening fails, failed() is emitted and the state stays 1.
void AudioRecorderWorker::start()
{
    if (state_ == 0)
        stop(false);
    if (state_ != 1 || core_)
        return;
    core_ = new AudioRecorderCore;
    if (!core_->open()) {
        core_->release();
        delete core_;
        core_ = nullptr;
        emit failed();
        return;
    }
    pcm_.clear();
    setState(0);
    tickCount_ = 0;
    timer_->start();
}

// Fetches the captured samples, encodes the whole frames among them and keeps the rest for the
// next pass. stop() calls it directly as well, for the samples still in the device.
void AudioRecorderWorker::timerShot()
{
    ++tickCount_;
    if (state_ != 0) {
        timer_->stop();
        return;
    }
    if (!core_ || !core_->captureDevice) {
        // With no capture device stop() skips its own call of timerShot(), so the two do not call
        // each other in a circle.
        stop(false);
        timer_->stop();
        return;
    }
    if (!captureConnected(captureOf(core_))) {
        logError("(wrk) capture device disconnected");
        // Closed first: the stop has nothing left to read from it.
        alcCaptureCloseDevice(captureOf(core_));
        core_->captureDevice = nullptr;
        fail();
        return;
    }
    ALCint n = 0;
    alcGetIntegerv(captureOf(core_), ALC_CAPTURE_SAMPLES, 1, &n);
    if (checkALError("(wrk) alcGetIntegerv(ALC_CAPTURE_SAMPLES)", core_->captureDevice)) {
        fail();
        return;
    }
    if (n > 0) {
        const qsizetype old = pcm_.size();
        // One mono 16-bit sample is two bytes, so 4800 samples add 9600.
        const qsizetype grown = old + 2 * qsizetype(n);
        // Memory is reserved in whole mebibytes: growing from 0 to 9600 bytes reserves one, and
        // the next polls need no new allocation.
        if (grown / kMiB != old / kMiB || pcm_.capacity() < grown)
            pcm_.reserve((grown / kMiB + 1) * kMiB);
        pcm_.resize(grown);
        alcCaptureSamples(captureOf(core_), pcm_.data() + old, n);
        if (checkALError("(wrk) alcCaptureSamples", core_->captureDevice)) {
            fail();
            return;
        }
        const qint32 frameBytes = core_->frameSize * core_->codecContext->ch_layout.nb_channels * 2;
        qint32 offset = 0;
        // With frames of 960 samples (1920 bytes), 10000 bytes give five frames and leave 400 for
        // the next pass. The test for a positive frame size keeps a size of 0 from looping without
        // end.
        while (frameBytes > 0 && pcm_.size() - offset >= frameBytes) {
            // A failure has ended the recording: nothing is left to touch.
            if (!encodeFrame(offset, frameBytes))
                return;
            offset += frameBytes;
        }
        pcm_.remove(0, offset);
    }
    // Every fifth pass, so about twice a second.
    if (tickCount_ % 5 == 0)
        emit progress();
    timer_->start();
}

bool AudioRecorderWorker::encodeFrame(qint32 offset, qint32 bytes)
{
    if (bytes % 2 != 0) {
        logError("(wrk) bad framesize", bytes);
        fail();
        return false;
    }
    if (!core_->encodeFrame(pcm_.constData() + offset, bytes)) {
        fail();
        return false;
    }
    return true;
}

void AudioRecorderWorker::fail()
{
    if (state_ != 0)
        return;
    // Said before the stop, so that the front object's stopped() follows it.
    emit failed();
    stop(false);
}

// Converts one frame and sends it to the encoder. `pcm` must hold frameSize samples, as that many
// are converted; `bytes` only advances the sample count.
bool AudioRecorderCore::encodeFrame(const char* pcm, qint32 bytes)
{
    AVCodecContext* ctx = codecContext;
    const int rate = ctx->sample_rate;
    const int channels = ctx->ch_layout.nb_channels;
    // Room for the new frame plus whatever the resampler still holds. As the rates are equal, 960
    // samples with nothing held back give 960.
    const int out =
        int(av_rescale_rnd(swr_get_delay(resampler, rate) + frameSize, rate, rate, AV_ROUND_UP));
    convertedSamples = out;
    // The buffer only grows, so in the usual case the same one serves each frame.
    if (out > convCapacity) {
        convCapacity = out;
        av_freep(&samples[0]);
        const int res = av_samples_alloc(samples, nullptr, channels, out, ctx->sample_fmt, 1);
        if (res < 0) {
            logFFmpegError(res, "(wrk) av_samples_alloc");
            return false;
        }
        bufferSize =
            av_samples_get_buffer_size(nullptr, channels, convCapacity, ctx->sample_fmt, 0);
    }
    const auto* input = reinterpret_cast<const uint8_t*>(pcm);
    const int converted = swr_convert(resampler, samples, out, &input, frameSize);
    if (converted < 0) {
        logFFmpegError(converted, "(wrk) swr_convert");
        return false;
    }
    AVFrame* frame = av_frame_alloc();
    frame->nb_samples = frameSize;
    frame->format = ctx->sample_fmt;
    frame->sample_rate = rate;
    av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
    // The frame points into `samples` without owning it: av_frame_free() leaves the buffer alone,
    // and the encoder copies data that is not reference-counted, so the next call may overwrite
    // it.
    avcodec_fill_audio_frame(frame, channels, ctx->sample_fmt, samples[0], bufferSize, 0);
    // Stamped with the samples encoded so far: the encoder's time base is
    // one sample, and the muxer's granule positions follow from it.
    frame->pts = totalSamples;
    const bool ok = writeFrame(frame);
    av_frame_free(&frame);
    if (!ok)
        return false;
    totalSamples += bytes / 2;
    return true;
}

// Moves all finished packets from the encoder to the muxer. Gives their number, possibly 0, when
// the encoder wants more input, AVERROR_EOF once a flushed encoder is empty, and another negative
// value on failure.
int AudioRecorderCore::drainPackets()
{
    AVPacket* packet = av_packet_alloc();
    int written = 0;
    int result = 0;
    while (true) {
        const int res = avcodec_receive_packet(codecContext, packet);
        if (res == AVERROR(EAGAIN)) {
            result = written;
            break;
        }
        if (res == AVERROR_EOF) {
            result = AVERROR_EOF;
            break;
        }
        if (res < 0) {
            logFFmpegError(res, "(wrk) avcodec_receive_packet");
            result = res;
            break;
        }
        // The muxer may choose its own time base for the stream when the header is written, so
        // sample counts have to be converted to it.
        av_packet_rescale_ts(packet, codecContext->time_base, stream->time_base);
        packet->stream_index = stream->index;
        const int w = av_interleaved_write_frame(formatContext, packet);
        av_packet_unref(packet);
        if (w < 0) {
            logFFmpegError(w, "(wrk) av_interleaved_write_frame");
            result = -1;
            break;
        }
        ++written;
    }
    av_packet_free(&packet);
    return result;
}

// Sends one frame, or with null tells the encoder that no more will come. Packets are fetched only
// when the encoder refuses input or at the flush, so the output lags behind the frames sent.
bool AudioRecorderCore::writeFrame(AVFrame* frame)
{
    if (!codecContext)
        return false;
    int res = avcodec_send_frame(codecContext, frame);
    if (res == AVERROR(EAGAIN)) {
        const int drained = drainPackets();
        if (drained == AVERROR_EOF && frame) {
            logError("writeFrame: AVERROR_EOF");
            return false;
        }
        // An encoder that takes no input and has no packet either cannot make progress; another
        // attempt would change nothing.
        if (drained == 0) {
            logError("writeFrame: no packets");
            return false;
        }
        res = avcodec_send_frame(codecContext, frame);
    }
    if (res < 0) {
        logFFmpegError(res, "(wrk) avcodec_send_frame");
        return false;
    }
    if (frame)
        return true;
    // After the flush the encoder must run dry; any other result means that the end of the sound
    // is missing.
    if (drainPackets() != AVERROR_EOF) {
        logError("writeFrame: not EOF");
        return false;
    }
    return true;
}

// Ends the recording and, with `needData`, completes the file and hands it over. Data goes out
// before the change of state, so the front object passes on dataReady before stopped().
void AudioRecorderWorker::stop(bool needData)
{
    if (state_ != 0)
        return;
    timer_->stop();
    if (core_ && core_->captureDevice) {
        alcCaptureStop(captureOf(core_));
        // Stopping the capture keeps the samples already captured; this pass collects and encodes
        // them.
        timerShot();
        // A failure in there already ended the recording.
        if (state_ != 0)
            return;
        // The pass above has armed the timer again.
        timer_->stop();
    }
    if (needData && core_) {
        core_->writeFrame(nullptr);
        // Comes after the flush, as the trailer closes the file and no packet may follow it.
        av_write_trailer(core_->formatContext);
        // 48 samples make a millisecond: 144000 samples are 3000 ms. A recording without a single
        // encoded frame yields no data.
        if (core_->totalSamples != 0)
            emit dataReady(QByteArray(core_->output), ttime_ms(core_->totalSamples / 48));
    }
    if (core_) {
        core_->release();
        delete core_;
        core_ = nullptr;
    }
    pcm_.clear();
    setState(1);
}

AudioRecorder::AudioRecorder()
{
    thread_.setObjectName(QStringLiteral("audioRecorder"));
}

// The end of the thread also deletes the worker, whose destructor closes a device still open;
// wait() holds this object until that has happened.
AudioRecorder::~AudioRecorder()
{
    if (thread_.isRunning()) {
        thread_.quit();
        thread_.wait();
    }
}

// Called for the first recording only, so no thread runs before one is wanted. All connections are
// queued, because the two objects live on different threads.
void AudioRecorder::createWorker()
{
    worker_ = new AudioRecorderWorker(&thread_);
    connect(this, &AudioRecorder::startWorkerAsync, worker_, &AudioRecorderWorker::start,
            Qt::QueuedConnection);
    connect(this, &AudioRecorder::stopWorkerAsync, worker_, &AudioRecorderWorker::stop,
            Qt::QueuedConnection);
    connect(worker_, &AudioRecorderWorker::dataReady, this, &AudioRecorder::dataReady,
            Qt::QueuedConnection);
    connect(worker_, &AudioRecorderWorker::stateChanged, this, &AudioRecorder::onWorkerStateChanged,
            Qt::QueuedConnection);
    connect(worker_, &AudioRecorderWorker::progress, this, &AudioRecorder::progress,
            Qt::QueuedConnection);
    connect(worker_, &AudioRecorderWorker::failed, this, &AudioRecorder::failed,
            Qt::QueuedConnection);
    thread_.start(QThread::InheritPriority);
}

void AudioRecorder::startRecording()
{
    if (!worker_)
        createWorker();
    emit startWorkerAsync();
}

// Returns before the recording has ended; stopped() tells when it has. Without a worker nobody
// receives the signal and nothing happens.
void AudioRecorder::stopRecording(bool needData)
{
    emit stopWorkerAsync(needData);
}

void AudioRecorder::stopIfRecording()
{
    if (recording_)
        emit stopWorkerAsync(false);
}

// Runs on this object's thread when the worker's report arrives; recording_ and the duration count
// from that moment, not from startRecording().
void AudioRecorder::onWorkerStateChanged(tint32 state)
{
    if (state == 0) {
        recording_ = true;
        startMs_ = platform::clock()->elapsedMs();
        emit recording();
    } else {
        recording_ = false;
        emit stopped();
    }
}

qint64 AudioRecorder::recordingDurationMs() const
{
    return recording_ ? platform::clock()->elapsedMs() - startMs_ : 0;
}

// Finds out by opening the default microphone for a moment, and keeps the answer for the rest of
// the process.
bool AudioRecorder::isCaptureAvailable()
{
    const int cached = captureAnswer.load();
    if (cached >= 0)
        return cached == 1;
    const ALCchar* name = alcGetString(nullptr, ALC_CAPTURE_DEFAULT_DEVICE_SPECIFIER);
    // Without a default device nothing is remembered, so a later call looks again.
    if (!name || !*name)
        return false;
    ALCdevice* device = alcCaptureOpenDevice(name, kRate, AL_FORMAT_MONO16, 12000);
    if (device)
        alcCaptureCloseDevice(device);
    captureAnswer.store(device ? 1 : 0);
    return device != nullptr;
}

}  // namespace crv::mmedia
