#pragma once

#include "mmedia/buffersqueue.h"
#include "voxalin/voxalin.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace crv::calls {

class RtcProxy;
class CallsRecorderWorker;

// One queued item of a recorder: a copy of one of the call library's
// records, the kind telling which. `data` of the copy points into one of the
// recorder's rings.
struct CallRecord {
    enum Kind : qint32 {
        RawVideoFrame = 0,
        EncodedVideoFrame = 1,
        AudioChunk = 2,
        AudioDropped = 3,
        VideoDropped = 4,
    };

    qint32 kind = RawVideoFrame;
    voxalin::VideoFrameData video;
    voxalin::EncodedVideoFrame encoded;
    voxalin::EncodedAudioData audio;
    // Tells a record from the one that took its place in the queue.
    quint64 serial = 0;
};

// Records one kind of a call's media into a file; the index is the call
// library's record mode. Frames and audio come from any thread.
class CallsRecorder : public QObject {
    Q_OBJECT

public:
    static constexpr qint32 kCount = 4;
    static constexpr quint32 kVideoSlots = 16;
    static constexpr quint32 kEncodedSlotBytes = 524288;
    static constexpr quint32 kAudioSlots = 128;
    static constexpr quint32 kAudioSlotBytes = 3840;

    // The process-wide recorder of a record mode, made on first use; null
    // for an index outside 0 to 3.
    static CallsRecorder* instance(qint32 index);
    // The recorder of that index if it was made, else null.
    static CallsRecorder* existing(qint32 index);
    // Resets and deletes the recorder of that index, if it was made.
    static void deleteInstance(qint32 index);
    // Hands a call state to every recorder made so far.
    static void notifyCallState(qint32 state);

    explicit CallsRecorder(qint32 mode);
    ~CallsRecorder() override;

    bool init(const QString& locationPath, RtcProxy* proxy, bool externalAudio);
    void reset();

    bool recordVideoFrame(const voxalin::VideoFrameData& frame);
    bool recordVideoFrame(const voxalin::EncodedVideoFrame& frame);
    bool recordAudioData(const voxalin::EncodedAudioData& chunk);

    qint32 mode() const { return mode_; }
    bool isInitialised() const { return initialised_.load(); }
    bool isExternalAudio() const { return externalAudio_.load(); }
    RtcProxy* proxy() const;
    CallsRecorderWorker* worker() const;
    QString locationPath() const;
    // Records waiting for the worker.
    qsizetype pendingRecords() const;

    // Runs the handler on the oldest record and releases it; false when
    // there is none or the rings are busy. Used by the worker thread.
    bool takeRecord(const std::function<void(const CallRecord&)>& handler);

    // State 9 (the call is going away) resets the recorder.
    void callStateChanged(qint32 state);

    // Runs `write` on the worker while it records with shared audio; false
    // otherwise. The worker stays alive while `write` runs.
    bool withSharedAudioWorker(const std::function<bool(CallsRecorderWorker*)>& write);

signals:
    void recordAdded();

private:
    bool enqueueVideoRecord(CallRecord record, const void* bytes, quint64 size, bool raw);
    // Completes the recording; the worker goes at once or with deleteLater.
    void release(bool deleteWorkerNow);

    const qint32 mode_;
    RtcProxy* proxy_ = nullptr;
    QString locationPath_;
    std::atomic<bool> initialised_{false};
    std::atomic<bool> externalAudio_{false};
    std::unique_ptr<BuffersQueue> videoBuffersQueue_;
    std::unique_ptr<BuffersQueue> audioBuffersQueue_;
    QList<CallRecord> records_;
    CallsRecorderWorker* worker_ = nullptr;
    quint64 nextSerial_ = 1;
    mutable QMutex recordsMutex_;
    QMutex buffersMutex_;
};

}  // namespace crv::calls
