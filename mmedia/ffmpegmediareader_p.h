/*
 * Declares a MediaReader whose input is either a byte array in memory or a QIODevice, each with
 * its own pair of read and seek callbacks for FFmpeg. The simple getters return stored fields and
 * do no decoding, so before anything is stored they give the defaults set here. Two mutexes are
 * kept apart, one named for the packet queue and one for the decoder, while the audio clock is
 * atomic and needs neither.
 */
#pragma once

// The state of the FFmpeg reader; shared by its source file and its tests.

#include "mmedia/ffmpegmediareader.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMutex>

#include <atomic>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

class QIODevice;

namespace crv::mmedia {

class FFmpegMediaReader::Impl : public MediaReader {
public:
    // QByteArray is implicitly shared, so this takes a reference to the caller's bytes rather than
    // a second copy of the media.
    explicit Impl(const QByteArray& bytes) : data(bytes) {}
    // Only the pointer is kept, so the device has to stay alive for as long as the reader uses it.
    explicit Impl(QIODevice* dev) : device(dev) {}
    ~Impl() override { close(); }

    bool open() override;
    void close() override;
    ttime_ms duration() const override { return durationMs; }
    void setPosition(ttime_ms position) override;
    QImage previewImage() override;
    qint32 rotation() const override { return rotationDegrees; }
    bool isAnimation() const override;
    // Stream 0 is a valid index, hence the test for >= 0; a stream that was not found is a
    // negative error code.
    bool hasVideo() const override { return opened && videoStream >= 0; }
    bool hasAudio() const override { return opened && audioStream >= 0; }
    qint32 audioFormat() const override { return alFormat; }
    qint32 audioSampleRate() const override { return outRate; }
    qint64 audioSamplesCount() const override { return audioSamples; }
    double audioClock() const override { return audioClockSeconds; }
    qint32 readAudio(QByteArray& pcm, qint64& samples) override;
    qint32 readVideoFrame(VideoFrame* frame, bool fromQueue) override;
    bool measureLength();

    // The callbacks are static because FFmpeg takes plain C function pointers; the object they
    // work on has to come in through opaque.
    static int _readData(void* opaque, uint8_t* buf, int size);
    // Besides the usual seek origins, FFmpeg may pass AVSEEK_SIZE as whence, which asks for the
    // total size and moves nothing.
    static int64_t _seekData(void* opaque, int64_t offset, int whence);
    static int _readDevice(void* opaque, uint8_t* buf, int size);
    static int64_t _seekDevice(void* opaque, int64_t offset, int whence);

private:
    bool fail(const char* text);
    bool failCode(int code, const char* text);
    bool openDecoder(int streamIndex, const AVCodec* codec, AVCodecContext** context,
                     AVFrame** frame, const char* allocText);
    bool frameToImage(QImage* image);
    bool openResampler(const AVChannelLayout& inLayout);
    qint32 appendAudioFrame(QByteArray& pcm, qint64& samples);
    qint32 drainAudio(QByteArray& pcm, qint64& samples);
    void discardQueuedPackets();
    void seekAudioOnly(double seconds);
    void seekVideo(double seconds);

    QByteArray data;
    qint64 dataPos = 0;
    QIODevice* device = nullptr;
    qint64 deviceSize = 0;
    uchar* ioBuffer = nullptr;
    AVIOContext* ioContext = nullptr;
    AVFormatContext* formatContext = nullptr;
    const AVCodec* audioDecoder = nullptr;
    // The error code is negative, so hasVideo() and hasAudio() stay false until a real index is
    // stored.
    int videoStream = AVERROR_STREAM_NOT_FOUND;
    int audioStream = AVERROR_STREAM_NOT_FOUND;
    bool inputOpened = false;
    bool opened = false;
    qint32 alFormat = 0;
    qint64 audioSamples = 0;
    qint32 bytesPerFrame = 0;
    qint32 outRate = 0;
    qint32 inRate = 0;
    // No real sample format is -1 (FFmpeg's formats count from 0), so the first comparison with a
    // frame's format finds a difference.
    qint32 inSampleFormat = -1;
    qint32 convCapacity = 0;
    uint8_t** convBuffer = nullptr;
    AVCodecContext* videoContext = nullptr;
    AVCodecContext* audioContext = nullptr;
    SwsContext* scaler = nullptr;
    // The list holds bare pointers: removing an entry does not free its packet.
    QList<AVPacket*> videoPackets;
    QMutex queueMutex;
    QMutex decoderMutex;
    AVFrame* videoFrameBuffer = nullptr;
    AVFrame* audioFrameBuffer = nullptr;
    double nextVideoPts = 0.0;
    // Written by the audio thread, read by the GUI thread's frame pacing.
    std::atomic<double> audioClockSeconds{0.0};
    // Milliseconds, whereas audioClockSeconds counts seconds.
    qint64 durationMs = 0;
    qint32 rotationDegrees = 0;
    QImage preview;
    SwrContext* resampler = nullptr;
    // The audio decoder was sent the end of input and gave its last frames.
    bool audioDrained = false;
    // A damaged audio packet was logged: the ones after it are skipped quietly.
    bool damageLogged = false;
};

}  // namespace crv::mmedia
