/*
 * Decodes audio and video with FFmpeg from a byte array or a QIODevice, giving interleaved PCM and
 * 32-bit images. open() must come first: it puts the input behind custom I/O callbacks, picks one
 * video and one audio stream, opens their decoders and sets up a resampler if the sound can't be
 * played as it is. Both streams share one demuxer, so readAudio() puts the video packets it meets
 * into a queue, from which readVideoFrame() can take them. The seeks empty the decoders, and the
 * video seek also empties that queue. One mutex guards the queue and another the video decoder;
 * where both are held, the decoder's is taken first. A failed open() cleans up through close(),
 * which leaves the reader ready for another open().
 */
#include "mmedia/ffmpegmediareader.h"
#include "mmedia/ffmpegmediareader_p.h"

#include "app/core/applog.h"
#include "mmedia/audioplaydevice.h"

#include <QIODevice>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace crv::mmedia {

namespace {

constexpr const char* kCategory = "mmedia";
constexpr int kIoBufferSize = 8192;
// Both animation limits are inclusive: 10 MiB (10 * 1024 * 1024 bytes) and 30 seconds.
constexpr qint64 kAnimationMaxBytes = 10485760;
constexpr qint64 kAnimationMaxMs = 30000;
// Input samples per channel that the first conversion buffer has room for; appendAudioFrame()
// grows the buffer when a frame needs more.
constexpr int kConvFrames = 2048;
// OpenAL's value for interleaved 16-bit stereo, the format the resampler is set to produce.
constexpr qint32 kAlFormatStereo16 = 0x1103;

void logError(const char* text)
{
    AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal, text);
}

}  // namespace

// Returns a zeroed, hence fully transparent, image whose first pixel and line length are both
// multiples of 16 bytes, or a null image when memory runs out.
QImage allocateAlignedImage(int width, int height)
{
    // The width is rounded up to four pixels of 4 bytes each: 5 pixels become 8, so a line takes
    // 32 bytes.
    const int bytesPerLine = 4 * ((width + 3) / 4 * 4);
    // The scaler writes whole blocks of pixels and may run past the end of
    // the last line: room for 64 more pixels, besides the alignment.
    const size_t total = size_t(bytesPerLine) * size_t(height) + 16 + 4 * 64;
    auto* raw = static_cast<uchar*>(std::calloc(total, 1));
    if (!raw)
        return QImage();
    // Moves up to the next multiple of 16, at most 15 bytes on: an address ending in 0x8 goes to
    // the next one ending in 0x0. The extra 16 bytes in the total pay for this shift.
    const quintptr aligned = (quintptr(raw) + 15) & ~quintptr(15);
    // QImage doesn't copy the pixels; it calls the cleanup function when the last image sharing
    // them goes. That must free the pointer calloc gave, not the aligned one.
    return QImage(
        reinterpret_cast<uchar*>(aligned), width, height, bytesPerLine,
        QImage::Format_ARGB32_Premultiplied, [](void* p) { std::free(p); }, raw);
}

bool isImageAligned(const QImage& image)
{
    return quintptr(image.constBits()) % 16 == 0 && image.bytesPerLine() % 16 == 0;
}

// Code 0 means there is no FFmpeg error to describe, and then the text is logged alone. Other
// codes are logged in hexadecimal with FFmpeg's own description.
void logFFmpegError(qint32 code, const char* text)
{
    if (code == 0) {
        AppLog::instance()->msgv("calls:audiomixer", AppLog::Error, true, LogNormal, text);
        return;
    }
    char description[64] = {0};
    av_strerror(code, description, sizeof(description));
    const QString line = QStringLiteral("%0 (AV errno: 0x%1) %2")
                             .arg(QString::fromUtf8(text), QString::number(code, 16),
                                  QString::fromUtf8(description));
    AppLog::instance()->msgv("calls:audiomixer", AppLog::Error, true, LogNormal, line);
}

// Returns false so that callers can log, clean up and leave in one statement. It may run at any
// stage of open(), since close() checks what exists; after it, members such as formatContext are
// gone.
bool FFmpegMediaReader::Impl::fail(const char* text)
{
    logError(text);
    close();
    return false;
}

bool FFmpegMediaReader::Impl::failCode(int code, const char* text)
{
    logFFmpegError(code, text);
    close();
    return false;
}

// Copies what is left, up to the size asked for. With 10000 bytes of data and 8192 already read, a
// request for 8192 gives 1808, and the next one reports the end.
int FFmpegMediaReader::Impl::_readData(void* opaque, uint8_t* buf, int size)
{
    auto* d = static_cast<Impl*>(opaque);
    const qint64 count = qMin<qint64>(size, d->data.size() - d->dataPos);
    if (count <= 0)
        return AVERROR_EOF;
    std::memcpy(buf, d->data.constData() + d->dataPos, size_t(count));
    d->dataPos += count;
    return int(count);
}

// Keeps dataPos between 0 and the data size, both included, which is what _readData() relies on. A
// refused seek leaves the position as it was.
int64_t FFmpegMediaReader::Impl::_seekData(void* opaque, int64_t offset, int whence)
{
    auto* d = static_cast<Impl*>(opaque);
    qint64 target = 0;
    switch (whence) {
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = d->dataPos + offset;
            break;
        case SEEK_END:
            target = d->data.size() + offset;
            break;
        // FFmpeg is asking for the total size here, not for a move, so the position stays.
        case AVSEEK_SIZE:
            return d->data.size();
        default:
            return -1;
    }
    if (target < 0 || target > d->data.size())
        return -1;
    d->dataPos = target;
    return target;
}

int FFmpegMediaReader::Impl::_readDevice(void* opaque, uint8_t* buf, int size)
{
    auto* d = static_cast<Impl*>(opaque);
    const qint64 count = d->device->read(reinterpret_cast<char*>(buf), size);
    if (count < 0) {
        AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal,
                                 "FFmpegPlayerCore::Impl::_read() return -1 (buf_size =", size,
                                 ")");
        return -1;
    }
    // FFmpeg 5 wants the end of input as an error code, not as 0 bytes.
    return count == 0 ? AVERROR_EOF : int(count);
}

// Offsets are turned into absolute device positions. The size query is answered with the value
// open() stored and doesn't touch the device.
int64_t FFmpegMediaReader::Impl::_seekDevice(void* opaque, int64_t offset, int whence)
{
    auto* d = static_cast<Impl*>(opaque);
    bool ok = false;
    switch (whence) {
        case SEEK_SET:
            ok = d->device->seek(offset);
            break;
        case SEEK_CUR:
            ok = d->device->seek(d->device->pos() + offset);
            break;
        case SEEK_END:
            ok = d->device->seek(d->device->size() + offset);
            break;
        case AVSEEK_SIZE:
            return d->deviceSize;
        default:
            break;
    }
    if (!ok || d->device->pos() == -1) {
        AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal,
                                 "FFmpegPlayerCore::Impl::_seek() return -1 (offset =",
                                 qint64(offset), ", whence =", whence, ")");
        return -1;
    }
    return d->device->pos();
}

// Fills the caller's context and frame pointers as it goes. These are members of the reader, so
// close() frees whatever exists when a later step fails, and the caller only has to return false.
// A null codec is looked up by the stream's codec id.
bool FFmpegMediaReader::Impl::openDecoder(int streamIndex, const AVCodec* codec,
                                          AVCodecContext** context, AVFrame** frame,
                                          const char* allocText)
{
    *context = avcodec_alloc_context3(nullptr);
    if (!*context)
        return fail(allocText);
    int res =
        avcodec_parameters_to_context(*context, formatContext->streams[streamIndex]->codecpar);
    if (res < 0)
        return failCode(res, "FFmpeg: avcodec_parameters_to_context");
    if (!codec)
        codec = avcodec_find_decoder((*context)->codec_id);
    if (!codec)
        return failCode(0, "FFmpeg: avcodec_find_decoder");
    res = avcodec_open2(*context, codec, nullptr);
    if (res < 0)
        return failCode(res, "FFmpeg: avcodec_open2");
    *frame = av_frame_alloc();
    if (!*frame)
        return fail("FFmpeg: av_frame_alloc");
    return true;
}

// Each step needs the one before it: I/O buffer, I/O context, format context, streams, decoders,
// then the lengths. `opened` is set last, so the other methods refuse to work on a half-opened
// reader.
bool FFmpegMediaReader::Impl::open()
{
    if (opened)
        return true;
    if (data.isEmpty() && !device)
        return fail("FFmpeg: both data and device are null");
    // A device that is already open is rewound, which also covers opening again after close(), as
    // that doesn't close the device. The size is taken at the start position, so that
    // bytesAvailable() covers the whole input.
    if (device) {
        if (device->isOpen())
            device->reset();
        else if (!device->open(QIODevice::ReadOnly))
            return fail("FFmpeg: unable to open device");
        deviceSize = device->bytesAvailable();
    }
    dataPos = 0;
    ioBuffer = static_cast<uchar*>(av_malloc(kIoBufferSize));
    if (!ioBuffer)
        return fail("FFmpeg: av_malloc");
    // The byte array wins when there is also a device. Read and seek callbacks must be chosen by
    // the same test, since each pair keeps its own position.
    const bool fromData = !data.isEmpty();
    ioContext =
        avio_alloc_context(ioBuffer, kIoBufferSize, 0, this, fromData ? &_readData : &_readDevice,
                           nullptr, fromData ? &_seekData : &_seekDevice);
    if (!ioContext)
        return fail("FFmpeg: avio_alloc_context");
    formatContext = avformat_alloc_context();
    if (!formatContext)
        return fail("FFmpeg: avformat_alloc_context");
    // The I/O context has to be in place before avformat_open_input(), which gets no file name and
    // can only reach the input through it.
    formatContext->pb = ioContext;
    int res = avformat_open_input(&formatContext, nullptr, nullptr, nullptr);
    if (res < 0) {
        // FFmpeg frees a context passed in by the caller when opening fails, so close() must not
        // find it and free it again.
        formatContext = nullptr;
        return failCode(res, "FFmpeg: avformat_open_input");
    }
    // Tells close() that the context now has to go through avformat_close_input() instead of a
    // plain free.
    inputOpened = true;
    res = avformat_find_stream_info(formatContext, nullptr);
    if (res < 0)
        return failCode(res, "FFmpeg: avformat_find_stream_info");

    videoStream = av_find_best_stream(formatContext, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // The cover picture of a music file is one still image, not a video.
    if (videoStream >= 0 &&
        (formatContext->streams[videoStream]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        videoStream = AVERROR_STREAM_NOT_FOUND;
    if (videoStream >= 0) {
        AVStream* stream = formatContext->streams[videoStream];
        rotationDegrees = 0;
        // The tag has priority: when it exists but is empty or not a number, the rotation stays 0
        // and the display matrix isn't looked at.
        if (const AVDictionaryEntry* rotate = av_dict_get(stream->metadata, "rotate", nullptr, 0)) {
            if (rotate->value && *rotate->value) {
                bool ok = false;
                const int value = QByteArray(rotate->value).toInt(&ok, 10);
                rotationDegrees = ok ? value : 0;
            }
        } else {
            // Current demuxers give the display matrix instead of the tag.
            size_t size = 0;
            const uint8_t* matrix =
                av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
            if (matrix && size >= 9 * sizeof(int32_t)) {
                // FFmpeg's angle is counterclockwise, while rotationDegrees is clockwise and kept
                // within 0 to 359. An angle of -90 becomes 90, and 90 becomes -90 and then 270. A
                // matrix without a usable angle gives NaN and leaves 0.
                const double angle =
                    av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
                if (!std::isnan(angle))
                    rotationDegrees = ((-int(std::lround(angle))) % 360 + 360) % 360;
            }
        }
        if (!openDecoder(videoStream, nullptr, &videoContext, &videoFrameBuffer,
                         "FFmpeg: avcodec_alloc_context"))
            return false;
    }

    // Also returns the matching decoder, which is handed to openDecoder() below.
    audioStream = av_find_best_stream(formatContext, AVMEDIA_TYPE_AUDIO, -1, -1, &audioDecoder, 0);
    // A missing audio stream is an error only if there is no video either; silent videos are
    // opened normally.
    if (audioStream < 0) {
        if (videoStream < 0)
            return failCode(audioStream, "FFmpeg: av_find_best_stream");
    } else {
        AVStream* stream = formatContext->streams[audioStream];
        inRate = stream->codecpar->sample_rate;
        // Counts samples per channel at the input rate: 48000 Hz with a duration of 2500 in units
        // of 1/1000 s gives 120000. Without a stream duration, the container's is used, which is
        // in microseconds.
        if (stream->duration != AV_NOPTS_VALUE)
            audioSamples =
                qint64(inRate) * stream->duration * stream->time_base.num / stream->time_base.den;
        else
            audioSamples = qint64(inRate) * formatContext->duration / 1000000;
        if (!openDecoder(audioStream, audioDecoder, &audioContext, &audioFrameBuffer,
                         "FFmpeg: avcodec_alloc_context3"))
            return false;
        inSampleFormat = audioContext->sample_fmt;
        // A plain WAV has no channel order: take the usual one for its count.
        AVChannelLayout layout;
        if (audioContext->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
            av_channel_layout_copy(&layout, &audioContext->ch_layout);
        else
            av_channel_layout_default(&layout, audioContext->ch_layout.nb_channels);
        // The mask in the union is meaningful only for a native channel order; for others, 0 is
        // passed on.
        const quint64 mask = layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
        qint32 format = 0;
        qint32 frameBytes = 0;
        // If the play device has a format for the decoded samples, they are passed on unconverted
        // and no resampler exists. Its absence is what makes appendAudioFrame() copy the decoder's
        // bytes directly.
        if (AudioPlayDevice::alFormatFor(mask, inSampleFormat, inRate, &format, &frameBytes)) {
            alFormat = format;
            bytesPerFrame = frameBytes;
            outRate = inRate;
        } else {
            // Needs inRate, inSampleFormat and audioSamples from above, and sets outRate,
            // bytesPerFrame and alFormat, which the other branch sets itself.
            const bool ok = openResampler(layout);
            av_channel_layout_uninit(&layout);
            if (!ok)
                return false;
        }
        av_channel_layout_uninit(&layout);
    }

    // With video, its stream decides the length: 450000 units of 1/90000 s give 5000 ms, and an
    // unknown duration gives 0. Otherwise the length follows from the samples at the output rate.
    if (videoStream >= 0) {
        AVStream* stream = formatContext->streams[videoStream];
        durationMs = stream->duration != AV_NOPTS_VALUE
                         ? stream->duration * stream->time_base.num * 1000 / stream->time_base.den
                         : 0;
    } else {
        durationMs = outRate > 0 ? audioSamples * 1000 / outRate : 0;
    }
    opened = true;
    return true;
}

// Replaces a length that FFmpeg only guessed from the bit rate by one counted over all packets. It
// acts on input without video and returns true with nothing changed when the duration had a better
// source. It reads the whole input and goes back to the start, so it belongs before playback; a
// failure closes the reader.
bool FFmpegMediaReader::Impl::measureLength()
{
    if (!opened)
        return false;
    if (videoStream >= 0 || audioStream < 0 ||
        formatContext->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE)
        return true;
    AVStream* stream = formatContext->streams[audioStream];
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return fail("FFmpeg: av_packet_alloc");
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // Two measures run side by side, in units of the stream's time base: the furthest end of a
    // time-stamped packet and the plain sum of durations. The sum is used only if no time stamp
    // moved the end past the start.
    int64_t end = start;
    int64_t summed = 0;
    while (av_read_frame(formatContext, packet) >= 0) {
        if (packet->stream_index == audioStream) {
            summed += packet->duration;
            if (packet->pts != AV_NOPTS_VALUE)
                end = std::max(end, packet->pts + packet->duration);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // Back to the first packet for the decoding.
    if (av_seek_frame(formatContext, audioStream, start, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(formatContext, -1, 0, AVSEEK_FLAG_BYTE) < 0)
        return fail("FFmpeg: av_seek_frame");
    avcodec_flush_buffers(audioContext);
    const int64_t length = end > start ? end - start : summed;
    // Nothing could be measured, so the estimate from open() stays.
    if (length <= 0 || inRate <= 0)
        return true;
    qint64 samples =
        av_rescale(length, qint64(inRate) * stream->time_base.num, stream->time_base.den);
    // audioSamples counts output samples, so the value is scaled when a resampler changes the
    // rate: 22050 samples at 22050 Hz become 48000 at 48000 Hz.
    if (outRate != inRate && outRate > 0)
        samples = av_rescale_rnd(samples, outRate, inRate, AV_ROUND_UP);
    audioSamples = samples;
    durationMs = outRate > 0 ? audioSamples * 1000 / outRate : 0;
    return true;
}

// Works from any state, including a half-finished open() or a second call. Besides freeing, it
// resets positions, clocks and flags, so that a later open() starts afresh.
void FFmpegMediaReader::Impl::close()
{
    if (videoFrameBuffer)
        av_frame_free(&videoFrameBuffer);
    if (audioFrameBuffer)
        av_frame_free(&audioFrameBuffer);
    if (videoContext)
        avcodec_free_context(&videoContext);
    if (audioContext)
        avcodec_free_context(&audioContext);
    if (inputOpened) {
        avformat_close_input(&formatContext);
        inputOpened = false;
    } else if (formatContext) {
        avformat_free_context(formatContext);
        formatContext = nullptr;
    }
    // FFmpeg may have replaced the buffer given to avio_alloc_context(), so the one to free is
    // read from the context. ioBuffer is freed directly only if no context was made to take it
    // over.
    if (ioContext) {
        av_freep(&ioContext->buffer);
        avio_context_free(&ioContext);
    } else if (ioBuffer) {
        av_free(ioBuffer);
    }
    ioBuffer = nullptr;
    if (scaler) {
        sws_freeContext(scaler);
        scaler = nullptr;
    }
    swr_free(&resampler);
    // Two allocations: the samples behind the first pointer and the array of pointers itself. The
    // samples must go first, as the array leads to them.
    if (convBuffer) {
        av_freep(&convBuffer[0]);
        av_freep(&convBuffer);
    }
    convCapacity = 0;
    discardQueuedPackets();
    audioDecoder = nullptr;
    videoStream = AVERROR_STREAM_NOT_FOUND;
    audioStream = AVERROR_STREAM_NOT_FOUND;
    preview = QImage();
    dataPos = 0;
    nextVideoPts = 0.0;
    audioClockSeconds = 0.0;
    audioDrained = false;
    damageLogged = false;
    opened = false;
}

// True for a short, small H.264 video without sound. A duration of 0, which also stands for an
// unknown one, passes the length test.
bool FFmpegMediaReader::Impl::isAnimation() const
{
    if (!opened || audioStream >= 0 || durationMs > kAnimationMaxMs || !videoContext)
        return false;
    const qint64 size = !data.isEmpty() ? data.size() : (device ? deviceSize : 0);
    return size <= kAnimationMaxBytes && videoContext->codec_id == AV_CODEC_ID_H264;
}

// Decodes one picture from near the middle and keeps it until close(). A failure isn't remembered,
// so the next call tries again. An input without video or with a duration of 0 gives a null image.
QImage FFmpegMediaReader::Impl::previewImage()
{
    if (!opened)
        return QImage();
    if (preview.isNull() && videoStream >= 0 && durationMs > 0) {
        const AVRational tb = formatContext->streams[videoStream]->time_base;
        // Whole seconds are taken before halving: 7900 ms gives 7, then 3.5 s, which is 315000 in
        // a time base of 1/90000.
        const float seconds = float(durationMs / 1000) * 0.5f;
        const qint64 target = qint64(std::round(seconds * float(tb.den) / float(tb.num)));
        // Without a flag, FFmpeg looks forward from the target for a key frame; if that fails, the
        // second call accepts one before it.
        if (av_seek_frame(formatContext, videoStream, target, 0) < 0)
            av_seek_frame(formatContext, videoStream, target, AVSEEK_FLAG_BACKWARD);
        // Pictures and references from the old position must not mix with the packets read after
        // the seek.
        avcodec_flush_buffers(videoContext);
        VideoFrame frame;
        if (readVideoFrame(&frame, false) != Ok)
            return QImage();
        preview = frame.image;
    }
    return preview;
}

// Feeds packets until the decoder gives one picture, then converts and times it. With fromQueue,
// only packets stored in the queue are used, and NoData means that more have to be read first.
// Otherwise the queue is tried before the demuxer is read directly.
qint32 FFmpegMediaReader::Impl::readVideoFrame(VideoFrame* frame, bool fromQueue)
{
    if (!opened)
        return NotOpen;
    AVPacket* packet = av_packet_alloc();
    int received = 0;
    // Held from the packet to the picture: another reader of the queue would
    // take the decoded frame out of the buffer before it is converted.
    QMutexLocker lock(&decoderMutex);
    while (true) {
        int res = 0;
        if (fromQueue) {
            QMutexLocker queueLock(&queueMutex);
            if (videoPackets.isEmpty()) {
                av_packet_free(&packet);
                return NoData;
            }
            AVPacket* queued = videoPackets.takeFirst();
            // Takes over the queued packet's data, after which only its empty shell is freed.
            av_packet_move_ref(packet, queued);
            av_packet_free(&queued);
        } else {
            // The packet a seek left at its target comes first.
            AVPacket* queued = nullptr;
            {
                QMutexLocker queueLock(&queueMutex);
                if (!videoPackets.isEmpty())
                    queued = videoPackets.takeFirst();
            }
            if (queued) {
                av_packet_move_ref(packet, queued);
                av_packet_free(&queued);
            } else {
                res = av_read_frame(formatContext, packet);
            }
        }
        if (res == AVERROR_EOF) {
            // Drain what the decoder still holds.
            avcodec_send_packet(videoContext, nullptr);
            // One picture comes out per call. Later calls reach the end of the input again and
            // take the next held picture, until none is left and EndOfStream is returned.
            received = avcodec_receive_frame(videoContext, videoFrameBuffer);
            if (received < 0) {
                av_packet_free(&packet);
                return EndOfStream;
            }
            break;
        }
        if (res < 0) {
            av_packet_free(&packet);
            logFFmpegError(res, "FFmpeg: av_read_frame");
            return Error;
        }
        if (packet->stream_index != videoStream) {
            av_packet_unref(packet);
            continue;
        }
        const int sent = avcodec_send_packet(videoContext, packet);
        if (sent < 0) {
            av_packet_free(&packet);
            logFFmpegError(sent, "FFmpeg: avcodec_send_packet");
            return Error;
        }
        received = avcodec_receive_frame(videoContext, videoFrameBuffer);
        av_packet_unref(packet);
        // The decoder wants more input before it can give a picture, for example when frames are
        // stored out of order. Any other result, picture or error, ends the loop.
        if (received != AVERROR(EAGAIN))
            break;
    }
    av_packet_free(&packet);
    if (received < 0) {
        av_frame_unref(videoFrameBuffer);
        logFFmpegError(received, "FFmpeg: avcodec_receive_frame");
        return Error;
    }
    if (!frameToImage(&frame->image))
        return Error;
    qint64 t = videoFrameBuffer->pkt_dts;
    if (t == AV_NOPTS_VALUE)
        t = videoFrameBuffer->pts;
    if (t == AV_NOPTS_VALUE)
        t = 0;
    double seconds = double(t) * av_q2d(formatContext->streams[videoStream]->time_base);
    // A time of exactly 0 counts as missing and is replaced by the predicted one. For the first
    // frame that prediction is 0 as well, so nothing changes there.
    if (seconds != 0.0)
        nextVideoPts = seconds;
    else
        seconds = nextVideoPts;
    const double d = av_q2d(videoContext->time_base);
    // Predicts the next frame's time; each unit of repeat_pict adds half a frame. With a time base
    // of 1/25 and a repeat_pict of 1, the prediction is 0.04 + 0.02 = 0.06 s later.
    nextVideoPts = seconds + d + 0.5 * d * videoFrameBuffer->repeat_pict;
    frame->pts = seconds;
    frame->state = 2;
    av_frame_unref(videoFrameBuffer);
    return Ok;
}

// Sets up conversion to interleaved 16-bit stereo. 44100 Hz is kept and all other rates become
// 48000 Hz. The input rate and sample format must already be set.
bool FFmpegMediaReader::Impl::openResampler(const AVChannelLayout& inLayout)
{
    outRate = inRate == 44100 ? 44100 : 48000;
    resampler = swr_alloc();
    if (!resampler)
        return fail("FFmpeg: swr_alloc");
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_opt_set_chlayout(resampler, "in_chlayout", &inLayout, 0);
    av_opt_set_sample_fmt(resampler, "in_sample_fmt", AVSampleFormat(inSampleFormat), 0);
    av_opt_set_int(resampler, "in_sample_rate", inRate, 0);
    av_opt_set_chlayout(resampler, "out_chlayout", &stereo, 0);
    av_opt_set_sample_fmt(resampler, "out_sample_fmt", AV_SAMPLE_FMT_S16, 0);
    av_opt_set_int(resampler, "out_sample_rate", outRate, 0);
    const int res = swr_init(resampler);
    if (res < 0)
        return failCode(res, "FFmpeg: swr_init");
    // Two channels of 2 bytes each.
    bytesPerFrame = 4;
    alFormat = kAlFormatStereo16;
    // From here on the count is in output samples, which the duration computed from outRate in
    // open() depends on.
    audioSamples = av_rescale_rnd(audioSamples, outRate, inRate, AV_ROUND_UP);
    // Rounded up so that the result fits: 2048 samples from 22050 Hz to 48000 Hz need 4459.
    convCapacity = int(av_rescale_rnd(kConvFrames, outRate, inRate, AV_ROUND_UP));
    const int allocated = av_samples_alloc_array_and_samples(&convBuffer, nullptr, 2, convCapacity,
                                                             AV_SAMPLE_FMT_S16, 0);
    if (allocated < 0)
        return failCode(allocated, "FFmpeg: av_samples_alloc_array_and_samples");
    return true;
}

// Appends the decoded frame to pcm, converted if there is a resampler, and adds the number of
// output samples per channel. The caller still owns the frame and releases it.
qint32 FFmpegMediaReader::Impl::appendAudioFrame(QByteArray& pcm, qint64& samples)
{
    AVFrame* f = audioFrameBuffer;
    qint64 appended = 0;
    if (resampler) {
        // Samples held back by the resampler may come out together with the new ones, so both are
        // counted: 16 held and 1024 new at 32000 Hz need room for 1560 at 48000 Hz.
        const int out = int(av_rescale_rnd(swr_get_delay(resampler, inRate) + f->nb_samples,
                                           outRate, inRate, AV_ROUND_UP));
        if (out > convCapacity) {
            convCapacity = out;
            av_freep(&convBuffer[0]);
            const int res =
                av_samples_alloc(convBuffer, nullptr, 2, convCapacity, AV_SAMPLE_FMT_S16, 1);
            if (res < 0) {
                // The old samples are already freed; a null pointer with a capacity of 0 keeps
                // close() and drainAudio() from using them.
                convBuffer[0] = nullptr;
                convCapacity = 0;
                logFFmpegError(res, "FFmpeg: av_samples_alloc");
                return Error;
            }
        }
        const int converted =
            swr_convert(resampler, convBuffer, out, const_cast<const uint8_t**>(f->extended_data),
                        f->nb_samples);
        if (converted < 0) {
            logFFmpegError(converted, "FFmpeg: swr_convert");
            return Error;
        }
        // An alignment of 1 means no padding, so the byte count is exactly 4 per converted sample
        // pair.
        const int bytes = av_samples_get_buffer_size(nullptr, 2, converted, AV_SAMPLE_FMT_S16, 1);
        if (bytes > 0) {
            pcm.append(reinterpret_cast<const char*>(convBuffer[0]), bytes);
            appended = bytes / bytesPerFrame;
        }
    } else {
        // Only the first plane is copied, so this path relies on alFormatFor() accepting just
        // formats that keep all channels in it.
        pcm.append(reinterpret_cast<const char*>(f->data[0]), f->nb_samples * bytesPerFrame);
        appended = f->nb_samples;
    }
    samples += appended;
    return Ok;
}

// Reads packets until there is something to report. Ok doesn't promise sound: a packet of another
// stream also ends the call, with pcm and samples unchanged, and the caller has to call again. New
// data is appended, never written over what pcm holds.
qint32 FFmpegMediaReader::Impl::readAudio(QByteArray& pcm, qint64& samples)
{
    if (!opened)
        return NotOpen;
    AVPacket* packet = av_packet_alloc();
    // Some decoders (AAC, Vorbis) give no frame for their first packets:
    // packets are fed until one gives audio.
    while (true) {
        const int res = av_read_frame(formatContext, packet);
        if (res == AVERROR_EOF) {
            av_packet_free(&packet);
            // Once at the end of the input: the frames the decoder and the
            // resampler still hold come out.
            if (audioStream >= 0 && !audioDrained) {
                audioDrained = true;
                return drainAudio(pcm, samples);
            }
            return EndOfStream;
        }
        if (res < 0) {
            av_packet_free(&packet);
            logFFmpegError(res, "FFmpeg: av_read_frame");
            return Error;
        }
        if (packet->stream_index == videoStream) {
            QMutexLocker lock(&queueMutex);
            // The queue owns the packet from here on, so it isn't freed on this path. This is how
            // video packets reach readVideoFrame() when it reads from the queue.
            videoPackets.append(packet);
            return Ok;
        }
        if (packet->stream_index != audioStream) {
            av_packet_free(&packet);
            return Ok;
        }
        av_frame_unref(audioFrameBuffer);
        int sent = avcodec_send_packet(audioContext, packet);
        if (sent == AVERROR_INVALIDDATA) {
            // A damaged stretch of the file: the sound goes on after it.
            if (!damageLogged)
                logFFmpegError(sent, "FFmpeg: avcodec_send_packet");
            // Damage is logged once until close(), so that a badly broken file doesn't fill the
            // log.
            damageLogged = true;
            av_packet_unref(packet);
            continue;
        }
        if (sent < 0) {
            av_packet_free(&packet);
            logFFmpegError(sent, "FFmpeg: avcodec_send_packet");
            return Error;
        }
        qint64 appended = 0;
        // One packet may hold several frames; all of them must be taken out before the next packet
        // is sent.
        while (true) {
            const int received = avcodec_receive_frame(audioContext, audioFrameBuffer);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                break;
            if (received == AVERROR_INVALIDDATA) {
                if (!damageLogged)
                    logFFmpegError(received, "FFmpeg: avcodec_decode_audio4");
                damageLogged = true;
                break;
            }
            if (received < 0) {
                av_packet_free(&packet);
                logFFmpegError(received, "FFmpeg: avcodec_decode_audio4");
                return Error;
            }
            qint64 frameSamples = 0;
            const qint32 result = appendAudioFrame(pcm, frameSamples);
            av_frame_unref(audioFrameBuffer);
            if (result != Ok) {
                av_packet_free(&packet);
                return result;
            }
            appended += frameSamples;
        }
        if (appended == 0) {
            av_packet_unref(packet);
            continue;
        }
        samples += appended;
        // A time stamp sets the clock to the start of this packet's sound. Without one, the clock
        // moves on by the length appended: 960 samples at 48000 Hz add 0.02 s.
        if (packet->pts != AV_NOPTS_VALUE)
            audioClockSeconds =
                double(packet->pts) * av_q2d(formatContext->streams[audioStream]->time_base);
        else
            audioClockSeconds += double(appended) / outRate;
        av_packet_free(&packet);
        return Ok;
    }
}

// Gets the last sound out, first from the decoder and then from the resampler, as the decoder's
// frames still pass through the latter. readAudio() calls it once per pass; a seek sets
// audioDrained back so the end can be drained again.
qint32 FFmpegMediaReader::Impl::drainAudio(QByteArray& pcm, qint64& samples)
{
    qint64 appended = 0;
    av_frame_unref(audioFrameBuffer);
    // A null packet tells the decoder that no more input follows. It takes new packets only after
    // a flush, which the seeks do.
    if (avcodec_send_packet(audioContext, nullptr) >= 0) {
        while (true) {
            const int received = avcodec_receive_frame(audioContext, audioFrameBuffer);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                break;
            if (received < 0) {
                logFFmpegError(received, "FFmpeg: avcodec_decode_audio4");
                return Error;
            }
            qint64 frameSamples = 0;
            const qint32 result = appendAudioFrame(pcm, frameSamples);
            av_frame_unref(audioFrameBuffer);
            if (result != Ok)
                return result;
            appended += frameSamples;
        }
    }
    while (resampler && convBuffer && convBuffer[0]) {
        // Null input asks the resampler for what it still holds. This is repeated until it gives
        // nothing, as the rest may not fit into the buffer at once.
        const int converted = swr_convert(resampler, convBuffer, convCapacity, nullptr, 0);
        if (converted < 0) {
            logFFmpegError(converted, "FFmpeg: swr_convert");
            return Error;
        }
        if (converted == 0)
            break;
        const int bytes = av_samples_get_buffer_size(nullptr, 2, converted, AV_SAMPLE_FMT_S16, 1);
        pcm.append(reinterpret_cast<const char*>(convBuffer[0]), bytes);
        appended += bytes / bytesPerFrame;
    }
    // With nothing left, the end is reported at once; otherwise this call returns the rest and the
    // next one reports the end.
    if (appended == 0)
        return EndOfStream;
    samples += appended;
    audioClockSeconds += double(appended) / outRate;
    return Ok;
}

// The queue owns its packets. Freeing clears only the loop's copy of each pointer, so the list has
// to be emptied under the same lock before another reader can see it.
void FFmpegMediaReader::Impl::discardQueuedPackets()
{
    QMutexLocker lock(&queueMutex);
    for (AVPacket* packet : videoPackets)
        av_packet_free(&packet);
    videoPackets.clear();
}

void FFmpegMediaReader::Impl::seekAudioOnly(double seconds)
{
    audioDrained = false;
    av_frame_unref(audioFrameBuffer);
    avcodec_flush_buffers(audioContext);
    const AVRational tb = formatContext->streams[audioStream]->time_base;
    // Seconds become units of the stream's time base: 2.5 s at 1/44100 gives 110250.
    const qint64 target = std::llround(seconds * tb.den / tb.num);
    // The first try may land on any packet, not just a key frame, to get close to the target. If
    // both tries fail, it is only logged.
    if (av_seek_frame(formatContext, audioStream, target, AVSEEK_FLAG_ANY) < 0 &&
        av_seek_frame(formatContext, audioStream, target, 0) < 0)
        logError("FFmpeg: seek frame in position failed");
}

// Moves both streams by seeking the video one. The decoder lock is held throughout, so
// readVideoFrame() can't run between the flush and the queuing of the target packet.
void FFmpegMediaReader::Impl::seekVideo(double seconds)
{
    QMutexLocker lock(&decoderMutex);
    discardQueuedPackets();
    av_frame_unref(videoFrameBuffer);
    avcodec_flush_buffers(videoContext);
    if (audioStream >= 0) {
        av_frame_unref(audioFrameBuffer);
        avcodec_flush_buffers(audioContext);
        audioDrained = false;
    }
    // A frame without a time stamp after the seek is placed at the target,
    // not after the last frame decoded before it.
    nextVideoPts = seconds;
    const AVRational tb = formatContext->streams[videoStream]->time_base;
    const qint64 target = std::llround(seconds / av_q2d(tb));
    // Backward, because decoding must start at a key frame at or before the target: 2.5 s at
    // 1/90000 looks for one up to 225000.
    if (av_seek_frame(formatContext, videoStream, target, AVSEEK_FLAG_BACKWARD) < 0) {
        logError("FFmpeg: seek frame in position failed");
        return;
    }
    // Bring the decoder up from the key frame before the target; the first
    // packet at or after it is queued for the next read.
    AVPacket* packet = av_packet_alloc();
    int keyFrames = 0;
    while (keyFrames < 2) {
        const int res = av_read_frame(formatContext, packet);
        if (res < 0) {
            if (res != AVERROR_EOF)
                logFFmpegError(res, "FFmpeg: av_read_frame");
            break;
        }
        // Audio packets met on the way are dropped, so that the sound goes on from about where the
        // video does.
        if (packet->stream_index != videoStream) {
            av_packet_unref(packet);
            continue;
        }
        qint64 t = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        if (t == AV_NOPTS_VALUE)
            t = 0;
        // The queue takes over the packet, hence the return without freeing it. The loop's other
        // exits leave the queue empty, and reading goes on from the demuxer.
        if (t >= target) {
            QMutexLocker queueLock(&queueMutex);
            videoPackets.append(packet);
            return;
        }
        if (packet->flags & AV_PKT_FLAG_KEY)
            ++keyFrames;
        // Packets before the first key frame refer to pictures the flushed decoder no longer has,
        // so they are skipped.
        if (keyFrames > 0) {
            int code = avcodec_send_packet(videoContext, packet);
            if (code < 0) {
                logFFmpegError(code, "FFmpeg: avcodec_send_packet");
                avcodec_flush_buffers(videoContext);
                break;
            }
            code = avcodec_receive_frame(videoContext, videoFrameBuffer);
            // The picture lies before the target and isn't shown; it was decoded only because
            // later ones may refer to it.
            av_frame_unref(videoFrameBuffer);
            if (code < 0 && code != AVERROR(EAGAIN)) {
                logFFmpegError(code, "FFmpeg: avcodec_receive_frame");
                avcodec_flush_buffers(videoContext);
                break;
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
}

// Does nothing on a closed reader. With video, its stream leads the seek and the sound follows;
// otherwise the audio stream is sought itself.
void FFmpegMediaReader::Impl::setPosition(ttime_ms position)
{
    if (!opened)
        return;
    const double seconds = position / 1000.0;
    if (videoStream < 0) {
        if (audioStream < 0) {
            logError("FFmpeg: set position failed, video or audio stream not found");
            return;
        }
        seekAudioOnly(seconds);
        return;
    }
    seekVideo(seconds);
}

// Converts the decoded frame into the caller's image and then turns it upright. The image's memory
// is reused if size, format and alignment fit, otherwise a new one is allocated.
bool FFmpegMediaReader::Impl::frameToImage(QImage* image)
{
    AVFrame* f = videoFrameBuffer;
    if (image->isNull() || image->width() != f->width || image->height() != f->height ||
        image->format() != QImage::Format_ARGB32_Premultiplied || !isImageAligned(*image))
        *image = allocateAlignedImage(f->width, f->height);
    if (image->isNull())
        return false;
    // A frame that names no pixel format is judged by that of the decoder.
    const bool bgra = f->format == AV_PIX_FMT_BGRA ||
                      (f->format == AV_PIX_FMT_NONE && videoContext->pix_fmt == AV_PIX_FMT_BGRA);
    if (bgra) {
        // Lines may be padded differently on the two sides, so each is copied on its own, up to
        // the shorter length.
        const int bytes = qMin(f->linesize[0], int(image->bytesPerLine()));
        for (int y = 0; y < f->height; ++y)
            std::memcpy(image->scanLine(y), f->data[0] + qint64(y) * f->linesize[0], size_t(bytes));
    } else {
        // Gives back the same scaler while size and format stay the same, and replaces it when
        // they change, so the returned pointer must be stored.
        scaler =
            sws_getCachedContext(scaler, f->width, f->height, AVPixelFormat(f->format), f->width,
                                 f->height, AV_PIX_FMT_BGRA, 0, nullptr, nullptr, nullptr);
        if (!scaler)
            return false;
        uint8_t* dst[4] = {image->bits(), nullptr, nullptr, nullptr};
        int dstStride[4] = {int(image->bytesPerLine()), 0, 0, 0};
        const int rows = sws_scale(scaler, f->data, f->linesize, 0, f->height, dst, dstStride);
        if (rows != f->height) {
            logFFmpegError(rows, "FFmpeg: sws_scale");
            return false;
        }
    }
    // Only quarter turns are applied; 45 degrees, for instance, is ignored. A turn by 90 makes a
    // 1920x1080 frame a 1080x1920 image.
    if (rotationDegrees != 0 && rotationDegrees % 90 == 0)
        *image = image->transformed(QTransform().rotate(rotationDegrees), Qt::FastTransformation);
    return true;
}

FFmpegMediaReader::FFmpegMediaReader(const QByteArray& data) : impl_(std::make_unique<Impl>(data))
{
}
FFmpegMediaReader::FFmpegMediaReader(QIODevice* device) : impl_(std::make_unique<Impl>(device)) {}
// Defined here, where Impl is a complete type, as unique_ptr needs that to delete it.
FFmpegMediaReader::~FFmpegMediaReader() = default;

bool FFmpegMediaReader::open()
{
    return impl_->open();
}
void FFmpegMediaReader::close()
{
    impl_->close();
}
ttime_ms FFmpegMediaReader::duration() const
{
    return impl_->duration();
}
// Seeks in the shared input when no preview is kept yet, so playback needs a setPosition() after
// it.
QImage FFmpegMediaReader::previewImage()
{
    return impl_->previewImage();
}
void FFmpegMediaReader::setPosition(ttime_ms position)
{
    impl_->setPosition(position);
}
qint32 FFmpegMediaReader::audioFormat() const
{
    return impl_->audioFormat();
}
qint32 FFmpegMediaReader::audioSampleRate() const
{
    return impl_->audioSampleRate();
}
qint64 FFmpegMediaReader::audioSamplesCount() const
{
    return impl_->audioSamplesCount();
}
double FFmpegMediaReader::audioClock() const
{
    return impl_->audioClock();
}
qint32 FFmpegMediaReader::readAudio(QByteArray& pcm, qint64& samples)
{
    return impl_->readAudio(pcm, samples);
}
qint32 FFmpegMediaReader::rotation() const
{
    return impl_->rotation();
}
bool FFmpegMediaReader::isAnimation() const
{
    return impl_->isAnimation();
}
bool FFmpegMediaReader::hasVideo() const
{
    return impl_->hasVideo();
}
bool FFmpegMediaReader::hasAudio() const
{
    return impl_->hasAudio();
}
qint32 FFmpegMediaReader::readVideoFrame(VideoFrame* frame, bool fromQueue)
{
    return impl_->readVideoFrame(frame, fromQueue);
}

bool FFmpegMediaReader::measureLength()
{
    return impl_->measureLength();
}

}  // namespace crv::mmedia
