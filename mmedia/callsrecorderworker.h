#pragma once

#include "mmedia/callsaudiomixer.h"
#include "mmedia/callsrecorder.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <map>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct AVStream;

class QThread;

namespace crv::calls {

// Encodes and muxes the records of one recorder on a thread of its own and
// writes the file through an in-memory tail.
class CallsRecorderWorker : public QObject {
    Q_OBJECT

public:
    static constexpr int kIoBufferSize = 8192;

    struct VideoStream {
        AVStream* stream = nullptr;
        const AVCodec* codec = nullptr;
        AVCodecContext* codecContext = nullptr;
        qint32 lastWidth = 0;
        qint32 lastHeight = 0;
        qint32 lastRotation = 0;
        bool waitingForKeyFrame = true;
        qint64 timeOffset = 0;
        qint64 audioOffset = 0;
        qint64 firstTimeMs = 0;
        // A frame was written; `firstTimeMs` holds its time.
        bool started = false;
        qint64 lastTimeMs = 0;
        qint32 framesThisSecond = 0;
        qint32 fps = 0;
        // What the stream was made from, to make it again in another container.
        qint32 setupCodec = 0;
    };

    explicit CallsRecorderWorker(CallsRecorder* recorder);
    ~CallsRecorderWorker() override;

    bool init(const QString& locationPath);
    void stop();
    void processRecord(const CallRecord& record);

    bool addAudioStream(qint32 bytesPerSample, qint32 sampleRate, qint64 channels);
    bool addVideoStream(qint32 codec, qint32 width, qint32 height, qint64 track);
    bool writeVideoFrame(const voxalin::VideoFrameData& frame);
    bool writeVideoFrame(const voxalin::EncodedVideoFrame& frame);
    bool writeAudioData(const voxalin::EncodedAudioData& chunk);
    // One Opus packet, its time base set, into this worker's file.
    bool writeSharedAudioPacket(const AVPacket* packet);

    bool isFailed() const { return failed_.load(); }
    bool isClosed() const { return closed_.load(); }
    QString filePath() const { return filePath_; }
    qint32 tailCapacity() const { return tailCapacity_; }

    // The custom I/O of the muxer.
    static int readPacket(void* opaque, uint8_t* buffer, int size);
    static int writePacket(void* opaque, uint8_t* buffer, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);

public slots:
    void processRecords();

private:
    bool openContainer(const char* formatName);
    void closeContainer();
    void freeStreams();
    bool reopenAs(const char* formatName);
    // Gives an H.264 stream the parameter sets of its first key frame.
    bool setParameterSets(qint64 track, const voxalin::EncodedVideoFrame& frame);
    bool writeHeader();
    void fail();
    // Writes the frames an encoder still holds; under the mux lock.
    void drainEncoder(VideoStream& vs);
    // Hands the frame to the encoder and frees it; a refusal fails the recording.
    bool sendFrame(AVCodecContext* context, AVFrame* frame, const char* failure);
    bool writeFile(const char* bytes, qint64 size, bool append);
    bool dropDataPartToFile();
    // Makes the folder of the recording file when it is missing.
    void makeFileFolder() const;
    void advanceAudioPts(const voxalin::EncodedAudioData& chunk);
    bool rebuildEncoder(VideoStream& vs, qint32 width, qint32 height, qint32 rate, qint64 track);
    // With shared audio: the newest frame of a track that came before the
    // first shared packet, written once that packet is in.
    void holdEarlyFrame(const voxalin::VideoFrameData& frame);
    void writeEarlyFrames();
    bool sendAudioFrame();
    int readBytes(uint8_t* buffer, int size);
    int writeBytes(const uint8_t* buffer, int size);
    int64_t seekTo(int64_t offset, int whence);

    CallsRecorder* recorder_ = nullptr;
    QThread* thread_ = nullptr;
    std::atomic<bool> closed_{true};
    QString filePath_;
    qint32 tailCapacity_ = 0;
    uint8_t* ioBuffer_ = nullptr;
    AVIOContext* ioContext_ = nullptr;
    AVFormatContext* formatContext_ = nullptr;
    bool containerOpen_ = false;
    std::map<qint64, VideoStream> videoStreams_;
    AVStream* audioStream_ = nullptr;
    const AVCodec* audioCodec_ = nullptr;
    AVCodecContext* audioEncoder_ = nullptr;
    uint8_t** sampleBuffer_ = nullptr;
    qint32 sampleBufferSize_ = 0;
    qint32 sampleBufferFill_ = 0;
    std::atomic<qint64> audioNextPts_{-1};
    struct EarlyFrame {
        QByteArray bytes;
        voxalin::VideoFrameData frame;
    };
    std::map<qint64, EarlyFrame> earlyFrames_;
    bool headerWritten_ = false;
    std::atomic<bool> failed_{false};
    CallsAudioMixer _audioMixer;
    QByteArray tail_;
    qint32 position_ = 0;
    qint32 flushed_ = 0;
    QMutex muxMutex_;
};

}  // namespace crv::calls
