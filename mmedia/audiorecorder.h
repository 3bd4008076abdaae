#pragma once

#include "app/core/rvsingleton.h"
#include "app/core/rvtypes.h"

#include <QByteArray>
#include <QObject>
#include <QThread>
#include <QTimer>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVStream;
struct SwrContext;

namespace crv::mmedia {

// One recording: the capture device, the Opus encoder and the Ogg muxer
// writing into memory.
struct AudioRecorderCore {
    QByteArray output;
    qint32 outputPos = 0;
    void* captureDevice = nullptr;
    unsigned char* ioBuffer = nullptr;
    AVIOContext* ioContext = nullptr;
    AVFormatContext* formatContext = nullptr;
    const AVCodec* encoder = nullptr;
    AVCodecContext* codecContext = nullptr;
    AVStream* stream = nullptr;
    qint32 frameSize = 0;
    qint32 convertedSamples = 0;
    qint32 convCapacity = 0;
    qint32 bufferSize = 0;
    uint8_t** samples = nullptr;
    SwrContext* resampler = nullptr;
    qint32 totalSamples = 0;

    // The muxer's in-memory I/O.
    static int _read(void* opaque, uint8_t* buffer, int size);
    static int _write(void* opaque, uint8_t* buffer, int size);
    static int64_t _seek(void* opaque, int64_t offset, int whence);

    // The capture device, then the encoder and the muxer.
    bool open();
    bool openCapture();
    bool openEncoder();
    void release();

    // Encodes one frame of `bytes` bytes of 16-bit PCM; false on a failure,
    // which is logged.
    bool encodeFrame(const char* pcm, qint32 bytes);
    // Hands one frame, or with none the end of the input, to the encoder.
    bool writeFrame(AVFrame* frame);
    int drainPackets();
};

// Captures and encodes on the recorder's thread.
class AudioRecorderWorker : public QObject {
    Q_OBJECT

public:
    explicit AudioRecorderWorker(QThread* thread);
    ~AudioRecorderWorker() override;

public slots:
    void start();
    void stop(bool needData);
    void timerShot();

signals:
    void stateChanged(tint32 state);
    void progress();
    void dataReady(QByteArray data, ttime_ms duration);
    // The microphone could not be opened, or a recording broke off.
    void failed();

private:
    bool encodeFrame(qint32 offset, qint32 bytes);
    // Ends the running recording without data after a failure.
    void fail();
    void setState(qint32 state);

    QThread* thread_;
    AudioRecorderCore* core_ = nullptr;
    QTimer* timer_;
    qint32 tickCount_ = 0;
    qint32 state_ = 1;
    QByteArray pcm_;
};

// Voice messages: records the default microphone into an Ogg Opus file held
// in memory and hands it over with its duration. GUI thread.
class AudioRecorder : public QObject, public RVSingleton<AudioRecorder> {
    Q_OBJECT

public:
    AudioRecorder();
    ~AudioRecorder() override;

    bool isRecording() const { return recording_; }
    qint64 recordingDurationMs() const;
    // Ends a running recording without data.
    void stopIfRecording();
    // Whether a microphone can be opened; a positive answer is kept.
    static bool isCaptureAvailable();

public slots:
    void startRecording();
    void stopRecording(bool needData);
    void onWorkerStateChanged(tint32 state);

signals:
    void startWorkerAsync();
    void stopWorkerAsync(bool needData);
    void recording();
    void stopped();
    void progress();
    void dataReady(QByteArray data, ttime_ms duration);
    // A start found no microphone (no recording() follows), or a recording
    // broke off (stopped() follows, without data).
    void failed();

private:
    void createWorker();

    QThread thread_;
    AudioRecorderWorker* worker_ = nullptr;
    bool recording_ = false;
    qint64 startMs_ = 0;
};

}  // namespace crv::mmedia
