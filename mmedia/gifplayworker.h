#pragma once

#include "mmedia/frameblocks.h"
#include "mmedia/mediareader.h"

#include <QFutureWatcher>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>

namespace crv::mmedia {

class MediaTrack;

// Animates GIFs and mp4 animations: decodes each animation's frames on a
// pool of its own, shows them on the GUI thread at the pace of their time
// stamps, and replays the frames kept from the first pass until stopped.
// An animation whose frames pass the memory budget keeps only a few frames
// ahead and is decoded again on every loop instead.
// Tracks that show the same media share one decoding.
class GifPlayWorker : public QObject {
    Q_OBJECT

public:
    struct GifTask {
        QSharedPointer<MediaTrack> track;
        std::unique_ptr<MediaReader> reader;
        std::atomic<bool> endOfStream{false};
        bool sharesFrames = false;
        VideoFrame decodeTarget;
        double lastShownPts = 0.0;
        qint64 lastShownAtMs = 0;
        qint32 cacheIndex = 0;
        QList<VideoFrame> pending;
        QList<VideoFrame> cached;
        bool playFromCache = false;
        QMutex mutex;
        std::atomic<bool> stopRequested{false};
        QFutureWatcher<void> watcher;
        // Bytes of the pictures in pending (under the mutex) and in cached.
        qint64 pendingBytes = 0;
        qint64 cachedBytes = 0;
        // Too large to keep whole: nothing is cached, each loop decodes anew.
        bool streaming = false;
        // No decode job runs until the shown frames make room.
        bool waitingForRoom = false;
        // Frames decoded since the reader last started from the beginning.
        std::atomic<qint32> loopFrames{0};
        // The memory of the frames kept; filled by the decode job.
        FrameBlocks keptFrames;
    };

    // Decoded pictures one animation keeps at most, and how many frames a
    // streamed one decodes ahead.
    static constexpr qint64 kKeptBytesBudget = 64 * 1024 * 1024;
    static constexpr qsizetype kStreamedFramesAhead = 5;

    GifPlayWorker();
    ~GifPlayWorker() override;

    void play(const QSharedPointer<MediaTrack>& track);
    void stop(const QSharedPointer<MediaTrack>& track);
    void stopAll();
    bool isPlaying(const QSharedPointer<MediaTrack>& track) const;
    // The task of a track id, or null.
    const GifTask* task(qint64 trackId) const { return tasks_.value(trackId, nullptr); }

public slots:
    void onRenderFrames();

private:
    void decodeNext(GifTask* task);
    static void decodeFrame(GifTask* task);
    void deliverFrame(const QSharedPointer<MediaTrack>& track, const QImage& image);
    void destroyTask(GifTask* task);

    QMap<qint64, GifTask*> tasks_;
    QThreadPool pool_;
    QTimer renderTimer_;
};

}  // namespace crv::mmedia
