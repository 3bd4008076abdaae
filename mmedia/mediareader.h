#pragma once

#include <QByteArray>
#include <QImage>
#include <QtGlobal>

namespace crv::mmedia {

using ttime_ms = qint64;

// One decoded picture with its presentation time.
struct VideoFrame {
    QImage image;
    double pts = 0.0;
    qint32 state = 0;
};

// A media source that delivers decoded frames; one implementation per
// container kind.
class MediaReader {
public:
    enum ReadResult : qint32 { NotOpen = -1, Error = 0, NoData = 1, EndOfStream = 3, Ok = 4 };

    virtual bool open() = 0;
    virtual void close() = 0;
    virtual ttime_ms duration() const = 0;
    virtual void setPosition(ttime_ms position) = 0;
    virtual QImage previewImage() = 0;
    virtual qint32 rotation() const = 0;
    virtual bool isAnimation() const = 0;
    virtual bool hasVideo() const = 0;
    virtual bool hasAudio() const = 0;
    // The PCM that readAudio appends: OpenAL format, rate and total sample
    // frames at that rate.
    virtual qint32 audioFormat() const = 0;
    virtual qint32 audioSampleRate() const = 0;
    virtual qint64 audioSamplesCount() const = 0;
    // Time in seconds of the last audio packet decoded.
    virtual double audioClock() const = 0;
    // Reads one packet: audio is decoded and appended to `pcm` (its sample
    // frames added to `samples`), video is queued for readVideoFrame.
    virtual qint32 readAudio(QByteArray& pcm, qint64& samples) = 0;
    virtual qint32 readVideoFrame(VideoFrame* frame, bool fromQueue) = 0;
    virtual ~MediaReader() = default;
};

// A zero-filled premultiplied ARGB32 image whose first pixel and lines start
// on 16-byte boundaries.
QImage allocateAlignedImage(int width, int height);
bool isImageAligned(const QImage& image);

// Writes one error line for an FFmpeg result code.
void logFFmpegError(qint32 code, const char* text);

}  // namespace crv::mmedia
